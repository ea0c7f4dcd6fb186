#include "platform/Trash.h"

#include "platform/DriveTable.h"
#include "platform/FileOperations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Our own implementation of the freedesktop.org trash: QFile::moveToTrash of Qt 6.4 builds
// files/ and info/ in the working folder when the data folder is missing, and never returns when
// the .trashinfo record cannot be created (a name too long for it, a full disk, a trash folder
// without write permission), which would hang a clean-up run.

namespace {

// How many "name.N" candidates are tried before a crowded trash counts as a failure.
constexpr int MaxTrashNameAttempts = 10000;

struct TTrashFolder {
    QByteArray Path; // the trash folder, holding files/ and info/
    QByteArray TopDir; // empty for the home trash; else the mount point the Path= is relative to
};

bool SameDevice(const QByteArray& a, const QByteArray& b)
{
    struct stat sa {
    }, sb {};
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0
        && sa.st_dev == sb.st_dev;
}

// The mount point above an existing folder: the last ancestor on the folder's device.
QByteArray MountPointOf(const QByteArray& canonicalFolder)
{
    struct stat start { };
    if (::stat(canonicalFolder.constData(), &start) != 0)
        return {};
    QByteArray current = canonicalFolder;
    while (current != "/") {
        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : current.left(slash);
        struct stat info { };
        if (::stat(parent.constData(), &info) != 0 || info.st_dev != start.st_dev)
            break;
        current = parent;
    }
    return current;
}

bool MakePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// $topdir/.Trash/$uid when an administrator made a sticky, real .Trash folder there, else
// $topdir/.Trash-$uid.
QByteArray TopDirTrash(const QByteArray& topDir)
{
    const QByteArray base = topDir == "/" ? QByteArray() : topDir;
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = base + "/.Trash";
    struct stat info { };
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX)) {
        if (MakePrivateFolder(shared + '/' + uid))
            return shared + '/' + uid;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    return MakePrivateFolder(own) ? own : QByteArray();
}

// The trash folder for a file in `canonicalFolder`: the home trash on the data folder's device,
// a top-directory trash on any other.
std::optional<TTrashFolder> TrashFolderFor(const QByteArray& canonicalFolder, int* error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        *error = EACCES;
        return std::nullopt;
    }
    const QByteArray home = QFile::encodeName(QDir(dataHome).absolutePath());
    if (SameDevice(canonicalFolder, home)) {
        const QByteArray trash = home + "/Trash";
        if (!MakePrivateFolder(trash)) {
            *error = errno ? errno : EACCES;
            return std::nullopt;
        }
        return TTrashFolder {trash, {}};
    }
    const QByteArray topDir = MountPointOf(canonicalFolder);
    const QByteArray trash = topDir.isEmpty() ? QByteArray() : TopDirTrash(topDir);
    if (trash.isEmpty()) {
        // No trash on that device; a move to the home trash would be a copy, which the desktop
        // trash does not do either.
        *error = EXDEV;
        return std::nullopt;
    }
    return TTrashFolder {trash, topDir};
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += put;
    }
    return true;
}

// A rename that never replaces an entry someone else put at the target meanwhile.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the target was free a moment ago.
    return ::rename(from.constData(), to.constData()) == 0;
}

bool Fail(int* error, int code)
{
    if (error)
        *error = code;
    return false;
}

} // namespace

bool TrashOneFile(const QString& windowsPath, int* error)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return Fail(error, ENOENT);
    const QByteArray source = QFile::encodeName(*host);
    struct stat info { };
    if (::lstat(source.constData(), &info) != 0)
        return Fail(error, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);

    // The folder is resolved, never the file: a link goes to the trash as a link.
    const qsizetype slash = source.lastIndexOf('/');
    const QByteArray name = source.mid(slash + 1);
    char resolved[PATH_MAX];
    if (slash < 0
        || ::realpath(slash == 0 ? "/" : source.left(slash).constData(), resolved) == nullptr)
        return Fail(error, errno ? errno : ENOENT);
    const QByteArray folder(resolved);

    int code = 0;
    const std::optional<TTrashFolder> trash = TrashFolderFor(folder, &code);
    if (!trash)
        return Fail(error, code);
    const QByteArray filesDir = trash->Path + "/files";
    const QByteArray infoDir = trash->Path + "/info";
    if (!MakePrivateFolder(filesDir) || !MakePrivateFolder(infoDir))
        return Fail(error, errno ? errno : EACCES);

    const QByteArray fullPath = (folder == "/" ? QByteArray() : folder) + '/' + name;
    QByteArray recordedPath = fullPath;
    if (!trash->TopDir.isEmpty() && trash->TopDir != "/")
        recordedPath = fullPath.mid(trash->TopDir.size() + 1);
    else if (trash->TopDir == "/")
        recordedPath = fullPath.mid(1);
    const QByteArray record = "[Trash Info]\nPath="
        + QUrl::toPercentEncoding(QFile::decodeName(recordedPath), "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8()
        + "\n";

    // The record is created first and exclusively, so two programs trashing the same name at
    // once end with two entries; then the file follows it.
    for (int attempt = 0; attempt < MaxTrashNameAttempts; ++attempt) {
        const QByteArray trashedName
            = attempt == 0 ? name : name + '.' + QByteArray::number(attempt);
        const QByteArray target = filesDir + '/' + trashedName;
        struct stat existing { };
        if (::lstat(target.constData(), &existing) == 0)
            continue;
        const QByteArray infoPath = infoDir + '/' + trashedName + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(error, errno);
        }
        const bool written = WriteAll(fd, record);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int failure = written ? errno : writeError;
            ::unlink(infoPath.constData());
            return Fail(error, failure ? failure : EIO);
        }
        if (!RenameNoReplace(source, target)) {
            const int failure = errno;
            ::unlink(infoPath.constData());
            if (failure == EEXIST)
                continue;
            return Fail(error, failure);
        }
        return true;
    }
    return Fail(error, EEXIST);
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
