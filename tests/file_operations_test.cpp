/*
 * Tests the single-file operations on Windows-style paths resolved through a mapped drive:
 * deleting, moving, checking existence and size, creating folder chains, and turning error codes
 * into texts. Files are built with MappedDrives and checked on the host side with Qt file calls.
 * Failures report through an int out-parameter compared with named codes. Away from Windows, one
 * test moves a file to a second file system to check that contents, mode and modification time
 * survive.
 */
#include "platform/FileOperations.h"
#include "platform/Trash.h"
#include "support/FileBytes.h"
#include "support/HostErrors.h"
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

TEST(FileOperations, DeleteRefusesReadOnlyFilesAndRemovesLinksNotTargets)
{
    MappedDrives drives({'C'});
    const QString locked = drives.MakeFile(QStringLiteral("C:\\locked.tmp"), 1);
    // Read-only bits for everyone make the delete fail with access denied until
    // ClearFileAttributes lifts them.
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    int error = 0;
    EXPECT_FALSE(DeleteOneFile(QStringLiteral("C:\\locked.tmp"), &error));
    EXPECT_EQ(error, ErrorAccessDenied);
    EXPECT_TRUE(QFile::exists(locked));
    EXPECT_TRUE(ClearFileAttributes(QStringLiteral("C:\\locked.tmp")));
    EXPECT_TRUE(DeleteOneFile(QStringLiteral("C:\\locked.tmp"), &error)) << error;

    const QString target = drives.MakeFile(QStringLiteral("C:\\target.dat"), 2);
    // Only where symlinks can be made: deleting the link must remove the link itself and leave its
    // target.
    if (MappedDrives::SymlinksCanBeMade()) {
        drives.MakeSymlink(QStringLiteral("C:\\link.tmp"), target);
        EXPECT_TRUE(FileExists(QStringLiteral("C:\\link.tmp")));
        EXPECT_TRUE(DeleteOneFile(QStringLiteral("C:\\link.tmp"), &error)) << error;
        EXPECT_TRUE(QFile::exists(target));
    }

    drives.MakeFolder(QStringLiteral("C:\\Folder"));
    // A folder is not a file to FileExists or DeleteOneFile, and its size counts as 0, like a
    // missing file's.
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Folder")));
    EXPECT_FALSE(DeleteOneFile(QStringLiteral("C:\\Folder"), &error));
    EXPECT_EQ(error, ErrorIsFolder);
    EXPECT_EQ(CurrentFileSize(QStringLiteral("C:\\Folder")), 0);
    EXPECT_EQ(CurrentFileSize(QStringLiteral("C:\\target.dat")), 2);
    EXPECT_EQ(CurrentFileSize(QStringLiteral("C:\\missing")), 0);
}

TEST(FileOperations, MoveNeverOverwrites)
{
    MappedDrives drives({'C'});
    const QString from = drives.MakeFile(QStringLiteral("C:\\a.tmp"), 1);
    const QString to = drives.MakeFile(QStringLiteral("C:\\Held\\a.tmp"), 5);
    int error = 0;
    // The target holds 5 bytes; the refused move must keep them and leave the source in place.
    EXPECT_FALSE(
        MoveOneFile(QStringLiteral("C:\\a.tmp"), QStringLiteral("C:\\Held\\a.tmp"), &error));
    EXPECT_EQ(error, ErrorExists);
    EXPECT_EQ(QFileInfo(to).size(), 5);
    EXPECT_TRUE(QFile::exists(from));

    // Every missing level is created, and the "$" characters in the folder name must pass through
    // unchanged.
    EXPECT_TRUE(ForceDirectories(QStringLiteral("C:\\Tidax$$$.$$$\\deep\\er")));
    EXPECT_TRUE(MoveOneFile(
        QStringLiteral("C:\\a.tmp"), QStringLiteral("C:\\Tidax$$$.$$$\\deep\\er\\a.tmp"), &error))
        << error;
    EXPECT_FALSE(QFile::exists(from));
    // A relative source resolves to no drive, so the move fails with not found.
    EXPECT_FALSE(MoveOneFile(QStringLiteral("a.tmp"), QStringLiteral("C:\\b.tmp"), &error));
    EXPECT_EQ(error, ErrorNotFound);
}

// Wine keeps every drive on the one file system it runs on.
#ifndef Q_OS_WIN
// A move between two file systems is a copy that must equal the original before it goes.
TEST(FileOperations, MoveAcrossFileSystemsKeepsContentsModeAndTime)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tidax-move-XXXXXX"));
    MappedDrives drives({'C'});
    struct stat a {
    }, b {};
    // Skips unless the temporary folder was made and /dev/shm and C's folder have different device
    // numbers, since only then is the move a real cross-device copy.
    if (!other.isValid() || ::stat("/dev/shm", &a) != 0
        || ::stat(QFile::encodeName(drives.HostFolder(u'C')).constData(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    // Maps D to the /dev/shm folder, so a C: to D: move crosses file systems.
    TDriveTable::SetCurrent(TDriveTable({{u'C', drives.HostFolder(u'C')}, {u'D', other.path()}}));

    const QString from = drives.MakeFile(QStringLiteral("C:\\data.bin"), 0);
    QByteArray contents(300000, '\0');
    // Byte i is i*7 cut to a char, so a truncated or misordered copy would not compare equal.
    for (int i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 7);
    WriteAll(from, contents);
    // Mode 0640 and a fixed time are values a plain copy would not keep.
    ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0640), 0);
    const QDateTime when(QDate(2011, 5, 6), QTime(7, 8, 9));
    {
        QFile file(from);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    int error = 0;
    ASSERT_TRUE(MoveOneFile(QStringLiteral("C:\\data.bin"), QStringLiteral("D:\\data.bin"), &error))
        << error;
    const QString to = other.path() + QStringLiteral("/data.bin");
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(ReadAll(to), contents);
    EXPECT_EQ(QFileInfo(to).lastModified(), when);
    struct stat moved { };
    ASSERT_EQ(::stat(QFile::encodeName(to).constData(), &moved), 0);
    // Only the permission bits are compared, because st_mode also holds the file-type bits.
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
}

#endif

TEST(FileOperations, ErrorTextsLoseTrailingFullStopsAndSpaces)
{
#ifdef Q_OS_WIN
    // The system's texts end in a full stop and a line break, and their wording differs
    // between Windows and Wine.
    for (const int code : {ErrorAccessDenied, ErrorNotFound, 0}) {
        // Code 0 is included so the success text is checked for trimming too.
        const QString text = SysErrorMessage(code);
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_FALSE(text.contains(QStringLiteral("System error"))) << code;
        EXPECT_FALSE(text.endsWith(u'.') || text.endsWith(u' ') || text.endsWith(u'\n')) << code;
    }
#else
    // On other hosts the standard errno texts are expected word for word.
    EXPECT_EQ(SysErrorMessage(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(SysErrorMessage(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(SysErrorMessage(0).endsWith(u'.'));
#endif
}

} // namespace
