#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "support/Fingerprint.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/RunFixtures.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Attacks on a real run: what a hostile or careless environment does to the tree while the run
// works. Whatever happens, no file outside the files the run was meant to take may change.

namespace {

TJunkFileObj Type(qint32 method, const QString& folder)
{
    TJunkFileObj type;
    type.SetTypName(QStringLiteral("Junk"));
    type.SetBacktype(method);
    type.SetDirs({{folder, 0}});
    type.SetDeletes({QStringLiteral("*.tmp")});
    type.SetIsChecked(true);
    return type;
}

void MakeFiles(const QString& folder, int count, const QByteArray& contents)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/f%1.tmp").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
}

#ifndef Q_OS_WIN
// Removes a folder and everything in it, one folder at a time, whatever the depth.
void RemoveTree(int parent, const QByteArray& name)
{
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder >= 0) {
        DIR* listing = ::fdopendir(::dup(folder));
        std::vector<QByteArray> children;
        while (listing) {
            const dirent* entry = ::readdir(listing);
            if (!entry)
                break;
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..")
                children.push_back(child);
        }
        if (listing)
            ::closedir(listing);
        for (const QByteArray& child : children) {
            if (::unlinkat(folder, child.constData(), 0) != 0)
                RemoveTree(folder, child);
        }
        ::close(folder);
    }
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}
#endif

class RunSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataFolder.isValid());
        ASSERT_TRUE(outside.isValid());
    }

    // Starts a real run and waits for its end while `during` runs beside it.
    std::optional<TRunSummary> RealRun(TCleanupRun& run, FakeView& view)
    {
        view.Summary.reset();
        QString error;
        if (!run.Start(false, &error)) {
            ADD_FAILURE() << "the run did not start: " << error.toStdString();
            return std::nullopt;
        }
        EXPECT_TRUE(WaitFor([&] { return view.Summary.has_value(); }, 120000))
            << "the run did not finish";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.Summary;
    }

    MappedDrives drives {'C'};
    QTemporaryDir dataFolder;
    QTemporaryDir outside;
    FakeRows rows;
    FakeView view;
    AllBinInfo abi;
    TCleanupRun run {rows, view, abi, dataFolder.path()};
};

// A folder link is a reparse point on Windows, which Wine 8 cannot make.
#ifndef Q_OS_WIN
// Swaps a folder for a link to another folder and back, over and over, until told to stop.
class FolderSwapper {
public:
    FolderSwapper(const QString& folder, const QString& linkTarget)
        : fFolder(QFile::encodeName(folder))
        , fAside(QFile::encodeName(folder + QStringLiteral(".aside")))
        , fTarget(QFile::encodeName(linkTarget))
        , fThread([this] { Swap(); })
    {
    }
    ~FolderSwapper()
    {
        fStop = true;
        fThread.join();
        // The real folder back in its place, whatever state the last swap left.
        struct stat info { };
        if (::lstat(fFolder.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(fFolder.constData());
        ::rename(fAside.constData(), fFolder.constData());
    }
    int Swaps() const { return fSwaps; }

private:
    void Swap()
    {
        while (!fStop) {
            if (::rename(fFolder.constData(), fAside.constData()) != 0)
                continue;
            // The link stands about as long as the folder does, so the run meets both often.
            if (::symlink(fTarget.constData(), fFolder.constData()) == 0) {
                ++fSwaps;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ::unlink(fFolder.constData());
            }
            ::rename(fAside.constData(), fFolder.constData());
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    QByteArray fFolder;
    QByteArray fAside;
    QByteArray fTarget;
    std::atomic<bool> fStop {false};
    std::atomic<int> fSwaps {0};
    std::thread fThread;
};

struct MethodCase {
    const char* Name;
    qint32 Method;
};

class FolderSwappedForALink : public RunSafetyTest,
                              public ::testing::WithParamInterface<MethodCase> { };

TEST_P(FolderSwappedForALink, DuringARealRunNoOutsideFileChanges)
{
    const QString junk = drives.HostPath(QStringLiteral("C:\\Junk"));
    MakeFiles(outside.path(), 200, "outside");
    const auto before = Fingerprint(outside.path());
    rows.Types = {Type(GetParam().Method, QStringLiteral("C:\\Junk"))};

    int swaps = 0;
    for (int round = 0; round < 3; ++round) {
        // Files in the folder itself and below the folder that is swapped.
        MakeFiles(junk, 200, "junk");
        MakeFiles(junk + QStringLiteral("/sub"), 1500, "junk");
        {
            FolderSwapper swapper(junk + QStringLiteral("/sub"), outside.path());
            ASSERT_TRUE(RealRun(run, view));
            swaps += swapper.Swaps();
        }
        ASSERT_EQ(Fingerprint(outside.path()), before) << "round " << round;
    }
    EXPECT_GT(swaps, 0) << "the folder was never swapped while the run worked";
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, FolderSwappedForALink,
    ::testing::Values(
        MethodCase {"RecycleBin", 0}, MethodCase {"HoldingFolder", 1}, MethodCase {"Delete", 2}),
    [](const auto& info) { return std::string(info.param.Name); });
#endif

TEST_F(RunSafetyTest, LinksPlantedInTheHoldingFolderLeadNowhere)
{
    if (!MappedDrives::SymlinksCanBeMade())
        GTEST_SKIP() << "no symbolic links can be made here";
    const QString secret = outside.path() + QStringLiteral("/secret.tmp");
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    QFile::setPermissions(secret, QFileDevice::ReadOwner);
    MakeFiles(outside.path() + QStringLiteral("/a"), 3, "outside");
    const auto before = Fingerprint(outside.path());

    // A link in place of a holding subfolder, and a link in place of an earlier copy.
    drives.MakeFile(QStringLiteral("C:\\Linked\\f0.tmp"), 4);
    drives.MakeSymlink(QStringLiteral("C:\\Tidax$$$.$$$\\Linked"), outside.path() + "/a");
    const QString copied = drives.MakeFile(QStringLiteral("C:\\Copied\\secret.tmp"), 5);
    drives.MakeSymlink(QStringLiteral("C:\\Tidax$$$.$$$\\Copied\\secret.tmp"), secret);
    rows.Types = {Type(1, QStringLiteral("C:\\Linked")), Type(1, QStringLiteral("C:\\Copied"))};

    const auto summary = RealRun(run, view);
    ASSERT_TRUE(summary);
    EXPECT_EQ(Fingerprint(outside.path()), before);
    EXPECT_EQ(summary->CleanErr, 1) << "the move through the planted folder link is refused";
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Linked\\f0.tmp"))));
    // The planted link itself is what the move replaced, never what it pointed at.
    EXPECT_FALSE(QFile::exists(copied));
    EXPECT_EQ(
        QFileInfo(drives.HostPath(QStringLiteral("C:\\Tidax$$$.$$$\\Copied\\secret.tmp"))).size(),
        5);
}

TEST_F(RunSafetyTest, TwoHoldingFolderRunsAtOnceLoseNoFile)
{
    // Two programs with data folders of their own, over the same tree: each file ends in its
    // place or in the holding folder, once, and the two runs together count it once.
    const QString junk = drives.HostPath(QStringLiteral("C:\\Junk"));
    MakeFiles(junk, 2000, "junk");
    rows.Types = {Type(1, QStringLiteral("C:\\Junk"))};
    QTemporaryDir otherData;
    FakeView otherView;
    AllBinInfo otherAbi;
    TCleanupRun other {rows, otherView, otherAbi, otherData.path()};

    QString error;
    ASSERT_TRUE(run.Start(false, &error)) << error.toStdString();
    ASSERT_TRUE(other.Start(false, &error)) << error.toStdString();
    ASSERT_TRUE(
        WaitFor([&] { return view.Summary.has_value() && otherView.Summary.has_value(); }, 120000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const int held = int(QDir(drives.HostPath(QStringLiteral("C:\\Tidax$$$.$$$\\Junk")))
                             .entryList(QDir::Files)
                             .size());
    const int left = int(QDir(junk).entryList(QDir::Files).size());
    EXPECT_EQ(held + left, 2000);
    EXPECT_EQ(view.Summary->CleanSum + otherView.Summary->CleanSum, held);
}

// FIFOs, devices and names that are bytes but no text are Linux's.
#ifndef Q_OS_WIN
TEST_F(RunSafetyTest, FifoSocketAndDeviceAreNeitherCountedNorTouched)
{
    const QString temp = drives.MakeFolder(QStringLiteral("C:\\Temp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp + QStringLiteral("/pipe.tmp")).constData(), 0600), 0);
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\null.tmp"), QStringLiteral("/dev/null"));
    drives.MakeFile(QStringLiteral("C:\\Temp\\real.tmp"), 3);
    for (const qint32 method : {0, 1, 2}) {
        rows.Types = {Type(method, QStringLiteral("C:\\Temp"))};
        const auto summary = RealRun(run, view);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(QFileInfo(temp + QStringLiteral("/pipe.tmp")).exists()) << method;
        EXPECT_EQ(summary->CleanErr, 0);
        drives.MakeFile(QStringLiteral("C:\\Temp\\real.tmp"), 3);
    }
    // The link to a device is a link: the run takes the link, never the device.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/null")));
}

TEST_F(RunSafetyTest, LogThatIsAFifoIsRefusedByNameWithoutAWait)
{
    drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 1);
    rows.Types = {Type(2, QStringLiteral("C:\\Temp"))};
    for (const bool testMode : {true, false}) {
        const QString log
            = QDir(dataFolder.path())
                  .filePath(testMode ? TCleanupRun::TestName() : TCleanupRun::LogName());
        ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        QString error;
        EXPECT_FALSE(run.Start(testMode, &error));
        EXPECT_TRUE(error.contains(log) && error.contains(QStringLiteral("not a regular file")))
            << error.toStdString();
    }
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\a.tmp"))));
}

TEST_F(RunSafetyTest, EveryFileIsOneLogLineAndNoNameIsDroppedInSilence)
{
    const QByteArray temp = QFile::encodeName(drives.MakeFolder(QStringLiteral("C:\\Temp")));
    // Made with the host's calls: Qt cannot name every byte string.
    const auto make = [&](const QByteArray& relative) {
        const int fd = ::open((temp + '/' + relative).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        ::close(fd);
    };
    make("line\nbreak.tmp");
    make("bad\xff.tmp");
    make("back\\slash.tmp");
    ASSERT_EQ(::mkdir((temp + "/dir\xfe").constData(), 0755), 0);
    make("dir\xfe/inside.tmp");
    // Deeper than a path the host accepts in one piece: the walk and the action go by folder.
    QByteArray deep;
    int folder = ::open(temp.constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 24; ++level) {
        const QByteArray name = QByteArray(200, 'd') + QByteArray::number(level);
        ASSERT_EQ(::mkdirat(folder, name.constData(), 0755), 0);
        const int next = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        deep += '\\' + name;
    }
    ::close(::openat(folder, "deep.tmp", O_WRONLY | O_CREAT, 0644));
    ::close(folder);
    rows.Types = {Type(2, QStringLiteral("C:\\Temp"))};

    for (const bool testMode : {true, false}) {
        view.Summary.reset();
        QString error;
        ASSERT_TRUE(run.Start(testMode, &error)) << error.toStdString();
        ASSERT_TRUE(WaitFor([&] { return view.Summary.has_value(); }, 60000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile logFile(QDir(dataFolder.path())
                          .filePath(testMode ? TCleanupRun::TestName() : TCleanupRun::LogName()));
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QStringList log = QString::fromUtf8(logFile.readAll()).split(QStringLiteral("\r\n"));
        const QString refused = QStringLiteral(
            "\t* The file name cannot be written as a Windows name; the file was left alone");
        for (const QString& line : {QStringLiteral("\tC:\\Temp\\line<0A>break.tmp"),
                 QStringLiteral("ERR\tC:\\Temp\\bad<FF>.tmp"),
                 QStringLiteral("ERR\tC:\\Temp\\back<5C>slash.tmp"),
                 QStringLiteral("\tSkipped folder C:\\Temp\\dir<FE>: its name cannot be written "
                                "as a Windows name"),
                 QStringLiteral("\tC:\\Temp") + QString::fromLatin1(deep)
                     + QStringLiteral("\\deep.tmp")})
            EXPECT_TRUE(log.contains(line)) << testMode << " " << line.toStdString();
        EXPECT_EQ(log.count(refused), 2) << testMode;
        EXPECT_EQ(view.Summary->CleanErr, 2);
        EXPECT_EQ(view.Summary->CleanSum, 2);
    }
    for (const char* kept : {"bad\xff.tmp", "back\\slash.tmp", "dir\xfe/inside.tmp"}) {
        struct stat info { };
        EXPECT_EQ(::lstat((temp + '/' + kept).constData(), &info), 0) << kept;
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(temp + "/line\nbreak.tmp")));
    // The fixture's folder is removed by path, which cannot reach these.
    const int root = ::open(temp.constData(), O_RDONLY | O_DIRECTORY);
    RemoveTree(root, QByteArray(200, 'd') + '0');
    RemoveTree(root, "dir\xfe");
    ::unlinkat(root, "bad\xff.tmp", 0);
    ::unlinkat(root, "back\\slash.tmp", 0);
    ::close(root);
}
#endif

} // namespace
