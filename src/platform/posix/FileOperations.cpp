#include "platform/FileOperations.h"

#include "platform/DriveTable.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QByteArray> HostBytes(const QString& windowsPath)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return std::nullopt;
    return QFile::encodeName(*host);
}

bool Fail(int* error, int code)
{
    if (error)
        *error = code;
    return false;
}

bool CopyContents(int in, int out, const struct stat& info, int* error);

// Opens a file to copy it without ever blocking: a FIFO or device in its place is refused, not
// waited on. With `expected`, only that very file (device and inode) is accepted.
int OpenRegularForCopy(int folderFd, const char* name, const struct stat* expected, int* error)
{
    const int in = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) {
        Fail(error, errno);
        return -1;
    }
    struct stat info { };
    int code = 0;
    if (::fstat(in, &info) != 0)
        code = errno;
    else if (!S_ISREG(info.st_mode))
        code = EINVAL;
    else if (expected && (info.st_dev != expected->st_dev || info.st_ino != expected->st_ino))
        code = ESTALE;
    else if (::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK) != 0)
        code = errno;
    if (code != 0) {
        ::close(in);
        Fail(error, code);
        return -1;
    }
    return in;
}

// Copies a regular file's contents, permissions and times; the copy is synced before it counts.
bool CopyRegularFile(const QByteArray& from, const QByteArray& to, int* error)
{
    const int in = OpenRegularForCopy(AT_FDCWD, from.constData(), nullptr, error);
    if (in < 0)
        return false;
    struct stat info { };
    ::fstat(in, &info);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return Fail(error, code);
    }
    if (!CopyContents(in, out, info, error)) {
        ::close(in);
        ::close(out);
        // A partial copy must never stand in for the file.
        ::unlink(to.constData());
        return false;
    }
    ::close(in);
    if (::close(out) != 0) {
        const int code = errno;
        ::unlink(to.constData());
        return Fail(error, code);
    }
    return true;
}

// Copies the contents of `in` to `out`, flushes them and gives `out` the mode and times of
// `info`.
bool CopyContents(int in, int out, const struct stat& info, int* error)
{
    static thread_local char buffer[1 << 16];
    bool ok = true;
    int code = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            code = errno;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                code = errno;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok)
        return Fail(error, code);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, info.st_mode & 07777);
    return true;
}

} // namespace

bool FileExists(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    struct stat info { };
    return host && ::lstat(host->constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DeleteOneFile(const QString& windowsPath, int* error)
{
    const TPathAnchor file(windowsPath);
    if (file.Error() != 0)
        return Fail(error, file.Error());
    return DeleteAnchoredFile(file.Anchor(), error);
}

bool MoveOneFile(const QString& from, const QString& to, int* error)
{
    const auto source = HostBytes(from);
    const auto target = HostBytes(to);
    if (!source || !target)
        return Fail(error, ENOENT);
    struct stat info { };
    if (::lstat(source->constData(), &info) != 0)
        return Fail(error, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);
    // link() refuses an existing target, which is the no-overwrite move on one file system.
    if (::link(source->constData(), target->constData()) == 0) {
        if (::unlink(source->constData()) != 0) {
            const int code = errno;
            ::unlink(target->constData());
            return Fail(error, code);
        }
        return true;
    }
    const int linkError = errno;
    if (linkError == EEXIST)
        return Fail(error, EEXIST);
    if (linkError != EXDEV && linkError != EPERM && linkError != EMLINK && linkError != ENOTSUP)
        return Fail(error, linkError);
    if (S_ISLNK(info.st_mode)) {
        // A link is moved as a link: recreate it at the target, then remove the original.
        char buffer[4096];
        const ssize_t length = ::readlink(source->constData(), buffer, sizeof buffer - 1);
        if (length < 0)
            return Fail(error, errno);
        buffer[length] = '\0';
        if (::symlink(buffer, target->constData()) != 0)
            return Fail(error, errno);
    } else if (!CopyRegularFile(*source, *target, error)) {
        return false;
    }
    if (::unlink(source->constData()) != 0) {
        const int code = errno;
        ::unlink(target->constData());
        return Fail(error, code);
    }
    return true;
}

bool ClearFileAttributes(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    struct stat info { };
    if (!host || ::lstat(host->constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    return ::chmod(host->constData(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool ForceDirectories(const QString& windowsPath)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return false;
    QByteArray path = QFile::encodeName(*host);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray prefix = path.left(i);
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info { };
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

qint64 CurrentFileSize(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    struct stat info { };
    if (!host || ::lstat(host->constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

QString SysErrorMessage(int code)
{
    // The anchored actions' refusal of a name that now stands for another file: the host's own
    // text ("Stale file handle") would not tell the user what happened.
    if (code == ESTALE)
        return QStringLiteral("The file was replaced after it was found; it was left alone");
    QString text = QString::fromLocal8Bit(std::strerror(code));
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last.category() == QChar::Other_Control || last == u' ' || last == u'.')
            text.chop(1);
        else
            break;
    }
    return text;
}

// ---- Anchored operations -------------------------------------------------------------------

namespace {

// The anchored entry as it is now, when it is still the file that was found.
bool StatAnchored(const TFileAnchor& file, struct stat* info, int* error)
{
    if (!file.IsValid())
        return Fail(error, ENOENT);
    if (::fstatat(file.FolderFd, file.Name.constData(), info, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(error, errno);
    if ((file.Device || file.Inode)
        && (quint64(info->st_dev) != file.Device || quint64(info->st_ino) != file.Inode))
        return Fail(error, ESTALE);
    if (S_ISDIR(info->st_mode))
        return Fail(error, EISDIR);
    return true;
}

// The target's folder opened below its drive's root, one level at a time, each made when
// missing and never entered through a link; its last name in *name. -1 on failure.
int OpenTargetFolder(const QString& targetWindowsPath, QByteArray* name, int* error)
{
    const qsizetype slash = targetWindowsPath.lastIndexOf(u'\\');
    if (targetWindowsPath.size() < 4 || targetWindowsPath[1] != u':' || slash < 2
        || slash == targetWindowsPath.size() - 1) {
        Fail(error, ENOENT);
        return -1;
    }
    const std::optional<QString> root
        = TDriveTable::Current().HostPathFor(targetWindowsPath.left(2));
    if (!root) {
        Fail(error, ENOENT);
        return -1;
    }
    *name = QFile::encodeName(targetWindowsPath.mid(slash + 1));
    // The drive's own root is the user's mapping and may be reached through a link.
    int fd = ::open(QFile::encodeName(*root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, errno);
        return -1;
    }
    const QStringList folders
        = targetWindowsPath.mid(3, slash - 3).split(u'\\', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QByteArray part = QFile::encodeName(folder);
        if (::mkdirat(fd, part.constData(), 0777) != 0 && errno != EEXIST) {
            const int code = errno;
            ::close(fd);
            Fail(error, code);
            return -1;
        }
        const int next
            = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        const int code = errno;
        ::close(fd);
        if (next < 0) {
            Fail(error, code);
            return -1;
        }
        fd = next;
    }
    return fd;
}

// A name for a copy under way, unlikely to be taken, in the target's folder.
QByteArray PartialCopyName()
{
    return ".Tidax-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

// A rename that never replaces an entry at the target: EEXIST when the name is taken.
int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to)
{
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link refuses a taken name just as firmly.
    if (::linkat(fromFd, from, toFd, to, 0) != 0)
        return errno;
    ::unlinkat(fromFd, from, 0);
    return 0;
}

// Copies the anchored file (a regular file or a link) beside the target and renames the copy
// to the target, over an earlier entry when `replace`, else only while the name is free; the
// source stays.
bool CopyIntoPlace(const TFileAnchor& file, const struct stat& source, int targetFd,
    const QByteArray& targetName, int* error, bool replace = true)
{
    QByteArray partial;
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        partial = PartialCopyName();
        if (S_ISLNK(source.st_mode)) {
            // A link is copied as a link: its target text, never what it points at.
            std::string text(size_t(source.st_size > 0 ? source.st_size : PATH_MAX) + 1, '\0');
            const ssize_t length
                = ::readlinkat(file.FolderFd, file.Name.constData(), text.data(), text.size() - 1);
            if (length < 0)
                return Fail(error, errno);
            text.resize(size_t(length));
            if (::symlinkat(text.c_str(), targetFd, partial.constData()) == 0)
                break;
            if (errno != EEXIST)
                return Fail(error, errno);
            continue;
        }
        out = ::openat(targetFd, partial.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0 && errno != EEXIST)
            return Fail(error, errno);
    }
    if (!S_ISLNK(source.st_mode)) {
        if (out < 0)
            return Fail(error, EEXIST);
        const int in = OpenRegularForCopy(file.FolderFd, file.Name.constData(), &source, error);
        bool copied = in >= 0 && CopyContents(in, out, source, error);
        if (in >= 0)
            ::close(in);
        if (::close(out) != 0 && copied) {
            copied = false;
            Fail(error, errno);
        }
        if (!copied) {
            ::unlinkat(targetFd, partial.constData(), 0);
            return false;
        }
    }
    const int code = replace
        ? (::renameat(targetFd, partial.constData(), targetFd, targetName.constData()) == 0 ? 0
                                                                                            : errno)
        : RenameNoReplace(targetFd, partial.constData(), targetFd, targetName.constData());
    if (code != 0) {
        ::unlinkat(targetFd, partial.constData(), 0);
        return Fail(error, code);
    }
    return true;
}

// Removes the source of a finished copy while it is still the file that was copied, else takes
// the copy back.
bool RemoveCopiedSource(const TFileAnchor& file, const struct stat& source, int targetFd,
    const QByteArray& targetName, int* error)
{
    struct stat now { };
    if (!StatAnchored(file, &now, error) || now.st_ino != source.st_ino
        || now.st_size != source.st_size || now.st_mtim.tv_sec != source.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != source.st_mtim.tv_nsec) {
        ::unlinkat(targetFd, targetName.constData(), 0);
        if (error && *error == 0)
            *error = ESTALE;
        return false;
    }
    if (::unlinkat(file.FolderFd, file.Name.constData(), 0) != 0) {
        const int code = errno;
        ::unlinkat(targetFd, targetName.constData(), 0);
        return Fail(error, code);
    }
    return true;
}

} // namespace

bool AnchoredFileExists(const TFileAnchor& file)
{
    struct stat info { };
    return StatAnchored(file, &info, nullptr);
}

bool AnchoredFileIdentity(const TFileAnchor& file, quint64* device, quint64* inode)
{
    struct stat info { };
    if (!StatAnchored(file, &info, nullptr))
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
}

qint64 AnchoredFileSize(const TFileAnchor& file)
{
    struct stat info { };
    return StatAnchored(file, &info, nullptr) ? qint64(info.st_size) : 0;
}

bool DeleteAnchoredFile(const TFileAnchor& file, int* error)
{
    struct stat info { };
    if (!StatAnchored(file, &info, error))
        return false;
    if (!S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR))
        return Fail(error, EACCES);
    if (::unlinkat(file.FolderFd, file.Name.constData(), 0) != 0)
        return Fail(error, errno);
    return true;
}

TFileIdentity IdentityOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool IdentityAt(int folderFd, const QByteArray& name, TFileIdentity* identity, int* error)
{
    struct stat info { };
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(error, errno);
    *identity = IdentityOf(info);
    return true;
}

bool IdentityOfPath(const QString& hostPath, TFileIdentity* identity, bool* isFolder)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(hostPath).constData(), &info) != 0)
        return false;
    *identity = IdentityOf(info);
    *isFolder = S_ISDIR(info.st_mode);
    return true;
}

bool MoveAnchoredFileBack(
    const TFileAnchor& file, int targetFolderFd, const QByteArray& targetName, int* error)
{
    struct stat source { };
    if (!StatAnchored(file, &source, error))
        return false;
    const int code = RenameNoReplace(
        file.FolderFd, file.Name.constData(), targetFolderFd, targetName.constData());
    if (code == 0)
        return true;
    if (code != EXDEV)
        return Fail(error, code);
    return CopyIntoPlace(file, source, targetFolderFd, targetName, error, false)
        && RemoveCopiedSource(file, source, targetFolderFd, targetName, error);
}

bool MoveAnchoredFile(
    const TFileAnchor& file, const QString& targetWindowsPath, int* error, TFileIdentity* placed)
{
    struct stat source { };
    if (!StatAnchored(file, &source, error))
        return false;
    QByteArray targetName;
    const int targetFd = OpenTargetFolder(targetWindowsPath, &targetName, error);
    if (targetFd < 0)
        return false;
    bool moved = false;
    // One step that needs the source to be there and replaces an earlier copy (or anything a
    // stranger left at that name, a link included, never what it points at).
    if (::renameat(file.FolderFd, file.Name.constData(), targetFd, targetName.constData()) == 0) {
        moved = true;
    } else if (errno != EXDEV) {
        Fail(error, errno);
    } else if (CopyIntoPlace(file, source, targetFd, targetName, error)) {
        moved = RemoveCopiedSource(file, source, targetFd, targetName, error);
    }
    if (moved && placed)
        IdentityAt(targetFd, targetName, placed, nullptr);
    ::close(targetFd);
    return moved;
}

TPathAnchor::TPathAnchor(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    if (!host) {
        fError = ENOENT;
        return;
    }
    const qsizetype slash = host->lastIndexOf('/');
    if (slash < 0 || slash == host->size() - 1) {
        fError = ENOENT;
        return;
    }
    const QByteArray folder = slash == 0 ? QByteArray("/") : host->left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fError = errno;
        return;
    }
    fAnchor.FolderFd = fd;
    fAnchor.Name = host->mid(slash + 1);
    fAnchor.HostFolder = folder;
    struct stat self { };
    if (::fstat(fd, &self) == 0) {
        fAnchor.FolderDevice = quint64(self.st_dev);
        fAnchor.FolderInode = quint64(self.st_ino);
    }
}

TPathAnchor::~TPathAnchor()
{
    if (fAnchor.FolderFd >= 0)
        ::close(fAnchor.FolderFd);
}

THeldAnchor::THeldAnchor(const TFileAnchor& file, const THeldAnchor* previous)
    : fAnchor(file)
{
    if (previous && previous->SameFolder(file)) {
        fFolder = previous->fFolder;
    } else {
        const int fd = file.FolderFd >= 0 ? ::fcntl(file.FolderFd, F_DUPFD_CLOEXEC, 0) : -1;
        fFolder = std::shared_ptr<const int>(new int(fd), [](const int* held) {
            if (*held >= 0)
                ::close(*held);
            delete held;
        });
    }
    fAnchor.FolderFd = *fFolder;
}

bool THeldAnchor::SameFolder(const TFileAnchor& file) const
{
    return *fFolder >= 0 && fAnchor.FolderInode != 0 && file.FolderDevice == fAnchor.FolderDevice
        && file.FolderInode == fAnchor.FolderInode;
}
