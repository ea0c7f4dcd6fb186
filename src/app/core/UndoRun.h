#pragma once

#include "app/core/RunJournal.h"

class TFolderLock;

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What an undo did, or in a dry run would do, with one file of the run.
enum class TUndoOutcome {
    Restored, // put back where it was (a dry run: it would be)
    PlaceTaken, // a file of its name is at the original place; left where it is
    Gone, // no longer in the trash or the holding folder
    Replaced, // another file has taken its name there; left alone
    Failed, // the host refused (the error is in Reason)
};

struct TUndoFile {
    QString WindowsPath;
    qint64 Size = 0;
    bool FromTrash = false;
    TUndoOutcome Outcome = TUndoOutcome::Failed;
    QString Reason; // empty when restored
};

// Which run an undo or a forgetting acted on, and whether for real.
struct TRunActionHead {
    QString RunId;
    QDateTime RunStarted;
    bool DryRun = true;
};

// How an undo ended, for the window's message, the terminal and the tests.
struct TUndoSummary : TRunActionHead {
    bool Stopped = false;
    int Restored = 0;
    qint64 RestoredBytes = 0;
    int NotRestored = 0; // left where they are: place taken, gone, replaced or failed
    int AlreadyUndone = 0; // put back by an earlier undo
    int Deleted = 0; // deleted permanently by the run: nothing to put back
    QStringList Warnings; // damaged journal lines, skipped
    std::vector<TUndoFile> Files; // in the order they were tried
    QString LogPath;
    QString LogFailure;

    // The closing message: what was put back, what was not and why to look at the log.
    QString Text() const;
};

// What removing a run for good did, or in a dry run would do.
struct TForgetSummary : TRunActionHead {
    int Removed = 0; // copies in the holding folder removed (a dry run: that would be)
    qint64 RemovedBytes = 0;
    int Kept = 0; // copies left: no longer the run's file, or the host refused
    int InTrash = 0; // trashed and not put back: they stay in the trash for the user to empty
    QStringList Problems; // one line per copy kept: its path and why
    bool JournalRemoved = false;

    QString Text() const;
};

// Puts the files of one clean-up run back where they were, newest first. A file goes back only
// when its original place is free and it is still the very file the run moved (device, inode,
// size and time); missing folders are made again one level at a time, never through a link; a
// trashed file's record in the trash goes with it. Each file put back is marked in the journal
// at once, so an undo that was stopped or crashed finishes the rest when run again. A real undo
// takes the data folder's run lock and logs to the clean-up log. GUI-free and synchronous: call
// it on a worker thread.
class TUndoRun {
public:
    explicit TUndoRun(const QString& dataFolder);

    // The question asked before a real undo, with the counts of what can be put back.
    static QString Question(const TRunRecord& run);
    // "Sunday, September 9, 2012  03:04:05 pm" as the logs write dates.
    static QString RunDate(const TRunRecord& run);

    // Undoes the run of that journal. False, with the reason, when it could not start (another
    // run or undo holds the data folder, the journal or the log cannot be opened).
    bool Run(const QString& journalPath, bool dryRun, TUndoSummary* summary, QString* error);

    // Removes a run for good, which only the user asks for: the copies the run moved into the
    // holding folder (each only while it is still the very file the run moved, its emptied
    // folders with it) and then the run's journal, so the run is no longer offered for undo.
    // Files it trashed stay in the trash. When a copy cannot be removed the journal is kept, so
    // that the user can try again. Takes the run lock like a run. False, with the reason, when
    // it could not start.
    bool Forget(const QString& journalPath, bool dryRun, TForgetSummary* summary, QString* error);

    // Checked before each file; set from any thread.
    std::atomic<bool> StopRequested = false;
    // After each file: files done and the total.
    std::function<void(int done, int total)> OnProgress;
    // Called between moving a file back and recording it; a test puts a crash here.
    std::function<void()> BetweenMoveAndRecord;

private:
    // Takes the run lock for a real action and reads the journal, naming the run in *head;
    // false, with the reason, when either cannot be had.
    bool OpenRun(const QString& journalPath, bool dryRun, std::unique_ptr<TFolderLock>* lock,
        TRunRecord* run, TRunActionHead* head, QString* error) const;

    QString fDataFolder;
};
