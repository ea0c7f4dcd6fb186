#include "platform/FilesInUse.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a number at `at`, leaving `at` after it; false when no digit is there.
bool ReadNumber(const char*& at, const char* end, int base, quint64& value)
{
    const char* start = at;
    value = 0;
    for (int digit; at < end && (digit = DigitValue(*at, base)) >= 0; ++at)
        value = value * quint64(base) + quint64(digit);
    return at != start;
}

bool ReadChar(const char*& at, const char* end, char expected)
{
    if (at == end || *at != expected)
        return false;
    ++at;
    return true;
}

void SkipSpaces(const char*& at, const char* end)
{
    while (at < end && *at == ' ')
        ++at;
}

void SkipField(const char*& at, const char* end)
{
    while (at < end && *at != ' ')
        ++at;
    SkipSpaces(at, end);
}

// "major:minor" in hex, as the kernel prints a device.
bool ReadDevice(const char*& at, const char* end, quint64& device)
{
    quint64 major = 0;
    quint64 minor = 0;
    if (!ReadNumber(at, end, 16, major) || !ReadChar(at, end, ':')
        || !ReadNumber(at, end, 16, minor))
        return false;
    device = quint64(makedev(major, minor));
    return true;
}

template <typename LineHandler> void ForEachLine(QByteArrayView text, LineHandler handleLine)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!lineEnd)
            lineEnd = end;
        handleLine(at, lineEnd);
        at = lineEnd + 1;
    }
}

// The whole of a /proc file into `buffer`, which keeps its capacity from one file to the next;
// false when it cannot be opened (the process has ended or belongs to someone else).
bool ReadProcFile(int folderFd, const char* name, std::vector<char>& buffer, QByteArrayView& text)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    size_t used = 0;
    for (;;) {
        if (buffer.size() - used < 4096)
            buffer.resize(std::max<size_t>(buffer.size() * 2, 65536));
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += size_t(got);
    }
    ::close(fd);
    text = QByteArrayView(buffer.data(), qsizetype(used));
    return true;
}

bool IsProcessName(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// The regular files behind the open descriptors of one process.
void ReadDescriptors(int processFd, QSet<TFileKey>& files)
{
    const int folderFd = ::openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        // Follows the descriptor's link to the file without opening it (a FIFO cannot block
        // here); without syncing, a network server or FUSE daemon is not asked either.
        struct statx info;
        if (::statx(
                ::dirfd(folder), entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &info)
            != 0)
            continue;
        if (!(info.stx_mask & STATX_TYPE) || !S_ISREG(info.stx_mode))
            continue;
        files.insert({quint64(makedev(info.stx_dev_major, info.stx_dev_minor)), info.stx_ino});
    }
    ::closedir(folder);
}

} // namespace

void AppendMappedFiles(QByteArrayView maps, std::vector<TFileKey>& files)
{
    // start-end perms offset major:minor inode [path]
    ForEachLine(maps, [&](const char* at, const char* end) {
        SkipField(at, end);
        SkipField(at, end);
        SkipField(at, end);
        TFileKey key;
        if (!ReadDevice(at, end, key.Device) || !ReadChar(at, end, ' '))
            return;
        SkipSpaces(at, end);
        if (!ReadNumber(at, end, 10, key.Inode) || (at != end && *at != ' ') || key.Inode == 0)
            return;
        // A library maps several consecutive parts of itself.
        if (files.empty() || !(files.back() == key))
            files.push_back(key);
    });
}

void AppendLockedFiles(QByteArrayView locks, std::vector<TFileKey>& files)
{
    // id: [->] class kind access pid major:minor:inode start end; a lock on no inode shows
    // "<none>:0". The file is the one field with two colons.
    ForEachLine(locks, [&](const char* at, const char* end) {
        SkipField(at, end);
        while (at < end) {
            const char* fieldEnd = at;
            while (fieldEnd < end && *fieldEnd != ' ')
                ++fieldEnd;
            if (std::count(at, fieldEnd, ':') == 2) {
                TFileKey key;
                if (ReadDevice(at, fieldEnd, key.Device) && ReadChar(at, fieldEnd, ':')
                    && ReadNumber(at, fieldEnd, 10, key.Inode) && at == fieldEnd)
                    files.push_back(key);
                return;
            }
            at = fieldEnd;
            SkipSpaces(at, end);
        }
    });
}

TFilesInUse TFilesInUse::Snapshot()
{
    TFilesInUse snapshot;
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return snapshot;
    std::vector<char> buffer;
    std::vector<TFileKey> files;
    QByteArrayView text;

    DIR* processes = ::fdopendir(procFd);
    if (!processes) {
        ::close(procFd);
        return snapshot;
    }
    while (const dirent* entry = ::readdir(processes)) {
        if (!IsProcessName(entry->d_name))
            continue;
        const int processFd = ::openat(procFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processFd < 0)
            continue;
        ReadDescriptors(processFd, snapshot.fDescriptors);
        files.clear();
        if (ReadProcFile(processFd, "maps", buffer, text))
            AppendMappedFiles(text, files);
        for (const TFileKey& key : files)
            snapshot.fByFileSystem.insert(key, TUse::Open);
        ::close(processFd);
    }

    files.clear();
    if (ReadProcFile(procFd, "locks", buffer, text))
        AppendLockedFiles(text, files);
    for (const TFileKey& key : files)
        snapshot.fByFileSystem.insert(key, TUse::Locked);
    ::closedir(processes);
    return snapshot;
}

TFilesInUse::TUse TFilesInUse::UseOf(quint64 device, quint64 inode) const
{
    return UseOf(device, inode, device);
}

TFilesInUse::TUse TFilesInUse::UseOf(quint64 device, quint64 inode, quint64 fileSystemDevice) const
{
    const TUse byFileSystem = fByFileSystem.value({fileSystemDevice, inode}, TUse::None);
    if (byFileSystem == TUse::Locked)
        return TUse::Locked;
    return fDescriptors.contains({device, inode}) ? TUse::Open : byFileSystem;
}

bool TFilesInUse::IsEmpty() const
{
    return fDescriptors.isEmpty() && fByFileSystem.isEmpty();
}
