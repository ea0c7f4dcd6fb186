// The directory search over a whole tree, the way the search worker uses it: each folder read
// once, four file specifications served from that listing, sizes asked for the matches only,
// then the subfolders. Set TIDAX_BENCH_TREE to a tree made by bench/make_tree.py; otherwise a small
// tree is generated into a temporary folder.

#include "platform/DirectorySearch.h"
#include "platform/DriveTable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

const QStringView kSpecs[] = {u"*.tmp", u"~*.*", u"*.bak", u"*.old"};

struct TWalkCounts {
    qint64 Folders = 0;
    qint64 Entries = 0;
    qint64 Matches = 0;
    qint64 Bytes = 0;
};

// Subfolders are opened from their parent's open folder, as the search worker does.
void Walk(TFolderListing& listing, TWalkCounts& counts)
{
    ++counts.Folders;
    counts.Entries += listing.Count();
    for (QStringView spec : kSpecs) {
        for (int index : listing.Matching(spec)) {
            if (listing.IsFolder(index))
                continue;
            ++counts.Matches;
            counts.Bytes += listing.Entry(index).nFileSize;
        }
    }
    for (int i = 0; i < listing.Count(); ++i) {
        if (!listing.IsFolder(i))
            continue;
        TFolderListing subfolder;
        if (subfolder.ReadSubfolder(listing, i))
            Walk(subfolder, counts);
    }
}

// The tree to walk: TIDAX_BENCH_TREE, or a small one made on first use.
QString TreeFolder()
{
    static std::unique_ptr<QTemporaryDir> generated;
    static const QString folder = [] {
        const QByteArray given = qgetenv("TIDAX_BENCH_TREE");
        if (!given.isEmpty())
            return QDir(QString::fromLocal8Bit(given)).absolutePath();
        generated = std::make_unique<QTemporaryDir>();
        const QString out = generated->path() + QStringLiteral("/benchtree-small");
        const QByteArray script = qgetenv("TIDAX_GENTREE");
        const int result = QProcess::execute(QStringLiteral("python3"),
            {script.isEmpty() ? QStringLiteral(TIDAX_BENCH_DIR "/make_tree.py")
                              : QString::fromLocal8Bit(script),
                QStringLiteral("--preset"), QStringLiteral("small"), QStringLiteral("--out"), out});
        if (result != 0)
            std::fprintf(stderr, "could not generate a tree (make_tree.py exit %d)\n", result);
        return out;
    }();
    return folder;
}

void BM_WalkAndMatchFourSpecs(benchmark::State& state)
{
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), TreeFolder()}}));
    TWalkCounts counts;
    for (auto _ : state) {
        counts = {};
        TFolderListing root;
        if (root.Read(QStringLiteral("T:")))
            Walk(root, counts);
        benchmark::DoNotOptimize(counts.Bytes);
    }
    state.counters["folders"] = double(counts.Folders);
    state.counters["entries"] = double(counts.Entries);
    state.counters["matches"] = double(counts.Matches);
    state.counters["entries/s"]
        = benchmark::Counter(double(counts.Entries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WalkAndMatchFourSpecs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchesWildcard(benchmark::State& state)
{
    const QString names[] = {QStringLiteral("report-2024-final.docx"),
        QStringLiteral("~WRL0001.tmp"), QStringLiteral("Makefile"),
        QStringLiteral("archive.tar.gz"), QStringLiteral("THUMBS.DB")};
    qint64 hits = 0;
    for (auto _ : state) {
        for (const QString& name : names) {
            for (QStringView spec : kSpecs)
                hits += MatchesWildcard(name, spec);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_MatchesWildcard);

// Specifications prepared once, as a search prepares them: default types' forms that need the
// whole DOS match (DOS_QM, DOS_DOT, DOS_STAR) beside forms that take a fast shape, over names
// that some take and others turn away.
void BM_PreparedSpecs(benchmark::State& state)
{
    const QString names[] = {QStringLiteral("setup.ex$"), QStringLiteral("file12._dd"),
        QStringLiteral("CHKLIST.MS"), QStringLiteral("report.~doc"),
        QStringLiteral("fontcache-user.dat"), QStringLiteral("~WRL0001.tmp"),
        QStringLiteral("Makefile"), QStringLiteral("archive.tar.gz")};
    const TWildcard specs[] = {TWildcard(u"*.??$"), TWildcard(u"file???._dd"),
        TWildcard(u"chklist.*"), TWildcard(u"*.~*"), TWildcard(u"fontcache*.dat"),
        TWildcard(u"*.tmp"), TWildcard(u"~*.*"), TWildcard(u"*.")};
    qint64 hits = 0;
    for (auto _ : state) {
        for (const QString& name : names) {
            for (const TWildcard& spec : specs)
                hits += spec.Matches(name);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * qint64(std::size(names) * std::size(specs)));
}
BENCHMARK(BM_PreparedSpecs);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
