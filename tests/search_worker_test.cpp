/*
 * Tests the background search that TJunkFileObj::ActOnFiles starts: which files it hands to the
 * per-file action, in what order, what it counts in the report, and on which threads each callback
 * runs. Search wires the action, report and completion callbacks to one shared TOutcome guarded by
 * its mutex, starts the search, and waits until completion has run and the worker object has been
 * deleted. Each test maps temporary drives with MappedDrives, builds files on them, then checks
 * the recorded outcome. TSearchOptions lets a test inject behaviour inside a callback, such as
 * setting the stop event or throwing.
 */
#include "engine/JunkDelThread.h"
#include "engine/MainTitleHook.h"
#include "model/norvikObjs.h"
#include "platform/NamedEvent.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/ThreadNiceness.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// The five counts the report callback received, kept in argument order.
struct TReport {
    qint64 SizDel = 0;
    qint32 NumDir = 0;
    qint32 NumDel = 0;
    qint32 NumRes = 0;
    qint32 NumProt = 0;
};

// Everything one search showed its caller, in the order it happened.
struct TOutcome {
    // Guards every field below, since the action runs on the worker thread while report,
    // completion and the title hook may run on others.
    std::mutex Lock;
    QStringList Actions; // "path size"
    QStringList Events; // "action", "report", "done"
    std::optional<TReport> Report;
    // Counters let tests tell "never called" from "called once"; Report alone only keeps the last
    // values.
    int Reports = 0;
    int Dones = 0;
    bool Stopped = false;
    // Flags start true and are cleared by any call that breaks the rule, so one bad call is enough
    // to fail the test.
    bool ActionsOffMainThread = true;
    bool ReportOnMainThread = true;
    bool DoneOnMainThread = true;
    // The title hook records each title as LastTitle; an action whose path differs from it clears
    // this flag.
    bool TitleSetBeforeEachAction = true;
    QString LastTitle;
    // Overwritten by every action, so it holds the last action's niceness.
    int ActionNice = 0;
    // Set from the completion's Sender; the QPointer turns null once the worker is deleted, which
    // is how Search knows cleanup finished.
    QPointer<QObject> Worker;
};

struct TSearchOptions {
    QString MyDir;
    // Each TSearchOptions gets its own new event, so a Set() in one case cannot reach the next
    // search.
    TEventHandle StopEvent = CreateNamedEvent(QString());
    // False passes an empty action, so the search only counts.
    bool WithAction = true;
    bool WithReport = true;
    // Runs inside the per-file action, on the worker thread.
    std::function<void(const QString& path)> DuringAction;
    std::function<void()> DuringReport;
};

// Starts a search of TJ, waits on the event loop for its completion and for the worker's
// deletion, and returns what the callbacks saw. A timeout is a test failure.
std::shared_ptr<TOutcome> Search(const TJunkFileObj& TJ, TSearchOptions options = {})
{
    // Shared ownership lets callbacks that outlive this call still write safely.
    auto outcome = std::make_shared<TOutcome>();
    QThread* const mainThread = QThread::currentThread();
    // Installed before the search starts so the first title the worker sets is already recorded.
    SetMainTitleHook([outcome](const QString& title) {
        std::lock_guard lock(outcome->Lock);
        outcome->LastTitle = title;
    });

    // Left empty when WithAction is false.
    TJDoFilType action;
    if (options.WithAction) {
        action
            = [outcome, mainThread, during = options.DuringAction](const QString& S, qint64 fSize) {
                  {
                      std::lock_guard lock(outcome->Lock);
                      // Recorded as "path size", e.g. "C:\Temp\b.log 10".
                      outcome->Actions.append(QStringLiteral("%1 %2").arg(S).arg(fSize));
                      outcome->Events.append(u"action"_qs);
                      if (QThread::currentThread() == mainThread)
                          outcome->ActionsOffMainThread = false;
                      if (outcome->LastTitle != S)
                          outcome->TitleSetBeforeEachAction = false;
                      outcome->ActionNice = CurrentThreadNiceness();
                  }
                  // Called after the lock is released, so the injected code does not hold it while
                  // it runs, even if it throws or sets the stop event.
                  if (during)
                      during(S);
              };
    }
    TJReptType report;
    if (options.WithReport) {
        report = [outcome, mainThread, during = options.DuringReport](qint64 vSizDel,
                     qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt) {
            {
                std::lock_guard lock(outcome->Lock);
                outcome->Report = TReport {vSizDel, vNumDir, vNumDel, vNumRes, vNumProt};
                ++outcome->Reports;
                outcome->Events.append(u"report"_qs);
                // Assigned rather than cleared, so it reflects the last report only.
                outcome->ReportOnMainThread = QThread::currentThread() == mainThread;
            }
            if (during)
                during();
        };
    }
    // Always supplied: ActOnFiles given no completion starts nothing (see the last test).
    TJDoneType done = [outcome, mainThread](TJunkDelThread* Sender) {
        std::lock_guard lock(outcome->Lock);
        ++outcome->Dones;
        outcome->Events.append(u"done"_qs);
        // fStopped tells a stopped search apart from one that ended normally or by an error.
        outcome->Stopped = Sender->fStopped;
        outcome->DoneOnMainThread = QThread::currentThread() == mainThread;
        outcome->Worker = Sender;
    };

    TJ.ActOnFiles(action, report, done, options.StopEvent, options.MyDir);
    // Dones > 0 is checked too because Worker is null before completion has run.
    const bool finished = WaitFor([&] {
        std::lock_guard lock(outcome->Lock);
        return outcome->Dones > 0 && outcome->Worker.isNull();
    });
    EXPECT_TRUE(finished) << "the search did not complete, or its worker was not deleted";
    // Removed so the next test starts with no hook.
    SetMainTitleHook({});
    return outcome;
}

// Builds a type from folders, specifications and protections only, so every restriction stays at
// its default.
TJunkFileObj TypeOf(const TDirList& dirs, const QStringList& deletes, const QStringList& prots = {})
{
    TJunkFileObj TJ;
    TJ.SetDirs(dirs);
    TJ.SetDeletes(deletes);
    TJ.SetProts(prots);
    return TJ;
}

TEST(SearchWorker, HandsOnFilesInSpecificationOrderFolderBeforeSubfolders)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\b.log"_qs, 10);
    drives.MakeFile(u"C:\\Temp\\a.txt"_qs, 20);
    drives.MakeFile(u"C:\\Temp\\C.LOG"_qs, 30);
    drives.MakeFile(u"C:\\Temp\\keep.dat"_qs, 40);
    drives.MakeFile(u"C:\\Temp\\sub\\d.txt"_qs, 50);
    drives.MakeFile(u"C:\\Temp\\sub\\e.log"_qs, 60);
    drives.MakeFolder(u"C:\\Temp\\sub\\x.log"_qs); // a folder matching a specification

    // Mode 0 searches the folder and all its subfolders; the trailing backslash must not change
    // the paths built.
    const auto outcome = Search(TypeOf({{u"C:\\Temp\\"_qs, 0}}, {u"*.log"_qs, u"*.txt"_qs}));

    // Each specification is applied in turn within a folder before the subfolder is entered;
    // keep.dat matches none and the folder x.log is never acted on.
    EXPECT_EQ(outcome->Actions,
        QStringList({u"C:\\Temp\\b.log 10"_qs, u"C:\\Temp\\C.LOG 30"_qs, u"C:\\Temp\\a.txt 20"_qs,
            u"C:\\Temp\\sub\\e.log 60"_qs, u"C:\\Temp\\sub\\d.txt 50"_qs}));
    ASSERT_TRUE(outcome->Report);
    // 170 = 10 + 30 + 20 + 60 + 50, the five files acted on.
    EXPECT_EQ(outcome->Report->SizDel, 170);
    // 3 folders: C:\Temp, sub, and the folder sub\x.log, which is searched though never acted on.
    EXPECT_EQ(outcome->Report->NumDir, 3);
    EXPECT_EQ(outcome->Report->NumDel, 5);
    EXPECT_EQ(outcome->Report->NumRes, 0);
    EXPECT_EQ(outcome->Report->NumProt, 0);
    EXPECT_EQ(outcome->Events.last(), u"done"_qs);
    EXPECT_EQ(outcome->Events.count(u"report"_qs), 1);
    // The single report comes right before done.
    EXPECT_EQ(outcome->Events.indexOf(u"report"_qs), outcome->Events.size() - 2);
    EXPECT_TRUE(outcome->ActionsOffMainThread);
    EXPECT_TRUE(outcome->ReportOnMainThread);
    EXPECT_TRUE(outcome->DoneOnMainThread);
    EXPECT_TRUE(outcome->TitleSetBeforeEachAction);
    EXPECT_FALSE(outcome->Stopped);
    // Below the caller's priority, so the window stays responsive.
    const int mainNice = CurrentThreadNiceness();
    // When the main thread already runs at the lowest priority, the worker cannot be lower, so the
    // check is skipped.
    if (mainNice < LowestNiceness) {
        EXPECT_GT(outcome->ActionNice, mainNice);
    }
}

TEST(SearchWorker, FileTakenByTwoSpecificationsCountsOnce)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\~a.tmp"_qs, 5);
    drives.MakeFile(u"C:\\Temp\\b.tmp"_qs, 7);
    QStringList taken {u"C:\\Temp\\b.tmp 7"_qs, u"C:\\Temp\\~a.tmp 5"_qs};
    // 12 = 7 + 5; ~a.tmp matches both specifications but is counted once.
    qint64 takenSize = 12;
#ifndef Q_OS_WIN
    // The host keeps names that differ only in case apart: each is its own file.
    drives.MakeFile(u"C:\\Temp\\B.TMP"_qs, 9);
    taken.prepend(u"C:\\Temp\\B.TMP 9"_qs);
    // Off Windows the total becomes 21 = 12 + 9.
    takenSize += 9;
#endif

    // Mode 1 searches only the folder itself.
    const auto outcome = Search(TypeOf({{u"C:\\Temp"_qs, 1}}, {u"*.tmp"_qs, u"~*.*"_qs}));

    EXPECT_EQ(outcome->Actions, taken);
    ASSERT_TRUE(outcome->Report);
    EXPECT_EQ(outcome->Report->NumDel, taken.size());
    EXPECT_EQ(outcome->Report->SizDel, takenSize);
}

TEST(SearchWorker, SpecificationWithoutExtensionTakesOnlyNamesWithoutOne)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\README"_qs, 1);
    drives.MakeFile(u"C:\\Temp\\a.txt"_qs, 2);
    drives.MakeFile(u"C:\\Temp\\name."_qs, 3);
#ifdef Q_OS_WIN
    // Windows drops the trailing dot of a name it makes.
    const QString dotted = u"C:\\Temp\\name 3"_qs;
#else
    const QString dotted = u"C:\\Temp\\name. 3"_qs;
#endif

    struct TCase {
        const char* Spec;
        QStringList Taken;
    };
    // "*" and "*." take only README and the dotted name; "*.*" also takes a.txt.
    const TCase cases[] = {
        {"*", {dotted, u"C:\\Temp\\README 1"_qs}},
        {"*.", {dotted, u"C:\\Temp\\README 1"_qs}},
        {"*.*", {u"C:\\Temp\\a.txt 2"_qs, dotted, u"C:\\Temp\\README 1"_qs}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Spec);
        const auto outcome = Search(TypeOf({{u"C:\\Temp"_qs, 1}}, {QString::fromLatin1(c.Spec)}));
        EXPECT_EQ(outcome->Actions, c.Taken);
    }
}

TEST(SearchWorker, SubfolderModesChooseWhatIsSearched)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\top.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Temp\\sub\\mid.tmp"_qs, 2);
    drives.MakeFile(u"C:\\Temp\\sub\\deep\\low.tmp"_qs, 3);

    struct TCase {
        qint32 Mode;
        QStringList Taken;
        qint32 NumDir;
    };
    const QStringList all {u"C:\\Temp\\top.tmp 1"_qs, u"C:\\Temp\\sub\\mid.tmp 2"_qs,
        u"C:\\Temp\\sub\\deep\\low.tmp 3"_qs};
    // Mode 2 skips the folder's own files and searches only its subfolders, so NumDir counts sub
    // and deep but not C:\Temp.
    const TCase cases[] = {
        {0, all, 3},
        {1, {u"C:\\Temp\\top.tmp 1"_qs}, 1},
        {2, {u"C:\\Temp\\sub\\mid.tmp 2"_qs, u"C:\\Temp\\sub\\deep\\low.tmp 3"_qs}, 2},
        {7, all, 3}, // unknown modes act as 0
        {-1, all, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        const auto outcome = Search(TypeOf({{u"C:\\Temp"_qs, c.Mode}}, {u"*.tmp"_qs}));
        EXPECT_EQ(outcome->Actions, c.Taken);
        ASSERT_TRUE(outcome->Report);
        EXPECT_EQ(outcome->Report->NumDir, c.NumDir);
    }
}

TEST(SearchWorker, AllLocalDrivesAreSearchedForAnEmptyListOrTheDrivesLabel)
{
    MappedDrives drives({'C', 'D'});
    drives.MakeFile(u"C:\\a.tmp"_qs, 1);
    drives.MakeFile(u"C:\\x\\b.tmp"_qs, 2);
    drives.MakeFile(u"D:\\c.tmp"_qs, 3);

    const QStringList all {u"C:\\a.tmp 1"_qs, u"C:\\x\\b.tmp 2"_qs, u"D:\\c.tmp 3"_qs};
    struct TCase {
        const char* Name;
        TDirList Dirs;
        QStringList Taken;
    };
    // The label entry's mode 1 does not limit it: C:\x\b.tmp is still taken.
    const TCase cases[] = {
        {"empty list", {}, all},
        // The label's own letters do not matter: every fixed drive is searched.
        {"drives label", {{u"Local drives (Z:)"_qs, 1}}, all},
        // Not alone in the list: an ordinary (missing) folder.
        {"label with another folder", {{u"Local drives (C:,D:)"_qs, 0}, {u"D:\\"_qs, 1}},
            {u"D:\\c.tmp 3"_qs}},
        {"label text is case-sensitive", {{u"local drives (C:)"_qs, 0}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto outcome = Search(TypeOf(c.Dirs, {u"*.tmp"_qs}));
        EXPECT_EQ(outcome->Actions, c.Taken);
    }
}

TEST(SearchWorker, DriveRootSkipsHoldingFolderButNotDeeperOnesOrPlainRecycleFolders)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\root.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Tidax$$$.$$$\\held.tmp"_qs, 2);
    drives.MakeFile(u"C:\\tidax$$$.$$$\\held2.tmp"_qs, 3);
    drives.MakeFile(u"C:\\Temp\\Tidax$$$.$$$\\deeper.tmp"_qs, 4);
    QStringList expected {u"C:\\root.tmp 1"_qs, u"C:\\Temp\\Tidax$$$.$$$\\deeper.tmp 4"_qs};
#ifndef Q_OS_WIN
    // The host has no system attribute, so a recycle folder is never hidden and system at once:
    // it is searched like any other folder. Windows keeps its own recycle folders out of every
    // search, whatever their attributes.
    drives.MakeFile(u"C:\\RECYCLER\\r.tmp"_qs, 5);
    expected.insert(1, u"C:\\RECYCLER\\r.tmp 5"_qs);
#endif
    // Bare "C:", "C:\" and lower-case "c:\" are all taken as the drive root.
    for (const char* root : {"C:\\", "C:", "c:\\"}) {
        SCOPED_TRACE(root);
        // Both spellings of the holding folder are skipped at the root, while the one under
        // C:\Temp is searched.
        const auto outcome = Search(TypeOf({{QString::fromLatin1(root), 0}}, {u"*.tmp"_qs}));
        QStringList actions = outcome->Actions;
        // A root entry in lower case builds lower-case paths; compare the rest.
        for (QString& a : actions)
            a[0] = a[0].toUpper();
        EXPECT_EQ(actions, expected);
    }
}

TEST(SearchWorker, OwnFolderIsSkippedAtAnyDepthWithEverythingBelow)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Temp\\Prog\\own.tmp"_qs, 2);
    drives.MakeFile(u"C:\\Temp\\Prog\\below\\own2.tmp"_qs, 3);
    drives.MakeFile(u"C:\\Temp\\Program\\other.tmp"_qs, 4);

    struct TCase {
        const char* Dir;
        QStringList Taken;
        qint32 NumDir;
    };
    const TCase cases[] = {
        {"C:\\Temp", {u"C:\\Temp\\a.tmp 1"_qs, u"C:\\Temp\\Program\\other.tmp 4"_qs}, 2},
        {"C:\\Temp\\Prog\\", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Dir);
        TSearchOptions options;
        // Given in a different case from the folders, and without a trailing backslash, yet it is
        // still skipped; Program is searched though its name starts with Prog.
        options.MyDir = u"c:\\temp\\PROG"_qs;
        const auto outcome
            = Search(TypeOf({{QString::fromLatin1(c.Dir), 0}}, {u"*.tmp"_qs}), options);
        EXPECT_EQ(outcome->Actions, c.Taken);
        ASSERT_TRUE(outcome->Report);
        // 2 folders: C:\Temp and Program; Prog and below are not counted.
        EXPECT_EQ(outcome->Report->NumDir, c.NumDir);
    }
}

TEST(SearchWorker, RestrictionIsTestedBeforeProtection)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\small.tmp"_qs, 10); // restricted and protected
    drives.MakeFile(u"C:\\Temp\\keep.tmp"_qs, 2000); // protected only
    drives.MakeFile(u"C:\\Temp\\take.tmp"_qs, 3000);
    // Size "greater than" 1 KB; "small.tmp" and the full name of "keep.tmp" protected.
    const TJunkFileObj TJ(u"t"_qs, true, 0, {{u"C:\\Temp"_qs, 1}}, {u"*.tmp"_qs},
        {u"small.tmp"_qs, u"c:\\temp\\KEEP.TMP"_qs}, false, 0, 0, 0, false, 0, 0, 0, true, 2, 1, 0,
        1);

    const auto outcome = Search(TJ);

    EXPECT_EQ(outcome->Actions, QStringList({u"C:\\Temp\\take.tmp 3000"_qs}));
    ASSERT_TRUE(outcome->Report);
    // All three matched files count in NumDel, but SizDel holds only take.tmp's 3000; small.tmp
    // counts as restricted, not protected.
    EXPECT_EQ(outcome->Report->NumDel, 3);
    EXPECT_EQ(outcome->Report->NumRes, 1);
    EXPECT_EQ(outcome->Report->NumProt, 1);
    EXPECT_EQ(outcome->Report->SizDel, 3000);
}

TEST(SearchWorker, SearchesTheTypeAsItWasWhenStarted)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Temp\\b.tmp"_qs, 2);
    TJunkFileObj TJ = TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs});
    TSearchOptions options;
    // The caller's type changes while the search runs: protect everything, take nothing.
    options.DuringAction = [&TJ](const QString&) {
        TJ.SetProts({u"*.*"_qs});
        TJ.SetDeletes({});
        TJ.SetDirs({});
    };

    const auto outcome = Search(TJ, options);

    EXPECT_EQ(outcome->Actions, QStringList({u"C:\\Temp\\a.tmp 1"_qs, u"C:\\Temp\\b.tmp 2"_qs}));
}

TEST(SearchWorker, SearchFindingNothingReportsTheFoldersSearched)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.txt"_qs, 1);
    drives.MakeFolder(u"C:\\Temp\\one\\two"_qs);

    const auto outcome = Search(TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs}));

    EXPECT_TRUE(outcome->Actions.isEmpty());
    ASSERT_TRUE(outcome->Report);
    // 3 folders: C:\Temp, one and two.
    EXPECT_EQ(outcome->Report->NumDir, 3);
    EXPECT_EQ(outcome->Report->NumDel, 0);
    EXPECT_EQ(outcome->Report->NumRes, 0);
    EXPECT_EQ(outcome->Report->NumProt, 0);
    EXPECT_EQ(outcome->Report->SizDel, 0);
}

TEST(SearchWorker, CountingWithoutActionStillCountsSizes)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 100);
    drives.MakeFile(u"C:\\Temp\\b\\c.tmp"_qs, 23);
    TSearchOptions options;
    options.WithAction = false;

    const auto outcome = Search(TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs}), options);

    ASSERT_TRUE(outcome->Report);
    EXPECT_EQ(outcome->Report->NumDel, 2);
    // 123 = 100 + 23, counted with no action given.
    EXPECT_EQ(outcome->Report->SizDel, 123);
    EXPECT_EQ(outcome->Events, QStringList({u"report"_qs, u"done"_qs}));
}

TEST(SearchWorker, StopEndsTheSearchWithoutReport)
{
    MappedDrives drives({'C'});
    for (int folder = 0; folder < 5; ++folder) {
        for (int file = 0; file < 5; ++file)
            drives.MakeFile(QStringLiteral("C:\\Temp\\f%1\\%2.tmp").arg(folder).arg(file), 1);
    }
    // The same folder twice gives the search work well beyond one file, so an early stop is
    // visible.
    const TJunkFileObj TJ = TypeOf({{u"C:\\Temp"_qs, 0}, {u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs});

    {
        SCOPED_TRACE("stopped by the first action");
        TSearchOptions options;
        const TEventHandle stop = options.StopEvent;
        // Setting stop inside the first action must keep any second action from running.
        options.DuringAction = [stop](const QString&) { stop->Set(); };
        const auto outcome = Search(TJ, options);
        EXPECT_EQ(outcome->Actions.size(), 1);
        EXPECT_EQ(outcome->Reports, 0);
        EXPECT_EQ(outcome->Dones, 1);
        EXPECT_TRUE(outcome->Stopped);
    }
    {
        SCOPED_TRACE("stopped before it started");
        TSearchOptions options;
        // Already set, so the search stops before handing on any file.
        options.StopEvent->Set();
        const auto outcome = Search(TJ, options);
        EXPECT_TRUE(outcome->Actions.isEmpty());
        EXPECT_EQ(outcome->Reports, 0);
        EXPECT_TRUE(outcome->Stopped);
    }
}

TEST(SearchWorker, ErrorEndsTheSearchSilentlyAndCompletionStillRuns)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Temp\\b.tmp"_qs, 1);
    const TJunkFileObj TJ = TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs});

    {
        SCOPED_TRACE("error in the action");
        TSearchOptions options;
        // Thrown on the worker thread after the first action has been recorded; the search ends,
        // with no report and not marked stopped.
        options.DuringAction = [](const QString&) { throw std::runtime_error("disk gone"); };
        const auto outcome = Search(TJ, options);
        EXPECT_EQ(outcome->Actions.size(), 1);
        EXPECT_EQ(outcome->Reports, 0);
        EXPECT_EQ(outcome->Dones, 1);
        EXPECT_FALSE(outcome->Stopped);
    }
    {
        SCOPED_TRACE("error in the report");
        TSearchOptions options;
        // Thrown after the report was recorded; completion must still run exactly once.
        options.DuringReport = [] { throw 42; };
        const auto outcome = Search(TJ, options);
        EXPECT_EQ(outcome->Reports, 1);
        EXPECT_EQ(outcome->Dones, 1);
        EXPECT_FALSE(outcome->Stopped);
    }
}

TEST(SearchWorker, RemovingTheTitleHookWaitsForTheCallInProgress)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 1);
    const TJunkFileObj TJ = TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs});

    // The hook stands for a window's: once removed, the window may be gone.
    struct THookState {
        std::mutex Lock;
        std::condition_variable Changed;
        bool InHook = false;
        bool Released = false;
    };
    auto state = std::make_shared<THookState>();
    // The hook blocks on the worker thread until Released, up to 20 seconds, marking InHook while
    // it is inside.
    SetMainTitleHook([state](const QString&) {
        std::unique_lock lock(state->Lock);
        state->InHook = true;
        state->Changed.notify_all();
        state->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->Released; });
        state->InHook = false;
    });
    const TEventHandle stop = CreateNamedEvent(QString());
    auto done = std::make_shared<std::atomic<bool>>(false);
    TJ.ActOnFiles([](const QString&, qint64) {}, {}, [done](TJunkDelThread*) { *done = true; },
        stop, QString());
    {
        std::unique_lock lock(state->Lock);
        // Waits until the worker is really inside the hook before trying to remove it.
        ASSERT_TRUE(
            state->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->InHook; }));
    }

    std::atomic<bool> removerStarted {false};
    bool inHookAfterRemoval = true;
    // Removes the hook from another thread; once SetMainTitleHook returns, the call in progress
    // must have left the hook.
    std::thread remover([&] {
        removerStarted = true;
        SetMainTitleHook({});
        std::lock_guard lock(state->Lock);
        inHookAfterRemoval = state->InHook;
    });
    // The remover must be under way before the hook is released, so removal has a call to wait
    // for.
    ASSERT_TRUE(WaitFor([&] { return removerStarted.load(); }));
    {
        std::lock_guard lock(state->Lock);
        state->Released = true;
        state->Changed.notify_all();
    }
    remover.join();
    // Still inside the hook here would mean removal returned while the call was running.
    EXPECT_FALSE(inHookAfterRemoval);
    EXPECT_TRUE(WaitFor([&] { return done->load(); }));
}

TEST(SearchWorker, ActOnFilesWithoutCompletionStartsNothing)
{
    MappedDrives drives({'C'});
    drives.MakeFile(u"C:\\Temp\\a.tmp"_qs, 1);
    const TJunkFileObj TJ = TypeOf({{u"C:\\Temp"_qs, 0}}, {u"*.tmp"_qs});
    const TEventHandle stop = CreateNamedEvent(QString());
    bool called = false;

    TJ.ActOnFiles([&](const QString&, qint64) { called = true; },
        [&](qint64, qint32, qint32, qint32, qint32) { called = true; }, TJDoneType(), stop,
        QString());

    // A worker would hold the stop event until the main thread deletes it.
    EXPECT_EQ(stop.use_count(), 1);
    EXPECT_FALSE(called);
}

} // namespace
