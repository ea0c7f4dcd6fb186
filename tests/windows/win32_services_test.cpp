// The Windows services behind the platform headers, on the system itself: the short names the
// search matches, reparse points it never follows, files in use, the Recycle Bin and the
// registry.

#include "platform/DirectorySearch.h"
#include "platform/FileOperations.h"
#include "platform/FilesInUse.h"
#include "platform/FolderLock.h"
#include "platform/RegistryExport.h"
#include "platform/TidaxError.h"
#include "platform/Trash.h"
#include "support/HeldFile.h"
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <optional>
#include <vector>

namespace {

// Turns a Qt path into the backslashed wide string that the Win32 calls in this file take.
std::wstring WideNative(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The folder becomes a junction to `target`, as "mklink /j" makes one.
bool MakeJunction(const QString& folder, const QString& target)
{
    const std::wstring substitute = L"\\??\\" + WideNative(target);
    const std::wstring print = WideNative(target);
    // ReparseTag, ReparseDataLength, Reserved, then the mount point's four offsets and lengths
    // and its two names, each ended by a zero.
    const size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<char> buffer(8 + 8 + names, 0);
    // Writes a little-endian 16-bit field. Only the low 16 bits of the value are kept.
    const auto put16 = [&](size_t at, size_t value) {
        buffer[at] = char(value & 0xFF);
        buffer[at + 1] = char((value >> 8) & 0xFF);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(buffer.data(), &tag, 4);
    // ReparseDataLength counts every byte after the 8-byte header: 36 in the example above.
    put16(4, 8 + names);
    // Both offsets count from byte 16, where the names begin. The lengths leave out the
    // terminating zero, so the print name starts after the substitute and its zero: at offset 18
    // in the example.
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
    memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
        print.size() * sizeof(wchar_t));
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. FILE_FLAG_OPEN_REPARSE_POINT
    // opens the folder itself, and write access is what FSCTL_SET_REPARSE_POINT asks for.
    const HANDLE handle = CreateFileW(WideNative(folder).c_str(), GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
        DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    // It succeeds only when the control call worked and the folder now carries the reparse point
    // attribute.
    return made && (GetFileAttributesW(WideNative(folder).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Linear search by exact name that returns -1 when the name is absent. Callers assert the index is
// not negative before using it.
int IndexOf(const TFolderListing& listing, const QString& name)
{
    for (int i = 0; i < listing.Count(); ++i) {
        if (listing.Name(i) == name)
            return i;
    }
    return -1;
}

TEST(Win32SearchTest, SpecificationMatchesThroughTheShortName)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\Web\\index.html"), 10);
    drives.MakeFile(QStringLiteral("C:\\Web\\notes.txt"), 10);
    // Without an 8.3 name ending in .HTM the test is skipped, so the one match below can only come
    // through the short name.
    const QString shortPath = ShortPathName(QStringLiteral("C:\\Web\\index.html"));
    if (!shortPath.endsWith(QStringLiteral(".HTM"), Qt::CaseInsensitive))
        GTEST_SKIP() << "the volume keeps no short names";
    EXPECT_TRUE(shortPath.startsWith(QStringLiteral("C:\\Web\\"))) << shortPath.toStdString();

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Web")));
    // The long name ends in ".html", so "*.htm" finds index.html only through its short name.
    // notes.txt matches neither pattern.
    const std::vector<int> htm = listing.Matching(u"*.htm");
    ASSERT_EQ(htm.size(), 1u);
    EXPECT_EQ(listing.Name(htm[0]), QStringLiteral("index.html"));
    EXPECT_TRUE(listing.Matching(u"*.doc").empty());
}

TEST(Win32SearchTest, ReparsePointIsAFileNeverEnteredAndRemovedAsItself)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\Kept\\precious.dat"), 100);
    // The folder into-kept is made first and then turned into a junction to the host folder behind
    // C:\Kept.
    const QString link = drives.MakeFolder(QStringLiteral("C:\\Walk\\into-kept"));
    if (!MakeJunction(link, drives.HostPath(QStringLiteral("C:\\Kept"))))
        GTEST_SKIP() << "junctions cannot be made here: " << GetLastError();

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Walk")));
    const int index = IndexOf(listing, QStringLiteral("into-kept"));
    ASSERT_GE(index, 0);
    // The junction must look like a file both to the listing and in the raw attributes, so a walk
    // never steps into Kept.
    EXPECT_FALSE(listing.IsFolder(index));
    EXPECT_FALSE(listing.Entry(index).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The junction is the only entry of Walk, so Walk has no subfolder.
    EXPECT_FALSE(HasSubfolder(QStringLiteral("C:\\Walk")));

    int error = 0;
    // Deleting through the anchor removes the link itself. The file in the folder it pointed to
    // has to survive.
    ASSERT_TRUE(DeleteAnchoredFile(listing.Anchor(index), &error)) << error;
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Kept\\precious.dat"))));
}

TEST(Win32FileTest, AFileHeldWithoutSharingIsInUseUntilClosed)
{
    MappedDrives drives({'C'});
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\held.log"), 10);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    // Temp holds one file, so index 0 is held.log.
    const TFileAnchor anchor = listing.Anchor(0);
    ASSERT_TRUE(anchor.IsValid());

    // The holder sits in an optional so that the file can be closed partway through the test with
    // reset().
    std::optional<THeldFile> held(std::in_place, host);
    ASSERT_TRUE(held->IsHeld());
    const TFilesInUse inUse = TFilesInUse::Snapshot();
    // The anchor's Device and Inode identify the file in the list of files in use.
    EXPECT_EQ(inUse.UseOf(anchor.Device, anchor.Inode), TFilesInUse::TUse::Open);
    int error = 0;
    // While the file is held, the delete is refused with a sharing violation and the file stays.
    EXPECT_FALSE(DeleteAnchoredFile(anchor, &error));
    EXPECT_EQ(error, int(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(QFile::exists(host));

    held.reset();
    // The same object, taken while the file was held, must report None once the file is closed, so
    // UseOf's answer is not fixed when Snapshot runs.
    EXPECT_EQ(inUse.UseOf(anchor.Device, anchor.Inode), TFilesInUse::TUse::None);
    EXPECT_TRUE(DeleteAnchoredFile(anchor, &error)) << error;
    EXPECT_FALSE(QFile::exists(host));
}

TEST(Win32FileTest, ReadOnlyAndReplacedFilesAreRefused)
{
    MappedDrives drives({'C'});
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 10);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    const TFileAnchor anchor = listing.Anchor(0);

    // A read-only file is refused with ERROR_ACCESS_DENIED. The attribute is then cleared so that
    // the replacement step below can remove the file.
    ASSERT_TRUE(SetFileAttributesW(WideNative(host).c_str(), FILE_ATTRIBUTE_READONLY));
    int error = 0;
    EXPECT_FALSE(DeleteAnchoredFile(anchor, &error));
    EXPECT_EQ(error, int(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(ClearFileAttributes(QStringLiteral("C:\\Temp\\a.tmp")));

    // Another file under the found name is not the file that was found. It is made first, so
    // it cannot be given the number the first one frees.
    drives.MakeFile(QStringLiteral("C:\\Temp\\b.tmp"), 20);
    ASSERT_TRUE(QFile::remove(host));
    ASSERT_TRUE(QFile::rename(drives.HostPath(QStringLiteral("C:\\Temp\\b.tmp")), host));
    // The anchor still names the file that was found. With a different file now under that name,
    // the delete is refused with ERROR_FILE_INVALID and the newcomer is left alone.
    EXPECT_FALSE(DeleteAnchoredFile(anchor, &error));
    EXPECT_EQ(error, int(ERROR_FILE_INVALID));
    EXPECT_TRUE(QFile::exists(host));
}

TEST(Win32FileTest, MoveReplacesTheHeldCopyAndMakesItsFolders)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\Temp\\x.tmp"), 30);
    drives.MakeFile(QStringLiteral("C:\\Hold\\Temp\\x.tmp"), 5);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    int error = 0;
    TFileIdentity placed;
    // The destination already holds a 5-byte copy. The move replaces it, placed reports the
    // 30-byte file that was moved, and the source name is gone.
    ASSERT_TRUE(MoveAnchoredFile(
        listing.Anchor(0), QStringLiteral("C:\\Hold\\Temp\\x.tmp"), &error, &placed))
        << error;
    EXPECT_EQ(placed.Size, 30);
    EXPECT_EQ(CurrentFileSize(QStringLiteral("C:\\Hold\\Temp\\x.tmp")), 30);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Temp\\x.tmp")));

    // The listing is reused for Hold\Temp, whose only file is the one just moved.
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Hold\\Temp")));
    // New and New\Deeper do not exist yet, so the move has to make both folders. A null pointer
    // for the placed identity is accepted.
    ASSERT_TRUE(MoveAnchoredFile(
        listing.Anchor(0), QStringLiteral("C:\\New\\Deeper\\x.tmp"), &error, nullptr))
        << error;
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\New\\Deeper\\x.tmp")));
}

TEST(Win32RecycleBinTest, AFileGoesToTheBinAndComesBackWhereTheBinIsTheVolumes)
{
    MappedDrives drives({'C'});
    const QString host = drives.MakeFile(QStringLiteral("C:\\Temp\\junk.tmp"), 123);
    TFolderListing listing;
    ASSERT_TRUE(listing.Read(QStringLiteral("C:\\Temp")));
    const TFileAnchor anchor = listing.Anchor(0);
    int error = 0;
    TTrashedEntry where;
    // On success, where records the bin folder, the name the file got there and the file's
    // identity.
    ASSERT_TRUE(TrashAnchoredFile(anchor, &error, &where)) << error;
    EXPECT_FALSE(QFile::exists(host));
    // An empty TrashFolder means the bin is not a folder on this volume, and the restore below
    // could not be tried.
    if (where.TrashFolder.isEmpty())
        GTEST_SKIP() << "the bin is not a folder of the volume here (Wine keeps the desktop's)";

    EXPECT_EQ(where.File.Size, 123);
    TTrashFolders bin;
    ASSERT_EQ(bin.Open(where.TrashFolder), 0);
    TFileAnchor trashed;
    // An anchor for the binned copy is built from the bin's files folder and the name the file was
    // given there.
    trashed.FolderFd = bin.Files();
    trashed.Name = where.Name;
    // Resolves the original path so that its folder can serve as the destination. Error must be 0
    // before Anchor() is used.
    TPathAnchor back(QStringLiteral("C:\\Temp\\junk.tmp"));
    ASSERT_EQ(back.Error(), 0);
    ASSERT_TRUE(MoveAnchoredFileBack(trashed, back.Anchor().FolderFd, "junk.tmp", &error)) << error;
    // Drops the bin's record for the entry that has just been moved back out.
    bin.RemoveOrphanRecord(where.Name);
    // A size of 123 at the original host path shows that the same file came back.
    EXPECT_EQ(QFileInfo(host).size(), 123);
}

TEST(Win32RecycleBinTest, AFolderAndAVanishedFileAreNotRecycled)
{
    MappedDrives drives({'C'});
    drives.MakeFolder(QStringLiteral("C:\\Temp\\Sub"));
    int error = 0;
    // A folder is refused and stays in place. A name with no file behind it is refused with
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(TrashOneFile(QStringLiteral("C:\\Temp\\Sub"), &error));
    EXPECT_TRUE(QFileInfo(drives.HostPath(QStringLiteral("C:\\Temp\\Sub"))).isDir());
    EXPECT_FALSE(TrashOneFile(QStringLiteral("C:\\Temp\\none.tmp"), &error));
    EXPECT_EQ(error, int(ERROR_FILE_NOT_FOUND));
}

// HKEY_LOCAL_MACHINE of this process redirected to a volatile key of its own, so the test
// writes no machine setting.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the key name gives test processes running at the same time separate
        // keys.
        fName = QStringLiteral("Software\\Tidax 2013 tests\\%1")
                    .arg(GetCurrentProcessId())
                    .toStdWString();
        // A volatile key is not written to disk. The override remaps HKEY_LOCAL_MACHINE for this
        // process only. If either step fails the test is skipped and fRedirected stays false.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, fName.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                KEY_ALL_ACCESS, nullptr, &fRoot, nullptr)
                != ERROR_SUCCESS
            || RegOverridePredefKey(HKEY_LOCAL_MACHINE, fRoot) != ERROR_SUCCESS)
            GTEST_SKIP() << "the machine key cannot be redirected here";
        fRedirected = true;
    }
    // TearDown undoes only what SetUp achieved: the override only if it was set, and closing and
    // deleting the key only if it was created.
    void TearDown() override
    {
        if (fRedirected)
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (fRoot) {
            RegCloseKey(fRoot);
            RegDeleteTreeW(HKEY_CURRENT_USER, fName.c_str());
        }
    }

    // Makes a volatile subkey under the redirected root. A failure is recorded without stopping
    // the test and returns null, which callers assert against.
    HKEY Create(const wchar_t* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(fRoot, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }

    std::wstring fName;
    HKEY fRoot = nullptr;
    bool fRedirected = false;
};

TEST_F(Win32RegistryTest, PurgeInfoIsReadFromTheMachineKey)
{
    const QString path = QStringLiteral(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket");
    // Before the key is made, the path under the redirected machine key does not exist and gives
    // an empty optional.
    EXPECT_FALSE(OpenRegistryKey(path).has_value());

    HKEY key = Create(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket");
    ASSERT_NE(key, nullptr);
    // Three bytes are set to nonzero values, so the comparison checks the content and not only the
    // length of 72 bytes.
    QByteArray purge(72, '\0');
    purge[0] = 72;
    purge[4] = 1;
    purge[62] = 25;
    RegSetValueExW(key, L"PurgeInfo", 0, REG_BINARY,
        reinterpret_cast<const BYTE*>(purge.constData()), DWORD(purge.size()));
    const wchar_t text[] = L"text";
    // sizeof text includes the terminating zero: 5 wide characters, or 10 bytes.
    RegSetValueExW(key, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);

    const std::optional<TRegistryKey> opened = OpenRegistryKey(path);
    ASSERT_TRUE(opened.has_value());
    // The value name matches without regard to case. A missing value gives an empty optional. A
    // string value, or a size other than the stored 72, throws TidaxError.
    EXPECT_EQ(opened->ReadBinaryData(QStringLiteral("purgeinfo"), 72), purge);
    EXPECT_FALSE(opened->ReadBinaryData(QStringLiteral("Missing"), 72).has_value());
    EXPECT_THROW(opened->ReadBinaryData(QStringLiteral("Name"), 72), TidaxError);
    EXPECT_THROW(opened->ReadBinaryData(QStringLiteral("PurgeInfo"), 71), TidaxError);
}

TEST(Win32FolderLockTest, OneHolderPerKindAndFolder)
{
    MappedDrives drives({'C'});
    const QString folder = drives.MakeFolder(QStringLiteral("C:\\Data"));
    // Take returns an attempt holding either a Lock or, when it fails, Error text, which is
    // printed here.
    TFolderLock::TAttempt first = TFolderLock::Take(folder, TFolderLock::TKind::CleanupRun);
    ASSERT_TRUE(first.Lock) << first.Error.toStdString();
    // Another spelling of the same folder names the same lock.
    EXPECT_TRUE(TFolderLock::Take(folder.toUpper(), TFolderLock::TKind::CleanupRun).Busy);
    // A lock of a different kind on the same folder does not conflict with the first one.
    EXPECT_TRUE(TFolderLock::Take(folder, TFolderLock::TKind::DesktopProgram).Lock);
    // Resetting the first Lock releases it, so the same kind can be taken again.
    first.Lock.reset();
    EXPECT_TRUE(TFolderLock::Take(folder, TFolderLock::TKind::CleanupRun).Lock);
}

} // namespace
