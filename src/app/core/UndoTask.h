#pragma once

#include "app/core/UndoRun.h"

#include <QObject>
#include <QString>

#include <functional>

class QThread;

// An undo on a worker thread, for the window and the terminal alike: the caller's thread never
// waits for it, and the callbacks arrive on that thread through its event loop.
class TUndoTask : public QObject {
public:
    // started: false with the reason when the undo could not begin (nothing has changed then).
    using TFinished
        = std::function<void(bool started, const TUndoSummary& summary, const QString& error)>;
    using TProgress = std::function<void(int done, int total)>;

    explicit TUndoTask(const QString& dataFolder, QObject* parent = nullptr);
    // Asks a running undo to stop and lets it end: the file in hand is finished and recorded.
    ~TUndoTask() override;
    TUndoTask(const TUndoTask&) = delete;
    TUndoTask& operator=(const TUndoTask&) = delete;

    // False while another undo of this task is under way.
    bool Start(const QString& journalPath, bool dryRun, TProgress progress, TFinished finished);
    void Stop();
    bool IsActive() const { return fThread != nullptr; }

private:
    QString fDataFolder;
    QThread* fThread = nullptr;
    TUndoRun* fUndo = nullptr;
};
