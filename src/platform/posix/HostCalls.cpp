/*
 * Small wrappers over POSIX calls for thread priority and naming, the terminal check, folder
 * syncing and descriptor writes. Each one either reports a failure through its result or ignores
 * it; none of them throws.
 */
#include "platform/HostCalls.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

void LowerThisThreadPriority(int steps)
{
    const pid_t thread = gettid();
    // getpriority can legitimately return -1, so only a cleared errno tells a failure apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), current + steps);
}

int FinishProcess(int status)
{
    return status;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void NameThisThread(const char* name)
{
    // Linux limits a thread name to 16 bytes with the terminator; the zero-filled buffer and the
    // 15-byte copy keep it terminated and cut longer names.
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    pthread_setname_np(pthread_self(), kept);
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
        // A short write only advances done, and the loop writes the rest.
        done += put;
    }
    return true;
}

int OpenForAppending(const QString& path, int* error)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && error)
        *error = errno;
    return fd;
}

void EndWithLineBreak(int fd)
{
    char last = '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // An empty file, or one that already ends in a line break, is left alone; pread leaves the
    // offset where lseek put it, at the end, so the break is written there.
    if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n')
        (void)!::write(fd, "\n", 1);
}

void CloseDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
