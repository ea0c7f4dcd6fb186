// The main window's commands that open a dialog. The dialogs connect here; until they exist
// the commands do nothing but keep their place, captions, keys and enabling rules.
#include "app/gui/MessageDialog.h"
#include "app/gui/mainu.h"

void TNorvikForm::aAddExecute()
{
    if (VeryBusy() > 0)
        return;
    // The wizard opens here with a new type and RecycleBinProblem(); on OK: AddType with its
    // result, then the recovery copy is written whether or not the type was added.
}

void TNorvikForm::aDefaultsExecute()
{
    if (VeryBusy() > 0)
        return;
    // The defaults chooser opens here; on OK: AddType with its choice and the recovery copy.
}

void TNorvikForm::aEditExecute()
{
    if (VeryBusy() > 0 || Rows().SelectedRow() < 0)
        return;
    // The wizard opens here with the selected row's type; on OK the row gets the result and
    // the recovery copy is written.
}

void TNorvikForm::aPropsExecute()
{
    if (VeryBusy() > 0 || Rows().SelectedRow() < 0)
        return;
    // The properties view opens here with the selected row's type.
}

void TNorvikForm::aAboutExecute()
{
    // The about box opens here.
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
    aAddUpdate();
    return true;
}
