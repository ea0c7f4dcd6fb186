#include "platform/RegularFile.h"

#include "platform/FileOperations.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Quoted(const QString& hostPath)
{
    return u'"' + QDir::toNativeSeparators(hostPath) + u'"';
}

QString NotRegular(const QString& hostPath)
{
    return QStringLiteral("%1 is not a regular file").arg(Quoted(hostPath));
}

QString CannotOpen(const QString& hostPath, int error)
{
    return QStringLiteral("Cannot open file %1. %2").arg(Quoted(hostPath), SysErrorMessage(error));
}

// Why stat() failed, told apart: nothing there, a link to nothing, or another failure.
TRegularFileRead StatFailure(const QString& hostPath, const QByteArray& encoded, int error)
{
    TRegularFileRead result;
    struct stat own { };
    if ((error == ENOENT || error == ENOTDIR) && ::lstat(encoded.constData(), &own) != 0)
        return result;
    result.Status = TRegularFileRead::Failed;
    result.Error = error == ENOENT && S_ISLNK(own.st_mode)
        ? QStringLiteral("%1 is a broken symbolic link").arg(Quoted(hostPath))
        : CannotOpen(hostPath, error);
    return result;
}

} // namespace

TRegularFileRead ReadRegularFile(const QString& hostPath)
{
    const QByteArray encoded = QFile::encodeName(hostPath);
    TRegularFileRead result;
    result.Status = TRegularFileRead::Failed;

    // Looked at before opening, so that a device is never opened at all: opening some has
    // effects of its own (a tape rewinds on close).
    struct stat info { };
    if (::stat(encoded.constData(), &info) != 0)
        return StatFailure(hostPath, encoded, errno);
    if (!S_ISREG(info.st_mode)) {
        result.Error = NotRegular(hostPath);
        return result;
    }

    // Non-blocking, because the name may have been replaced by a FIFO since the look above.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.Error = CannotOpen(hostPath, errno);
        return result;
    }
    const auto fail = [&](const QString& error) {
        ::close(fd);
        result.Error = error;
        return result;
    };
    if (::fstat(fd, &info) != 0)
        return fail(CannotOpen(hostPath, errno));
    if (!S_ISREG(info.st_mode))
        return fail(NotRegular(hostPath));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(CannotOpen(hostPath, errno));

    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(CannotOpen(hostPath, errno));
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    result.Status = TRegularFileRead::Read;
    result.Bytes = std::move(bytes);
    return result;
}

QString NotRegularFileError(const QString& hostPath)
{
    struct stat info { };
    if (::stat(QFile::encodeName(hostPath).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return NotRegular(hostPath);
}

bool OpenRegularForWriting(QFile& file, const QString& hostPath, bool append, QString* error)
{
    const QByteArray encoded = QFile::encodeName(hostPath);
    // Not truncated at open: a FIFO or device must be refused before anything is done to it.
    const int fd = ::open(encoded.constData(),
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0666);
    if (fd < 0) {
        const int code = errno;
        // A FIFO without a reader refuses a writer that will not wait (ENXIO): say what it is.
        struct stat info { };
        if (error) {
            *error = ::stat(encoded.constData(), &info) == 0 && !S_ISREG(info.st_mode)
                ? NotRegular(hostPath)
                : CannotOpen(hostPath, code);
        }
        return false;
    }
    struct stat info { };
    QString failure;
    if (::fstat(fd, &info) != 0)
        failure = CannotOpen(hostPath, errno);
    else if (!S_ISREG(info.st_mode))
        failure = NotRegular(hostPath);
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || (!append && ::ftruncate(fd, 0) != 0))
        failure = CannotOpen(hostPath, errno);
    file.setFileName(hostPath);
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen);
    if (failure.isEmpty() && !file.open(fd, mode, QFileDevice::AutoCloseHandle))
        failure = CannotOpen(hostPath, EIO);
    if (!failure.isEmpty()) {
        if (!file.isOpen())
            ::close(fd);
        if (error)
            *error = failure;
        return false;
    }
    return true;
}
