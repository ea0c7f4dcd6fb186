#pragma once

#include "engine/ProtectedPlaces.h"
#include "model/norvikObjs.h"
#include "platform/DirectorySearch.h"
#include "platform/FolderPrefetch.h"
#include "platform/NamedEvent.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <vector>

// Searches the folders of one junk file type on a thread of its own and hands every file that
// matches a file specification, meets the restrictions and is not protected to the caller's
// per-file action. Started through TJunkFileObj::ActOnFiles; ends and deletes itself.
//
// Calling order a caller sees: zero or more per-file actions (worker thread, the worker waits
// for each), then at most one report (main thread, only when not stopped, the worker waits for
// it), then exactly one completion callback (main thread, after the search has ended), after
// which the worker is deleted. The thread that creates the worker must run an event loop and
// must not block waiting for the worker.
class TJunkDelThread : public QThread {
public:
    // Created suspended: Start() runs the search below normal priority. The type is copied and
    // the stop event shared, so the caller's may change or go away while the search runs.
    TJunkDelThread(const TJunkFileObj& vTJ, TJDoFilType vDoWhat, TJReptType vReport,
        TJDoneType vWhenDone, TEventHandle vStopEvent, const QString& vMyDir);
    ~TJunkDelThread() override;

    TJunkDelThread(const TJunkDelThread&) = delete;
    TJunkDelThread& operator=(const TJunkDelThread&) = delete;

    // Starts the thread at the worker's priority.
    void Start();

    // Written by the worker; safe to read in the completion callback.
    qint32 fNumDir = 0; // folders whose files were searched
    qint32 fNumDel = 0; // distinct files that matched a file specification
    qint32 fNumRes = 0; // of those, excluded by a restriction
    qint32 fNumProt = 0; // of those, passed the restrictions but protected
    qint64 fSizDel = 0; // bytes of the files handed on
    QString fMyDir; // never searched, nor anything below it
    TJDoFilType fDoWhat;
    TJReptType fReport;
    const TJunkFileObj fTJ; // the caller's type as it was when the search was started
    QString fTmp1; // full path of the file being handed to the action
    qint64 fTmpSiz = 0;
    TEventHandle fStopEvent;
    bool fStopped = false; // the search ended because the stop event was set
    // Windows paths of the protected places and never-entered places this search left out,
    // each once, in the order met; read in the completion callback to tell the logs.
    QStringList fSkipped;
    // Folders not searched because their names have no Windows form (shown as far as they can
    // be); read in the completion callback.
    QStringList fUnshowable;

protected:
    void run() override;
    // The search itself; any exception leaving it ends the search without a report.
    void Execute();
    // Runs fReport with the counts; on the main thread.
    void SyncReport();
    // Runs fDoWhat on fTmp1 and fTmpSiz; on the worker thread.
    void SyncDoWhat();
    // D found as entry `index` of `parent` is read from the parent's listing, not by its path;
    // or taken from `ahead`, which announced it at `position`, when a reader got to it first.
    void SearchFolder(const QString& D, qint32 mode, const TFolderListing* parent = nullptr,
        int index = -1, TFolderPrefetch::TAnnounced* ahead = nullptr, int position = -1);
    // The files of D, from the one listing of D made by SearchFolder.
    void SearchFiles(const QString& D, TFolderListing& listing);

private:
    // True, with fStopped set, when the stop event is set; never waits.
    bool StopRequested();
    // D is the folder never searched.
    bool IsMyDir(const QString& D) const;
    // The entries of D's listing (hostFolder as fHostFolder would be there) that the subfolder
    // pass will search with SearchFolder, in listing order: what the readers may read ahead.
    // Leaves out what the pass skips or reads in a way of its own (protected places) and, to be
    // safe on any thread, whatever might be the program's own folder. Also runs on the readers.
    std::vector<int> SubfoldersEntered(const QString& D, const QString& hostFolder,
        TFolderListing& listing, const TFolderContext& here) const;
    // The holding folder and the hidden system recycle folders of a drive root.
    static bool SkippedAtDriveRoot(TFolderListing& listing, int index);
    // Runs the report on the thread this object lives in and waits for it; an exception the
    // report raises comes back to this thread.
    void RunReportOnMainThread();

    // Records a place left out, once per search.
    void NoteSkipped(const QString& windowsFolder);
    // The folders below a protected place that are searched all the same when the walk reaches
    // it (relative paths, "/" separators), and nothing else there.
    void SearchBelowPlace(const QString& D, const QStringList& searchedBelow,
        const TFolderListing& parent, int index);

    TJDoneType fWhenDone;
    // What this search leaves alone, as the host and the environment said when it started.
    TProtectedPlaces fPlaces;
    // The folder being searched as a host path without links, built along the walk.
    QString fHostFolder;
    // The folder whose files are being searched, for the files the host keeps there whatever
    // the type says (they count as protected).
    TFolderContext fFilesContext;
    // The type's file specifications, prepared once for the whole search, in list order.
    struct TPreparedSpec {
        TWildcard Wildcard;
        bool NoExtension = false; // takes only names without an extension
    };
    std::vector<TPreparedSpec> fSpecs;
    // Reads the next folders of the walk ahead while it runs; null when not running.
    TFolderPrefetch* fPrefetch = nullptr;
};
