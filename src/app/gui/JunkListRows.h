#pragma once

#include "app/core/CleanupRun.h"
#include "model/DataFile.h"

#include <QList>
#include <QListWidgetItem>

#include <memory>

class QListWidget;

// One row of the main window's list: its caption is the type's name, its check box the type's
// enabled flag, and it owns the type.
class TJunkRowItem : public QListWidgetItem {
public:
    explicit TJunkRowItem(std::unique_ptr<TJunkFileObj> type);

    TJunkFileObj* Type() const { return fType.get(); }
    std::unique_ptr<TJunkFileObj> TakeType() { return std::move(fType); }
    void SetType(std::unique_ptr<TJunkFileObj> type) { fType = std::move(type); }

private:
    std::unique_ptr<TJunkFileObj> fType;
};

// The rows of lvJunk as the run, the defaults fill and the window's commands see them. Changes
// made through ShowRow, AppendType and SwapRows are silent: the list's change signals stay
// quiet, so only the user's own edits reach the window's handlers.
class TJunkListRows : public IJunkRows {
public:
    explicit TJunkListRows(QListWidget* list);

    int RowCount() const override;
    // The row's check box, as the user sees it (the run goes by the boxes).
    bool RowTicked(int row) const override;
    const TJunkFileObj& RowType(int row) const override;
    QString RowCaption(int row) const override;

    // The row's type, nullptr for a row out of range.
    TJunkFileObj* TypeAt(int row) const;
    // Appends a row that owns the type; caption and box come from it.
    void AppendType(TJunkFileObj type);
    // Caption from the type's name, box from its enabled flag.
    void ShowRow(int row);
    void ShowAllRows();
    // Set only the box or only the caption, silently.
    void SetBoxSilently(int row, bool ticked);
    void SetCaptionSilently(int row, const QString& caption);
    // Deletes the row and hands its type to the caller.
    std::unique_ptr<TJunkFileObj> RemoveRow(int row);
    // Exchanges caption, box and type of two rows.
    void SwapRows(int a, int b);

    // Copies of the types in row order, for the data file and the recovery copy.
    TJunkTypeList Types() const;
    // The types themselves, for the Recycle Bin gates.
    QList<TJunkFileObj*> TypePointers() const;

    // The selected row, -1 without one; selecting makes the row current too.
    int SelectedRow() const;
    void SelectRow(int row);

private:
    TJunkRowItem* Row(int row) const;

    QListWidget* fList;
};
