/*
 * Builds and drives the main window: a ribbon and a popup menu of commands, the list of junk file
 * types behind fRows, a test-mode box, and a status bar with a count panel and a hint panel.
 * fVeryBusy holds the window's state: 0 idle, 1 counting, 2 a clean-up run, 3 undoing the last
 * run. aAddUpdate derives every command's enabled state from it, the selection and the boxes. Each
 * task starts the same way (list read-only, busy cursor, its command turned into Stop) and ends
 * through BusyEnded, which also hands box changes made meanwhile to the gates. A close while busy
 * stops the worker and is ignored; the task's completion closes again. Edits to the list write a
 * recovery copy, and the list itself is saved at exit.
 */
#include "app/gui/mainu.h"

#include "model/CleanupMethod.h"

#include "app/core/CountSummary.h"
#include "app/gui/Ribbon.h"
#include "common/ApplicationTitle.h"
#include "common/specialfolders.h"
#include "dialogs/junkwizu.h"
#include "engine/MainTitleHook.h"
#include "gui/HelpWindow.h"
#include "gui/MessageDialog.h"
#include "model/DefaultTypes.h"
#include "platform/TidaxError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Looks the name up under the prefix that InitMainWindowResources registers, e.g. "stop" gives
// :/mainwin/icons/stop.svg.
QIcon MainIcon(const char* name)
{
    return QIcon(QStringLiteral(":/mainwin/icons/%1.svg").arg(QLatin1String(name)));
}

// Drops every ampersand, so "A&bout.." becomes "About.."; a doubled "&&" loses both signs.
QString PlainText(QString caption)
{
    caption.remove(u'&');
    return caption;
}

// Shared by the Count action's creation and by CountFinished, which puts the hint back after the
// action has shown Stop.
const QString kCountHint
    = QStringLiteral("Count the number of files matching the selected junk file type");

} // namespace

// Must run before any MainIcon call, since every icon is read from the registered resource.
static void InitMainWindowResources()
{
    // The icons live in the static GUI library; the linker keeps them only when asked to.
    Q_INIT_RESOURCE(mainwin);
}

// Set as the process-wide title and the window title in FormCreate; the window title returns to it
// when a worker's path titles end.
QString TNorvikForm::ApplicationTitle()
{
    return QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)");
}

// Shown at the right of the ribbon's tab bar.
QString TNorvikForm::RibbonCaption()
{
    return QStringLiteral("Tidax 2013 for Windows XP/Vista/7 (x64)");
}

// fRows is built on lvJunk, so lvJunk has to be constructed first. fTitlePost and fCountPost hand
// the values posted to them over to the lambdas given here, which run in this window.
TNorvikForm::TNorvikForm(QWidget* parent)
    : QMainWindow(parent)
    , lvJunk(new TJunkListView)
    , fRows(lvJunk)
    , fDataFiles(DataFolder())
    , fTitlePost(this,
          [this](const QString& title) {
              // An empty title: the worker that wrote paths has ended.
              setWindowTitle(title.isEmpty() ? TApplicationTitle::Text() : title);
          })
    , fCountPost(this, [this](const qint32& count) {
        // A count posted by the last file of a run may arrive after the run has cleared it.
        if (fVeryBusy == 2)
            pnlCount->setText(QString::number(count));
    })
{
    // Registered before FormCreate builds the actions that load icons.
    InitMainWindowResources();
    FormCreate();
}

TNorvikForm::~TNorvikForm()
{
    // The run and the count call back into this window; let an active one end first. Normally
    // closing has already waited for it, so this is only for a window destroyed while busy.
    if (fVeryBusy > 0) {
        // Marks the close as pending, so the completions skip their messages and schedule a close
        // instead of showing results.
        fCloseRequested = true;
        if (fVeryBusy == 2)
            fRun->Stop();
        else
            fCount.Stop();
        // Spins a local loop until a completion resets fVeryBusy through BusyEnded; without it the
        // worker's callbacks would reach a destroyed window.
        QEventLoop loop;
        while (fVeryBusy > 0)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Clears the hook, so titles set after this no longer post into this window.
    SetMainTitleHook({});
}

// Order matters here. The title hook and the data folder come first, and the run, undo and
// last-run objects need the folder. The actions exist before the controls and the popup that show
// them. aAddUpdate runs last, once every action and menu it touches exists.
void TNorvikForm::FormCreate()
{
    setObjectName(QStringLiteral("NorvikForm"));
    // Titles set through the hook reach the window through fTitlePost, never directly.
    SetMainTitleHook([this](const QString& title) { fTitlePost.Post(title); });
    EnsureDataFolder();
    ICleanupView& view = *this;
    // The run reads its types through fRows and reports back through this window as its
    // ICleanupView.
    fRun = std::make_unique<TCleanupRun>(fRows, view, fBin.abi, fDataFiles.Folder());
    fUndoTask = std::make_unique<TUndoTask>(fDataFiles.Folder());
    fLastRunReader = std::make_unique<TLastRunReader>();

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    TApplicationTitle::Set(ApplicationTitle());
    setWindowTitle(ApplicationTitle());
    RunModal = [this](QDialog& dialog) {
        const int result = dialog.exec();
        // The keyboard comes back here even where no window manager hands it back.
        activateWindow();
        return result;
    };

    CreateActions();
    CreateControls();
    CreatePopup();
    // The design size, wide enough that every ribbon caption shows.
    resize(std::max(662, rbn1->FullWidth() + 24), 474);
    setMinimumSize(460, 350);

    // The list is filled before the first aAddUpdate, so the commands start out matching it.
    LoadTypes();
    // ReadLastRun disables Undo clean-up until its reader has answered.
    ReadLastRun();
    aAddUpdate();
}

void TNorvikForm::CreateActions()
{
    // Each action's tool tip is its hint; for an action without one (Check All, Uncheck All) it is
    // the caption without access-key marks.
    const auto make = [this](const char* name, const QString& caption, const QString& hint,
                          const QIcon& icon = QIcon()) {
        auto* action = new QAction(icon, caption, this);
        action->setObjectName(QLatin1String(name));
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? PlainText(caption) : hint);
        return action;
    };
    aCleanup = make("aCleanup", QStringLiteral("&Clean up"),
        QStringLiteral("Process all checked junk file types now"), MainIcon("cleanup"));
    aHelp = make("aHelp", QStringLiteral("&Help"), QStringLiteral("Activate the help system"),
        MainIcon("help"));
    aAbout = make("aAbout", QStringLiteral("A&bout"),
        QStringLiteral("Display version and copyright information"));
    // A second About command carries the ribbon's icon and caption; both trigger aAboutExecute.
    aAboutRibbon = make("aAboutRibbon", QStringLiteral("A&bout.."),
        QStringLiteral("Display version and copyright information"), MainIcon("about"));
    aExit = make("aExit", QStringLiteral("E&xit"), QStringLiteral("Exit the program"));
    aAdd = make("aAdd", QStringLiteral("&New item"), QStringLiteral("Add a new junk file type"),
        MainIcon("new"));
    aRem = make(
        "aRem", QStringLiteral("&Remove"), QStringLiteral("Remove the highlighted junk file type"));
    aProps = make("aProps", QStringLiteral("&Properties"),
        QStringLiteral("Display properties for the selected junk file type"),
        MainIcon("properties"));
    aEdit = make("aEdit", QStringLiteral("&Edit"),
        QStringLiteral("Edit the selected junk file type"), MainIcon("edit"));
    aDefaults = make("aDefaults", QStringLiteral("&Defaults"),
        QStringLiteral("Add one of the default junk file types"), MainIcon("defaults"));
    aUndo = make(
        "aUndo", QStringLiteral("&Undo"), QStringLiteral("Undo the most recent Remove operation"));
    aCount = make("aCount", QStringLiteral("C&ount"), kCountHint, MainIcon("count"));
    aUp = make("aUp", QStringLiteral("&Higher"),
        QStringLiteral("Move the selected item higher in the list"));
    aDn = make("aDn", QStringLiteral("&Lower"),
        QStringLiteral("Move the selected item lower in the list"));
    aCheckAll = make("aCheckAll", QStringLiteral("Check &All"), QString(), MainIcon("checkall"));
    aClearAll
        = make("aClearAll", QStringLiteral("Unchec&k All"), QString(), MainIcon("uncheckall"));
    aUndoRun = make("aUndoRun", QStringLiteral("&Undo clean-up"),
        QStringLiteral("Put back the files the last clean-up run sent to the Recycle Bin or moved "
                       "to the holding folder"),
        MainIcon("undorun"));

    // Ctrl+Z brings back only the type held in fUndoObj, the one removed last.
    aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    aRem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    aProps->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    aUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Ctrl+Shift+H and Ctrl+Shift+L work anywhere in the window; the popup adds Ctrl+H and Ctrl+L
    // for the list alone.
    aUp->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    aDn->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    // Keys work wherever the focus is in the window, also for commands shown only in the popup.
    addActions({aAdd, aRem, aProps, aUndo, aUp, aDn});

    connect(aCleanup, &QAction::triggered, this, &TNorvikForm::aCleanupExecute);
    connect(aExit, &QAction::triggered, this, &TNorvikForm::aExitExecute);
    connect(aAdd, &QAction::triggered, this, &TNorvikForm::aAddExecute);
    connect(aRem, &QAction::triggered, this, &TNorvikForm::aRemExecute);
    connect(aProps, &QAction::triggered, this, &TNorvikForm::aPropsExecute);
    connect(aEdit, &QAction::triggered, this, &TNorvikForm::aEditExecute);
    connect(aDefaults, &QAction::triggered, this, &TNorvikForm::aDefaultsExecute);
    connect(aUndo, &QAction::triggered, this, &TNorvikForm::aUndoExecute);
    connect(aCount, &QAction::triggered, this, &TNorvikForm::aCountExecute);
    connect(aUndoRun, &QAction::triggered, this, &TNorvikForm::aUndoRunExecute);
    connect(aUp, &QAction::triggered, this, &TNorvikForm::aUpExecute);
    connect(aDn, &QAction::triggered, this, &TNorvikForm::aDnExecute);
    // Check All and Uncheck All share one handler, which is told the state to set.
    connect(aCheckAll, &QAction::triggered, this, [this] { aCheckAllExecute(true); });
    connect(aClearAll, &QAction::triggered, this, [this] { aCheckAllExecute(false); });
    connect(aHelp, &QAction::triggered, this, &TNorvikForm::aHelpExecute);
    connect(aAbout, &QAction::triggered, this, &TNorvikForm::aAboutExecute);
    connect(aAboutRibbon, &QAction::triggered, this, &TNorvikForm::aAboutExecute);
}

// Stacks the ribbon, the captioned list, and a row with the test-mode box and Exit button, over a
// status bar of a fixed-width count panel and a stretching hint panel.
void TNorvikForm::CreateControls()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);

    rbn1 = new TRibbon(central);
    rbn1->SetCaption(RibbonCaption());
    rbn1->AddGroup(QStringLiteral("Main"), {aCleanup});
    rbn1->AddGroup(QStringLiteral("Functions"),
        {aAdd, aDefaults, aEdit, aCheckAll, aClearAll, aCount, aProps, aUndoRun});
    rbn1->AddGroup(QStringLiteral("Informations"), {aHelp, aAboutRibbon});
    column->addWidget(rbn1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(4);
    lblTypes = new QLabel(QStringLiteral("Junk file types:"), central);
    lblTypes->setObjectName(QStringLiteral("lblTypes"));
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    lblTypes->setFont(labelFont);
    lblTypes->setBuddy(lvJunk);
    body->addWidget(lblTypes);

    // The list was created in the constructor, so that fRows could use it; here it is only placed
    // and set up.
    lvJunk->setParent(central);
    lvJunk->setObjectName(QStringLiteral("lvJunk"));
    lvJunk->setAccessibleName(QStringLiteral("Junk file types"));
    lvJunk->setSelectionMode(QAbstractItemView::SingleSelection);
    lvJunk->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Renaming starts by clicking a row that is already selected or by the edit key;
    // SetListReadOnly turns these off during tasks and restores exactly this pair.
    lvJunk->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    lvJunk->setContextMenuPolicy(Qt::CustomContextMenu);
    lvJunk->setUniformItemSizes(true);
    body->addWidget(lvJunk, 1);

    auto* bottom = new QHBoxLayout;
    chkTestMode = new QCheckBox(QStringLiteral("&Test mode"), central);
    chkTestMode->setObjectName(QStringLiteral("chkTestMode"));
    chkTestMode->setChecked(true);
    chkTestMode->setStatusTip(QStringLiteral("If checked, Clean up runs in test mode"));
    chkTestMode->setToolTip(chkTestMode->statusTip());
    bottom->addWidget(chkTestMode);
    bottom->addStretch(1);
    btnExit = new QPushButton(aExit->text(), central);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setStatusTip(aExit->statusTip());
    btnExit->setToolTip(aExit->toolTip());
    btnExit->setMinimumWidth(88);
    // The button only triggers aExit, so the button and the command share one path to close().
    connect(btnExit, &QPushButton::clicked, aExit, &QAction::trigger);
    bottom->addWidget(btnExit);
    body->addLayout(bottom);
    column->addLayout(body, 1);
    setCentralWidget(central);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    pnlCount = new QLabel(StatusBar1);
    pnlCount->setObjectName(QStringLiteral("pnlCount"));
    pnlCount->setFixedWidth(80);
    pnlCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlCount->setAccessibleName(QStringLiteral("File count"));
    pnlHint = new QLabel(StatusBar1);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setAccessibleName(QStringLiteral("Status"));
    // A minimum width of 1 lets a long hint be cut off instead of widening the status bar and the
    // window.
    pnlHint->setMinimumWidth(1);
    for (QLabel* panel : {pnlCount, pnlHint}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
    }
    StatusBar1->addWidget(pnlCount);
    StatusBar1->addWidget(pnlHint, 1);

    // The keys start on the list, not on the ribbon's single tab, where they would do nothing.
    lvJunk->setFocus();

    // A caption edit and a box toggle both arrive as itemChanged; MouseUp comes after the view has
    // handled the release, so a box may already have been toggled.
    connect(lvJunk, &QListWidget::itemChanged, this, &TNorvikForm::lvJunkItemChanged);
    connect(lvJunk, &QListWidget::itemSelectionChanged, this, &TNorvikForm::lvJunkSelectItem);
    connect(lvJunk, &QWidget::customContextMenuRequested, this, &TNorvikForm::pmMainPopup);
    connect(lvJunk, &TJunkListView::MouseUp, this, &TNorvikForm::lvJunkMouseUp);

    // The Menu key already asks for the popup; Shift+F10 is the other key users expect.
    auto* popupKey = new QAction(lvJunk);
    popupKey->setObjectName(QStringLiteral("aPopupKey"));
    popupKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    popupKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    lvJunk->addAction(popupKey);
    connect(popupKey, &QAction::triggered, this, &TNorvikForm::pmMainPopupFromKeyboard);
}

void TNorvikForm::CreatePopup()
{
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    // An entry with its own caption (and maybe its own key) that runs a command and follows
    // its enabled state. keyOnList: the entry's own key, active while the list has the focus.
    const auto entry = [this](const char* name, const QString& caption, QAction* command,
                           const QKeySequence& keyOnList = {}) {
        auto* item = new QAction(caption, this);
        item->setObjectName(QLatin1String(name));
        item->setStatusTip(command->statusTip());
        item->setEnabled(command->isEnabled());
        if (!keyOnList.isEmpty()) {
            item->setShortcut(keyOnList);
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            lvJunk->addAction(item);
        } else if (!command->shortcut().isEmpty()) {
            // Shown in the menu; while the menu is closed the command's own key does the work.
            item->setShortcuts(command->shortcuts());
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        // The entry follows its command's enabled state and forwards its trigger, so the command's
        // handler and busy checks run exactly once.
        connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, command, &QAction::trigger);
        pmMain->addAction(item);
        return item;
    };
    // New item, Check All and Uncheck All appear as the commands themselves, with their own
    // captions and keys.
    pmMain->addAction(aAdd);
    entry("mnuEditItem", QStringLiteral("&Edit item"), aEdit);
    entry("mnuRemoveItem", QStringLiteral("&Remove item"), aRem);
    entry("mnuUndoRemoval", QStringLiteral("&Undo removal"), aUndo);
    pmMain->addSeparator();
    // Ctrl+H and Ctrl+L act only while the list or a child of it has the focus.
    entry("mnuMoveHigher", QStringLiteral("Move item &higher"), aUp,
        QKeySequence(Qt::CTRL | Qt::Key_H));
    entry("mnuMoveLower", QStringLiteral("Move item &lower"), aDn,
        QKeySequence(Qt::CTRL | Qt::Key_L));
    pmMain->addSeparator();
    entry("mnuProperties", QStringLiteral("Display &properties"), aProps);
    entry("mnuCount", QStringLiteral("Coun&t matching files"), aCount);
    entry("mnuUndoRun", QStringLiteral("Undo la&st clean-up"), aUndoRun);
    pmMain->addSeparator();
    pmMain->addAction(aCheckAll);
    pmMain->addAction(aClearAll);

    // Sets one clean-up method on every type; its Recycle Bin entry is enabled or disabled anew
    // each time the submenu opens.
    mnuMethodAll = pmMain->addMenu(QStringLiteral("Clean-up &method for All"));
    mnuMethodAll->setObjectName(QStringLiteral("mnuMethodAll"));
    const auto method
        = [this](const char* name, const QString& caption, const QString& hint, qint32 tag) {
              auto* item = new QAction(caption, this);
              item->setObjectName(QLatin1String(name));
              item->setStatusTip(hint);
              // The tag is the TCleanupMethod value as an integer, passed unchanged to
              // SetBacktype.
              item->setData(tag);
              connect(item, &QAction::triggered, this, [this, tag] { mnuSharedAllClick(tag); });
              mnuMethodAll->addAction(item);
              return item;
          };
    const auto methodItem = [&method](const char* name, TCleanupMethod which) {
        // Caption and hint come from the method's shared words, read as Latin-1 text.
        const TCleanupMethodWords& words = CleanupMethodWords(which);
        return method(name, QString::fromLatin1(words.Caption), QString::fromLatin1(words.MenuHint),
            qint32(which));
    };
    mnuRecycleAll = methodItem("mnuRecycleAll", TCleanupMethod::RecycleBin);
    mnuHoldAll = methodItem("mnuHoldAll", TCleanupMethod::HoldingFolder);
    mnuDeleteAll = methodItem("mnuDeleteAll", TCleanupMethod::Delete);
    connect(mnuMethodAll, &QMenu::aboutToShow, this, &TNorvikForm::mnuMethodAllClick);
}

void TNorvikForm::LoadTypes()
{
    // LoadAtStart gets two callbacks. The first asks the restore question and returns true only
    // for Yes; the second builds the default types once the Recycle Bin has been checked.
    const TStartTypes start = fDataFiles.LoadAtStart(
        [this] {
            TMessage question;
            question.Text = RestoreQuestion;
            question.Icon = TMessage::Question;
            question.Buttons = TMessage::Yes | TMessage::No;
            return ShowMessage(this, question) == TMessage::Yes;
        },
        [this] { return DefaultJunkTypes(RecycleBinProblem()); });
    for (const TJunkFileObj& type : start.Types)
        fRows.AppendType(type);
    // Kept instead of shown: FormActivate shows it once the window is on screen.
    fStartError = start.Error;
}

// The row a task works on: the run's current row while running, the counted row while counting,
// and -1 when idle or undoing. lvJunkSelectItem pins the selection to it.
int TNorvikForm::CleanIdx() const
{
    if (fVeryBusy == 2)
        return fRun->CleanIdx();
    if (fVeryBusy == 1)
        return fCountIdx;
    return -1;
}

// If the settings cannot be read, the error is shown and the result counts as a problem, so
// callers treat the Recycle Bin as unusable.
bool TNorvikForm::RecycleBinProblem()
{
    try {
        return fBin.RecycleBinProblem();
    } catch (const TidaxError& e) {
        ShowError(e.Message());
        return true;
    }
}

void TNorvikForm::ShowError(const QString& text)
{
    TMessage message;
    message.Text = text;
    message.Icon = TMessage::Error;
    ShowMessage(this, message);
}

// Turns a gate into the user's go-ahead. Proceed passes without a message, Inform shows its
// message and passes, Ask passes only on Yes, and Refuse shows its message and blocks. Every
// message offers the Recycle Bin help topic.
bool TNorvikForm::ShowGate(const TBinGateResult& gate)
{
    TMessage message;
    message.Title = TApplicationTitle::Text();
    message.Text = gate.Message;
    message.HelpTopic = HelpTopics::RecycleBin;
    switch (gate.Action) {
    case TBinGateResult::Proceed:
        return true;
    case TBinGateResult::Inform:
        message.Icon = TMessage::Error;
        ShowMessage(this, message);
        return true;
    case TBinGateResult::Ask:
        message.Icon = TMessage::Question;
        message.Buttons = TMessage::Yes | TMessage::No;
        return ShowMessage(this, message) == TMessage::Yes;
    case TBinGateResult::Refuse:
        message.Icon = TMessage::Error;
        ShowMessage(this, message);
        return false;
    }
    // Reached only for a value outside the four actions, which blocks.
    return false;
}

// Writes the rows in their current order as the recovery copy after an edit; a failure is shown
// and the edit stays in the list.
void TNorvikForm::WriteRecovery()
{
    try {
        fDataFiles.SaveRecovery(fRows.Types());
    } catch (const TidaxError& e) {
        ShowError(e.Message());
    }
}

// ---- Activation, hints, closing ------------------------------------------------------------

void TNorvikForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once drawn, the window runs its activation steps; modal dialogs closing later give the
    // focus back without running them again.
    if (!fActivationQueued) {
        fActivationQueued = true;
        // A zero-delay timer runs FormActivate after the show has been handled, so its messages
        // appear over a visible window.
        QTimer::singleShot(0, this, &TNorvikForm::FormActivate);
    }
}

void TNorvikForm::FormActivate()
{
    // The start error is shown once, then cleared.
    if (!fStartError.isEmpty()) {
        ShowError(fStartError);
        fStartError.clear();
    }
    try {
        const TBinGateResult gate = fBin.GateAtActivation(fRows.TypePointers());
        // The rows are redrawn after the gate has looked at the types and before its message, so
        // the boxes show the types' flags as the gate left them.
        fRows.ShowAllRows();
        ShowGate(gate);
    } catch (const TidaxError& e) {
        ShowError(e.Message());
    }
    // Selects the first row when none is selected, so the row commands can be used at once.
    if (fRows.RowCount() > 0 && fRows.SelectedRow() < 0)
        fRows.SelectRow(0);
    fActivated = true;
    aAddUpdate();
}

bool TNorvikForm::event(QEvent* event)
{
    // The hint of the control or menu entry under the pointer.
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TNorvikForm::eventFilter(QObject* watched, QEvent* event)
{
    // The wizard's hints reach its window last; there they become the application's hint.
    if (event->type() == QEvent::StatusTip && qobject_cast<TTypeWiz*>(watched)) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TNorvikForm::AppHint(const QString& hint)
{
    // Hints are dropped during a run (2) and an undo (3), where pnlHint shows progress; during a
    // count they still get through.
    if (fVeryBusy > 1)
        return;
    // A modal window is the one the user works in, even while the window manager has not yet
    // handed it the focus (just opened with the mouse) or has handed it to no window at all (a
    // child dialog just closed).
    QWidget* active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    // For the main window, a menu, or no active window, the hint goes to pnlHint. A wizard shows
    // it in its own status bar, and other windows drop it.
    if (!active || active == this || qobject_cast<const QMenu*>(active)) {
        pnlHint->setText(hint);
        return;
    }
    if (auto* wizard = qobject_cast<TTypeWiz*>(active))
        wizard->StatusBar1->showMessage(hint);
}

void TNorvikForm::aExitExecute()
{
    close();
}

void TNorvikForm::closeEvent(QCloseEvent* event)
{
    if (fVeryBusy > 0) {
        // The worker reads a type of this list: stop it and close once its completion has run.
        if (!fCloseRequested) {
            fCloseRequested = true;
            if (fVeryBusy == 2)
                fRun->Stop();
            else if (fVeryBusy == 3)
                fUndoTask->Stop();
            else
                fCount.Stop();
        }
        // The close is refused. CountFinished, RunFinished or UndoFinished calls close() again
        // after BusyEnded has cleared the busy state.
        event->ignore();
        return;
    }
    try {
        // Reached only when idle. The list is written at exit, and the window closes even if
        // writing failed.
        fDataFiles.SaveAtExit(fRows.Types());
    } catch (const TidaxError& e) {
        // The recovery copy stays, so the next start can still offer the edits.
        ShowError(e.Message());
    }
    event->accept();
}

// ---- Enabling rules ------------------------------------------------------------------------

void TNorvikForm::aAddUpdate()
{
    // A value of 0 or below counts as idle.
    const bool idle = fVeryBusy <= 0;
    const int selected = fRows.SelectedRow();
    const int count = fRows.RowCount();
    const bool hasSelection = selected >= 0;
    bool anyTicked = false;
    // Stops at the first ticked box; it is the boxes, not the types' flags, that decide whether
    // Clean up is enabled.
    for (int row = 0; row < count && !anyTicked; ++row)
        anyTicked = fRows.RowTicked(row);

    // Clean up, Count and Undo clean-up stay enabled during their own task, where they act as
    // Stop. Every other command needs idle. With three rows and row 2 selected, Lower is off (2 <
    // 2 fails) and Higher is on.
    aCleanup->setEnabled(idle ? anyTicked : fVeryBusy == 2);
    chkTestMode->setEnabled(idle);
    aAdd->setEnabled(idle);
    aDefaults->setEnabled(idle);
    aRem->setEnabled(idle && hasSelection);
    aEdit->setEnabled(idle && hasSelection);
    aProps->setEnabled(idle && hasSelection);
    aCount->setEnabled(idle ? hasSelection : fVeryBusy == 1);
    // Undo needs a row removed since the last undo.
    aUndo->setEnabled(idle && fUndoObj != nullptr);
    aUp->setEnabled(idle && hasSelection && selected > 0);
    aDn->setEnabled(idle && hasSelection && selected < count - 1);
    aCheckAll->setEnabled(idle && count > 0);
    aClearAll->setEnabled(idle && count > 0);
    // Undo clean-up needs a journal with at least one restorable file.
    aUndoRun->setEnabled(idle ? fLastRunRestorable > 0 : fVeryBusy == 3);
    mnuMethodAll->menuAction()->setEnabled(idle && count > 0);
    aHelp->setEnabled(idle);
    aAbout->setEnabled(idle);
}

// ---- The list's own commands ---------------------------------------------------------------

void TNorvikForm::aRemExecute()
{
    const int row = fRows.SelectedRow();
    if (fVeryBusy > 0 || row < 0)
        return;
    // The removed type replaces any earlier one in fUndoObj, so only the latest removal can be
    // undone.
    fUndoObj = fRows.RemoveRow(row);
    lvJunk->clearSelection();
    // The selection moves to the row that took the removed one's place, or to the new last row.
    // Removing row 4 of 5 selects row 3 of the remaining 4.
    if (fRows.RowCount() > 0)
        fRows.SelectRow(row < fRows.RowCount() ? row : row - 1);
    WriteRecovery();
    aAddUpdate();
}

void TNorvikForm::aUndoExecute()
{
    if (fVeryBusy > 0 || !fUndoObj)
        return;
    // The type comes back at the end of the list, not at its old row.
    fRows.AppendType(*fUndoObj);
    fUndoObj.reset();
    WriteRecovery();
    aAddUpdate();
}

void TNorvikForm::aUpExecute()
{
    const int row = fRows.SelectedRow();
    if (fVeryBusy > 0 || row <= 0)
        return;
    // SwapRows is silent, so no change handler runs for a move; the new order is saved with the
    // list at exit.
    fRows.SwapRows(row, row - 1);
    fRows.SelectRow(row - 1);
    // The focus goes back to the list, since the command may have come from a ribbon button or a
    // menu.
    lvJunk->setFocus();
    aAddUpdate();
}

void TNorvikForm::aDnExecute()
{
    const int row = fRows.SelectedRow();
    if (fVeryBusy > 0 || row < 0 || row + 1 >= fRows.RowCount())
        return;
    fRows.SwapRows(row, row + 1);
    fRows.SelectRow(row + 1);
    lvJunk->setFocus();
    aAddUpdate();
}

void TNorvikForm::aCheckAllExecute(bool value)
{
    if (fVeryBusy > 0)
        return;
    // While this flag is set, lvJunkChange keeps a refusal or error in fHeldGate or fHeldError
    // instead of showing it.
    fCheckingAll = true;
    for (int row = 0; row < fRows.RowCount(); ++row) {
        // Setting the box runs the change handler, which may refuse a Recycle Bin type; the
        // type's flag then follows the box, so what is saved is what the user sees.
        if (QListWidgetItem* item = lvJunk->item(row))
            item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
        if (TJunkFileObj* type = fRows.TypeAt(row))
            type->SetIsChecked(fRows.RowTicked(row));
    }
    // Cleared before any message is shown, so later box changes report at once again. A held error
    // takes precedence over a held gate, and each is emptied as it is shown.
    fCheckingAll = false;
    // One message for the command: every refused row would repeat the same words.
    if (!fHeldError.isEmpty())
        ShowError(std::exchange(fHeldError, QString()));
    else if (fHeldGate)
        ShowGate(*std::exchange(fHeldGate, std::nullopt));
    aAddUpdate();
}

void TNorvikForm::mnuMethodAllClick()
{
    // Runs each time the submenu is about to open; the Recycle Bin entry is off when the bin is
    // unusable or its settings could not be read.
    mnuRecycleAll->setEnabled(!RecycleBinProblem());
}

void TNorvikForm::mnuSharedAllClick(qint32 method)
{
    if (fVeryBusy > 0)
        return;
    // Sets the method on every type whatever its box. A failure stops at that type, and types
    // earlier in the list keep the new method.
    try {
        for (TJunkFileObj* type : fRows.TypePointers())
            type->SetBacktype(method);
    } catch (const TidaxError& e) {
        ShowError(e.Message());
    }
}

void TNorvikForm::pmMainPopup(const QPoint& position)
{
    // The enabled states are refreshed first, because the popup entries mirror them; position is
    // in the list viewport's coordinates.
    aAddUpdate();
    pmMain->popup(lvJunk->viewport()->mapToGlobal(position));
}

void TNorvikForm::pmMainPopupFromKeyboard()
{
    // item(-1) gives nullptr when nothing is selected.
    const QListWidgetItem* item = lvJunk->item(fRows.SelectedRow());
    const QRect row = item ? lvJunk->visualItemRect(item) : QRect();
    // Below the row's caption, where the eye already is; the list's corner without a row.
    pmMainPopup(row.isValid() ? QPoint(row.left() + row.height(), row.bottom()) : QPoint(0, 0));
}

// ---- The list's events ---------------------------------------------------------------------

void TNorvikForm::lvJunkItemChanged(QListWidgetItem* item)
{
    // One signal covers both caption and box. Each is compared with the type to tell which
    // changed, and both can be handled for the same item.
    const int row = lvJunk->row(item);
    const TJunkFileObj* type = fRows.TypeAt(row);
    if (!type)
        return;
    if (item->text() != type->TypName())
        lvJunkEdited(row, item->text());
    if (fRows.RowTicked(row) != type->IsChecked())
        lvJunkChange(row);
}

void TNorvikForm::lvJunkEdited(int row, const QString& text)
{
    TJunkFileObj* type = fRows.TypeAt(row);
    if (!type)
        return;
    // An editor left open when a count or run began commits nothing until the list is free.
    if (text.isEmpty() || fReadOnly) {
        // An empty caption is refused by putting the type's name back, silently.
        fRows.SetCaptionSilently(row, type->TypName());
        return;
    }
    // A caption equal to the name writes nothing.
    if (text != type->TypName()) {
        type->SetTypName(text);
        WriteRecovery();
    }
}

void TNorvikForm::lvJunkChange(int row)
{
    TJunkFileObj* type = fRows.TypeAt(row);
    // While a count or a run reads the list, a box changes alone; the flags follow when the
    // list is editable again (TicksFollowBoxes).
    if (!type || fReadOnly) {
        aAddUpdate();
        return;
    }
    if (fVeryBusy > 0) {
        fRows.SetBoxSilently(row, type->IsChecked());
        return;
    }
    try {
        // The gate sees the box as the user left it. Only Refuse undoes the tick; any other result
        // keeps the box as it is, without a message.
        const TBinGateResult gate = fBin.GateWhenTicking(*type, fRows.RowTicked(row));
        if (gate.Action == TBinGateResult::Refuse) {
            fRows.SetBoxSilently(row, false);
            if (fCheckingAll)
                fHeldGate = gate;
            else
                ShowGate(gate);
        }
    } catch (const TidaxError& e) {
        // The settings could not be read: the tick is not taken over.
        fRows.SetBoxSilently(row, type->IsChecked());
        if (fCheckingAll)
            fHeldError = e.Message();
        else
            ShowError(e.Message());
    }
    aAddUpdate();
}

void TNorvikForm::lvJunkSelectItem()
{
    // Set while the selection is moved from code, so that move does not re-enter this handler.
    if (fPinning)
        return;
    const int pinned = CleanIdx();
    const int selected = fRows.SelectedRow();
    // While busy, any other selection snaps back to the task's row: clicking row 5 during a count
    // of row 2 selects row 2 again.
    if (fVeryBusy > 0 && selected != pinned && pinned >= 0 && pinned < fRows.RowCount()) {
        fPinning = true;
        fRows.SelectRow(pinned);
        fPinning = false;
        lvJunk->setFocus();
        return;
    }
    aAddUpdate();
}

void TNorvikForm::lvJunkMouseUp(const QPoint& position)
{
    // A click on a box toggles it without selecting the row, so the commands would still act
    // on the row selected before.
    const QListWidgetItem* item = lvJunk->itemAt(position);
    if (!item)
        return;
    const int row = lvJunk->row(item);
    // A click on the caption is left to the list's own selection handling.
    if (!lvJunk->CheckBoxRect(row).contains(position))
        return;
    fRows.SelectRow(row);
    lvJunk->setFocus();
}

void TNorvikForm::SetListReadOnly(bool readOnly)
{
    fReadOnly = readOnly;
    // The editable pair restored here matches what CreateControls sets.
    lvJunk->setEditTriggers(readOnly
            ? QAbstractItemView::NoEditTriggers
            : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TNorvikForm::TicksFollowBoxes()
{
    // Hands each box that no longer matches its type's flag to lvJunkChange, which now runs the
    // gate for it.
    for (int row = 0; row < fRows.RowCount(); ++row) {
        const TJunkFileObj* type = fRows.TypeAt(row);
        if (type && fRows.RowTicked(row) != type->IsChecked())
            lvJunkChange(row);
    }
}

void TNorvikForm::BusyEnded()
{
    fVeryBusy = 0;
    SetListReadOnly(false);
    // Pairs with the one setOverrideCursor of each task's start.
    QGuiApplication::restoreOverrideCursor();
    // Must follow the reset of fVeryBusy and fReadOnly; otherwise lvJunkChange would put the boxes
    // back instead of gating them.
    TicksFollowBoxes();
    aAddUpdate();
}

// ---- Count ---------------------------------------------------------------------------------

void TNorvikForm::aCountExecute()
{
    // Pressing Count while counting stops it; the finish callback then ends the busy state.
    if (fVeryBusy == 1) {
        fCount.Stop();
        return;
    }
    // Ignored during a run or an undo.
    if (fVeryBusy != 0)
        return;
    const int row = fRows.SelectedRow();
    const TJunkFileObj* type = fRows.TypeAt(row);
    if (!type)
        return;
    // CleanIdx reports this row, which pins the selection while counting.
    fCountIdx = row;
    SetListReadOnly(true);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    fVeryBusy = 1;
    aCount->setText(QStringLiteral("Stop"));
    aCount->setStatusTip(QStringLiteral("Stop counting files"));
    aCount->setToolTip(aCount->statusTip());
    aCount->setIcon(MainIcon("stop"));
    // The first callback turns the found figures into text with the free CountSummary function
    // (hence the :: qualifier); the second is told whether the count was stopped.
    fCount.Start(
        *type, [this](const TCountFigures& found) { CountSummary(::CountSummary(found)); },
        [this](bool stopped) { CountFinished(stopped); });
    aAddUpdate();
}

void TNorvikForm::CountSummary(const QString& summary)
{
    // No summary is shown once a close is pending.
    if (fCloseRequested)
        return;
    TMessage message;
    message.Text = summary;
    message.Icon = TMessage::Information;
    ShowMessage(this, message);
}

void TNorvikForm::CountFinished(bool stopped)
{
    if (stopped && !fCloseRequested) {
        TMessage message;
        message.Text = CountStoppedText();
        message.Title = TApplicationTitle::Text();
        ShowMessage(this, message);
    }
    aCount->setText(QStringLiteral("Coun&t"));
    aCount->setStatusTip(kCountHint);
    aCount->setToolTip(kCountHint);
    aCount->setIcon(MainIcon("count"));
    // The counted row is selected again once the busy state has ended, so the user comes back to
    // it.
    const int row = fCountIdx;
    BusyEnded();
    fRows.SelectRow(row);
    fCountIdx = -1;
    aAddUpdate();
    // A close asked for during the count is retried from the event loop, after this completion has
    // returned.
    if (fCloseRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

// ---- Clean-up run --------------------------------------------------------------------------

void TNorvikForm::aCleanupExecute()
{
    if (fVeryBusy == 2) {
        fRun->Stop();
        return;
    }
    if (fVeryBusy != 0)
        return;
    try {
        // The gate looks at the types before the run, and the rows are redrawn before any message;
        // a No or a Refuse leaves the window idle.
        const TBinGateResult gate = fBin.GateBeforeRun(fRows.TypePointers());
        fRows.ShowAllRows();
        if (!ShowGate(gate)) {
            aAddUpdate();
            return;
        }
    } catch (const TidaxError& e) {
        // If the settings cannot be read, the run does not start.
        ShowError(e.Message());
        return;
    }
    QString error;
    // Start reports failure through error. The busy state is set only by RunStarted, not here.
    if (!fRun->Start(chkTestMode->isChecked(), &error)) {
        ShowError(error);
        aAddUpdate();
    }
}

void TNorvikForm::ShowFileCount(qint32 count)
{
    // The value goes to pnlCount through fCountPost, whose handler drops counts that arrive after
    // the run has ended.
    fCountPost.Post(count);
}

void TNorvikForm::ShowProgress(const QString& text)
{
    pnlHint->setText(text);
}

void TNorvikForm::SelectRow(int row)
{
    // fPinning keeps lvJunkSelectItem from snapping back to the run's previous row; the new row is
    // then scrolled into view.
    fPinning = true;
    fRows.SelectRow(row);
    fPinning = false;
    if (QListWidgetItem* item = lvJunk->item(row))
        lvJunk->scrollToItem(item);
}

void TNorvikForm::RunStarted()
{
    // The busy state is set first. Of the commands aAddUpdate governs, only Clean up stays
    // enabled, now as Stop.
    fVeryBusy = 2;
    SetListReadOnly(true);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    aCleanup->setText(QStringLiteral("&Stop"));
    aCleanup->setIcon(MainIcon("stop"));
    aAddUpdate();
}

void TNorvikForm::RunFinished(const TRunSummary& summary)
{
    RestoreMainTitle();
    pnlCount->clear();
    pnlHint->clear();
    aCleanup->setText(QStringLiteral("&Clean up"));
    aCleanup->setIcon(MainIcon("cleanup"));
    // Only a run outside test mode makes the last-run journal be read again.
    if (!summary.TestMode)
        ReadLastRun();
    BusyEnded();
    // As after a count, a pending close is retried once this completion has returned, and the
    // summary is skipped.
    if (fCloseRequested) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    TMessage message;
    message.Title = TApplicationTitle::Text();
    // A log failure gets its own error message, with the run's text and no offer to open the log.
    if (!summary.LogFailure.isEmpty()) {
        // The run ended early because its log refused the lines; what it did is still told.
        message.Text = QStringLiteral("The log file %1 could not be written: %2\r\n\r\nThe run "
                                      "has been ended.\r\n\r\n%3")
                           .arg(summary.LogPath, summary.LogFailure, summary.Text);
        message.Icon = TMessage::Error;
        ShowMessage(this, message);
        return;
    }
    message.Text = summary.MessageText();
    // A summary with a warning shows as an error. Yes opens the log file with the desktop's
    // handler for it.
    message.Icon = summary.Warning ? TMessage::Error : TMessage::Question;
    message.Buttons = TMessage::Yes | TMessage::No;
    message.HelpTopic = summary.HelpTopic;
    if (ShowMessage(this, message) == TMessage::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(summary.LogPath));
}

// ---- Undo of a clean-up run ----------------------------------------------------------------

void TNorvikForm::ReadLastRun()
{
    // Nothing to undo until the journal is read: what was known is about an older run.
    fLastRunJournal.clear();
    fLastRunRestorable = 0;
    fLastRunQuestion.clear();
    aAddUpdate();
    // The callback fills in the three fields and refreshes the commands.
    fLastRunReader->Read(fDataFiles.Folder(), [this](const TLastRun& last) {
        fLastRunJournal = last.JournalPath;
        fLastRunRestorable = last.Restorable;
        fLastRunQuestion = last.Question;
        aAddUpdate();
    });
}

void TNorvikForm::aUndoRunExecute()
{
    if (fVeryBusy == 3) {
        fUndoTask->Stop();
        return;
    }
    // Does nothing unless the window is idle and the journal lists files that can be put back.
    if (fVeryBusy != 0 || fLastRunRestorable <= 0)
        return;
    TMessage question;
    question.Title = TApplicationTitle::Text();
    question.Text = fLastRunQuestion;
    question.Icon = TMessage::Question;
    question.Buttons = TMessage::Yes | TMessage::No;
    // Only Yes starts the undo.
    if (ShowMessage(this, question) != TMessage::Yes)
        return;
    fVeryBusy = 3;
    SetListReadOnly(true);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    aUndoRun->setText(QStringLiteral("&Stop"));
    pnlHint->setText(QStringLiteral("Putting back the files of the last clean-up run..."));
    aAddUpdate();
    fUndoTask->Start(
        fLastRunJournal, false,
        [this](int done, int total) {
            // Progress uses the locale's digit grouping, e.g. 1,234 in an English locale.
            pnlHint->setText(QStringLiteral("Putting back %1 of %2 files...")
                                 .arg(QLocale().toString(done), QLocale().toString(total)));
        },
        [this](bool started, const TUndoSummary& summary, const QString& error) {
            UndoFinished(started, summary, error);
        });
}

void TNorvikForm::UndoFinished(bool started, const TUndoSummary& summary, const QString& error)
{
    pnlHint->clear();
    aUndoRun->setText(QStringLiteral("&Undo clean-up"));
    // The journal is read again after every undo, whether or not it started.
    ReadLastRun();
    BusyEnded();
    if (fCloseRequested) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // When the undo could not start, only its error is shown.
    if (!started) {
        ShowError(error);
        return;
    }
    TMessage message;
    message.Title = TApplicationTitle::Text();
    message.Text = summary.Text() + QStringLiteral("\r\n\r\nDo you want to view the log file?");
    // Any file that was not put back turns the question into a warning.
    message.Icon = summary.NotRestored > 0 ? TMessage::Warning : TMessage::Question;
    message.Buttons = TMessage::Yes | TMessage::No;
    if (ShowMessage(this, message) == TMessage::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(summary.LogPath));
}
