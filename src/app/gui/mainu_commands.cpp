// The main window's commands that open a dialog: each dialog is made here with the window as
// owner, filled, shown modally, read after OK and destroyed when the handler returns.
#include "app/gui/mainu.h"
#include "dialogs/AboutBox.h"
#include "dialogs/defaultu.h"
#include "dialogs/junkwizu.h"
#include "dialogs/propu.h"
#include "gui/HelpWindow.h"
#include "gui/MessageDialog.h"
#include "platform/TidaxError.h"

#include <QListWidget>

void TNorvikForm::aAddExecute()
{
    if (VeryBusy() > 0)
        return;
    try {
        TTypeWiz wizard(this);
        wizard.SetFromObj(TJunkFileObj(), RecycleBinProblem());
        // The wizard's hints go through this window's hint handler.
        wizard.installEventFilter(this);
        if (RunModal(wizard) != QDialog::Accepted)
            return;
        AddType(TJunkFileObj(*wizard.GetFromObj()));
    } catch (const TidaxError& e) {
        ShowError(e.Message());
        return;
    }
    // Also when the user declined the duplicate: the file then holds the list as it stands.
    WriteRecovery();
}

void TNorvikForm::aDefaultsExecute()
{
    if (VeryBusy() > 0)
        return;
    try {
        TDefaultForm chooser(RecycleBinProblem(), this);
        if (RunModal(chooser) != QDialog::Accepted)
            return;
        AddType(chooser.GetTheObj());
    } catch (const TidaxError& e) {
        ShowError(e.Message());
        return;
    }
    WriteRecovery();
}

void TNorvikForm::aEditExecute()
{
    const int row = Rows().SelectedRow();
    const TJunkFileObj* type = Rows().TypeAt(row);
    if (VeryBusy() > 0 || !type)
        return;
    try {
        TTypeWiz wizard(this);
        wizard.SetFromObj(*type, RecycleBinProblem());
        wizard.installEventFilter(this);
        if (RunModal(wizard) != QDialog::Accepted)
            return;
        auto* item = dynamic_cast<TJunkRowItem*>(lvJunk->item(row));
        if (!item)
            return;
        // No duplicate check: the user edits a type that is already in the list.
        item->SetType(std::make_unique<TJunkFileObj>(*wizard.GetFromObj()));
        Rows().ShowRow(row);
    } catch (const TidaxError& e) {
        ShowError(e.Message());
        return;
    }
    WriteRecovery();
    aAddUpdate();
}

void TNorvikForm::aPropsExecute()
{
    const TJunkFileObj* type = Rows().TypeAt(Rows().SelectedRow());
    if (VeryBusy() > 0 || !type)
        return;
    TPropForm view(this);
    view.SetFromObj(*type);
    RunModal(view);
}

void TNorvikForm::aAboutExecute()
{
    TAboutForm about(this);
    RunModal(about);
}

void TNorvikForm::aHelpExecute()
{
    ShowHelpTopic(this, HelpTopics::Contents);
}

bool TNorvikForm::AddType(const TJunkFileObj& TJ)
{
    for (int row = 0; row < Rows().RowCount(); ++row) {
        const TJunkFileObj* existing = Rows().TypeAt(row);
        if (!existing || !existing->SameAs(TJ))
            continue;
        TMessage question;
        question.Text = QStringLiteral("You are trying to add a junk file type that is identical "
                                       "in function to the existing junk file type \"%1\". "
                                       "Continue?")
                            .arg(Rows().RowCaption(row));
        question.Icon = TMessage::Question;
        question.Buttons = TMessage::Yes | TMessage::No;
        if (ShowMessage(this, question) != TMessage::Yes)
            return false;
    }
    Rows().AppendType(TJ);
    // The selection stays; the new row is brought into view so the user sees it arrive.
    lvJunk->scrollToItem(lvJunk->item(Rows().RowCount() - 1));
    aAddUpdate();
    return true;
}
