/*
 * Carries out single-file actions named by Windows paths. Each call turns the path into host bytes
 * through the current drive table, looks at the entry with lstat so that a symbolic link is judged
 * as itself, acts with POSIX calls, and reports failure as an errno value through the optional
 * error pointer. MoveOneFile first tries a hard link followed by unlink. Across file systems it
 * falls back to CopyRegularFile, or to recreating a link. SysErrorMessage turns those errno values
 * into text.
 */
#include "platform/FileOperations.h"

#include "platform/DriveTable.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives nothing when the path lies on no mapped drive; callers report that as ENOENT or as a plain
// false.
std::optional<QByteArray> HostBytes(const QString& windowsPath)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return std::nullopt;
    return QFile::encodeName(*host);
}

// Stores the code only when the caller gave somewhere to put it, and always returns false, so each
// failure path is a single return.
bool Fail(int* error, int code)
{
    if (error)
        *error = code;
    return false;
}

// Copies a regular file's contents, permissions and times; the copy is synced before it counts.
bool CopyRegularFile(const QByteArray& from, const QByteArray& to, int* error)
{
    // O_NOFOLLOW makes a source that is a link fail here rather than copy what it points to.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return Fail(error, errno);
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        // When fstat succeeded but the file is not regular, fstat gave no reason; EINVAL is used
        // whenever errno reads 0.
        const int code = errno ? errno : EINVAL;
        ::close(in);
        return Fail(error, code);
    }
    // O_EXCL refuses an existing target, so the copy never overwrites anything; 0600 keeps it
    // private until fchmod gives it the source's bits.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return Fail(error, code);
    }
    char buffer[1 << 16];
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
        // write may take fewer bytes than asked, so the rest of the chunk is written again until
        // all of got is out; EINTR retries from the same offset.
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
    // Syncing before the copy is kept means the source is removed only once the data is on disk.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        code = errno;
    }
    if (ok) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, info.st_mode & 07777);
    }
    ::close(in);
    // close can report a delayed write error, and that fails the copy too.
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        // A partial copy must never stand in for the file.
        ::unlink(to.constData());
        return Fail(error, code);
    }
    return true;
}

} // namespace

bool FileExists(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    struct stat info {};
    return host && ::lstat(host->constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DeleteOneFile(const QString& windowsPath, int* error)
{
    const auto host = HostBytes(windowsPath);
    if (!host)
        return Fail(error, ENOENT);
    struct stat info {};
    if (::lstat(host->constData(), &info) != 0)
        return Fail(error, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);
    if (!S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR))
        return Fail(error, EACCES);
    if (::unlink(host->constData()) != 0)
        return Fail(error, errno);
    return true;
}

bool MoveOneFile(const QString& from, const QString& to, int* error)
{
    const auto source = HostBytes(from);
    const auto target = HostBytes(to);
    if (!source || !target)
        return Fail(error, ENOENT);
    struct stat info {};
    if (::lstat(source->constData(), &info) != 0)
        return Fail(error, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);
    // link() refuses an existing target, which is the no-overwrite move on one file system.
    if (::link(source->constData(), target->constData()) == 0) {
        // Both names now lead to one inode. If the source cannot be removed, the new name is taken
        // away so the file does not stay in two places.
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
    // Only errors meaning a hard link cannot be made here (another file system, not permitted or
    // supported, too many links) fall through to copying; any other error fails the move.
    if (linkError != EXDEV && linkError != EPERM && linkError != EMLINK && linkError != ENOTSUP)
        return Fail(error, linkError);
    if (S_ISLNK(info.st_mode)) {
        // A link is moved as a link: recreate it at the target, then remove the original.
        char buffer[4096];
        // One byte is kept free for the terminator, which readlink does not write.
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
    struct stat info {};
    if (!host || ::lstat(host->constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    // Keeps every other permission bit and adds owner write. A link is refused earlier because
    // chmod would change its target.
    return ::chmod(host->constData(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool ForceDirectories(const QString& windowsPath)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return false;
    QByteArray path = QFile::encodeName(*host);
    // Creates each prefix that ends before a '/', and finally the whole path. For /a/b it tries
    // /a, then /a/b, and treats EEXIST as already done.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray prefix = path.left(i);
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    // A file standing in the way also gives EEXIST, so this stat confirms that a folder is really
    // at the path.
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

qint64 CurrentFileSize(const QString& windowsPath)
{
    const auto host = HostBytes(windowsPath);
    struct stat info {};
    if (!host || ::lstat(host->constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

QString SysErrorMessage(int code)
{
    QString text = QString::fromLocal8Bit(std::strerror(code));
    while (!text.isEmpty()) {
        const QChar last = text.back();
        // Trims only from the end, so a message ending in ".\n" loses both the newline and the
        // full stop.
        if (last.category() == QChar::Other_Control || last == u' ' || last == u'.')
            text.chop(1);
        else
            break;
    }
    return text;
}
