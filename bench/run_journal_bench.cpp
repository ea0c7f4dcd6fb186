// What the run journal costs a real clean-up run, and how long an undo of that run takes. For
// each of the trash and the holding folder, ROUNDS rounds of two real runs of one type over a
// fresh tree of FILES files (100 per folder): one with its journal, one without (a file named
// "Runs" in its data folder keeps the journal from opening, and the run goes on without it).
// The medians are compared; the undo of the first journalled run is timed too, and reading its
// journal back afterwards. The trash lies
// in a temporary folder on the same device.
//
//     run_journal_bench [FILES [ROUNDS]]        # default 40000 and 3; run in $TMPDIR

#include "BenchRun.h"
#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "app/core/RunJournal.h"
#include "app/core/UndoRun.h"
#include "platform/DriveTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int FilesPerFolder = 100;

void MakeTree(const QString& root, int files)
{
    for (int f = 0; f * FilesPerFolder < files; ++f) {
        const QString folder = root + QStringLiteral("/Cache/F%1").arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n < FilesPerFolder && f * FilesPerFolder + n < files; ++n) {
            QFile file(folder + QStringLiteral("/junk%1.tmp").arg(n));
            if (file.open(QIODevice::WriteOnly))
                file.write("junk");
        }
    }
}

double Seconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Processor time of the whole process so far, user and system: steadier than the wall clock
// on a shared machine, where other work takes the processor in turns.
double ProcessorSeconds()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TTimes {
    double Wall = -1;
    double Processor = -1;
};

// One real run of the type over a fresh tree; its times in seconds, negative on failure.
TTimes TimedRun(OneTypeRows& rows, const QString& tree, const QString& data, int files)
{
    QDir(tree).removeRecursively();
    MakeTree(tree, files);
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), QDir(tree).canonicalPath()}}));
    QuietView view;
    AllBinInfo abi;
    TCleanupRun run(rows, view, abi, data);
    QElapsedTimer clock;
    clock.start();
    const double processorBefore = ProcessorSeconds();
    QString error;
    if (!run.Start(false, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    QCoreApplication::exec();
    if (!view.Summary || view.Summary->CleanSum != files)
        return {};
    return {Seconds(clock), ProcessorSeconds() - processorBefore};
}

// The journal alone: the lines a run of FILES files writes, with the names, paths and identities
// such a run gives, and nothing else. Steadier than the difference of two whole runs, whose
// noise on a shared machine is of the size of the journal's cost.
double JournalAloneSeconds(const QString& data, const QString& tree, int files, bool trash)
{
    TRunJournal journal;
    QString error;
    static int opened = 0;
    if (!journal.Open(data, QDateTime::currentDateTime().addYears(-1).addDays(++opened), &error))
        return -1;
    const QByteArray hostTree = QFile::encodeName(tree);
    const QByteArray trashFolder = hostTree + "/home/Trash";
    struct TLineInput {
        QString WindowsPath;
        QByteArray HostPath;
        QByteArray Name;
        QString HeldPath;
    };
    std::vector<TLineInput> inputs;
    inputs.reserve(size_t(files));
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("Cache\\F%1").arg(i / FilesPerFolder);
        const QString name = QStringLiteral("junk%1.tmp").arg(i % FilesPerFolder);
        inputs.push_back({QStringLiteral("T:\\") + folder + u'\\' + name,
            hostTree + '/' + QFile::encodeName(folder).replace('\\', '/') + '/'
                + QFile::encodeName(name),
            QFile::encodeName(name),
            QStringLiteral("T:\\Tidax holding folder\\") + folder + u'\\' + name});
    }
    QElapsedTimer clock;
    clock.start();
    quint64 inode = 1000000;
    for (const TLineInput& input : inputs) {
        const TFileIdentity file {66306, ++inode, 4, 1765000000123456789};
        if (trash)
            journal.Trashed(input.WindowsPath, input.HostPath, trashFolder, input.Name, file);
        else
            journal.Moved(input.WindowsPath, input.HostPath, input.HeldPath, file);
    }
    journal.Close(QDateTime::currentDateTime());
    return Seconds(clock);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/tidax-journal-bench-XXXXXX"));
    const QString home = scratch.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    const QString withJournal = scratch.path() + QStringLiteral("/data");
    const QString withoutJournal = scratch.path() + QStringLiteral("/data-no-journal");
    QDir().mkpath(withJournal);
    QDir().mkpath(withoutJournal);
    QFile blocker(QDir(withoutJournal).filePath(TRunJournal::FolderName()));
    blocker.open(QIODevice::WriteOnly);
    const QString tree = scratch.path() + QStringLiteral("/tree");

    struct TMethod {
        const char* Name;
        qint32 Method;
    };
    for (const TMethod method : {TMethod {"trash", 0}, TMethod {"holding folder", 1}}) {
        OneTypeRows rows;
        rows.Type.SetTypName(QStringLiteral("Junk"));
        rows.Type.SetBacktype(method.Method);
        rows.Type.SetDirs({{QStringLiteral("T:\\Cache"), 0}});
        rows.Type.SetDeletes({QStringLiteral("*.tmp")});
        std::vector<double> with, without, withProcessor, withoutProcessor, alone;
        double undoSeconds = -1;
        double readSeconds = -1;
        TUndoSummary undone;
        for (int round = 0; round < rounds; ++round) {
            for (const bool journal : {round % 2 == 0, round % 2 != 0}) {
                const TTimes times
                    = TimedRun(rows, tree, journal ? withJournal : withoutJournal, files);
                if (times.Wall < 0)
                    return 1;
                (journal ? with : without).push_back(times.Wall);
                (journal ? withProcessor : withoutProcessor).push_back(times.Processor);
                if (journal && undoSeconds < 0) {
                    TUndoRun undo(withJournal);
                    QString error;
                    QElapsedTimer clock;
                    clock.start();
                    const QString journalPath = TRunJournal::Find(withJournal, QString());
                    undo.Run(journalPath, false, &undone, &error);
                    undoSeconds = Seconds(clock);
                    // What the window and `runs` do after it: read the journal, every file
                    // of it marked undone.
                    clock.start();
                    const TRunRecord read = TRunJournal::Read(journalPath);
                    readSeconds = Seconds(clock);
                    if (read.Restorable() != 0)
                        return 1;
                }
                if (journal)
                    alone.push_back(
                        JournalAloneSeconds(withJournal, tree, files, method.Method == 0));
                // What the run left is cleared outside the timing.
                QDir(home + QStringLiteral("/Trash")).removeRecursively();
                QDir(tree).removeRecursively();
            }
        }
        const double on = Median(with);
        const double off = Median(without);
        const double onProcessor = Median(withProcessor);
        const double offProcessor = Median(withoutProcessor);
        std::printf("%-15s %6d files  run with journal %7.3f s, without %7.3f s: %+5.1f %%  "
                    "(processor %6.3f s, %6.3f s: %+5.1f %%)  undo %7.3f s (%d put back, %d not), "
                    "journal read back %6.3f s\n%15s journal alone %6.3f s: %4.1f %% of the run "
                    "without it\n",
            method.Name, files, on, off, 100.0 * (on - off) / off, onProcessor, offProcessor,
            100.0 * (onProcessor - offProcessor) / offProcessor, undoSeconds, undone.Restored,
            undone.NotRestored, readSeconds, "", Median(alone), 100.0 * Median(alone) / off);
    }
    return 0;
}
