/*
 * Lists the built-in default junk file types by name on the left of a splitter and shows the
 * selected one's description on the right; OK hands out a copy of the selected type. After the
 * widgets are built, FormCreate has FillDefaultTypes add rows through AppendType, RowCount and
 * ShowRow, which keep fTypes and the tree's top-level items in step by index. Each selection
 * change runs lvDefsClick, which enables OK and fills the description. SizeToDescriptions runs
 * last, because it measures the filled types' descriptions to size the pane and the window.
 */
#include "dialogs/defaultu.h"

#include "gui/DescriptionDocument.h"
#include "model/DefaultTypes.h"
#include "platform/TidaxError.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

TDefaultForm::TDefaultForm(bool vRecycleProblem, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DefaultForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 - Default junk file types"));
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPixelSize(13);
    setFont(formFont);

    lvDefs = new QTreeWidget;
    lvDefs->setObjectName(QStringLiteral("lvDefs"));
    lvDefs->setAccessibleName(QStringLiteral("Default junk file types"));
    lvDefs->setColumnCount(1);
    lvDefs->setHeaderLabels({QStringLiteral("Type")});
    lvDefs->header()->setSectionsClickable(false);
    lvDefs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvDefs->setRootIsDecorated(false);
    lvDefs->setItemsExpandable(false);
    lvDefs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDefs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The chosen row stays marked while the user reads or scrolls the description.
    QPalette listPalette = lvDefs->palette();
    listPalette.setBrush(QPalette::Inactive, QPalette::Highlight,
        listPalette.brush(QPalette::Active, QPalette::Highlight));
    listPalette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
        listPalette.brush(QPalette::Active, QPalette::HighlightedText));
    lvDefs->setPalette(listPalette);
    // Keys move the selection as well as clicks do; both show the row's description.
    connect(lvDefs, &QTreeWidget::itemSelectionChanged, this, &TDefaultForm::lvDefsClick);

    reProps = new QTextEdit;
    reProps->setObjectName(QStringLiteral("reProps"));
    reProps->setAccessibleName(QStringLiteral("Description"));
    reProps->setReadOnly(true);
    reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Also the least size of the pane, and where SizeToDescriptions starts its measure.
    reProps->setMinimumSize(212, 240);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    // Neither pane can be dragged away to nothing.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(lvDefs);
    Splitter1->addWidget(reProps);
    // A wider window gives its room to the description; the list keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Design widths; SizeToDescriptions replaces the second.
    Splitter1->setSizes({217, 212});

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Stays disabled until a row is selected; lvDefsClick sets it.
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    // The splitter and Panel1 get their parent through this layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel1);

    // The widgets must exist first, because filling adds rows to lvDefs; sizing must come after,
    // because it measures the filled types.
    FormCreate(vRecycleProblem);
    SizeToDescriptions();
}

void TDefaultForm::SizeToDescriptions()
{
    // The design size is the least; the description pane grows so that no description wraps
    // a heading, and as tall as the first one, as far as the screen allows.
    int width = 212;
    int height = 240;
    // Width follows the widest description of all, height only the first row's, the one shown on
    // opening: wants of 300 by 200 and 250 by 400 give 300 by 240.
    for (size_t row = 0; row < fTypes.size(); ++row) {
        const QSize wanted = DescriptionViewSize(*reProps, fTypes[row].REDisplay());
        width = qMax(width, wanted.width());
        if (row == 0)
            height = qMax(height, wanted.height());
    }
    const int listWidth = 217;
    const int handle = Splitter1->handleWidth();
    const int bar = Panel1->sizeHint().height();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The pane may take the screen's width less the list, the handle and 40 pixels.
        width = qMin(width, room.width() - 40 - listWidth - handle);
        // The height stays within three quarters of the screen, less the button bar.
        height = qMin(height, room.height() * 3 / 4 - bar);
    }
    Splitter1->setSizes({listWidth, width});
    // Never below the design size 434 by 272; a pane of 300 with a 5-pixel handle gives 217 + 5 +
    // 300 = 522.
    resize(qMax(434, listWidth + handle + width), qMax(272, height + bar));
}

TDefaultForm::~TDefaultForm() = default;

void TDefaultForm::FormCreate(bool vRecycleProblem)
{
    FillDefaultTypes(*this, vRecycleProblem);
    // Selecting the first row runs lvDefsClick through the signal; the direct call after it also
    // covers an empty list, which leaves OK disabled.
    if (RowCount() > 0)
        lvDefs->setCurrentItem(lvDefs->topLevelItem(0));
    lvDefsClick();
}

void TDefaultForm::AppendType(TJunkFileObj type)
{
    fTypes.push_back(std::move(type));
    // No check box: the enabled flag means nothing in this list.
    new QTreeWidgetItem(lvDefs);
}

int TDefaultForm::RowCount() const
{
    return lvDefs->topLevelItemCount();
}

void TDefaultForm::ShowRow(int index)
{
    // Row i of the tree is fTypes[i], since AppendType adds both together.
    lvDefs->topLevelItem(index)->setText(0, fTypes.at(size_t(index)).TypName());
}

int TDefaultForm::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = lvDefs->selectedItems();
    // Single selection gives at most one item, and its place among the top-level items is its
    // index in fTypes.
    return selected.isEmpty() ? -1 : lvDefs->indexOfTopLevelItem(selected.first());
}

void TDefaultForm::lvDefsClick()
{
    const int row = SelectedRow();
    btnOK->setEnabled(row >= 0);
    // Without a selection the last description stays, so the text does not flicker away.
    if (row >= 0)
        REDisplay(*reProps, fTypes.at(size_t(row)));
}

TJunkFileObj TDefaultForm::GetTheObj() const
{
    const int row = SelectedRow();
    if (row < 0)
        throw TidaxError(QStringLiteral("No default junk file type selected"));
    // Returned by value, so the caller's copy outlives the form.
    return fTypes.at(size_t(row));
}
