/*
 * Drives the main window end to end under GoogleTest. Each test writes a data file of junk file
 * types, opens a window over it, and then checks the list rows, which commands are enabled, the
 * messages shown and the files left on disk. Tests script the answers to message boxes through
 * Answer and read back what was shown through Messages. The fixture routes every file URL the
 * window opens to a catcher, so nothing reaches the desktop. Open must run before any row access.
 * Runs are awaited with RunEnded, which polls the busy level back to zero.
 */
#include "app/core/CountSummary.h"
#include "app/core/RecycleBin.h"
#include "app/gui/QuitSignals.h"
#include "app/gui/Ribbon.h"
#include "app/gui/mainu.h"
#include "common/ApplicationTitle.h"
#include "common/allfuncs.h"
#include "common/specialfolders.h"
#include "engine/MainTitleHook.h"
#include "gui/Contrast.h"
#include "gui/MessageDialog.h"
#include "platform/RegistryExport.h"
#include "support/MappedDrives.h"
#include "support/RegistryFixtures.h"
#include "support/WaitFor.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTest>

#include <QToolButton>
#include <QUrl>
#include <optional>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#ifndef Q_OS_WIN
#include "support/FileSizeLimit.h"
#endif

namespace {

// Builds one type with a single folder, paired with 0, and a delete mask list that defaults to
// *.tmp. The method becomes Backtype. The expectations below treat 0 as the Recycle Bin, 1 as the
// holding folder and 2 as permanent deletion.
TJunkFileObj Type(const QString& name, bool enabled, qint32 method,
    const QString& folder = QStringLiteral("C:\\junk"),
    const QStringList& deletes = {QStringLiteral("*.tmp")})
{
    TJunkFileObj type;
    type.SetTypName(name);
    type.SetIsChecked(enabled);
    type.SetBacktype(method);
    type.SetDirs({{folder, 0}});
    type.SetDeletes(deletes);
    return type;
}

// Returns an empty list when the file cannot be opened, so a missing log fails the later size or
// contains checks instead of failing here.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splits on CRLF, so a file that ends in CRLF gives a trailing empty entry; the tests index
    // from the start or use contains, so that entry does no harm.
    return QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
}

// The Recycle Bin settings as a registry export: one setting for all drives at `percent`.
void WriteBinSettings(int percent)
{
    // A GlobalPercent of 0 is the setting the gates reject; 10, as used in the run gate test, lets
    // a Recycle Bin type be ticked.
    TPurge purge;
    purge.GlobalPercent = quint16(percent);
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[")
        + QLatin1String(BitBucketKeyPath) + QStringLiteral("]\r\n\"PurgeInfo\"=hex:")
        + HexLine(purge.Bytes()) + QStringLiteral("\r\n");
    // QFile does not create missing folders, so the folder of the export path is made first.
    QDir().mkpath(QFileInfo(RegistryExportPath()).absolutePath());
    QFile file(RegistryExportPath());
    // An ASSERT in a void helper returns from the helper only; the calling test goes on, but it is
    // already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Receives the file URLs the window opens instead of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Records URLs in the order they were requested; the tests check how many there are and
    // compare the first.
    QList<QUrl> Opened;
public slots:
    // Must stay a slot named Open, because setUrlHandler in SetUp refers to it by that name as a
    // string.
    void Open(const QUrl& url) { Opened << url; }
};

class MainWindowTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // With this handler in place, QDesktopServices::openUrl on any file URL calls urls.Open
        // instead of launching a viewer, so a Yes to "view the log" can be observed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "Open");
    }
    void TearDown() override
    {
        TWindowTest::TearDown();
        // Restores the default handling of file URLs once the fixture is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // The window reads the types from this file, and it is the file an exit saves to.
    static QString DataFile() { return DataFolder() + DatName; }
    // The recovery copy appears after an edit that changes the list and is removed by a clean
    // exit, as the tests below expect.
    static QString RecoveryFile() { return DataFolder() + DolName; }

    // A window over a data file holding these types, shown and activated.
    void Open(const TJunkTypeList& types)
    {
        // A previous case may have removed the whole folder, so it is recreated before saving.
        QDir().mkpath(DataFolder());
        SaveTypes(types, DataFile());
        // The data file is written before the window exists, so the window finds these types when
        // it starts.
        window = std::make_unique<TNorvikForm>();
        window->show();
        // Waits for activation, because the Recycle Bin gate and the recovery offer happen by then
        // and their messages must already be in Messages.
        ASSERT_TRUE(WaitFor([this] { return window->Activated(); }));
    }
    TJunkListRows& Rows() { return window->Rows(); }
    // Lists each caption with + for a ticked box and - for an unticked one; ThreeTypes gives
    // Alpha+, Beta-, Gamma+. It reads the boxes, while RowType(row).IsChecked reads the stored
    // flag, and some tests check that the two can differ during a run.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < Rows().RowCount(); ++row)
            names << Rows().RowCaption(row) + (Rows().RowTicked(row) ? "+" : "-");
        return names;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessage& message : Messages)
            texts << message.Text;
        return texts;
    }
    // The tests show a busy level of 1 while counting and 2 during a clean-up run, so waiting for
    // 0 covers the end of both.
    bool RunEnded()
    {
        return WaitFor([this] { return window->VeryBusy() == 0; });
    }

    // Registered as the file URL handler for the fixture's lifetime.
    UrlCatcher urls;
};

// Mixes ticked and unticked types, methods 1 and 2, and distinct folders, so moves, undo and bulk
// commands each leave a different visible result.
const TJunkTypeList ThreeTypes
    = {Type("Alpha", true, 1), Type("Beta", false, 2, QStringLiteral("C:\\beta")),
        Type("Gamma", true, 1, QStringLiteral("C:\\gamma"))};

TEST_F(MainWindowTest, OpensWithTheDataFileAndItsLayout)
{
    Open(ThreeTypes);
    // The window title and the ribbon caption are compared to different strings, one with a space
    // before 7, so each is pinned exactly as it is shown.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));
    EXPECT_EQ(window->rbn1->Caption(), QStringLiteral("Tidax 2013 for Windows XP/Vista/7 (x64)"));
    EXPECT_EQ(window->rbn1->tabText(0), QStringLiteral("Menu"));
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Beta-", "Gamma+"}));
    // The first row starts selected, and the list holds the focus.
    EXPECT_EQ(Rows().SelectedRow(), 0);
    EXPECT_TRUE(window->chkTestMode->isChecked());
    EXPECT_EQ(window->focusWidget(), window->lvJunk);
    EXPECT_TRUE(Messages.isEmpty());
    // Every ribbon button is named for assistive technology after its caption.
    for (QAction* action :
        {window->aCleanup, window->aAdd, window->aDefaults, window->aEdit, window->aCheckAll,
            window->aClearAll, window->aCount, window->aProps, window->aAboutRibbon}) {
        const QToolButton* button = window->rbn1->ButtonFor(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        // The accessible name is the action text with the & mnemonic markers removed, so Coun&t is
        // announced as Count.
        EXPECT_EQ(button->accessibleName(), QString(action->text()).remove(u'&'));
    }
    // At the design width the buttons show their captions; at the minimum width the ribbon
    // keeps every button reachable by showing icons only.
    EXPECT_FALSE(window->rbn1->Compact());
    // Shrinking to the minimum size must switch the ribbon to compact mode; the switch may come
    // later than the resize, hence the wait.
    window->resize(window->minimumSize());
    EXPECT_TRUE(WaitFor([this] { return window->rbn1->Compact(); }, 5000));
    const QToolButton* about = window->rbn1->ButtonFor(window->aAboutRibbon);
    // The About button's right edge, mapped into window coordinates, must not pass the window's
    // width, or that button would be cut off.
    EXPECT_LE(about->mapTo(window.get(), QPoint(about->width(), 0)).x(), window->width());
}

TEST_F(MainWindowTest, StartOffersTheRecoveryCopyAndReportsAReadError)
{
    QDir().mkpath(DataFolder());
    SaveTypes({Type("Saved", true, 1)}, DataFile());
    SaveTypes({Type("Recovered", true, 1), Type("Second", true, 2)}, RecoveryFile());
    {
        QFile cut(RecoveryFile());
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        // Cutting three bytes off the end damages the last record only, so a restore reads the
        // first record and then hits a read error.
        ASSERT_TRUE(cut.resize(cut.size() - 3)); // the second record is cut short
    }
    // The decline round runs first. Neither round saves, so the restore round sees the same two
    // files.
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restored" : "declined");
        Messages.clear();
        // Yes is given only to the restore question, and only in the restore round; every other
        // message, the read error included, gets No.
        Answer = [restore](const TMessage& m) {
            return m.Text == RestoreQuestion && restore ? int(TMessage::Yes) : int(TMessage::No);
        };
        window = std::make_unique<TNorvikForm>();
        window->show();
        ASSERT_TRUE(WaitFor([this] { return window->Activated(); }));
        ASSERT_FALSE(Messages.isEmpty());
        EXPECT_EQ(Messages[0].Text, RestoreQuestion);
        EXPECT_EQ(Messages[0].Icon, TMessage::Question);
        if (restore) {
            // Only the intact first record survives from the recovery copy; the saved data file is
            // not used.
            EXPECT_EQ(Names(), QStringList({"Recovered+"}));
            ASSERT_EQ(Messages.size(), 2);
            // The read error, then where the unread file was kept.
            EXPECT_TRUE(Messages[1].Text.startsWith(
                QDir::toNativeSeparators(window->DataFiles().RecoveryFilePath())
                + QStringLiteral(": Stream read error\r\n\r\n")))
                << Messages[1].Text.toStdString();
            // The unread recovery copy is kept under a damaged name, and the error names that
            // name.
            EXPECT_TRUE(Messages[1].Text.contains(QStringLiteral("Tidax.D$$.damaged")));
            EXPECT_EQ(Messages[1].Icon, TMessage::Error);
        } else {
            // Declining leaves the window on the saved data file, with no further message.
            EXPECT_EQ(Names(), QStringList({"Saved+"}));
            EXPECT_EQ(Messages.size(), 1);
        }
        window->hide(); // no save: the next round starts from the same files
        // Destroying the hidden window ends the round without an exit save.
        window.reset();
    }
}

TEST_F(MainWindowTest, RemoveSelectsTheNeighbourAndUndoAppendsTheLastRemoved)
{
    Open(ThreeTypes);
    // Removing the middle row, Beta, makes Gamma move up into index 1, which then becomes the
    // selection.
    Rows().SelectRow(1);
    window->aRem->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Gamma+"}));
    EXPECT_EQ(Rows().SelectedRow(), 1) << "the row that was below is selected";
    ASSERT_TRUE(QFileInfo::exists(RecoveryFile()));
    // The remove writes the recovery copy with the two remaining types.
    EXPECT_EQ(ReadTypes(RecoveryFile()).Types.size(), 2);
    EXPECT_TRUE(window->aUndo->isEnabled());

    // After Gamma goes, Alpha is the only row, so index 0 is selected.
    window->aRem->trigger(); // the last row: the new last row is selected
    EXPECT_EQ(Names(), QStringList({"Alpha+"}));
    EXPECT_EQ(Rows().SelectedRow(), 0);

    // The undo slot holds a single type, the latest removed. Beta is lost, and Gamma is appended
    // after Alpha rather than put back at its old index.
    window->aUndo->trigger(); // only Gamma, the latest, comes back, at the end
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Gamma+"}));
    EXPECT_TRUE(Rows().RowType(1).SameAs(ThreeTypes[2]));
    // The slot is empty after one undo, so the command is disabled.
    EXPECT_EQ(window->UndoObj(), nullptr);
    EXPECT_FALSE(window->aUndo->isEnabled());
    // The undo rewrites the recovery copy, which again holds two types, Alpha and Gamma.
    EXPECT_EQ(ReadTypes(RecoveryFile()).Types.size(), 2);

    Rows().SelectRow(0);
    window->aRem->trigger();
    window->aRem->trigger();
    EXPECT_EQ(Rows().RowCount(), 0);
    // An empty list has no selection (-1), and there is no row to remove.
    EXPECT_EQ(Rows().SelectedRow(), -1);
    EXPECT_FALSE(window->aRem->isEnabled());
}

TEST_F(MainWindowTest, MoveKeepsEachTypeWithItsBoxAndWritesNothing)
{
    Open(ThreeTypes);
    Rows().SelectRow(1);
    // Beta swaps with Alpha and keeps its unticked box, so the tick belongs to the type and not to
    // the position.
    window->aUp->trigger();
    EXPECT_EQ(Names(), QStringList({"Beta-", "Alpha+", "Gamma+"}));
    EXPECT_FALSE(Rows().RowType(0).IsChecked());
    EXPECT_TRUE(Rows().RowType(1).IsChecked());
    EXPECT_EQ(Rows().SelectedRow(), 0);
    // Up is disabled at the top row.
    EXPECT_FALSE(window->aUp->isEnabled());

    // Two moves down take Beta from row 0 to row 2, the bottom, where Down is disabled.
    window->aDn->trigger();
    window->aDn->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Gamma+", "Beta-"}));
    EXPECT_EQ(Rows().SelectedRow(), 2);
    EXPECT_FALSE(window->aDn->isEnabled());
    // Moves write no recovery copy, unlike removes and renames; the new order is saved only at
    // exit.
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));

    window->close(); // the order reaches the disk at exit
    QStringList saved;
    for (const TJunkFileObj& type : ReadTypes(DataFile()).Types)
        saved << type.TypName();
    EXPECT_EQ(saved, QStringList({"Alpha", "Gamma", "Beta"}));
}

TEST_F(MainWindowTest, RenameInPlace)
{
    Open(ThreeTypes);
    QListWidgetItem* item = window->lvJunk->item(1);
    // Setting the same text is not a rename and writes nothing.
    item->setText(QStringLiteral("Beta")); // unchanged text
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));

    // An empty name is refused, and the item text is put back to the old name.
    item->setText(QString());
    EXPECT_EQ(item->text(), QStringLiteral("Beta"));
    EXPECT_EQ(Rows().RowType(1).TypName(), QStringLiteral("Beta"));
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));

    // A change of case alone counts as a rename and writes the recovery copy at once.
    item->setText(QStringLiteral("beta")); // case counts
    EXPECT_EQ(Rows().RowType(1).TypName(), QStringLiteral("beta"));
    ASSERT_TRUE(QFileInfo::exists(RecoveryFile()));
    EXPECT_EQ(ReadTypes(RecoveryFile()).Types.value(1).TypName(), QStringLiteral("beta"));
}

TEST_F(MainWindowTest, CheckAllUncheckAllAndMethodForAll)
{
    Open(ThreeTypes);
    window->aCheckAll->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Beta+", "Gamma+"}));
    EXPECT_TRUE(Rows().RowType(1).IsChecked());
    window->aClearAll->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha-", "Beta-", "Gamma-"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(Rows().RowType(row).IsChecked());
    // With no box ticked there is nothing to clean up.
    EXPECT_FALSE(window->aCleanup->isEnabled()) << "nothing ticked";

    // Called directly so that the submenu's entries are enabled or disabled as the menu would be
    // on opening.
    window->mnuMethodAllClick();
    EXPECT_TRUE(window->mnuRecycleAll->isEnabled());
    // Recycle-all sets every type to method 0 and leaves every tick as it was.
    window->mnuRecycleAll->trigger();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Rows().RowType(row).Backtype(), 0);
    EXPECT_EQ(Names(), QStringList({"Alpha-", "Beta-", "Gamma-"}));
    window->mnuDeleteAll->trigger();
    EXPECT_EQ(Rows().RowType(2).Backtype(), 2);
    // Neither the bulk ticks nor the method changes write a recovery copy.
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
}

TEST_F(MainWindowTest, EnablingRulesWhileIdle)
{
    struct Case {
        const char* name;
        TJunkTypeList types;
        // Removing the only row empties the list but fills the undo slot, which is why "empty
        // after removing the only row" expects aUndo.
        int removeRow; // removed before the check (fills the undo slot); -1: none
        int selected; // -1: none
        QStringList enabled; // among the commands below
    };
    // Each name is an object name found with findChild, except mnuMethodAll, a menu whose
    // menuAction is checked instead.
    const QStringList all
        = {"aCleanup", "aAdd", "aDefaults", "aRem", "aEdit", "aProps", "aCount", "aUndo", "aUp",
            "aDn", "aCheckAll", "aClearAll", "mnuMethodAll", "aAbout", "aAboutRibbon", "aExit"};
    const QStringList always = {"aAdd", "aDefaults", "aAbout", "aAboutRibbon", "aExit"};
    const QStringList rowCommands = {"aRem", "aEdit", "aProps", "aCount"};
    const QStringList listCommands = {"aCheckAll", "aClearAll", "mnuMethodAll"};
    // For example, "first row selected" omits aUp, and "last row selected" omits aDn; "nothing
    // ticked" omits aCleanup.
    const Case cases[] = {
        {"empty after removing the only row", {Type("Only", true, 1)}, 0, -1,
            always + QStringList {"aUndo"}},
        {"rows, none selected", ThreeTypes, -1, -1,
            always + listCommands + QStringList {"aCleanup"}},
        {"first row selected", ThreeTypes, -1, 0,
            always + listCommands + rowCommands + QStringList {"aCleanup", "aDn"}},
        {"middle row selected", ThreeTypes, -1, 1,
            always + listCommands + rowCommands + QStringList {"aCleanup", "aUp", "aDn"}},
        {"last row selected", ThreeTypes, -1, 2,
            always + listCommands + rowCommands + QStringList {"aCleanup", "aUp"}},
        {"nothing ticked", {Type("Off", false, 1)}, -1, 0, always + listCommands + rowCommands},
        {"after a remove", ThreeTypes, 2, 0,
            always + listCommands + rowCommands + QStringList {"aCleanup", "aDn", "aUndo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window is destroyed before its folder is removed and each case opens from fresh
        // files.
        window.reset();
        QDir(DataFolder()).removeRecursively();
        Open(c.types);
        if (c.removeRow >= 0) {
            Rows().SelectRow(c.removeRow);
            window->aRem->trigger();
        }
        // Clearing first, then SelectRow(-1), leaves no row selected for the "none selected"
        // cases.
        window->lvJunk->clearSelection();
        Rows().SelectRow(c.selected);
        QStringList enabled;
        for (const QString& name : all) {
            const QAction* action = name == "mnuMethodAll" ? window->mnuMethodAll->menuAction()
                                                           : window->findChild<QAction*>(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            if (action->isEnabled())
                enabled << name;
        }
        // Both lists are sorted so that only the set of enabled commands is compared, not the
        // order.
        QStringList expected = c.enabled;
        expected.sort();
        enabled.sort();
        EXPECT_EQ(enabled, expected);
        // The test mode box stays usable whenever no run is active, whatever the list holds.
        EXPECT_TRUE(window->chkTestMode->isEnabled());
    }
}

TEST_F(MainWindowTest, PopupEntriesFollowTheirCommands)
{
    Open(ThreeTypes);
    QStringList captions;
    // Separators are written as - so that the layout of the popup is part of the expected list.
    for (const QAction* entry : window->pmMain->actions())
        captions << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(captions,
        QStringList({"&New item", "&Edit item", "&Remove item", "&Undo removal", "-",
            "Move item &higher", "Move item &lower", "-", "Display &properties",
            "Coun&t matching files", "Undo la&st clean-up", "-", "Check &All", "Unchec&k All",
            "Clean-up &method for All"}));
    // The popup's own move entry is found by its object name; it has the Ctrl+H shortcut and
    // follows the same rule as aUp: disabled on the first row, enabled on the last.
    QAction* higher = window->findChild<QAction*>(QStringLiteral("mnuMoveHigher"));
    ASSERT_NE(higher, nullptr);
    EXPECT_EQ(higher->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    Rows().SelectRow(0);
    EXPECT_FALSE(higher->isEnabled());
    Rows().SelectRow(2);
    EXPECT_TRUE(higher->isEnabled());
    // Moving the last row, Beta, up puts it below Gamma.
    higher->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Gamma+", "Beta-"}));
}

// A click on a box toggles it and selects its row, so the commands act on the row clicked.
TEST_F(MainWindowTest, ClickOnABoxSelectsItsRow)
{
    Open(ThreeTypes);
    ASSERT_EQ(Rows().SelectedRow(), 0);
    // The mouse event goes to the window handle, so a point inside the list viewport is mapped
    // into window coordinates first.
    const auto click = [this](QPoint inViewport) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
            window->lvJunk->viewport()->mapTo(window.get(), inViewport));
    };
    // The rectangle of row 2's box in viewport coordinates; an invalid one would mean the row is
    // not laid out.
    const QRect box = window->lvJunk->CheckBoxRect(2);
    ASSERT_TRUE(box.isValid());
    click(box.center());
    // The click unticks Gamma and also moves the selection from row 0 to row 2.
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Beta-", "Gamma-"}));
    EXPECT_FALSE(Rows().RowType(2).IsChecked());
    EXPECT_EQ(Rows().SelectedRow(), 2);
    EXPECT_EQ(window->focusWidget(), window->lvJunk);
    // The remove acts on the clicked row, Gamma, not on the row selected before the click.
    window->aRem->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha+", "Beta-"}));
}

// Without a mouse the popup opens from the keyboard, beside the selected row.
TEST_F(MainWindowTest, KeyboardOpensThePopupAtTheSelectedRow)
{
    Open(ThreeTypes);
    Rows().SelectRow(1);
    window->lvJunk->setFocus();
    const QRect row = window->lvJunk->visualItemRect(window->lvJunk->item(1));
    // The row centre in screen coordinates is the reference point for where the popup must open.
    const QPoint rowCentre = window->lvJunk->viewport()->mapToGlobal(row.center());
    const std::pair<const char*, std::function<void()>> keys[] = {
        {"Shift+F10", [this] { QTest::keyClick(window->lvJunk, Qt::Key_F10, Qt::ShiftModifier); }},
        // The window system turns the Menu key into this event.
        {"Menu key",
            [this, row] {
                // A keyboard context menu event carries the row centre both in list coordinates
                // and in global coordinates.
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, row.center(),
                    window->lvJunk->mapToGlobal(row.center()));
                QApplication::sendEvent(window->lvJunk, &menu);
            }},
    };
    for (const auto& [name, press] : keys) {
        SCOPED_TRACE(name);
        press();
        ASSERT_TRUE(WaitFor([this] { return window->pmMain->isVisible(); }, 5000));
        // The popup is a top-level widget, so its y is in screen coordinates; its top must lie
        // within one row height of the row centre.
        EXPECT_LE(std::abs(window->pmMain->y() - rowCentre.y()), row.height());
        // Entry 1 is "&Edit item" in the caption list above; it is enabled only while a row is
        // selected.
        EXPECT_TRUE(window->pmMain->actions().at(1)->isEnabled()) << "Edit item, for the row";
        // Hidden before the next key, so the next wait sees a popup that has just opened.
        window->pmMain->hide();
    }
}

// Group captions are quieter than the commands, yet every palette keeps them legible.
TEST_F(MainWindowTest, RibbonTextsStayLegibleOnLightAndDarkPalettes)
{
    Open(ThreeTypes);
    struct TCase {
        const char* Name;
        QColor Window, Text, Placeholder;
    };
    // The dark and high contrast cases give a placeholder colour close to the window colour, so
    // any caption drawn in that colour must be adjusted to stay readable.
    const TCase palettes[] = {
        {"light", QColor(0xef, 0xef, 0xef), Qt::black, QColor(0xa0, 0xa0, 0xa0)},
        // A dark desktop theme whose placeholder colour all but disappears.
        {"dark", QColor(0x2a, 0x2e, 0x32), QColor(0xfc, 0xfc, 0xfc), QColor(0x3b, 0x40, 0x45)},
        {"high contrast", Qt::black, Qt::white, QColor(0x10, 0x10, 0x10)},
        {"mid grey", QColor(0x80, 0x80, 0x80), Qt::black, QColor(0x78, 0x78, 0x78)},
    };
    for (const TCase& c : palettes) {
        SCOPED_TRACE(c.Name);
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, c.Window);
        colours.setColor(QPalette::WindowText, c.Text);
        colours.setColor(QPalette::PlaceholderText, c.Placeholder);
        // Set on the window, so the ribbon labels take the palette from their parent.
        window->setPalette(colours);
        const QList<QLabel*> captions
            = window->rbn1->findChildren<QLabel*>(QStringLiteral("lblGroupCaption"));
        // Exactly three group captions are expected; together with the ribbon caption, each must
        // reach a 4.5 contrast ratio.
        ASSERT_EQ(captions.size(), 3);
        for (const QLabel* label :
            captions + window->rbn1->findChildren<QLabel*>(QStringLiteral("lblRibbonCaption"))) {
            const QPalette shown = label->palette();
            // Measured with the colour of the label's own foreground role against its Window
            // colour, taken from the palette the label actually ends up with.
            EXPECT_GE(
                ContrastRatio(shown.color(label->foregroundRole()), shown.color(QPalette::Window)),
                4.5)
                << label->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, HintsGoToTheSecondPanel)
{
    Open(ThreeTypes);
    window->activateWindow();
    // Sent to the check box; the window must pick up the tip as it travels up from the box and
    // show it in pnlHint.
    QStatusTipEvent tip(QStringLiteral("If checked, Clean up runs in test mode"));
    QCoreApplication::sendEvent(window->chkTestMode, &tip);
    EXPECT_EQ(window->pnlHint->text(), QStringLiteral("If checked, Clean up runs in test mode"));
    // The count panel is 80 wide and right aligned; the mask ignores any vertical alignment flags.
    EXPECT_EQ(window->pnlCount->width(), 80);
    EXPECT_EQ(window->pnlCount->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// ---- Recycle Bin gates ---------------------------------------------------------------------

const QString OneSettingMessage = QStringLiteral(
    "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use one setting for all "
    "drives. It is either disabled, or it is set to use zero percent of each drive.\r\n\r\n%1"
    "\r\n\r\nPlease see the help for instructions on correcting this problem");

// The settings are written before Open, so the gate runs when the window activates.
TEST_F(MainWindowTest, GateAtActivationUnticksRecycleBinTypes)
{
    WriteBinSettings(0);
    Open({Type("Bin one", true, 0), Type("Held", true, 1), Type("Bin two", true, 0),
        Type("Bin off", false, 0)});
    // The two ticked Recycle Bin types are unticked; Bin off was never ticked, so the message
    // counts 2, and Held, using method 1, is untouched.
    EXPECT_EQ(Names(), QStringList({"Bin one-", "Held+", "Bin two-", "Bin off-"}));
    EXPECT_FALSE(Rows().RowType(0).IsChecked());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
        OneSettingMessage.arg(
            "2 junk file types that rely on the Recycle Bin have been disabled."));
    EXPECT_EQ(Messages[0].Icon, TMessage::Error);
    EXPECT_EQ(Messages[0].HelpTopic, 12);

    // Ticking a Recycle Bin type is refused; another method is not affected.
    Messages.clear();
    // Ticking a Recycle Bin type while the gate is closed is refused, and the box goes back to
    // unticked.
    window->lvJunk->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Names().value(0), QStringLiteral("Bin one-"));
    EXPECT_FALSE(Rows().RowType(0).IsChecked());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
        OneSettingMessage.arg("This junk file type sends files to the Recycle Bin. You cannot "
                              "enable it at this time."));
    // Unticking a method 1 type raises no message, so the count stays at 1.
    window->lvJunk->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Rows().RowType(1).IsChecked());
    EXPECT_EQ(Messages.size(), 1);

    // The method-for-all menu keeps the Recycle Bin out of reach.
    window->mnuMethodAllClick();
    EXPECT_FALSE(window->mnuRecycleAll->isEnabled());

    // Check All cannot enable them either: flags follow the boxes. It says so once for the
    // command, not once per refused row.
    for (int repeat = 0; repeat < 2; ++repeat) {
        Messages.clear();
        window->aCheckAll->trigger();
        EXPECT_EQ(Names(), QStringList({"Bin one-", "Held+", "Bin two-", "Bin off-"}));
        EXPECT_FALSE(Rows().RowType(0).IsChecked());
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0].Text,
            OneSettingMessage.arg("This junk file type sends files to the Recycle Bin. You "
                                  "cannot enable it at this time."));
    }
    // Uncheck All refuses nothing and says nothing.
    Messages.clear();
    // Uncheck All unticks Held, the only ticked row, silently.
    window->aClearAll->trigger();
    EXPECT_EQ(Names(), QStringList({"Bin one-", "Held-", "Bin two-", "Bin off-"}));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MainWindowTest, GateBeforeRunAsksOrRefuses)
{
    // Provides drive C for the run; MakeFile creates a file there and returns its path.
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\junk\\a.tmp"), 10);
    Open({Type("Bin", true, 0), Type("Held", true, 1)});
    ASSERT_TRUE(Messages.isEmpty());
    // The settings change after activation, so the start-up gate found nothing and the check
    // before the run is the one under test.
    WriteBinSettings(0); // the settings change while the program runs

    // Called directly, as the Clean up command would.
    window->aCleanupExecute();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
        OneSettingMessage.arg("1 junk file types that rely on the Recycle Bin have been disabled.")
            + "\r\n\r\nDo you want to proceed?");
    EXPECT_EQ(Messages[0].Icon, TMessage::Question);
    EXPECT_EQ(Messages[0].Buttons, TMessage::Yes | TMessage::No);
    // No Answer is set here; the test expects the run not to start, as after No.
    EXPECT_EQ(window->VeryBusy(), 0) << "No starts nothing";
    // The Bin row stays unticked even though the run was declined.
    EXPECT_EQ(Names(), QStringList({"Bin-", "Held+"}));
    // No test log is written when the run does not start.
    EXPECT_FALSE(QFileInfo::exists(DataFolder() + "Tidax.TEST.TXT"));

    // Only Recycle Bin types ticked: the run is refused.
    window->lvJunk->item(1)->setCheckState(Qt::Unchecked);
    ForgetBinReading();
    WriteBinSettings(10);
    window->lvJunk->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(Rows().RowType(0).IsChecked());
    WriteBinSettings(0);
    Messages.clear();
    window->aCleanupExecute();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
        OneSettingMessage.arg("1 junk file types that rely on the Recycle Bin have been "
                              "disabled.\r\n\r\nThere are no enabled junk file types to "
                              "process."));
    EXPECT_EQ(Messages[0].Icon, TMessage::Error);
    EXPECT_EQ(window->VeryBusy(), 0);
    // After the gate unticks Bin, no box is ticked, so Clean up is disabled.
    EXPECT_FALSE(window->aCleanup->isEnabled());
}

// ---- Count ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, CountShowsTheSummaryAndPinsTheRow)
{
    MappedDrives drives({'C'});
    drives.MakeFile(QStringLiteral("C:\\junk\\a.tmp"), 100);
    drives.MakeFile(QStringLiteral("C:\\junk\\b.tmp"), 200);
    // keep.txt does not match *.tmp, so only 100 + 200 = 300 bytes in two files count.
    drives.MakeFile(QStringLiteral("C:\\junk\\keep.txt"), 5);
    Open({Type("Temp", true, 1), Type("Other", true, 1)});
    bool pinned = false;
    // Runs while the summary is on screen; selecting row 1 there must fail, because the count
    // still holds row 0.
    Answer = [&](const TMessage&) {
        // The summary arrives while the count is still active: the row cannot be left.
        Rows().SelectRow(1);
        pinned = Rows().SelectedRow() == 0 && window->VeryBusy() == 1
            && window->aCount->text() == QStringLiteral("Stop") && window->aCount->isEnabled()
            && !window->aRem->isEnabled();
        return int(TMessage::OK);
    };
    window->aCount->trigger();
    // The count runs in the background: the busy level is 1 right after the trigger.
    EXPECT_EQ(window->VeryBusy(), 1);
    EXPECT_EQ(window->aCount->statusTip(), QStringLiteral("Stop counting files"));
    ASSERT_TRUE(RunEnded());
    ASSERT_EQ(Messages.size(), 1);
    // The summary is built by CountSummary; 300 is the byte total of the two .tmp files.
    EXPECT_EQ(Messages[0].Text, CountSummary(300, 1, 2, 0, 0));
    EXPECT_TRUE(Messages[0].Text.contains(QStringLiteral("2 files would be processed")));
    EXPECT_EQ(Messages[0].Icon, TMessage::Information);
    EXPECT_TRUE(pinned);
    EXPECT_EQ(window->aCount->text(), QStringLiteral("Coun&t"));
    EXPECT_EQ(window->aCount->statusTip(),
        QStringLiteral("Count the number of files matching the selected junk file type"));
    EXPECT_EQ(Rows().SelectedRow(), 0);
    // No row is held once the count has ended.
    EXPECT_EQ(window->CleanIdx(), -1);
    EXPECT_TRUE(window->aRem->isEnabled());
}

// A tree big enough that a stop given right after the start arrives long before the end.
void MakeBigTree(MappedDrives& drives)
{
    // 30 folders of 100 one-byte files, 3000 files in all.
    for (int folder = 0; folder < 30; ++folder)
        for (int file = 0; file < 100; ++file)
            drives.MakeFile(QStringLiteral("C:\\big\\f%1\\x%2.tmp").arg(folder).arg(file), 1);
}

TEST_F(MainWindowTest, CountStoppedShowsOnlyTheStopMessage)
{
    MappedDrives drives({'C'});
    MakeBigTree(drives);
    Open({Type("Big", true, 1, QStringLiteral("C:\\big"))});
    window->aCount->trigger();
    // While counting, the same action acts as Stop.
    window->aCount->trigger(); // Stop
    ASSERT_TRUE(RunEnded());
    ASSERT_EQ(Messages.size(), 1);
    // A stopped count shows only the stop message, with the application title; no summary follows.
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Operation stopped by user"));
    EXPECT_EQ(Messages[0].Title, TNorvikForm::ApplicationTitle());
    EXPECT_EQ(window->aCount->text(), QStringLiteral("Coun&t"));
    EXPECT_EQ(Rows().SelectedRow(), 0);
}

// ---- Clean-up run --------------------------------------------------------------------------

TEST_F(MainWindowTest, TestRunWritesTheTestLogAndTouchesNothing)
{
    MappedDrives drives({'C'});
    const QString a = drives.MakeFile(QStringLiteral("C:\\junk\\a.tmp"), 100);
    // Temp (method 0) and Again (method 2) both match C:\junk\a.tmp; Skipped is unticked and is
    // not processed.
    Open({Type("Temp", true, 0), Type("Skipped", false, 2), Type("Again", true, 2)});
    // Yes whenever Yes is offered, so the final question opens the log; OK otherwise.
    Answer = [](const TMessage& m) {
        return (m.Buttons & TMessage::Yes) ? int(TMessage::Yes) : int(TMessage::OK);
    };
    window->aCleanup->trigger();
    // A clean-up run sets the busy level to 2, and locks test mode and Add while it runs.
    EXPECT_EQ(window->VeryBusy(), 2);
    EXPECT_EQ(window->aCleanup->text(), QStringLiteral("&Stop"));
    EXPECT_FALSE(window->chkTestMode->isEnabled());
    EXPECT_FALSE(window->aAdd->isEnabled());
    // While the run owns the status bar, hints leave it alone.
    window->AppHint(QStringLiteral("a hint"));
    EXPECT_NE(window->pnlHint->text(), QStringLiteral("a hint"));
    ASSERT_TRUE(RunEnded());

    // Test mode leaves the file in place.
    EXPECT_TRUE(QFileInfo::exists(a));
    const QString logPath = DataFolder() + "Tidax.TEST.TXT";
    const QStringList log = ReadLines(logPath);
    ASSERT_GE(log.size(), 10);
    // The log opens with 60 stars and a header. The type lines are at 3 and 7, and their file
    // lines at 5 and 9.
    EXPECT_EQ(log[0], QString(60, u'*'));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Tidax 2013 TEST Log - ")));
    EXPECT_EQ(log[3], QStringLiteral("\"Temp\" files would have been sent to Recycle Bin"));
    EXPECT_EQ(log[5], QStringLiteral("\tC:\\junk\\a.tmp"));
    EXPECT_EQ(log[7], QStringLiteral("\"Again\" files would have been deleted permanently"));
    // Again finds the file that Temp already claimed, so it is listed in parentheses and marked
    // dupe.
    EXPECT_EQ(log[9], QStringLiteral("\t(C:\\junk\\a.tmp) dupe"));
    // Only the two ticked types count as processed.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Processed 2 junk file types and found 1 junk files.")));

    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.startsWith(
        QStringLiteral("Tidax 2013 tested 2 junk file types and found 1 junk files.")));
    EXPECT_TRUE(Messages[0].Text.endsWith(QStringLiteral("Do you want to view the test log?")));
    EXPECT_EQ(Messages[0].HelpTopic, 14);
    // The Yes answer leads to exactly one openUrl, carrying the test log's path.
    ASSERT_EQ(urls.Opened.size(), 1) << "Yes opens the log";
    EXPECT_EQ(urls.Opened[0], QUrl::fromLocalFile(logPath));

    EXPECT_EQ(window->aCleanup->text(), QStringLiteral("&Clean up"));
    // The title showed each file the run took; once the run has ended it is the program's again.
    EXPECT_TRUE(WaitFor([this] { return window->windowTitle() == TApplicationTitle::Text(); }))
        << window->windowTitle().toStdString();
    // Both status panels are cleared when the run ends.
    EXPECT_TRUE(window->pnlHint->text().isEmpty());
    EXPECT_TRUE(window->pnlCount->text().isEmpty());
    EXPECT_TRUE(window->chkTestMode->isEnabled());
}

TEST_F(MainWindowTest, RealRunRecyclesMovesAndDeletes)
{
    MappedDrives drives({'C'});
    const QString recycled = drives.MakeFile(QStringLiteral("C:\\bin\\r.tmp"), 10);
    const QString moved = drives.MakeFile(QStringLiteral("C:\\hold\\m.tmp"), 20);
    // 10 + 20 + 30 = 60 bytes, the saving the summary reports through FormatSize(60).
    const QString deleted = drives.MakeFile(QStringLiteral("C:\\gone\\d.tmp"), 30);
    Open({Type("Bin", true, 0, QStringLiteral("C:\\bin")),
        Type("Hold", true, 1, QStringLiteral("C:\\hold")),
        Type("Gone", true, 2, QStringLiteral("C:\\gone"))});
    // Unticking test mode makes the run act on the files.
    window->chkTestMode->setChecked(false);
    window->aCleanup->trigger();
    ASSERT_TRUE(RunEnded());

    EXPECT_FALSE(QFileInfo::exists(recycled));
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(deleted));
    // The moved file lands in a holding folder on the same drive, keeping its hold\m.tmp path
    // below it.
    EXPECT_TRUE(
        QFileInfo::exists(drives.HostPath(QStringLiteral("C:\\Tidax$$$.$$$\\hold\\m.tmp"))));
#ifndef Q_OS_WIN
    // Wine sends the Recycle Bin to the desktop's trash, out of this process's sight.
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/r.tmp.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/r.tmp"));
#endif

    // A real run writes the LOG file instead of the TEST file.
    const QStringList log = ReadLines(DataFolder() + "Tidax.LOG.TXT");
    EXPECT_TRUE(log.contains(QStringLiteral("\"Bin\" files have been sent to Recycle Bin")));
    for (const char* line : {"\tC:\\bin\\r.tmp", "\tC:\\hold\\m.tmp", "\tC:\\gone\\d.tmp",
             "Processed 3 junk file types and removed 3 junk files."})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;

    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
        QStringLiteral("Tidax 2013 processed 3 junk file types and removed 3 junk files.\r\nWhen "
                       "all of these files are permanently deleted, you will realize a savings "
                       "of at least %1\r\n\r\nDo you want to view the log file?")
            .arg(FormatSize(60)));
    // No Answer is set, and nothing is opened.
    EXPECT_TRUE(urls.Opened.isEmpty()) << "No opens nothing";
    // The worker wrote the paths into the title; the end of the run gives it back.
    EXPECT_TRUE(WaitFor([this] { return window->windowTitle() == TApplicationTitle::Text(); }));
}

TEST_F(MainWindowTest, StopEndsTheRunAsStopped)
{
    MappedDrives drives({'C'});
    MakeBigTree(drives);
    Open({Type("Big", true, 1, QStringLiteral("C:\\big")), Type("Next", true, 1)});
    window->aCleanup->trigger();
    // The run must still be active for the stop and selection checks that follow.
    ASSERT_EQ(window->VeryBusy(), 2);
    Rows().SelectRow(1);
    // Selecting row 1 during the run is refused.
    EXPECT_EQ(Rows().SelectedRow(), 0) << "the selection stays on the row being processed";
    // A box changed during the run changes the box only; the flag follows once the run is over,
    // so what is saved matches what the user sees.
    window->lvJunk->item(1)->setCheckState(Qt::Unchecked);
    // During the run, unticking the box leaves the stored flag set; the flag follows the box once
    // the run ends.
    EXPECT_TRUE(Rows().RowType(1).IsChecked());
    window->aCleanup->trigger(); // Stop
    ASSERT_TRUE(RunEnded());
    EXPECT_FALSE(Rows().RowType(1).IsChecked());
    const QStringList log = ReadLines(DataFolder() + "Tidax.TEST.TXT");
    EXPECT_TRUE(log.contains(QStringLiteral("**** PROCESSING HALTED BY USER ****")));
    // The stop comes during Big, so Next is never reached and gets no log line.
    EXPECT_FALSE(log.contains(QStringLiteral("\"Next\" files would have been moved to holding "
                                             "folder")));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.startsWith(
        QStringLiteral("Before you stopped it, Tidax 2013 tested 1 junk file types")));
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItThenSaves)
{
    MappedDrives drives({'C'});
    MakeBigTree(drives);
    Open({Type("Big", true, 1, QStringLiteral("C:\\big"))});
    // The rename gives the exit a change to save, and writes the recovery copy.
    window->lvJunk->item(0)->setText(QStringLiteral("Renamed")); // writes the recovery copy
    ASSERT_TRUE(QFileInfo::exists(RecoveryFile()));
    window->aCleanup->trigger();
    ASSERT_EQ(window->VeryBusy(), 2);
    // Exit during a run first stops the worker, then saves and closes.
    window->aExit->trigger();
    EXPECT_TRUE(window->isVisible()) << "the window waits for the worker";
    ASSERT_TRUE(WaitFor([this] { return !window->isVisible(); }));
    EXPECT_EQ(window->VeryBusy(), 0);
    EXPECT_TRUE(Messages.isEmpty()) << "no summary for a program that is closing";
    // A clean exit removes the recovery copy and saves the rename into the data file.
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
    EXPECT_EQ(ReadTypes(DataFile()).Types.value(0).TypName(), QStringLiteral("Renamed"));
    EXPECT_TRUE(ReadLines(DataFolder() + "Tidax.TEST.TXT")
                    .contains(QStringLiteral("**** PROCESSING HALTED BY USER ****")));
}

TEST_F(MainWindowTest, ALogThatFailsEndsTheRunAndTellsTheUser)
{
    MappedDrives drives({'C'});
    const QString file = drives.MakeFile(QStringLiteral("C:\\junk\\a.tmp"), 1);
    const QString logPath = DataFolder() + "Tidax.TEST.TXT";
#ifndef Q_OS_WIN
    // Only present off Windows; it is reset before each case and at the end, so the limit never
    // outlives its case.
    std::optional<TFileSizeLimit> full;
#endif
    struct Case {
        const char* name;
        std::function<bool()> breakLog;
        const char* says;
    };
    const Case cases[] = {
        // A folder where the log should be: it cannot be opened.
        {"cannot be opened", [&] { return QDir().mkpath(logPath); }, "cannot be opened"},
#ifndef Q_OS_WIN
        // Windows has no per-process limit on the size of a file to stand in for a full disk.
        // A log on a full disk: it opens, but refuses every line (no file may grow).
        {"cannot be written",
            [&] {
                // A size limit of 0 lets the log open but makes every write fail.
                full.emplace(0);
                return true;
            },
            "could not be written"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifndef Q_OS_WIN
        // The previous case's limit is lifted before the window is reset and the folder removed.
        full.reset();
#endif
        window.reset();
        QDir(DataFolder()).removeRecursively();
        Open({Type("Temp", true, 1), Type("Second", true, 2)});
        // The log is broken after Open, so only the run meets the failure.
        ASSERT_TRUE(c.breakLog());
        Messages.clear();
        window->aCleanup->trigger();
        ASSERT_TRUE(RunEnded());
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0].Icon, TMessage::Error);
        EXPECT_TRUE(Messages[0].Text.contains(QLatin1String(c.says)))
            << Messages[0].Text.toStdString();
        EXPECT_TRUE(Messages[0].Text.contains(QStringLiteral("Tidax.TEST.TXT")));
        EXPECT_EQ(window->aCleanup->text(), QStringLiteral("&Clean up"));
        EXPECT_TRUE(window->aCleanup->isEnabled());
        EXPECT_TRUE(window->aAdd->isEnabled());
        // Test mode is on after Open, so the file stays whatever happens to the log.
        EXPECT_TRUE(QFileInfo::exists(file));
    }
#ifndef Q_OS_WIN
    full.reset();
#endif
}

TEST_F(MainWindowTest, AddTypeAsksOncePerIdenticalRow)
{
    // First and Second match Twin in method, folder and mask; Other differs in method and is not
    // identical.
    Open({Type("First", true, 1), Type("Other", true, 2), Type("Second", false, 1)});
    const TJunkFileObj twin = Type("Twin", true, 1);
    for (const int answer : {int(TMessage::No), int(TMessage::Yes)}) {
        Messages.clear();
        Answer = [answer](const TMessage&) { return answer; };
        // No answers the first question, about First, and the add stops with one message. Yes goes
        // on to a second question, about Second, and adds Twin.
        EXPECT_EQ(window->AddType(twin), answer == TMessage::Yes);
        EXPECT_EQ(Messages.size(), answer == TMessage::Yes ? 2 : 1);
        EXPECT_EQ(Messages[0].Text,
            QStringLiteral("You are trying to add a junk file type that is identical in function "
                           "to the existing junk file type \"First\". Continue?"));
    }
    // Only the Yes round adds a Twin, so there is one at the end.
    EXPECT_EQ(Names(), QStringList({"First+", "Other+", "Second-", "Twin+"}));
}

// Windows asks a program to quit through its console, and Ctrl+Break there reaches every program
// on it, the test runner too; Wine's console delivers none.
#ifndef Q_OS_WIN
TEST_F(MainWindowTest, QuitSignalClosesAsExitDoes)
{
    Open(ThreeTypes);
    // The rename writes the recovery copy, which a proper close must remove.
    window->lvJunk->item(0)->setText(QStringLiteral("Edited"));
    ASSERT_TRUE(QFileInfo::exists(RecoveryFile()));
    TQuitSignals quitSignals(window.get());
    ASSERT_TRUE(quitSignals.Installed());
    // SIGTERM raised in this process must close the window by the same path as Exit: save, then
    // remove the recovery copy.
    std::raise(SIGTERM);
    ASSERT_TRUE(WaitFor([this] { return !window->isVisible(); }));
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
    EXPECT_EQ(ReadTypes(DataFile()).Types.value(0).TypName(), QStringLiteral("Edited"));
}
#endif

TEST_F(MainWindowTest, TitleHookKeepsTheLatestPathFromAnyThread)
{
    Open(ThreeTypes);
    // 500 title updates from another thread; only the last one, C:\file499, has to survive.
    std::thread worker([] {
        for (int i = 0; i < 500; ++i)
            SetMainTitle(QStringLiteral("C:\\file%1").arg(i));
    });
    worker.join();
    EXPECT_TRUE(WaitFor([this] { return window->windowTitle() == "C:\\file499"; }, 5000));
}

} // namespace

#include "main_window_test.moc"
#include "support/QtPrinting.h"
