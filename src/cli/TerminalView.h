#pragma once

#include "app/core/CleanupRun.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <mutex>

// The clean-up run in a terminal: progress (type and file count) redrawn on one line of
// standard error when that is a terminal, and a log that could not be written named there. The
// summary goes to whoever prints it, as text or JSON.
class TTerminalView : public ICleanupView {
public:
    // onFinished runs when the run has ended, with its summary.
    explicit TTerminalView(
        bool showProgress, std::function<void(const TRunSummary& summary)> onFinished);

    void ShowFileCount(qint32 count) override;
    void ShowProgress(const QString& text) override;
    void SelectRow(int) override { }
    void RunStarted() override { }
    void RunFinished(const TRunSummary& summary) override;

    // 0 done without failures; 1 with failures, stopped, or the log could not be written.
    static int ExitStatus(const TRunSummary& summary);

private:
    // Draws the progress line; the caller holds fLock.
    void Draw();

    const bool fShowProgress;
    std::function<void(const TRunSummary&)> fOnFinished;
    std::mutex fLock; // the count comes from the worker thread
    QString fText;
    qint32 fCount = 0;
    QElapsedTimer fLastDraw;
};
