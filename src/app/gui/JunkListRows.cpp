/*
 * Keeps a QListWidget's rows and the junk file types they show in step: each row is a TJunkRowItem
 * that owns its type, with the type's name as caption and its checked flag as the tick box.
 * Changes made from code block the list's signals so handlers meant for the user's edits do not
 * fire. Rows are reached by index through Row, which gives null out of range, and a move swaps the
 * contents of two rows while the items stay in place.
 */
#include "app/gui/JunkListRows.h"

#include <QListWidget>
#include <QSignalBlocker>

TJunkRowItem::TJunkRowItem(std::unique_ptr<TJunkFileObj> type)
    : fType(std::move(type))
{
    // Editable lets the user rename a row in place; UserCheckable gives it the tick box.
    setFlags(
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    setText(fType->TypName());
    setCheckState(fType->IsChecked() ? Qt::Checked : Qt::Unchecked);
}

TJunkListRows::TJunkListRows(QListWidget* list)
    : fList(list)
{
}

TJunkRowItem* TJunkListRows::Row(int row) const
{
    if (row < 0 || row >= fList->count())
        return nullptr;
    // The cast holds because rows are added only as TJunkRowItem, through AppendType.
    return static_cast<TJunkRowItem*>(fList->item(row));
}

int TJunkListRows::RowCount() const
{
    return fList->count();
}

bool TJunkListRows::RowTicked(int row) const
{
    const TJunkRowItem* item = Row(row);
    return item && item->checkState() == Qt::Checked;
}

const TJunkFileObj& TJunkListRows::RowType(int row) const
{
    // Every row owns a type from the moment it is added; the run asks only for rows it counted.
    return *Row(row)->Type();
}

QString TJunkListRows::RowCaption(int row) const
{
    const TJunkRowItem* item = Row(row);
    return item ? item->text() : QString();
}

TJunkFileObj* TJunkListRows::TypeAt(int row) const
{
    const TJunkRowItem* item = Row(row);
    return item ? item->Type() : nullptr;
}

void TJunkListRows::AppendType(TJunkFileObj type)
{
    // Blocking signals keeps the new row from reaching handlers of item changes.
    const QSignalBlocker quiet(fList);
    fList->addItem(new TJunkRowItem(std::make_unique<TJunkFileObj>(std::move(type))));
}

void TJunkListRows::ShowRow(int row)
{
    TJunkRowItem* item = Row(row);
    if (!item || !item->Type())
        return;
    const QSignalBlocker quiet(fList);
    // Re-reads name and flag from the type after it was changed outside the list.
    item->setText(item->Type()->TypName());
    item->setCheckState(item->Type()->IsChecked() ? Qt::Checked : Qt::Unchecked);
}

void TJunkListRows::ShowAllRows()
{
    for (int row = 0; row < RowCount(); ++row)
        ShowRow(row);
}

void TJunkListRows::SetBoxSilently(int row, bool ticked)
{
    TJunkRowItem* item = Row(row);
    if (!item)
        return;
    const QSignalBlocker quiet(fList);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TJunkListRows::SetCaptionSilently(int row, const QString& caption)
{
    TJunkRowItem* item = Row(row);
    if (!item)
        return;
    const QSignalBlocker quiet(fList);
    item->setText(caption);
}

std::unique_ptr<TJunkFileObj> TJunkListRows::RemoveRow(int row)
{
    if (!Row(row))
        return nullptr;
    // takeItem detaches the item; the unique_ptr deletes it once its type has been taken out, so
    // the caller owns the type and the row is gone.
    std::unique_ptr<QListWidgetItem> item(fList->takeItem(row));
    return static_cast<TJunkRowItem*>(item.get())->TakeType();
}

void TJunkListRows::SwapRows(int a, int b)
{
    TJunkRowItem* first = Row(a);
    TJunkRowItem* second = Row(b);
    if (!first || !second || a == b)
        return;
    const QSignalBlocker quiet(fList);
    // Caption, tick and owned type are exchanged between the two items, so both items keep their
    // positions in the list.
    const QString text = first->text();
    const Qt::CheckState box = first->checkState();
    std::unique_ptr<TJunkFileObj> type = first->TakeType();
    first->setText(second->text());
    first->setCheckState(second->checkState());
    first->SetType(second->TakeType());
    second->setText(text);
    second->setCheckState(box);
    second->SetType(std::move(type));
}

TJunkTypeList TJunkListRows::Types() const
{
    TJunkTypeList types;
    // Each type is copied; rows holding no type are skipped. TypePointers gives the rows' own
    // types instead, valid only while their rows remain.
    for (int row = 0; row < RowCount(); ++row)
        if (const TJunkFileObj* type = TypeAt(row))
            types.append(*type);
    return types;
}

QList<TJunkFileObj*> TJunkListRows::TypePointers() const
{
    QList<TJunkFileObj*> types;
    for (int row = 0; row < RowCount(); ++row)
        if (TJunkFileObj* type = TypeAt(row))
            types.append(type);
    return types;
}

int TJunkListRows::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = fList->selectedItems();
    // With several rows selected, the first item the list reports is used; none selected gives -1.
    return selected.isEmpty() ? -1 : fList->row(selected.first());
}

void TJunkListRows::SelectRow(int row)
{
    // ClearAndSelect leaves only this row selected; an index out of range changes nothing.
    if (Row(row))
        fList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}
