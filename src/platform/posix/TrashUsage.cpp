#include "platform/TrashUsage.h"

#include "platform/MountTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString HostText(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QString ErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why an existing entry cannot serve as a folder of the user's trash; empty when it can. The
// rules are those the trash itself applies before it sends a file there.
QString FolderProblem(const QByteArray& path, const struct stat& info, bool closedToOthers)
{
    if (S_ISLNK(info.st_mode))
        return HostText(path) + QStringLiteral(" is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return HostText(path) + QStringLiteral(" is not a folder");
    if (info.st_uid != ::getuid())
        return HostText(path) + QStringLiteral(" belongs to another user");
    if (closedToOthers && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return HostText(path) + QStringLiteral(" may be written by other users");
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return HostText(path) + QStringLiteral(" cannot be written: ") + ErrorText(errno);
    return {};
}

// The deepest folder of the path that exists, which a missing trash would be created in.
QByteArray NearestExisting(QByteArray path)
{
    struct stat info { };
    while (::stat(path.constData(), &info) != 0 && path.size() > 1) {
        const qsizetype slash = path.lastIndexOf('/');
        path = slash > 0 ? path.left(slash) : QByteArray("/");
    }
    return path;
}

// Sizes under files/, kept while neither files/ nor info/ has changed: every trashed or restored
// entry adds or removes a name in both, so a trash of many thousand files is walked once instead
// of at every window activation.
struct TBytesKey {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec FilesChanged {};
    timespec InfoChanged {};

    bool operator==(const TBytesKey& other) const
    {
        return Device == other.Device && Inode == other.Inode
            && FilesChanged.tv_sec == other.FilesChanged.tv_sec
            && FilesChanged.tv_nsec == other.FilesChanged.tv_nsec
            && InfoChanged.tv_sec == other.InfoChanged.tv_sec
            && InfoChanged.tv_nsec == other.InfoChanged.tv_nsec;
    }
};

struct TCachedBytes {
    TBytesKey Key;
    qint64 Bytes = 0;
};

std::mutex BytesLock;
std::map<QByteArray, TCachedBytes> BytesCache;
thread_local qint64 WalkBytes = 0;

int AddFileSize(const char*, const struct stat* info, int kind, struct FTW*)
{
    if (kind == FTW_F && S_ISREG(info->st_mode))
        WalkBytes += info->st_size;
    return 0;
}

qint64 BytesIn(const QByteArray& trash)
{
    const QByteArray files = trash + "/files";
    struct stat filesInfo {
    }, infoInfo {};
    if (::lstat(files.constData(), &filesInfo) != 0 || !S_ISDIR(filesInfo.st_mode))
        return 0;
    if (::lstat((trash + "/info").constData(), &infoInfo) != 0)
        infoInfo = {};
    const TBytesKey key {filesInfo.st_dev, filesInfo.st_ino, filesInfo.st_mtim, infoInfo.st_mtim};
    {
        const std::lock_guard<std::mutex> lock(BytesLock);
        const auto found = BytesCache.find(trash);
        if (found != BytesCache.end() && found->second.Key == key)
            return found->second.Bytes;
    }
    WalkBytes = 0;
    // Never through a link, never onto another device: what a link points at is not in the trash.
    ::nftw(files.constData(), AddFileSize, 16, FTW_PHYS | FTW_MOUNT);
    const qint64 bytes = WalkBytes;
    const std::lock_guard<std::mutex> lock(BytesLock);
    BytesCache[trash] = {key, bytes};
    return bytes;
}

// The trash folder at `path`, which the caller has found to be the one files would go to.
TTrashUsage UsageOf(const QByteArray& path, bool closedToOthers)
{
    TTrashUsage usage;
    usage.Folder = HostText(path);
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0) {
        const QByteArray parent = NearestExisting(path);
        struct stat parentInfo { };
        if (::stat(parent.constData(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode))
            usage.Problem = HostText(path) + QStringLiteral(" cannot be created");
        else if (::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            usage.Problem
                = HostText(path) + QStringLiteral(" cannot be created: ") + ErrorText(errno);
        usage.Usable = usage.Problem.isEmpty();
        return usage;
    }
    usage.Exists = true;
    usage.Problem = FolderProblem(path, info, closedToOthers);
    for (const char* part : {"/files", "/info"}) {
        if (!usage.Problem.isEmpty())
            break;
        const QByteArray partPath = path + part;
        struct stat partInfo { };
        if (::lstat(partPath.constData(), &partInfo) == 0)
            usage.Problem = FolderProblem(partPath, partInfo, false);
    }
    usage.Usable = usage.Problem.isEmpty();
    if (usage.Usable)
        usage.Bytes = BytesIn(path);
    return usage;
}

QByteArray DataHome()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

} // namespace

TTrashUsage HomeTrashUsage()
{
    const QByteArray dataHome = DataHome();
    if (dataHome.isEmpty()) {
        TTrashUsage usage;
        usage.Problem = QStringLiteral("there is no data folder to hold the trash");
        return usage;
    }
    return UsageOf(dataHome + "/Trash", false);
}

std::optional<TTrashUsage> TrashUsageOfFolder(const QString& hostFolder)
{
    const QByteArray folder = QFile::encodeName(hostFolder);
    struct stat folderInfo {
    }, homeInfo {};
    if (::stat(folder.constData(), &folderInfo) != 0)
        return std::nullopt;
    const QByteArray dataHome = DataHome();
    // A missing data folder is made where it belongs, so the device is that of its nearest
    // existing parent.
    if (!dataHome.isEmpty() && ::stat(NearestExisting(dataHome).constData(), &homeInfo) == 0
        && homeInfo.st_dev == folderInfo.st_dev)
        return HomeTrashUsage();

    const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
    const QString real = QFileInfo(hostFolder).canonicalFilePath();
    const TMountPoint* mount
        = mounts && !real.isEmpty() ? mounts->MountHolding(QFile::encodeName(real)) : nullptr;
    struct stat topInfo { };
    if (!mount || ::stat(mount->MountPoint.constData(), &topInfo) != 0
        || topInfo.st_dev != folderInfo.st_dev)
        return std::nullopt;
    const QByteArray top = mount->MountPoint == "/" ? QByteArray() : mount->MountPoint;
    const QByteArray uid = QByteArray::number(::getuid());

    struct stat info { };
    const QByteArray shared = top + "/.Trash";
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX) != 0 && ::lstat((shared + '/' + uid).constData(), &info) == 0)
        return UsageOf(shared + '/' + uid, false);
    const QByteArray own = top + "/.Trash-" + uid;
    if (::lstat(own.constData(), &info) == 0)
        return UsageOf(own, true);
    return std::nullopt;
}
