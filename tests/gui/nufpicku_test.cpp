/*
 * Tests the folder picker dialog TNewPickForm against two mapped drives, C: and D:, whose folders
 * the fixture creates in temporary storage. Each test builds the form, acts through its public
 * methods, its actions or synthetic Qt events, and then reads nodes back as a choice number plus a
 * mark sign, or saves the tree into a TDirList. Nodes are found only after their parents have been
 * read, so tests open folders before they touch anything below them. Table-driven tests rebuild
 * the form for each case so that tree state never carries over, while the drive contents stay the
 * same for the whole test.
 */
#include "app/core/PickerRules.h"
#include "common/IniFile.h"
#include "common/specialfolders.h"
#include "dialogs/legendu.h"
#include "dialogs/nufpicku.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Lets gtest print TDirEntry values as {folder, mode} when a TDirList comparison fails, so a
// failing list shows its paths and modes.
void PrintTo(const TDirEntry& entry, std::ostream* os)
{
    *os << "{" << entry.Folder.toStdString() << ", " << entry.Mode << "}";
}

namespace {

// C: and D: over temporary folders:
//   C:\.git\objects  C:\alpha  C:\beta\x  C:\Temp\Sub  C:\Temp\a.tmp  C:\Windows\System32
//   D:\Data
class PickerTest : public ::testing::Test {
public: // the case tables act on the fixture from lambdas
    // Creates the folders and files before the form exists, so the form finds them on its first
    // read of the drive roots.
    void SetUp() override
    {
        for (const char* folder : {"C:\\.git\\objects", "C:\\alpha", "C:\\beta\\x", "C:\\Temp\\Sub",
                 "C:\\Windows\\System32", "D:\\Data"})
            drives.MakeFolder(QString::fromLatin1(folder));
        // The files show that only folders become nodes: the expected children of C: never include
        // a file.
        drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 10);
        drives.MakeFile(QStringLiteral("C:\\file.txt"), 10);
        form = std::make_unique<TNewPickForm>();
    }

    // Records a non-fatal failure that names the path, then returns the lookup result even when it
    // is null.
    QTreeWidgetItem* Node(const QString& path)
    {
        QTreeWidgetItem* node = form->FindNode(path);
        EXPECT_NE(node, nullptr) << path.toStdString();
        return node;
    }
    // Loads and expands every folder along the path, as a user clicking down to it would.
    QTreeWidgetItem* Open(const QString& path)
    {
        // Walks from the root, building each prefix with a closing backslash. For "C:\Temp" it
        // looks up "C:\" and then "C:\Temp\", expanding each node so the next part's node has been
        // loaded before it is looked up.
        QTreeWidgetItem* node = form->Root();
        QString walked;
        for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            walked += part + QLatin1Char('\\');
            node = form->FindNode(walked);
            // A missing step stops the walk and reports which prefix failed, so later steps never
            // run on a null node.
            if (!node) {
                ADD_FAILURE() << "no node " << walked.toStdString();
                return nullptr;
            }
            form->ExpandNode(node);
        }
        return node;
    }
    // Null clears the selection, which is how tests reach the state with nothing selected.
    void Select(QTreeWidgetItem* node)
    {
        if (node)
            form->tvDirSel->setCurrentItem(node);
        else
            form->tvDirSel->clearSelection();
    }
    // "3-": choice 3, unmarked; "0+": choice 0, marked.
    QString State(const QString& path)
    {
        // Returns "missing" rather than failing, so a test can check that a folder was never read.
        QTreeWidgetItem* node = form->FindNode(path);
        if (!node)
            return QStringLiteral("missing");
        return QString::number(TNewPickForm::Choice(node))
            + (TNewPickForm::IsMarked(node) ? QLatin1Char('+') : QLatin1Char('-'));
    }
    TDirList Saved()
    {
        // Starts from a stale entry: cases that expect an empty list prove SaveToList replaces the
        // list rather than appending to it.
        TDirList list {{QStringLiteral("stale"), 7}};
        form->SaveToList(list);
        return list;
    }
    // Column 0 texts in tree order, which is how the tests check sorting.
    static QStringList ChildTexts(QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts.append(node->child(i)->text(0));
        return texts;
    }

    // HostPath on this object maps a drive path to its temporary host folder, which lets a test
    // change the disk behind the form.
    MappedDrives drives {'C', 'D'};
    // Resetting this pointer destroys the form; the placement test relies on that to write
    // settings.
    std::unique_ptr<TNewPickForm> form;
};

// Checks the state of a fresh form: every drive marked with choice 0, the root on scAll, and the
// drives flagged as having subfolders without reading them.
TEST_F(PickerTest, OpensWithEveryDriveMarkedAndAllSubfolders)
{
    EXPECT_EQ(form->NameForAll, QStringLiteral("C:,D:"));
    EXPECT_EQ(ChildTexts(form->Root()), (QStringList {QStringLiteral("C:"), QStringLiteral("D:")}));
    EXPECT_EQ(State(QStringLiteral("C:")), QStringLiteral("0+"));
    EXPECT_EQ(State(QStringLiteral("D:")), QStringLiteral("0+"));
    EXPECT_EQ(TNewPickForm::Choice(form->Root()), scAll);
    EXPECT_TRUE(form->Root()->isExpanded());
    // Only the drive roots were read.
    EXPECT_EQ(Node(QStringLiteral("C:"))->childCount(), 0);
    EXPECT_TRUE(TNewPickForm::HasSubfoldersFlag(Node(QStringLiteral("C:"))));
    // With everything searched, saving gives one entry that names the drives rather than one entry
    // per drive.
    EXPECT_EQ(Saved(), (TDirList {{QStringLiteral("Local drives (C:,D:)"), 0}}));

    // Unmarking a drive keeps its choice: its subfolders only.
    form->SetFolderMark(Node(QStringLiteral("C:")), TNewPickForm::mhUnmark);
    EXPECT_EQ(Saved(), (TDirList {{QStringLiteral("C:\\"), 2}, {QStringLiteral("D:\\"), 0}}));
    form->SetFolderMark(Node(QStringLiteral("D:")), TNewPickForm::mhUnmark);
    // With both drives unmarked, subfolders are still searched, so the root shows some and OK
    // stays enabled.
    EXPECT_EQ(TNewPickForm::Choice(form->Root()), scSome);
    EXPECT_TRUE(form->btnOK->isEnabled());
}

TEST_F(PickerTest, ExpandingReadsFoldersOnceSortedWithoutCaseAndDotFoldersIncluded)
{
    QTreeWidgetItem* c = Open(QStringLiteral("C:"));
    QStringList texts = ChildTexts(c);
    // removeOne returns true only if ".git" was present, which proves dot folders are read.
    EXPECT_TRUE(texts.removeOne(QStringLiteral(".git"))) << "dot folders are listed on this host";
    // Expected order ignores letter case: "alpha" and "beta" come before "Temp".
    EXPECT_EQ(texts,
        (QStringList {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Temp"),
            QStringLiteral("Windows")}));
    // Children take the parent's choice, or 4 without subfolders, and its mark under choice 0.
    EXPECT_EQ(State(QStringLiteral("C:\\Temp")), QStringLiteral("0+"));
    // alpha has no subfolders, so it gets choice 4 but still inherits the parent's mark.
    EXPECT_EQ(State(QStringLiteral("C:\\alpha")), QStringLiteral("4+"));
    EXPECT_FALSE(TNewPickForm::HasSubfoldersFlag(Node(QStringLiteral("C:\\alpha"))));

    // Loaded once: a folder made later does not appear.
    drives.MakeFolder(QStringLiteral("C:\\Zeta"));
    // Collapsing and expanding again must not read the folder a second time, so C:\Zeta, made
    // after the first read, stays absent.
    form->tvDirSel->collapseItem(c);
    form->ExpandNode(c);
    EXPECT_EQ(form->FindNode(QStringLiteral("C:\\Zeta")), nullptr);

    // A folder whose subfolders vanished before it was opened loses its expand button, and the
    // commands that need subfolders follow at once.
    ASSERT_TRUE(QDir(drives.HostPath(QStringLiteral("C:\\beta\\x"))).removeRecursively());
    QTreeWidgetItem* beta = Node(QStringLiteral("C:\\beta"));
    Select(beta);
    // Before beta is read, the stale flag still enables the command that needs subfolders.
    EXPECT_TRUE(form->aNoSubs->isEnabled());
    // Expanding through the tree widget rather than ExpandNode triggers the read, which finds
    // nothing and clears the flag.
    form->tvDirSel->expandItem(beta);
    EXPECT_EQ(beta->childCount(), 0);
    EXPECT_FALSE(TNewPickForm::HasSubfoldersFlag(beta));
    EXPECT_FALSE(form->aNoSubs->isEnabled());
    EXPECT_FALSE(form->aAllSubs->isEnabled());
}

// Each case runs on a fresh form and then checks the listed nodes, including ancestors up to the
// root, whose path is the empty string.
TEST_F(PickerTest, MarksAndChoicesUpdateTheAncestors)
{
    using TPicker = TNewPickForm;
    struct TCase {
        const char* Name;
        std::function<void(PickerTest&)> Act;
        std::vector<std::pair<const char*, const char*>> Expected;
    };
    const std::vector<TCase> cases = {
        {"unmarking a folder under an all-parent makes it some",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:"));
                // Unmarking C:\Temp leaves C: marked but with choice 3, and the unmarked root also
                // takes 3.
                t.form->SetFolderMark(t.Node(QStringLiteral("C:\\Temp")), TPicker::mhUnmark);
            },
            {{"C:\\Temp", "0-"}, {"C:", "3+"}, {"", "3-"}}},
        {"unmarking the only folder under an all-parent makes it none",
            [](PickerTest& t) {
                t.Open(QStringLiteral("D:"));
                // D:\Data is D:'s only folder, so unmarking it leaves nothing searched below D:,
                // which drops to choice 1.
                t.form->SetFolderMark(t.Node(QStringLiteral("D:\\Data")), TPicker::mhUnmark);
            },
            {{"D:\\Data", "4-"}, {"D:", "1+"}, {"", "3-"}}},
        {"marking the only folder under a none-parent makes it listed, up to the root",
            [](PickerTest& t) {
                t.Open(QStringLiteral("D:"));
                t.form->SetSubfolderMode(t.Node(QStringLiteral("D:")), scNone);
                // Marking D:\Data under a D: set to none turns D: and the root to choice 2.
                t.form->SetFolderMark(t.Node(QStringLiteral("D:\\Data")), TPicker::mhMark);
            },
            {{"D:\\Data", "4+"}, {"D:", "2+"}, {"", "2-"}}},
        {"all on one folder under a none-parent makes it some",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:"));
                t.form->SetSubfolderMode(t.Node(QStringLiteral("C:")), scNone);
                // Setting scAll on Temp does not mark Temp; its parent C: becomes 3 and the
                // sibling alpha stays 4-.
                t.form->SetSubfolderMode(t.Node(QStringLiteral("C:\\Temp")), scAll);
            },
            {{"C:\\Temp", "0-"}, {"C:\\alpha", "4-"}, {"C:", "3+"}}},
        {"some becomes none when its last searched folder goes off",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:"));
                t.form->SetSubfolderMode(t.Node(QStringLiteral("C:")), scNone);
                t.form->SetFolderMark(t.Node(QStringLiteral("C:\\alpha")), TPicker::mhMark);
                // Marking and then unmarking alpha returns C: from some to none, choice 1.
                t.form->SetFolderMark(t.Node(QStringLiteral("C:\\alpha")), TPicker::mhUnmark);
            },
            {{"C:\\alpha", "4-"}, {"C:", "1+"}}},
        {"no subfolders on a folder unmarks what lies below it, its own mark stays",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:\\Temp"));
                // scNone on Temp unmarks the loaded Sub but keeps Temp's own mark, giving 1+.
                t.form->SetSubfolderMode(t.Node(QStringLiteral("C:\\Temp")), scNone);
            },
            {{"C:\\Temp", "1+"}, {"C:\\Temp\\Sub", "4-"}, {"C:", "3+"}, {"", "3-"}}},
        {"a folder without subfolders as ancestor keeps its choice",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:\\Temp"));
                // Temp set to scNoSubs holds choice 4, so unmarking Sub below it leaves Temp at
                // 4+.
                t.form->SetSubfolderMode(t.Node(QStringLiteral("C:\\Temp")), scNoSubs);
                t.form->SetFolderMark(t.Node(QStringLiteral("C:\\Temp\\Sub")), TPicker::mhUnmark);
            },
            {{"C:\\Temp", "4+"}, {"C:\\Temp\\Sub", "4-"}, {"C:", "3+"}, {"", "3-"}}},
        {"no subfolders on the root unmarks everything loaded",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:\\Windows"));
                // scNone on the root reaches every loaded node: drives, Windows, and the leaves
                // System32 and alpha.
                t.form->SetSubfolderMode(t.form->Root(), scNone);
            },
            {{"", "1-"}, {"C:", "1-"}, {"D:", "1-"}, {"C:\\Windows", "1-"},
                {"C:\\Windows\\System32", "4-"}, {"C:\\alpha", "4-"}}},
        {"all subfolders on the root after none marks everything again",
            [](PickerTest& t) {
                t.Open(QStringLiteral("C:"));
                t.form->SetSubfolderMode(t.form->Root(), scNone);
                // scAll after scNone marks the drives and their loaded children again, while the
                // root itself stays unmarked.
                t.form->SetSubfolderMode(t.form->Root(), scAll);
            },
            {{"", "0-"}, {"C:", "0+"}, {"C:\\Temp", "0+"}, {"C:\\alpha", "4+"}}},
    };
    for (const TCase& c : cases) {
        // A fresh form for each case; the drives and their folders are shared across cases.
        form = std::make_unique<TNewPickForm>();
        c.Act(*this);
        for (const auto& [path, state] : c.Expected)
            EXPECT_EQ(State(QString::fromLatin1(path)), QString::fromLatin1(state))
                << c.Name << ": " << path;
        // OK must be enabled exactly when the root's choice is anything other than scNone.
        EXPECT_EQ(form->btnOK->isEnabled(), TNewPickForm::Choice(form->Root()) != scNone) << c.Name;
    }
}

TEST_F(PickerTest, ListedSubfolders)
{
    // On a folder with subfolders: choice 2, and every all-ancestor turns listed.
    Select(Open(QStringLiteral("C:\\Temp")));
    // Listed subfolders on Temp sets choice 2 and moves the ancestor C: from all to listed; D:, on
    // another branch, keeps choice 0.
    form->aExistSubs->trigger();
    EXPECT_EQ(State(QStringLiteral("C:\\Temp")), QStringLiteral("2+"));
    EXPECT_EQ(State(QStringLiteral("C:")), QStringLiteral("2+"));
    EXPECT_EQ(State(QStringLiteral("")), QStringLiteral("2-"));
    EXPECT_EQ(State(QStringLiteral("D:")), QStringLiteral("0+"));

    // On a folder without subfolders: choice 4, its mark unchanged.
    form->SetFolderMark(Node(QStringLiteral("C:\\alpha")), TNewPickForm::mhUnmark);
    Select(Node(QStringLiteral("C:\\alpha")));
    // alpha has no subfolders, so the command gives it choice 4 and leaves it unmarked.
    form->aExistSubs->trigger();
    EXPECT_EQ(State(QStringLiteral("C:\\alpha")), QStringLiteral("4-"));

    // On a folder not yet read: it is read first.
    Select(Node(QStringLiteral("C:\\Windows")));
    // Windows was never read; the command reads it first, so its child System32 appears with 4+.
    form->aExistSubs->trigger();
    EXPECT_EQ(State(QStringLiteral("C:\\Windows")), QStringLiteral("2+"));
    EXPECT_EQ(State(QStringLiteral("C:\\Windows\\System32")), QStringLiteral("4+"));
}

TEST_F(PickerTest, ListRoundTrips)
{
    struct TCase {
        const char* Name;
        TDirList In;
        TDirList Out;
    };
    // The label lists the drives that are mapped now, C: and D:.
    const QString all = QStringLiteral("Local drives (C:,D:)");
    // Entries that cannot be matched exactly are dropped: a wrong letter case, a longer name, a
    // missing folder, an unmapped drive, a network path or mode 5. A local-drives label naming
    // other drives still loads as everything.
    const std::vector<TCase> cases = {
        {"empty list", {}, {{all, 0}}},
        {"local drives label", {{QStringLiteral("Local drives (C:)"), 0}}, {{all, 0}}},
        {"folder only", {{QStringLiteral("C:\\Temp\\"), 1}}, {{QStringLiteral("C:\\Temp\\"), 1}}},
        {"closing backslash added", {{QStringLiteral("C:\\Temp"), 0}},
            {{QStringLiteral("C:\\Temp\\"), 0}}},
        {"subfolders only", {{QStringLiteral("D:\\Data\\"), 2}},
            {{QStringLiteral("D:\\Data\\"), 2}}},
        {"drive root", {{QStringLiteral("D:\\"), 1}}, {{QStringLiteral("D:\\"), 1}}},
        {"several, written in tree order",
            {{QStringLiteral("D:\\Data\\"), 0}, {QStringLiteral("C:\\Windows\\System32\\"), 0},
                {QStringLiteral("C:\\.git\\"), 1}},
            {{QStringLiteral("C:\\.git\\"), 1}, {QStringLiteral("C:\\Windows\\System32\\"), 0},
                {QStringLiteral("D:\\Data\\"), 0}}},
        {"other letter case reaches nothing", {{QStringLiteral("c:\\temp"), 0}}, {}},
        {"a longer name does not land on its prefix", {{QStringLiteral("C:\\Temp2"), 0}}, {}},
        {"a folder that does not exist", {{QStringLiteral("C:\\Temp\\Gone\\"), 0}}, {}},
        {"unmapped drive and network path",
            {{QStringLiteral("E:\\x\\"), 0}, {QStringLiteral("\\\\server\\share\\"), 0}}, {}},
        {"unknown mode leaves no mark", {{QStringLiteral("C:\\Temp\\"), 5}}, {}},
    };
    for (const TCase& c : cases) {
        form = std::make_unique<TNewPickForm>();
        form->LoadFromList(c.In);
        // OK stays enabled after every load, including loads that save an empty list.
        EXPECT_TRUE(form->btnOK->isEnabled()) << c.Name;
        EXPECT_EQ(Saved(), c.Out) << c.Name;
    }
}

TEST_F(PickerTest, LoadedFolderOnlyEntryShowsItsAncestorsAsSome)
{
    // Loading a folder-only entry reads the folders above it, so C:'s other children load but
    // Temp's own children stay unread.
    form->LoadFromList({{QStringLiteral("C:\\Temp\\"), 1}});
    EXPECT_EQ(State(QStringLiteral("C:\\Temp")), QStringLiteral("1+"));
    EXPECT_EQ(State(QStringLiteral("C:\\Temp\\Sub")), QStringLiteral("missing"));
    EXPECT_EQ(State(QStringLiteral("C:\\alpha")), QStringLiteral("4-"));
    EXPECT_EQ(State(QStringLiteral("C:")), QStringLiteral("3-"));
    EXPECT_EQ(State(QStringLiteral("")), QStringLiteral("3-"));
    // C: is expanded so the loaded folder is visible.
    EXPECT_TRUE(Node(QStringLiteral("C:"))->isExpanded());
}

TEST_F(PickerTest, CommandsAreEnabledBySelection)
{
    struct TCase {
        const char* Name;
        const char* Selected; // nullptr: nothing selected
        bool Folder, FolderChecked, All, No, Listed;
    };
    const TCase cases[] = {
        {"nothing selected", nullptr, false, false, false, false, false},
        {"the root", "", false, false, true, true, true},
        {"a folder with subfolders", "C:\\Temp", true, true, true, true, true},
        {"a leaf under an all-parent", "D:\\Data", true, true, false, false, true},
        {"a leaf under a some-parent", "C:\\Windows\\System32", true, false, true, false, true},
    };
    // Unmarking System32 makes Windows a some-parent, in contrast with D:, which is still an
    // all-parent.
    Open(QStringLiteral("C:\\Windows"));
    Open(QStringLiteral("D:"));
    form->SetFolderMark(Node(QStringLiteral("C:\\Windows\\System32")), TNewPickForm::mhUnmark);
    // The cases reuse one tree and only change the selection between them.
    for (const TCase& c : cases) {
        Select(c.Selected ? Node(QString::fromLatin1(c.Selected)) : nullptr);
        EXPECT_EQ(form->aFolder->isEnabled(), c.Folder) << c.Name;
        EXPECT_EQ(form->aFolder->isChecked(), c.FolderChecked) << c.Name;
        EXPECT_EQ(form->aAllSubs->isEnabled(), c.All) << c.Name;
        EXPECT_EQ(form->aNoSubs->isEnabled(), c.No) << c.Name;
        EXPECT_EQ(form->aExistSubs->isEnabled(), c.Listed) << c.Name;
    }
}

TEST_F(PickerTest, ButtonsKeepTheAccessKeysOfTheirCaptions)
{
    const std::pair<const char*, const char*> cases[] = {{"btnInclude", "Alt+A"},
        {"btnExclude", "Alt+N"}, {"btnListed", "Alt+L"}, {"btnLegend", "Alt+G"}};
    // Enabling and checking the actions refreshes the buttons from them: the keys must stay.
    Select(nullptr);
    // Selecting nothing disables the actions, and triggering the legend checks one; buttons
    // refreshed from those actions must keep their shortcuts.
    form->aLegend->trigger();
    for (const auto& [name, keys] : cases) {
        const auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->shortcut(), QKeySequence(QString::fromLatin1(keys))) << name;
    }
    EXPECT_EQ(form->aFolder->shortcut(), QKeySequence(QStringLiteral("Alt+F")));
}

TEST_F(PickerTest, KeyboardAndMouse)
{
    // Showing the form gives the tree real geometry, which the mouse presses below need.
    form->show();
    QTreeWidgetItem* c = Node(QStringLiteral("C:"));
    Select(c);
    // The path panel shows the selected path after a leading space; a drive node shows its closing
    // backslash.
    EXPECT_EQ(form->pnlFullPath->text(), QStringLiteral(" C:\\"));

    // Sends a key press straight to the tree widget, as the tree would receive it from the
    // keyboard.
    auto key = [this](int code, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(form->tvDirSel, &press);
    };
    // Space toggles the selected node's mark, and aFolder toggles it back.
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(State(QStringLiteral("C:")), QStringLiteral("0-"));
    form->aFolder->trigger();
    EXPECT_EQ(State(QStringLiteral("C:")), QStringLiteral("0+"));

    // The keypad asterisk would read every folder of the drive.
    key(Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    EXPECT_FALSE(c->isExpanded());
    EXPECT_EQ(c->childCount(), 0);

    // The root refuses to collapse.
    form->tvDirSel->collapseItem(form->Root());
    EXPECT_TRUE(form->Root()->isExpanded());

    // Sends a mouse press to the viewport at a local point, with the matching global position.
    auto press = [this](Qt::MouseButton button, QPoint pos) {
        QMouseEvent event(QEvent::MouseButtonPress, pos,
            form->tvDirSel->viewport()->mapToGlobal(pos), button, button, Qt::NoModifier);
        QApplication::sendEvent(form->tvDirSel->viewport(), &event);
    };
    // A left click on the check mark toggles it and selects the node.
    QTreeWidgetItem* d = Node(QStringLiteral("D:"));
    const QRect dRect = form->tvDirSel->visualItemRect(d);
    // A point 8 pixels in from the row's left edge hits D:'s check mark; 50 pixels in, it hits the
    // text.
    press(Qt::LeftButton, QPoint(dRect.left() + 8, dRect.center().y()));
    EXPECT_EQ(State(QStringLiteral("D:")), QStringLiteral("0-"));
    EXPECT_EQ(form->Selected(), d);
    // A click on the text selects without touching the mark.
    press(Qt::LeftButton, QPoint(dRect.left() + 50, dRect.center().y()));
    EXPECT_EQ(State(QStringLiteral("D:")), QStringLiteral("0-"));
    // The root has no mark to click.
    const QRect rootRect = form->tvDirSel->visualItemRect(form->Root());
    // A press where the root's mark would be only selects the root, and its path panel shows just
    // the space.
    press(Qt::LeftButton, QPoint(rootRect.left() + 8, rootRect.center().y()));
    EXPECT_EQ(form->Selected(), form->Root());
    EXPECT_EQ(form->pnlFullPath->text(), QStringLiteral(" "));

    // A right press selects what lies under the pointer, or nothing.
    press(Qt::RightButton, QPoint(dRect.left() + 50, dRect.center().y()));
    EXPECT_EQ(form->Selected(), d);
    // A point near the bottom-left of the viewport lies below every row, so the press clears the
    // selection, empties the panel and disables listed subfolders.
    press(Qt::RightButton, QPoint(5, form->tvDirSel->viewport()->height() - 5));
    EXPECT_EQ(form->Selected(), nullptr);
    EXPECT_EQ(form->pnlFullPath->text(), QString());
    EXPECT_FALSE(form->aExistSubs->isEnabled());
}

TEST_F(PickerTest, PlacementKeepsThePickerSizeButOnlyTheLegendPosition)
{
    // The data folder must exist before the form can write its settings file.
    ASSERT_TRUE(EnsureDataFolder());
    form->setGeometry(40, 50, 500, 420);
    form->MyLegend->move(70, 80);
    // Destroying the form writes the placement of both windows.
    form.reset();
    const TIniFile ini(SettingsFilePath());
    EXPECT_EQ(
        ini.ReadInteger(QStringLiteral("NewPickForm Settings"), QStringLiteral("Right"), 0), 540);
    EXPECT_EQ(
        ini.ReadInteger(QStringLiteral("LegendForm Settings"), QStringLiteral("Left"), 0), 70);
    EXPECT_EQ(
        ini.ReadInteger(QStringLiteral("LegendForm Settings"), QStringLiteral("Right"), -1), -1);

    // A new form restores the picker's geometry and the legend's position from the settings file.
    form = std::make_unique<TNewPickForm>();
    EXPECT_EQ(form->geometry(), QRect(40, 50, 500, 420));
    EXPECT_EQ(form->MyLegend->pos(), QPoint(70, 80));
}

TEST_F(PickerTest, LegendShowsFiveEntriesAndHidesOnOk)
{
    TLegendForm* legend = form->MyLegend;
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isHidden());
    // The legend starts hidden and stays above other windows.
    EXPECT_TRUE(legend->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QStringList texts;
    for (int i = 0; i < legend->tvLegend->topLevelItemCount(); ++i)
        texts.append(legend->tvLegend->topLevelItem(i)->text(0));
    EXPECT_EQ(texts,
        (QStringList {QStringLiteral("Search all subfolders that exist now"),
            QStringLiteral("Search all subfolders that exist at clean-up time"),
            QStringLiteral("Search no subfolders"),
            QStringLiteral("Search some subfolders, not all"),
            QStringLiteral("Folder has no subfolders")}));

    form->aLegend->trigger();
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(form->aLegend->isChecked());
    // The legend refuses selection, so its selected items stay empty.
    legend->tvLegend->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(legend->tvLegend->selectedItems().isEmpty());
    // OK on the legend hides it and unchecks aLegend on the picker.
    legend->btnOK->click();
    EXPECT_FALSE(legend->isVisible());
    EXPECT_FALSE(form->aLegend->isChecked());
    // Two triggers show the legend and then hide it again, ending hidden.
    form->aLegend->trigger();
    form->aLegend->trigger();
    EXPECT_FALSE(legend->isVisible());
}

} // namespace
