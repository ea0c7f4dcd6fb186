/*
 * Thin POSIX helpers: lowering a thread's nice value, flushing a folder's own entry to disk, and a
 * write loop that survives interrupted and short writes.
 */
#include "platform/HostCalls.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

void LowerThisThreadPriority(int steps)
{
    const pid_t thread = gettid();
    // getpriority can rightly return -1, so only a changed errno marks a failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), current + steps);
}

void SyncFolder(const QString& folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
        // A short write moves on past what was put, and the loop writes the rest.
        done += put;
    }
    return true;
}
