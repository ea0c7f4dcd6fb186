// A whole real clean-up run of one type over a tree of same-named files, once per clean-up
// method, each on a fresh copy of the tree: the search, the actions and the log, as a user's
// run does them. The tree has 20 names in each of FOLDERS folders, so every name repeats FOLDERS
// times (2,000 folders: 40,000 files); the trash lies in a temporary folder on the same device.
//
//     clean_run_bench [FOLDERS]        # default 2000; run in $TMPDIR
//     clean_run_bench FOLDERS test     # one test run instead (for its memory: /usr/bin/time -v)
//     clean_run_bench FOLDERS trash    # one method only (delete, trash or holding), for a profiler

#include "BenchRun.h"
#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "platform/DriveTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

void MakeTree(const QString& root, int folders)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/F%1").arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n < 20; ++n) {
            QFile file(folder + QStringLiteral("/junk%1.tmp").arg(n));
            if (file.open(QIODevice::WriteOnly))
                file.write("junk");
        }
    }
}

// The process's peak resident memory so far (VmHWM).
qint64 PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 2000;
    const char* only = argc > 2 ? argv[2] : "";
    const bool testOnly = std::strcmp(only, "test") == 0;
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/tidax-clean-bench-XXXXXX"));
    const QString data = scratch.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    struct TMethod {
        const char* Name;
        qint32 Method;
    };
    std::vector<TMethod> methods {{"delete", 2}, {"trash", 0}, {"holding folder", 1}};
    if (testOnly)
        methods = {{"test run", 0}};
    else if (*only)
        std::erase_if(
            methods, [&](const TMethod& m) { return std::strncmp(m.Name, only, 5) != 0; });
    for (const TMethod method : methods) {
        const QString tree = scratch.path() + QStringLiteral("/tree-%1").arg(method.Method);
        MakeTree(tree, folders);
        TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), QDir(tree).canonicalPath()}}));
        OneTypeRows rows;
        rows.Type.SetTypName(QStringLiteral("Junk"));
        rows.Type.SetBacktype(method.Method);
        rows.Type.SetDirs({{QStringLiteral("T:\\"), 0}});
        rows.Type.SetDeletes({QStringLiteral("*.tmp")});
        QuietView view;
        AllBinInfo abi;
        TCleanupRun run(rows, view, abi, data);
        const qint64 before = PeakMemoryKiB();
        QElapsedTimer clock;
        clock.start();
        QString error;
        if (!run.Start(testOnly, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        app.exec();
        std::printf("%-15s %6d files  %7.3f s  (%d removed, %d errors), peak memory %lld KiB "
                    "(%lld KiB before the run)\n",
            method.Name, folders * 20, double(clock.nsecsElapsed()) / 1e9, view.Summary->CleanSum,
            view.Summary->CleanErr, PeakMemoryKiB(), before);
    }
    return 0;
}
