/*
 * Tests, on Linux, how files are moved into the freedesktop-style trash. Drive-letter paths are
 * mapped to host folders by MappedDrives and handed to TrashOneFile, TrashAnchoredFile or
 * RecycleFiles. Each outcome is then checked in the home trash (files/ and info/ under the data
 * folder) or in the top-directory trash of a second mounted file system. Helpers read back the
 * Path= line of a .trashinfo record, fingerprint a folder tree to prove nothing outside it
 * changed, and build anchors from an open folder descriptor the way a directory search would.
 * Every TrashTest starts and ends with the home trash removed, and cases that need root skip
 * without it.
 */
#include "platform/FileAnchor.h"
#include "platform/MountTable.h"
#include "platform/Trash.h"
#include "support/FileBytes.h"
#include "support/MappedDrives.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user id that is not ours, for folders only root can give away.
constexpr uid_t OtherUser = 12345;

// Read afresh on each call, so it follows whatever XDG_DATA_HOME holds at that moment, including
// the private data folder that test isolation set up.
QString TrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

// Includes hidden and system entries, so dot-folders such as .Trash show up, and sorts by name so
// lists compare in a stable order.
QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// What a folder holds, to the byte: every entry below it with its kind, mode and contents or
// link target. Links are listed, never followed.
QStringList Fingerprint(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // lstat gives the mode of a link itself rather than of its target; the mode is printed in
        // octal with its type bits, e.g. a regular file with 0644 reads 100644.
        struct stat st { };
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The path is made relative to the folder, so the same tree gives the same lines wherever
        // it lies.
        QString line = path.mid(folder.size()) + u' ' + QString::number(st.st_mode, 8);
        if (info.isSymLink())
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            line += u' '
                + QString::fromLatin1(
                    QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
        lines << line;
    }
    // Sorted because the iterator promises no order.
    lines.sort();
    return lines;
}

QString RecordPath(const QString& recordFile)
{
    // Multiline mode lets ^ and $ match at each line, so the Path line is found anywhere in the
    // record.
    static const QRegularExpression pathLine(
        QStringLiteral("^Path=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pathLine.match(QString::fromUtf8(ReadAll(recordFile)));
    // Percent-decodes the stored path, e.g. Path=/x/50%25%20off.tmp gives /x/50% off.tmp; gives an
    // empty string when the file is unreadable or has no Path line.
    return match.hasMatch()
        ? QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toUtf8()))
        : QString();
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Stateless, so a character cut off at the end is reported as an error instead of being held
    // for a later call; the decoded text itself is not needed.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// An open folder that closes itself.
class OpenFolder {
public:
    // O_DIRECTORY makes the open fail on anything that is not a folder; Fd() is then -1, which the
    // tests assert against.
    explicit OpenFolder(const QString& path)
        : fFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int Fd() const { return fFd; }

private:
    int fFd;
};

// The anchor the directory search would hand over for `name` in an open folder.
TFileAnchor AnchorOf(const OpenFolder& folder, const QString& hostFolder, const QByteArray& name)
{
    TFileAnchor file;
    file.FolderFd = folder.Fd();
    file.Name = name;
    file.HostFolder = QFile::encodeName(hostFolder);
    struct stat info { };
    // AT_SYMLINK_NOFOLLOW gives the identity of the entry itself; if the entry is missing, Device
    // and Inode keep the anchor's defaults.
    if (::fstatat(folder.Fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        file.Device = info.st_dev;
        file.Inode = info.st_ino;
    }
    return file;
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(TrashFolder()).removeRecursively(); }
    void TearDown() override { QDir(TrashFolder()).removeRecursively(); }
    // Drives C and D are each mapped to a host folder for the whole fixture.
    MappedDrives drives {'C', 'D'};
};

TEST_F(TrashTest, FileGoesToTheHomeTrashWithARestorableRecord)
{
    // The space and the percent sign check that the record percent-encodes the path.
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\50% off.tmp"), 4);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\50% off.tmp"), &error)) << error;
    EXPECT_FALSE(QFile::exists(host));
    EXPECT_TRUE(QFile::exists(TrashFolder() + QStringLiteral("/files/50% off.tmp")));
    const QString record
        = QString::fromUtf8(ReadAll(TrashFolder() + QStringLiteral("/info/50% off.tmp.trashinfo")));
    // The record stores the resolved location, so the expected path uses the parent folder's
    // canonical form.
    const QString canonical = QFileInfo(QFileInfo(host).absolutePath()).canonicalFilePath();
    EXPECT_TRUE(record.startsWith(QStringLiteral("[Trash Info]\nPath=")
        + QString::fromLatin1(QUrl::toPercentEncoding(canonical + "/50% off.tmp", "/"))
        + QStringLiteral("\nDeletionDate=")))
        << record.toStdString();
    EXPECT_TRUE(record.contains(QRegularExpression(
        QStringLiteral("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))))
        << record.toStdString();
    // 0x0077 covers every group and other bit of QFile::Permissions, so both folders must be open
    // to their owner only.
    for (const QString& part : {QStringLiteral("/files"), QStringLiteral("/info")})
        EXPECT_EQ(QFileInfo(TrashFolder() + part).permissions() & 0x0077, 0) << "open to others";

    // The same name again keeps the first copy and gets a name of its own.
    drives.MakeFile(QStringLiteral("C:\\Temp\\50% off.tmp"), 9);
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\50% off.tmp"), &error)) << error;
    EXPECT_EQ(QFileInfo(TrashFolder() + QStringLiteral("/files/50% off.tmp")).size(), 4);
    const QStringList files = EntriesOf(TrashFolder() + QStringLiteral("/files"));
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    // Sorting puts the plain name first because it is a prefix of the suffixed one, so index 1 is
    // the copy that got a new name.
    const QString second = files[1];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^50% off\\.tmp\\.[0-9a-f]{16}$"))
                    .match(second)
                    .hasMatch())
        << second.toStdString();
    EXPECT_EQ(QFileInfo(TrashFolder() + QStringLiteral("/files/") + second).size(), 9);
    EXPECT_EQ(RecordPath(
                  TrashFolder() + QStringLiteral("/info/") + second + QStringLiteral(".trashinfo")),
        canonical + QStringLiteral("/50% off.tmp"));
}

TEST_F(TrashTest, WhatCannotBeTrashedStaysAndReportsWhy)
{
    struct TCase {
        const char* Name;
        QString Path;
        int Error;
    };
    drives.MakeFolder(QStringLiteral("C:\\Folder"));
    // Each case names a path the trash must refuse, along with the errno it should report.
    const TCase cases[] = {
        {"a folder", QStringLiteral("C:\\Folder"), EISDIR},
        {"no such file", QStringLiteral("C:\\missing.tmp"), ENOENT},
        {"no such folder", QStringLiteral("C:\\missing\\a.tmp"), ENOENT},
        {"an unmapped drive", QStringLiteral("Q:\\a.tmp"), ENOENT},
        {"a relative path", QStringLiteral("a.tmp"), ENOENT},
    };
    for (const TCase& c : cases) {
        int error = 0;
        EXPECT_FALSE(TrashOneFile(c.Path, &error)) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    EXPECT_TRUE(QFileInfo(drives.HostPath(QStringLiteral("C:\\Folder"))).isDir());
    // A failed attempt must not leave a record without a file.
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty())
        << "a failed attempt left its record behind";
}

// A name whose record would be longer than a file name may be is cut, on a whole character.
TEST_F(TrashTest, LongNameIsShortenedSoItsRecordFits)
{
    // 2 + 2 * 124 + 4 = 254 bytes; each "é" is two.
    const QString longName
        = QStringLiteral("x") + QString(124, QChar(0xE9)) + QStringLiteral(".tmpx");
    // Adding .trashinfo (10 bytes) would make the record 264 bytes, over the 255-byte limit, so
    // the trashed name has to be shortened; a cut inside a two-byte é would give invalid UTF-8.
    ASSERT_EQ(longName.toUtf8().size(), 254);
    const QString host = drives.MakeFile(QStringLiteral("C:\\") + longName, 1);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\") + longName, &error)) << error;
    drives.MakeFile(QStringLiteral("C:\\") + longName, 2);
    // The second file of the same name also needs a unique suffix, which must fit in the same
    // limit.
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\") + longName, &error)) << error;

    const QStringList records = EntriesOf(TrashFolder() + QStringLiteral("/info"));
    ASSERT_EQ(records.size(), 2);
    for (const QString& record : records) {
        const QByteArray bytes = QFile::encodeName(record);
        // Each record's name fits and stays valid UTF-8, while its Path still holds the full
        // original name.
        EXPECT_LE(bytes.size(), 255);
        EXPECT_TRUE(IsValidUtf8(bytes)) << bytes.toHex().toStdString();
        EXPECT_EQ(RecordPath(TrashFolder() + QStringLiteral("/info/") + record),
            QFileInfo(QFileInfo(host).absolutePath()).canonicalFilePath() + u'/' + longName);
    }
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")).size(), 2);
}

TEST_F(TrashTest, LinkIsTrashedAsALinkAndItsTargetStays)
{
    const QString target = drives.MakeFile(QStringLiteral("C:\\target.dat"), 3);
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\link.tmp"), target);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\link.tmp"), &error)) << error;
    // The link itself lands in the trash; its target keeps its three bytes.
    EXPECT_TRUE(QFileInfo(TrashFolder() + QStringLiteral("/files/link.tmp")).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 3);
}

TEST_F(TrashTest, MissingDataFolderIsCreatedAndNothingLandsInTheWorkingFolder)
{
    // The nested data path does not exist yet, and the working folder is switched to an empty one
    // so that any relative path written by mistake would show up there.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    QTemporaryDir root;
    QTemporaryDir work;
    const QString dataHome = root.path() + QStringLiteral("/not/yet/there");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());

    drives.MakeFile(QStringLiteral("C:\\a.tmp"), 1);
    int error = 0;
    const bool trashed = TrashOneFile(QStringLiteral("C:\\a.tmp"), &error);

    // The working folder and the variable are restored before any check, so a failing expectation
    // cannot leave them changed.
    QDir::setCurrent(previous);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(trashed) << error;
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Trash/files/a.tmp")));
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Trash/info/a.tmp.trashinfo")));
    EXPECT_TRUE(EntriesOf(work.path()).isEmpty());
}

// Every file of one name gets an entry and a record of its own, and each record leads back to
// where its file was.
TEST_F(TrashTest, ManyFilesOfOneNameAllArriveAndMatchTheirRecords)
{
    constexpr int Count = 300;
    for (int i = 0; i < Count; ++i) {
        const QString path = QStringLiteral("C:\\F%1\\same.tmp").arg(i);
        const QString host = drives.MakeFile(path, 0);
        // Each file holds its own canonical path, so a trashed file's contents show which record
        // belongs to it.
        WriteAll(host, QFile::encodeName(QFileInfo(host).canonicalFilePath()));
        int error = 0;
        ASSERT_TRUE(TrashOneFile(path, &error)) << i << ": " << error;
    }
    const QStringList records = EntriesOf(TrashFolder() + QStringLiteral("/info"));
    ASSERT_EQ(records.size(), Count);
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")).size(), Count);
    std::set<QString> origins;
    for (const QString& record : records) {
        const QString trashed = record.chopped(int(strlen(".trashinfo")));
        const QString origin = RecordPath(TrashFolder() + QStringLiteral("/info/") + record);
        EXPECT_EQ(
            QString::fromUtf8(ReadAll(TrashFolder() + QStringLiteral("/files/") + trashed)), origin)
            << record.toStdString();
        origins.insert(origin);
    }
    // 300 distinct origins mean no record was overwritten and no generated name collided.
    EXPECT_EQ(origins.size(), size_t(Count));
}

// The action works on the entry the search found, in the folder it opened, or not at all.
TEST_F(TrashTest, AnchorThatNoLongerHoldsTheFileFoundMovesNothing)
{
    const QString folderPath = drives.MakeFolder(QStringLiteral("C:\\Temp"));
    drives.MakeFile(QStringLiteral("C:\\Temp\\swapped.tmp"), 1);
    drives.MakeFile(QStringLiteral("C:\\Temp\\gone.tmp"), 1);
    drives.MakeFolder(QStringLiteral("C:\\Temp\\Folder"));
    const QString other = drives.MakeFile(QStringLiteral("C:\\other.tmp"), 7);
    const OpenFolder folder(folderPath);
    ASSERT_GE(folder.Fd(), 0);

    struct TCase {
        const char* Name;
        TFileAnchor File;
        int Error;
    };
    // The anchors are taken before the folder changes, just as a search would hold them.
    const TFileAnchor swapped = AnchorOf(folder, folderPath, "swapped.tmp");
    const TFileAnchor gone = AnchorOf(folder, folderPath, "gone.tmp");
    // Renaming another file over swapped.tmp keeps the name but changes the inode, which must give
    // ESTALE.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                  QFile::encodeName(folderPath + QStringLiteral("/swapped.tmp")).constData()),
        0);
    ASSERT_TRUE(QFile::remove(folderPath + QStringLiteral("/gone.tmp")));
    TFileAnchor closed = swapped;
    closed.FolderFd = -1;
    TFileAnchor path = swapped;
    // A name that reaches outside the open folder is refused with EINVAL, like a closed
    // descriptor.
    path.Name = "../other.tmp";
    const TCase cases[] = {
        {"another file under the name", swapped, ESTALE},
        {"the entry is gone", gone, ENOENT},
        {"a folder", AnchorOf(folder, folderPath, "Folder"), EISDIR},
        {"no open folder", closed, EINVAL},
        {"a path, not a name", path, EINVAL},
    };
    for (const TCase& c : cases) {
        int error = 0;
        EXPECT_FALSE(TrashAnchoredFile(c.File, &error)) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    // The file that took the name stays in place with its seven bytes.
    EXPECT_EQ(QFileInfo(folderPath + QStringLiteral("/swapped.tmp")).size(), 7);
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty());
}

// Makes renaming a file out of its folder fail: immutable as root (no permission stops root),
// a read-only folder otherwise. Undone when it goes out of scope.
class UnmovableFile {
public:
    // Restored in the destructor: the immutable flag is cleared, or the folder is set back to
    // 0755.
    explicit UnmovableFile(const QString& path)
        : fPath(QFile::encodeName(path))
        , fFolder(QFile::encodeName(QFileInfo(path).absolutePath()))
    {
        if (::geteuid() == 0) {
            const int fd = ::open(fPath.constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            // The comma expression first sets the immutable bit and then writes the flags;
            // fImmutable is true only if the open, the read and the write all succeed.
            fImmutable = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            if (fd >= 0)
                ::close(fd);
        } else {
            // Without write permission on the folder, no entry can be renamed out of it.
            fReadOnlyFolder = ::chmod(fFolder.constData(), 0555) == 0;
        }
    }
    ~UnmovableFile()
    {
        if (fImmutable) {
            const int fd = ::open(fPath.constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (fReadOnlyFolder)
            ::chmod(fFolder.constData(), 0755);
    }
    bool IsSet() const { return fImmutable || fReadOnlyFolder; }

private:
    QByteArray fPath;
    QByteArray fFolder;
    bool fImmutable = false;
    bool fReadOnlyFolder = false;
};

// The record is written before the move; a move that fails takes it back.
TEST_F(TrashTest, FailedMoveLeavesNoRecord)
{
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\stuck.tmp"), 1);
    int error = 0;
    {
        // Scoped so the file can move again before the checks and the cleanup that follow run.
        const UnmovableFile stuck(host);
        if (!stuck.IsSet())
            GTEST_SKIP() << "this file system cannot hold a file in place";
        EXPECT_FALSE(TrashOneFile(QStringLiteral("C:\\Temp\\stuck.tmp"), &error));
    }
    // EPERM comes from the immutable flag and EACCES from the read-only folder.
    EXPECT_TRUE(error == EPERM || error == EACCES) << error;
    EXPECT_TRUE(QFile::exists(host));
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty());
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/files")).isEmpty());
}

// A folder swapped for a link after it was listed cannot send the action outside the tree.
TEST_F(TrashTest, FolderSwappedForALinkAfterTheListingLeadsNowhereElse)
{
    const QString folderPath = drives.MakeFolder(QStringLiteral("C:\\Tree\\Sub"));
    drives.MakeFile(QStringLiteral("C:\\Tree\\Sub\\junk.tmp"), 3);
    const QString outside = drives.MakeFolder(QStringLiteral("D:\\Outside"));
    drives.MakeFile(QStringLiteral("D:\\Outside\\junk.tmp"), 5);
    const QStringList before = Fingerprint(outside);

    const OpenFolder folder(folderPath);
    const TFileAnchor file = AnchorOf(folder, folderPath, "junk.tmp");
    const QString movedTo = drives.HostPath(QStringLiteral("C:\\Tree\\Moved"));
    // The listed folder moves away and a link to D:\Outside takes its place; the anchor still
    // holds the open descriptor of the original folder.
    ASSERT_TRUE(QDir().rename(folderPath, movedTo));
    ASSERT_TRUE(QFile::link(outside, folderPath));

    int error = 0;
    // The move goes through the held descriptor, so it succeeds while the link's target stays
    // untouched.
    ASSERT_TRUE(TrashAnchoredFile(file, &error)) << error;
    EXPECT_EQ(Fingerprint(outside), before);
    EXPECT_FALSE(QFile::exists(movedTo + QStringLiteral("/junk.tmp")));
    // The record names where the file really was, so a restore puts it back there.
    EXPECT_EQ(RecordPath(TrashFolder() + QStringLiteral("/info/junk.tmp.trashinfo")),
        QFileInfo(movedTo).canonicalFilePath() + QStringLiteral("/junk.tmp"));
}

// The home trash is used only as the user's own real folders; a link planted at any level is
// refused and the file stays where it is.
TEST_F(TrashTest, UnsafeHomeTrashIsNotUsed)
{
    const QString trash = TrashFolder();
    const QString outside = drives.MakeFolder(QStringLiteral("D:\\Outside"));
    struct TCase {
        const char* Name;
        std::function<bool()> Prepare;
        bool NeedsRoot = false;
    };
    // Each case plants a link, or another owner, at one level of the home trash, and each must be
    // refused with EACCES.
    const TCase cases[] = {
        {"the trash is a link", [&] { return QFile::link(outside, trash); }},
        {"files/ is a link",
            [&] {
                return QDir().mkpath(trash)
                    && QFile::link(outside, trash + QStringLiteral("/files"));
            }},
        {"info/ is a link",
            [&] {
                return QDir().mkpath(trash + QStringLiteral("/files"))
                    && QFile::link(outside, trash + QStringLiteral("/info"));
            }},
        {"the trash belongs to another user",
            [&] {
                // Giving a folder to another user needs root, so this case is passed over for
                // other users.
                return QDir().mkpath(trash)
                    && ::chown(QFile::encodeName(trash).constData(), OtherUser, OtherUser) == 0;
            },
            true},
    };
    drives.MakeFile(QStringLiteral("D:\\Outside\\keep.dat"), 2);
    const QString host = drives.MakeFile(QStringLiteral("C:\\junk.tmp"), 1);
    const QStringList before = Fingerprint(outside);
    for (const TCase& c : cases) {
        if (c.NeedsRoot && ::geteuid() != 0)
            continue;
        // A link is removed by remove and a real folder by removeRecursively; the previous case
        // may have left either one.
        QFile::remove(trash);
        QDir(trash).removeRecursively();
        ASSERT_TRUE(c.Prepare()) << c.Name;
        int error = 0;
        EXPECT_FALSE(TrashOneFile(QStringLiteral("C:\\junk.tmp"), &error)) << c.Name;
        EXPECT_EQ(error, EACCES) << c.Name;
        EXPECT_TRUE(QFile::exists(host)) << c.Name;
        EXPECT_EQ(Fingerprint(outside), before) << c.Name;
    }
    QFile::remove(trash);
}

// The home trash is kept open between files; whatever becomes of it in between, the next file
// goes to the trash that is there now, or nowhere.
TEST_F(TrashTest, TrashChangedBetweenTwoFilesIsLookedAtAgain)
{
    const QString trash = TrashFolder();
    const QString outside = drives.MakeFolder(QStringLiteral("D:\\Outside"));
    struct TCase {
        const char* Name;
        std::function<bool()> Change;
        bool Trashed;
    };
    // Trashed tells whether the second file should still arrive: a trash that was removed or moved
    // away is made again, while a files/ link is refused.
    const TCase cases[] = {
        {"emptied and removed", [&] { return QDir(trash).removeRecursively(); }, true},
        {"moved away", [&] { return QDir().rename(trash, outside + QStringLiteral("/Trash.old")); },
            true},
        {"files/ swapped for a link",
            [&] {
                return QDir(trash + QStringLiteral("/files")).removeRecursively()
                    && QFile::link(outside, trash + QStringLiteral("/files"));
            },
            false},
    };
    for (const TCase& c : cases) {
        // Resets the trash, the outside folder and both files, so each case starts from an empty
        // trash.
        QFile::remove(trash + QStringLiteral("/files"));
        QDir(trash).removeRecursively();
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        const QString first = drives.MakeFile(QStringLiteral("C:\\first.tmp"), 1);
        int error = 0;
        ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\first.tmp"), &error)) << c.Name;
        ASSERT_TRUE(c.Change()) << c.Name;
        // The fingerprint is taken after the change, so a trash that moved into the outside folder
        // must not be touched by the second file.
        const QStringList before = Fingerprint(outside);
        const QString second = drives.MakeFile(QStringLiteral("C:\\second.tmp"), 2);
        EXPECT_EQ(TrashOneFile(QStringLiteral("C:\\second.tmp"), &error), c.Trashed)
            << c.Name << ": " << error;
        EXPECT_EQ(Fingerprint(outside), before) << c.Name;
        EXPECT_EQ(QFile::exists(trash + QStringLiteral("/files/second.tmp")), c.Trashed) << c.Name;
        EXPECT_EQ(QFile::exists(trash + QStringLiteral("/info/second.tmp.trashinfo")), c.Trashed)
            << c.Name;
        EXPECT_EQ(QFile::exists(second), !c.Trashed) << c.Name;
    }
    QFile::remove(trash + QStringLiteral("/files"));
}

// One batch looks the home trash up once; a trash removed in the middle of it is made again and
// takes the rest, and nothing of a batch is left behind or lost.
TEST_F(TrashTest, BatchKeepsItsTrashUntilTheTrashIsRemoved)
{
    const QString trash = TrashFolder();
    for (int i = 0; i < 4; ++i)
        drives.MakeFile(QStringLiteral("C:\\Batch\\f%1.tmp").arg(i), i + 1);
    // The batch keeps the trash it found on the first file and reuses it for later files.
    TTrashBatch batch;
    for (int i = 0; i < 4; ++i) {
        // Removing the trash before the third file takes f0 and f1 with it, which is why only f2
        // and f3 are expected at the end.
        if (i == 2) {
            ASSERT_TRUE(QDir(trash).removeRecursively());
        }
        const TPathAnchor file(QStringLiteral("C:\\Batch\\f%1.tmp").arg(i));
        ASSERT_EQ(file.Error(), 0);
        int error = 0;
        TTrashedEntry where;
        ASSERT_TRUE(TrashAnchoredFile(file.Anchor(), &error, &where, &batch)) << i << ": " << error;
        EXPECT_EQ(QString::fromUtf8(where.TrashFolder), trash);
    }
    // The source folder is empty, so all four files were moved.
    EXPECT_EQ(EntriesOf(drives.HostPath(u"C:\\Batch"_qs)), QStringList());
    EXPECT_EQ(EntriesOf(trash + u"/files"_qs), (QStringList {u"f2.tmp"_qs, u"f3.tmp"_qs}));
    EXPECT_EQ(EntriesOf(trash + u"/info"_qs),
        (QStringList {u"f2.tmp.trashinfo"_qs, u"f3.tmp.trashinfo"_qs}));
}

// A tmpfs mounted over drive D's folder: a second file system whose top directory is the
// drive's root. Mounting needs root; without it the cases are skipped.
class SecondFileSystemTest : public TrashTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the home trash is cleared even when the mount is skipped.
        TrashTest::SetUp();
        fTop = drives.HostFolder('D');
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        // The tmpfs is mounted over drive D's host folder, so D becomes the top directory of its
        // own file system.
        if (::mount(
                "tidax-trash-test", QFile::encodeName(fTop).constData(), "tmpfs", 0, "mode=0755")
            != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
        fMounted = true;
        // The mount table is read again so the new mount is seen; TearDown reloads it once more
        // after detaching.
        TMountTable::ReloadHost();
    }
    void TearDown() override
    {
        if (fMounted)
            ::umount2(QFile::encodeName(fTop).constData(), MNT_DETACH);
        TMountTable::ReloadHost();
        TrashTest::TearDown();
    }
    QString fTop;
    bool fMounted = false;
};

// A failing ASSERT here ends only this helper, not the test that called it.
void MakeFolderWithMode(const QString& path, mode_t mode, uid_t owner = ::getuid())
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray bytes = QFile::encodeName(path);
    ASSERT_EQ(::chmod(bytes.constData(), mode), 0);
    ASSERT_EQ(::chown(bytes.constData(), owner, owner), 0);
}

TEST_F(SecondFileSystemTest, TopDirectoryTrashIsUsedOnlyWhenItIsTheUsersOwn)
{
    const QString uid = QString::number(::getuid());
    const QString shared = fTop + QStringLiteral("/.Trash");
    const QString own = fTop + QStringLiteral("/.Trash-") + uid;
    const QString outside = fTop + QStringLiteral("/Outside");
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        QString UsedTrash; // empty: nothing is trashed
    };
    // UsedTrash is where the file must land; an empty value means the file stays put with EXDEV. A
    // sticky .Trash gives .Trash/UID; every unusable .Trash falls back to .Trash-UID; an unusable
    // .Trash-UID leaves no trash at all.
    const TCase cases[] = {
        {"none yet: a private .Trash-UID is made", [] {}, own},
        {"a sticky .Trash", [&] { MakeFolderWithMode(shared, 01777); }, shared + u'/' + uid},
        {".Trash without the sticky bit", [&] { MakeFolderWithMode(shared, 0777); }, own},
        {".Trash is a link to a sticky folder",
            [&] {
                MakeFolderWithMode(outside, 01777);
                QFile::link(outside, shared);
            },
            own},
        {".Trash/UID belongs to another user",
            [&] {
                MakeFolderWithMode(shared, 01777);
                MakeFolderWithMode(shared + u'/' + uid, 0700, OtherUser);
            },
            own},
        {".Trash-UID open to everyone", [&] { MakeFolderWithMode(own, 0777); }, QString()},
        {".Trash-UID is a link to the user's folder",
            [&] {
                MakeFolderWithMode(outside, 0700);
                QFile::link(outside, own);
            },
            QString()},
        {".Trash-UID belongs to another user", [&] { MakeFolderWithMode(own, 0700, OtherUser); },
            QString()},
        {"files/ in .Trash-UID is a link",
            [&] {
                MakeFolderWithMode(own, 0700);
                MakeFolderWithMode(outside, 0700);
                QFile::link(outside, own + QStringLiteral("/files"));
            },
            QString()},
    };
    for (const TCase& c : cases) {
        for (const QString& entry : EntriesOf(fTop)) {
            QFileInfo info(fTop + u'/' + entry);
            // A link is checked before anything else so that a link to a folder is removed rather
            // than followed into.
            if (info.isSymLink() || !info.isDir())
                QFile::remove(info.filePath());
            else
                QDir(info.filePath()).removeRecursively();
        }
        QDir().mkpath(outside);
        WriteAll(outside + QStringLiteral("/keep.dat"), "keep");
        c.Prepare();
        const QString host = drives.MakeFile(QStringLiteral("D:\\Sub\\junk.tmp"), 4);
        const QStringList before = Fingerprint(outside);

        int error = 0;
        const bool trashed = TrashOneFile(QStringLiteral("D:\\Sub\\junk.tmp"), &error);
        EXPECT_EQ(Fingerprint(outside), before) << c.Name;
        // A file on the second file system never falls back to the home trash.
        EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/files")).isEmpty()) << c.Name;
        if (c.UsedTrash.isEmpty()) {
            EXPECT_FALSE(trashed) << c.Name;
            EXPECT_EQ(error, EXDEV) << c.Name;
            EXPECT_TRUE(QFile::exists(host)) << c.Name;
            continue;
        }
        ASSERT_TRUE(trashed) << c.Name << ": " << error;
        EXPECT_FALSE(QFile::exists(host)) << c.Name;
        EXPECT_EQ(QFileInfo(c.UsedTrash + QStringLiteral("/files/junk.tmp")).size(), 4) << c.Name;
        // A top-directory record stores the path relative to the top directory.
        EXPECT_EQ(RecordPath(c.UsedTrash + QStringLiteral("/info/junk.tmp.trashinfo")),
            QStringLiteral("Sub/junk.tmp"))
            << c.Name;
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(c.UsedTrash).constData(), &info), 0) << c.Name;
        EXPECT_EQ(info.st_uid, ::getuid()) << c.Name;
        // Whichever trash is used must belong to the user and have no group or other bits.
        EXPECT_EQ(info.st_mode & 077, 0u) << c.Name;
    }
}

TEST_F(SecondFileSystemTest, RecycleFilesReportsTheFirstFailureAndTriesEveryName)
{
    // A .Trash-UID that is open to everyone makes drive D's trash unusable, so stuck.tmp fails
    // with EXDEV.
    MakeFolderWithMode(fTop + QStringLiteral("/.Trash-") + QString::number(::getuid()), 0777);
    const QString stuck = drives.MakeFile(QStringLiteral("D:\\stuck.tmp"), 1);
    const QString later = drives.MakeFile(QStringLiteral("C:\\later.tmp"), 1);
    // After that failure the call still tries the rest: later.tmp is trashed, and the result is
    // the first error.
    EXPECT_EQ(RecycleFiles({QStringLiteral("D:\\stuck.tmp"), QStringLiteral("C:\\gone.tmp"),
                  QStringLiteral("C:\\later.tmp")}),
        EXDEV);
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(later));
    // A missing file on its own counts as no failure, giving 0.
    EXPECT_EQ(RecycleFiles({QStringLiteral("C:\\gone.tmp")}), 0);
}

// The desktop's own tools read our records as theirs: each lists the entry under its original
// place, the one that had to take another name too.
TEST_F(TrashTest, DesktopToolsListWhatWasTrashed)
{
    struct TLister {
        QString Program;
        QStringList Arguments;
    };
    // Both are standard desktop trash listers; each one present must list the original path once
    // for each of the two trashed copies.
    const TLister listers[] = {
        {QStringLiteral("gio"), {QStringLiteral("trash"), QStringLiteral("--list")}},
        {QStringLiteral("trash-list"), {}},
    };
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\a b%.tmp"), 1);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\a b%.tmp"), &error)) << error;
    drives.MakeFile(QStringLiteral("C:\\Temp\\a b%.tmp"), 2);
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\a b%.tmp"), &error)) << error;
    const QString original = QFileInfo(QFileInfo(host).absolutePath()).canonicalFilePath()
        + QStringLiteral("/a b%.tmp");
    int listed = 0;
    for (const TLister& lister : listers) {
        if (QStandardPaths::findExecutable(lister.Program).isEmpty())
            continue;
        QProcess process;
        process.start(lister.Program, lister.Arguments);
        // The wait is bounded at 30 seconds so a hung tool cannot stall the test.
        ASSERT_TRUE(process.waitForFinished(30000)) << lister.Program.toStdString();
        const QString listing = QString::fromUtf8(process.readAllStandardOutput());
        // gio needs the trash backend of gvfs, which a bare machine lacks.
        if (process.exitCode() != 0)
            continue;
        ++listed;
        EXPECT_EQ(listing.count(original), 2) << lister.Program.toStdString() << ":\n"
                                              << listing.toStdString();
    }
    // Skips when no lister ran successfully, since nothing was checked.
    if (listed == 0)
        GTEST_SKIP() << "neither gio with gvfs nor trash-cli is installed";
}

} // namespace
