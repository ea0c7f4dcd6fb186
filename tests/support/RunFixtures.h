#pragma once

#include "app/core/CleanupRun.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The main window's list as a run sees it: each row ticked by its type's enabled flag.
class FakeRows : public IJunkRows {
public:
    QList<TJunkFileObj> Types;
    int RowCount() const override { return int(Types.size()); }
    bool RowTicked(int row) const override { return Types[row].IsChecked(); }
    const TJunkFileObj& RowType(int row) const override { return Types[row]; }
    QString RowCaption(int row) const override { return Types[row].TypName(); }
};

// What a run shows, recorded; hooks let a test act at a given moment of the run.
class FakeView : public ICleanupView {
public:
    std::atomic<qint32> FileCount = -1;
    QStringList Progress;
    QList<int> Selected;
    int Started = 0;
    std::optional<TRunSummary> Summary;
    // Runs on the thread that reports the count (the worker's during a search).
    std::function<void(qint32 count)> OnFileCount;
    std::function<void(int row)> OnSelect;
    std::function<void()> OnRunStarted;

    void ShowFileCount(qint32 count) override
    {
        FileCount = count;
        if (OnFileCount)
            OnFileCount(count);
    }
    void ShowProgress(const QString& text) override { Progress << text; }
    void SelectRow(int row) override
    {
        Selected << row;
        if (OnSelect)
            OnSelect(row);
    }
    void RunStarted() override
    {
        ++Started;
        if (OnRunStarted)
            OnRunStarted();
    }
    void RunFinished(const TRunSummary& summary) override { Summary = summary; }
};
