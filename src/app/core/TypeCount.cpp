#include "app/core/TypeCount.h"

#include "app/core/CountSummary.h"
#include "app/core/StopEventNames.h"
#include "common/ProgramFolder.h"
#include "engine/JunkDelThread.h"

bool TTypeCount::Start(const TJunkFileObj& type, TSummaryFn onSummary, TFinishedFn onFinished)
{
    if (fActive)
        return false;
    fActive = true;
    fStopEvent = CreateNamedEvent(CountStopEventName());
    fCounted = std::make_shared<TJunkFileObj>(type);
    auto report = [onSummary](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes,
                      qint32 vNumProt) {
        if (onSummary)
            onSummary(CountSummary(vSizDel, vNumDir, vNumDel, vNumRes, vNumProt));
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
