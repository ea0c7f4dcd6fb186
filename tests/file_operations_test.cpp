#include "platform/FileOperations.h"
#include "platform/Trash.h"
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString TrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(TrashFolder()).removeRecursively(); }
    void TearDown() override { QDir(TrashFolder()).removeRecursively(); }
    MappedDrives drives {'C'};
};

TEST_F(TrashTest, FileGoesToTheHomeTrashWithARestorableRecord)
{
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\50% off.tmp"), 4);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\50% off.tmp"), &error)) << error;
    EXPECT_FALSE(QFile::exists(host));
    EXPECT_TRUE(QFile::exists(TrashFolder() + QStringLiteral("/files/50% off.tmp")));
    const QString record
        = QString::fromUtf8(ReadAll(TrashFolder() + QStringLiteral("/info/50% off.tmp.trashinfo")));
    const QString canonical = QFileInfo(QFileInfo(host).absolutePath()).canonicalFilePath();
    EXPECT_TRUE(record.startsWith(QStringLiteral("[Trash Info]\nPath=")
        + QString::fromLatin1(QUrl::toPercentEncoding(canonical + "/50% off.tmp", "/"))
        + QStringLiteral("\nDeletionDate=")))
        << record.toStdString();
    EXPECT_TRUE(record.contains(QRegularExpression(
        QStringLiteral("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))))
        << record.toStdString();

    // The same name again keeps the first copy and gets a name of its own.
    drives.MakeFile(QStringLiteral("C:\\Temp\\50% off.tmp"), 9);
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\50% off.tmp"), &error)) << error;
    EXPECT_EQ(QFileInfo(TrashFolder() + QStringLiteral("/files/50% off.tmp")).size(), 4);
    EXPECT_EQ(QFileInfo(TrashFolder() + QStringLiteral("/files/50% off.tmp.1")).size(), 9);
    EXPECT_TRUE(QFile::exists(TrashFolder() + QStringLiteral("/info/50% off.tmp.1.trashinfo")));
}

TEST_F(TrashTest, WhatCannotBeTrashedStaysAndReportsWhy)
{
    struct TCase {
        const char* Name;
        QString Path;
        int Error;
    };
    drives.MakeFolder(QStringLiteral("C:\\Folder"));
    const QString longName = QString(246, u'n') + QStringLiteral(".tmp");
    const QString longHost = drives.MakeFile(QStringLiteral("C:\\") + longName, 1);
    const TCase cases[] = {
        {"a record name longer than a file name may be", QStringLiteral("C:\\") + longName,
            ENAMETOOLONG},
        {"a folder", QStringLiteral("C:\\Folder"), EISDIR},
        {"no such file", QStringLiteral("C:\\missing.tmp"), ENOENT},
        {"an unmapped drive", QStringLiteral("Q:\\a.tmp"), ENOENT},
        {"a relative path", QStringLiteral("a.tmp"), ENOENT},
    };
    for (const TCase& c : cases) {
        int error = 0;
        EXPECT_FALSE(TrashOneFile(c.Path, &error)) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    EXPECT_TRUE(QFile::exists(longHost));
    EXPECT_TRUE(QDir(TrashFolder() + QStringLiteral("/info")).isEmpty())
        << "a failed attempt left its record behind";
}

TEST_F(TrashTest, LinkIsTrashedAsALinkAndItsTargetStays)
{
    const QString target = drives.MakeFile(QStringLiteral("C:\\target.dat"), 3);
    drives.MakeSymlink(QStringLiteral("C:\\Temp\\link.tmp"), target);
    int error = 0;
    ASSERT_TRUE(TrashOneFile(QStringLiteral("C:\\Temp\\link.tmp"), &error)) << error;
    EXPECT_TRUE(QFileInfo(TrashFolder() + QStringLiteral("/files/link.tmp")).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 3);
}

TEST_F(TrashTest, MissingDataFolderIsCreatedAndNothingLandsInTheWorkingFolder)
{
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

    QDir::setCurrent(previous);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(trashed) << error;
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Trash/files/a.tmp")));
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Trash/info/a.tmp.trashinfo")));
    EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(TrashTest, RecycleFilesReportsTheFirstFailureAndTriesEveryName)
{
    const QString longName = QString(246, u'n') + QStringLiteral(".tmp");
    drives.MakeFile(QStringLiteral("C:\\") + longName, 1);
    const QString later = drives.MakeFile(QStringLiteral("C:\\later.tmp"), 1);
    EXPECT_EQ(RecycleFiles({QStringLiteral("C:\\") + longName, QStringLiteral("C:\\gone.tmp"),
                  QStringLiteral("C:\\later.tmp")}),
        ENAMETOOLONG);
    EXPECT_FALSE(QFile::exists(later));
    EXPECT_EQ(RecycleFiles({QStringLiteral("C:\\gone.tmp")}), 0);
}

TEST(FileOperations, DeleteRefusesReadOnlyFilesAndRemovesLinksNotTargets)
{
    MappedDrives drives({'C'});
    const QString locked = drives.MakeFile(QStringLiteral("C:\\locked.tmp"), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    int error = 0;
    EXPECT_FALSE(DeleteOneFile(QStringLiteral("C:\\locked.tmp"), &error));
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(QFile::exists(locked));
    EXPECT_TRUE(ClearFileAttributes(QStringLiteral("C:\\locked.tmp")));
    EXPECT_TRUE(DeleteOneFile(QStringLiteral("C:\\locked.tmp"), &error)) << error;

    const QString target = drives.MakeFile(QStringLiteral("C:\\target.dat"), 2);
    drives.MakeSymlink(QStringLiteral("C:\\link.tmp"), target);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\link.tmp")));
    EXPECT_TRUE(DeleteOneFile(QStringLiteral("C:\\link.tmp"), &error)) << error;
    EXPECT_TRUE(QFile::exists(target));

    drives.MakeFolder(QStringLiteral("C:\\Folder"));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Folder")));
    EXPECT_FALSE(DeleteOneFile(QStringLiteral("C:\\Folder"), &error));
    EXPECT_EQ(error, EISDIR);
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
    EXPECT_FALSE(
        MoveOneFile(QStringLiteral("C:\\a.tmp"), QStringLiteral("C:\\Held\\a.tmp"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(QFileInfo(to).size(), 5);
    EXPECT_TRUE(QFile::exists(from));

    EXPECT_TRUE(ForceDirectories(QStringLiteral("C:\\Tidax$$$.$$$\\deep\\er")));
    EXPECT_TRUE(MoveOneFile(
        QStringLiteral("C:\\a.tmp"), QStringLiteral("C:\\Tidax$$$.$$$\\deep\\er\\a.tmp"), &error))
        << error;
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_FALSE(MoveOneFile(QStringLiteral("a.tmp"), QStringLiteral("C:\\b.tmp"), &error));
    EXPECT_EQ(error, ENOENT);
}

// A move between two file systems is a copy that must equal the original before it goes.
TEST(FileOperations, MoveAcrossFileSystemsKeepsContentsModeAndTime)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tidax-move-XXXXXX"));
    MappedDrives drives({'C'});
    struct stat a {
    }, b {};
    if (!other.isValid() || ::stat("/dev/shm", &a) != 0
        || ::stat(QFile::encodeName(drives.HostFolder(u'C')).constData(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    TDriveTable::SetCurrent(TDriveTable({{u'C', drives.HostFolder(u'C')}, {u'D', other.path()}}));

    const QString from = drives.MakeFile(QStringLiteral("C:\\data.bin"), 0);
    QByteArray contents(300000, '\0');
    for (int i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 7);
    WriteAll(from, contents);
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
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
}

TEST(FileOperations, ErrorTextsLoseTrailingFullStopsAndSpaces)
{
    EXPECT_EQ(SysErrorMessage(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(SysErrorMessage(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(SysErrorMessage(0).endsWith(u'.'));
}

} // namespace
