/*
 * Runs a wizard that defines one junk file type across six stacked pages: name and clean-up
 * method, folders to search, specifications to process with date, age and size restrictions,
 * protected specifications, a summary, and a count of matching files. Back and Next move one page
 * at a time, and each page change goes through Notebook1PageChanged, which refreshes the buttons
 * and, on the last two pages, builds a TJunkFileObj from the controls (owned by theObj) to display
 * or count. SetFromObj loads an existing type into the controls, and GetFromObj reads them back.
 * Hints are sent as status-tip events into the wizard's own status bar, and the tracked panels add
 * hints for disabled controls. Closing while a count runs waits until the count ends.
 */
#include "dialogs/junkwizu.h"

#include "app/core/HelpTopics.h"
#include "model/CleanupMethod.h"

#include "dialogs/CompareListDelegate.h"
#include "dialogs/FoundU.h"
#include "dialogs/getnameu.h"
#include "dialogs/getspecu.h"
#include "dialogs/nufpicku.h"
#include "gui/DescriptionDocument.h"
#include "gui/FormPlacement.h"
#include "gui/MessageDialog.h"
#include "model/Description.h"
#include "model/JunkWords.h"
#include "platform/TidaxError.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

// Outside any namespace: the macro declares the resource's registration function.
static void LoadWizardResources()
{
    // The resources live in a static library: nothing else would pull them into the program.
    Q_INIT_RESOURCE(wizard);
}

namespace {

// Each folder row keeps its subfolder mode under this role on column 0, beside the caption;
// adirChangeExecute and GetFromObj read it back with toInt().
constexpr int ModeRole = Qt::UserRole;

// A combo box stores the index of a word, not the word itself. DateWords and AgeWords share
// cbDateType, so index 1 means "before" for a date and "older than" for an age.
const char* const DateWords[] = {"exactly", "before", "after", "between", "not between"};
const char* const AgeWords[] = {"exactly", "older than", "newer than", "between", "not between"};
const char* const SizeWords[] = {"exactly", "less than", "greater than", "between", "not between"};
// cbAgeDat1 and cbAgeDat2 hold an index into this list, and GetFromObj passes that index on, not a
// length of time.
const char* const PeriodWords[]
    = {"1 day", "3 days", "1 week", "1 month", "3 months", "6 months", "1 year"};
const char* const UnitWords[] = {"bytes", "KB", "MB"};

// Reads exactly count entries, so count must not exceed the length of the array it is given.
QStringList Words(const char* const* words, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromLatin1(words[i]));
    return list;
}

// The folder list's icon of a subfolder mode; none for any other value.
QIcon ModeIcon(qint32 mode)
{
    // Mode 0, 1 or 2 picks its icon by position here: mode 1 gives the folder icon, and mode 3 or
    // -1 gives an empty icon.
    static const char* const files[] = {":/wizard/icons/wiz-mode-all.svg",
        ":/wizard/icons/wiz-mode-folder.svg", ":/wizard/icons/wiz-mode-subs.svg"};
    // The static is initialised once, on the first call, so the resources are registered before
    // the first icon is built; the comma expression runs the loader and then yields true.
    static const bool loaded = (LoadWizardResources(), true);
    (void)loaded;
    if (mode < 0 || mode > 2)
        return {};
    return QIcon(QString::fromLatin1(files[mode]));
}

// Hints show in the status bar only: never as a pop-up.
void SetHint(QWidget* control, const QString& hint)
{
    // The status tip reaches the wizard as a StatusTip event, which event() turns into a
    // status-bar message.
    control->setStatusTip(hint);
    control->setAccessibleDescription(hint);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
    const QString& hint, QAction* action = nullptr)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    SetHint(button, hint);
    // With an action, the button only stands for it: a click triggers the action, and the action's
    // enabled state drives the button's, so code enables the action and never the button. Buttons
    // made without one are wired by their callers.
    if (action) {
        action->setStatusTip(hint);
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
        QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
        button->setEnabled(action->isEnabled());
    }
    return button;
}

QLabel* MakeTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

// Returns the item texts in list order; an empty list gives an empty result.
QStringList Entries(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

// Labels of the Counts page show "&" as it is and their line ends as line breaks. Line ends at
// the end of a text only space the lines apart, which the page's layout does evenly instead.
QString LabelText(const QString& text)
{
    // Example: "Line one\r\nLine two\r\n\r\n" becomes "Line one\nLine two".
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (shown.endsWith(u'\n'))
        shown.chop(1);
    return shown;
}

} // namespace

TTypeWiz::TTypeWiz(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("TypeWiz"));
    setWindowTitle(QStringLiteral("Junk file type wizard"));
    setMinimumSize(445, 330);
    resize(560, 420);
    // Child dialogs are run through RunModal rather than through exec directly, so the function it
    // holds decides how they are shown.
    RunModal = [this](QDialog& dialog) {
        const int result = dialog.exec();
        // The keyboard comes back here even where no window manager hands it back.
        activateWindow();
        return result;
    };

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    // The order of addWidget gives each page its index, and that index must match wpName through
    // wpCounts as used by Notebook1PageChanged, the Back and Next steps and the help topics.
    Notebook1->addWidget(MakeNamePage());
    Notebook1->addWidget(MakeDirsPage());
    Notebook1->addWidget(MakeDeletesPage());
    Notebook1->addWidget(MakeProtectsPage());
    Notebook1->addWidget(MakeSummaryPage());
    Notebook1->addWidget(MakeCountsPage());
    // Creates pnlMain and the Back, Next, Finish and Cancel buttons, which the layout below and
    // UpdateButtons need.
    MakeButtonBar();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Notebook1, 1);
    layout->addWidget(pnlMain);
    layout->addWidget(StatusBar1);

    // Runs only after every page and the button bar exist, because it needs each panel pointer and
    // TrackPanel filters only the children a panel has at that moment.
    for (QWidget* panel : {pnlMain, pnlDirButtons, pnlDelButtons, pnlProtButtons, pnlRestrict})
        TrackPanel(panel);

    // Connected before FormCreate, yet FormCreate still calls Notebook1PageChanged itself, since
    // selecting the page that is already current emits no signal.
    connect(Notebook1, &QStackedWidget::currentChanged, this, &TTypeWiz::Notebook1PageChanged);
    FormCreate();
}

// Restoring the cursor balances the busy cursor that CountStart set. FormDestroy then saves the
// placement and deletes the count's list file.
TTypeWiz::~TTypeWiz()
{
    // A count still running is told to stop; it no longer reports to this window.
    if (Counting())
        QApplication::restoreOverrideCursor();
    FormDestroy();
}

QWidget* TTypeWiz::MakeNamePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Name"));
    auto* label = new QLabel(QStringLiteral("Name for this junk file type:"), page);
    ebName = new QLineEdit(page);
    ebName->setObjectName(QStringLiteral("ebName"));
    ebName->setMaxLength(32);
    SetHint(ebName, QStringLiteral("Enter a descriptive name"));
    label->setBuddy(ebName);
    // Next and Finish depend on the name, so every keystroke re-evaluates the buttons.
    connect(ebName, &QLineEdit::textChanged, this, &TTypeWiz::UpdateButtons);

    cbEnabled = new QCheckBox(QStringLiteral("&Enable"), page);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    SetHint(cbEnabled,
        QStringLiteral("Only enabled types will be cleaned up - this corresponds to check box "
                       "in main form"));

    gbClean = new QGroupBox(QStringLiteral("Clean-up method"), page);
    gbClean->setObjectName(QStringLiteral("gbClean"));
    // Takes each caption and hint from CleanupMethodWords, so the words stay the same as
    // elsewhere; buttons inside one group box are exclusive.
    const auto option = [this](const char* name, TCleanupMethod which) {
        const TCleanupMethodWords& words = CleanupMethodWords(which);
        auto* button = new QRadioButton(QString::fromLatin1(words.Caption), gbClean);
        button->setObjectName(QLatin1String(name));
        SetHint(button, QString::fromLatin1(words.WizardHint));
        return button;
    };
    rbRecycle = option("rbRecycle", TCleanupMethod::RecycleBin);
    rbBackup = option("rbBackup", TCleanupMethod::HoldingFolder);
    rbDelete = option("rbDelete", TCleanupMethod::Delete);
    rbRecycle->setChecked(true);
    // Only Backup and Delete are connected: choosing either enables cbEnabled again, which
    // SetFromObj disables when BinHasProb is set. Choosing Recycle does not.
    for (QRadioButton* rb : {rbBackup, rbDelete})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbBackupClick();
        });
    auto* methods = new QVBoxLayout(gbClean);
    methods->addWidget(rbRecycle);
    methods->addWidget(rbBackup);
    methods->addWidget(rbDelete);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->addWidget(label);
    layout->addWidget(ebName);
    layout->addSpacing(8);
    layout->addWidget(cbEnabled);
    layout->addSpacing(8);
    layout->addWidget(gbClean);
    layout->addStretch();
    return page;
}

QWidget* TTypeWiz::MakeDirsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Directories"));
    auto* title = MakeTitle(QStringLiteral("Choose folders to search"), page);

    lvDirs = new QTreeWidget(page);
    lvDirs->setObjectName(QStringLiteral("lvDirs"));
    lvDirs->setColumnCount(2);
    lvDirs->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Selection")});
    lvDirs->setRootIsDecorated(false);
    lvDirs->setUniformRowHeights(true);
    lvDirs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDirs->setIconSize(QSize(16, 16));
    lvDirs->setAccessibleName(QStringLiteral("Folders to search"));
    lvDirs->header()->setStretchLastSection(false);
    lvDirs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvDirs->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    lvDirs->header()->resizeSection(1, 140);
    SetHint(lvDirs, QStringLiteral("To change the selected folders, click Change below"));

    // The actions come first because MakeButton ties each button's click and enabled state to its
    // action.
    aDirChange = new QAction(QStringLiteral("Chan&ge"), this);
    adirClear = new QAction(QStringLiteral("&Clear"), this);
    connect(aDirChange, &QAction::triggered, this, &TTypeWiz::adirChangeExecute);
    connect(adirClear, &QAction::triggered, this, &TTypeWiz::adirClearExecute);

    pnlDirButtons = new QWidget(page);
    pnlDirButtons->setObjectName(QStringLiteral("pnlDirButtons"));
    btndirChange = MakeButton(pnlDirButtons, QStringLiteral("btndirChange"),
        QStringLiteral("Chan&ge"),
        QStringLiteral("Choose which folders to search using a checkable folder tree"), aDirChange);
    btndirClear = MakeButton(pnlDirButtons, QStringLiteral("btndirClear"), QStringLiteral("&Clear"),
        QStringLiteral("Clear the folder list:search all local fixed disks"), adirClear);
    auto* buttons = new QHBoxLayout(pnlDirButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btndirChange);
    buttons->addWidget(btndirClear);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addWidget(title);
    layout->addWidget(lvDirs, 1);
    layout->addWidget(pnlDirButtons);
    return page;
}

QWidget* TTypeWiz::MakeDeletesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Deletes"));
    auto* title = MakeTitle(QStringLiteral(" Search and process these file specifications"), page);

    lbDels = new QListWidget(page);
    lbDels->setObjectName(QStringLiteral("lbDels"));
    lbDels->setAccessibleName(QStringLiteral("File specifications to process"));
    // A change of selection refreshes Edit and Remove, which need a selected item.
    connect(lbDels, &QListWidget::itemSelectionChanged, this, &TTypeWiz::aDelAddUpdate);
    // A double-click edits only while Edit is enabled, that is, while an item is selected.
    connect(lbDels, &QListWidget::itemDoubleClicked, this, [this] {
        if (aDelEdit->isEnabled())
            aDelEditExecute();
    });

    aDelAdd = new QAction(QStringLiteral("&Add"), this);
    aDelEdit = new QAction(QStringLiteral("&Edit"), this);
    adelRem = new QAction(QStringLiteral("&Remove"), this);
    adelClear = new QAction(QStringLiteral("&Clear"), this);
    connect(aDelAdd, &QAction::triggered, this, &TTypeWiz::aDelAddExecute);
    connect(aDelEdit, &QAction::triggered, this, &TTypeWiz::aDelEditExecute);
    connect(adelRem, &QAction::triggered, this, &TTypeWiz::adelRemExecute);
    connect(adelClear, &QAction::triggered, this, &TTypeWiz::adelClearExecute);

    pnlDelButtons = new QWidget(page);
    pnlDelButtons->setObjectName(QStringLiteral("pnlDelButtons"));
    btnDelAdd = MakeButton(pnlDelButtons, QStringLiteral("btnDelAdd"), QStringLiteral("&Add"),
        QStringLiteral("Add a file specification to be processed"), aDelAdd);
    btnDelEdit = MakeButton(pnlDelButtons, QStringLiteral("btnDelEdit"), QStringLiteral("&Edit"),
        QStringLiteral("Edit the selected file specification"), aDelEdit);
    btnDelRem = MakeButton(pnlDelButtons, QStringLiteral("btnDelRem"), QStringLiteral("&Remove"),
        QStringLiteral("Remove the selected file specification"), adelRem);
    btnDelClr = MakeButton(pnlDelButtons, QStringLiteral("btnDelClr"), QStringLiteral("&Clear"),
        QStringLiteral("Clear the list of file specifications"), adelClear);
    auto* buttons = new QVBoxLayout(pnlDelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnDelAdd, btnDelEdit, btnDelRem, btnDelClr})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* list = new QHBoxLayout;
    list->addWidget(pnlDelButtons);
    list->addWidget(lbDels, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 4);
    layout->addWidget(title);
    layout->addLayout(list, 1);
    // pnlRestrict is created without a parent; adding it to this layout makes it a child of the
    // page.
    layout->addWidget(MakeRestrictions());
    return page;
}

QWidget* TTypeWiz::MakeRestrictions()
{
    pnlRestrict = new QWidget;
    pnlRestrict->setObjectName(QStringLiteral("pnlRestrict"));
    QWidget* p = pnlRestrict;

    // Row one: the date or age restriction.
    ckRstDate = new QCheckBox(QStringLiteral("Process matching files only if"), p);
    ckRstDate->setObjectName(QStringLiteral("ckRstDate"));
    SetHint(ckRstDate,
        QStringLiteral("If checked, only process files matching the date/age restrictions below"));
    rbDate = new QRadioButton(QStringLiteral("date"), p);
    rbDate->setObjectName(QStringLiteral("rbDate"));
    SetHint(rbDate, QStringLiteral("Restrict deletion by absolute date (e.g. 1/1/1999) "));
    rbAge = new QRadioButton(QStringLiteral("age"), p);
    rbAge->setObjectName(QStringLiteral("rbAge"));
    SetHint(rbAge, QStringLiteral("Restrict deleation by relative date (e.g. 1 year old)"));
    // The ids 0 and 1 are passed to rbDateClick: 0 means date and 1 means age.
    auto* dateOrAge = new QButtonGroup(p);
    dateOrAge->addButton(rbDate, 0);
    dateOrAge->addButton(rbAge, 1);
    auto* lblIs = new QLabel(QStringLiteral("is"), p);

    cbDateType = new TComparisonComboBox(p);
    cbDateType->setObjectName(QStringLiteral("cbDateType"));
    cbDateType->setAccessibleName(QStringLiteral("Date or age comparison"));
    SetHint(cbDateType, QStringLiteral("Choose comparison method for date/age restriction"));

    const QStringList periods = Words(PeriodWords, kPeriodCount);
    auto makeDate = [p](const QString& name, const QString& hint) {
        auto* picker = new QDateEdit(p);
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        // Only the name "dpDateDat1" gets "First date"; any other name gets "Second date".
        picker->setAccessibleName(name == QLatin1String("dpDateDat1")
                ? QStringLiteral("First date")
                : QStringLiteral("Second date"));
        SetHint(picker, hint);
        return picker;
    };
    auto makePeriods = [p, &periods](const QString& name, const QString& hint) {
        auto* list = new QComboBox(p);
        list->setObjectName(name);
        list->addItems(periods);
        // -1 leaves no period chosen, so the user must pick one before it counts.
        list->setCurrentIndex(-1);
        list->setAccessibleName(name == QLatin1String("cbAgeDat1") ? QStringLiteral("First age")
                                                                   : QStringLiteral("Second age"));
        SetHint(list, hint);
        return list;
    };
    dpDateDat1 = makeDate(QStringLiteral("dpDateDat1"),
        QStringLiteral("Choose a date. Click down-arrow for calendar."));
    cbAgeDat1 = makePeriods(QStringLiteral("cbAgeDat1"), QStringLiteral("Choose a relative date"));
    lblDateAnd = new QLabel(QStringLiteral("and"), p);
    lblDateAnd->setObjectName(QStringLiteral("lblDateAnd"));
    dpDateDat2 = makeDate(QStringLiteral("dpDateDat2"),
        QStringLiteral("Choose second date. Click down-arrow for calendar."));
    cbAgeDat2
        = makePeriods(QStringLiteral("cbAgeDat2"), QStringLiteral("Choose second relative date"));

    // Each date picker shares its place with a period list; the one in front is shown.
    fPlace1 = new QStackedLayout;
    fPlace1->addWidget(dpDateDat1);
    fPlace1->addWidget(cbAgeDat1);
    fPlace2 = new QStackedLayout;
    fPlace2->addWidget(dpDateDat2);
    fPlace2->addWidget(cbAgeDat2);

    // Row two: the size restriction.
    ckRstSize = new QCheckBox(QStringLiteral("Process matching files only if size is"), p);
    ckRstSize->setObjectName(QStringLiteral("ckRstSize"));
    SetHint(ckRstSize,
        QStringLiteral("If checked, only process files matching the size restrictions below"));
    cbSizeType = new TComparisonComboBox(p);
    cbSizeType->setObjectName(QStringLiteral("cbSizeType"));
    cbSizeType->setAccessibleName(QStringLiteral("Size comparison"));
    cbSizeType->addItems(Words(SizeWords, kComparisonCount));
    // No comparison is chosen at first; the choice is made by the user or by SetFromObj.
    cbSizeType->setCurrentIndex(-1);
    SetHint(cbSizeType, QStringLiteral("Choose comparison method for size restriction"));
    ebSizeDat1 = new QLineEdit(p);
    ebSizeDat1->setObjectName(QStringLiteral("ebSizeDat1"));
    ebSizeDat1->setAccessibleName(QStringLiteral("First size"));
    SetHint(ebSizeDat1, QStringLiteral("Enter file size"));
    lblSizeAnd = new QLabel(QStringLiteral("and"), p);
    lblSizeAnd->setObjectName(QStringLiteral("lblSizeAnd"));
    ebSizeDat2 = new QLineEdit(p);
    ebSizeDat2->setObjectName(QStringLiteral("ebSizeDat2"));
    ebSizeDat2->setAccessibleName(QStringLiteral("Second size"));
    SetHint(ebSizeDat2, QStringLiteral("Enter second file size"));
    cbSizeUnits = new QComboBox(p);
    cbSizeUnits->setObjectName(QStringLiteral("cbSizeUnits"));
    cbSizeUnits->setAccessibleName(QStringLiteral("Size unit"));
    cbSizeUnits->addItems(Words(UnitWords, kUnitCount));
    cbSizeUnits->setCurrentIndex(-1);
    SetHint(cbSizeUnits, QStringLiteral("Select units for file size"));

    // Ten digits hold the largest size; the boxes need no more room than that.
    const int sizeWidth
        = ebSizeDat1->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12;
    for (QLineEdit* box : {ebSizeDat1, ebSizeDat2}) {
        box->setFixedWidth(sizeWidth);
        // The filter refuses keys typed into the box, and the textChanged slot strips anything
        // else that gets in, such as pasted text.
        box->installEventFilter(this);
        // Capturing box lets a single method serve both size boxes.
        connect(box, &QLineEdit::textChanged, this, [this, box] { ebSizeChange(box); });
    }
    cbDateType->setMinimumWidth(130);
    cbSizeType->setMinimumWidth(130);

    connect(ckRstDate, &QCheckBox::toggled, this, &TTypeWiz::ckRstDateClick);
    connect(dateOrAge, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            rbDateClick(id);
    });
    // activated fires only on a choice the user makes, not on setCurrentIndex, which is why
    // SetFromObj calls the change handlers itself.
    connect(cbDateType, &QComboBox::activated, this, &TTypeWiz::cbDateTypeChange);
    connect(cbAgeDat1, &QComboBox::activated, this, &TTypeWiz::UpdateButtons);
    connect(cbAgeDat2, &QComboBox::activated, this, &TTypeWiz::UpdateButtons);
    connect(dpDateDat1, &QDateEdit::dateChanged, this, &TTypeWiz::UpdateButtons);
    connect(dpDateDat2, &QDateEdit::dateChanged, this, &TTypeWiz::UpdateButtons);
    connect(ckRstSize, &QCheckBox::toggled, this, &TTypeWiz::ckRstSizeClick);
    connect(cbSizeType, &QComboBox::activated, this, &TTypeWiz::cbSizeTypeChange);
    connect(cbSizeUnits, &QComboBox::activated, this, &TTypeWiz::UpdateButtons);

    // Each restriction reads as a sentence: its check box and choice on one line, the
    // comparison and its bounds indented below.
    constexpr int indent = 22;
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(ckRstDate);
    dateLine->addWidget(rbDate);
    dateLine->addWidget(rbAge);
    dateLine->addWidget(lblIs);
    dateLine->addStretch();
    auto* dateBounds = new QHBoxLayout;
    dateBounds->addSpacing(indent);
    dateBounds->addWidget(cbDateType);
    dateBounds->addLayout(fPlace1);
    dateBounds->addWidget(lblDateAnd);
    dateBounds->addLayout(fPlace2);
    dateBounds->addStretch();
    auto* sizeLine = new QHBoxLayout;
    sizeLine->addWidget(ckRstSize);
    sizeLine->addStretch();
    auto* sizeBounds = new QHBoxLayout;
    sizeBounds->addSpacing(indent);
    sizeBounds->addWidget(cbSizeType);
    sizeBounds->addWidget(ebSizeDat1);
    sizeBounds->addWidget(lblSizeAnd);
    sizeBounds->addWidget(ebSizeDat2);
    sizeBounds->addWidget(cbSizeUnits);
    sizeBounds->addStretch();

    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(3);
    layout->addLayout(dateLine);
    layout->addLayout(dateBounds);
    layout->addSpacing(4);
    layout->addLayout(sizeLine);
    layout->addLayout(sizeBounds);

    // At creation nothing of the area but the two check boxes can be used.
    for (QWidget* w : std::initializer_list<QWidget*> {rbDate, rbAge, cbDateType, dpDateDat1,
             cbAgeDat1, lblDateAnd, dpDateDat2, cbAgeDat2, cbSizeType, ebSizeDat1, lblSizeAnd,
             ebSizeDat2, cbSizeUnits})
        w->setEnabled(false);
    return p;
}

QWidget* TTypeWiz::MakeProtectsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Protects"));
    auto* title = MakeTitle(
        QStringLiteral(" Protect files matching these file specifications from deletion"), page);

    lbProts = new QListWidget(page);
    lbProts->setObjectName(QStringLiteral("lbProts"));
    lbProts->setAccessibleName(QStringLiteral("Protected files"));
    connect(lbProts, &QListWidget::itemSelectionChanged, this, &TTypeWiz::aproAddUpdate);
    connect(lbProts, &QListWidget::itemDoubleClicked, this, [this] {
        if (aProEdit->isEnabled())
            aProEditExecute();
    });

    aproAdd = new QAction(QStringLiteral("&Add"), this);
    aProEdit = new QAction(QStringLiteral("&Edit"), this);
    aproRem = new QAction(QStringLiteral("&Remove"), this);
    aproClear = new QAction(QStringLiteral("&Clear"), this);
    connect(aproAdd, &QAction::triggered, this, &TTypeWiz::aproAddExecute);
    connect(aProEdit, &QAction::triggered, this, &TTypeWiz::aProEditExecute);
    connect(aproRem, &QAction::triggered, this, &TTypeWiz::aproRemExecute);
    connect(aproClear, &QAction::triggered, this, &TTypeWiz::aproClearExecute);

    pnlProtButtons = new QWidget(page);
    pnlProtButtons->setObjectName(QStringLiteral("pnlProtButtons"));
    btnPAdd = MakeButton(pnlProtButtons, QStringLiteral("btnPAdd"), QStringLiteral("&Add"),
        QStringLiteral("Add a new file specification to be protected"), aproAdd);
    btnPEdit = MakeButton(pnlProtButtons, QStringLiteral("btnPEdit"), QStringLiteral("&Edit"),
        QStringLiteral("Edit the selected file specification"), aProEdit);
    btnPRem = MakeButton(pnlProtButtons, QStringLiteral("btnPRem"), QStringLiteral("&Remove"),
        QStringLiteral("Remove the selected file specification"), aproRem);
    btnPClear = MakeButton(pnlProtButtons, QStringLiteral("btnPClear"), QStringLiteral("&Clear"),
        QStringLiteral("Clear the list of file specifications to be protected"), aproClear);
    auto* buttons = new QVBoxLayout(pnlProtButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnPAdd, btnPEdit, btnPRem, btnPClear})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* list = new QHBoxLayout;
    list->addWidget(pnlProtButtons);
    list->addWidget(lbProts, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addWidget(title);
    layout->addLayout(list, 1);
    return page;
}

QWidget* TTypeWiz::MakeSummaryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Summary"));
    reProps = new QTextEdit(page);
    reProps->setObjectName(QStringLiteral("reProps"));
    reProps->setReadOnly(true);
    reProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reProps->setAccessibleName(QStringLiteral("Summary"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(reProps);
    return page;
}

QWidget* TTypeWiz::MakeCountsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Counts"));
    auto makeLabel = [page](const QString& name, bool bold) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        return label;
    };
    lblTypCount = makeLabel(QStringLiteral("lblTypCount"), true);
    lblTypDirs = makeLabel(QStringLiteral("lblTypDirs"), false);
    lblTypDels = makeLabel(QStringLiteral("lblTypDels"), false);
    lblTypRes = makeLabel(QStringLiteral("lblTypRes"), false);
    lblTypProts = makeLabel(QStringLiteral("lblTypProts"), false);
    lblTypActual = makeLabel(QStringLiteral("lblTypActual"), true);
    lblTypSize = makeLabel(QStringLiteral("lblTypSize"), true);

    btnStop = MakeButton(page, QStringLiteral("btnStop"), QStringLiteral("&Stop"),
        QStringLiteral("Stop counting the files matching this junk file type"));
    btnView = MakeButton(page, QStringLiteral("btnView"), QStringLiteral("&View file list"),
        QStringLiteral("Display list of found files"));
    btnStop->setEnabled(false);
    btnView->setEnabled(false);
    connect(btnStop, &QPushButton::clicked, this, &TTypeWiz::btnStopClick);
    connect(btnView, &QPushButton::clicked, this, &TTypeWiz::btnViewClick);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnView);
    buttons->addStretch();

    // Three groups, evenly spaced whatever the labels hold: what is counted, the numbers, and
    // what would be processed. An empty label keeps its line, so nothing jumps when the numbers
    // arrive.
    const int line = lblTypDirs->fontMetrics().height();
    for (QLabel* label :
        {lblTypCount, lblTypDirs, lblTypDels, lblTypRes, lblTypProts, lblTypActual, lblTypSize})
        label->setMinimumHeight(label->fontMetrics().height());
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(lblTypCount);
    layout->addSpacing(line / 2);
    for (QLabel* label : {lblTypDirs, lblTypDels, lblTypRes, lblTypProts})
        layout->addWidget(label);
    layout->addSpacing(line);
    layout->addWidget(lblTypActual);
    layout->addWidget(lblTypSize);
    layout->addSpacing(line);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

void TTypeWiz::MakeButtonBar()
{
    aHelp = new QAction(QStringLiteral("&Help"), this);
    // The shortcut works only for an action added to a widget, so addAction on the dialog makes F1
    // work on every page.
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    aBack = new QAction(QStringLiteral("< &Back"), this);
    aNext = new QAction(QStringLiteral("Next >"), this);
    addAction(aHelp);
    connect(aHelp, &QAction::triggered, this, &TTypeWiz::aHelpExecute);
    connect(aBack, &QAction::triggered, this, &TTypeWiz::aBackExecute);
    connect(aNext, &QAction::triggered, this, &TTypeWiz::aNextExecute);

    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    btnHelp = MakeButton(pnlMain, QStringLiteral("btnHelp"), QStringLiteral("&Help"),
        QStringLiteral("Activate the Help system"), aHelp);
    btnBack = MakeButton(pnlMain, QStringLiteral("btnBack"), QStringLiteral("< &Back"),
        QStringLiteral("Go back to the previous step"), aBack);
    btnNext = MakeButton(pnlMain, QStringLiteral("btnNext"), QStringLiteral("Next >"),
        QStringLiteral("Proceed to the next step"), aNext);
    btnFinish = MakeButton(pnlMain, QStringLiteral("btnFinish"), QStringLiteral("&Finish"),
        QStringLiteral("Quit the wizard and accept this file type"));
    btnCancel = MakeButton(pnlMain, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
        QStringLiteral("Quit without adding or editing this junk file type"));
    connect(btnFinish, &QPushButton::clicked, this, &TTypeWiz::btnFinishClick);
    // Cancel goes to the overridden reject, which waits for a running count to end.
    connect(btnCancel, &QPushButton::clicked, this, &TTypeWiz::reject);
    // As the default button, Next takes the Enter key; SetDefaultButton later moves this to
    // Finish.
    btnNext->setDefault(true);
    // Finish stays disabled until UpdateButtons or CountDone enables it.
    btnFinish->setEnabled(false);

    auto* layout = new QHBoxLayout(pnlMain);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(btnHelp);
    layout->addStretch();
    layout->addWidget(btnBack);
    layout->addWidget(btnNext);
    layout->addSpacing(10);
    layout->addWidget(btnFinish);
    layout->addWidget(btnCancel);
}

void TTypeWiz::FormCreate()
{
    theObj.reset();
    Notebook1->setCurrentIndex(wpName);
    // The wizard opens on this page, which is already index 0, so no currentChanged arrives and
    // the refresh is made here.
    Notebook1PageChanged();
    // Checking the date button emits idToggled, and rbDateClick(0) then fills cbDateType with the
    // date words and brings the date pickers to the front.
    rbDate->setChecked(true);
    RestorePlacement(this, true);
    // nameforAll is the caption of the row that stands for all local drives; adirClearExecute and
    // SetFromObj add that row.
    nameforAll = LocalDrivesLabel();
    for (QDateEdit* picker : {dpDateDat1, dpDateDat2}) {
        picker->setDate(QDate::currentDate());
        picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    }
    // TmpName is the file that a count writes its found files to; View reads it, and FormDestroy
    // deletes it.
    TmpName = CountListFileName();
    // A disabled Help action also disables its button and the F1 shortcut.
    aHelp->setEnabled(HelpAvailable());
}

void TTypeWiz::FormDestroy()
{
    try {
        SavePlacement(this, true);
    } catch (...) {
        // A settings file that refuses the write costs the placement, never the program.
    }
    theObj.reset();
    QFile::remove(TmpName);
}

void TTypeWiz::Notebook1PageChanged()
{
    // A hint belongs to a control of the page that was left.
    ShowHint(this, QString());
    UpdateButtons();
    switch (Notebook1->currentIndex()) {
    case wpDirectories:
        adirClearUpdate();
        break;
    case wpDeletes:
        aDelAddUpdate();
        break;
    case wpProtects:
        aproAddUpdate();
        break;
    case wpSummary:
        SetDefaultButton(btnNext);
        // The type is rebuilt from the controls on every visit, so changes made after going back
        // show in the summary.
        REDisplay(*reProps, *GetFromObj());
        break;
    case wpCounts:
        // Each arrival on the Counts page starts a new count.
        CountStart();
        break;
    default:
        break;
    }
}

void TTypeWiz::SetDefaultButton(QPushButton* button)
{
    // At most one of the two buttons is the default at a time.
    btnNext->setDefault(button == btnNext);
    btnFinish->setDefault(button == btnFinish);
}

TRestrictionState TTypeWiz::RestrictionState() const
{
    TRestrictionState s;
    s.DateChecked = ckRstDate->isChecked();
    s.DateSelected = rbDate->isChecked();
    s.AgeSelected = rbAge->isChecked();
    s.DateType = cbDateType->currentIndex();
    s.Date1 = dpDateDat1->date();
    s.Date2 = dpDateDat2->date();
    s.Age1 = cbAgeDat1->currentIndex();
    s.Age2 = cbAgeDat2->currentIndex();
    s.SizeChecked = ckRstSize->isChecked();
    s.SizeType = cbSizeType->currentIndex();
    s.SizeUnit = cbSizeUnits->currentIndex();
    s.Size1 = ebSizeDat1->text();
    s.Size2 = ebSizeDat2->text();
    return s;
}

bool TTypeWiz::RestrictionsOK() const
{
    // The leading :: calls the free function, not this member, which would only call itself.
    return ::RestrictionsOK(Notebook1->currentIndex(), RestrictionState());
}

void TTypeWiz::UpdateButtons()
{
    // The enabled state of Back, Next and Finish comes from the page, the name, whether the
    // restrictions are complete, and how many specifications are to be processed.
    const TWizardButtons b = WizardButtons(
        Notebook1->currentIndex(), ebName->text(), RestrictionsOK(), lbDels->count());
    aBack->setEnabled(b.Back);
    aNext->setEnabled(b.Next);
    btnFinish->setEnabled(b.Finish);
}

void TTypeWiz::aBackExecute()
{
    // Stops at the first page; stepping back from Counts goes to Summary.
    if (Notebook1->currentIndex() > wpName)
        Notebook1->setCurrentIndex(Notebook1->currentIndex() - 1);
}

void TTypeWiz::aNextExecute()
{
    if (Notebook1->currentIndex() < wpCounts)
        Notebook1->setCurrentIndex(Notebook1->currentIndex() + 1);
}

void TTypeWiz::aHelpExecute()
{
    // The page index is added to the wizard's first topic, so the help topics must follow the page
    // order.
    if (HelpAvailable())
        ShowHelpTopic(this, HelpTopics::WizardName + Notebook1->currentIndex());
}

void TTypeWiz::btnFinishClick()
{
    if (btnFinish->isEnabled())
        accept();
}

void TTypeWiz::ckRstDateClick()
{
    const bool on = ckRstDate->isChecked();
    for (QWidget* w :
        std::initializer_list<QWidget*> {rbDate, rbAge, cbDateType, cbAgeDat1, dpDateDat1})
        w->setEnabled(on);
    // The second bound is usable only while the restriction is on and the chosen comparison takes
    // two values.
    const bool second = on && TakesSecondBound(cbDateType->currentIndex());
    for (QWidget* w : std::initializer_list<QWidget*> {cbAgeDat2, dpDateDat2, lblDateAnd})
        w->setEnabled(second);
    UpdateButtons();
}

void TTypeWiz::rbDateClick(int value)
{
    // Refilling the list clears the comparison, so an index chosen for dates cannot carry over to
    // the age words.
    cbDateType->clear();
    if (value == 0) {
        cbDateType->addItems(Words(DateWords, kComparisonCount));
        fPlace1->setCurrentWidget(dpDateDat1);
        fPlace2->setCurrentWidget(dpDateDat2);
    } else {
        cbDateType->addItems(Words(AgeWords, kComparisonCount));
        fPlace1->setCurrentWidget(cbAgeDat1);
        fPlace2->setCurrentWidget(cbAgeDat2);
    }
    cbDateType->setCurrentIndex(-1);
    UpdateButtons();
}

void TTypeWiz::cbDateTypeChange()
{
    const bool second = TakesSecondBound(cbDateType->currentIndex());
    dpDateDat2->setEnabled(second);
    cbAgeDat2->setEnabled(second);
    lblDateAnd->setEnabled(second);
    // When the comparison needs only one bound, the second period is unset; the second date picker
    // keeps its date.
    if (!second)
        cbAgeDat2->setCurrentIndex(-1);
    UpdateButtons();
}

void TTypeWiz::ckRstSizeClick()
{
    const bool on = ckRstSize->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> {cbSizeType, ebSizeDat1, cbSizeUnits})
        w->setEnabled(on);
    const bool second = on && TakesSecondBound(cbSizeType->currentIndex());
    ebSizeDat2->setEnabled(second);
    lblSizeAnd->setEnabled(second);
    UpdateButtons();
}

void TTypeWiz::cbSizeTypeChange()
{
    const bool second = TakesSecondBound(cbSizeType->currentIndex());
    ebSizeDat2->setEnabled(second);
    lblSizeAnd->setEnabled(second);
    // The second size is emptied when the comparison no longer uses it.
    if (!second)
        ebSizeDat2->clear();
    UpdateButtons();
}

void TTypeWiz::ebSizeChange(QLineEdit* box)
{
    // Example: typing or pasting gives "12a3", which becomes "123" with the cursor at the end.
    const QString digits = DigitsOnly(box->text());
    if (digits != box->text()) {
        // Sets the text again, which comes back here and finds nothing left to remove.
        box->setText(digits);
        box->setCursorPosition(digits.size());
    }
    UpdateButtons();
}

void TTypeWiz::rbBackupClick()
{
    cbEnabled->setEnabled(true);
}

// Rows made with showMode false, such as the all-drives row, get no icon and no selection text.
void TTypeWiz::AddDirRow(const QString& caption, qint32 mode, bool showMode)
{
    auto* row = new QTreeWidgetItem(lvDirs);
    row->setText(0, caption);
    row->setData(0, ModeRole, mode);
    if (showMode) {
        row->setIcon(0, ModeIcon(mode));
        row->setText(1, SelectionText(mode));
    }
}

void TTypeWiz::adirChangeExecute()
{
    TNewPickForm picker(this);
    TDirList list;
    for (int i = 0; i < lvDirs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvDirs->topLevelItem(i);
        // The picker gets only real folders; the all-drives row never reaches it.
        if (!IsAllLocalDrivesCaption(row->text(0)))
            list.append({row->text(0), row->data(0, ModeRole).toInt()});
    }
    picker.LoadFromList(list);
    if (RunModal(picker) == QDialog::Accepted) {
        TDirList chosen;
        picker.SaveToList(chosen);
        // Accepting replaces every row with the picker's result; an empty result leaves the list
        // empty, and Clear is then disabled.
        lvDirs->clear();
        for (const TDirEntry& entry : chosen)
            AddDirRow(entry.Folder, entry.Mode);
    }
    adirClearUpdate();
}

void TTypeWiz::adirClearExecute()
{
    lvDirs->clear();
    AddDirRow(nameforAll, 0, false);
    adirClearUpdate();
}

void TTypeWiz::adirClearUpdate()
{
    if (Notebook1->currentIndex() != wpDirectories)
        return;
    // Clear is enabled only when the list holds real folders: an empty list, or a first row that
    // is the all-drives row, disables it. Nothing is done on other pages.
    adirClear->setEnabled(lvDirs->topLevelItemCount() > 0
        && !IsAllLocalDrivesCaption(lvDirs->topLevelItem(0)->text(0)));
}

void TTypeWiz::EditSpecList(QListWidget* list, bool protects, bool edit)
{
    QListWidgetItem* selected = list->currentItem();
    // Editing needs a current item that is also selected; adding ignores the selection.
    if (edit && (!selected || !selected->isSelected()))
        return;
    QString entry;
    // Protected entries may be a specification or a full path (TNameForm); specifications to
    // process use TSpecForm.
    if (protects) {
        TNameForm dialog(this);
        if (edit)
            dialog.SetSpec(selected->text());
        // Cancelling leaves the list untouched.
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        entry = dialog.GetSpec();
    } else {
        TSpecForm dialog(this);
        if (edit)
            dialog.SetSpec(selected->text());
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        entry = dialog.GetSpec();
    }
    // A new entry is added at the end; duplicate entries are not checked.
    if (edit)
        selected->setText(entry);
    else
        list->addItem(entry);
}

void TTypeWiz::RemoveSelected(QListWidget* list)
{
    QListWidgetItem* selected = list->currentItem();
    if (!selected || !selected->isSelected())
        return;
    const int row = list->row(selected);
    // takeItem only removes the item from the list, and delete frees it.
    delete list->takeItem(row);
    if (list->count() == 0) {
        list->setCurrentRow(-1);
        return;
    }
    // Example: with three items, removing row 2 leaves two, and row 1, the new last row, becomes
    // current.
    list->setCurrentRow(std::min(row, list->count() - 1));
}

void TTypeWiz::aDelAddExecute()
{
    EditSpecList(lbDels, false, false);
    // The number of specifications to process affects Next and Finish, so their changes update the
    // buttons; the protect list's changes do not.
    UpdateButtons();
    aDelAddUpdate();
}

void TTypeWiz::aDelEditExecute()
{
    EditSpecList(lbDels, false, true);
    UpdateButtons();
    aDelAddUpdate();
}

void TTypeWiz::adelRemExecute()
{
    RemoveSelected(lbDels);
    UpdateButtons();
    aDelAddUpdate();
}

void TTypeWiz::adelClearExecute()
{
    lbDels->clear();
    UpdateButtons();
    aDelAddUpdate();
}

void TTypeWiz::aDelAddUpdate()
{
    const bool selected = !lbDels->selectedItems().isEmpty();
    adelRem->setEnabled(selected);
    aDelEdit->setEnabled(selected);
    adelClear->setEnabled(lbDels->count() > 0);
}

void TTypeWiz::aproAddExecute()
{
    EditSpecList(lbProts, true, false);
    aproAddUpdate();
}

void TTypeWiz::aProEditExecute()
{
    EditSpecList(lbProts, true, true);
    aproAddUpdate();
}

void TTypeWiz::aproRemExecute()
{
    RemoveSelected(lbProts);
    aproAddUpdate();
}

void TTypeWiz::aproClearExecute()
{
    lbProts->clear();
    aproAddUpdate();
}

void TTypeWiz::aproAddUpdate()
{
    const bool selected = !lbProts->selectedItems().isEmpty();
    aproRem->setEnabled(selected);
    aProEdit->setEnabled(selected);
    aproClear->setEnabled(lbProts->count() > 0);
}

// The returned pointer stays valid until the next call replaces theObj or theObj is reset.
TJunkFileObj* TTypeWiz::GetFromObj()
{
    TDirList dirs;
    const int rows = lvDirs->topLevelItemCount();
    // A single all-drives row means that no folders are listed, so dirs stays empty.
    if (!(rows == 1 && IsAllLocalDrivesCaption(lvDirs->topLevelItem(0)->text(0)))) {
        for (int i = 0; i < rows; ++i) {
            const QTreeWidgetItem* row = lvDirs->topLevelItem(i);
            dirs.append({row->text(0), row->data(0, ModeRole).toInt()});
        }
    }
    // With neither Recycle nor Delete checked, the method is the holding folder.
    const TCleanupMethod backtype = rbRecycle->isChecked() ? TCleanupMethod::RecycleBin
        : rbDelete->isChecked()                            ? TCleanupMethod::Delete
                                                           : TCleanupMethod::HoldingFolder;
    // Date and age share one check box and one comparison list: each flag is set only when the box
    // is checked and its button chosen, and both receive the same cbDateType index.
    const bool dateOn = ckRstDate->isChecked();
    auto built = std::make_unique<TJunkFileObj>(ebName->text(), cbEnabled->isChecked(),
        qint32(backtype), dirs, Entries(lbDels), Entries(lbProts), dateOn && rbDate->isChecked(),
        cbDateType->currentIndex(), DateTimeFromDate(dpDateDat1->date()),
        DateTimeFromDate(dpDateDat2->date()), dateOn && rbAge->isChecked(),
        cbDateType->currentIndex(), cbAgeDat1->currentIndex(), cbAgeDat2->currentIndex(),
        ckRstSize->isChecked(), cbSizeType->currentIndex(), SizeValue(ebSizeDat1->text()),
        SizeValue(ebSizeDat2->text()), cbSizeUnits->currentIndex());
    theObj = std::move(built);
    return theObj.get();
}

void TTypeWiz::SetFromObj(const TJunkFileObj& TJ, bool BinHasProb)
{
    // With BinHasProb, Recycle and the enable box are disabled; choosing Backup or Delete enables
    // the box again through rbBackupClick.
    if (BinHasProb) {
        rbRecycle->setEnabled(false);
        cbEnabled->setEnabled(false);
    }
    ebName->setText(TJ.TypName());
    cbEnabled->setChecked(TJ.IsChecked());
    // A stored method that CleanupMethodOf does not recognise falls back to the recycle bin.
    switch (CleanupMethodOf(TJ.Backtype()).value_or(TCleanupMethod::RecycleBin)) {
    case TCleanupMethod::HoldingFolder:
        rbBackup->setChecked(true);
        break;
    case TCleanupMethod::Delete:
        rbDelete->setChecked(true);
        break;
    case TCleanupMethod::RecycleBin:
        rbRecycle->setChecked(true);
        break;
    }

    int added = 0;
    for (const TDirEntry& entry : TJ.Dirs()) {
        // Blank folders are skipped and not counted, so a type with only blank folders gets the
        // all-drives row.
        if (IsBlankFolderText(entry.Folder))
            continue;
        AddDirRow(entry.Folder, entry.Mode);
        ++added;
    }
    lbDels->addItems(TJ.Deletes());
    lbProts->addItems(TJ.Prots());

    auto pickDate = [](QDateEdit* picker, TDateTime value) {
        const QDate date = DateFromDateTime(value);
        if (date.isValid())
            picker->setDate(date);
    };
    // The order matters: the check box enables the controls, rbDateClick fills the word list
    // before an index is set, and cbDateTypeChange runs by hand because setCurrentIndex emits no
    // activated. rbDateClick is called directly because FormCreate has already checked rbDate, so
    // setChecked emits nothing.
    if (TJ.DateRestrict()) {
        ckRstDate->setChecked(true);
        ckRstDateClick();
        rbDate->setChecked(true);
        rbDateClick(0);
        cbDateType->setCurrentIndex(TJ.DateRestrictType());
        cbDateTypeChange();
        pickDate(dpDateDat1, TJ.DateData1());
        pickDate(dpDateDat2, TJ.DateData2());
    }
    if (TJ.AgeRestrict()) {
        ckRstDate->setChecked(true);
        ckRstDateClick();
        rbAge->setChecked(true);
        rbDateClick(1);
        cbDateType->setCurrentIndex(TJ.AgeRestrictType());
        cbDateTypeChange();
        // The periods are set after cbDateTypeChange, which may clear cbAgeDat2.
        cbAgeDat1->setCurrentIndex(TJ.AgeData1());
        cbAgeDat2->setCurrentIndex(TJ.AgeData2());
    }
    if (TJ.SizeRestrict()) {
        ckRstSize->setChecked(true);
        ckRstSizeClick();
        cbSizeType->setCurrentIndex(TJ.SizeRestrictType());
        cbSizeTypeChange();
        // The numbers go in as text, and each setText goes through ebSizeChange.
        ebSizeDat1->setText(QString::number(TJ.SizeData1()));
        ebSizeDat2->setText(QString::number(TJ.SizeData2()));
        cbSizeUnits->setCurrentIndex(TJ.SizeUnit());
    }
    Notebook1PageChanged();
    // With no usable folder, the all-drives row stands for the whole list.
    if (added == 0)
        AddDirRow(nameforAll, 0, false);
}

void TTypeWiz::ShowCountLabels(const TCountLabels& labels)
{
    // Every set of labels shown becomes the base that the next report, or the end of the count, is
    // applied to.
    fCountLabels = labels;
    lblTypCount->setText(LabelText(labels.TypCount));
    lblTypDirs->setText(LabelText(labels.TypDirs));
    lblTypDels->setText(LabelText(labels.TypDels));
    lblTypRes->setText(LabelText(labels.TypRes));
    lblTypProts->setText(LabelText(labels.TypProts));
    lblTypActual->setText(LabelText(labels.TypActual));
    lblTypSize->setText(LabelText(labels.TypSize));
    btnView->setEnabled(labels.ViewEnabled);
}

void TTypeWiz::CountStart()
{
    btnStop->setEnabled(true);
    btnView->setEnabled(false);
    // The busy cursor is restored in CountDone, on a failed start, or in the destructor.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // While Cancel is disabled, Esc is ignored as well (see keyPressEvent).
    btnCancel->setEnabled(false);
    SetDefaultButton(btnFinish);

    const TJunkFileObj* type = GetFromObj();
    ShowCountLabels(CountStartLabels(type->TypName()));

    QString error;
    // The done callback holds its own shared pointer, so the file stays open until the count ends.
    const std::shared_ptr<QFile> listFile = CreateCountListFile(TmpName, &error);
    // Nothing starts if the list file cannot be created or if fCount.Start refuses; the error text
    // then comes from CreateCountListFile.
    const bool started = listFile
        && fCount.Start(
            *type, [this](const TCountFigures& found) { CountReport(found); },
            [this, listFile](bool stopped) {
                // Whole on the disk before View can show it.
                listFile->close();
                CountDone(stopped);
            },
            CountListSink(listFile));
    if (!started) {
        // Nothing runs: the page stays usable for going back or leaving.
        QApplication::restoreOverrideCursor();
        btnStop->setEnabled(false);
        btnCancel->setEnabled(true);
        aBack->setEnabled(true);
        TCountLabels labels = fCountLabels;
        labels.TypDirs.clear();
        ShowCountLabels(labels);
        ShowMessage(this, TMessage {error, TMessage::Error});
    }
}

void TTypeWiz::CountReport(const TCountFigures& found)
{
    TCountLabels labels = fCountLabels;
    ApplyCountReport(labels, found);
    ShowCountLabels(labels);
}

void TTypeWiz::CountDone(bool stopped)
{
    TCountLabels labels = fCountLabels;
    ApplyCountDone(labels, stopped);
    ShowCountLabels(labels);
    QApplication::restoreOverrideCursor();
    btnFinish->setEnabled(true);
    // After a count only Finish, Back and Cancel lead on; Next stays disabled on the last page.
    aNext->setEnabled(false);
    aBack->setEnabled(true);
    btnCancel->setEnabled(true);
    btnStop->setEnabled(false);
    // A close asked for during the count is carried out now that the worker has ended.
    if (fCloseAfterCount) {
        fCloseAfterCount = false;
        QDialog::reject();
    }
}

void TTypeWiz::btnStopClick()
{
    // Stop only asks the count to end; CountDone arrives later with stopped set.
    fCount.Stop();
    btnStop->setEnabled(false);
}

void TTypeWiz::btnViewClick()
{
    TFoundForm viewer(this);
    try {
        // A list file that cannot be read raises TidaxError; its message is shown and the viewer
        // is not opened.
        viewer.SetData(TmpName, ebName->text());
    } catch (const TidaxError& error) {
        ShowMessage(this, TMessage {error.Message(), TMessage::Error});
        return;
    }
    RunModal(viewer);
}

void TTypeWiz::reject()
{
    // Closing is deferred while a count runs; CountDone closes the dialog afterwards.
    if (Counting()) {
        // The worker writes the list file and reports to this window: it ends first.
        fCloseAfterCount = true;
        btnStopClick();
        return;
    }
    QDialog::reject();
}

void TTypeWiz::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Cancel button's key, so it does nothing while Cancel is disabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && !btnCancel->isEnabled()) {
        // Accepting the key keeps QDialog from treating Esc as reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTypeWiz::TrackPanel(QWidget* panel)
{
    // Mouse tracking delivers MouseMove events with no button pressed, which pnlMainMouseMove
    // needs.
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
    // A disabled control still sends its own hint when the pointer enters it, and the moves over
    // it never reach the panel: its hint is caught and marked here.
    for (QObject* object : panel->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !qobject_cast<QLabel*>(child))
            child->installEventFilter(this);
}

bool TTypeWiz::IsTrackedPanel(const QWidget* widget) const
{
    // This list must match the panels passed to TrackPanel; eventFilter repeats the same list.
    return widget
        && (widget == pnlMain || widget == pnlDirButtons || widget == pnlDelButtons
            || widget == pnlProtButtons || widget == pnlRestrict);
}

QString TTypeWiz::DisabledHint(const QWidget* control)
{
    // Example: "Edit the selected file specification (disabled)".
    return control->statusTip() + QStringLiteral(" (disabled)");
}

void TTypeWiz::pnlMainMouseMove(QWidget* panel, const QPoint& pos)
{
    QWidget* found = nullptr;
    // When children overlap, the last one found that contains the point wins.
    for (QObject* object : panel->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Labels are skipped, so pointing at a label clears the hint.
        if (!child || child->isWindow() || !child->isVisible() || qobject_cast<QLabel*>(child))
            continue;
        if (child->geometry().contains(pos))
            found = child;
    }
    if (!found) {
        ShowHint(panel, QString());
        return;
    }
    // An enabled control shows its own hint; only a disabled one needs its panel.
    if (!found->isEnabled())
        ShowHint(panel, DisabledHint(found));
}

void TTypeWiz::ShowHint(QWidget* from, const QString& hint)
{
    // Sent as the application's hint, the way a control's own hint travels, so that the main
    // window's hint handler sees every hint of the wizard; without one it ends in event().
    QStatusTipEvent tip(hint);
    // sendEvent is synchronous; the event goes up the parents until one handles it, which here
    // ends in this dialog's event().
    QCoreApplication::sendEvent(from, &tip);
}

bool TTypeWiz::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // An empty tip clears the status bar.
        StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TTypeWiz::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the children of tracked panels get the disabled-hint handling.
    if (widget && IsTrackedPanel(widget->parentWidget())) {
        QWidget* panel = widget->parentWidget();
        if (event->type() == QEvent::StatusTip && !widget->isEnabled()
            && !static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
            // Returning true drops the control's original tip, so only the marked text is shown.
            ShowHint(panel, DisabledHint(widget));
            return true;
        }
        // A control under the pointer that is enabled or disabled by the keyboard (a name
        // typed, a list emptied) tells the status bar at once.
        if (event->type() == QEvent::EnabledChange && widget->underMouse()
            && !widget->statusTip().isEmpty())
            ShowHint(panel, widget->isEnabled() ? widget->statusTip() : DisabledHint(widget));
    }
    if (widget == ebSizeDat1 || widget == ebSizeDat2) {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Only the first character of the key's text is checked; a key with empty text, such
            // as an arrow, passes.
            if (!text.isEmpty() && !SizeBoxAcceptsKey(text.at(0)))
                return true;
        }
        // Events of the size boxes never reach the panel handling below or QDialog's filter.
        return false;
    }
    if (widget && widget->hasMouseTracking()
        && (widget == pnlMain || widget == pnlDirButtons || widget == pnlDelButtons
            || widget == pnlProtButtons || widget == pnlRestrict)) {
        if (event->type() == QEvent::MouseMove)
            pnlMainMouseMove(widget, static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            ShowHint(widget, QString());
    }
    return QDialog::eventFilter(watched, event);
}

void TTypeWiz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing: coming back from a child dialog must not move the focus.
    if (!fActivated) {
        fActivated = true;
        ebName->setFocus();
    }
}

void TTypeWiz::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The summary's viewport is repainted after each resize while the Summary page is shown.
    if (Notebook1->currentIndex() == wpSummary)
        reProps->viewport()->update();
}
