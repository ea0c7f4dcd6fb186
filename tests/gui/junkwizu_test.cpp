/*
 * Tests TTypeWiz, the junk file type wizard, through its pages from name to counts. TypeWizTest
 * answers every message with OK while recording its text, and Open builds a wizard as the main
 * window does: a list file in the test's temporary folder, then SetFromObj with a type and a
 * Recycle Bin problem flag. The wizard opens dialogs through its replaceable RunModal, which
 * Answer fills for the two specification dialogs. TypeWizCountTest maps drive C onto a small tree,
 * and uses the main title hook that the counting worker calls for each file either to record
 * titles or to hold the worker until Release.
 */
#include "common/allfuncs.h"
#include "dialogs/CompareListDelegate.h"
#include "dialogs/FoundU.h"
#include "dialogs/getnameu.h"
#include "dialogs/getspecu.h"
#include "dialogs/junkwizu.h"
#include "dialogs/nufpicku.h"
#include "engine/MainTitleHook.h"
#include "gui/MessageDialog.h"
#include "model/Description.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A user's choice in a drop-down list: the selection and its change handler.
void Choose(QComboBox* list, int index)
{
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the handler
    // a user's pick would run.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Every field of a junk type, for comparisons with a readable difference.
QString Dump(const TJunkFileObj& t)
{
    QStringList dirs;
    for (const TDirEntry& d : t.Dirs())
        dirs.append(QStringLiteral("%1|%2").arg(d.Folder).arg(d.Mode));
    // All fields in one string, so a failing comparison prints exactly which field differs.
    return QStringLiteral("name=%1 checked=%2 back=%3 dirs=[%4] dels=[%5] prots=[%6] "
                          "date=%7/%8/%9/%10 age=%11/%12/%13/%14 size=%15/%16/%17/%18/%19")
        .arg(t.TypName())
        .arg(t.IsChecked())
        .arg(t.Backtype())
        .arg(dirs.join(u','), t.Deletes().join(u','), t.Prots().join(u','))
        .arg(t.DateRestrict())
        .arg(t.DateRestrictType())
        .arg(t.DateData1())
        .arg(t.DateData2())
        .arg(t.AgeRestrict())
        .arg(t.AgeRestrictType())
        .arg(t.AgeData1())
        .arg(t.AgeData2())
        .arg(t.SizeRestrict())
        .arg(t.SizeRestrictType())
        .arg(t.SizeData1())
        .arg(t.SizeData2())
        .arg(t.SizeUnit());
}

class TypeWizTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.isValid());
        // No box is shown; each message's text is kept for the tests that check it.
        SetMessageAnswerer([this](const TMessage& m) {
            fMessages.append(m.Text);
            return int(TMessage::OK);
        });
    }
    // The answerer captures this fixture and must not outlive it.
    void TearDown() override { SetMessageAnswerer({}); }

    // A wizard as the main window opens it, its list file in the test's folder.
    std::unique_ptr<TTypeWiz> Open(const TJunkFileObj& type = TJunkFileObj(), bool binProb = false)
    {
        auto wiz = std::make_unique<TTypeWiz>();
        // The list file lives in the test's folder, and destroying the wizard removes it.
        wiz->TmpName = fTemp.filePath(QStringLiteral("tidax.$$$.TXT"));
        wiz->SetFromObj(type, binProb);
        return wiz;
    }

    // Answers the specification dialogs with the given entry.
    static TTypeWiz::TModalRunner Answer(const QString& entry)
    {
        // Every dialog is accepted, but only the two specification dialogs get the entry;
        // TNameForm takes it through SetSpec, which picks its kind from the text.
        return [entry](QDialog& dialog) {
            if (auto* spec = qobject_cast<TSpecForm*>(&dialog))
                spec->ebSpec->setText(entry);
            else if (auto* name = qobject_cast<TNameForm*>(&dialog))
                name->SetSpec(entry);
            return int(QDialog::Accepted);
        };
    }

    static TJunkFileObj Named(const QString& name, const QStringList& dels)
    {
        TJunkFileObj t;
        t.SetTypName(name);
        t.SetDeletes(dels);
        return t;
    }

    QTemporaryDir fTemp;
    QStringList fMessages;
};

TEST_F(TypeWizTest, NewTypeOpensOnTheNamePageWithLocalDrives)
{
    auto wiz = Open();
    EXPECT_EQ(wiz->windowTitle(), QStringLiteral("Junk file type wizard"));
    EXPECT_EQ(wiz->Notebook1->currentIndex(), wpName);
    EXPECT_EQ(wiz->ebName->text(), QString());
    EXPECT_TRUE(wiz->rbRecycle->isChecked());
    EXPECT_TRUE(wiz->cbEnabled->isChecked());
    EXPECT_FALSE(wiz->btnBack->isEnabled());
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    EXPECT_FALSE(wiz->btnFinish->isEnabled());
    EXPECT_TRUE(wiz->btnNext->isDefault());
    EXPECT_TRUE(wiz->btnCancel->isEnabled());

    // Restrictions: today in both pickers, nothing chosen, only the check boxes usable.
    EXPECT_EQ(wiz->dpDateDat1->date(), QDate::currentDate());
    EXPECT_EQ(wiz->dpDateDat2->displayFormat(), QStringLiteral("MM/dd/yyyy"));
    EXPECT_TRUE(wiz->dpDateDat1->calendarPopup());
    EXPECT_TRUE(wiz->rbDate->isChecked());
    EXPECT_EQ(wiz->cbDateType->count(), 5);
    EXPECT_EQ(wiz->cbDateType->itemText(1), QStringLiteral("before"));
    for (QComboBox* list : {static_cast<QComboBox*>(wiz->cbDateType), wiz->cbAgeDat1,
             wiz->cbAgeDat2, static_cast<QComboBox*>(wiz->cbSizeType), wiz->cbSizeUnits})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*> {wiz->rbDate, wiz->rbAge, wiz->cbDateType,
             wiz->dpDateDat1, wiz->lblDateAnd, wiz->cbSizeType, wiz->ebSizeDat1, wiz->lblSizeAnd,
             wiz->ebSizeDat2, wiz->cbSizeUnits})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // An empty folder list shows as one local drives row with no selection text.
    ASSERT_EQ(wiz->lvDirs->topLevelItemCount(), 1);
    EXPECT_EQ(wiz->lvDirs->topLevelItem(0)->text(0), LocalDrivesLabel());
    EXPECT_EQ(wiz->lvDirs->topLevelItem(0)->text(1), QString());

    wiz->ebName->setText(QStringLiteral("Temp"));
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    EXPECT_FALSE(wiz->btnFinish->isEnabled());
    wiz->btnNext->click();
    EXPECT_EQ(wiz->Notebook1->currentIndex(), wpDirectories);
    EXPECT_TRUE(wiz->btnBack->isEnabled());
    EXPECT_FALSE(wiz->btndirClear->isEnabled());
    EXPECT_TRUE(wiz->btndirChange->isEnabled());
}

TEST_F(TypeWizTest, DateRestrictionHoldsNextAndFinishOnlyOnTheDeletesPage)
{
    auto wiz = Open();
    wiz->ebName->setText(QStringLiteral("Old logs"));
    // Two steps lead from the name page through the directories page to the deletes page.
    wiz->aNext->trigger();
    wiz->aNext->trigger();
    ASSERT_EQ(wiz->Notebook1->currentIndex(), wpDeletes);
    // The deletes page needs at least one specification before Next is enabled.
    EXPECT_FALSE(wiz->btnNext->isEnabled());

    wiz->RunModal = Answer(QStringLiteral("*.log"));
    wiz->btnDelAdd->click();
    ASSERT_EQ(wiz->lbDels->count(), 1);
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    EXPECT_TRUE(wiz->btnFinish->isEnabled());

    // A ticked date restriction with no comparison chosen blocks both Next and Finish while this
    // page is shown.
    wiz->ckRstDate->setChecked(true);
    EXPECT_TRUE(wiz->cbDateType->isEnabled());
    EXPECT_FALSE(wiz->dpDateDat2->isEnabled());
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    EXPECT_FALSE(wiz->btnFinish->isEnabled());

    // Away from the Deletes page the incomplete restriction is accepted as it is.
    wiz->aBack->trigger();
    // On another page the same incomplete restriction passes and is stored with type -1.
    EXPECT_TRUE(wiz->btnFinish->isEnabled());
    const TJunkFileObj* result = wiz->GetFromObj();
    EXPECT_TRUE(result->DateRestrict());
    EXPECT_EQ(result->DateRestrictType(), -1);

    wiz->aNext->trigger();
    // Comparison 0 needs only one date, so the restriction is complete.
    Choose(wiz->cbDateType, 0);
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    EXPECT_TRUE(wiz->btnFinish->isEnabled());

    // "between" on one day fails; two days pass and come back in order.
    Choose(wiz->cbDateType, 3);
    EXPECT_TRUE(wiz->dpDateDat2->isEnabled());
    EXPECT_TRUE(wiz->lblDateAnd->isEnabled());
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    // The later date goes in the first picker; GetFromObj stores them in order, so DateData1 gets
    // the earlier one.
    wiz->dpDateDat1->setDate(QDate(2012, 9, 9));
    wiz->dpDateDat2->setDate(QDate(2011, 1, 2));
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    result = wiz->GetFromObj();
    EXPECT_EQ(result->DateData1(), DateTimeFromDate(QDate(2011, 1, 2)));
    EXPECT_EQ(result->DateData2(), DateTimeFromDate(QDate(2012, 9, 9)));

    // "age" brings the period lists forward and empties the comparison.
    wiz->rbAge->setChecked(true);
    // Switching to age clears the comparison, relabels the list and swaps the date pickers for the
    // period lists.
    EXPECT_EQ(wiz->cbDateType->currentIndex(), -1);
    EXPECT_EQ(wiz->cbDateType->itemText(1), QStringLiteral("older than"));
    EXPECT_TRUE(wiz->cbAgeDat1->isVisibleTo(wiz.get()));
    EXPECT_FALSE(wiz->dpDateDat1->isVisibleTo(wiz.get()));
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    Choose(wiz->cbDateType, 3);
    // Between with equal periods, 2 and 2, blocks Next, as equal dates did; 2 and 4 passes.
    Choose(wiz->cbAgeDat1, 2);
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    Choose(wiz->cbAgeDat2, 2);
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    Choose(wiz->cbAgeDat2, 4);
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    // A comparison without a second bound clears the second period.
    Choose(wiz->cbDateType, 1);
    EXPECT_FALSE(wiz->cbAgeDat2->isEnabled());
    EXPECT_EQ(wiz->cbAgeDat2->currentIndex(), -1);

    // Clearing the box disables the row without losing what it holds.
    wiz->ckRstDate->setChecked(false);
    EXPECT_FALSE(wiz->cbDateType->isEnabled());
    EXPECT_FALSE(wiz->rbAge->isEnabled());
    EXPECT_EQ(wiz->cbDateType->currentIndex(), 1);
    result = wiz->GetFromObj();
    EXPECT_FALSE(result->AgeRestrict());
    EXPECT_EQ(result->AgeRestrictType(), 1);
}

TEST_F(TypeWizTest, SizeBoxesTakeDigitsOnly)
{
    auto wiz = Open(Named(QStringLiteral("Big"), {QStringLiteral("*.iso")}));
    // The type already has a specification, so the page can be set directly.
    wiz->Notebook1->setCurrentIndex(wpDeletes);
    wiz->ckRstSize->setChecked(true);
    EXPECT_TRUE(wiz->ebSizeDat1->isEnabled());
    EXPECT_FALSE(wiz->ebSizeDat2->isEnabled());
    EXPECT_FALSE(wiz->btnNext->isEnabled());

    // Only digits survive typing: "x" and "-" are dropped.
    for (const QString& typed : {QStringLiteral("7"), QStringLiteral("x"), QStringLiteral("-")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(wiz->ebSizeDat1, &press);
    }
    EXPECT_EQ(wiz->ebSizeDat1->text(), QStringLiteral("7"));
    wiz->ebSizeDat1->clear();
    // Inserted text keeps its digits only, "12", with the caret at its end.
    wiz->ebSizeDat1->insert(QStringLiteral("1a2b"));
    EXPECT_EQ(wiz->ebSizeDat1->text(), QStringLiteral("12"));
    EXPECT_EQ(wiz->ebSizeDat1->cursorPosition(), 2);

    // Comparison 3 takes two bounds, so the second box is enabled.
    Choose(wiz->cbSizeType, 3);
    Choose(wiz->cbSizeUnits, 1);
    EXPECT_TRUE(wiz->ebSizeDat2->isEnabled());
    wiz->ebSizeDat1->setText(QStringLiteral("10"));
    // Equal bounds, 10 and 10, block Next; 2147483648, past the range of qint32, blocks it too.
    wiz->ebSizeDat2->setText(QStringLiteral("10"));
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    wiz->ebSizeDat2->setText(QStringLiteral("010"));
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    wiz->ebSizeDat2->setText(QStringLiteral("2147483648"));
    EXPECT_FALSE(wiz->btnNext->isEnabled());

    // A comparison with one bound empties the second box.
    Choose(wiz->cbSizeType, 2);
    EXPECT_EQ(wiz->ebSizeDat2->text(), QString());
    EXPECT_FALSE(wiz->ebSizeDat2->isEnabled());
    EXPECT_TRUE(wiz->btnNext->isEnabled());

    // From another page a size too large is accepted and stored as 0.
    Choose(wiz->cbSizeType, 0);
    // On the deletes page the oversized bound blocks Finish; from another page it is accepted and
    // stored as 0.
    wiz->ebSizeDat1->setText(QStringLiteral("99999999999"));
    EXPECT_FALSE(wiz->btnFinish->isEnabled());
    wiz->aBack->trigger();
    EXPECT_TRUE(wiz->btnFinish->isEnabled());
    EXPECT_EQ(wiz->GetFromObj()->SizeData1(), 0);
}

TEST_F(TypeWizTest, SpecificationListsAddEditRemoveClear)
{
    // An empty list leaves Edit and Clear disabled.
    auto wiz = Open(Named(QStringLiteral("T"), {}));
    wiz->Notebook1->setCurrentIndex(wpDeletes);
    EXPECT_FALSE(wiz->btnDelEdit->isEnabled());
    EXPECT_FALSE(wiz->btnDelClr->isEnabled());
    for (const char* spec : {"*.tmp", "*.bak", "*.old"}) {
        wiz->RunModal = Answer(QString::fromLatin1(spec));
        wiz->aDelAdd->trigger();
    }
    EXPECT_EQ(wiz->lbDels->count(), 3);
    EXPECT_TRUE(wiz->btnDelClr->isEnabled());

    wiz->lbDels->setCurrentRow(1);
    EXPECT_TRUE(wiz->btnDelEdit->isEnabled());
    // Edit opens TSpecForm already holding the selected entry.
    wiz->RunModal = [](QDialog& dialog) {
        auto& spec = dynamic_cast<TSpecForm&>(dialog);
        EXPECT_EQ(spec.ebSpec->text(), QStringLiteral("*.bak"));
        spec.ebSpec->setText(QStringLiteral("*.~*"));
        return int(QDialog::Accepted);
    };
    wiz->aDelEdit->trigger();
    EXPECT_EQ(wiz->lbDels->item(1)->text(), QStringLiteral("*.~*"));

    // Cancelling a dialog changes nothing.
    wiz->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    wiz->aDelAdd->trigger();
    wiz->aDelEdit->trigger();
    EXPECT_EQ(wiz->GetFromObj()->Deletes(),
        QStringList({QStringLiteral("*.tmp"), QStringLiteral("*.~*"), QStringLiteral("*.old")}));

    // Removing the last entry selects the new last one.
    wiz->lbDels->setCurrentRow(2);
    wiz->adelRem->trigger();
    ASSERT_EQ(wiz->lbDels->count(), 2);
    EXPECT_EQ(wiz->lbDels->currentRow(), 1);
    EXPECT_TRUE(wiz->lbDels->item(1)->isSelected());
    // Removing from the middle selects the entry that took its place.
    wiz->lbDels->setCurrentRow(0);
    wiz->adelRem->trigger();
    ASSERT_EQ(wiz->lbDels->count(), 1);
    EXPECT_TRUE(wiz->lbDels->item(0)->isSelected());
    EXPECT_TRUE(wiz->btnNext->isEnabled());
    // Removing the only one leaves no selection and no way forward.
    wiz->adelRem->trigger();
    EXPECT_EQ(wiz->lbDels->count(), 0);
    EXPECT_TRUE(wiz->lbDels->selectedItems().isEmpty());
    EXPECT_FALSE(wiz->btnDelRem->isEnabled());
    EXPECT_FALSE(wiz->btnNext->isEnabled());

    // The protect list goes through its own dialog.
    wiz->Notebook1->setCurrentIndex(wpProtects);
    wiz->RunModal = Answer(QStringLiteral("C:\\keep\\this.tmp"));
    wiz->aproAdd->trigger();
    wiz->RunModal = Answer(QStringLiteral("keep*.tmp"));
    wiz->aproAdd->trigger();
    EXPECT_EQ(wiz->GetFromObj()->Prots(),
        QStringList({QStringLiteral("C:\\keep\\this.tmp"), QStringLiteral("keep*.tmp")}));
    // Remove needs a selected entry.
    EXPECT_FALSE(wiz->btnPRem->isEnabled());
    wiz->lbProts->setCurrentRow(0);
    EXPECT_TRUE(wiz->btnPRem->isEnabled());
    wiz->aproClear->trigger();
    EXPECT_EQ(wiz->lbProts->count(), 0);
    EXPECT_FALSE(wiz->btnPClear->isEnabled());
}

TEST_F(TypeWizTest, FolderRowsThroughThePickerAndClear)
{
    TJunkFileObj type = Named(QStringLiteral("T"), {QStringLiteral("*.tmp")});
    // Folder modes 0, 1 and 2 each have a selection text, the blank folder is dropped, and mode 7
    // shows with no text and no icon.
    type.SetDirs({{QStringLiteral("C:\\Temp"), 0}, {QStringLiteral("   "), 1},
        {QStringLiteral("C:\\Logs"), 1}, {QStringLiteral("C:\\Cache"), 2},
        {QStringLiteral("C:\\Odd"), 7}});
    auto wiz = Open(type);
    wiz->Notebook1->setCurrentIndex(wpDirectories);
    ASSERT_EQ(wiz->lvDirs->topLevelItemCount(), 4);
    const char* const selection[] = {"Folder and subfolders", "Folder only", "Subfolders only", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wiz->lvDirs->topLevelItem(i)->text(1), QString::fromLatin1(selection[i]));
        EXPECT_EQ(wiz->lvDirs->topLevelItem(i)->icon(0).isNull(), i == 3) << i;
    }
    EXPECT_TRUE(wiz->btndirClear->isEnabled());

    // Cancel leaves the rows.
    wiz->RunModal = [](QDialog& dialog) {
        // Change opens the TNewPickForm folder picker.
        EXPECT_NE(dynamic_cast<TNewPickForm*>(&dialog), nullptr);
        return int(QDialog::Rejected);
    };
    wiz->aDirChange->trigger();
    EXPECT_EQ(wiz->lvDirs->topLevelItemCount(), 4);
    // The rows that come back keep mode 7 and leave out the blank folder.
    EXPECT_EQ(wiz->GetFromObj()->Dirs(),
        TDirList({{QStringLiteral("C:\\Temp"), 0}, {QStringLiteral("C:\\Logs"), 1},
            {QStringLiteral("C:\\Cache"), 2}, {QStringLiteral("C:\\Odd"), 7}}));

    // Clear: one all-local-drives row, which stands for an empty folder list.
    wiz->adirClear->trigger();
    ASSERT_EQ(wiz->lvDirs->topLevelItemCount(), 1);
    // Clear leaves only the nameforAll row.
    EXPECT_EQ(wiz->lvDirs->topLevelItem(0)->text(0), wiz->nameforAll);
    EXPECT_FALSE(wiz->btndirClear->isEnabled());
    EXPECT_TRUE(wiz->GetFromObj()->Dirs().isEmpty());

    // OK takes the picker's entries in their order; the local drives row is not handed to it.
    TDirList loaded;
    // loaded receives whatever the picker holds at OK, and the rows must match it in order.
    wiz->RunModal = [&loaded](QDialog& dialog) {
        dynamic_cast<TNewPickForm&>(dialog).SaveToList(loaded);
        return int(QDialog::Accepted);
    };
    wiz->aDirChange->trigger();
    ASSERT_EQ(wiz->lvDirs->topLevelItemCount(), loaded.size());
    for (int i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(wiz->lvDirs->topLevelItem(i)->text(0), loaded.at(i).Folder);
        EXPECT_EQ(wiz->lvDirs->topLevelItem(i)->text(1), SelectionText(loaded.at(i).Mode));
    }
}

struct TRoundTrip {
    const char* Name;
    TJunkFileObj Type;
    TJunkFileObj Expected;
};

TJunkFileObj Full(const QString& name, bool checked, qint32 back, const TDirList& dirs, bool date,
    qint32 dateType, TDateTime d1, TDateTime d2, bool age, qint32 ageType, qint32 a1, qint32 a2,
    bool size, qint32 sizeType, qint32 s1, qint32 s2, qint32 unit)
{
    // Fixed delete and protect lists, so the round trips differ only in the other fields.
    return TJunkFileObj(name, checked, back, dirs, {QStringLiteral("*.tmp")},
        {QStringLiteral("keep.tmp")}, date, dateType, d1, d2, age, ageType, a1, a2, size, sizeType,
        s1, s2, unit);
}

TEST_F(TypeWizTest, SetFromObjThenGetFromObj)
{
    const TDateTime today = DateTimeFromDate(QDate::currentDate());
    const TDateTime d1 = DateTimeFromDate(QDate(2011, 3, 4));
    const TDateTime d2 = DateTimeFromDate(QDate(2012, 5, 6));
    const TDirList dirs {{QStringLiteral("C:\\Temp"), 0}, {QStringLiteral("H:\\x"), 2}};
    const TDirList noDirs;
    // Date and age share one comparison list, so the type of the row shown is stored for both;
    // with both rows on, age wins and the date flag drops. A restriction that is off stores -1
    // lists, today's dates and zero sizes, and an unknown method becomes 0.
    const TRoundTrip cases[] = {
        {"every restriction off: lists unselected, pickers on today",
            Full("A", true, 0, dirs, false, 2, d1, d2, false, 1, 2, 3, false, 2, 5, 6, 1),
            Full("A", true, 0, dirs, false, -1, today, today, false, -1, -1, -1, false, -1, 0, 0,
                -1)},
        {"date between, holding folder, disabled",
            Full("B", false, 1, noDirs, true, 3, d1, d2, false, 0, 0, 0, false, 0, 0, 0, 0),
            Full("B", false, 1, noDirs, true, 3, d1, d2, false, 3, -1, -1, false, -1, 0, 0, -1)},
        {"age older than keeps its second period",
            Full("C", true, 2, dirs, false, 0, 0, 0, true, 1, 4, 6, false, 0, 0, 0, 0),
            Full("C", true, 2, dirs, false, 1, today, today, true, 1, 4, 6, false, -1, 0, 0, -1)},
        {"both date and age on: the age is shown",
            Full("D", true, 0, dirs, true, 0, d1, d1, true, 3, 1, 5, false, 0, 0, 0, 0),
            Full("D", true, 0, dirs, false, 3, d1, d1, true, 3, 1, 5, false, -1, 0, 0, -1)},
        {"size not between in MB",
            Full("E", true, 0, dirs, false, 0, 0, 0, false, 0, 0, 0, true, 4, 10, 2000, 2),
            Full("E", true, 0, dirs, false, -1, today, today, false, -1, -1, -1, true, 4, 10, 2000,
                2)},
        {"size less than keeps its second bound in the disabled box",
            Full("F", true, 0, dirs, false, 0, 0, 0, false, 0, 0, 0, true, 1, 10, 20, 0),
            Full("F", true, 0, dirs, false, -1, today, today, false, -1, -1, -1, true, 1, 10, 20,
                0)},
        {"a name of spaces and an unknown method",
            Full("   ", true, 7, dirs, false, 0, 0, 0, false, 0, 0, 0, false, 0, 0, 0, 0),
            Full("   ", true, 0, dirs, false, -1, today, today, false, -1, -1, -1, false, -1, 0, 0,
                -1)},
    };
    for (const TRoundTrip& c : cases) {
        auto wiz = Open(c.Type);
        EXPECT_EQ(Dump(*wiz->GetFromObj()), Dump(c.Expected)) << c.Name;
        // A second build from the same pages is the same, and replaces the first.
        const TJunkFileObj* first = wiz->theObj.get();
        const TJunkFileObj* second = wiz->GetFromObj();
        EXPECT_EQ(wiz->theObj.get(), second);
        EXPECT_EQ(Dump(*second), Dump(c.Expected)) << c.Name;
        (void)first;
    }
}

TEST_F(TypeWizTest, RecycleBinProblemDisablesItsMethodAndEnable)
{
    // With a Recycle Bin problem the recycle method stays checked but both it and cbEnabled are
    // disabled; choosing Delete frees cbEnabled.
    auto wiz = Open(Named(QStringLiteral("Bin"), {QStringLiteral("*.tmp")}), true);
    EXPECT_TRUE(wiz->rbRecycle->isChecked());
    EXPECT_FALSE(wiz->rbRecycle->isEnabled());
    EXPECT_FALSE(wiz->cbEnabled->isEnabled());
    wiz->rbDelete->setChecked(true);
    EXPECT_TRUE(wiz->cbEnabled->isEnabled());

    TJunkFileObj held = Named(QStringLiteral("Held"), {QStringLiteral("*.tmp")});
    held.SetBacktype(1);
    // Backtype 1 selects rbBackup, and cbEnabled stays usable.
    auto other = Open(held, true);
    EXPECT_TRUE(other->rbBackup->isChecked());
    EXPECT_FALSE(other->rbRecycle->isEnabled());
    EXPECT_TRUE(other->cbEnabled->isEnabled());
}

TEST_F(TypeWizTest, SummaryAndFinishTakeTheLatestPages)
{
    auto wiz = Open(Named(QStringLiteral("First"), {QStringLiteral("*.tmp")}));
    // Four steps from the name page reach the summary, which describes the type.
    for (int i = 0; i < 4; ++i)
        wiz->aNext->trigger();
    ASSERT_EQ(wiz->Notebook1->currentIndex(), wpSummary);
    EXPECT_TRUE(wiz->reProps->toPlainText().contains(QStringLiteral("First")));
    EXPECT_TRUE(wiz->btnNext->isDefault());

    for (int i = 0; i < 4; ++i)
        wiz->aBack->trigger();
    ASSERT_EQ(wiz->Notebook1->currentIndex(), wpName);
    wiz->ebName->setText(QStringLiteral("Second"));
    // Finish from the name page builds the type from the latest pages, not from the summary shown
    // earlier.
    wiz->btnFinish->click();
    EXPECT_EQ(wiz->result(), QDialog::Accepted);
    EXPECT_EQ(wiz->GetFromObj()->TypName(), QStringLiteral("Second"));
}

// The pointer moves as a user moves it: over a disabled control the status bar says why
// nothing happens; over an enabled one it gives the control's own hint.
TEST_F(TypeWizTest, HintsShowInTheStatusBarAlsoForDisabledControls)
{
    auto wiz = Open();
    wiz->resize(600, 450);
    wiz->show();
    // Mouse moves reach the widgets only once the window is exposed.
    ASSERT_TRUE(WaitFor([&] { return wiz->windowHandle() && wiz->windowHandle()->isExposed(); }));
    EXPECT_TRUE(wiz->btnNext->toolTip().isEmpty()) << "hints are no pop-ups";
    const auto pointAt = [&](QWidget* widget, QPoint at) {
        // The point is mapped into the wizard's coordinates and moved as a real pointer, and the
        // status bar text is read back.
        QTest::mouseMove(wiz->windowHandle(), widget->mapTo(wiz.get(), at));
        return wiz->StatusBar1->currentMessage();
    };
    const auto hintOver
        = [&](QWidget* control) { return pointAt(control, control->rect().center()); };
    // The pointer comes in from outside the window, over the bare page.
    pointAt(wiz->Notebook1, QPoint(1, 1));

    struct TCase {
        int Page;
        QWidget* Control;
        const char* Hint;
    };
    const TCase cases[] = {
        {wpName, wiz->btnNext, "Proceed to the next step (disabled)"},
        {wpName, wiz->btnFinish, "Quit the wizard and accept this file type (disabled)"},
        {wpName, wiz->btnCancel, "Quit without adding or editing this junk file type"},
        {wpDeletes, wiz->btnDelRem, "Remove the selected file specification (disabled)"},
        {wpDeletes, wiz->btnDelAdd, "Add a file specification to be processed"},
        {wpDeletes, wiz->cbSizeUnits, "Select units for file size (disabled)"},
        {wpDeletes, wiz->ckRstSize,
            "If checked, only process files matching the size restrictions below"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hint);
        wiz->Notebook1->setCurrentIndex(c.Page);
        EXPECT_EQ(hintOver(c.Control), QString::fromLatin1(c.Hint));
        // Off the control, onto the bare panel: the hint goes.
        pointAt(wiz->pnlMain, QPoint(wiz->btnHelp->geometry().right() + 5, 2));
        EXPECT_EQ(wiz->StatusBar1->currentMessage(), QString());
    }

    // A name typed while the pointer rests on Next enables it, and the hint says so at once.
    wiz->Notebook1->setCurrentIndex(wpName);
    EXPECT_EQ(hintOver(wiz->btnNext), QStringLiteral("Proceed to the next step (disabled)"));
    wiz->ebName->setText(QStringLiteral("Typed"));
    // Enabling the button under a resting pointer updates the hint without any movement.
    EXPECT_EQ(wiz->StatusBar1->currentMessage(), QStringLiteral("Proceed to the next step"));
    wiz->ebName->clear();
    EXPECT_EQ(
        wiz->StatusBar1->currentMessage(), QStringLiteral("Proceed to the next step (disabled)"));
}

TEST_F(TypeWizTest, HelpFollowsThePageWhenTheProgramHasHelp)
{
    {
        auto wiz = Open();
        // Without a help topic handler the Help button is disabled.
        EXPECT_FALSE(wiz->btnHelp->isEnabled());
    }
    QList<int> topics;
    // The Help button on the name page and aHelp on the protects page must ask for topics 3 and 6,
    // the numbers those pages have in the help test.
    SetHelpTopicHandler([&topics](QWidget*, int topic) { topics.append(topic); });
    {
        auto wiz = Open(Named(QStringLiteral("T"), {QStringLiteral("*.tmp")}));
        EXPECT_TRUE(wiz->btnHelp->isEnabled());
        wiz->btnHelp->click();
        wiz->Notebook1->setCurrentIndex(wpProtects);
        wiz->aHelp->trigger();
    }
    SetHelpTopicHandler({});
    EXPECT_EQ(topics, QList<int>({3, 6}));
}

// Counting on a small tree mapped to a drive.
class TypeWizCountTest : public TypeWizTest {
protected:
    void SetUp() override
    {
        TypeWizTest::SetUp();
        // The three .tmp files hold 10 + 0 + 5 = 15 bytes, and keep.txt never matches.
        fDrives.MakeFile(QStringLiteral("C:\\data\\a.tmp"), 10);
        fDrives.MakeFile(QStringLiteral("C:\\data\\b.tmp"), 0);
        fDrives.MakeFile(QStringLiteral("C:\\data\\c.tmp"), 5);
        fDrives.MakeFile(QStringLiteral("C:\\data\\keep.txt"), 3);
    }
    void TearDown() override
    {
        SetMainTitleHook({});
        TypeWizTest::TearDown();
    }

    static TJunkFileObj DataType(const QStringList& dels)
    {
        TJunkFileObj type = Named(QStringLiteral("Data & more"), dels);
        type.SetDirs({{QStringLiteral("C:\\data"), 0}});
        return type;
    }

    static void ToCounts(TTypeWiz& wiz)
    {
        // Steps forward until the counts page or a disabled Next; the ASSERT reports a stop before
        // the counts page.
        while (wiz.Notebook1->currentIndex() < wpCounts && wiz.aNext->isEnabled())
            wiz.aNext->trigger();
        ASSERT_EQ(wiz.Notebook1->currentIndex(), wpCounts);
    }

    QString ListFile(const TTypeWiz& wiz) const
    {
        QFile file(wiz.TmpName);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        // Read with the local 8-bit encoding the list file is written in.
        return QString::fromLocal8Bit(file.readAll());
    }

    // Holds the worker at the first file it hands on until Release.
    void HoldWorker()
    {
        // The hook runs on the worker thread: it marks arrival and waits up to 20 seconds for
        // Release.
        SetMainTitleHook([this](const QString&) {
            std::unique_lock lock(fMutex);
            fHeld = true;
            fCondition.wait_for(lock, std::chrono::seconds(20), [this] { return fReleased; });
        });
    }
    void Release()
    {
        {
            std::lock_guard lock(fMutex);
            // The flag is set under the lock before the notify, so the waiting predicate always
            // sees it.
            fReleased = true;
        }
        fCondition.notify_all();
    }
    bool Held()
    {
        std::lock_guard lock(fMutex);
        return fHeld;
    }

    // Records what the worker shows in the main window's title.
    void RecordTitles()
    {
        SetMainTitleHook([this](const QString& title) {
            std::lock_guard lock(fMutex);
            fTitles << title;
        });
    }
    QStringList Titles()
    {
        std::lock_guard lock(fMutex);
        return fTitles;
    }

    MappedDrives fDrives {'C'};
    QStringList fTitles;
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fHeld = false;
    bool fReleased = false;
};

TEST_F(TypeWizCountTest, CountsWritesTheListAndCountsAgainAfterBack)
{
    auto wiz = Open(DataType({QStringLiteral("*.tmp")}));
    RecordTitles();
    ToCounts(*wiz);
    // The count may already be over when the page appears.
    EXPECT_TRUE(wiz->Counting() || wiz->btnFinish->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !wiz->Counting(); }));
    // Each file found showed in the main window's title; the end gives the title back.
    const QStringList titles = Titles();
    // Three titles for the three matched files and one empty title that gives the main window's
    // title back.
    ASSERT_EQ(titles.size(), 4);
    EXPECT_TRUE(titles.first().startsWith(QStringLiteral("C:\\data\\")))
        << titles.first().toStdString();
    EXPECT_EQ(titles.last(), QString());

    EXPECT_EQ(wiz->lblTypCount->text(), QStringLiteral("Counting files for \"Data & more\""));
    EXPECT_EQ(wiz->lblTypDirs->text(), QStringLiteral("1 folder was searched"));
    EXPECT_EQ(
        wiz->lblTypDels->text(), QStringLiteral("3 files matched the junk file specifications"));
    EXPECT_EQ(wiz->lblTypActual->text(), QStringLiteral("3 files would be processed"));
    EXPECT_EQ(wiz->lblTypSize->text(),
        QStringLiteral("These files occupy %1  of disk space.").arg(FormatSize(15)));
    EXPECT_TRUE(wiz->btnView->isEnabled());
    EXPECT_FALSE(wiz->btnStop->isEnabled());
    EXPECT_TRUE(wiz->btnFinish->isEnabled());
    EXPECT_TRUE(wiz->btnFinish->isDefault());
    EXPECT_FALSE(wiz->btnNext->isEnabled());
    EXPECT_TRUE(wiz->btnBack->isEnabled());
    EXPECT_TRUE(wiz->btnCancel->isEnabled());
    EXPECT_EQ(ListFile(*wiz),
        QStringLiteral("C:\\data\\a.tmp\r\nC:\\data\\b.tmp\r\nC:\\data\\c.tmp\r\n"));

    // View shows the list file under the type's name.
    int shown = 0;
    wiz->RunModal = [&shown](QDialog& dialog) {
        auto& viewer = dynamic_cast<TFoundForm&>(dialog);
        EXPECT_EQ(viewer.ListBox1->count(), 3);
        EXPECT_TRUE(viewer.windowTitle().contains(QStringLiteral("Data & more")))
            << viewer.windowTitle().toStdString();
        ++shown;
        return int(QDialog::Accepted);
    };
    wiz->btnView->click();
    EXPECT_EQ(shown, 1);

    // Back to the Deletes page, narrow the specification, count again: a fresh list.
    for (int i = 0; i < 3; ++i)
        wiz->aBack->trigger();
    // The item is edited in place, since the wizard reads the list again when it counts.
    wiz->lbDels->item(0)->setText(QStringLiteral("b.tmp"));
    ToCounts(*wiz);
    ASSERT_TRUE(WaitFor([&] { return !wiz->Counting(); }));
    EXPECT_EQ(wiz->lblTypActual->text(), QStringLiteral("1 file would be processed"));
    // b.tmp is empty, hence the wording for no disk space.
    EXPECT_EQ(wiz->lblTypSize->text(), QStringLiteral("This file does not occupy any disk space"));
    EXPECT_EQ(ListFile(*wiz), QStringLiteral("C:\\data\\b.tmp\r\n"));

    const QString listFile = wiz->TmpName;
    // Destroying the wizard deletes its list file.
    wiz.reset();
    EXPECT_FALSE(QFile::exists(listFile));
}

TEST_F(TypeWizCountTest, NothingMatchedLeavesViewDisabled)
{
    auto wiz = Open(DataType({QStringLiteral("*.none")}));
    ToCounts(*wiz);
    ASSERT_TRUE(WaitFor([&] { return !wiz->Counting(); }));
    EXPECT_EQ(
        wiz->lblTypDels->text(), QStringLiteral("No files matched the junk file specifications"));
    // With no match the processed label stays empty and the list file is created but empty.
    EXPECT_EQ(wiz->lblTypActual->text(), QString());
    EXPECT_FALSE(wiz->btnView->isEnabled());
    EXPECT_EQ(ListFile(*wiz), QString());
}

TEST_F(TypeWizCountTest, StopEndsTheCountWithoutNumbers)
{
    HoldWorker();
    auto wiz = Open(DataType({QStringLiteral("*.tmp")}));
    ToCounts(*wiz);
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    EXPECT_TRUE(wiz->Counting());
    // While counting, every navigation button is disabled and only Stop works.
    for (QPushButton* b : {wiz->btnBack, wiz->btnNext, wiz->btnFinish, wiz->btnCancel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(wiz->btnStop->isEnabled());
    // Esc belongs to the disabled Cancel button.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(wiz.get(), &esc);
    // Escape does not end the wizard while counting.
    EXPECT_TRUE(wiz->Counting());

    wiz->btnStop->click();
    // Stop disables itself at once, but the count ends only after the held worker is released.
    EXPECT_FALSE(wiz->btnStop->isEnabled());
    Release();
    ASSERT_TRUE(WaitFor([&] { return !wiz->Counting(); }));
    EXPECT_EQ(wiz->lblTypCount->text(), QStringLiteral("Operation stopped by user"));
    for (QLabel* label : {wiz->lblTypDirs, wiz->lblTypDels, wiz->lblTypRes, wiz->lblTypProts,
             wiz->lblTypActual, wiz->lblTypSize})
        EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
    EXPECT_FALSE(wiz->btnView->isEnabled());
    EXPECT_TRUE(wiz->btnBack->isEnabled());
    EXPECT_TRUE(wiz->btnCancel->isEnabled());
    // The busy cursor is gone once the count has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TypeWizCountTest, ClosingWhileCountingStopsFirstThenCloses)
{
    HoldWorker();
    auto wiz = Open(DataType({QStringLiteral("*.tmp")}));
    wiz->show();
    ToCounts(*wiz);
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    // Closing first stops the count; the wizard stays visible until the worker ends and then
    // closes as rejected.
    wiz->close();
    EXPECT_TRUE(wiz->isVisible());
    EXPECT_FALSE(wiz->btnStop->isEnabled());
    Release();
    ASSERT_TRUE(WaitFor([&] { return !wiz->isVisible(); }));
    EXPECT_FALSE(wiz->Counting());
    EXPECT_EQ(wiz->result(), QDialog::Rejected);
}

TEST_F(TypeWizCountTest, DestroyedWhileCountingLeavesTheWorkerHarmless)
{
    HoldWorker();
    auto wiz = Open(DataType({QStringLiteral("*.tmp")}));
    ToCounts(*wiz);
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    // Destroying the wizard gives the cursor back at once; Release then lets the old worker run to
    // its end.
    wiz.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Release();
    // The worker ends on its own; a new wizard can count at once.
    auto again = Open(DataType({QStringLiteral("a.tmp")}));
    // The new count runs without any title hook.
    SetMainTitleHook({});
    ToCounts(*again);
    ASSERT_TRUE(WaitFor([&] { return !again->Counting(); }));
    EXPECT_EQ(again->lblTypActual->text(), QStringLiteral("1 file would be processed"));
}

TEST_F(TypeWizCountTest, ListFileThatCannotBeCreatedStartsNothing)
{
    auto wiz = Open(DataType({QStringLiteral("*.tmp")}));
    // A plain file where the list's folder should be makes the list file impossible to create.
    QFile blocker(fTemp.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    wiz->TmpName = blocker.fileName() + QStringLiteral("/tidax.$$$.TXT");
    ToCounts(*wiz);
    EXPECT_FALSE(wiz->Counting());
    // Exactly one message is shown and nothing starts; the page stays on counts, so Back leads to
    // the summary.
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages.at(0).startsWith(QStringLiteral("Cannot create file \"")))
        << fMessages.at(0).toStdString();
    EXPECT_TRUE(wiz->btnBack->isEnabled());
    EXPECT_TRUE(wiz->btnCancel->isEnabled());
    EXPECT_FALSE(wiz->btnStop->isEnabled());
    EXPECT_FALSE(wiz->btnView->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    wiz->aBack->trigger();
    EXPECT_EQ(wiz->Notebook1->currentIndex(), wpSummary);
}

} // namespace
