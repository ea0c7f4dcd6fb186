#pragma once

#include "app/core/CountSummary.h"
#include "model/norvikObjs.h"

#include <QString>

#include <functional>
#include <memory>

// Counts what one junk file type would take, on a search worker, without acting on any file:
// for the Count command, the wizard's Counts page and tidax-cli alike. Lives on the main
// thread; the worker owns nothing of the caller's, so the caller may change or destroy its type,
// and this object, while the worker runs.
class TTypeCount {
public:
    // Each file the type would process, on the worker thread (the wizard's list file).
    using TFileFn = std::function<void(const QString& S, qint64 fSize)>;
    // The figures of a count that ran to its end; main thread.
    using TFiguresFn = std::function<void(const TCountFigures& figures)>;
    // The end of every count, stopped or not, after the figures; main thread.
    using TFinishedFn = std::function<void(bool stopped)>;

    TTypeCount() = default;
    // A count still running is signalled to stop; its handlers are no longer called.
    ~TTypeCount();
    TTypeCount(const TTypeCount&) = delete;
    TTypeCount& operator=(const TTypeCount&) = delete;

    // Starts counting a copy of the type; false when a count of this object is already active.
    bool Start(const TJunkFileObj& type, TFiguresFn onFigures, TFinishedFn onFinished,
        TFileFn onFile = {});
    // Signals the stop event; the worker ends at its next stop check.
    void Stop();
    bool IsActive() const;

    struct TSession;

private:
    std::shared_ptr<TSession> fSession;
};
