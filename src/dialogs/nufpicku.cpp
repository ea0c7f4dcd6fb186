/*
 * Shows the fixed drives and their folders as a tree that is read lazily. Each node keeps its
 * subfolder choice, its folder mark and a has-subfolders flag in item data roles; the delegate
 * draws the mark and the icon shows the choice. Every command (actions, buttons, context menu,
 * Space, a click on a mark) goes through SetFolderMark or SetSubfolderMode. These change the node
 * and its loaded descendants, recompute each ancestor through UpdateAncestors, then refresh the OK
 * button and the action states. LoadFromList places a folder list onto the tree, reading folders
 * along each path, and SaveToList walks the tree back into a list. An event filter on the tree and
 * its viewport routes keys and mouse presses.
 */
#include "dialogs/nufpicku.h"

#include "app/core/PickerRules.h"
#include "common/allfuncs.h"
#include "dialogs/PickerImages.h"
#include "dialogs/legendu.h"
#include "gui/FormPlacement.h"
#include "platform/DirectorySearch.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// All node state sits in column 0's data under these roles; Choice, IsMarked and HasSubfoldersFlag
// read it back.
constexpr int ChoiceRole = Qt::UserRole;
constexpr int MarkRole = Qt::UserRole + 1; // absent on the root, which has no folder mark
// Set when the folder is known to have subfolders; IsLoaded combines it with the child count to
// tell unread nodes from leaves.
constexpr int HasSubfoldersRole = Qt::UserRole + 2;

// Width of the folder mark drawn in front of a node's icon, gap included.
constexpr int CheckWidth = 18;

// Describe indexes this table with a node's choice value, clamped to 0..4, so the order follows
// the numeric values of the choices.
const char* const ChoiceTexts[] = {
    "Search all subfolders that exist at clean-up time",
    "Search no subfolders",
    "Search all subfolders that exist now",
    "Search some subfolders, not all",
    "Folder has no subfolders",
};

// Draws the folder mark (images 5 and 6) in front of the choice icon of every node but the root.
class TDirSelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Nodes without MarkRole, which is only the root, paint normally. For the others, the row
    // panel is drawn over the full rect, then the mark image, then the normal icon and text
    // shifted right by CheckWidth.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const QVariant mark = index.data(MarkRole);
        if (!mark.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's selection band runs under the mark too.
        QStyleOptionViewItem panel = option;
        // initStyleOption copies the selection and hover state into the option, so
        // PE_PanelItemViewItem draws the right band.
        initStyleOption(&panel, index);
        const QWidget* widget = option.widget;
        // option.widget may be null, in which case the application style is used.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
        // Example: a row at top 40 with height 18 gives a box at top 40 + (18 - 16) / 2 = 41, one
        // pixel in from the left.
        const QRect box(
            option.rect.left() + 1, option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
        PickerImage(mark.toBool() ? 5 : 6).paint(painter, box);
        QStyleOptionViewItem rest = option;
        // The base paint works only in the rest of the row, so the icon and text don't overlap the
        // mark.
        rest.rect.setLeft(option.rect.left() + CheckWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    // Rows with a mark are widened by CheckWidth, so the ResizeToContents column doesn't clip
    // their text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(MarkRole).isValid())
            size.rwidth() += CheckWidth;
        // At least 18 pixels high, so the 16-pixel images fit with a pixel to spare above and
        // below.
        return size.expandedTo(QSize(0, 18));
    }
};

// Returns an unparented node; the caller adds it to the tree. Every node made here has MarkRole,
// so the delegate gives it a mark.
QTreeWidgetItem* MakeNode(const QString& text, bool hasSubfolders, int choice, bool marked)
{
    auto* node = new QTreeWidgetItem(QStringList {text});
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    node->setData(0, ChoiceRole, choice);
    node->setIcon(0, PickerImage(choice));
    node->setData(0, MarkRole, marked);
    node->setData(0, HasSubfoldersRole, hasSubfolders);
    // The indicator lets the user expand a node whose folders haven't been read yet; that
    // expansion is what triggers the read in tvDirSelExpanding.
    node->setChildIndicatorPolicy(
        hasSubfolders ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    return node;
}

// Called after each change to a node's choice or mark, so the accessible text follows what the
// images show. The root, which has no MarkRole, gets only the choice text.
void Describe(QTreeWidgetItem* node)
{
    // A screen reader hears the folder mark and the choice that the images show.
    const int choice = TNewPickForm::Choice(node);
    // Clamping keeps an out-of-range choice from reading past the table.
    QString text = QString::fromLatin1(ChoiceTexts[qBound(0, choice, 4)]);
    const QVariant mark = node->data(0, MarkRole);
    if (mark.isValid())
        text = (mark.toBool() ? QStringLiteral("Folder searched; ")
                              : QStringLiteral("Folder not searched; "))
            + text;
    node->setData(0, Qt::AccessibleDescriptionRole, text);
}

// Wraps an action in a tool button, so the button and the context menu share one enabled state and
// one handler.
QToolButton* ActionButton(QAction* action, QWidget* parent, const QString& name)
{
    // A tool button shows the icon text, which drops the ampersand of the caption: keep it, so
    // the button keeps its access key (Alt+A, Alt+N, Alt+L, Alt+G).
    action->setIconText(action->text());
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Never narrower than its caption: the window grows instead of cutting the text.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

} // namespace

// A tool window with only a title and a close button.
TNewPickForm::TNewPickForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("NewPickForm"));
    setWindowTitle(QStringLiteral("Tidax 2013 - Choose folders to search"));
    setSizeGripEnabled(true);

    // Checkable, so its check state can show the selected node's mark; aAllSubsUpdate keeps it in
    // step.
    aFolder = new QAction(QStringLiteral("Select &Folder"), this);
    aFolder->setToolTip(QStringLiteral("Check to search the folder itself"));
    aFolder->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    aFolder->setCheckable(true);
    aAllSubs = new QAction(PickerImage(scAll), QStringLiteral("&ALL subfolders"), this);
    aAllSubs->setToolTip(
        QStringLiteral("Search all subfolders that exist now and any created later"));
    aNoSubs = new QAction(PickerImage(scNone), QStringLiteral("&NO subfolders"), this);
    aNoSubs->setToolTip(
        QStringLiteral("Search no subfolders, whether existing now or created later"));
    aExistSubs = new QAction(PickerImage(scListed), QStringLiteral("&Listed subfolders"), this);
    aExistSubs->setToolTip(
        QStringLiteral("Search all subfolders that exist now, but not any created later"));
    aLegend = new QAction(QStringLiteral("Le&gend"), this);
    aLegend->setToolTip(QStringLiteral("Display a legend for the folder icons"));
    aLegend->setCheckable(true);
    // Adding the actions to the dialog makes their shortcuts work anywhere in the window, not only
    // in the menu.
    for (QAction* action : {aFolder, aAllSubs, aNoSubs, aExistSubs, aLegend})
        addAction(action);
    connect(aFolder, &QAction::triggered, this, &TNewPickForm::aFolderExecute);
    connect(aAllSubs, &QAction::triggered, this, &TNewPickForm::aAllSubsExecute);
    connect(aNoSubs, &QAction::triggered, this, &TNewPickForm::aNoSubsExecute);
    connect(aExistSubs, &QAction::triggered, this, &TNewPickForm::aExistSubsExecute);
    connect(aLegend, &QAction::triggered, this, &TNewPickForm::aLegendExecute);

    pnlFullPath = new QLabel(this);
    pnlFullPath->setObjectName(QStringLiteral("pnlFullPath"));
    pnlFullPath->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    pnlFullPath->setMargin(2);
    pnlFullPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window: it is cut at the right instead.
    pnlFullPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    tvDirSel = new QTreeWidget(this);
    tvDirSel->setObjectName(QStringLiteral("tvDirSel"));
    tvDirSel->setHeaderHidden(true);
    tvDirSel->setRootIsDecorated(false);
    // Uniform rows let the view skip measuring each row, which matters once large folders are
    // loaded.
    tvDirSel->setUniformRowHeights(true);
    tvDirSel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDirSel->setSelectionMode(QAbstractItemView::SingleSelection);
    tvDirSel->setIconSize(QSize(16, 16));
    tvDirSel->setItemDelegate(new TDirSelDelegate(tvDirSel));
    // With the column sized to its contents and not stretched, deep or long names give a
    // horizontal scroll bar instead of being cut.
    tvDirSel->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvDirSel->header()->setStretchLastSection(false);
    tvDirSel->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking sends moves without a pressed button, so OverCkBox follows the cursor.
    tvDirSel->viewport()->setMouseTracking(true);
    // Mouse events arrive at the viewport and key events at the tree, so both get this filter.
    tvDirSel->viewport()->installEventFilter(this);
    tvDirSel->installEventFilter(this);
    connect(tvDirSel, &QTreeWidget::itemExpanded, this, &TNewPickForm::tvDirSelExpanding);
    connect(tvDirSel, &QTreeWidget::itemCollapsed, this, &TNewPickForm::tvDirSelCollapsing);
    connect(tvDirSel, &QTreeWidget::itemSelectionChanged, this, &TNewPickForm::tvDirSelChange);

    pmDirSel = new QMenu(this);
    pmDirSel->setObjectName(QStringLiteral("pmDirSel"));
    pmDirSel->setToolTipsVisible(true);
    pmDirSel->addAction(aFolder);
    pmDirSel->addSeparator();
    pmDirSel->addActions({aAllSubs, aNoSubs, aExistSubs});
    pmDirSel->addSeparator();
    pmDirSel->addAction(aLegend);
    // The right press has already made the clicked node current, so the enabled states are
    // refreshed for that node before the menu opens.
    connect(tvDirSel, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        aAllSubsUpdate();
        pmDirSel->popup(tvDirSel->viewport()->mapToGlobal(pos));
    });

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    // Each button shows its action, so enabling, disabling or triggering one also applies to the
    // menu entry.
    btnInclude = ActionButton(aAllSubs, pnlButtons, QStringLiteral("btnInclude"));
    btnExclude = ActionButton(aNoSubs, pnlButtons, QStringLiteral("btnExclude"));
    btnListed = ActionButton(aExistSubs, pnlButtons, QStringLiteral("btnListed"));
    btnOK = new QPushButton(QStringLiteral("OK"), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Close this form and accept changes"));
    btnOK->setDefault(true);
    // OK and Cancel only end the dialog; the caller reads the result with SaveToList.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Close this form without accepting changes"));
    // Without auto-default, Enter keeps going to OK even while Cancel has focus.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnLegend = ActionButton(aLegend, pnlButtons, QStringLiteral("btnLegend"));
    btnLegend->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // Two rows keep the window narrow: the three choices above, the dialog's own buttons below.
    auto* choices = new QHBoxLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    for (QToolButton* button : {btnInclude, btnExclude, btnListed})
        choices->addWidget(button, 1);
    auto* closing = new QHBoxLayout;
    closing->setContentsMargins(0, 0, 0, 0);
    closing->addStretch();
    closing->addWidget(btnOK);
    closing->addWidget(btnCancel);
    closing->addWidget(btnLegend);
    auto* buttonRows = new QVBoxLayout(pnlButtons);
    buttonRows->setContentsMargins(0, 0, 0, 0);
    buttonRows->addLayout(choices);
    buttonRows->addLayout(closing);
    // The tool buttons take the push button's height, so both rows line up.
    const int buttonHeight = btnOK->sizeHint().height();
    btnLegend->setFixedHeight(buttonHeight);
    for (QToolButton* button : {btnInclude, btnExclude, btnListed})
        button->setFixedHeight(buttonHeight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlFullPath);
    layout->addWidget(tvDirSel, 1);
    layout->addWidget(pnlButtons);
    // An explicit minimum would replace the layout's own: take the larger of both.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(320, 240)));
    // The default size is set first, so RestorePlacement can replace it with a stored size.
    resize(460, 440);

    // FormCreate.
    RestorePlacement(this, true);
    // The legend is a child of the dialog. Its VisibilityChanged signal sets aLegend's check, so
    // closing the legend by its own button also clears the check.
    MyLegend = new TLegendForm(this);
    connect(MyLegend, &TLegendForm::VisibilityChanged, aLegend, &QAction::setChecked);

    // The root has no MarkRole, so the delegate draws no mark for it, SetMarked ignores it and
    // Describe leaves out the mark.
    fRoot = new QTreeWidgetItem(QStringList {QStringLiteral("Local Drives")});
    fRoot->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    fRoot->setData(0, ChoiceRole, int(scAll));
    fRoot->setIcon(0, PickerImage(scAll));
    tvDirSel->addTopLevelItem(fRoot);

    // NameForAll is kept for Visit, which labels the all-drives entry with it.
    NameForAll = GetFixedDrives(QStringLiteral(":"), QStringLiteral(","));
    const QString letters = GetFixedDrives(QString(), QString());
    QList<QTreeWidgetItem*> drives;
    // Each character of the returned string is taken as one drive letter.
    for (QChar letter : letters) {
        const QString drive = QString(letter) + QLatin1Char(':');
        // Every drive starts marked with the all-subfolders choice. HasSubfolder checks the disk,
        // so the expand arrow shows only where there is something to read.
        drives.append(MakeNode(drive, HasSubfolder(drive), scAll, true));
        Describe(drives.last());
    }
    fRoot->addChildren(drives);
    // The root's flag is true exactly when at least one drive was found.
    fRoot->setData(0, HasSubfoldersRole, !drives.isEmpty());
    // The root starts open, and tvDirSelCollapsing reopens it if it is ever collapsed.
    tvDirSel->expandItem(fRoot);
    SetChoice(fRoot, scAll);

    tvDirSel->setFocus();
    tvDirSelChange();
}

TNewPickForm::~TNewPickForm()
{
    // A throwing destructor would end the program, so every exception is caught.
    try {
        SavePlacement(this, true);
    } catch (...) {
        // A settings file that refuses the write costs the placement, never the program.
    }
}

int TNewPickForm::Choice(const QTreeWidgetItem* node)
{
    return node->data(0, ChoiceRole).toInt();
}

bool TNewPickForm::IsMarked(const QTreeWidgetItem* node)
{
    return node->data(0, MarkRole).toBool();
}

bool TNewPickForm::HasSubfoldersFlag(const QTreeWidgetItem* node)
{
    return node->data(0, HasSubfoldersRole).toBool();
}

// Example: a node flagged with subfolders but with no children is unread. Once tvDirSelExpanding
// finds it empty, the flag is cleared and the node counts as loaded.
bool TNewPickForm::IsLoaded(const QTreeWidgetItem* node)
{
    return node->childCount() > 0 || !HasSubfoldersFlag(node);
}

// Stops below the root and prepends each name with a backslash. Example: "Temp" under "C:" gives
// "C:\Temp\".
QString TNewPickForm::FullPath(const QTreeWidgetItem* node)
{
    QString path;
    for (; node && node->parent(); node = node->parent())
        path.prepend(node->text(0) + QLatin1Char('\\'));
    return path;
}

// Only loaded children are searched, with exact and case-sensitive name matches.
QTreeWidgetItem* TNewPickForm::FindNode(const QString& fullPath) const
{
    if (fullPath.isEmpty())
        return fRoot;
    QTreeWidgetItem* node = fRoot;
    // Skipping empty parts makes the closing backslash optional. Example: "C:\Temp\" and "C:\Temp"
    // both give ["C:", "Temp"].
    const QStringList parts = fullPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i) {
            if (node->child(i)->text(0) == part)
                next = node->child(i);
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// Single selection mode means at most one node is selected.
QTreeWidgetItem* TNewPickForm::Selected() const
{
    const QList<QTreeWidgetItem*> items = tvDirSel->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// The null-icon test makes the first call on a node without an icon still set the icon and
// description.
void TNewPickForm::SetChoice(QTreeWidgetItem* node, int choice)
{
    if (Choice(node) == choice && !node->icon(0).isNull())
        return;
    node->setData(0, ChoiceRole, choice);
    node->setIcon(0, PickerImage(choice));
    Describe(node);
}

// The root keeps no MarkRole, so IsMarked reads false for it and the delegate treats it as
// unmarked.
void TNewPickForm::SetMarked(QTreeWidgetItem* node, bool marked)
{
    if (node == fRoot)
        return;
    node->setData(0, MarkRole, marked);
    Describe(node);
}

void TNewPickForm::SetHasSubfolders(QTreeWidgetItem* node, bool hasSubfolders)
{
    node->setData(0, HasSubfoldersRole, hasSubfolders);
    node->setChildIndicatorPolicy(
        hasSubfolders ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

// Reads a folder only once, because IsLoaded guards it. The root is filled in the constructor,
// never here.
void TNewPickForm::tvDirSelExpanding(QTreeWidgetItem* node)
{
    if (!node || node == fRoot || IsLoaded(node))
        return;
    QString folder = FullPath(node);
    // FullPath ends with a backslash. Removing it gives "C:" for a drive and "C:\Temp" for a
    // folder.
    folder.chop(1); // the listing takes "C:" and "C:\Temp"

    TFolderListing listing;
    listing.Read(folder);
    QStringList names;
    names.reserve(listing.Count());
    for (int i = 0; i < listing.Count(); ++i) {
        if (listing.IsFolder(i))
            names.append(listing.Name(i));
    }
    // Names are sorted case-insensitively and locale-aware, independent of the order the listing
    // returns.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
        [&collator](const QString& a, const QString& b) { return collator(a, b); });

    // New children follow their parent. Example: under a parent with scListed, the unmarked
    // children that have subfolders get scListed and the leaf children get scNoSubs. Under scAll,
    // every child is marked.
    const int choice = Choice(node);
    QList<QTreeWidgetItem*> children;
    children.reserve(names.size());
    for (const QString& name : names) {
        const bool hasSubfolders = HasSubfolder(folder + QLatin1Char('\\') + name);
        QTreeWidgetItem* child = MakeNode(
            name, hasSubfolders, hasSubfolders ? choice : int(scNoSubs), choice == scAll);
        Describe(child);
        children.append(child);
    }
    // If the flag promised subfolders but none are folders, clearing the flag hides the arrow and
    // makes IsLoaded true.
    if (children.isEmpty()) {
        SetHasSubfolders(node, false);
        // "NO subfolders" and "ALL subfolders" depend on the flag just cleared.
        aAllSubsUpdate();
    } else {
        node->addChildren(children);
    }
}

// The read comes first, so the expansion shows the children. The itemExpanded signal that
// expandItem raises calls tvDirSelExpanding again, which stops at the IsLoaded check.
void TNewPickForm::ExpandNode(QTreeWidgetItem* node)
{
    tvDirSelExpanding(node);
    tvDirSel->expandItem(node);
}

// The root is expanded again at once, so the drives never disappear.
void TNewPickForm::tvDirSelCollapsing(QTreeWidgetItem* node)
{
    if (node == fRoot)
        tvDirSel->expandItem(fRoot);
}

// Runs on every selection change, including when nothing is selected, which empties the path
// field.
void TNewPickForm::tvDirSelChange()
{
    QTreeWidgetItem* node = Selected();
    // The leading space pads the label text; the tooltip shows the bare path.
    pnlFullPath->setText(node ? QLatin1Char(' ') + FullPath(node) : QString());
    pnlFullPath->setToolTip(node ? FullPath(node) : QString());
    aAllSubsUpdate();
}

// Walks from the parent up to the root. At each level it checks every loaded child with ChildIsOn
// and ChildIsOff, then sets the ancestor's choice from AncestorChoiceAfter. Lower levels are
// updated first, so each parent sees its child's new choice.
void TNewPickForm::UpdateAncestors(QTreeWidgetItem* node, bool on, bool off)
{
    for (QTreeWidgetItem* ancestor = node->parent(); ancestor; ancestor = ancestor->parent()) {
        bool allOn = true;
        bool allOff = true;
        for (int i = 0; i < ancestor->childCount(); ++i) {
            const QTreeWidgetItem* child = ancestor->child(i);
            allOn = allOn && ChildIsOn(IsMarked(child), Choice(child));
            allOff = allOff && ChildIsOff(IsMarked(child), Choice(child));
        }
        // on and off describe the change that started the walk; allOn and allOff describe the
        // children as they are now.
        SetChoice(ancestor, AncestorChoiceAfter(Choice(ancestor), on, off, allOn, allOff));
    }
}

// A null node or the root does nothing, because neither has a folder mark.
void TNewPickForm::SetFolderMark(QTreeWidgetItem* node, TMarkHow how)
{
    if (!node || node == fRoot)
        return;
    // Example: mhToggle on a marked node gives false. mhUnmark always gives false, and mhMark
    // gives true.
    const bool marked = how == mhToggle ? !IsMarked(node) : how == mhMark;
    SetMarked(node, marked);
    UpdateAncestors(node, marked, !marked);
    tvDirSel->viewport()->update();
    UpdateOkButton();
    aAllSubsUpdate();
}

// Sets the node's own choice, then walks every loaded descendant with an explicit stack:
// descendants with subfolders get scNone or scAll, leaves get scNoSubs, and all are marked unless
// the choice is scNone. Unread folders get their state later, when tvDirSelExpanding copies it
// from the parent.
void TNewPickForm::SetSubfolderMode(QTreeWidgetItem* node, int choice)
{
    if (!node)
        return;
    SetChoice(node, choice);
    const bool none = choice == scNone;
    QList<QTreeWidgetItem*> pending;
    // Pushing in reverse makes takeLast visit the children from first to last.
    for (int i = node->childCount() - 1; i >= 0; --i)
        pending.append(node->child(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* descendant = pending.takeLast();
        // Under a listed choice, the descendants still get scAll and are marked.
        SetChoice(descendant, HasSubfoldersFlag(descendant) ? (none ? scNone : scAll) : scNoSubs);
        SetMarked(descendant, !none);
        for (int i = descendant->childCount() - 1; i >= 0; --i)
            pending.append(descendant->child(i));
    }
    // scNone counts as turning off and any other choice as turning on for the ancestors'
    // recomputation.
    UpdateAncestors(node, !none, none);
    tvDirSel->viewport()->update();
    UpdateOkButton();
    aAllSubsUpdate();
}

void TNewPickForm::aFolderExecute()
{
    SetFolderMark(Selected(), mhToggle);
}

void TNewPickForm::aAllSubsExecute()
{
    SetSubfolderMode(Selected(), scAll);
}

void TNewPickForm::aNoSubsExecute()
{
    SetSubfolderMode(Selected(), scNone);
}

// Does nothing without a selection. Otherwise it reads the folder first, so "listed" covers
// exactly the folders found now; if the read finds none, the node ends with scNoSubs. After that,
// each ancestor with scAll is lowered to scListed.
void TNewPickForm::aExistSubsExecute()
{
    QTreeWidgetItem* node = Selected();
    if (!node)
        return;
    // Reading can clear the has-subfolders flag, so the flag is checked only after this call.
    ExpandNode(node);
    if (!HasSubfoldersFlag(node)) {
        SetSubfolderMode(node, scNoSubs);
        return;
    }
    SetSubfolderMode(node, scListed);
    // Above a "listed" folder, "all, also later" would take in the folders created later.
    for (QTreeWidgetItem* ancestor = node->parent(); ancestor; ancestor = ancestor->parent()) {
        if (Choice(ancestor) == scAll)
            SetChoice(ancestor, scListed);
    }
    // Called again because the ancestor loop changed choices after SetSubfolderMode had already
    // refreshed OK.
    UpdateOkButton();
}

// The check is taken from the legend's real visibility after toggling, not from the action's own
// toggled state.
void TNewPickForm::aLegendExecute()
{
    if (MyLegend->isHidden()) {
        MyLegend->show();
        MyLegend->raise();
    } else {
        MyLegend->hide();
    }
    aLegend->setChecked(MyLegend->isVisible());
}

// Derives every action's state from the selection. Example: a leaf whose parent has scAll leaves
// both aAllSubs and aNoSubs off; the same leaf under a parent with scListed turns aAllSubs on.
void TNewPickForm::aAllSubsUpdate()
{
    QTreeWidgetItem* node = Selected();
    const bool isRoot = node == fRoot;
    const bool other = node && !isRoot;
    const bool hasSubfolders = other && HasSubfoldersFlag(node);
    aFolder->setEnabled(other);
    aFolder->setChecked(other && IsMarked(node));
    // On a leaf, "ALL subfolders" is offered only when the parent's choice isn't scAll already.
    aAllSubs->setEnabled(isRoot || hasSubfolders || (other && Choice(node->parent()) != scAll));
    aNoSubs->setEnabled(isRoot || hasSubfolders);
    aExistSubs->setEnabled(node != nullptr);
}

// OK is disabled exactly while the root's choice is scNone.
void TNewPickForm::UpdateOkButton()
{
    btnOK->setEnabled(Choice(fRoot) != scNone);
}

// When ListMeansFreshPicker holds, the constructor's defaults stay: every drive marked with scAll.
// Otherwise every loaded node is reset to scNone and unmarked, then each entry is placed.
void TNewPickForm::LoadFromList(const TDirList& TS)
{
    // The reset covers only loaded nodes; folders read later take their state from their parent.
    if (!ListMeansFreshPicker(TS)) {
        QList<QTreeWidgetItem*> pending {fRoot};
        while (!pending.isEmpty()) {
            QTreeWidgetItem* node = pending.takeLast();
            SetChoice(node, scNone);
            SetMarked(node, false);
            for (int i = 0; i < node->childCount(); ++i)
                pending.append(node->child(i));
        }
        for (const TDirEntry& entry : TS)
            Place(fRoot, entry.Folder, entry.Mode);
    }
    // OK is turned on here whatever the list held; later commands recompute it through
    // UpdateOkButton.
    btnOK->setEnabled(true);
    aAllSubsUpdate();
}

// For each child, no RemainderBelow value skips it, a non-empty one reads the child and descends
// with the remainder, and an empty one applies the mode to that child. Other children are still
// checked after a match.
void TNewPickForm::Place(QTreeWidgetItem* parent, const QString& remainingPath, qint32 mode)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // Example: the entry "C:\Temp" with mode 1 reaches "C:" with a non-empty remainder, then
        // reaches "Temp" with an empty one, and marks Temp.
        const std::optional<QString> below = RemainderBelow(remainingPath, child->text(0));
        if (!below)
            continue;
        if (!below->isEmpty()) {
            ExpandNode(child);
            Place(child, *below, mode);
            continue;
        }
        // The modes mirror Visit: 0 is scAll and marked, 1 is marked only, 2 is scAll without the
        // mark; any other value is ignored.
        switch (mode) {
        case 0:
            SetSubfolderMode(child, scAll);
            SetFolderMark(child, mhMark);
            break;
        case 1:
            SetFolderMark(child, mhMark);
            break;
        case 2:
            SetSubfolderMode(child, scAll);
            break;
        default:
            break;
        }
    }
}

// The list is cleared first, so it holds only what the current tree produces.
void TNewPickForm::SaveToList(TDirList& TS) const
{
    TS.clear();
    Visit(fRoot, TS);
}

// Recurses only into listed or partly chosen nodes. A node with scAll stands for its whole
// subtree, and other choices contribute at most their own mark.
void TNewPickForm::Visit(const QTreeWidgetItem* node, TDirList& TS) const
{
    const int choice = Choice(node);
    const bool marked = IsMarked(node);
    // When the root's choice is scAll, the whole tree becomes one entry labelled from NameForAll
    // with mode 0.
    if (node == fRoot && choice == scAll) {
        TS.append({LocalDrivesLabel(NameForAll), 0});
        return;
    }
    const QString path = FullPath(node);
    // The root is never marked, and FullPath gives "" for it, so it adds no entry of its own and
    // only its drives recurse.
    switch (choice) {
    case scAll:
        // Example: "C:\" marked with scAll gives {"C:\", 0}; unmarked it gives {"C:\", 2}.
        TS.append({path, marked ? 0 : 2});
        return;
    case scListed:
    // scListed and scSome both list their mark, then walk their loaded children.
    case scSome:
        if (marked)
            TS.append({path, 1});
        for (int i = 0; i < node->childCount(); ++i)
            Visit(node->child(i), TS);
        return;
    default:
        if (marked)
            TS.append({path, 1});
        return;
    }
}

// True when the point lies in the first CheckWidth pixels of a non-root row, the area where the
// delegate draws the mark.
bool TNewPickForm::IsOverCheckMark(const QPoint& viewportPos) const
{
    QTreeWidgetItem* node = tvDirSel->itemAt(viewportPos);
    if (!node || node == fRoot)
        return false;
    const QRect rect = tvDirSel->visualItemRect(node);
    // Example: a row starting at x = 40 gives a mark area from 40 through 57; x = 58 is outside
    // it.
    return viewportPos.x() >= rect.left() && viewportPos.x() < rect.left() + CheckWidth;
}

// A right press makes the node under the cursor current, or clears the selection on empty space,
// so the context menu acts on that node. A left press on a mark selects the node and toggles its
// mark.
void TNewPickForm::tvDirSelMouseDown(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* node = tvDirSel->itemAt(pos);
    // Right presses return before OverCkBox is set, so the filter swallows them on the button test
    // alone.
    if (event->button() == Qt::RightButton) {
        if (node) {
            tvDirSel->setCurrentItem(node);
        } else {
            tvDirSel->setCurrentItem(nullptr);
            tvDirSel->clearSelection();
        }
        return;
    }
    // Kept in OverCkBox so eventFilter can swallow a left press that this handler already acted
    // on.
    OverCkBox = IsOverCheckMark(pos);
    if (event->button() == Qt::LeftButton && node && OverCkBox) {
        tvDirSel->setCurrentItem(node);
        SetFolderMark(node, mhToggle);
    }
}

void TNewPickForm::tvDirSelMouseMove(QMouseEvent* event)
{
    OverCkBox = IsOverCheckMark(event->position().toPoint());
}

// Returning true consumes the key, so the tree's own handling never sees it.
bool TNewPickForm::tvDirSelKeyDown(QKeyEvent* event)
{
    // "*" would expand the whole tree, reading every folder of every drive.
    if (event->key() == Qt::Key_Asterisk)
        return true;
    // Space with any modifier falls through to the tree's normal handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        SetFolderMark(Selected(), mhToggle);
        return true;
    }
    return false;
}

// Key presses come from the tree and mouse events from its viewport. A left press on a mark and
// any right press are swallowed, so the tree doesn't also change the selection or expand the node.
// The context menu still opens, because it comes from a separate context-menu event.
bool TNewPickForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvDirSel && event->type() == QEvent::KeyPress)
        return tvDirSelKeyDown(static_cast<QKeyEvent*>(event));
    // Mouse events are delivered to the viewport, not to the tree widget itself.
    if (watched == tvDirSel->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            tvDirSelMouseMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonPress:
        // A double click is treated like a press, so a quick second click on a mark toggles it
        // again instead of expanding the row.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            tvDirSelMouseDown(mouse);
            // The press on a check mark or with the right button is handled in full here.
            if (mouse->button() == Qt::RightButton
                || (mouse->button() == Qt::LeftButton && OverCkBox))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
