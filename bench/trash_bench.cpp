// Sending a tree of same-named files to the trash against deleting the same tree. The tree has
// 20 names in each of N folders, so every name repeats N times; the trash lies in a temporary
// folder on the same device (XDG_DATA_HOME points there), and both actions work on the open
// folders the search would hand over. Building the tree and clearing up are not timed.

#include "platform/FileAnchor.h"
#include "platform/Trash.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int NamesPerFolder = 20;

// A tree of folders × 20 small files, its folders held open as the search holds them.
class TSameNameTree {
public:
    explicit TSameNameTree(int folders)
        : fRoot(QDir::tempPath() + QStringLiteral("/tidax-trash-bench-XXXXXX"))
    {
        const QByteArray root = QFile::encodeName(fRoot.path());
        const QByteArray data = root + "/data";
        ::mkdir(data.constData(), 0700);
        ::setenv("XDG_DATA_HOME", data.constData(), 1);
        for (int f = 0; f < folders; ++f) {
            const QByteArray folder = root + "/tree/F" + QByteArray::number(f);
            QDir().mkpath(QFile::decodeName(folder));
            const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            fFolderFds.push_back(folderFd);
            for (int n = 0; n < NamesPerFolder; ++n) {
                TFileAnchor file;
                file.FolderFd = folderFd;
                file.Name = "junk" + QByteArray::number(n) + ".tmp";
                file.HostFolder = folder;
                const int fd = ::openat(
                    folderFd, file.Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, "junk", 4);
                    ::close(fd);
                }
                struct stat info { };
                ::fstatat(folderFd, file.Name.constData(), &info, AT_SYMLINK_NOFOLLOW);
                file.Device = info.st_dev;
                file.Inode = info.st_ino;
                fFiles.push_back(file);
            }
        }
    }
    ~TSameNameTree()
    {
        for (int fd : fFolderFds)
            ::close(fd);
    }
    const std::vector<TFileAnchor>& Files() const { return fFiles; }

private:
    QTemporaryDir fRoot;
    std::vector<int> fFolderFds;
    std::vector<TFileAnchor> fFiles;
};

template <typename Action> void RunOverTree(benchmark::State& state, Action action)
{
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qint64 failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TSameNameTree>(int(state.range(0)));
        state.ResumeTiming();
        for (const TFileAnchor& file : tree->Files())
            failed += action(file) ? 0 : 1;
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    qputenv("XDG_DATA_HOME", savedDataHome);
    if (failed != 0)
        state.SkipWithError("some files were not removed");
    state.counters["files"] = double(state.range(0) * NamesPerFolder);
    state.SetItemsProcessed(state.iterations() * state.range(0) * NamesPerFolder);
}

void BM_TrashSameNames(benchmark::State& state)
{
    RunOverTree(state, [](const TFileAnchor& file) {
        int error = 0;
        return TrashAnchoredFile(file, &error);
    });
}

void BM_DeleteSameNames(benchmark::State& state)
{
    // As the clean-up deletes: the entry checked to be the file found, then unlinked.
    RunOverTree(state, [](const TFileAnchor& file) {
        struct stat info { };
        return ::fstatat(file.FolderFd, file.Name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_ino == file.Inode
            && ::unlinkat(file.FolderFd, file.Name.constData(), 0) == 0;
    });
}

// The floor of any trash that keeps the format: one small record file created per file (here
// beside it), with nothing moved.
void BM_WriteRecordsOnly(benchmark::State& state)
{
    RunOverTree(state, [](const TFileAnchor& file) {
        const QByteArray name = file.Name + ".trashinfo";
        const int fd = ::openat(file.FolderFd, name.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, "[Trash Info]\nPath=x\n", 20) == 20;
        return ::close(fd) == 0 && written;
    });
}

// 1,000 and 2,000 folders: 20,000 and 40,000 files, each name 1,000 and 2,000 times.
BENCHMARK(BM_TrashSameNames)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeleteSameNames)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteRecordsOnly)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
