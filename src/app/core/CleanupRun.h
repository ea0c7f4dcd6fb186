#pragma once

#include "app/core/HelpTopics.h"
#include "app/core/RecycleBin.h"
#include "app/core/RunJournal.h"
#include "app/core/RunLog.h"
#include "engine/DigestSet.h"
#include "model/norvikObjs.h"
#include "platform/FileOperations.h"
#include "platform/FilesInUse.h"
#include "platform/TextCompare.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TFolderLock;
class TJunkDelThread;

// The list a run walks: the rows of the main window, or the types of the data file in a
// terminal. The run goes by the row's tick, read at the end of each type.
class IJunkRows {
public:
    virtual ~IJunkRows() = default;
    virtual int RowCount() const = 0;
    virtual bool RowTicked(int row) const = 0;
    virtual const TJunkFileObj& RowType(int row) const = 0;
    virtual QString RowCaption(int row) const = 0;
};

// How a run ended, for the window's message dialog or the terminal.
struct TRunSummary {
    bool TestMode = true;
    bool Stopped = false;
    bool Warning = false; // a drive's Recycle Bin is too small: error icon and help topic 12
    // The clean-up summary, the test summary, or the Recycle Bin with the warning.
    int HelpTopic = HelpTopics::CleanupSummary;
    QString Text; // the summary without its closing question
    QString Question; // "Do you want to view the log file?" or "... the test log?"
    QString LogPath; // host path of the log written
    QString LogFailure; // why the log could not be written, empty when it could
    qint32 CleanedTypes = 0;
    qint32 CleanSum = 0;
    qint32 CleanErr = 0;

    // The whole message as the window shows it: text, an empty line and the question.
    QString MessageText() const { return Text + QStringLiteral("\r\n\r\n") + Question; }
};

// What a run shows while it goes: the window's status bar, selection and state, or a terminal.
class ICleanupView {
public:
    virtual ~ICleanupView() = default;
    // Status panel 0: the current type's file count. Called on the worker thread too; a window
    // posts it to the main thread (only the latest value matters).
    virtual void ShowFileCount(qint32 count) = 0;
    // Status panel 1: the progress text. Main thread.
    virtual void ShowProgress(const QString& text) = 0;
    // The row being processed. Main thread.
    virtual void SelectRow(int row) = 0;
    // The run has started (list read-only, busy cursor, Clean up reads "&Stop"). Main thread.
    virtual void RunStarted() = 0;
    // The run has ended (window reset); show the summary. Main thread.
    virtual void RunFinished(const TRunSummary& summary) = 0;
};

// The clean-up run: every ticked type in list order, one search worker at a time, each found
// file acted on (real run) or recorded (test run), a log, and a summary. GUI-free, shared by the
// main window and tidax-cli; lives on the main thread, which never waits for a worker.
class TCleanupRun {
public:
    // The log files' names in the data folder.
    static QString LogName() { return QStringLiteral("Tidax.LOG.TXT"); }
    static QString TestName() { return QStringLiteral("Tidax.TEST.TXT"); }

    // dataFolder: host path of the folder that takes the logs. abi: the Recycle Bin settings
    // read by the gate; a test run accumulates each drive's requirement in it.
    TCleanupRun(IJunkRows& rows, ICleanupView& view, AllBinInfo& abi, const QString& dataFolder);
    ~TCleanupRun();
    TCleanupRun(const TCleanupRun&) = delete;
    TCleanupRun& operator=(const TCleanupRun&) = delete;

    // Starts a run over the ticked rows (the Recycle Bin gate has been passed). False, with the
    // reason, when no row is ticked, another real run holds the data folder (a real run keeps
    // the folder's run lock until it finishes) or the log cannot be opened; nothing has changed
    // then.
    bool Start(bool testMode, QString* error);
    // Why a real run was refused while another one holds the data folder.
    static QString RunInProgressMessage(const QString& dataFolder);
    // Stop: signals the stop event and writes the halt line; the run finishes as stopped when
    // the current worker has ended.
    void Stop();
    bool IsActive() const { return fActive; }
    // Row of the type being processed.
    int CleanIdx() const { return fCleanIdx; }

    // The per-file actions of a real and a test run (worker thread during a run).
    void CleanOneFile(const QString& S, qint64 fSize);
    void TestOneFile(const QString& S, qint64 fSize);
    void RecycleOne(const QString& S, qint64 fSize);
    void FlushRecycle();
    void MoveOne(const QString& S, qint64 fSize);
    void DeleteOne(const QString& S, qint64 fSize);

    // A path as a log line shows it: control characters written as <0A>, so one file is one line.
    static QString LogText(const QString& path);

    // The date and time of a log's header: the user's long date, two spaces, the 12-hour time.
    static QString LogDateTime(const QDateTime& now);
    // "03:04:05 pm": hours on the 12-hour clock with two digits, am or pm in lower case.
    static QString LogTime(const QTime& time);

    // One line of the test log's Recycle Bin statistics for drive index 0 (A) to 25 (Z).
    static QString StatisticsLine(int drive, const OneBinInfo& info);
    // The statistics lines of every drive with InReg and Local set, and whether one was an
    // error line.
    static QStringList StatisticsLines(const AllBinInfo& abi, bool* anyError);

    // Counters of the run (read them on the main thread between types or after the run).
    qint32 CleanedTypes = 0;
    std::atomic<qint32> CleanCountOne = 0;
    qint32 CleanSum = 0;
    qint32 NonPermSum = 0;
    qint32 CleanErr = 0;
    qint64 CleanSize = 0;
    qint32 CleanMethod = 0;
    bool TestMode = true;

    // The Recycle Bin name buffer holds at most this many code units of names and their zeros,
    // leaving room for the zero that ends the list.
    static constexpr int RecycleBufferUnits = 8192;
    // A batch is also sent when its files lie in this many folders, each held open until then.
    static constexpr int MaxRecycleFolders = 256;

private:
    void StartType(int row, bool test);
    void StartWorker();
    void TypeDone(TJunkDelThread* Sender);
    void Finish(bool stopped);
    int NextTickedRow(int from) const;
    void CountOne(qint64 fSize, bool permanent);
    void LogFailure(const QString& S, int errorCode);
    void LogRefusal(const QString& S, const QString& reason);
    // True, with the file logged as not processed and counted as an error, when it must be left
    // alone (see RefusalReason).
    bool Refused(const QString& S, const TFileAnchor& file);
    // Why a file must be left alone (its name has no Windows form, or a process holds it open
    // or locks it); empty when it may be processed.
    QString RefusalReason(const TFileAnchor& file);

    IJunkRows& fRows;
    ICleanupView& fView;
    AllBinInfo& fAbi;
    QString fDataFolder;
    TRunLog fLog;
    // Where each file of a real run went, for undoing the run.
    TRunJournal fJournal;
    TEventHandle fStopEvent;
    std::unique_ptr<TFolderLock> fRunLock;
    std::shared_ptr<TJunkFileObj> fCurrentType;
    bool fActive = false;
    int fCleanIdx = -1;
    // A file queued for the trash, held by the folder the search found it in.
    struct TRecycled {
        QString Name;
        THeldAnchor File;
        qint64 Size = 0;
        QString Refusal; // why the file is left where it is (in use), empty to trash it
    };
    // The batch, the code units its names take with their zeros, and how many folders it holds
    // open.
    std::vector<TRecycled> fRecFiles;
    int fRecFilesPtr = 0;
    int fRecFolders = 0;
    // Files a test run has recorded, by directory entry (folder identity and host name), so
    // that two names differing only in letter case are two files, as they are on this host,
    // and one file reached through two drive letters is one. Paths that name no existing file
    // are recorded by their text, compared without case.
    TDigestSet TestEntries;
    // The protected folders this run has named in its log.
    QSet<QString> fSkippedFolders;
    // The files processes hold open or lock, read by the first action of each type.
    std::optional<TFilesInUse> fFilesInUse;
    std::set<QString, TextNoCaseLess> TestList;
};
