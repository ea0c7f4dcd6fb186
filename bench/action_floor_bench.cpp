// The system calls alone that a clean-up makes per file, with nothing of the program around
// them: the floor under `clean_run_bench`. Delete: the entry looked at twice, removed, a journal
// line. Trash: the entry looked at, a record created, written and closed, the move into files/
// that never replaces, a look at what arrived, a journal line. Over the same tree as
// `clean_run_bench` (20 names in FOLDERS folders), built fresh for each and not timed.
//
//     action_floor_bench [FOLDERS]     # default 2000; run in $TMPDIR

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names made with snprintf: GCC 12 warns, wrongly, on "F" + std::to_string(f).
std::string FolderName(int f)
{
    char name[32];
    std::snprintf(name, sizeof name, "F%d", f);
    return name;
}

std::string FileName(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "junk%d.tmp", n);
    return name;
}

void MakeTree(int root, int folders)
{
    for (int f = 0; f < folders; ++f) {
        const std::string folder = FolderName(f);
        ::mkdirat(root, folder.c_str(), 0755);
        const int fd = ::openat(root, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int n = 0; n < 20; ++n) {
            const std::string name = FileName(n);
            const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            (void)!::write(file, "junk", 4);
            ::close(file);
        }
        ::close(fd);
    }
}

double Run(const QString& where, int folders, bool trash)
{
    QDir().mkpath(where);
    const int root = ::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY);
    ::mkdirat(root, "files", 0700);
    ::mkdirat(root, "info", 0700);
    const int files = ::openat(root, "files", O_RDONLY | O_DIRECTORY);
    const int info = ::openat(root, "info", O_RDONLY | O_DIRECTORY);
    const int journal = ::openat(root, "journal", O_WRONLY | O_CREAT | O_APPEND, 0600);
    MakeTree(root, folders);
    const std::string line(300, 'x');
    unsigned long long suffix = 0x9E3779B97F4A7C15ULL;
    QElapsedTimer clock;
    clock.start();
    for (int f = 0; f < folders; ++f) {
        const std::string folder = FolderName(f);
        const int fd = ::openat(root, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int n = 0; n < 20; ++n) {
            const std::string name = FileName(n);
            struct stat entry { };
            ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW);
            if (!trash) {
                ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW);
                ::unlinkat(fd, name.c_str(), 0);
                (void)!::write(journal, line.data(), 164);
                continue;
            }
            suffix = suffix * 6364136223846793005ULL + 1442695040888963407ULL;
            char trashed[64];
            std::snprintf(trashed, sizeof trashed, "%s.%016llx", name.c_str(), suffix);
            const std::string record = std::string(trashed) + ".trashinfo";
            const int written = ::openat(
                info, record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            (void)!::write(written, line.data(), 107);
            ::close(written);
            ::renameat2(fd, name.c_str(), files, trashed, RENAME_NOREPLACE);
            ::fstatat(files, trashed, &entry, AT_SYMLINK_NOFOLLOW);
            (void)!::write(journal, line.data(), 275);
        }
        ::close(fd);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    for (const int fd : {files, info, journal, root})
        ::close(fd);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int folders = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/tidax-floor-bench-XXXXXX"));
    const double deleted = Run(scratch.path() + QStringLiteral("/delete"), folders, false);
    const double trashed = Run(scratch.path() + QStringLiteral("/trash"), folders, true);
    std::printf("delete %6d files  %7.3f s\ntrash  %6d files  %7.3f s  (%.2fx delete)\n",
        folders * 20, deleted, folders * 20, trashed, trashed / deleted);
    return 0;
}
