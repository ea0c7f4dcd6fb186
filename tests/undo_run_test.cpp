/*
 * Checks that undoing a clean-up run puts files back as they were, whether they went to the trash,
 * to the holding folder or across file systems. Each test makes files on the mapped drives C and D
 * with Make, gives the fake rows clean-up types and does a real run with RealRun. It then undoes
 * that run through Undo or a TUndoRun of its own, and checks the summary, the journal, the log and
 * the file trees. Fingerprint compares the trees before and after, so a put-back must keep
 * contents, mode and modification time. The fixture empties the desktop trash before and after
 * each test, and RealRun must come first, since Undo finds its journal in the data folder the run
 * wrote to.
 */
#include "app/core/CleanupRun.h"
#include "app/core/RecycleBin.h"
#include "app/core/UndoRun.h"
#include "platform/FolderLock.h"
#include "platform/MountTable.h"
#include "support/FileBytes.h"
#include "support/MappedDrives.h"
#include "support/RunFixtures.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The method of the types whose files go to the Recycle Bin. Under Wine the bin is the desktop's
// trash, out of this process's sight and reach: there the holding folder takes its place.
#ifdef Q_OS_WIN
constexpr qint32 kRecycled = 1;
#else
constexpr qint32 kRecycled = 0;
#endif

// Builds a checked type with one folder and one file spec. In these tests, method 1 sends files to
// the holding folder under D:\Tidax$$$.$$$ and method 2 deletes them for good.
TJunkFileObj Type(const QString& name, qint32 method, const QString& folder, const QString& spec)
{
    TJunkFileObj type;
    type.SetTypName(name);
    type.SetBacktype(method);
    type.SetDirs({{folder, 0}});
    type.SetDeletes({spec});
    type.SetIsChecked(true);
    return type;
}

// An entry's kind and what a put-back must keep of it: its attributes and, for a file, its
// modification time to the 100 ns on Windows; its mode and time to the nanosecond elsewhere.
QString EntryStamp(const QString& path, bool* isFile)
{
#ifdef Q_OS_WIN
    // The file's time is kept as the raw high and low FILETIME words, so two stamps are equal only
    // if the ticks match exactly.
    WIN32_FILE_ATTRIBUTE_DATA data {};
    GetFileAttributesExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
        GetFileExInfoStandard, &data);
    *isFile = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The attributes are written in hex, so a lost read-only or hidden bit changes the stamp.
    QString stamp = QString::number(data.dwFileAttributes, 16);
    if (*isFile)
        stamp += QStringLiteral(" %1.%2")
                     .arg(data.ftLastWriteTime.dwHighDateTime)
                     .arg(data.ftLastWriteTime.dwLowDateTime);
#else
    // lstat stamps a link itself rather than its target; a link is not S_ISREG, so it gets neither
    // a time nor a digest.
    struct stat st { };
    ::lstat(QFile::encodeName(path).constData(), &st);
    *isFile = S_ISREG(st.st_mode);
    // The octal mode includes the type bits, so a file that comes back as a folder, or with other
    // permissions, shows up as a difference.
    QString stamp = QString::number(st.st_mode, 8);
    if (*isFile)
        stamp += QStringLiteral(" %1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
#endif
    return stamp;
}

// Every entry below a folder with its stamp, and a file with a digest of its contents.
QStringList Fingerprint(const QString& folder)
{
    QStringList lines;
    // Hidden and System are included so dot-files and hidden entries count as well.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool isFile = false;
        // The folder prefix is cut off, leaving a relative path such as "/Temp/a.tmp". A folder
        // has no time in its stamp, because its time changes as entries leave and come back.
        QString line = path.mid(folder.size()) + u' ' + EntryStamp(path, &isFile);
        if (isFile)
            line += u' '
                + QString::fromLatin1(
                    QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
        lines << line;
    }
    // Iteration order is not fixed, so the lines are sorted to let two fingerprints compare equal
    // line by line.
    lines.sort();
    return lines;
}

QStringList EntriesOf(const QString& folder)
{
    // Returns only names, sorted, so results compare directly with literal lists.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class UndoRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes number formatting, so the size in the undo question reads "68.37 KB".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A leftover trash would upset the counts of files and info entries that the tests check.
        QDir(TrashFolder()).removeRecursively();
    }
    void TearDown() override { QDir(TrashFolder()).removeRecursively(); }

    static QString TrashFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash");
    }

    // A file with its own contents, mode and an old modification time, so that a copy made in
    // place of a move would show.
    QString Make(const QString& windowsPath, const QByteArray& contents, int mode = 0644)
    {
        // Writing happens before the chmod below, so a read-only mode such as 0444 cannot block
        // it.
        const QString host = drives.MakeFile(windowsPath, 0);
        WriteAll(host, contents);
#ifdef Q_OS_WIN
        // Of the mode only the owner's write permission has a Windows form: the read-only
        // attribute.
        const std::wstring native = QDir::toNativeSeparators(host).toStdWString();
        const HANDLE file = CreateFileW(native.c_str(), FILE_WRITE_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        // The time the Linux case sets, in 100 ns ticks since 1601 with the last tick kept.
        constexpr quint64 ticks = 1400000000ull * 10000000 + 9876543 + 116444736000000000ull;
        // A FILETIME holds the low 32 bits first, then the high 32 bits.
        const FILETIME written {DWORD(ticks), DWORD(ticks >> 32)};
        EXPECT_TRUE(file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &written));
        CloseHandle(file);
        // 0600 and 0644 stay writable, while 0444 has no owner write bit and becomes read-only.
        if (!(mode & 0200))
            SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY);
#else
        const QByteArray bytes = QFile::encodeName(host);
        // utimensat takes the access time first and then the modification time. Only the
        // modification time, 1400000000.987654321, goes into the stamp.
        const struct timespec times[2] = {{1500000000, 123456789}, {1400000000, 987654321}};
        ::utimensat(AT_FDCWD, bytes.constData(), times, 0);
        ::chmod(bytes.constData(), mode);
#endif
        return host;
    }

    void RealRun()
    {
        QString error;
        // Returns on the first failure, so no test goes on to undo a run that never happened.
        ASSERT_TRUE(run.Start(false, &error)) << error.toStdString();
        ASSERT_TRUE(WaitFor([&] { return view.Summary.has_value(); }));
        // Objects the run scheduled for deletion are destroyed here, before the test touches the
        // files.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears the summary again so the view is as it was before the run.
        view.Summary.reset();
    }

    TUndoSummary Undo(bool dryRun = false)
    {
        // A fresh TUndoRun for each call, so no state carries over from one undo to the next.
        // EXPECT is used because gtest's ASSERT cannot return from a function that returns a
        // value.
        TUndoRun undo(dataFolder.path());
        TUndoSummary summary;
        QString error;
        EXPECT_TRUE(
            undo.Run(TRunJournal::Find(dataFolder.path(), QString()), dryRun, &summary, &error))
            << error.toStdString();
        return summary;
    }

    TUndoOutcome OutcomeOf(const TUndoSummary& summary, const QString& windowsPath)
    {
        for (const TUndoFile& file : summary.Files) {
            if (file.WindowsPath == windowsPath)
                return file.Outcome;
        }
        // A path missing from the summary fails the test. The Failed value returned then matches
        // none of the outcomes the tests expect.
        ADD_FAILURE() << "not tried: " << windowsPath.toStdString();
        return TUndoOutcome::Failed;
    }

    // The files of C:\Temp a run sent away and that are still there: in the trash, or in the
    // holding folder where it takes the bin's place.
    QStringList Away() const
    {
#ifdef Q_OS_WIN
        // On Windows the held C:\Temp files are the ones moved under the holding folder on C:.
        return EntriesOf(drives.HostPath(QStringLiteral("C:\\Tidax$$$.$$$\\Temp")));
#else
        return EntriesOf(TrashFolder() + QStringLiteral("/files"));
#endif
    }

    QStringList Log() const
    {
        // The log's lines end in CRLF, so splitting on that leaves no stray carriage returns.
        return QString::fromLocal8Bit(
            ReadAll(QDir(dataFolder.path()).filePath(TCleanupRun::LogName())))
            .split(QStringLiteral("\r\n"));
    }

    MappedDrives drives {'C', 'D'};
    QTemporaryDir dataFolder;
    FakeRows rows;
    FakeView view;
    AllBinInfo abi;
    // Members are built in the order they are declared, so the run is made after the rows, view,
    // bin info and data folder it is given.
    TCleanupRun run {rows, view, abi, dataFolder.path()};
};

TEST_F(UndoRunTest, EveryTrashedAndHeldFileComesBackByteForByteWithItsTimesAndMode)
{
    // Each file gets its own mode (0600, 0444, 0755 and so on), so a restored mode that came from
    // the wrong source would show.
    Make(QStringLiteral("C:\\Temp\\a.tmp"), "alpha", 0600);
    Make(QStringLiteral("C:\\Temp\\sub\\deeper\\b.tmp"), QByteArray(70000, 'b'), 0444);
    Make(QStringLiteral("C:\\Temp\\keep.txt"), "stays");
    Make(QStringLiteral("D:\\Cache\\x.bak"), "xray", 0640);
    // An empty file must come back too. It adds 0 to the restorable bytes.
    Make(QStringLiteral("D:\\Cache\\deep\\y.bak"), "", 0755);
    // This file's type deletes it, so it cannot be put back and is dropped from the expected D
    // tree.
    Make(QStringLiteral("D:\\Logs\\z.log"), "gone for good");
    const QStringList beforeC = Fingerprint(drives.HostFolder(u'C'));
    const QStringList beforeD = Fingerprint(drives.HostFolder(u'D'));
    rows.Types = {Type(QStringLiteral("Temp"), kRecycled, QStringLiteral("C:\\Temp"),
                      QStringLiteral("*.tmp")),
        Type(QStringLiteral("Backups"), 1, QStringLiteral("D:\\Cache"), QStringLiteral("*.bak")),
        Type(QStringLiteral("Logs"), 2, QStringLiteral("D:\\Logs"), QStringLiteral("*.log"))};
    RealRun();
    ASSERT_FALSE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\a.tmp"))));
    // A held file keeps its path under the holding folder on its own drive.
    ASSERT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("D:\\Tidax$$$.$$$\\Cache\\x.bak"))));
#ifndef Q_OS_WIN
    // Only the two .tmp files reach the trash; keep.txt does not match *.tmp.
    ASSERT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")).size(), 2);
#endif
    // The folders the files left are gone too, and are made again.
    ASSERT_TRUE(QDir(drives.HostPath(QStringLiteral("C:\\Temp\\sub"))).removeRecursively());

    const TRunRecord record = TRunJournal::Read(TRunJournal::Find(dataFolder.path(), QString()));
    // Four files are restorable: a.tmp, b.tmp, x.bak and y.bak. The deleted z.log is not among
    // them.
    EXPECT_EQ(record.Restorable(), 4);
    // 5 + 70000 + 4 + 0 = 70009 bytes, the last 0 being the empty y.bak.
    EXPECT_EQ(record.RestorableBytes(), 5 + 70000 + 4);
    EXPECT_TRUE(record.Ended.isValid());
    // 70009 / 1024 = 68.368..., shown as 68.37 KB.
    EXPECT_TRUE(TUndoRun::Question(record).startsWith(
        QStringLiteral("Put back 4 files (68.37 KB) moved by the clean-up run of ")))
        << TUndoRun::Question(record).toStdString();

    // A dry run says what would happen and touches nothing.
    const QStringList logBefore = Log();
    const TUndoSummary dry = Undo(true);
    EXPECT_EQ(dry.Restored, 4);
    EXPECT_EQ(dry.NotRestored, 0);
#ifndef Q_OS_WIN
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")).size(), 2);
#endif
    // Neither the log nor the journal's undone count may change during a dry run.
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(TRunJournal::Read(record.JournalPath).Undone(), 0);

    const TUndoSummary summary = Undo();
    EXPECT_EQ(summary.Restored, 4);
    EXPECT_EQ(summary.RestoredBytes, 70009);
    EXPECT_EQ(summary.NotRestored, 0);
    // The one deleted file, z.log, is counted apart from the files put back.
    EXPECT_EQ(summary.Deleted, 1);
    EXPECT_TRUE(summary.Warnings.isEmpty());
    // Newest first.
    ASSERT_EQ(summary.Files.size(), 4u);
    // The D:\Cache type follows C:\Temp in the run, so its files come first in newest-first order.
    EXPECT_TRUE(summary.Files.front().WindowsPath.startsWith(QStringLiteral("D:\\Cache")));
    EXPECT_TRUE(summary.Files.back().WindowsPath.startsWith(QStringLiteral("C:\\Temp")));

    QStringList expectedD = beforeD;
    expectedD.removeIf([](const QString& line) { return line.contains(QStringLiteral("z.log")); });
    // The whole C tree matches, including C:\Temp\sub, which the undo made again after the test
    // removed it.
    EXPECT_EQ(Fingerprint(drives.HostFolder(u'C')), beforeC);
    EXPECT_EQ(Fingerprint(drives.HostFolder(u'D')), expectedD)
        << "nothing left in the holding folder";
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty());

    const QStringList log = Log();
    // lastIndexOf picks the undo's header, which is written after the run's own log.
    const qsizetype undoStart
        = log.lastIndexOf(QRegularExpression(QStringLiteral("Tidax 2013 Undo Log - .*")));
    ASSERT_GT(undoStart, 0);
    EXPECT_TRUE(log[undoStart + 2].startsWith(QStringLiteral("\"Clean-up run of ")));
    // The four put-back lines start four lines after the header. They are sorted here because the
    // undo writes them newest first.
    QStringList putBack = log.mid(undoStart + 4, 4);
    putBack.sort();
    EXPECT_EQ(putBack,
        QStringList(
            {QStringLiteral("\tC:\\Temp\\a.tmp"), QStringLiteral("\tC:\\Temp\\sub\\deeper\\b.tmp"),
                QStringLiteral("\tD:\\Cache\\deep\\y.bak"), QStringLiteral("\tD:\\Cache\\x.bak")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Put back 4 files; 0 files could not be put back.")));

    // Once back, a file is not tried again.
    const TUndoSummary again = Undo();
    EXPECT_EQ(again.Restored, 0);
    // All four are counted as already undone, and none is tried or listed.
    EXPECT_EQ(again.AlreadyUndone, 4);
    EXPECT_TRUE(again.Files.empty());
}

// Each file that cannot go back is reported and left where it is; the files after it still go
// back, and a later undo puts it back once the way is clear.
TEST_F(UndoRunTest, ATakenPlaceAFileGoneFromTheTrashAndAReplacedCopyAreLeftAndReported)
{
    if (kRecycled != 0)
        GTEST_SKIP() << "the Recycle Bin is the desktop's here, out of the test's reach";
    Make(QStringLiteral("C:\\Temp\\taken.tmp"), "original");
    Make(QStringLiteral("C:\\Temp\\emptied.tmp"), "emptied");
    Make(QStringLiteral("C:\\Temp\\good.tmp"), "good");
    Make(QStringLiteral("D:\\Cache\\swapped.bak"), "swapped");
    Make(QStringLiteral("D:\\Cache\\fine.bak"), "fine");
    rows.Types = {
        Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp"), QStringLiteral("*.tmp")),
        Type(QStringLiteral("Backups"), 1, QStringLiteral("D:\\Cache"), QStringLiteral("*.bak"))};
    RealRun();

    // A new file now stands where taken.tmp was, so that one cannot go back.
    const QString taken = Make(QStringLiteral("C:\\Temp\\taken.tmp"), "came back meanwhile");
    // Only the trashed file is removed; its entry in info stays.
    ASSERT_TRUE(QFile::remove(TrashFolder() + QStringLiteral("/files/emptied.tmp")));
    const QString held = drives.HostPath(QStringLiteral("D:\\Tidax$$$.$$$\\Cache\\swapped.bak"));
    // The held copy is replaced by a file with the same name but other contents, so the undo must
    // see the difference and leave it.
    ASSERT_TRUE(QFile::remove(held));
    WriteAll(held, "a stranger");

    const TUndoSummary summary = Undo();
    EXPECT_EQ(OutcomeOf(summary, QStringLiteral("C:\\Temp\\taken.tmp")), TUndoOutcome::PlaceTaken);
    EXPECT_EQ(OutcomeOf(summary, QStringLiteral("C:\\Temp\\emptied.tmp")), TUndoOutcome::Gone);
    EXPECT_EQ(OutcomeOf(summary, QStringLiteral("D:\\Cache\\swapped.bak")), TUndoOutcome::Replaced);
    EXPECT_EQ(OutcomeOf(summary, QStringLiteral("C:\\Temp\\good.tmp")), TUndoOutcome::Restored);
    EXPECT_EQ(OutcomeOf(summary, QStringLiteral("D:\\Cache\\fine.bak")), TUndoOutcome::Restored);
    EXPECT_EQ(summary.Restored, 2);
    // Three files are not restored: taken, emptied and swapped.
    EXPECT_EQ(summary.NotRestored, 3);
    EXPECT_EQ(ReadAll(taken), "came back meanwhile");
    EXPECT_EQ(ReadAll(held), "a stranger");
    EXPECT_FALSE(QFile::exists(drives.HostPath(QStringLiteral("D:\\Cache\\swapped.bak"))));
    EXPECT_EQ(ReadAll(drives.HostPath(QStringLiteral("C:\\Temp\\good.tmp"))), "good");
    // Of the trashed files, only taken.tmp stays, still with its info record, for a later try.
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")), QStringList({"taken.tmp"}));
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).contains("taken.tmp.trashinfo"));
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("ERR\tC:\\Temp\\taken.tmp")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("\t* A file of that name is in its place; it was left in the Recycle Bin")));
    EXPECT_TRUE(log.contains(QStringLiteral("\t* It is no longer in the Recycle Bin")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "\t* Another file has taken its name in the holding folder; it was left alone")));
    EXPECT_TRUE(summary.Text().contains(QStringLiteral("3 files could not be put back")));

    // With the way clear, the next undo puts back the original contents.
    ASSERT_TRUE(QFile::remove(taken));
    const TUndoSummary later = Undo();
    EXPECT_EQ(OutcomeOf(later, QStringLiteral("C:\\Temp\\taken.tmp")), TUndoOutcome::Restored);
    EXPECT_EQ(later.Restored, 1);
    EXPECT_EQ(ReadAll(taken), "original");
    // No info record is left, not even that of the file removed from files.
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty());
}

TEST_F(UndoRunTest, ADamagedJournalLineIsSkippedWithAWarningAndTheRestGoesBack)
{
    Make(QStringLiteral("C:\\Temp\\a.tmp"), "a");
    Make(QStringLiteral("C:\\Temp\\b.tmp"), "b");
    Make(QStringLiteral("C:\\Temp\\c.tmp"), "c");
    rows.Types = {Type(
        QStringLiteral("Temp"), kRecycled, QStringLiteral("C:\\Temp"), QStringLiteral("*.tmp"))};
    RealRun();
    const QString journal = TRunJournal::Find(dataFolder.path(), QString());
    // The b.tmp entry is expected on the third line. The ASSERT catches a change in the journal's
    // layout before the line is cut.
    QList<QByteArray> lines = ReadAll(journal).split('\n');
    ASSERT_TRUE(lines[2].contains("b.tmp"));
    // Cutting the last 20 bytes damages that line, so it can no longer be read.
    lines[2].chop(20);
    WriteAll(journal, lines.join('\n'));

    const TUndoSummary summary = Undo();
    EXPECT_EQ(summary.Restored, 2);
    ASSERT_EQ(summary.Warnings.size(), 1);
    EXPECT_TRUE(summary.Text().contains(QStringLiteral("1 damaged lines")));
    EXPECT_TRUE(Log().contains(QStringLiteral("\t* ") + summary.Warnings.first()));
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\a.tmp"))));
    EXPECT_TRUE(QFile::exists(drives.HostPath(QStringLiteral("C:\\Temp\\c.tmp"))));
    // The skipped file stays where the run sent it.
    EXPECT_EQ(Away(), QStringList({"b.tmp"}));
}

// A child that shares the undo's state up to its death is a fork, which Windows has not.
#ifndef Q_OS_WIN
// The worst moment for a crash: a file is back but its journal mark is not yet written. Run
// again, the undo finds it back, clears what it left and finishes the rest.
TEST_F(UndoRunTest, AnUndoThatCrashedIsFinishedByTheNextOne)
{
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"})
        Make(QStringLiteral("C:\\Temp\\") + QLatin1String(name), name);
    Make(QStringLiteral("D:\\Cache\\x.bak"), "x");
    rows.Types = {
        Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp"), QStringLiteral("*.tmp")),
        Type(QStringLiteral("Backups"), 1, QStringLiteral("D:\\Cache"), QStringLiteral("*.bak"))};
    RealRun();
    const QString journal = TRunJournal::Find(dataFolder.path(), QString());

    // The child does the undo and dies at the chosen moment; the parent then checks what was left
    // behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TUndoRun undo(dataFolder.path());
        int moved = 0;
        undo.BetweenMoveAndRecord = [&] {
            // On the third move the child leaves with _exit, which skips destructors and any
            // flushing, so the journal mark for that file is never written.
            if (++moved == 3)
                ::_exit(0);
        };
        TUndoSummary summary;
        QString error;
        undo.Run(journal, false, &summary, &error);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the undo did not crash";
    // Two moves were marked, and the third file is back but unmarked.
    EXPECT_EQ(TRunJournal::Read(journal).Undone(), 2);
    // The third file is back, its record still in the trash.
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/files")).size(), 2);
    EXPECT_EQ(EntriesOf(TrashFolder() + QStringLiteral("/info")).size(), 3);

    const TUndoSummary summary = Undo();
    EXPECT_EQ(summary.AlreadyUndone, 2);
    // The three remaining files count as restored, including the one already back from the crash,
    // whose leftover record is cleared.
    EXPECT_EQ(summary.Restored, 3);
    EXPECT_EQ(summary.NotRestored, 0);
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"})
        EXPECT_EQ(ReadAll(drives.HostPath(QStringLiteral("C:\\Temp\\") + QLatin1String(name))),
            QByteArray(name));
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(EntriesOf(TrashFolder() + QStringLiteral("/info")).isEmpty());
    EXPECT_EQ(TRunJournal::Read(journal).Restorable(), 0);
    // The finished journal has nothing left to restore and gives no warnings.
    EXPECT_TRUE(TRunJournal::Read(journal).Warnings.isEmpty());
}
#endif

TEST_F(UndoRunTest, AnUndoWaitsForNoRunAndAStopLeavesTheRestForLater)
{
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp"})
        Make(QStringLiteral("C:\\Temp\\") + QLatin1String(name), name);
    rows.Types = {Type(
        QStringLiteral("Temp"), kRecycled, QStringLiteral("C:\\Temp"), QStringLiteral("*.tmp"))};
    RealRun();
    const QString journal = TRunJournal::Find(dataFolder.path(), QString());

    TUndoRun undo(dataFolder.path());
    TUndoSummary summary;
    QString error;
    {
        // Holding the folder lock as a clean-up run makes the undo refuse at once. It returns
        // false with the message for a run in progress and moves nothing.
        const TFolderLock::TAttempt held
            = TFolderLock::Take(dataFolder.path(), TFolderLock::TKind::CleanupRun);
        ASSERT_TRUE(held.Lock);
        EXPECT_FALSE(undo.Run(journal, false, &summary, &error));
        EXPECT_EQ(error, TCleanupRun::RunInProgressMessage(dataFolder.path()));
        EXPECT_EQ(Away().size(), 3);
    }

    // Asks to stop once the first file is back, so exactly one file is restored.
    undo.OnProgress = [&](int done, int) {
        if (done == 1)
            undo.StopRequested = true;
    };
    // A stopped undo still returns true; the stop is reported in the summary and the log.
    ASSERT_TRUE(undo.Run(journal, false, &summary, &error)) << error.toStdString();
    EXPECT_TRUE(summary.Stopped);
    EXPECT_EQ(summary.Restored, 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("**** PROCESSING HALTED BY USER ****")));
    // A later undo picks up the two files the stop left.
    EXPECT_EQ(Undo().Restored, 2);
    EXPECT_TRUE(Away().isEmpty());
}

// Mounts are Linux's.
#ifndef Q_OS_WIN
// A tmpfs over drive D: files there go to the trash at its top, and a tmpfs over C:\Mnt makes
// the holding folder (on C:) another file system, so the move there and back is a copy.
// Mounting needs root; without it the case is skipped.
TEST_F(UndoRunTest, FilesOnOtherFileSystemsComeBackFromTheirTrashAndFromACopy)
{
    // Skipped unless the process runs as root, since only root can mount here.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QByteArray top = QFile::encodeName(drives.HostFolder(u'D'));
    const QByteArray mounted = QFile::encodeName(drives.MakeFolder(QStringLiteral("C:\\Mnt")));
    if (::mount("tidax-undo-test", top.constData(), "tmpfs", 0, "mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // A shared_ptr given a null pointer still calls its deleter, so the mounts are detached and
    // the table reloaded however the test ends. They are removed in reverse order of mounting.
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        ::umount2(mounted.constData(), MNT_DETACH);
        ::umount2(top.constData(), MNT_DETACH);
        TMountTable::ReloadHost();
    });
    ASSERT_EQ(::mount("tidax-undo-test", mounted.constData(), "tmpfs", 0, "mode=0755"), 0);
    // The mount table is reloaded so the code sees both new mounts as separate file systems.
    TMountTable::ReloadHost();
    // The files are made after the mounts, so they live on the tmpfs.
    Make(QStringLiteral("D:\\Temp\\a.tmp"), "on its own device", 0600);
    Make(QStringLiteral("C:\\Mnt\\Cache\\x.bak"), QByteArray(100000, 'x'), 0640);
    const QStringList beforeC = Fingerprint(drives.HostFolder(u'C'));
    const QStringList beforeD = Fingerprint(drives.HostFolder(u'D'));
    rows.Types
        = {Type(QStringLiteral("Temp"), 0, QStringLiteral("D:\\Temp"), QStringLiteral("*.tmp")),
            Type(QStringLiteral("Backups"), 1, QStringLiteral("C:\\Mnt"), QStringLiteral("*.bak"))};
    RealRun();
    const TRunRecord record = TRunJournal::Read(TRunJournal::Find(dataFolder.path(), QString()));
    ASSERT_EQ(record.Restorable(), 2);
    // The D file went to the trash at the top of its own mount, named .Trash- with the user id, as
    // in the freedesktop trash rules.
    EXPECT_EQ(record.Entries[0].TrashFolder, top + "/.Trash-" + QByteArray::number(::getuid()));

    const TUndoSummary summary = Undo();
    EXPECT_EQ(summary.Restored, 2);
    EXPECT_EQ(Fingerprint(drives.HostFolder(u'C')), beforeC);
    // Only /Temp is compared, because the trash folder made at the top of D stays, though empty.
    EXPECT_EQ(Fingerprint(drives.HostFolder(u'D')).filter(QStringLiteral("/Temp")),
        beforeD.filter(QStringLiteral("/Temp")));
    const QString ownTrash = QFile::decodeName(record.Entries[0].TrashFolder);
    EXPECT_TRUE(EntriesOf(ownTrash + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(EntriesOf(ownTrash + QStringLiteral("/info")).isEmpty());
}
#endif

} // namespace
