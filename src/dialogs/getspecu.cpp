/*
 * Shows a small dialog that takes one file specification. The constructor builds a line edit, a
 * centred advice label and an OK/Cancel row, and restores the saved placement; the destructor
 * saves it again. Every change to the box's text goes through ebSpecChange, which cleans the text,
 * shows SpecAdvice for it and enables OK only when SpecAllowsOk accepts it. The event filter on
 * the box drops key presses that would type a refused character, so most bad input never reaches
 * the cleaning step.
 */
#include "dialogs/getspecu.h"

#include "app/core/SpecRules.h"
#include "dialogs/CleanEditText.h"
#include "dialogs/OkCancelRow.h"
#include "gui/FormPlacement.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// True only for a key press whose text holds at least one character that IsRefusedInSpec refuses;
// any other event, or a key with empty text, gives false.
bool TypesRefusedSpecCharacter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    return std::any_of(text.begin(), text.end(), IsRefusedInSpec);
}

} // namespace

TSpecForm::TSpecForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SpecForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 - files to process"));

    ebSpec = new QLineEdit(this);
    ebSpec->setObjectName(QStringLiteral("ebSpec"));
    ebSpec->setAccessibleName(QStringLiteral("File specification"));
    ebSpec->installEventFilter(this);
    connect(ebSpec, &QLineEdit::textChanged, this, &TSpecForm::ebSpecChange);

    lblStat = new QLabel(this);
    lblStat->setObjectName(QStringLiteral("lblStat"));
    lblStat->setAlignment(Qt::AlignCenter);
    // Room for the longest advice, so the window never changes size while the user types.
    const QFontMetrics metrics(lblStat->font());
    lblStat->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("Note: Only matches files with no extension"))
        + 16);
    lblStat->setMinimumHeight(metrics.height());

    // ebSpecChange uses btnOK, and the textChanged connection above is made before this call; that
    // order holds only because nothing sets the box's text before this line.
    QHBoxLayout* buttons = OkCancelRow(this, btnOK, btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ebSpec);
    layout->addWidget(lblStat);
    layout->addLayout(buttons);
    // With a fixed size constraint the dialog takes the layout's size hint and cannot be resized,
    // so the label's minimum width sets the window width.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    RestorePlacement(this, false);
}

TSpecForm::~TSpecForm()
{
    try {
        SavePlacement(this, false);
    } catch (...) {
        // A settings file that refuses the write costs the position, never the program.
    }
}

void TSpecForm::SetSpec(const QString& S)
{
    ebSpec->setText(S);
    // Called directly because setText emits textChanged only when the text actually changes:
    // SetSpec("") on a fresh box emits nothing, yet the advice and OK state must still be set.
    ebSpecChange();
}

QString TSpecForm::GetSpec() const
{
    return ebSpec->text();
}

void TSpecForm::ebSpecChange()
{
    // Advice and the OK state are set only on a pass where the helper returns false, and they are
    // taken from the box's text as it stands after that pass.
    if (ReplaceWithCleanText(ebSpec, CleanSpecText))
        return;
    const QString cleaned = ebSpec->text();
    lblStat->setText(SpecAdvice(cleaned));
    btnOK->setEnabled(SpecAllowsOk(cleaned));
}

bool TSpecForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true drops the key press, so the refused character never enters the box; text that
    // arrives by other means still goes through ebSpecChange.
    if (watched == ebSpec && TypesRefusedSpecCharacter(event))
        return true;
    return QDialog::eventFilter(watched, event);
}
