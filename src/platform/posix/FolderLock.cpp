#include "platform/FolderLock.h"

#include "platform/FileOperations.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFolderLock::TFolderLock(int fd)
    : fFd(fd)
{
}

TFolderLock::~TFolderLock()
{
    // Closing the only descriptor of the open file releases its lock.
    ::close(fFd);
}

TFolderLock::TAttempt TFolderLock::Take(const QString& folder, TKind kind)
{
    TAttempt attempt;
    const QString path = QDir(folder).filePath(FileName());
    const auto failed = [&](const QString& reason) {
        attempt.Error = QStringLiteral("The lock file \"%1\" cannot be used. %2")
                            .arg(QDir::toNativeSeparators(path), reason);
        return std::move(attempt);
    };
    // Not following a link and not waiting on a FIFO: whatever else sits at the name is refused.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return failed(SysErrorMessage(errno));
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString reason = S_ISREG(info.st_mode) || info.st_mode == 0
            ? SysErrorMessage(errno)
            : QStringLiteral("It is not a regular file");
        ::close(fd);
        return failed(reason);
    }

    // An open-file-description lock: owned by this descriptor, not by the process, so two holders
    // inside one process exclude each other as two processes do, and no other descriptor of the
    // file that this process closes can drop it by accident.
    struct flock region { };
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = kind == TKind::CleanupRun ? 0 : 1;
    region.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &region) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) {
            attempt.Busy = true;
            return attempt;
        }
        return failed(SysErrorMessage(error));
    }
    attempt.Lock.reset(new TFolderLock(fd));
    return attempt;
}
