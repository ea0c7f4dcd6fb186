/*
 * Shows a small stay-on-top tool window that lists each picker folder icon next to its meaning, in
 * a read-only list. The constructor fills and sizes the list, then restores the window's stored
 * placement; the destructor stores the placement again. Show and hide events emit
 * VisibilityChanged, so an owner can follow whether the legend is on screen.
 */
#include "dialogs/legendu.h"

#include "dialogs/PickerImages.h"
#include "gui/FormPlacement.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One legend row: the index passed to PickerImage for the icon, and its caption as a Latin-1
// literal.
struct TLegendEntry {
    int Image;
    const char* Text;
};

// The rows appear in this order. The height computed in the constructor counts exactly five rows.
constexpr TLegendEntry LegendEntries[] = {
    {2, "Search all subfolders that exist now"},
    {7, "Search all subfolders that exist at clean-up time"},
    {1, "Search no subfolders"},
    {3, "Search some subfolders, not all"},
    {4, "Folder has no subfolders"},
};

} // namespace

// Qt::Tool with WindowStaysOnTopHint keeps the legend above its owner while the user works in the
// picker.
TLegendForm::TLegendForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LegendForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 -  Folder Icons Legend"));

    tvLegend = new QTreeWidget(this);
    tvLegend->setObjectName(QStringLiteral("tvLegend"));
    tvLegend->setHeaderHidden(true);
    tvLegend->setRootIsDecorated(false);
    tvLegend->setItemsExpandable(false);
    // NoSelection and NoFocus make the list a display only: no row can be highlighted or take
    // keyboard focus.
    tvLegend->setSelectionMode(QAbstractItemView::NoSelection);
    tvLegend->setFocusPolicy(Qt::NoFocus);
    tvLegend->setFrameShape(QFrame::NoFrame);
    tvLegend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvLegend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvLegend->setIconSize(QSize(16, 16));
    // The viewport uses the window background, so the list looks like part of the dialog rather
    // than an input field.
    tvLegend->viewport()->setBackgroundRole(QPalette::Window);
    tvLegend->setAutoFillBackground(false);
    for (const TLegendEntry& entry : LegendEntries) {
        auto* item = new QTreeWidgetItem(tvLegend, {QString::fromLatin1(entry.Text)});
        item->setIcon(0, PickerImage(entry.Image));
        // Only ItemIsEnabled is set, so the text stays normal but the row can't be selected.
        item->setFlags(Qt::ItemIsEnabled);
    }
    // tvLegendChange undoes any selection that still appears, for example one set from code.
    connect(tvLegend, &QTreeWidget::itemSelectionChanged, this, &TLegendForm::tvLegendChange);
    // The entries have no children, yet a collapse must never hide one.
    tvLegend->setExpandsOnDoubleClick(false);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TLegendForm::btnOKClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvLegend);
    layout->addLayout(buttons);

    // Tall enough for the five rows without a scroll bar, wide enough for the longest text.
    const QFontMetrics metrics(tvLegend->font());
    int textWidth = 0;
    for (const TLegendEntry& entry : LegendEntries)
        textWidth = qMax(textWidth, metrics.horizontalAdvance(QString::fromLatin1(entry.Text)));
    // Example: with a font height of 13, the row height is max(13, 16) + 4 = 20. With NoFrame the
    // frame width is 0, so the fixed height is 20 * 5 + 0 + 4 = 104.
    const int rowHeight = qMax(metrics.height(), 16) + 4;
    tvLegend->setFixedHeight(rowHeight * 5 + 2 * tvLegend->frameWidth() + 4);
    // Longest caption plus 16 for the icon plus 24 for margins and indentation.
    tvLegend->setMinimumWidth(textWidth + 16 + 24);
    // adjustSize lets the layout settle first; the resulting size is then frozen, so the window
    // can't be resized.
    adjustSize();
    setFixedSize(size());

    // Takes the stored placement, read with the same flag that the destructor's SavePlacement
    // uses.
    RestorePlacement(this, false);
}

TLegendForm::~TLegendForm()
{
    // An exception escaping a destructor would end the program, so every exception is caught here.
    try {
        SavePlacement(this, false);
    } catch (...) {
        // A settings file that refuses the write costs the position, never the program.
    }
}

// Clearing both the selection and the current item keeps any row from showing as highlighted or
// focused.
void TLegendForm::tvLegendChange()
{
    tvLegend->clearSelection();
    tvLegend->setCurrentItem(nullptr);
}

void TLegendForm::btnOKClick()
{
    // Hiding, not closing, keeps the object alive for the next show; hideEvent then reports the
    // change.
    hide();
}

void TLegendForm::showEvent(QShowEvent* event)
{
    // The base handler runs first, so listeners already see the window's new visibility state.
    QDialog::showEvent(event);
    emit VisibilityChanged(true);
}

void TLegendForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit VisibilityChanged(false);
}
