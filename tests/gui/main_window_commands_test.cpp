#include "app/gui/Ribbon.h"
#include "app/gui/mainu.h"
#include "common/ApplicationTitle.h"
#include "common/allfuncs.h"
#include "common/specialfolders.h"
#include "dialogs/AboutBox.h"
#include "dialogs/defaultu.h"
#include "dialogs/getspecu.h"
#include "dialogs/junkwizu.h"
#include "dialogs/propu.h"
#include "gui/HelpWindow.h"
#include "gui/MessageDialog.h"
#include "model/DefaultTypes.h"
#include "platform/RegistryExport.h"
#include "support/QtPrinting.h"
#include "support/WaitFor.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A type searching one folder, or all local drives when the folder is empty.
TJunkFileObj Type(const QString& name, qint32 method, const QString& folder,
    const QStringList& deletes = {QStringLiteral("*.tmp")})
{
    TJunkFileObj type;
    type.SetTypName(name);
    type.SetIsChecked(true);
    type.SetBacktype(method);
    if (!folder.isEmpty())
        type.SetDirs({{folder, 0}});
    type.SetDeletes(deletes);
    return type;
}

// The Recycle Bin switched off for all drives, as a registry export.
void SwitchRecycleBinOff()
{
    QByteArray bytes(72, '\0');
    bytes[0] = 72;
    bytes[4] = 1; // one setting for all drives
    for (int i = 0; i < 26; ++i)
        bytes[8 + 2 * i] = 10;
    bytes[60] = 10;
    bytes[62] = 0; // zero percent
    QStringList hex;
    for (const char byte : bytes)
        hex << QString::number(quint8(byte), 16).rightJustified(2, u'0');
    QDir().mkpath(QFileInfo(RegistryExportPath()).absolutePath());
    QFile file(RegistryExportPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[")
        + QLatin1String(BitBucketKeyPath) + QStringLiteral("]\r\n\"PurgeInfo\"=hex:")
        + hex.join(u',') + QStringLiteral("\r\n"))
                   .toUtf8());
}

// The wizard as a user fills it for a new type: a name, then one file specification on the
// Deletes page, then Finish.
int FillNewType(TTypeWiz& wizard, const QString& name, const QString& spec)
{
    // The restriction data count in comparisons even with the restrictions off; fixed dates
    // keep the types of two wizards comparable on any day.
    for (QDateEdit* picker : {wizard.dpDateDat1, wizard.dpDateDat2})
        picker->setDate(QDate(2012, 1, 5));
    wizard.ebName->setText(name);
    wizard.btnNext->click();
    wizard.btnNext->click();
    if (wizard.Notebook1->currentIndex() != wpDeletes)
        return QDialog::Rejected;
    wizard.RunModal = [spec](QDialog& dialog) {
        auto* specForm = qobject_cast<TSpecForm*>(&dialog);
        if (!specForm)
            return int(QDialog::Rejected);
        specForm->ebSpec->setText(spec);
        return int(QDialog::Accepted);
    };
    wizard.btnDelAdd->click();
    wizard.btnFinish->click();
    return wizard.result();
}

// A type as the wizard builds it from FillNewType.
TJunkFileObj WizardMade(const QString& name, const QString& spec)
{
    TTypeWiz wizard;
    wizard.SetFromObj(TJunkFileObj(), false);
    FillNewType(wizard, name, spec);
    return *wizard.GetFromObj();
}

class MainWindowCommandsTest : public TWindowTest {
protected:
    static QString RecoveryFile() { return DataFolder() + DolName; }

    void Open(const TJunkTypeList& types)
    {
        QDir().mkpath(DataFolder());
        SaveTypes(types, DataFolder() + DatName);
        window = std::make_unique<TNorvikForm>();
        window->RunModal = [this](QDialog& dialog) {
            Opened << dialog.metaObject()->className();
            return Dialog ? Dialog(dialog) : int(QDialog::Rejected);
        };
        window->show();
        ASSERT_TRUE(WaitFor([this] { return window->Activated(); }));
        Messages.clear();
    }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < window->Rows().RowCount(); ++row)
            names << window->Rows().RowCaption(row);
        return names;
    }
    int RecoveryCount() { return int(ReadTypes(RecoveryFile()).Types.size()); }

    std::function<int(QDialog&)> Dialog;
    QStringList Opened;
};

const TJunkTypeList TwoTypes
    = {Type("Alpha", 1, QStringLiteral("C:\\alpha")), Type("Beta", 2, QStringLiteral("C:\\beta"))};

TEST_F(MainWindowCommandsTest, NewItemAddsTheWizardsTypeAsTheLastRow)
{
    Open(TwoTypes);
    window->Rows().SelectRow(0);
    Dialog = [](QDialog& dialog) {
        auto* wizard = qobject_cast<TTypeWiz*>(&dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        // A new type: an empty name and the default settings.
        EXPECT_EQ(wizard->ebName->text(), QString());
        EXPECT_TRUE(wizard->rbRecycle->isEnabled());
        return FillNewType(*wizard, QStringLiteral("Backups"), QStringLiteral("*.bak"));
    };
    window->aAdd->trigger();
    EXPECT_EQ(Opened, QStringList({"TTypeWiz"}));
    EXPECT_EQ(Names(), QStringList({"Alpha", "Beta", "Backups"}));
    EXPECT_EQ(window->Rows().RowType(2).Deletes(), QStringList({"*.bak"}));
    EXPECT_TRUE(window->Rows().RowTicked(2));
    EXPECT_EQ(window->Rows().SelectedRow(), 0) << "adding keeps the selection";
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(RecoveryCount(), 3);

    // Cancel adds nothing and writes nothing.
    QFile::remove(RecoveryFile());
    Dialog = [](QDialog&) { return int(QDialog::Rejected); };
    window->aAdd->trigger();
    EXPECT_EQ(Names(), QStringList({"Alpha", "Beta", "Backups"}));
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
}

TEST_F(MainWindowCommandsTest, NewItemTellsTheWizardWhenTheRecycleBinCannotBeUsed)
{
    SwitchRecycleBinOff();
    Open(TwoTypes);
    bool recycleOffered = true;
    Dialog = [&](QDialog& dialog) {
        recycleOffered = static_cast<TTypeWiz&>(dialog).rbRecycle->isEnabled();
        return int(QDialog::Rejected);
    };
    window->aAdd->trigger();
    EXPECT_FALSE(recycleOffered);
}

// A type identical in function to two rows asks once per row; any No drops it, and the recovery
// copy is written either way.
TEST_F(MainWindowCommandsTest, DuplicateQuestionOncePerIdenticalRow)
{
    const struct {
        const char* Name;
        QList<int> Answers;
        int Questions;
        bool Added;
    } cases[] = {
        {"No at the first", {TMessage::No}, 1, false},
        {"Yes then No", {TMessage::Yes, TMessage::No}, 2, false},
        {"Yes at both", {TMessage::Yes, TMessage::Yes}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // "One" and "Two" are identical in function to the new type though their names and
        // enabled flags differ; "Other" protects a file as well.
        TJunkTypeList types = {WizardMade(QStringLiteral("One"), QStringLiteral("*.bak")),
            WizardMade(QStringLiteral("Other"), QStringLiteral("*.bak")),
            WizardMade(QStringLiteral("Two"), QStringLiteral("*.bak"))};
        types[1].SetProts({QStringLiteral("keep.bak")});
        types[2].SetIsChecked(false);
        Open(types);
        QFile::remove(RecoveryFile());
        Dialog = [](QDialog& dialog) {
            return FillNewType(
                static_cast<TTypeWiz&>(dialog), QStringLiteral("Third"), QStringLiteral("*.bak"));
        };
        Answers = c.Answers;
        window->aAdd->trigger();
        ASSERT_EQ(Messages.size(), c.Questions);
        const QStringList captions = {"One", "Two"};
        for (int i = 0; i < c.Questions; ++i) {
            EXPECT_EQ(Messages[i].Text,
                QStringLiteral("You are trying to add a junk file type that is identical in "
                               "function to the existing junk file type \"%1\". Continue?")
                    .arg(captions[i]));
            EXPECT_EQ(Messages[i].Icon, TMessage::Question);
            EXPECT_EQ(Messages[i].Title, QStringLiteral("Tidax 2013"));
        }
        EXPECT_EQ(Names().size(), c.Added ? 4 : 3);
        EXPECT_EQ(RecoveryCount(), c.Added ? 4 : 3);
        window.reset();
        QDir(DataFolder()).removeRecursively();
    }
}

TEST_F(MainWindowCommandsTest, EditChangesOnlyTheSelectedRowAndKeepsItSelected)
{
    // Made by the wizard, so that an edit that changes nothing else gives the same restrictions.
    TJunkTypeList five;
    for (const char* name : {"R1", "R2", "R3", "R4", "R5"})
        five.push_back(WizardMade(QLatin1String(name), QStringLiteral("*.") + name));
    Open(five);
    window->Rows().SelectRow(4);
    QString shownName;
    Dialog = [&](QDialog& dialog) {
        auto& wizard = static_cast<TTypeWiz&>(dialog);
        shownName = wizard.ebName->text();
        wizard.ebName->setText(QStringLiteral("Edited"));
        wizard.cbEnabled->setChecked(false);
        // Made identical in function to row 0: an edit asks nothing.
        wizard.lbDels->item(0)->setText(QStringLiteral("*.R1"));
        for (QDateEdit* picker : {wizard.dpDateDat1, wizard.dpDateDat2})
            picker->setDate(QDate(2012, 1, 5));
        wizard.btnFinish->click();
        return wizard.result();
    };
    window->aEdit->trigger();
    EXPECT_EQ(shownName, QStringLiteral("R5"));
    EXPECT_EQ(Names(), QStringList({"R1", "R2", "R3", "R4", "Edited"}));
    EXPECT_EQ(window->Rows().SelectedRow(), 4);
    EXPECT_FALSE(window->Rows().RowTicked(4));
    EXPECT_FALSE(window->Rows().RowType(4).IsChecked());
    EXPECT_TRUE(window->Rows().RowType(4).SameAs(five[0]));
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(window->Rows().RowType(row).SameAs(five[row])) << row;
    EXPECT_TRUE(Messages.isEmpty());
    const TJunkTypeList saved = ReadTypes(RecoveryFile()).Types;
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[4].TypName(), QStringLiteral("Edited"));

    // Cancel leaves the row as it was and writes nothing.
    QFile::remove(RecoveryFile());
    Dialog = [](QDialog& dialog) {
        static_cast<TTypeWiz&>(dialog).ebName->setText(QStringLiteral("Dropped"));
        return int(QDialog::Rejected);
    };
    window->aEdit->trigger();
    EXPECT_EQ(Names().last(), QStringLiteral("Edited"));
    EXPECT_FALSE(QFileInfo::exists(RecoveryFile()));
}

TEST_F(MainWindowCommandsTest, DefaultsAddsACopyOfTheChosenTypeAfterTheDuplicateQuestion)
{
    TJunkFileObj mine = DefaultJunkTypes(false).at(0);
    mine.SetTypName(QStringLiteral("Mine"));
    Open({mine});
    // The chooser is on the ribbon's Functions group, right after New item.
    const QToolButton* add = window->rbn1->ButtonFor(window->aAdd);
    const QToolButton* defaults = window->rbn1->ButtonFor(window->aDefaults);
    const QToolButton* edit = window->rbn1->ButtonFor(window->aEdit);
    ASSERT_TRUE(add && defaults && edit);
    EXPECT_EQ(defaults->parentWidget(), add->parentWidget());
    EXPECT_LT(add->x(), defaults->x());
    EXPECT_LT(defaults->x(), edit->x());
    EXPECT_EQ(defaults->defaultAction()->text(), QStringLiteral("&Defaults"));

    Dialog = [](QDialog& dialog) {
        auto* chooser = qobject_cast<TDefaultForm*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        // The first default type is chosen when the chooser opens.
        chooser->btnOK->click();
        return chooser->result();
    };
    Answers = {TMessage::Yes};
    window->aDefaults->trigger();
    EXPECT_EQ(Opened, QStringList({"TDefaultForm"}));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.contains(QStringLiteral("\"Mine\"")));
    ASSERT_EQ(Names().size(), 2);
    EXPECT_EQ(Names()[1], DefaultJunkTypes(false).at(0).TypName());
    EXPECT_TRUE(window->Rows().RowType(1).SameAs(mine));
    EXPECT_EQ(RecoveryCount(), 2);
}

TEST_F(MainWindowCommandsTest, PropertiesAndAboutOpenAndCloseWithTheRealDialogs)
{
    Open(TwoTypes);
    window->Rows().SelectRow(1);
    // The dialogs run modally for real; their OK button ends them.
    QString description;
    Dialog = [&](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* props = qobject_cast<TPropForm*>(&dialog)) {
                description = props->reProps->toPlainText();
                props->btnOK->click();
            } else if (auto* about = qobject_cast<TAboutForm*>(&dialog)) {
                about->btnAboutOK->click();
            } else {
                dialog.reject();
            }
        });
        return dialog.exec();
    };
    window->aProps->trigger();
    EXPECT_TRUE(description.contains(QStringLiteral("Beta"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("C:\\beta"))) << description.toStdString();

    // Both About commands open the about box.
    window->aAbout->trigger();
    window->aAboutRibbon->trigger();
    EXPECT_EQ(Opened, QStringList({"TPropForm", "TAboutForm", "TAboutForm"}));
    EXPECT_EQ(Names(), QStringList({"Alpha", "Beta"}));
}

// Message dialogs carry the application title: the long one the main window sets, then the short
// one for the rest of the run once the about box has been seen. Message boxes keep the short one.
TEST_F(MainWindowCommandsTest, MessageDialogsFollowTheApplicationTitle)
{
    Open({Type("Bin", 0, QStringLiteral("C:\\bin"))});
    EXPECT_EQ(TApplicationTitle::Text(), TNorvikForm::ApplicationTitle());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));

    const auto tickRecycleBinType = [this] {
        Messages.clear();
        ForgetBinReading();
        window->Rows().SetBoxSilently(0, false);
        window->Rows().TypeAt(0)->SetIsChecked(false);
        window->lvJunk->item(0)->setCheckState(Qt::Checked); // refused: the bin is off
        EXPECT_FALSE(window->Rows().RowTicked(0));
        return Messages.isEmpty() ? QString() : Messages.last().Title;
    };
    SwitchRecycleBinOff();
    EXPECT_EQ(tickRecycleBinType(), QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));

    Dialog = [](QDialog&) { return int(QDialog::Accepted); };
    window->aAboutRibbon->trigger();
    EXPECT_EQ(TApplicationTitle::Text(), QStringLiteral("Tidax 2013"));
    EXPECT_EQ(tickRecycleBinType(), QStringLiteral("Tidax 2013"));
    // The main window keeps its own title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));
}

TEST_F(MainWindowCommandsTest, HelpButtonBesideAboutOpensTheContents)
{
    InstallHelp();
    Open(TwoTypes);
    const QToolButton* help = window->rbn1->ButtonFor(window->aHelp);
    const QToolButton* about = window->rbn1->ButtonFor(window->aAboutRibbon);
    ASSERT_TRUE(help && about);
    EXPECT_EQ(help->parentWidget(), about->parentWidget());
    EXPECT_EQ(help->defaultAction()->text(), QStringLiteral("&Help"));
    EXPECT_TRUE(help->isEnabled());
    EXPECT_FALSE(window->rbn1->Compact()) << "every caption still fits at the design width";

    window->aHelp->trigger();
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_EQ(HelpWindowInstance()->Browser()->source(), HelpPageFor(HelpTopics::Contents));
    delete HelpWindowInstance();
    SetHelpTopicHandler({});
}

// The wizard's hints go to its own status bar, through the main window's hint handler, also
// while the window manager still has the main window active (the wizard just opened with the
// mouse, or a child dialog just closed); the main window's panel stays as it was.
TEST_F(MainWindowCommandsTest, WizardHintsGoToTheWizardsStatusBar)
{
    Open(TwoTypes);
    for (const bool wizardActive : {true, false}) {
        SCOPED_TRACE(wizardActive ? "wizard active" : "main window still active");
        window->pnlHint->setText(QStringLiteral("before"));
        QStringList shown;
        Dialog = [&](QDialog& dialog) {
            auto& wizard = static_cast<TTypeWiz&>(dialog);
            wizard.setWindowModality(Qt::ApplicationModal);
            wizard.show();
            QWidget* active = wizardActive ? static_cast<QWidget*>(&wizard) : window.get();
            active->activateWindow();
            if (!WaitFor([&] { return QApplication::activeWindow() == active; }))
                return int(QDialog::Rejected);
            QStatusTipEvent tip(wizard.btnCancel->statusTip());
            QApplication::sendEvent(wizard.btnCancel, &tip);
            shown << wizard.StatusBar1->currentMessage();
            // The pointer comes in from outside the window, then rests on the disabled Next.
            QTest::mouseMove(wizard.windowHandle(), QPoint(1, 1));
            QTest::mouseMove(wizard.windowHandle(),
                wizard.btnNext->mapTo(&wizard, wizard.btnNext->rect().center()));
            shown << wizard.StatusBar1->currentMessage();
            window->AppHint(QStringLiteral("From the handler"));
            shown << wizard.StatusBar1->currentMessage();
            wizard.hide();
            return int(QDialog::Rejected);
        };
        window->aAdd->trigger();
        EXPECT_EQ(shown,
            QStringList({"Quit without adding or editing this junk file type",
                "Proceed to the next step (disabled)", "From the handler"}));
        EXPECT_EQ(window->pnlHint->text(), QStringLiteral("before"));
    }
}

// Every ribbon command answers Alt and the letter its caption marks, wherever the focus is.
TEST_F(MainWindowCommandsTest, EveryRibbonCommandAnswersItsAccessKey)
{
    InstallHelp();
    Open(TwoTypes);
    struct TCase {
        Qt::Key Key;
        QAction* Command;
    };
    // Count and Clean up last: they start work that has to end before the next key.
    const TCase cases[] = {{Qt::Key_N, window->aAdd}, {Qt::Key_D, window->aDefaults},
        {Qt::Key_E, window->aEdit}, {Qt::Key_K, window->aClearAll}, {Qt::Key_A, window->aCheckAll},
        {Qt::Key_P, window->aProps}, {Qt::Key_H, window->aHelp}, {Qt::Key_B, window->aAboutRibbon},
        {Qt::Key_O, window->aCount}, {Qt::Key_C, window->aCleanup}};
    for (const TCase& c : cases) {
        const std::string name = c.Command->objectName().toStdString();
        const QToolButton* button = window->rbn1->ButtonFor(c.Command);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), c.Command->text()) << name << ": the caption shows its key";
        // The help window, once closed, leaves no window active where no window manager runs.
        window->activateWindow();
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
        int fired = 0;
        const QMetaObject::Connection counting
            = QObject::connect(c.Command, &QAction::triggered, [&fired] { ++fired; });
        QTest::keyClick(window->lvJunk, c.Key, Qt::AltModifier);
        EXPECT_TRUE(WaitFor([&fired] { return fired == 1; }, 5000)) << name;
        QObject::disconnect(counting);
        ASSERT_TRUE(WaitFor([this] { return window->VeryBusy() == 0; })) << name;
        delete HelpWindowInstance();
    }
    EXPECT_EQ(
        Opened, QStringList({"TTypeWiz", "TDefaultForm", "TTypeWiz", "TPropForm", "TAboutForm"}));
    SetHelpTopicHandler({});
}

} // namespace
