#include "app/core/TypeCount.h"

#include "app/core/StopEventNames.h"
#include "common/ProgramFolder.h"
#include "engine/JunkDelThread.h"
#include "engine/MainTitleHook.h"

// Everything the worker's handlers touch. The worker holds it through its handlers, so it lives
// until the worker has ended, whatever happens to the TTypeCount that started it.
struct TTypeCount::TSession {
    TJunkFileObj Counted;
    TEventHandle StopEvent;
    bool Active = true;
    TFiguresFn OnFigures;
    TFinishedFn OnFinished;
};

TTypeCount::~TTypeCount()
{
    if (IsActive()) {
        fSession->OnFigures = nullptr;
        fSession->OnFinished = nullptr;
        fSession->StopEvent->Set();
    }
}

bool TTypeCount::Start(
    const TJunkFileObj& type, TFiguresFn onFigures, TFinishedFn onFinished, TFileFn onFile)
{
    if (IsActive())
        return false;
    auto session = std::make_shared<TSession>();
    session->Counted = type;
    // One name for every count of the program; the event may outlive an earlier holder, so it
    // starts cleared.
    session->StopEvent = CreateNamedEvent(CountStopEventName());
    session->StopEvent->Reset();
    session->OnFigures = std::move(onFigures);
    session->OnFinished = std::move(onFinished);
    fSession = session;

    auto report = [session](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes,
                      qint32 vNumProt) {
        if (session->OnFigures)
            session->OnFigures({vSizDel, vNumDir, vNumDel, vNumRes, vNumProt});
    };
    auto done = [session](TJunkDelThread* Sender) {
        const bool stopped = Sender->fStopped;
        session->StopEvent->Reset();
        session->Active = false;
        // The worker showed each path it found in the main window's title; also when the
        // window that started it is gone.
        RestoreMainTitle();
        if (auto onFinished = std::move(session->OnFinished))
            onFinished(stopped);
        session->OnFigures = nullptr;
    };
    session->Counted.ActOnFiles(
        std::move(onFile), report, done, session->StopEvent, ProgramFolderWindowsPath());
    return true;
}

void TTypeCount::Stop()
{
    if (IsActive())
        fSession->StopEvent->Set();
}

bool TTypeCount::IsActive() const
{
    return fSession && fSession->Active;
}
