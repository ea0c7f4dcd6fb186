// How late the main thread's event loop answers while a search runs on its worker: a precise
// timer asks for a tick every TICK ms and each tick's lateness is kept. The work is a count of
// one junk type and a test run of the same type over a tree, each with a view that posts the
// file count and the title to the main thread the way the main window does (only the latest
// value of each is delivered). The same timer on an idle loop, in the same run, is the peer.
//
//     event_latency_bench TREE [TICK_MS]
//
// TREE becomes drive T:, searched from its root with all subfolders for *.tmp ~*.* *.bak *.old.
// The test run writes its log into a temporary folder; XDG folders point there too.

#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "app/core/TypeCount.h"
#include "engine/MainTitleHook.h"
#include "gui/CoalescedPost.h"
#include "model/norvikObjs.h"
#include "platform/DriveTable.h"
#include "platform/FolderPrefetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct TLateness {
    std::vector<double> Milliseconds;
    double Seconds = 0;

    void Print(const char* what, int posts) const
    {
        std::vector<double> sorted = Milliseconds;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted.empty() ? 0.0 : sorted[size_t(share * double(sorted.size() - 1))];
        };
        std::printf("%-10s %6.2f s, %6zu ticks, late p50 %6.2f ms, p99 %6.2f ms, max %6.2f ms, "
                    "%d posts delivered\n",
            what, Seconds, sorted.size(), at(0.5), at(0.99), sorted.empty() ? 0.0 : sorted.back(),
            posts);
    }
};

// Runs the event loop with a ticking timer until done() says the work has ended.
TLateness Measure(int tickMs, const std::function<void()>& start, const std::function<bool()>& done)
{
    TLateness lateness;
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(tickMs);
    qint64 last = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.Milliseconds.push_back(std::max(0.0, double(now - last) / 1e6 - tickMs));
        last = now;
        if (done()) {
            timer.stop();
            QCoreApplication::exit();
        }
    });
    clock.start();
    timer.start();
    start();
    QCoreApplication::exec();
    lateness.Seconds = double(clock.nsecsElapsed()) / 1e9;
    return lateness;
}

// The window's side of a run: the file count and the title are posted to the main thread.
class TPostingView : public QObject, public ICleanupView {
public:
    TPostingView()
        : fCountPost(this, [this](const qint32&) { ++Delivered; })
        , fTitlePost(this, [this](const QString&) { ++Delivered; })
    {
        SetMainTitleHook([this](const QString& title) { fTitlePost.Post(title); });
    }
    ~TPostingView() override { SetMainTitleHook({}); }

    void ShowFileCount(qint32 count) override { fCountPost.Post(count); }
    void ShowProgress(const QString&) override { }
    void SelectRow(int) override { }
    void RunStarted() override { }
    void RunFinished(const TRunSummary&) override { Finished = true; }

    int Delivered = 0;
    bool Finished = false;

private:
    TCoalescedPost<qint32> fCountPost;
    TCoalescedPost<QString> fTitlePost;
};

class TOneRow : public IJunkRows {
public:
    explicit TOneRow(const TJunkFileObj& type)
        : fType(type)
    {
    }
    int RowCount() const override { return 1; }
    bool RowTicked(int) const override { return true; }
    const TJunkFileObj& RowType(int) const override { return fType; }
    QString RowCaption(int) const override { return fType.TypName(); }

private:
    TJunkFileObj fType;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_qs));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/config"_qs));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"_qs));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !QFileInfo(arguments[1]).isDir()) {
        std::fprintf(stderr, "usage: event_latency_bench TREE [TICK_MS]\n");
        return 2;
    }
    const int tickMs = arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 5;
    if (const char* readers = std::getenv("TIDAX_READERS"))
        TFolderPrefetch::SetDefaultReaders(std::atoi(readers));
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), QDir(arguments[1]).canonicalPath()}}));

    TJunkFileObj type;
    type.SetTypName(u"Bench"_qs);
    type.SetDirs({{u"T:\\"_qs, 0}});
    type.SetDeletes({u"*.tmp"_qs, u"~*.*"_qs, u"*.bak"_qs, u"*.old"_qs});
    type.SetBacktype(0);
    type.SetIsChecked(true);

    QFile loadFile(u"/proc/loadavg"_qs);
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readLine() : "?\n";
    std::printf("tick %d ms, readers %d, load %s", tickMs, TFolderPrefetch::DefaultReaders(),
        load.constData());

    {
        QElapsedTimer idle;
        idle.start();
        Measure(
            tickMs, [] {}, [&] { return idle.elapsed() >= 2000; })
            .Print("idle", 0);
    }
    {
        TPostingView view;
        TTypeCount count;
        bool finished = false;
        Measure(
            tickMs,
            [&] {
                count.Start(
                    type, [](const TCountFigures&) {}, [&](bool) { finished = true; });
            },
            [&] { return finished; })
            .Print("count", view.Delivered);
    }
    {
        TPostingView view;
        TOneRow rows(type);
        AllBinInfo abi;
        QDir().mkpath(home.path() + u"/run"_qs);
        TCleanupRun run(rows, view, abi, home.path() + u"/run"_qs);
        QString error;
        Measure(
            tickMs,
            [&] {
                if (!run.Start(true, &error)) {
                    std::fprintf(stderr, "the test run did not start: %s\n", qPrintable(error));
                    view.Finished = true;
                }
            },
            [&] { return view.Finished; })
            .Print("test run", view.Delivered);
    }
    return 0;
}
