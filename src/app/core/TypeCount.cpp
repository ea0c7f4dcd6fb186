#include "app/core/TypeCount.h"

#include "app/core/CountSummary.h"
#include "app/core/StopEventNames.h"
#include "common/ProgramFolder.h"
#include "engine/JunkDelThread.h"

bool TTypeCount::Start(const TJunkFileObj& type, TSummaryFn onSummary, TFinishedFn onFinished)
{
    return StartWithFigures(
        type,
        [onSummary](const TCountFigures& f) {
            if (onSummary)
                onSummary(CountSummary(f.Bytes, f.Folders, f.Matched, f.Restricted, f.Protected));
        },
        std::move(onFinished));
}

bool TTypeCount::StartWithFigures(
    const TJunkFileObj& type, TFiguresFn onFigures, TFinishedFn onFinished)
{
    if (fActive)
        return false;
    fActive = true;
    fStopEvent = CreateNamedEvent(CountStopEventName());
    fCounted = std::make_shared<TJunkFileObj>(type);
    auto report = [onFigures](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes,
                      qint32 vNumProt) {
        if (onFigures)
            onFigures({vSizDel, vNumDir, vNumDel, vNumRes, vNumProt});
    };
    auto done = [this, onFinished](TJunkDelThread* Sender) {
        const bool stopped = Sender->fStopped;
        fStopEvent->Reset();
        fStopEvent.reset();
        fCounted.reset();
        fActive = false;
        if (onFinished)
            onFinished(stopped);
    };
    fCounted->ActOnFiles({}, report, done, fStopEvent, ProgramFolderWindowsPath());
    return true;
}

void TTypeCount::Stop()
{
    if (fActive && fStopEvent)
        fStopEvent->Set();
}
