#include "app/core/CleanupRun.h"

#include "app/core/HelpTopics.h"
#include "model/CleanupMethod.h"

#include "app/core/StopEventNames.h"
#include "common/ProgramFolder.h"
#include "common/allfuncs.h"
#include "engine/FileInHand.h"
#include "engine/HoldingFolder.h"
#include "engine/JunkDelThread.h"
#include "engine/ProtectedPlaces.h"
#include "platform/ErrorCodes.h"
#include "platform/FileOperations.h"
#include "platform/FolderLock.h"
#include "platform/TidaxError.h"
#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <optional>

namespace {

const QString kStars(60, u'*');
const QString kDashes(60, u'-');

// An integer with at least two digits, zero-padded, as printf's "%.02d" writes it.
QString TwoDigits(qint64 value)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(2, u'0');
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString MethodPhrase(qint32 method)
{
    const TCleanupMethodWords* words = CleanupMethodWords(method);
    return words ? QString::fromLatin1(words->LogPhrase) : QString();
}

// The file an action is about: the search's own anchor when the worker hands the file over, so
// the action works inside the folder the walk opened; else (an action called directly) the
// path's folder opened now.
class TActionFile {
public:
    explicit TActionFile(const QString& S)
        : fInHand(TFileInHand::For(S))
    {
        if (!fInHand)
            fByPath.emplace(S);
    }
    const TFileAnchor& Anchor() const { return fInHand ? *fInHand : fByPath->Anchor(); }
    // 0, or why the file's folder cannot be reached.
    int Error() const
    {
        if (fInHand)
            return fInHand->IsValid() ? 0 : ErrorNotFound;
        return fByPath->Error();
    }

private:
    const TFileAnchor* fInHand;
    std::optional<TPathAnchor> fByPath;
};

// The key of the directory entry the test record knows a file by; empty when the path names no
// file that exists.
QByteArray EntryKey(const TActionFile& file)
{
    const TFileAnchor& anchor = file.Anchor();
    if (file.Error() != 0 || !AnchoredFileExists(anchor) || anchor.FolderInode == 0)
        return {};
    return QByteArray::number(anchor.FolderDevice) + ':' + QByteArray::number(anchor.FolderInode)
        + '/' + anchor.Name;
}

} // namespace

TCleanupRun::TCleanupRun(
    IJunkRows& rows, ICleanupView& view, AllBinInfo& abi, const QString& dataFolder)
    : fRows(rows)
    , fView(view)
    , fAbi(abi)
    , fDataFolder(dataFolder)
{
    // Whatever folder holds the logs, no search may take them.
    RegisterDataFolder(dataFolder);
}

// The owner keeps the run alive until the last worker's completion has run (the window waits
// for it before closing), so no worker can call back into a destroyed run.
TCleanupRun::~TCleanupRun() = default;

QString TCleanupRun::RunInProgressMessage(const QString& dataFolder)
{
    return QStringLiteral("Another clean-up run is in progress for this data folder (%1). Try "
                          "again when it has finished.")
        .arg(QDir::toNativeSeparators(dataFolder));
}

int TCleanupRun::NextTickedRow(int from) const
{
    int row = std::max(from, 0);
    while (row < fRows.RowCount() && !fRows.RowTicked(row))
        ++row;
    return row;
}

bool TCleanupRun::Start(bool testMode, QString* error)
{
    if (fActive)
        return false;
    const int first = NextTickedRow(0);
    if (first >= fRows.RowCount()) {
        if (error)
            *error = QStringLiteral("There are no enabled junk file types to process.");
        return false;
    }
    QDir().mkpath(fDataFolder);
    // Two real runs over one data folder would move and count each other's files; a test run
    // touches nothing and needs no lock.
    if (!testMode) {
        TFolderLock::TAttempt lock = TFolderLock::Take(fDataFolder, TFolderLock::TKind::CleanupRun);
        if (!lock.Lock) {
            if (error)
                *error = lock.Busy ? RunInProgressMessage(fDataFolder) : lock.Error;
            return false;
        }
        fRunLock = std::move(lock.Lock);
    }
    TestMode = testMode;
    const QString logPath = QDir(fDataFolder).filePath(testMode ? TestName() : LogName());
    QString reason;
    if (!fLog.Open(logPath, !testMode, &reason)) {
        fRunLock.reset();
        if (error)
            *error = QStringLiteral("The log file %1 cannot be opened: %2").arg(logPath, reason);
        return false;
    }
    if (testMode) {
        fAbi.ResetBinReq();
        TestList.clear();
        TestEntries.Clear();
    }
    fRecFiles.clear();
    fRecFilesPtr = 0;
    fRecFolders = 0;
    fSkippedFolders.clear();
    fActive = true;
    fView.RunStarted();

    fStopEvent = CreateNamedEvent(CleanupStopEventName());
    fStopEvent->Reset();
    const QDateTime started = QDateTime::currentDateTime();
    fLog.TryWriteLines({kStars,
        (testMode ? QStringLiteral("Tidax 2013 TEST Log - ") : QStringLiteral("Tidax 2013 Log - "))
            + LogDateTime(started),
        kStars});
    // Without its journal the run still cleans; it just cannot be undone in one step.
    if (QString journalError; !testMode && !fJournal.Open(fDataFolder, started, &journalError))
        fLog.TryWriteLines({QStringLiteral("The run journal cannot be written (%1); this run "
                                           "cannot be undone")
                                .arg(journalError)});
    CleanSum = NonPermSum = CleanErr = 0;
    CleanSize = 0;
    CleanedTypes = 1;
    fCleanIdx = first;
    fView.SelectRow(fCleanIdx);
    StartType(fCleanIdx, testMode);
    StartWorker();
    return true;
}

void TCleanupRun::StartType(int row, bool test)
{
    const QString caption = fRows.RowCaption(row);
    fView.ShowProgress((test ? QStringLiteral("Now testing ") : QStringLiteral("Now processing "))
        + caption + QStringLiteral("..."));
    CleanCountOne = 0;
    fView.ShowFileCount(0);
    const qint32 method = fRows.RowType(row).Backtype();
    fLog.TryWriteLines({QStringLiteral("\"") + caption
            + (test ? QStringLiteral("\" files would have been ")
                    : QStringLiteral("\" files have been "))
            + MethodPhrase(method),
        kDashes});
    CleanMethod = method;
}

void TCleanupRun::StartWorker()
{
    // Read anew for each type, by its first action, on the worker's thread: reading /proc can
    // take a while on a busy desktop, and a type that finds nothing needs none.
    fFilesInUse.reset();
    // The worker reads its own copy, so nothing the window does to its rows can reach it.
    fCurrentType = std::make_shared<TJunkFileObj>(fRows.RowType(fCleanIdx));
    TJDoFilType action;
    if (TestMode)
        action = [this](const QString& S, qint64 fSize) { TestOneFile(S, fSize); };
    else
        action = [this](const QString& S, qint64 fSize) { CleanOneFile(S, fSize); };
    fCurrentType->ActOnFiles(
        action, {}, [this](TJunkDelThread* Sender) { TypeDone(Sender); }, fStopEvent,
        ProgramFolderWindowsPath());
}

void TCleanupRun::TypeDone(TJunkDelThread* Sender)
{
    // Each protected place the search passed by is named once per run, so the user learns why
    // a folder was not cleaned.
    QStringList skipped;
    for (const QString& folder : std::as_const(Sender->fSkipped)) {
        if (!fSkippedFolders.contains(folder)) {
            fSkippedFolders.insert(folder);
            skipped << QStringLiteral("\tSkipped protected folder ") + LogText(folder);
        }
    }
    for (const QString& folder : std::as_const(Sender->fUnshowable)) {
        if (!fSkippedFolders.contains(folder)) {
            fSkippedFolders.insert(folder);
            skipped << QStringLiteral("\tSkipped folder ") + LogText(folder)
                    + QStringLiteral(": its name cannot be written as a Windows name");
        }
    }
    if (!skipped.isEmpty())
        fLog.TryWriteLines(skipped);
    if (!TestMode && CleanMethod == qint32(TCleanupMethod::RecycleBin)) {
        try {
            FlushRecycle();
        } catch (const TidaxError&) {
            // The log refused the lines; the run ends below with the failure.
        }
    }
    fCleanIdx = NextTickedRow(fCleanIdx + 1);
    const bool stopped = Sender->fStopped || fStopEvent->IsSet();
    // A log that refused its lines ends the run: nothing more could be recorded.
    const bool logFailed = !fLog.FailureText().isEmpty();
    if (!stopped && !logFailed && fCleanIdx < fRows.RowCount()) {
        ++CleanedTypes;
        fStopEvent->Reset();
        fView.SelectRow(fCleanIdx);
        fLog.TryWriteLines({QString()});
        StartType(fCleanIdx, TestMode);
        StartWorker();
        return;
    }
    Finish(stopped);
}

void TCleanupRun::Finish(bool stopped)
{
    fStopEvent->Reset();
    fStopEvent.reset();
    fCurrentType.reset();
    fRecFiles.clear();
    fRecFilesPtr = 0;
    fRecFolders = 0;

    const QString time = LogTime(QTime::currentTime());
    QStringList closing {kStars};
    bool binWarning = false;
    if (TestMode) {
        closing << QStringLiteral("Tidax 2013 finished testing at ") + time
                << QStringLiteral("Processed %1 junk file types and found %2 junk files.")
                       .arg(CleanedTypes)
                       .arg(CleanSum);
    } else {
        closing << QStringLiteral("Tidax 2013 finished at ") + time
                << QStringLiteral("Processed %1 junk file types and removed %2 junk files.")
                       .arg(CleanedTypes)
                       .arg(CleanSum);
    }
    if (CleanSize > 0)
        closing << QStringLiteral("TOTAL: %1  (files may occupy more space on disk)")
                       .arg(FormatSize(CleanSize));
    closing << kStars;
    if (TestMode) {
        closing << QStringLiteral("Recycle Bin statistics:");
        closing << StatisticsLines(fAbi, &binWarning);
        closing << kStars;
    } else {
        closing << QString() << QString();
    }
    fLog.TryWriteLines(closing);
    fLog.Close();
    if (!TestMode)
        fJournal.Close(QDateTime::currentDateTime());
    fRunLock.reset();

    TRunSummary summary;
    summary.TestMode = TestMode;
    summary.Stopped = stopped;
    summary.LogPath = fLog.FileName();
    summary.LogFailure = fLog.FailureText();
    summary.CleanedTypes = CleanedTypes;
    summary.CleanSum = CleanSum;
    summary.CleanErr = CleanErr;
    QString text = stopped ? QStringLiteral("Before you stopped it, ") : QString();
    if (TestMode) {
        text += QStringLiteral("Tidax 2013 tested %1 junk file types and found %2 junk files.")
                    .arg(CleanedTypes)
                    .arg(CleanSum);
        if (CleanSize > 0)
            text += QStringLiteral("\r\nIf all of these files were permanently deleted, you would "
                                   "realize a savings of at least %1.")
                        .arg(FormatSize(CleanSize));
        if (binWarning)
            text += QStringLiteral(
                "\r\n\r\nWARNING: The Recycle Bin is set too small on at least one of your drives. "
                "If you were to clean up this set of junk file types, you would not be able to "
                "restore all of the files that were sent to the Recycle Bin.\r\n\r\nYou will find "
                "Recycle Bin statistics at the end of the test log.");
        summary.Question = QStringLiteral("Do you want to view the test log?");
        summary.Warning = binWarning;
        summary.HelpTopic = binWarning ? HelpTopics::RecycleBin : HelpTopics::TestSummary;
    } else {
        text += QStringLiteral("Tidax 2013 processed %1 junk file types and removed %2 junk files.")
                    .arg(CleanedTypes)
                    .arg(CleanSum);
        if (CleanErr > 0)
            text += QStringLiteral(" %1 files could not be removed. Check the log for details.")
                        .arg(CleanErr);
        if (CleanSize > 0) {
            if (NonPermSum <= 0)
                text += QStringLiteral("\r\nBy permanently deleting these files you have realized "
                                       "a savings of at least %1")
                            .arg(FormatSize(CleanSize));
            else
                text += QStringLiteral("\r\nWhen all of these files are permanently deleted, you "
                                       "will realize a savings of at least %1")
                            .arg(FormatSize(CleanSize));
        }
        summary.Question = QStringLiteral("Do you want to view the log file?");
        summary.HelpTopic = HelpTopics::CleanupSummary;
    }
    summary.Text = text;
    fActive = false;
    fView.RunFinished(summary);
}

void TCleanupRun::Stop()
{
    if (!fActive || !fStopEvent)
        return;
    fStopEvent->Set();
    fLog.TryWriteLines({QStringLiteral("**** PROCESSING HALTED BY USER ****"), QString()});
}

void TCleanupRun::CountOne(qint64 fSize, bool permanent)
{
    ++CleanSum;
    if (!permanent)
        ++NonPermSum;
    fView.ShowFileCount(++CleanCountOne);
    CleanSize += fSize;
}

void TCleanupRun::LogFailure(const QString& S, int errorCode)
{
    fLog.WriteLines({QStringLiteral("ERR\t") + LogText(S),
        QStringLiteral("\t* ") + SysErrorMessage(errorCode)});
}

bool TCleanupRun::Refused(const QString& S, const TFileAnchor& file)
{
    const QString reason = RefusalReason(file);
    if (reason.isEmpty())
        return false;
    LogRefusal(S, reason);
    ++CleanErr;
    return true;
}

void TCleanupRun::LogRefusal(const QString& S, const QString& reason)
{
    fLog.WriteLines({QStringLiteral("ERR\t") + LogText(S), QStringLiteral("\t* ") + reason});
}

QString TCleanupRun::RefusalReason(const TFileAnchor& file)
{
    if (file.Unshowable)
        return QStringLiteral("The file name cannot be written as a Windows name; the file was "
                              "left alone");
    // A link is removed or moved as itself, and no process holds a link itself open.
    TFileAnchor now = file;
    if ((now.Device == 0 && now.Inode == 0) && !AnchoredFileIdentity(file, &now.Device, &now.Inode))
        return {};
    if (!fFilesInUse)
        fFilesInUse = TFilesInUse::Snapshot();
    return TFilesInUse::ReasonText(fFilesInUse->UseOf(now.Device, now.Inode));
}

QString TCleanupRun::LogText(const QString& path)
{
    // A control character in a name (a line break, say) would split its line; one file is one
    // line. <0A> cannot be mistaken for a Windows name, which never holds < or >.
    QString text;
    for (const QChar c : path) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit == 0x7F || unit == 0x85 || unit == 0x2028 || unit == 0x2029)
            text += QStringLiteral("<%1>").arg(uint(unit), 2, 16, QLatin1Char('0')).toUpper();
        else
            text += c;
    }
    return text;
}

void TCleanupRun::CleanOneFile(const QString& S, qint64 fSize)
{
    // No file is touched that its log line could not record; this ends the type's search.
    fLog.ThrowIfFailed();
    const std::optional<TCleanupMethod> method = CleanupMethodOf(CleanMethod);
    if (!method)
        return;
    switch (*method) {
    case TCleanupMethod::RecycleBin:
        RecycleOne(S, fSize);
        break;
    case TCleanupMethod::HoldingFolder:
        MoveOne(S, fSize);
        break;
    case TCleanupMethod::Delete:
        DeleteOne(S, fSize);
        break;
    }
}

void TCleanupRun::RecycleOne(const QString& S, qint64 fSize)
{
    // 8190 leaves room for the name's own zero and the zero that ends the list. Every queued
    // file keeps its folder open until the flush, so the folders a batch holds are bounded too.
    if (S.isEmpty() || fRecFilesPtr + S.size() > RecycleBufferUnits - 2
        || fRecFolders >= MaxRecycleFolders)
        FlushRecycle();
    if (S.isEmpty())
        return;
    const TActionFile file(S);
    if (file.Error() != 0 || !AnchoredFileExists(file.Anchor()))
        return;
    const THeldAnchor* previous = fRecFiles.empty() ? nullptr : &fRecFiles.back().File;
    if (!previous || !previous->SameFolder(file.Anchor()))
        ++fRecFolders;
    fRecFiles.push_back(
        {S, THeldAnchor(file.Anchor(), previous), fSize, RefusalReason(file.Anchor())});
    fRecFilesPtr += int(S.size()) + 1;
    CountOne(fSize, false);
}

void TCleanupRun::FlushRecycle()
{
    if (fRecFiles.empty())
        return;
    const std::vector<TRecycled> batch = std::move(fRecFiles);
    fRecFiles.clear();
    fRecFilesPtr = 0;
    fRecFolders = 0;
    // The lines of the batch are written together at the end, so the counters are right for
    // every name even when the log refuses them.
    QStringList lines;
    TTrashBatch trashed;
    for (const TRecycled& queued : batch) {
        int error = 0;
        if (!queued.Refusal.isEmpty()) {
            lines << QStringLiteral("ERR\t") + LogText(queued.Name)
                  << QStringLiteral("\t* ") + queued.Refusal;
            --CleanSum;
            --NonPermSum;
            --CleanCountOne;
            ++CleanErr;
            CleanSize -= queued.Size;
            continue;
        }
        if (TTrashedEntry where;
            TrashAnchoredFile(queued.File.Anchor(), &error, &where, &trashed)) {
            fJournal.Trashed(queued.Name, queued.File.Anchor().HostPath(), where.TrashFolder,
                where.Name, where.File);
            lines << QStringLiteral("\t") + LogText(queued.Name);
            continue;
        }
        --CleanSum;
        --NonPermSum;
        --CleanCountOne;
        if (error == ErrorNotFound || error == ErrorNotSameFile) {
            // Gone before its turn (another program or a run beside this one took it): not
            // this run's to count or log.
            CleanSize -= queued.Size;
            continue;
        }
        lines << QStringLiteral("ERR\t") + LogText(queued.Name)
              << QStringLiteral("\t* ") + SysErrorMessage(error);
        ++CleanErr;
        CleanSize -= AnchoredFileSize(queued.File.Anchor());
    }
    fView.ShowFileCount(CleanCountOne);
    fLog.WriteLines(lines);
}

void TCleanupRun::MoveOne(const QString& S, qint64 fSize)
{
    const QString target = HoldingPathFor(S);
    const TActionFile file(S);
    if (Refused(S, file.Anchor()))
        return;
    int error = file.Error();
    if (TFileIdentity placed;
        error == 0 && MoveAnchoredFile(file.Anchor(), target, &error, &placed)) {
        fJournal.Moved(S, file.Anchor().HostPath(), target, placed);
        fLog.WriteLine(QStringLiteral("\t") + LogText(S));
        CountOne(fSize, false);
    } else {
        LogFailure(S, error);
        ++CleanErr;
    }
}

void TCleanupRun::DeleteOne(const QString& S, qint64 fSize)
{
    const TActionFile file(S);
    if (Refused(S, file.Anchor()))
        return;
    int error = file.Error();
    TFileIdentity deleted {file.Anchor().Device, file.Anchor().Inode, fSize, 0};
    if (error == 0 && DeleteAnchoredFile(file.Anchor(), &error)) {
        fJournal.Deleted(S, file.Anchor().HostPath(), deleted);
        fLog.WriteLine(QStringLiteral("\t") + LogText(S));
        CountOne(fSize, true);
    } else {
        LogFailure(S, error);
        ++CleanErr;
    }
}

void TCleanupRun::TestOneFile(const QString& S, qint64 fSize)
{
    if (S.isEmpty())
        return;
    fLog.ThrowIfFailed();
    const TActionFile file(S);
    const QByteArray entry = EntryKey(file);
    const bool first = entry.isEmpty() ? TestList.insert(S).second : TestEntries.Insert(entry);
    if (!first) {
        fLog.WriteLine(QStringLiteral("\t(") + LogText(S) + QStringLiteral(") dupe"));
        return;
    }
    // Listed as the real run would leave it, so the test predicts the run.
    if (Refused(S, file.Anchor()))
        return;
    fLog.WriteLine(QStringLiteral("\t") + LogText(S));
    CountOne(fSize, CleanMethod == qint32(TCleanupMethod::Delete));
    if (CleanMethod == qint32(TCleanupMethod::RecycleBin))
        fAbi.AddBinReq(S, fSize);
}

QString TCleanupRun::LogTime(const QTime& time)
{
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString TCleanupRun::LogDateTime(const QDateTime& now)
{
    return QLocale().toString(now.date(), QLocale::LongFormat) + QStringLiteral("  ")
        + LogTime(now.time());
}

QString TCleanupRun::StatisticsLine(int drive, const OneBinInfo& info)
{
    const QString letter = QString(QChar(u'a' + drive));
    QString line = QStringLiteral("%1:\\ %2, Size: %3 (%4%)")
                       .arg(letter, FormatSize(info.BinReq).rightJustified(12),
                           FormatSize(info.BinSize).rightJustified(12), TwoDigits(info.BinPercent));
    if (info.BinReq <= info.BinSize)
        return line;
    if (info.DrvSize > 0)
        return line
            + QStringLiteral(" *ERROR* (%1%)").arg(TwoDigits(info.BinReq * 100 / info.DrvSize + 1));
    return line + QStringLiteral(" *ERROR* (??%)");
}

QStringList TCleanupRun::StatisticsLines(const AllBinInfo& abi, bool* anyError)
{
    QStringList lines;
    bool error = false;
    for (int drive = 0; drive < 26; ++drive) {
        const OneBinInfo& info = abi.DrivesInfo[drive];
        if (!info.InReg || !info.Local)
            continue;
        lines << StatisticsLine(drive, info);
        error = error || info.BinReq > info.BinSize;
    }
    if (anyError)
        *anyError = error;
    return lines;
}
