/*
 * Checks TFilesInUse, which snapshots the files that processes hold and reports, for a device and
 * inode, whether a file is unused, open or locked. Each case makes its own 16-byte file and holds
 * it one way: a descriptor or mapping in this process, or a forked child that opens or locks it.
 * The case then looks the file up in a snapshot, lets go, and expects it unused. Two parse tests
 * feed AppendMappedFiles and AppendLockedFiles text in the layout of Linux's /proc maps and locks
 * files.
 */
#include "platform/FilesInUse.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// Failures name the use instead of showing its bytes.
void PrintTo(TFilesInUse::TUse use, std::ostream* out)
{
    // The array is indexed by the enumerator's value, so its order has to follow TUse's
    // enumerators.
    const char* names[] = {"None", "Open", "Locked"};
    *out << names[int(use)];
}

namespace {

using TUse = TFilesInUse::TUse;

// Whatever keeps a file in use for a test. Letting go happens at the end of its scope too, so
// a failing test leaves no process or mapping behind.
class THold {
public:
    THold(bool ok, std::function<void()> release = {})
        : fOk(ok)
        , fRelease(std::move(release))
    {
    }
    // The release moves here and the source is left empty, so a child is killed or a mapping
    // removed exactly once.
    THold(THold&& other) noexcept
        : fOk(other.fOk)
        , fRelease(std::exchange(other.fRelease, {}))
    {
    }
    THold& operator=(THold&&) = delete;
    ~THold() { Release(); }

    bool Ok() const { return fOk; }
    // The function is swapped out before it runs, so a second call, or the destructor afterwards,
    // does nothing.
    void Release()
    {
        if (fRelease)
            std::exchange(fRelease, {})();
    }

private:
    bool fOk;
    std::function<void()> fRelease;
};

// In a forked child of a process with threads only async-signal-safe calls may run: each of
// these opens the file and takes its hold with system calls alone.
bool OpenIt(const char* path)
{
    // The descriptor is left open until the child is killed; that open descriptor is what shows
    // the file as open in another process.
    return ::open(path, O_RDONLY) >= 0;
}

bool FlockIt(const char* path)
{
    const int fd = ::open(path, O_RDONLY);
    // LOCK_NB makes a lock that cannot be had fail at once, so the child answers instead of
    // hanging.
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool LockARange(const char* path, int command)
{
    // A write lock needs a descriptor open for writing; the locked range, bytes 4 to 7, lies
    // inside the 16-byte file.
    const int fd = ::open(path, O_RDWR);
    struct flock range { };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 4;
    range.l_len = 4;
    return fd >= 0 && ::fcntl(fd, command, &range) == 0;
}

bool PosixLockIt(const char* path)
{
    return LockARange(path, F_SETLK);
}

bool OfdLockIt(const char* path)
{
    // F_SETLK takes a lock owned by the process, F_OFD_SETLK one owned by the open file
    // description; neither waits.
    return LockARange(path, F_OFD_SETLK);
}

// A child that takes its hold, says whether that worked, and waits until it is killed.
THold HeldByChild(bool (*hold)(const char*), const QByteArray& path)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return THold(false);
    const pid_t pid = ::fork();
    // The child reports '1' or '0' and then sleeps in pause until SIGKILL, keeping its hold all
    // the while.
    if (pid == 0) {
        const char answer = hold(path.constData()) ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The hold is made before the wait, so every way out kills and reaps the child; after a failed
    // fork (pid -1) its release does nothing.
    THold child(pid > 0, [pid] {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    });
    struct pollfd wait {
        ready[0], POLLIN, 0
    };
    char answer = '0';
    // The wait lasts at most 10 seconds. The parent's write end is already closed, so a child that
    // dies without answering makes read return 0, which counts as no answer.
    const bool answered
        = pid > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (answered && answer == '1')
        return child;
    // A child that could not hold the file, or never said, is killed and reaped here.
    child.Release();
    return THold(false);
}

THold OpenHere(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    return THold(fd >= 0, [fd] { ::close(fd); });
}

// The descriptor is closed at once: only the mapping keeps the file.
THold MappedHere(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // Sixteen bytes covers the whole file; if open failed, mmap is skipped and the hold reports
    // failure.
    void* mapped = fd >= 0 ? ::mmap(nullptr, 16, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (fd >= 0)
        ::close(fd);
    return THold(mapped != MAP_FAILED, [mapped] {
        if (mapped != MAP_FAILED)
            ::munmap(mapped, 16);
    });
}

class FilesInUseTest : public ::testing::Test {
protected:
    // A 16-byte file of its own for each case.
    QByteArray NewFile(const char* name)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("0123456789abcdef") != 16)
            ADD_FAILURE() << "cannot create " << name;
        return QFile::encodeName(path);
    }

    QTemporaryDir folder;
};

TEST_F(FilesInUseTest, FileHeldOpenMappedOrLockedIsInUseUntilLetGo)
{
    struct TCase {
        const char* Name;
        std::function<THold(const QByteArray&)> Hold;
        TUse Expected;
    };
    // A child that both opens and locks the file is expected as Locked, so a lock ranks above
    // being open.
    const TCase cases[] = {
        {"nobody holds it", [](const QByteArray&) { return THold(true); }, TUse::None},
        {"open in another process", [](const QByteArray& p) { return HeldByChild(OpenIt, p); },
            TUse::Open},
        {"open in this process", OpenHere, TUse::Open},
        {"mapped by this process", MappedHere, TUse::Open},
        {"flock by another process", [](const QByteArray& p) { return HeldByChild(FlockIt, p); },
            TUse::Locked},
        {"range locked with fcntl", [](const QByteArray& p) { return HeldByChild(PosixLockIt, p); },
            TUse::Locked},
        {"range locked on the open file",
            [](const QByteArray& p) { return HeldByChild(OfdLockIt, p); }, TUse::Locked},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray path = NewFile(c.Name);
        struct stat info;
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        {
            // The hold ends with this scope, before the second snapshot: a child is reaped, a
            // descriptor closed, or a mapping removed.
            THold hold = c.Hold(path);
            ASSERT_TRUE(hold.Ok());
            const TFilesInUse snapshot = TFilesInUse::Snapshot();
            // An empty snapshot would answer None for everything and let the first case pass for
            // nothing.
            ASSERT_FALSE(snapshot.IsEmpty());
            EXPECT_EQ(snapshot.UseOf(info.st_dev, info.st_ino), c.Expected);
        }
        EXPECT_EQ(TFilesInUse::Snapshot().UseOf(info.st_dev, info.st_ino), TUse::None)
            << "after the holder let go";
    }
}

// Descriptors carry the device stat reports, mappings and locks the file system's own: the
// two differ on btrfs, and each must be looked up by the right one.
TEST_F(FilesInUseTest, EachSourceIsMatchedByItsOwnDevice)
{
    struct TCase {
        const char* Name;
        std::function<THold(const QByteArray&)> Hold;
        TUse ByStatDevice;
        TUse ByFileSystemDevice;
    };
    const TCase cases[] = {
        {"open here", OpenHere, TUse::Open, TUse::None},
        {"mapped here", MappedHere, TUse::None, TUse::Open},
        {"flock by another process", [](const QByteArray& p) { return HeldByChild(FlockIt, p); },
            TUse::Open, TUse::Locked},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray path = NewFile(c.Name);
        struct stat info;
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        // This device differs from st_dev in both halves: for 8:1, elsewhere is 9:2.
        const quint64 elsewhere = makedev(major(info.st_dev) + 1, minor(info.st_dev) + 1);
        THold hold = c.Hold(path);
        ASSERT_TRUE(hold.Ok());
        const TFilesInUse snapshot = TFilesInUse::Snapshot();
        // The third argument is the device used for mappings and locks. A descriptor is found
        // through the stat device only, a mapping through the other only, and the child's flock
        // shows Open by its descriptor but Locked by its lock.
        EXPECT_EQ(snapshot.UseOf(info.st_dev, info.st_ino, elsewhere), c.ByStatDevice);
        EXPECT_EQ(snapshot.UseOf(elsewhere, info.st_ino, info.st_dev), c.ByFileSystemDevice);
    }
}

TEST(FilesInUseParseTest, MapsNameEachMappedFileOnce)
{
    const QByteArray maps
        = "55d1c8a00000-55d1c8a02000 r--p 00000000 fd:01 1048602      /usr/bin/cat\n"
          "55d1c8a02000-55d1c8a07000 r-xp 00002000 fd:01 1048602      /usr/bin/cat\n"
          "7f1c00000000-7f1c00021000 rw-p 00000000 00:00 0 \n"
          "7ffd5c1e0000-7ffd5c201000 rw-p 00000000 00:00 0            [stack]\n"
          "7f1c0a000000-7f1c0a001000 rw-s 00000000 103:1a 12345678     /home/u/db-shm\n"
          "7f1c0b000000-7f1c0b001000 r--s 00000000 00:2d 42            /dev/shm/x (deleted)\n"
          "7f1c0c000000-7f1c0c001000 r--s 00000000 fd:01 1048602      /usr/bin/cat\n"
          "garbage line\n"
          "7f1c0d000000-7f1c0d001000 r--s 00000000 fd:01 12ab /half/hex\n"
          "7f1c0e000000-7f1c0e001000 r--s 00000000 00:10a 77";
    std::vector<TFileKey> files;
    // Only lines with a nonzero decimal inode give a key, so anonymous maps, the stack, the
    // garbage line and inode 12ab are skipped. Adjacent mappings of one file give one key, but the
    // same file seen again later gives another. Devices are hex, so 103:1a is makedev(0x103,
    // 0x1a), and the last line counts without a path or newline.
    AppendMappedFiles(maps, files);
    const std::vector<TFileKey> expected = {
        {makedev(0xfd, 0x01), 1048602},
        {makedev(0x103, 0x1a), 12345678},
        {makedev(0, 0x2d), 42},
        {makedev(0xfd, 0x01), 1048602},
        {makedev(0, 0x10a), 77},
    };
    EXPECT_EQ(files, expected);
}

TEST(FilesInUseParseTest, LocksNameEveryLockedFileWaitersToo)
{
    const QByteArray locks = "1: POSIX  ADVISORY  WRITE 1234 fd:01:1048602 0 EOF\n"
                             "1: -> POSIX  ADVISORY  WRITE 1300 fd:01:1048602 0 EOF\n"
                             "2: FLOCK  ADVISORY  WRITE 2345 00:2d:42 0 EOF\n"
                             "3: OFDLCK ADVISORY  READ  -1 103:1a:12345678 128 255\n"
                             "4: LEASE  ACTIVE    READ  3456 00:10a:7 0 EOF\n"
                             "5: POSIX  ADVISORY  WRITE 4567 <none>:0 0 EOF\n"
                             "6: POSIX  ADVISORY  WRITE 4567 fd:01:12ab 0 EOF\n"
                             "\n";
    std::vector<TFileKey> files;
    AppendLockedFiles(locks, files);
    const std::vector<TFileKey> expected = {
        {makedev(0xfd, 0x01), 1048602},
        {makedev(0xfd, 0x01), 1048602},
        {makedev(0, 0x2d), 42},
        {makedev(0x103, 0x1a), 12345678},
        {makedev(0, 0x10a), 7},
    };
    EXPECT_EQ(files, expected);
}

} // namespace
