#pragma once

#include "app/core/CleanupRun.h"

#include <QCoreApplication>

#include <optional>

// One junk file type as the whole list of a benchmark's run, always ticked.
class OneTypeRows : public IJunkRows {
public:
    TJunkFileObj Type;
    int RowCount() const override { return 1; }
    bool RowTicked(int) const override { return true; }
    const TJunkFileObj& RowType(int) const override { return Type; }
    QString RowCaption(int) const override { return Type.TypName(); }
};

// Shows nothing; keeps the summary and ends the event loop when the run has finished.
class QuietView : public ICleanupView {
public:
    std::optional<TRunSummary> Summary;
    void ShowFileCount(qint32) override { }
    void ShowProgress(const QString&) override { }
    void SelectRow(int) override { }
    void RunStarted() override { }
    void RunFinished(const TRunSummary& summary) override
    {
        Summary = summary;
        QCoreApplication::quit();
    }
};
