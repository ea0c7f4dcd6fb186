#include "platform/Trash.h"

#include "platform/DriveTable.h"
#include "platform/FileOperations.h"
#include "platform/HostCalls.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Our own implementation of the freedesktop.org trash: QFile::moveToTrash of Qt 6.4 builds
// files/ and info/ in the working folder when the data folder is missing, never returns when the
// .trashinfo record cannot be created (which would hang a clean-up run), and resolves whole paths
// again, where every step here works inside a folder already open.

namespace {

constexpr char RecordSuffix[] = ".trashinfo";
constexpr qsizetype RecordSuffixLength = sizeof(RecordSuffix) - 1;
// A trashed name leaves room for its record's suffix within one file name.
constexpr qsizetype MaxTrashedName = NAME_MAX - RecordSuffixLength;
// "." and 16 hex digits.
constexpr qsizetype ClashSuffixLength = 17;
// Random suffixes clash only by bad luck; this many in a row means something else is wrong.
constexpr int MaxClashesInARow = 64;

// Owns one open descriptor.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd)
        : fFd(fd)
    {
    }
    TFd(TFd&& other) noexcept
        : fFd(other.Release())
    {
    }
    TFd& operator=(TFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fFd = other.Release();
        }
        return *this;
    }
    ~TFd() { Reset(); }
    int Get() const { return fFd; }
    bool IsOpen() const { return fFd >= 0; }
    int Release()
    {
        const int fd = fFd;
        fFd = -1;
        return fd;
    }
    void Reset()
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
};

} // namespace

struct TOpenTrash {
    TFd Files;
    TFd Info;
    // Empty for the home trash, whose records hold absolute paths; else the mount point the
    // records' paths are relative to.
    QByteArray TopDir;
    // The host path of the folder that holds files/ and info/.
    QByteArray Folder;
};

namespace {

bool Fail(int* error, int code)
{
    if (error)
        *error = code;
    return false;
}

// A folder inside `parent`, never through a link; created private when `create` and missing.
TFd OpenFolderAt(int parent, const char* name, bool create)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
            return TFd();
        fd = ::openat(parent, name, flags);
    }
    return TFd(fd);
}

// Checked on the open descriptor, so what was checked is what will be used.
bool OwnedFolder(int fd, bool closedToOthers)
{
    struct stat info { };
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (!closedToOthers || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

// The administrator's shared $topdir/.Trash: anyone may add a folder, nobody may remove another's.
bool StickyFolder(int fd)
{
    struct stat info { };
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
}

// The error for a trash folder that could not be opened or is not the user's: a link or a
// foreign folder is refused as unsafe, anything else keeps the host's reason.
int TrashFolderError(const TFd& fd)
{
    if (fd.IsOpen() || errno == ELOOP || errno == ENOTDIR || errno == 0)
        return EACCES;
    return errno;
}

// files/ and info/ of a trash folder the caller trusts; 0 or the error.
int OpenTrashParts(int trashFd, TOpenTrash* trash)
{
    trash->Files = OpenFolderAt(trashFd, "files", true);
    if (!trash->Files.IsOpen() || !OwnedFolder(trash->Files.Get(), false))
        return TrashFolderError(trash->Files);
    trash->Info = OpenFolderAt(trashFd, "info", true);
    if (!trash->Info.IsOpen() || !OwnedFolder(trash->Info.Get(), false))
        return TrashFolderError(trash->Info);
    return 0;
}

// Where an open folder really is now, which may differ from the path the walk took to it.
QByteArray RealFolderPath(int folderFd, const QByteArray& hostFolder)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/') {
        QByteArray path(target, length);
        if (!path.endsWith(" (deleted)"))
            return path;
    }
    return hostFolder;
}

// $topdir/.Trash/$uid when an administrator made .Trash a sticky real folder there, else
// $topdir/.Trash-$uid, made by and for the user alone.
bool OpenTopDirTrash(int topFd, TOpenTrash* trash)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const TFd shared = OpenFolderAt(topFd, ".Trash", false);
    if (shared.IsOpen() && StickyFolder(shared.Get())) {
        const TFd own = OpenFolderAt(shared.Get(), uid.constData(), true);
        if (own.IsOpen() && OwnedFolder(own.Get(), false)
            && OpenTrashParts(own.Get(), trash) == 0) {
            trash->Folder = ".Trash/" + uid;
            return true;
        }
    }
    const QByteArray ownName = ".Trash-" + uid;
    const TFd own = OpenFolderAt(topFd, ownName.constData(), true);
    trash->Folder = ownName;
    return own.IsOpen() && OwnedFolder(own.Get(), true) && OpenTrashParts(own.Get(), trash) == 0;
}

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
};

TFolderId IdOf(int fd)
{
    struct stat info { };
    return ::fstat(fd, &info) == 0 ? TFolderId {info.st_dev, info.st_ino} : TFolderId {};
}

// The entry `name` in `parent` is still the user's own folder `id`.
bool StillThere(int parent, const char* name, TFolderId id)
{
    struct stat info { };
    return ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)
        && info.st_dev == id.Device && info.st_ino == id.Inode && info.st_uid == ::getuid();
}

// The home trash, kept open between files: a clean-up sends thousands of files there, and
// opening and checking four folder levels for each was most of the cost. Before each use the
// names are checked to lead to the same folders still, so a trash emptied, moved or replaced is
// opened again. Top-directory trashes are opened per file, so a removable device is never held.
struct THomeTrash {
    QByteArray DataHome;
    TFd Data;
    TFd Root;
    TOpenTrash Trash;
    TFolderId DataId, RootId, FilesId, InfoId;

    bool StillInPlace(const QByteArray& dataHome) const
    {
        struct stat info { };
        return dataHome == DataHome && ::stat(dataHome.constData(), &info) == 0
            && info.st_dev == DataId.Device && info.st_ino == DataId.Inode
            && StillThere(Data.Get(), "Trash", RootId) && StillThere(Root.Get(), "files", FilesId)
            && StillThere(Root.Get(), "info", InfoId);
    }
};

std::mutex HomeTrashLock;
std::shared_ptr<const THomeTrash> CachedHomeTrash;

void ForgetHomeTrash()
{
    const std::lock_guard<std::mutex> lock(HomeTrashLock);
    CachedHomeTrash.reset();
}

bool FolderDeleted(int fd)
{
    struct stat info { };
    return ::fstat(fd, &info) == 0 && info.st_nlink == 0;
}

// Opens the home trash in the open data folder; nullptr and the error when it is not usable.
std::shared_ptr<const THomeTrash> OpenHomeTrash(const QByteArray& dataHome, TFd data, int* error)
{
    auto home = std::make_shared<THomeTrash>();
    home->Root = OpenFolderAt(data.Get(), "Trash", true);
    if (!home->Root.IsOpen() || !OwnedFolder(home->Root.Get(), false)) {
        *error = TrashFolderError(home->Root);
        return nullptr;
    }
    *error = OpenTrashParts(home->Root.Get(), &home->Trash);
    if (*error != 0)
        return nullptr;
    home->DataHome = dataHome;
    home->Trash.Folder = (dataHome.endsWith('/') ? dataHome : dataHome + '/') + "Trash";
    home->DataId = IdOf(data.Get());
    home->RootId = IdOf(home->Root.Get());
    home->FilesId = IdOf(home->Trash.Files.Get());
    home->InfoId = IdOf(home->Trash.Info.Get());
    home->Data = std::move(data);
    return home;
}

// The trash for a file on `device` in the folder that really is `realFolder`; nullptr and the
// error when there is none the user can trust.
std::shared_ptr<const TOpenTrash> OpenTrashFor(
    dev_t device, const QByteArray& realFolder, int* error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) {
        *error = EACCES;
        return nullptr;
    }
    const QByteArray dataPath = QFile::encodeName(dataHome);
    std::shared_ptr<const THomeTrash> home;
    {
        const std::lock_guard<std::mutex> lock(HomeTrashLock);
        home = CachedHomeTrash;
    }
    dev_t homeDevice = 0;
    if (home && home->StillInPlace(dataPath)) {
        homeDevice = home->DataId.Device;
    } else {
        home.reset();
        TFd data(::open(dataPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!data.IsOpen() && errno == ENOENT && QDir().mkpath(dataHome))
            data = TFd(::open(dataPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!data.IsOpen()) {
            *error = errno ? errno : EACCES;
            return nullptr;
        }
        homeDevice = IdOf(data.Get()).Device;
        if (homeDevice == device) {
            home = OpenHomeTrash(dataPath, std::move(data), error);
            if (!home)
                return nullptr;
            const std::lock_guard<std::mutex> lock(HomeTrashLock);
            CachedHomeTrash = home;
        }
    }
    if (homeDevice == device)
        return std::shared_ptr<const TOpenTrash>(home, &home->Trash);

    // Another device: the trash at the top of the mount that holds the folder, opened only when
    // it is still the folder's device. A move to the home trash would be a copy.
    const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
    const TMountPoint* mount = mounts ? mounts->MountHolding(realFolder) : nullptr;
    auto trash = std::make_shared<TOpenTrash>();
    const TFd top(
        mount ? ::open(mount->MountPoint.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    if (!top.IsOpen() || IdOf(top.Get()).Device != device
        || !OpenTopDirTrash(top.Get(), trash.get())) {
        *error = EXDEV;
        return nullptr;
    }
    trash->TopDir = mount->MountPoint;
    trash->Folder = (mount->MountPoint.endsWith('/') ? mount->MountPoint : mount->MountPoint + '/')
        + trash->Folder;
    return trash;
}

QByteArray RecordFor(const QByteArray& realFolder, const QByteArray& name, const QByteArray& topDir)
{
    QByteArray path = (realFolder.endsWith('/') ? realFolder : realFolder + '/') + name;
    if (!topDir.isEmpty()) {
        // Relative to the top directory, so the record holds when the device is mounted elsewhere.
        const qsizetype skip = topDir == "/" ? 1 : topDir.size() + 1;
        path = path.startsWith(topDir) ? path.mid(skip) : path;
    }
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm local { };
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + date + '\n';
}

// Unique within this process for 2^64 calls and unpredictable across processes.
QByteArray ClashSuffix()
{
    static const quint64 key = QRandomGenerator::system()->generate64();
    static std::atomic<quint64> counter {0};
    quint64 mixed = key + (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ULL;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    mixed ^= mixed >> 31;
    return '.' + QByteArray::number(mixed, 16).rightJustified(16, '0');
}

// The name cut to `limit` bytes without splitting a UTF-8 sequence.
QByteArray Shortened(const QByteArray& name, qsizetype limit)
{
    if (name.size() <= limit)
        return name;
    qsizetype cut = limit;
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut);
}

// A move that never replaces an entry at the target.
int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to)
{
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: files/ is the user's own, so only the user's own programs
    // could fill the name between this look and the move.
    struct stat existing { };
    if (::fstatat(toFd, to, &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
}

// Moves the checked entry into an open trash under a free name, given back in *trashedAs; 0 or
// the error.
int PutInTrash(const TFileAnchor& file, const TOpenTrash& trash, const QByteArray& record,
    QByteArray* trashedAs)
{
    const char* name = file.Name.constData();
    // The record comes first and exclusively, so two programs trashing one name at once each end
    // with an entry of their own; then the file follows it under the same name.
    QByteArray trashedName = file.Name.size() <= MaxTrashedName ? file.Name : QByteArray();
    const QByteArray stem = Shortened(file.Name, MaxTrashedName - ClashSuffixLength);
    for (int clashes = 0; clashes < MaxClashesInARow;) {
        if (trashedName.isEmpty())
            trashedName = stem + ClashSuffix();
        const QByteArray recordName = trashedName + RecordSuffix;
        const int fd = ::openat(trash.Info.Get(), recordName.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                return errno;
            trashedName.clear();
            ++clashes;
            continue;
        }
        const bool written = WriteAll(fd, record);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int failure = written ? errno : writeError;
            ::unlinkat(trash.Info.Get(), recordName.constData(), 0);
            return failure ? failure : EIO;
        }
        const int moved
            = RenameNoReplace(file.FolderFd, name, trash.Files.Get(), trashedName.constData());
        if (moved != 0) {
            ::unlinkat(trash.Info.Get(), recordName.constData(), 0);
            if (moved != EEXIST)
                return moved;
            trashedName.clear();
            ++clashes;
            continue;
        }
        // The entry may have been swapped in the instant between the check and the move: what
        // arrived goes back, the file found was not moved.
        struct stat arrived { };
        if (file.Inode != 0
            && ::fstatat(trash.Files.Get(), trashedName.constData(), &arrived, AT_SYMLINK_NOFOLLOW)
                == 0
            && quint64(arrived.st_ino) != file.Inode
            && RenameNoReplace(trash.Files.Get(), trashedName.constData(), file.FolderFd, name)
                == 0) {
            ::unlinkat(trash.Info.Get(), recordName.constData(), 0);
            return ESTALE;
        }
        *trashedAs = trashedName;
        return 0;
    }
    return EEXIST;
}

} // namespace

TTrashBatch::TTrashBatch() = default;
TTrashBatch::~TTrashBatch() = default;

bool TrashAnchoredFile(
    const TFileAnchor& file, int* error, TTrashedEntry* where, TTrashBatch* batch)
{
    if (!file.IsValid() || file.Name.contains('/'))
        return Fail(error, EINVAL);
    const char* name = file.Name.constData();
    struct stat entry { };
    if (::fstatat(file.FolderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(error, errno);
    if (file.Inode != 0
        && (quint64(entry.st_ino) != file.Inode || quint64(entry.st_dev) != file.Device))
        return Fail(error, ESTALE);
    if (S_ISDIR(entry.st_mode))
        return Fail(error, EISDIR);

    dev_t folderDevice = dev_t(file.FolderDevice);
    if (file.FolderInode == 0) {
        struct stat folder { };
        if (::fstat(file.FolderFd, &folder) != 0)
            return Fail(error, errno);
        folderDevice = folder.st_dev;
    }
    // Asked per file, not per folder: a folder renamed (or swapped for a link) between two of its
    // files must not leave records naming its old path.
    const QByteArray realFolder = RealFolderPath(file.FolderFd, file.HostFolder);
    for (int attempt = 0;; ++attempt) {
        int code = 0;
        std::shared_ptr<const TOpenTrash> trash;
        if (batch && batch->fHomeTrash && batch->fHomeDevice == quint64(folderDevice))
            trash = batch->fHomeTrash;
        else
            trash = OpenTrashFor(folderDevice, realFolder, &code);
        if (!trash)
            return Fail(error, code);
        if (batch && trash->TopDir.isEmpty()) {
            batch->fHomeTrash = trash;
            batch->fHomeDevice = quint64(folderDevice);
        }
        QByteArray trashedAs;
        code
            = PutInTrash(file, *trash, RecordFor(realFolder, file.Name, trash->TopDir), &trashedAs);
        if (code == 0) {
            if (where) {
                where->TrashFolder = trash->Folder;
                where->Name = trashedAs;
                where->File = IdentityOf(entry);
            }
            return true;
        }
        // A home trash deleted and made again can come back with the inode numbers of the one
        // kept open, whose folders then take no entries: it is opened afresh, once.
        if (code != ENOENT || attempt > 0
            || (!FolderDeleted(trash->Info.Get()) && !FolderDeleted(trash->Files.Get())))
            return Fail(error, code);
        ForgetHomeTrash();
        if (batch)
            batch->fHomeTrash.reset();
    }
}

bool TrashOneFile(const QString& windowsPath, int* error)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return Fail(error, ENOENT);
    const QByteArray source = QFile::encodeName(*host);
    const qsizetype slash = source.lastIndexOf('/');
    if (slash < 0)
        return Fail(error, ENOENT);
    TFileAnchor file;
    file.HostFolder = slash == 0 ? QByteArray("/") : source.left(slash);
    file.Name = source.mid(slash + 1);
    if (file.Name.isEmpty())
        return Fail(error, EISDIR);
    const TFd folder(::open(file.HostFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return Fail(error, errno);
    file.FolderFd = folder.Get();
    struct stat info { };
    if (::fstatat(folder.Get(), file.Name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(error, errno);
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
    return TrashAnchoredFile(file, error);
}

int RecycleFiles(const QStringList& windowsPaths)
{
    int firstError = 0;
    for (const QString& path : windowsPaths) {
        // Names recycled by an earlier call are gone; only what is still there is tried again.
        if (!FileExists(path))
            continue;
        int error = 0;
        if (!TrashOneFile(path, &error) && firstError == 0)
            firstError = error;
    }
    return firstError;
}

TTrashFolders::~TTrashFolders()
{
    for (const int fd : {fFiles, fInfo}) {
        if (fd >= 0)
            ::close(fd);
    }
}

int TTrashFolders::Open(const QByteArray& trashFolder)
{
    const qsizetype slash = trashFolder.lastIndexOf('/');
    const QByteArray parent = slash <= 0 ? QByteArray("/") : trashFolder.left(slash);
    const TFd parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.IsOpen())
        return errno;
    const TFd trash = OpenFolderAt(parentFd.Get(), trashFolder.mid(slash + 1).constData(), false);
    if (!trash.IsOpen())
        return errno;
    struct stat info { };
    if (::fstat(trash.Get(), &info) != 0 || info.st_uid != ::getuid())
        return EACCES;
    fFiles = ::openat(trash.Get(), "files", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    fInfo = ::openat(trash.Get(), "info", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return fFiles < 0 ? ENOENT : 0;
}

void TTrashFolders::RemoveOrphanRecord(const QByteArray& trashedName) const
{
    if (fFiles < 0 || fInfo < 0)
        return;
    struct stat info { };
    if (::fstatat(fFiles, trashedName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        ::unlinkat(fInfo, (trashedName + RecordSuffix).constData(), 0);
}
