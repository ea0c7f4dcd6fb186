// Opening a folder of 10,000 subfolders in the folder picker: the listing, one has-subfolders
// test per child, the locale-aware sort and the tree nodes (tvDirSelExpanding), and the same
// followed by the first paint of the expanded tree.
//
//     gui_picker_expand_bench [--benchmark_...]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the settings the
// picker writes go to a temporary folder.

#include "dialogs/nufpicku.h"
#include "platform/DriveTable.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int SubfolderCount = 10000;

QTemporaryDir* Drive = nullptr;

// C:\Big holds the subfolders; every tenth has a folder of its own.
void MakeTree()
{
    const QString big = Drive->path() + QStringLiteral("/Big/");
    for (int i = 0; i < SubfolderCount; ++i) {
        const QString name = big + QStringLiteral("Folder %1").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(i % 10 == 0 ? name + QStringLiteral("/inner") : name);
    }
}

std::unique_ptr<TNewPickForm> PickerWithDriveOpen()
{
    auto form = std::make_unique<TNewPickForm>();
    form->ExpandNode(form->FindNode(QStringLiteral("C:")));
    return form;
}

void BM_ExpandTenThousandSubfolders(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto form = PickerWithDriveOpen();
        QTreeWidgetItem* big = form->FindNode(QStringLiteral("C:\\Big"));
        state.ResumeTiming();
        form->tvDirSelExpanding(big);
        state.PauseTiming();
        if (big->childCount() != SubfolderCount)
            state.SkipWithError("the folder did not load all its subfolders");
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SubfolderCount);
}
BENCHMARK(BM_ExpandTenThousandSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpandAndPaintTenThousandSubfolders(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto form = PickerWithDriveOpen();
        form->show();
        QTreeWidgetItem* big = form->FindNode(QStringLiteral("C:\\Big"));
        form->tvDirSel->setCurrentItem(big);
        QApplication::processEvents();
        state.ResumeTiming();
        form->ExpandNode(big);
        form->tvDirSel->viewport()->grab();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandAndPaintTenThousandSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")), 1);
    QApplication app(argc, argv);

    QTemporaryDir drive;
    Drive = &drive;
    MakeTree();
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'C'), drive.path()}}));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
