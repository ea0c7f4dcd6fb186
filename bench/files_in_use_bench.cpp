#include "platform/FilesInUse.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Extra processes that stand for a busy desktop session: each holds the same files open and
// maps what this program maps, until it is killed.
class TBusySession {
public:
    TBusySession(int processes, int filesEach)
    {
        std::vector<QByteArray> paths;
        for (int i = 0; i < filesEach; ++i) {
            const QString path = fFolder.filePath(QString::number(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
            paths.push_back(QFile::encodeName(path));
        }
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (const QByteArray& path : paths)
                    ::open(path.constData(), O_RDONLY);
                (void)!::write(ready[1], "x", 1);
                for (;;)
                    ::pause();
            }
            if (pid > 0)
                fChildren.push_back(pid);
        }
        ::close(ready[1]);
        // Measure only once every child holds its files.
        char answer;
        for (size_t i = 0; i < fChildren.size(); ++i) {
            struct pollfd wait {
                ready[0], POLLIN, 0
            };
            if (::poll(&wait, 1, 10000) != 1 || ::read(ready[0], &answer, 1) != 1)
                break;
        }
        ::close(ready[0]);
    }
    ~TBusySession()
    {
        for (pid_t pid : fChildren)
            ::kill(pid, SIGKILL);
        for (pid_t pid : fChildren)
            ::waitpid(pid, nullptr, 0);
    }

private:
    QTemporaryDir fFolder;
    std::vector<pid_t> fChildren;
};

} // namespace

// One snapshot of every process on the machine, with range(0) extra processes holding 64
// files each; a run takes one per junk file type.
static void BM_Snapshot(benchmark::State& state)
{
    TBusySession session(int(state.range(0)), 64);
    for (auto _ : state) {
        const TFilesInUse snapshot = TFilesInUse::Snapshot();
        benchmark::DoNotOptimize(snapshot.IsEmpty());
    }
}
BENCHMARK(BM_Snapshot)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
