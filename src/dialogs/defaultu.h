#pragma once

#include "model/norvikObjs.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QWidget;

// Offers the built-in default junk file types, shows the description of the one selected and
// hands a copy of it to the caller.
class TDefaultForm : public QDialog {
    Q_OBJECT

public:
    // vRecycleProblem is the caller's Recycle Bin verdict: when the bin cannot be used, the
    // defaults keep their files in the holding folder instead.
    explicit TDefaultForm(bool vRecycleProblem, QWidget* parent = nullptr);
    ~TDefaultForm() override;

    // A copy of the selected row's type, owned by the caller. Throws TidaxError when no row is
    // selected (OK is disabled then).
    TJunkFileObj GetTheObj() const;

    void lvDefsClick();

    // The rows FillDefaultTypes fills: each row owns one default type.
    void AppendType(TJunkFileObj type);
    int RowCount() const;
    void ShowRow(int index);

    QSplitter* Splitter1;
    QTreeWidget* lvDefs;
    QTextEdit* reProps;
    QWidget* Panel1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void FormCreate(bool vRecycleProblem);
    void SizeToDescriptions();
    // The selected row, or -1.
    int SelectedRow() const;

    std::vector<TJunkFileObj> fTypes;
};
