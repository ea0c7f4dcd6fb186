/*
 * Runs TCleanupRun end to end and checks the log files it writes, the summary it returns and what
 * became of the files. Files are made on drive letters C and D through MappedDrives and checked at
 * their host paths. Each fixture test fills rows.Types with junk types built by Type and calls
 * Run, which starts the run, waits for the view's summary and lets the finished worker be deleted.
 * The logs are then read through ReadLog and Masked, so that dates and times compare as fixed
 * markers. Hooks on the view (OnSelect, OnFileCount, OnRunStarted) run during the run and change
 * state part-way through. A few plain tests check the date and statistics formatting directly.
 */
#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "common/allfuncs.h"
#include "platform/FileOperations.h"
#include "platform/RegistryExport.h"
#include "support/HostErrors.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/RunFixtures.h"
#include "support/WaitFor.h"

#ifndef Q_OS_WIN
#include "support/FileSizeLimit.h"
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace {

// Sixty-character rules: the log frames its header, footer and statistics with Stars and puts
// Dashes under each type's heading.
const QString Stars(60, u'*');
const QString Dashes(60, u'-');

// The method values follow the expected log headings: 0 sends to the Recycle Bin, 1 moves to the
// holding folder and 2 deletes permanently.
TJunkFileObj Type(const QString& name, qint32 method, const QString& folder,
    const QStringList& deletes = {QStringLiteral("*.tmp")}, bool enabled = true)
{
    TJunkFileObj type;
    type.SetTypName(name);
    type.SetBacktype(method);
    type.SetDirs({{folder, 0}});
    type.SetDeletes(deletes);
    type.SetIsChecked(enabled);
    return type;
}

// The log as lines; a line end other than CR LF is a test failure.
QStringList ReadLog(const QString& path)
{
    // A missing log counts as a failure but gives an empty list, so the comparison that follows
    // still runs and shows the difference.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no log at " << path.toStdString();
        return {};
    }
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Once every CR LF is removed, any LF left over belongs to a line that ended without its CR.
    EXPECT_FALSE(QString(text).remove(QStringLiteral("\r\n")).contains(u'\n'))
        << "a line not ended by CR LF";
    // A log ending in CR LF splits into one extra empty item, which takeLast checks and drops. If
    // the last line has no end, its text is what remains there instead.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line has no line end";
    return lines;
}

// The log with its date and times replaced by markers, after checking their form.
QStringList Masked(QStringList lines)
{
    // Only the part after the title is masked. The title and the optional TEST marker stay, so
    // test and clean-up headers still differ; the time must be hh:mm:ss with am or pm, after two
    // spaces.
    static const QRegularExpression header(
        QStringLiteral("^(Tidax 2013 (TEST )?Log - ).+  (\\d\\d:\\d\\d:\\d\\d [ap]m)$"));
    static const QRegularExpression finished(
        QStringLiteral("^(Tidax 2013 finished (testing )?at )(\\d\\d:\\d\\d:\\d\\d [ap]m)$"));
    for (QString& line : lines) {
        if (const auto m = header.match(line); m.hasMatch())
            line = m.captured(1) + QStringLiteral("<date>");
        else if (const auto m2 = finished.match(line); m2.hasMatch())
            line = m2.captured(1) + QStringLiteral("<time>");
    }
    return lines;
}

class CleanupRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed US English locale gives the logs' number grouping, such as 2,048.00, and a
        // predictable am/pm clock.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dataFolder.isValid());
        // The desktop trash folder is emptied before and after each test, so the recycle test can
        // look for its own files there.
        QDir(TrashFolder()).removeRecursively();
    }
    void TearDown() override { QDir(TrashFolder()).removeRecursively(); }

    static QString TrashFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash");
    }

    // Runs every ticked row to its end; the summary, or nothing when the run did not start.
    std::optional<TRunSummary> Run(bool testMode)
    {
        // Cleared so that a summary from an earlier run cannot satisfy the wait below at once.
        view.Summary.reset();
        QString error;
        if (!run.Start(testMode, &error)) {
            ADD_FAILURE() << "the run did not start: " << error.toStdString();
            return std::nullopt;
        }
        EXPECT_TRUE(WaitFor([&] { return view.Summary.has_value(); })) << "the run did not finish";
        // The last worker deletes itself after its completion; let it go before the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The summary must arrive only once the run is over, so IsActive is already false here.
        EXPECT_FALSE(run.IsActive());
        return view.Summary;
    }

    QStringList Log(bool testMode) const
    {
        // Test and clean-up runs write different files in the data folder, chosen by testMode.
        return Masked(
            ReadLog(QDir(dataFolder.path())
                        .filePath(testMode ? TCleanupRun::TestName() : TCleanupRun::LogName())));
    }

    MappedDrives drives {'C', 'D'};
    QTemporaryDir dataFolder;
    FakeRows rows;
    FakeView view;
    AllBinInfo abi;
    // Declared after rows, view, abi and dataFolder, so all of them are built before the run that
    // is constructed from them.
    TCleanupRun run {rows, view, abi, dataFolder.path()};
};

TEST_F(CleanupRunTest, TestRunLogsEachPathOnceAndMarksItsDuplicates)
{
    drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 100);
    drives.MakeFile(QStringLiteral("C:\\Temp\\b.tmp"), 200);
    drives.MakeFile(QStringLiteral("C:\\Temp\\keep.txt"), 5);
    // The second type is unticked and skipped. The third lists A.TMP, which still matches a.tmp,
    // so pattern matching ignores case.
    rows.Types = {Type(QStringLiteral("Temp files"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Skipped"), 1, QStringLiteral("C:\\Temp"), {QStringLiteral("*.*")},
            false),
        Type(QStringLiteral("Old logs"), 2, QStringLiteral("C:\\Temp"),
            {QStringLiteral("A.TMP"), QStringLiteral("b.tmp")})};

    // In test mode nothing is touched: the files stay and the log says "would have been".
    const auto summary = Run(true);
    ASSERT_TRUE(summary);
    // Paths already taken by an earlier type are logged again in parentheses as dupe and are not
    // counted again: two types, two files, 100 + 200 = 300 bytes.
    EXPECT_EQ(Log(true),
        QStringList({Stars, QStringLiteral("Tidax 2013 TEST Log - <date>"), Stars,
            QStringLiteral("\"Temp files\" files would have been sent to Recycle Bin"), Dashes,
            QStringLiteral("\tC:\\Temp\\a.tmp"), QStringLiteral("\tC:\\Temp\\b.tmp"), QString(),
            QStringLiteral("\"Old logs\" files would have been deleted permanently"), Dashes,
            QStringLiteral("\t(C:\\Temp\\a.tmp) dupe"), QStringLiteral("\t(C:\\Temp\\b.tmp) dupe"),
            Stars, QStringLiteral("Tidax 2013 finished testing at <time>"),
            QStringLiteral("Processed 2 junk file types and found 2 junk files."),
            QStringLiteral("TOTAL: 300 bytes  (files may occupy more space on disk)"), Stars,
            QStringLiteral("Recycle Bin statistics:"), Stars}));
    EXPECT_EQ(summary->Text,
        QStringLiteral("Tidax 2013 tested 2 junk file types and found 2 junk files.\r\nIf all of "
                       "these files were permanently deleted, you would realize a savings of at "
                       "least 300 bytes."));
    // NonPermSum counts files bound for the Recycle Bin or the holding folder: here only the first
    // type's two files, as the permanent type's are dupes.
    EXPECT_EQ(run.NonPermSum, 2);
    // BinReq is the Recycle Bin space drive C would need: 100 + 200 bytes from the first type.
    EXPECT_EQ(abi.DrivesInfo['C' - 'A'].BinReq, 300);
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\a.tmp"))));
    // The view selects only ticked rows, in order: rows 0 and 2.
    EXPECT_EQ(view.Selected, QList<int>({0, 2}));
    EXPECT_EQ(view.Progress,
        QStringList({QStringLiteral("Now testing Temp files..."),
            QStringLiteral("Now testing Old logs...")}));

    // The test log holds only the latest test run.
    rows.Types.removeLast();
    // The second test run rewrites the test log rather than adding to it, and BinReq comes back as
    // 300, not 600.
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(Log(true).count(QStringLiteral("Tidax 2013 TEST Log - <date>")), 1);
    EXPECT_EQ(abi.DrivesInfo['C' - 'A'].BinReq, 300) << "the requirement starts at 0 each run";
}

TEST_F(CleanupRunTest, TicksAreReadWhenEachTypeEnds)
{
    drives.MakeFolder(QStringLiteral("C:\\Temp"));
    rows.Types = {Type(QStringLiteral("First"), 2, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Unticked later"), 2, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Ticked later"), 2, QStringLiteral("C:\\Temp"), {}, false)};
    // The ticks change while row 0 is being handled. The log shows that row 1, unticked by then,
    // is skipped and that row 2, ticked by then, is run.
    view.OnSelect = [&](int row) {
        if (row == 0) {
            rows.Types[1].SetIsChecked(false);
            rows.Types[2].SetIsChecked(true);
        }
    };
    const auto summary = Run(true);
    ASSERT_TRUE(summary);
    const QStringList log = Log(true);
    EXPECT_FALSE(log.contains(QStringLiteral("\"Unticked later\" files would have been deleted "
                                             "permanently")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Ticked later\" files would have been deleted "
                                            "permanently")));
    // CleanedTypes counts the two types that ran, First and Ticked later.
    EXPECT_EQ(summary->CleanedTypes, 2);
}

TEST_F(CleanupRunTest, StopDuringSecondTypeWritesHaltLineThereAndNeverStartsTheThird)
{
    for (const char* folder : {"C:\\T1", "C:\\T2", "C:\\T3"}) {
        drives.MakeFile(QLatin1String(folder) + QStringLiteral("\\a.tmp"), 1);
        drives.MakeFile(QLatin1String(folder) + QStringLiteral("\\b.tmp"), 1);
    }
    rows.Types = {Type(QStringLiteral("One"), 1, QStringLiteral("C:\\T1")),
        Type(QStringLiteral("Two"), 1, QStringLiteral("C:\\T2")),
        Type(QStringLiteral("Three"), 1, QStringLiteral("C:\\T3"))};
    // The user stops while the second type's first file is being handled: the worker waits
    // until the main thread has run Stop.
    QThread* const mainThread = QThread::currentThread();
    // The thread check keeps the main thread from invoking itself with BlockingQueuedConnection,
    // which would deadlock. The call holds the worker until Stop has run, so the halt comes right
    // after that file.
    view.OnFileCount = [&](qint32 count) {
        if (count == 1 && run.CleanIdx() == 1 && QThread::currentThread() != mainThread)
            QMetaObject::invokeMethod(
                qApp, [&] { run.Stop(); }, Qt::BlockingQueuedConnection);
    };

    const auto summary = Run(true);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->Stopped);
    // Three one-byte files were found, two in the first type and one in the second before the
    // stop, giving 3 bytes; the summary text opens with the stop.
    EXPECT_EQ(summary->Text,
        QStringLiteral("Before you stopped it, Tidax 2013 tested 2 junk file types and found 3 "
                       "junk files.\r\nIf all of these files were permanently deleted, you would "
                       "realize a savings of at least 3 bytes."));
    const QStringList log = Log(true);
    const qsizetype second
        = log.indexOf(QStringLiteral("\"Two\" files would have been moved to holding folder"));
    ASSERT_GE(second, 0);
    // The second heading is followed by its rule, the single file, the halt line and a blank line;
    // the footer still counts two types.
    EXPECT_EQ(log.mid(second + 1, 7),
        QStringList({Dashes, QStringLiteral("\tC:\\T2\\a.tmp"),
            QStringLiteral("**** PROCESSING HALTED BY USER ****"), QString(), Stars,
            QStringLiteral("Tidax 2013 finished testing at <time>"),
            QStringLiteral("Processed 2 junk file types and found 3 junk files.")}));
    // The third type never starts, so its name appears nowhere in the log.
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("Three")));
}

TEST_F(CleanupRunTest, RecycleBinBatchLogsAtTypeEndAndRetriesTheRestAfterAFailure)
{
    // A file some program holds open is left where it is, as Windows would refuse it.
    const QString heldName = QStringLiteral("m.tmp");
    const QStringList names = {QStringLiteral("a.tmp"), QStringLiteral("b.tmp"), heldName,
        QStringLiteral("x.tmp"), QStringLiteral("y.tmp")};
    // Sizes rise from 10 in list order: a.tmp 10, b.tmp 11, m.tmp 12, x.tmp 13, y.tmp 14.
    for (int i = 0; i < names.size(); ++i)
        drives.MakeFile(QStringLiteral("C:\\Temp\\") + names[i], 10 + i);
    QFile held(drives.HostPath(QStringLiteral("C:\\Temp\\") + heldName));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // A file that vanishes between the search and its action is neither counted nor logged.
    drives.MakeFile(QStringLiteral("C:\\Temp\\gone.tmp"), 1000);
    // Removed when the first file is counted, after the search has listed gone.tmp but before any
    // action reaches it.
    view.OnFileCount = [&](qint32 count) {
        if (count == 1)
            QFile::remove(drives.HostPath(QStringLiteral("C:\\Temp\\gone.tmp")));
    };
    rows.Types = {Type(QStringLiteral("Recycled"), 0, QStringLiteral("C:\\Temp"))};

    // A real run, so files are moved and the clean-up log is written.
    const auto summary = Run(false);
    ASSERT_TRUE(summary);
    // Although the files go in one batch at the end of the type, the log keeps search order. The
    // held file's ERR line and reason stand in place, and x.tmp and y.tmp after it show that the
    // rest was retried; the log ends with two empty lines.
    EXPECT_EQ(Log(false),
        QStringList({Stars, QStringLiteral("Tidax 2013 Log - <date>"), Stars,
            QStringLiteral("\"Recycled\" files have been sent to Recycle Bin"), Dashes,
            QStringLiteral("\tC:\\Temp\\a.tmp"), QStringLiteral("\tC:\\Temp\\b.tmp"),
            QStringLiteral("ERR\tC:\\Temp\\") + heldName,
            QStringLiteral("\t* The process cannot access the file because it is being used by "
                           "another process"),
            QStringLiteral("\tC:\\Temp\\x.tmp"), QStringLiteral("\tC:\\Temp\\y.tmp"), Stars,
            QStringLiteral("Tidax 2013 finished at <time>"),
            QStringLiteral("Processed 1 junk file types and removed 4 junk files."),
            QStringLiteral("TOTAL: 48 bytes  (files may occupy more space on disk)"), Stars,
            QString(), QString()}));
    EXPECT_EQ(run.CleanErr, 1);
    EXPECT_EQ(run.CleanSum, 4);
    // 48 = 10 + 11 + 13 + 14: the held file's 12 bytes are taken back after the failure, and
    // gone.tmp's 1000 bytes are never added.
    EXPECT_EQ(run.CleanSize, 10 + 11 + 13 + 14) << "the failed file's size is taken back";
    EXPECT_EQ(view.FileCount, 4);
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\") + heldName)));
    for (const QString& name : {QStringLiteral("a.tmp"), QStringLiteral("y.tmp")}) {
        EXPECT_FALSE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\") + name)));
#ifndef Q_OS_WIN
        // Wine sends the Recycle Bin to the desktop's trash, out of this process's sight.
        EXPECT_TRUE(QFile::exists(TrashFolder() + QStringLiteral("/files/") + name))
            << name.toStdString();
        EXPECT_TRUE(QFile::exists(
            TrashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")))
            << name.toStdString();
#endif
    }
    EXPECT_EQ(summary->Text,
        QStringLiteral("Tidax 2013 processed 1 junk file types and removed 4 junk files. 1 files "
                       "could not be removed. Check the log for details.\r\nWhen all of these "
                       "files are permanently deleted, you will realize a savings of at least 48 "
                       "bytes"));
}

TEST_F(CleanupRunTest, RecycleBufferIsFlushedBeforeTheNameThatWouldPass8190Units)
{
    // Forty paths of 200 units and one of 150 take exactly 8190 units with their zeros but the
    // last; the next name does not fit.
    QStringList paths;
    // C:\Temp\p00 is 11 units; padding with x to 196 and adding .tmp makes each of these 200.
    for (int i = 0; i < 40; ++i)
        paths << QStringLiteral("C:\\Temp\\p%1")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .leftJustified(196, u'x')
                + QStringLiteral(".tmp");
    // Padded to 146, plus .tmp, this gives 150 units; 40 × (200 + 1) + 150 = 8190.
    paths << QStringLiteral("C:\\Temp\\p40").leftJustified(146, u'x') + QStringLiteral(".tmp");
    // A short 42nd name would push the list past 8190 units, so it has to start a new batch.
    paths << QStringLiteral("C:\\Temp\\p41.tmp");
    qsizetype units = 0;
    for (int i = 0; i < 41; ++i)
        units += paths[i].size() + (i < 40 ? 1 : 0);
    ASSERT_EQ(units, 8190);
    for (const QString& path : paths)
        drives.MakeFile(path, 1);

    // Checked when each count is first shown; the flushes show the count again later.
    std::atomic<bool> firstStillThereAt41 = false, batchGoneAt42 = false, lastThereAt42 = false;
    std::atomic<bool> seen41 = false, seen42 = false;
    // At count 41 all 41 long names fit, so nothing has been sent yet. At count 42 the full batch
    // must already be gone and the 42nd name must still be in place.
    view.OnFileCount = [&](qint32 count) {
        if (count == 41 && !seen41.exchange(true))
            firstStillThereAt41 = QFile::exists(drives.HostPath(paths[0]));
        if (count == 42 && !seen42.exchange(true)) {
            batchGoneAt42 = !QFile::exists(drives.HostPath(paths[0]))
                && !QFile::exists(drives.HostPath(paths[40]));
            lastThereAt42 = QFile::exists(drives.HostPath(paths[41]));
        }
    };
    rows.Types = {Type(QStringLiteral("Long names"), 0, QStringLiteral("C:\\Temp"))};

    // A real run, since test mode sends nothing to the Recycle Bin.
    ASSERT_TRUE(Run(false));
    EXPECT_TRUE(firstStillThereAt41) << "flushed although the names fitted";
    EXPECT_TRUE(batchGoneAt42) << "the full buffer was not sent before the next name";
    EXPECT_TRUE(lastThereAt42);
    const QStringList log = Log(false);
    const qsizetype first = log.indexOf(QStringLiteral("\t") + paths[0]);
    ASSERT_GE(first, 0);
    QStringList expected;
    for (const QString& path : paths)
        expected << QStringLiteral("\t") + path;
    // All 42 paths are logged in search order across the two batches.
    EXPECT_EQ(log.mid(first, 42), expected);
    EXPECT_EQ(run.CleanSum, 42);
}

TEST_F(CleanupRunTest, HoldingFolderMoveReplacesAReadOnlyOldCopy)
{
    const QString source = drives.MakeFile(QStringLiteral("C:\\Temp\\sub\\a.tmp"), 7);
    // The holding folder keeps the source's path under a folder at the drive root, so sub\a.tmp
    // lands in the same relative place; the old copy there is made read-only.
    const QString old = drives.MakeFile(QStringLiteral("C:\\Tidax$$$.$$$\\Temp\\sub\\a.tmp"), 3);
    QFile::setPermissions(old, QFileDevice::ReadOwner);
    rows.Types = {Type(QStringLiteral("Held"), 1, QStringLiteral("C:\\Temp"))};

    const auto summary = Run(false);
    ASSERT_TRUE(summary);
    EXPECT_FALSE(QFile::exists(source));
    // A size of 7 shows that the new file replaced the read-only 3-byte copy.
    EXPECT_EQ(QFileInfo(old).size(), 7);
    EXPECT_TRUE(Log(false).contains(QStringLiteral("\tC:\\Temp\\sub\\a.tmp")));
    EXPECT_EQ(run.NonPermSum, 1);
    EXPECT_EQ(run.CleanErr, 0);
}

TEST_F(CleanupRunTest, DeletingAReadOnlyFileFailsAndTheRunGoesOn)
{
    const QString locked = drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 5);
    // Read-only for owner and group makes the permanent delete fail with access denied.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QString good = drives.MakeFile(QStringLiteral("C:\\Temp\\b.tmp"), 6);
    rows.Types = {Type(QStringLiteral("Gone for good"), 2, QStringLiteral("C:\\Temp"))};

    ASSERT_TRUE(Run(false));
    QStringList log = Log(false);
    // Items 5 to 7 follow the header's three lines, the heading and the rule: the error line, its
    // reason, then b.tmp.
    EXPECT_EQ(log.mid(5, 3),
        QStringList({QStringLiteral("ERR\tC:\\Temp\\a.tmp"),
            QStringLiteral("\t* ") + SysErrorMessage(ErrorAccessDenied),
            QStringLiteral("\tC:\\Temp\\b.tmp")}));
    EXPECT_TRUE(QFile::exists(locked));
    EXPECT_FALSE(QFile::exists(good));

    // The clean-up log grows: a second run that removes nothing has no TOTAL line.
    const auto second = Run(false);
    ASSERT_TRUE(second);
    log = Log(false);
    EXPECT_EQ(log.count(QStringLiteral("Tidax 2013 Log - <date>")), 2);
    EXPECT_EQ(log.count(QStringLiteral("ERR\tC:\\Temp\\a.tmp")), 2);
    // The last six lines are the footer without a TOTAL line, the closing rule and two empty
    // lines.
    EXPECT_EQ(log.mid(log.size() - 6),
        QStringList({Stars, QStringLiteral("Tidax 2013 finished at <time>"),
            QStringLiteral("Processed 1 junk file types and removed 0 junk files."), Stars,
            QString(), QString()}));
    // With nothing removed, the savings sentence is left out of the summary.
    EXPECT_EQ(second->Text,
        QStringLiteral("Tidax 2013 processed 1 junk file types and removed 0 junk files. 1 files "
                       "could not be removed. Check the log for details."));
}

// The summary of one small run per case, with its question and help topic.
TEST_F(CleanupRunTest, SummaryTexts)
{
    struct TCase {
        const char* Name;
        bool TestMode;
        qint32 Method;
        bool WithFile;
        const char* Text;
        int HelpTopic;
    };
    // Help topic 14 goes with every test run and 13 with every real run, whether or not a file was
    // found.
    const TCase cases[] = {
        {"test run finding a file", true, 0, true,
            "Tidax 2013 tested 1 junk file types and found 1 junk files.\r\nIf all of these files "
            "were permanently deleted, you would realize a savings of at least 100 bytes.",
            14},
        {"test run finding nothing", true, 0, false,
            "Tidax 2013 tested 1 junk file types and found 0 junk files.", 14},
        {"real run deleting permanently", false, 2, true,
            "Tidax 2013 processed 1 junk file types and removed 1 junk files.\r\nBy permanently "
            "deleting these files you have realized a savings of at least 100 bytes",
            13},
        {"real run to the holding folder", false, 1, true,
            "Tidax 2013 processed 1 junk file types and removed 1 junk files.\r\nWhen all of these "
            "files are permanently deleted, you will realize a savings of at least 100 bytes",
            13},
        {"real run removing nothing", false, 2, false,
            "Tidax 2013 processed 1 junk file types and removed 0 junk files.", 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drive D's host folder is made fresh for each case, so a file left by one case never
        // reaches the next.
        QDir(drives.HostFolder(u'D')).removeRecursively();
        QDir().mkpath(drives.HostFolder(u'D'));
        drives.MakeFolder(QStringLiteral("D:\\Temp"));
        if (c.WithFile)
            drives.MakeFile(QStringLiteral("D:\\Temp\\a.tmp"), 100);
        rows.Types = {Type(QStringLiteral("One"), c.Method, QStringLiteral("D:\\Temp"))};
        const auto summary = Run(c.TestMode);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(summary->HelpTopic, c.HelpTopic);
        EXPECT_EQ(summary->Question,
            c.TestMode ? QStringLiteral("Do you want to view the test log?")
                       : QStringLiteral("Do you want to view the log file?"));
        // MessageText joins the text and the question with a blank line between them.
        EXPECT_EQ(summary->MessageText(), summary->Text + "\r\n\r\n" + summary->Question);
    }
}

TEST(CleanupRunLogTimes, LongDateTwoSpacesAndTwelveHourClock)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate date(2012, 9, 9);
    const struct {
        QTime Time;
        const char* Text;
    } cases[] = {
        {QTime(15, 4, 5), "Sunday, September 9, 2012  03:04:05 pm"},
        {QTime(0, 0, 0), "Sunday, September 9, 2012  12:00:00 am"},
        {QTime(12, 30, 59), "Sunday, September 9, 2012  12:30:59 pm"},
        {QTime(11, 59, 59), "Sunday, September 9, 2012  11:59:59 am"},
        {QTime(9, 5, 7), "Sunday, September 9, 2012  09:05:07 am"},
    };
    // Midnight shows as 12 am and noon as 12 pm, hours are zero-padded, and two spaces separate
    // the long date from the time.
    for (const auto& c : cases)
        EXPECT_EQ(TCleanupRun::LogDateTime(QDateTime(date, c.Time)), QString::fromLatin1(c.Text));
}

TEST(CleanupRunStatistics, LineOfOneDrive)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    constexpr qint64 MB = 1048576, GB = 1073741824;
    struct TCase {
        const char* Name;
        int Drive;
        OneBinInfo Info;
        const char* Line;
    };
    const TCase cases[] = {
        {"fits", 3, {.BinPercent = 5, .BinSize = 2 * MB, .BinReq = 0, .DrvSize = 40 * MB},
            "d:\\      0 bytes, Size:  2,048.00 KB (05%)"},
        {"too small", 2, {.BinPercent = 10, .BinSize = MB, .BinReq = 2 * MB, .DrvSize = 100 * GB},
            "c:\\  2,048.00 KB, Size:  1,024.00 KB (10%) *ERROR* (01%)"},
        {"needs a whole share", 4, {.BinPercent = 10, .BinSize = 10, .BinReq = 150, .DrvSize = 100},
            "e:\\    150 bytes, Size:     10 bytes (10%) *ERROR* (151%)"},
        {"size unknown", 25, {.BinPercent = 100, .BinSize = 0, .BinReq = 1, .DrvSize = -1},
            "z:\\      1 bytes, Size:      0 bytes (100%) *ERROR* (??%)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCleanupRun::StatisticsLine(c.Drive, c.Info), QString::fromLatin1(c.Line))
            << c.Name;
}

TEST_F(CleanupRunTest, TestLogEndsWithStatisticsOfRegisteredLocalDrives)
{
    constexpr qint64 MB = 1048576, GB = 1073741824;
    // C needs 2 MB in a 1 MB bin. D's file goes to the holding folder, so D's bin needs nothing. E
    // is not local and has no bin, so it gets no line.
    abi.DrivesInfo['C' - 'A'] = {.HasBin = true,
        .InReg = true,
        .Local = true,
        .BinPercent = 10,
        .BinSize = MB,
        .DrvSize = 100 * GB};
    abi.DrivesInfo['D' - 'A'] = {.HasBin = true,
        .InReg = true,
        .Local = true,
        .BinPercent = 10,
        .BinSize = MB,
        .DrvSize = 10 * MB};
    abi.DrivesInfo['E' - 'A'] = {.InReg = true, .Local = false, .BinSize = MB};
    drives.MakeFile(QStringLiteral("C:\\big.iso"), 2 * MB);
    drives.MakeFile(QStringLiteral("D:\\held.tmp"), 3 * MB);
    rows.Types = {Type(QStringLiteral("Big"), 0, QStringLiteral("C:\\"), {QStringLiteral("*.iso")}),
        Type(QStringLiteral("Held"), 1, QStringLiteral("D:\\"))};

    const auto summary = Run(true);
    ASSERT_TRUE(summary);
    const QStringList log = Log(true);
    EXPECT_EQ(log.mid(log.size() - 4),
        QStringList({QStringLiteral("Recycle Bin statistics:"),
            QStringLiteral("c:\\  2,048.00 KB, Size:  1,024.00 KB (10%) *ERROR* (01%)"),
            QStringLiteral("d:\\      0 bytes, Size:  1,024.00 KB (10%)"), Stars}));
    // One drive with too small a bin turns the summary into a warning with help topic 12 and adds
    // the warning paragraph.
    EXPECT_TRUE(summary->Warning);
    EXPECT_EQ(summary->HelpTopic, 12);
    EXPECT_TRUE(summary->Text.endsWith(
        QStringLiteral("\r\n\r\nWARNING: The Recycle Bin is set too small on at least one of your "
                       "drives. If you were to clean up this set of junk file types, you would not "
                       "be able to restore all of the files that were sent to the Recycle "
                       "Bin.\r\n\r\nYou will find Recycle Bin statistics at the end of the test "
                       "log.")));
}

TEST_F(CleanupRunTest, StatisticsFromTheRegistryExport)
{
    // The settings key names drive C; its share is the default 10 percent of the mapped drive.
    const QString path = RegistryExportPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A minimal registry export: the version line, a blank line, the key, and one value named C.
    file.write("Windows Registry Editor Version 5.00\r\n\r\n[");
    file.write(BitBucketKeyPath);
    file.write("]\r\n\"C\"=dword:00000001\r\n");
    file.close();
    // ForgetBinReading drops any earlier reading so that the check reads this file. It is called
    // again after removal so that later tests do not see this file.
    ForgetBinReading();
    TRecycleBinCheck check;
    EXPECT_FALSE(check.RecycleBinProblem());
    QFile::remove(path);
    ForgetBinReading();
    const OneBinInfo& c = check.abi.DrivesInfo['C' - 'A'];
    ASSERT_TRUE(c.InReg && c.Local && c.DrvSize > 0);
    // The default 10 percent is computed in two parts: 1,000,050 bytes give 10,000 × 10 + 50 × 10
    // / 100 = 100,005.
    EXPECT_EQ(c.BinSize, c.DrvSize / 100 * 10 + c.DrvSize % 100 * 10 / 100);

    drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 1234);
    rows.Types = {Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp"))};
    // A separate run built on the check's bin info rather than the fixture's abi; its Start takes
    // no error text.
    TCleanupRun registryRun(rows, view, check.abi, dataFolder.path());
    view.Summary.reset();
    ASSERT_TRUE(registryRun.Start(true, nullptr));
    ASSERT_TRUE(WaitFor([&] { return view.Summary.has_value(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList log = Log(true);
    // 1,234 bytes is shown in bytes, and the bin size is right-aligned in 12 columns.
    EXPECT_EQ(log.mid(log.size() - 3),
        QStringList({QStringLiteral("Recycle Bin statistics:"),
            QStringLiteral("c:\\  1,234 bytes, Size: %1 (10%)")
                .arg(FormatSize(c.BinSize).rightJustified(12)),
            Stars}));
}

// Windows has no per-process limit on the size of a file to stand in for a full disk.
#ifndef Q_OS_WIN
TEST_F(CleanupRunTest, LogThatCannotBeWrittenEndsTheRunWithoutTouchingFiles)
{
    const QString file = drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 5);
    rows.Types = {Type(QStringLiteral("Delete"), 2, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Delete again"), 2, QStringLiteral("C:\\Temp"))};

    // A log on a full disk: it opens, but every write fails (here: no file may grow).
    std::optional<TFileSizeLimit> full;
    // The limit applies only once the run has started, after the log has been opened.
    view.OnRunStarted = [&] { full.emplace(0); };
    const auto summary = Run(false);
    full.reset();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->LogFailure.isEmpty());
    EXPECT_FALSE(summary->Stopped);
    // The run ends within the first type, which is still counted, and deletes nothing because its
    // log line could not be written first.
    EXPECT_EQ(summary->CleanedTypes, 1);
    EXPECT_TRUE(QFile::exists(file)) << "a file was deleted that the log could not record";
}
#endif

TEST_F(CleanupRunTest, LogThatCannotBeOpenedStartsNothing)
{
    drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 5);
    rows.Types = {Type(QStringLiteral("Delete"), 2, QStringLiteral("C:\\Temp"))};
    // A folder bearing the log's name makes opening the log fail.
    ASSERT_TRUE(QDir(dataFolder.path()).mkdir(TCleanupRun::LogName()));
    const int started = view.Started;
    QString error;
    EXPECT_FALSE(run.Start(false, &error));
    EXPECT_TRUE(error.contains(TCleanupRun::LogName())) << error.toStdString();
    // An unchanged Started count shows the view was never told a run began.
    EXPECT_EQ(view.Started, started);
    EXPECT_FALSE(run.IsActive());
}

} // namespace
