#include "platform/AppendOnlyFile.h"

#include "platform/HostCalls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The file is reserved and mapped a window at a time: the program holds at most this much of
// it in memory however long the run, and a short run reserves little on a nearly full disk.
constexpr qint64 kWindow = qint64(1) << 20;

bool Fail(int* error, int code)
{
    if (error)
        *error = code;
    return false;
}

} // namespace

TAppendOnlyFile::~TAppendOnlyFile()
{
    Close();
}

bool TAppendOnlyFile::Create(const QString& path, int* error)
{
    Close();
    fFd = ::open(QFile::encodeName(path).constData(),
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fFd < 0)
        return Fail(error, errno);
    fLength = 0;
    fMapping = true;
    return true;
}

bool TAppendOnlyFile::Reserve(qint64 needed, int* error)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 start = fLength / page * page;
    const qint64 end = (needed + kWindow + page - 1) / page * page;
    // Disk space first: a page of a mapping the disk cannot hold would be a fault on writing.
    const int reserved = ::posix_fallocate(fFd, 0, off_t(end));
    if (reserved != 0)
        return Fail(error, reserved);
    if (fMap)
        ::munmap(fMap, size_t(fMapped));
    fMap = nullptr;
    fMapped = 0;
    void* map = ::mmap(
        nullptr, size_t(end - start), PROT_READ | PROT_WRITE, MAP_SHARED, fFd, off_t(start));
    if (map == MAP_FAILED) {
        // Not mappable here: the rest goes with one write per record, after what is there.
        const int code = errno;
        fMapping = false;
        if (::ftruncate(fFd, off_t(fLength)) != 0 || ::lseek(fFd, 0, SEEK_END) < 0)
            return Fail(error, code);
        return true;
    }
    fMap = static_cast<char*>(map);
    fMapStart = start;
    fMapped = end - start;
    return true;
}

bool TAppendOnlyFile::Append(QByteArrayView bytes, int* error)
{
    if (fFd < 0)
        return Fail(error, EBADF);
    if (fMapping && fLength + bytes.size() > fMapStart + fMapped
        && !Reserve(fLength + bytes.size(), error))
        return false;
    if (!fMapping) {
        if (!WriteAll(fFd, bytes.toByteArray()))
            return Fail(error, errno);
        fLength += bytes.size();
        return true;
    }
    std::memcpy(fMap + (fLength - fMapStart), bytes.data(), size_t(bytes.size()));
    fLength += bytes.size();
    return true;
}

bool TAppendOnlyFile::Close(int* error)
{
    if (fFd < 0)
        return true;
    int code = 0;
    if (fMap) {
        ::munmap(fMap, size_t(fMapped));
        fMap = nullptr;
        fMapped = 0;
    }
    if (fMapping && ::ftruncate(fFd, off_t(fLength)) != 0)
        code = errno;
    ::close(fFd);
    fFd = -1;
    return code == 0 || Fail(error, code);
}
