/*
 * Builds a small host root C: and home H: that hold junk, files that must stay, trashes, a FIFO, a
 * bound Unix socket and two files held open, then runs the default junk types for real through
 * TCleanupRun and compares fingerprints of both drives taken before and after. The fixture points
 * HOME, the XDG folders and TMPDIR at the mapped drives and sets the protected places' system root
 * to C:, undoing both when it is destroyed. RealRun starts a run and waits until the fake view
 * receives a summary. The tests run it once or twice, or start a test run before it, and every run
 * shares the same rows, view and bin info.
 */
#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "engine/ProtectedPlaces.h"
#include "model/DefaultTypes.h"
#include "support/Fingerprint.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/RunFixtures.h"
#include "support/ScopedVariable.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The default list cleaned for real over a home and a host root as a Linux user has them: only
// junk goes, and what a user or a running program needs stays exactly as it was.

namespace {

class RealHomeTest : public ::testing::Test {
protected:
    RealHomeTest()
    {
        // Junk, by the default types' own specifications.
        for (const char* path : kJunk)
            junk.insert(drives.MakeFile(QString::fromLatin1(path), 10));
        // What must stay: settings, passwords, projects, a database in use, system files.
        for (const char* path : kKept)
            drives.MakeFile(QString::fromLatin1(path), 20);
        // An X server lock that is in neither kJunk nor kKept, so the fingerprint comparison
        // requires it to come through unchanged.
        drives.MakeFile(QStringLiteral("C:\\tmp\\.X0-lock"), 11);
        // Already in the home trash before any run; the trash's files/ folder afterwards holds
        // this file plus one entry per trashed junk file, which is the count the first test
        // checks.
        trashFile = drives.MakeFile(QStringLiteral("H:\\.local\\share\\Trash\\files\\old.tmp"), 5);
        drives.MakeFile(QStringLiteral("H:\\.local\\share\\Trash\\info\\old.tmp.trashinfo"), 40);
        // A trash at the top of H: is fingerprinted like any other file and must stay as it was.
        drives.MakeFile(QStringLiteral("H:\\.Trash-1000\\files\\older.tmp"), 5);

        // A FIFO and a bound socket with .tmp names in the temporary folder: a run that went by
        // name alone would take them.
        const QString temp = drives.HostPath(QStringLiteral("C:\\tmp"));
        EXPECT_EQ(
            ::mkfifo(QFile::encodeName(temp + QStringLiteral("/pipe.tmp")).constData(), 0600), 0);
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(temp + QStringLiteral("/live.tmp"));
        // sun_path is a fixed-size array, and qstrncpy would cut a longer path short and bind a
        // different name, so the path plus its terminating null must fit.
        EXPECT_LT(size_t(socketPath.size()), sizeof address.sun_path);
        qstrncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path);
        // socketFd stays open until the destructor closes it, so the socket remains bound for the
        // whole test.
        EXPECT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

        // Held open as a running editor and browser hold them.
        for (const char* path : {"H:\\project\\.~lock.report.odt#",
                 "H:\\.mozilla\\firefox\\p1.default\\places.sqlite-wal"}) {
            // Each file is opened read-write and kept open in held until the fixture is destroyed;
            // TestRunPredictsTheRealRun expects at least two refused files from these.
            auto file = std::make_unique<QFile>(drives.MakeFile(QString::fromLatin1(path), 30));
            EXPECT_TRUE(file->open(QIODevice::ReadWrite));
            held.push_back(std::move(file));
        }
        // The destructor sets the system root back to an empty path.
        TProtectedPlaces::SetSystemRoot(drives.HostFolder(u'C'));
    }
    ~RealHomeTest() override
    {
        TProtectedPlaces::SetSystemRoot(QString());
        ::close(socketFd);
    }

    // Start(false) is the real run, while the test-run variant passes true. The old summary is
    // cleared first, so the wait can only end on this run's summary. If Start refuses, the failure
    // is recorded with its error text and nullopt is returned.
    std::optional<TRunSummary> RealRun()
    {
        view.Summary.reset();
        QString error;
        if (!run.Start(false, &error)) {
            ADD_FAILURE() << "the run did not start: " << error.toStdString();
            return std::nullopt;
        }
        // Waits up to 60000 ms, then destroys objects queued with deleteLater before the disk is
        // read or another run starts.
        EXPECT_TRUE(WaitFor([&] { return view.Summary.has_value(); }, 60000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.Summary;
    }

    // One map keyed by path for both drives; on a duplicate key, merge keeps the entry from C:.
    std::map<QString, QByteArray> Everything() const
    {
        std::map<QString, QByteArray> all = Fingerprint(drives.HostFolder(u'C'));
        all.merge(Fingerprint(drives.HostFolder(u'H')));
        return all;
    }

    // Made 10 bytes each. The kKept files are made 20 bytes and include .bak, .tmp and -old names
    // inside protected places or a program's data, names that would count as junk elsewhere.
    static constexpr const char* kJunk[] = {"H:\\project\\notes.bak", "H:\\project\\build.tmp",
        "H:\\.cache\\thumbs\\~old.tmp", "C:\\tmp\\x.tmp", "C:\\tmp\\session-1234.dat",
        "H:\\.mozilla\\firefox\\p1.default\\bookmarkbackups\\bookmarks-2026-12-01.jsonlz4",
        "H:\\.mozilla\\firefox\\p1.default\\bookmarkbackups\\bookmarks-2026-11-01.json"};
    static constexpr const char* kKept[] = {"H:\\.config\\Code\\User\\settings.json",
        "H:\\.config\\Code\\User\\keybindings.json", "H:\\.config\\app\\state.bak",
        "H:\\.local\\share\\app\\data.tmp", "H:\\.local\\state\\app\\log.old",
        "H:\\.docker\\config.json", "H:\\.ssh\\id_ed25519.bak", "H:\\project\\package.json",
        "H:\\project\\package-lock.json", "H:\\project\\tsconfig.json",
        "H:\\.mozilla\\firefox\\p1.default\\prefs.js",
        "H:\\.mozilla\\firefox\\p1.default\\logins.json",
        "H:\\.mozilla\\firefox\\p1.default\\extensions.json",
        "H:\\.mozilla\\firefox\\p1.default\\places.sqlite", "C:\\etc\\fstab.bak",
        "C:\\usr\\share\\doc\\x.tmp", "C:\\var\\lib\\dpkg\\status-old", "C:\\tmp\\.X11-unix\\X0"};

    // Members initialize in declaration order, and the ScopedVariables below call
    // drives.HostFolder and HostPath, so drives must come first.
    MappedDrives drives {'C', 'H'};
    ScopedVariable home {"HOME", drives.HostFolder(u'H')};
    ScopedVariable configHome {"XDG_CONFIG_HOME", drives.HostPath(QStringLiteral("H:\\.config"))};
    ScopedVariable dataHome {"XDG_DATA_HOME", drives.HostPath(QStringLiteral("H:\\.local\\share"))};
    ScopedVariable stateHome {
        "XDG_STATE_HOME", drives.HostPath(QStringLiteral("H:\\.local\\state"))};
    ScopedVariable tempFolder {"TMPDIR", drives.HostPath(QStringLiteral("C:\\tmp"))};
    std::set<QString> junk;
    QString trashFile;
    int socketFd = -1;
    std::vector<std::unique_ptr<QFile>> held;
    FakeRows rows;
    FakeView view;
    AllBinInfo abi;
    // Declared last so that rows, view and abi exist before it; the data folder it is given is the
    // one the first test lets gain new files.
    TCleanupRun run {
        rows, view, abi, drives.HostPath(QStringLiteral("H:\\.local\\share\\Tidax 2013"))};
};

TEST_F(RealHomeTest, DefaultListTakesTheJunkAndNothingElse)
{
    // Fingerprints are taken before the types are set and before any run.
    const std::map<QString, QByteArray> before = Everything();
    rows.Types = DefaultJunkTypes(false);
    ASSERT_TRUE(RealRun());

    const QString trash = drives.HostPath(QStringLiteral("H:\\.local\\share\\Trash"));
    const QString dataFolder = drives.HostPath(QStringLiteral("H:\\.local\\share\\Tidax 2013"));
    const std::map<QString, QByteArray> after = Everything();
    for (const auto& [path, print] : before) {
        const auto now = after.find(path);
        // A junk path must be gone, and every other path present before must still exist with the
        // same fingerprint.
        if (junk.count(path)) {
            EXPECT_TRUE(now == after.end()) << "junk left: " << path.toStdString();
            continue;
        }
        ASSERT_TRUE(now != after.end()) << "taken although it is no junk: " << path.toStdString();
        EXPECT_EQ(now->second, print) << "changed: " << path.toStdString();
    }
    // Nothing new appears but the trashed junk and the program's own log.
    for (const auto& [path, print] : after) {
        // New paths are allowed only under the trash and the data folder; the data folder is
        // matched as a bare prefix, without a separator.
        if (!before.count(path) && !path.startsWith(trash + u'/') && !path.startsWith(dataFolder))
            ADD_FAILURE() << "appeared: " << path.toStdString();
    }
    // QDir::Hidden makes dot-named entries count as well; the +1 is the old.tmp the fixture put
    // there.
    EXPECT_EQ(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files | QDir::Hidden).size(),
        qsizetype(junk.size()) + 1);

    // A second run finds nothing, in the trash least of all.
    const auto trashBefore = Fingerprint(trash);
    // The trash is not searched: a second run cleans nothing and leaves it byte for byte.
    const auto second = RealRun();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->CleanSum, 0);
    EXPECT_EQ(Fingerprint(trash), trashBefore);
}

TEST_F(RealHomeTest, TestRunPredictsTheRealRun)
{
    rows.Types = DefaultJunkTypes(false);
    // Two names that differ only in letter case are two files here.
    junk.insert(drives.MakeFile(QStringLiteral("H:\\project\\A.TMP"), 1));
    // On a case-sensitive file system these are two files, so junk grows by two and the prediction
    // must count both.
    junk.insert(drives.MakeFile(QStringLiteral("H:\\project\\a.tmp"), 1));

    // Started and awaited as RealRun does but with Start(true); its counts are kept before RealRun
    // resets the summary.
    view.Summary.reset();
    QString error;
    ASSERT_TRUE(run.Start(true, &error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return view.Summary.has_value(); }, 60000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint32 predicted = view.Summary->CleanSum;
    const qint32 predictedErrors = view.Summary->CleanErr;

    const auto real = RealRun();
    ASSERT_TRUE(real);
    // The test run must predict every junk file, and the real run must then match it in both
    // cleaned files and errors.
    EXPECT_EQ(predicted, qint32(junk.size()));
    EXPECT_EQ(real->CleanSum, predicted);
    EXPECT_EQ(real->CleanErr, predictedErrors) << "the files held open are refused in both";
    EXPECT_GE(real->CleanErr, 2);
}

} // namespace
