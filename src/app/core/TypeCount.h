#pragma once

#include "model/norvikObjs.h"

#include <QString>

#include <functional>

// What a finished count found: the figures of its summary text.
struct TCountFigures {
    qint64 Bytes = 0; // size of the files that would be processed
    qint32 Folders = 0; // folders searched
    qint32 Matched = 0; // files matching the file specifications
    qint32 Restricted = 0; // of those, held back by the date or size restrictions
    qint32 Protected = 0; // of those, held back by the protect file specifications
};

// Counts what one junk file type would take, on a search worker, without acting on any file.
// Shared by the main window and the command-line program; lives on the main thread.
class TTypeCount {
public:
    // The summary text of a finished (not stopped) count; runs on the main thread.
    using TSummaryFn = std::function<void(const QString& summary)>;
    // The same count as figures, for a front end that shows them in its own form.
    using TFiguresFn = std::function<void(const TCountFigures& figures)>;
    // The end of every count, stopped or not; runs on the main thread after the summary.
    using TFinishedFn = std::function<void(bool stopped)>;

    TTypeCount() = default;
    TTypeCount(const TTypeCount&) = delete;
    TTypeCount& operator=(const TTypeCount&) = delete;

    // Starts counting a copy of the type; false when a count is already active.
    bool Start(const TJunkFileObj& type, TSummaryFn onSummary, TFinishedFn onFinished);
    bool StartWithFigures(const TJunkFileObj& type, TFiguresFn onFigures, TFinishedFn onFinished);
    // Signals the stop event; the worker ends at its next stop check.
    void Stop();
    bool IsActive() const { return fActive; }

private:
    bool fActive = false;
    TEventHandle fStopEvent;
    // The worker reads this copy, so the caller's list stays free to change after the count.
    std::shared_ptr<TJunkFileObj> fCounted;
};
