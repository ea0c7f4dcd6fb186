/*
 * Puts back or forgets the files of a clean-up run from its journal. For a real run, both take the
 * clean-up folder lock before reading. Run walks the restorable entries newest first, and TPutBack
 * finds each file in the Recycle Bin or the holding folder. It checks by device, inode, size and
 * modification time that this is the recorded file, then moves it to its original folder. Each
 * success is appended to the journal as an undone mark and to the undo log. Forget deletes the
 * copies still in the holding folder and removes the journal only when none was kept.
 */
#include "app/core/UndoRun.h"

#include "app/core/CleanupRun.h"
#include "app/core/RunLog.h"
#include "common/allfuncs.h"
#include "engine/HoldingFolder.h"
#include "platform/ErrorCodes.h"
#include "platform/FileOperations.h"
#include "platform/FolderChain.h"
#include "platform/FolderLock.h"
#include "platform/HostCalls.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <memory>

namespace {

const QString kStars(60, u'*');
const QString kDashes(60, u'-');

// The folders below the drive root that lead to a host path's folder, and its root; the whole
// path from "/" when the drive is mapped elsewhere now.
struct TPlace {
    QByteArray Root;
    QList<QByteArray> Folders;
    QByteArray Name;
};

// Splits a host path against the drive's recorded root: "/mnt/c/A/B/f.txt" with the root "/mnt/c"
// gives Root "/mnt/c", Folders {A, B} and Name "f.txt". When the root is empty or no longer a
// prefix, Root is "/" and Folders hold the whole path.
TPlace PlaceOf(const QByteArray& hostPath, const QByteArray& driveRoot)
{
    TPlace place;
    QByteArray rest;
    // The added slash keeps the root "/mnt/c" from matching "/mnt/cd/x".
    const QByteArray prefix = driveRoot.endsWith('/') ? driveRoot : driveRoot + '/';
    if (!driveRoot.isEmpty() && hostPath.startsWith(prefix)) {
        place.Root = driveRoot;
        rest = hostPath.mid(prefix.size());
    } else {
        place.Root = "/";
        rest = hostPath.mid(1);
    }
    place.Folders = rest.split('/');
    // Empty pieces from doubled or trailing slashes are dropped, so "A//f" still gives the folder
    // A and the name f.
    place.Folders.removeAll(QByteArray());
    place.Name = place.Folders.isEmpty() ? QByteArray() : place.Folders.takeLast();
    return place;
}

// Whether the file found is the one the run moved. A copy across file systems on the way to the
// holding folder has an inode of its own, recorded as it stood there; the modification time
// rides along with a rename or a copy.
bool IsRecordedFile(const TJournalEntry& entry, const TFileIdentity& now)
{
    // All four values must match. A file under the same name with another inode, size or time
    // counts as a different file and is left alone.
    return now.Device == entry.File.Device && now.Inode == entry.File.Inode
        && now.Size == entry.File.Size && now.ModifiedNs == entry.File.ModifiedNs;
}

// Removes the holding folders a file leaves empty, down to the holding folder itself, never
// above it.
void RemoveEmptyHoldingFolders(TFolderChain& held, const TPlace& heldPlace)
{
    // The index of the holding folder's own name bounds the removal. When that name is absent from
    // the path or the chain did not open completely, nothing is removed.
    const qsizetype holding = heldPlace.Folders.indexOf(
        QByteArray(kHoldingFolderName.data(), kHoldingFolderName.size()));
    if (held.Complete() && holding >= 0)
        held.RemoveEmpty(holding);
}

QString WhereLeft(const TJournalEntry& entry)
{
    return entry.Kind == TJournalEntry::TKind::Trashed ? QStringLiteral("the Recycle Bin")
                                                       : QStringLiteral("the holding folder");
}

// What one file's undo came to.
struct TAttempt {
    TUndoOutcome Outcome = TUndoOutcome::Failed;
    QString Reason;
    bool MarkDone = false; // the file is back: record it so no later undo tries it again
};

// Puts back one journal entry's file. It keeps references, not copies, of the entry and the
// callback, so the caller's objects must outlive it.
class TPutBack {
public:
    TPutBack(const TJournalEntry& entry, bool dryRun, const std::function<void()>& beforeRecord)
        : fEntry(entry)
        , fDryRun(dryRun)
        , fBeforeRecord(beforeRecord)
    {
    }

    // A dry run reaches the same outcome as a real undo but stops before any change: no move, no
    // tidying, no mark.
    TAttempt Attempt()
    {
        // Where the file is now.
        TTrashFolders trash;
        TFolderChain held;
        TPlace heldPlace;
        TFileAnchor source;
        int code = 0;
        // A trashed file is looked up by its name in the trash folder's files directory, and a
        // moved one through the folder chain of its held path.
        if (fEntry.Kind == TJournalEntry::TKind::Trashed) {
            code = trash.Open(fEntry.TrashFolder);
            source.FolderFd = trash.Files();
            source.Name = fEntry.TrashedName;
        } else {
            heldPlace = PlaceOf(fEntry.HeldPath, fEntry.DriveRoot);
            code = held.Open(heldPlace.Root, heldPlace.Folders, false);
            // An incomplete chain leaves no folder descriptor. The lookup below is then skipped
            // because code is not 0.
            source.FolderFd = held.Complete() ? held.Last() : -1;
            source.Name = heldPlace.Name;
        }
        // A missing trash or holding folder is not a failure here; it is handled below as a file
        // that is gone.
        if (code != 0 && code != ErrorNotFound)
            return Failed(code);
        TFileIdentity now;
        // present is true only when the folders opened and the name was found. Otherwise code
        // tells a missing file (ErrorNotFound) from a failed lookup.
        const bool present = code == 0 && IdentityAt(source.FolderFd, source.Name, &now, &code);
        // A different file under the recorded name is never moved. The outcome is Replaced and the
        // entry stays unmarked, so a later undo may try again.
        if (present && !SameFile(now))
            return {TUndoOutcome::Replaced,
                QStringLiteral("Another file has taken its name in %1; it was left alone")
                    .arg(WhereLeft(fEntry))};
        if (!present && code != ErrorNotFound)
            return Failed(code);

        // Where it goes back to.
        const TPlace original = PlaceOf(fEntry.HostPath, fEntry.DriveRoot);
        TFolderChain target;
        code = target.Open(original.Root, original.Folders, !fDryRun && present);
        // A missing original folder is tolerated in a dry run and for a file already gone. Only
        // for a real undo of a present file, where the chain is opened with its third argument
        // true, is it a failure.
        if (code != 0 && !(code == ErrorNotFound && (fDryRun || !present)))
            return Failed(code);
        TFileIdentity there;
        // placeTaken is false whenever the chain is incomplete, so a dry run whose original folder
        // is missing still counts the file as one it would put back.
        const bool placeTaken
            = target.Complete() && IdentityAt(target.Last(), original.Name, &there, nullptr);
        if (!present) {
            // An undo that crashed between the move and its record finds the file back already.
            if (placeTaken && SameFile(there)) {
                // Only a real undo tidies the trash record or the emptied holding folders.
                if (!fDryRun)
                    Tidy(trash, held, heldPlace);
                // MarkDone is set even in a dry run, but Run writes marks only when it holds the
                // journal open, and a dry run never does.
                return {TUndoOutcome::Restored, {}, true};
            }
            // A record left in the trash without its file would show a file nobody can restore.
            if (!fDryRun)
                Tidy(trash, held, heldPlace);
            return {
                TUndoOutcome::Gone, QStringLiteral("It is no longer in %1").arg(WhereLeft(fEntry))};
        }
        // The original name is occupied by another file, so this one stays where it is rather than
        // replace it.
        if (placeTaken)
            return PlaceTaken();
        // In a dry run, Restored means the file is present, is the recorded one and its place is
        // free.
        if (fDryRun)
            return {TUndoOutcome::Restored, {}, false};

        source.Device = now.Device;
        source.Inode = now.Inode;
        // ErrorExists from the move means the place was taken after the check above, so it is
        // reported like that case.
        if (!MoveAnchoredFileBack(source, target.Last(), original.Name, &code))
            return code == ErrorExists ? PlaceTaken() : Failed(code);
        // The callback runs after the move and before Run appends the journal mark, which happens
        // only after Attempt returns.
        if (fBeforeRecord)
            fBeforeRecord();
        Tidy(trash, held, heldPlace);
        return {TUndoOutcome::Restored, {}, true};
    }

private:
    bool SameFile(const TFileIdentity& now) const { return IsRecordedFile(fEntry, now); }

    TAttempt PlaceTaken() const
    {
        return {TUndoOutcome::PlaceTaken,
            QStringLiteral("A file of that name is in its place; it was left in %1")
                .arg(WhereLeft(fEntry))};
    }

    static TAttempt Failed(int code) { return {TUndoOutcome::Failed, SysErrorMessage(code)}; }

    // What the file leaves behind: its record in the trash, or the holding folders it emptied.
    void Tidy(const TTrashFolders& trash, TFolderChain& held, const TPlace& heldPlace) const
    {
        if (fEntry.Kind == TJournalEntry::TKind::Trashed) {
            trash.RemoveOrphanRecord(fEntry.TrashedName);
            return;
        }
        RemoveEmptyHoldingFolders(held, heldPlace);
    }

    const TJournalEntry& fEntry;
    bool fDryRun;
    const std::function<void()>& fBeforeRecord;
};

// Removes one copy the run left in the holding folder; empty when it is removed or already gone,
// else why it was kept.
QString RemoveHeldCopy(const TJournalEntry& entry, bool dryRun, bool* removed)
{
    *removed = false;
    const TPlace heldPlace = PlaceOf(entry.HeldPath, entry.DriveRoot);
    TFolderChain held;
    int code = held.Open(heldPlace.Root, heldPlace.Folders, false);
    // No holding folder left means no copy. Nothing is removed and nothing is reported, so Forget
    // counts the entry neither as removed nor as kept.
    if (code == ErrorNotFound)
        return {};
    if (code != 0)
        return SysErrorMessage(code);
    TFileIdentity now;
    if (!IdentityAt(held.Last(), heldPlace.Name, &now, &code)) {
        if (code != ErrorNotFound)
            return SysErrorMessage(code);
        // Gone already: the folders it leaves empty go all the same.
        if (!dryRun)
            RemoveEmptyHoldingFolders(held, heldPlace);
        return {};
    }
    // A file of another identity under the held name is kept and reported. Forget then keeps the
    // journal as well.
    if (!IsRecordedFile(entry, now))
        return QStringLiteral("Another file has taken its name in the holding folder; it was "
                              "left alone");
    if (!dryRun) {
        TFileAnchor copy;
        copy.FolderFd = held.Last();
        copy.Name = heldPlace.Name;
        copy.Device = now.Device;
        copy.Inode = now.Inode;
        if (!DeleteAnchoredFile(copy, &code))
            return SysErrorMessage(code);
        RemoveEmptyHoldingFolders(held, heldPlace);
    }
    *removed = true;
    return {};
}

} // namespace

// Numbers use the locale's format, and CR LF starts the sentences about the Recycle Bin and the
// journal.
QString TForgetSummary::Text() const
{
    const QLocale locale;
    const QString run
        = QStringLiteral("the clean-up run of %1").arg(TCleanupRun::LogDateTime(RunStarted));
    QString text = (DryRun ? QStringLiteral("Tidax 2013 would remove %1 files that %2 keeps in "
                                            "the holding folder")
                           : QStringLiteral("Tidax 2013 removed %1 files that %2 kept in the "
                                            "holding folder"))
                       .arg(locale.toString(Removed), run);
    text += RemovedBytes > 0 ? QStringLiteral(" (%1).").arg(FormatSize(RemovedBytes))
                             : QStringLiteral(".");
    if (Kept > 0)
        text += QStringLiteral(" %1 files were left where they are.").arg(locale.toString(Kept));
    if (InTrash > 0)
        text += QStringLiteral("\r\n%1 files it sent to the Recycle Bin stay there until you "
                               "empty it.")
                    .arg(locale.toString(InTrash));
    // The closing sentence has three cases: a dry run, a removed journal, or a kept one, either
    // because a copy was kept or because the removal failed.
    if (DryRun)
        text += QStringLiteral("\r\nThe run's journal would be removed, and the run could no "
                               "longer be undone.");
    else if (JournalRemoved)
        text += QStringLiteral("\r\nThe run's journal was removed; the run can no longer be "
                               "undone.");
    else
        text += QStringLiteral("\r\nThe run's journal was kept, so that you can try again.");
    return text;
}

// Builds the message piece by piece: an opening clause only when stopped, then the put-back count,
// its size, and one sentence for each non-zero count of failures, earlier undos, permanent deletes
// and damaged lines.
QString TUndoSummary::Text() const
{
    const QLocale locale;
    const QString run
        = QStringLiteral("the clean-up run of %1").arg(TCleanupRun::LogDateTime(RunStarted));
    QString text = Stopped ? QStringLiteral("Before you stopped it, ") : QString();
    text += (DryRun ? QStringLiteral("Tidax 2013 would put back %1 files of %2.")
                    : QStringLiteral("Tidax 2013 put back %1 files of %2."))
                .arg(locale.toString(Restored), run);
    if (RestoredBytes > 0)
        text += QStringLiteral(" (%1)").arg(FormatSize(RestoredBytes));
    if (NotRestored > 0)
        text += (DryRun ? QStringLiteral(" %1 files could not be put back.")
                        : QStringLiteral(" %1 files could not be put back. Check the log for "
                                         "details."))
                    .arg(locale.toString(NotRestored));
    if (AlreadyUndone > 0)
        text += QStringLiteral("\r\n%1 files had been put back before.")
                    .arg(locale.toString(AlreadyUndone));
    if (Deleted > 0)
        text += QStringLiteral("\r\n%1 files that run deleted permanently cannot be put back.")
                    .arg(locale.toString(Deleted));
    if (!Warnings.isEmpty())
        text += QStringLiteral("\r\n%1 damaged lines of the run's journal were skipped.")
                    .arg(locale.toString(Warnings.size()));
    return text;
}

TUndoRun::TUndoRun(const QString& dataFolder)
    : fDataFolder(dataFolder)
{
}

// A journal without a readable start time is named by its id instead.
QString TUndoRun::RunDate(const TRunRecord& run)
{
    return run.Started.isValid() ? TCleanupRun::LogDateTime(run.Started) : run.Id;
}

// The count and bytes cover only entries neither deleted nor already undone.
QString TUndoRun::Question(const TRunRecord& run)
{
    return QStringLiteral("Put back %1 files (%2) moved by the clean-up run of %3?")
        .arg(QLocale().toString(run.Restorable()), FormatSize(run.RestorableBytes()), RunDate(run));
}

// Takes the clean-up run lock for a real undo or forget and reads the journal; a dry run reads
// without it. The lock is handed back through lock, so it stays held until the caller's unique_ptr
// goes out of scope.
bool TUndoRun::OpenRun(const QString& journalPath, bool dryRun, std::unique_ptr<TFolderLock>* lock,
    TRunRecord* run, TRunActionHead* head, QString* error) const
{
    head->DryRun = dryRun;
    if (!dryRun) {
        // A run or another undo could be moving these very files at the same moment.
        TFolderLock::TAttempt attempt
            = TFolderLock::Take(fDataFolder, TFolderLock::TKind::CleanupRun);
        // Busy means another holder has the lock, and the user is told a run is in progress. Any
        // other failure passes on the lock's own error.
        if (!attempt.Lock) {
            *error = attempt.Busy ? TCleanupRun::RunInProgressMessage(fDataFolder) : attempt.Error;
            return false;
        }
        *lock = std::move(attempt.Lock);
    }
    *run = TRunJournal::Read(journalPath);
    // A journal with neither entries nor a valid start is refused. When lines were damaged, the
    // first warning explains it; otherwise the file is not taken for a journal at all.
    if (run->Entries.empty() && !run->Started.isValid()) {
        *error = run->Warnings.isEmpty()
            ? QStringLiteral("%1 is not a run journal").arg(QDir::toNativeSeparators(journalPath))
            : run->Warnings.first();
        return false;
    }
    head->RunId = run->Id;
    head->RunStarted = run->Started;
    return true;
}

bool TUndoRun::Run(const QString& journalPath, bool dryRun, TUndoSummary* summary, QString* error)
{
    *summary = TUndoSummary();
    std::unique_ptr<TFolderLock> lock;
    TRunRecord run;
    if (!OpenRun(journalPath, dryRun, &lock, &run, summary, error))
        return false;
    summary->Warnings = run.Warnings;
    summary->Deleted = run.Count(TJournalEntry::TKind::Deleted);
    summary->AlreadyUndone = run.Undone();

    int journalFd = -1;
    TRunLog log;
    if (!dryRun) {
        int code = 0;
        // Marks are appended through a descriptor of its own, opened only for a real undo. A dry
        // run leaves journalFd at -1 and writes no log.
        journalFd = OpenForAppending(journalPath, &code);
        if (journalFd < 0) {
            *error = QStringLiteral("The run journal %1 cannot be opened: %2")
                         .arg(QDir::toNativeSeparators(journalPath), SysErrorMessage(code));
            return false;
        }
        // A line torn by a crash must not swallow the first mark of this undo.
        EndWithLineBreak(journalFd);
        // The undo log is appended to the file named by TCleanupRun::LogName in the data folder.
        const QString logPath = QDir(fDataFolder).filePath(TCleanupRun::LogName());
        QString reason;
        if (!log.Open(logPath, true, &reason)) {
            CloseDescriptor(journalFd);
            *error = QStringLiteral("The log file %1 cannot be opened: %2").arg(logPath, reason);
            return false;
        }
        summary->LogPath = logPath;
        QStringList header {kStars,
            QStringLiteral("Tidax 2013 Undo Log - ")
                + TCleanupRun::LogDateTime(QDateTime::currentDateTime()),
            kStars,
            QStringLiteral("\"Clean-up run of %1\" files have been put back").arg(RunDate(run)),
            kDashes};
        for (const QString& warning : run.Warnings)
            header << QStringLiteral("\t* ") + warning;
        // Log write results are not checked here; the first failure ends up in LogFailure.
        log.TryWriteLines(header);
    }

    std::vector<const TJournalEntry*> pending;
    // Entries are collected in reverse journal order, so the file acted on last is put back first.
    for (auto entry = run.Entries.rbegin(); entry != run.Entries.rend(); ++entry) {
        if (entry->Restorable())
            pending.push_back(&*entry);
    }
    int done = 0;
    for (const TJournalEntry* entry : pending) {
        // Stop is checked before each file, so the current file always finishes, and the files
        // after it get no row in Files.
        if (StopRequested) {
            summary->Stopped = true;
            log.TryWriteLines({QStringLiteral("**** PROCESSING HALTED BY USER ****"), QString()});
            break;
        }
        TPutBack putBack(*entry, dryRun, BetweenMoveAndRecord);
        const TAttempt attempt = putBack.Attempt();
        // A failed mark is not reported. The file is back either way, and a later undo finds it in
        // its place and marks it then.
        if (attempt.MarkDone && journalFd >= 0)
            TRunJournal::MarkUndone(journalFd, entry->Seq);
        // Every attempted file gets a row, put back or not, with the size the journal recorded.
        summary->Files.push_back({entry->WindowsPath, entry->File.Size,
            entry->Kind == TJournalEntry::TKind::Trashed, attempt.Outcome, attempt.Reason});
        if (attempt.Outcome == TUndoOutcome::Restored) {
            ++summary->Restored;
            summary->RestoredBytes += entry->File.Size;
            log.TryWriteLines({QStringLiteral("\t") + TCleanupRun::LogText(entry->WindowsPath)});
        } else {
            ++summary->NotRestored;
            log.TryWriteLines({QStringLiteral("ERR\t") + TCleanupRun::LogText(entry->WindowsPath),
                QStringLiteral("\t* ") + attempt.Reason});
        }
        // Progress counts attempted files out of the pending total, for example 3 of 10 after the
        // third file.
        if (OnProgress)
            OnProgress(++done, int(pending.size()));
    }

    if (!dryRun) {
        CloseDescriptor(journalFd);
        QStringList closing {kStars,
            QStringLiteral("Tidax 2013 finished undoing at ")
                + TCleanupRun::LogTime(QTime::currentTime()),
            QStringLiteral("Put back %1 files; %2 files could not be put back.")
                .arg(summary->Restored)
                .arg(summary->NotRestored)};
        if (summary->RestoredBytes > 0)
            closing << QStringLiteral("TOTAL: %1").arg(FormatSize(summary->RestoredBytes));
        closing << kStars << QString() << QString();
        log.TryWriteLines(closing);
        log.Close();
        // The log's first failure is reported, not thrown; the undo's own result stands.
        summary->LogFailure = log.FailureText();
    }
    return true;
}

bool TUndoRun::Forget(
    const QString& journalPath, bool dryRun, TForgetSummary* summary, QString* error)
{
    *summary = TForgetSummary();
    std::unique_ptr<TFolderLock> lock;
    TRunRecord run;
    if (!OpenRun(journalPath, dryRun, &lock, &run, summary, error))
        return false;
    // Deleted and already undone entries are skipped. Trashed files are only counted, since
    // forgetting leaves the Recycle Bin alone.
    for (const TJournalEntry& entry : run.Entries) {
        if (!entry.Restorable())
            continue;
        if (entry.Kind == TJournalEntry::TKind::Trashed) {
            ++summary->InTrash;
            continue;
        }
        bool removed = false;
        const QString problem = RemoveHeldCopy(entry, dryRun, &removed);
        if (removed) {
            ++summary->Removed;
            summary->RemovedBytes += entry.File.Size;
        } else if (!problem.isEmpty()) {
            ++summary->Kept;
            summary->Problems << entry.WindowsPath + QStringLiteral(": ") + problem;
        }
    }
    // The journal is removed only after a real forget that kept no copy. Otherwise it stays, so
    // the kept files can be tried again.
    if (!dryRun && summary->Kept == 0) {
        summary->JournalRemoved = QFile::remove(journalPath);
        if (!summary->JournalRemoved)
            summary->Problems << QStringLiteral("%1 cannot be removed")
                                     .arg(QDir::toNativeSeparators(journalPath));
    }
    return true;
}
