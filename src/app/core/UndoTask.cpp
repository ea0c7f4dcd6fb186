#include "app/core/UndoTask.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <memory>

TUndoTask::TUndoTask(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , fDataFolder(dataFolder)
{
}

TUndoTask::~TUndoTask()
{
    if (fThread) {
        Stop();
        // Files are never left half moved: the one in hand is finished first.
        fThread->wait();
        delete fThread;
    }
}

bool TUndoTask::Start(
    const QString& journalPath, bool dryRun, TProgress progress, TFinished finished)
{
    if (fThread)
        return false;
    struct TResult {
        bool Started = false;
        TUndoSummary Summary;
        QString Error;
    };
    auto undo = std::make_shared<TUndoRun>(fDataFolder);
    auto result = std::make_shared<TResult>();
    const QPointer<TUndoTask> self(this);
    auto clock = std::make_shared<QElapsedTimer>();
    undo->OnProgress = [self, progress, clock](int done, int total) {
        // A few updates a second are all a reader can follow; one per file would flood the
        // caller's event loop.
        if (!progress || (clock->isValid() && clock->elapsed() < 100 && done < total))
            return;
        clock->start();
        // Posted to the caller's thread; a task gone by then drops it.
        QMetaObject::invokeMethod(
            self.data(), [progress, done, total] { progress(done, total); }, Qt::QueuedConnection);
    };
    fUndo = undo.get();
    fThread = QThread::create([undo, result, journalPath, dryRun] {
        result->Started = undo->Run(journalPath, dryRun, &result->Summary, &result->Error);
    });
    connect(fThread, &QThread::finished, this, [this, undo, result, finished] {
        fThread->deleteLater();
        fThread = nullptr;
        fUndo = nullptr;
        if (finished)
            finished(result->Started, result->Summary, result->Error);
    });
    fThread->start(QThread::LowPriority);
    return true;
}

void TUndoTask::Stop()
{
    if (fUndo)
        fUndo->StopRequested = true;
}
