/*
 * Tests three small dialogs: the default junk-type picker, the junk-type properties view and the
 * about box. Helpers turn a form's rows and description into plain strings, so the tests can
 * compare them with DefaultJunkTypes and each type's REDisplay. ShowSettled and WrappedHeadings
 * let the size tests check the text as it is laid out at the window's real width. The
 * property-form tests share one settings file, which holds that form's geometry from one instance
 * to the next. The fixture removes that file around each test so no saved size leaks between
 * tests.
 */
#include "common/ApplicationTitle.h"
#include "common/IniFile.h"
#include "common/VersionRecord.h"
#include "common/specialfolders.h"
#include "dialogs/AboutBox.h"
#include "dialogs/defaultu.h"
#include "dialogs/propu.h"
#include "gui/Contrast.h"
#include "model/DefaultTypes.h"
#include "model/Description.h"
#include "platform/TidaxError.h"
#include "support/QtPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Reads column 0 of each top-level row in order, so a test can match the list one to one against
// the names of the defaults.
QStringList RowCaptions(const TDefaultForm& form)
{
    QStringList captions;
    for (int row = 0; row < form.lvDefs->topLevelItemCount(); ++row)
        captions << form.lvDefs->topLevelItem(row)->text(0);
    return captions;
}

// Gives the text the description pane should hold for a type: its rich display reduced to plain
// text.
QString Described(const TJunkFileObj& type)
{
    return PlainText(type.REDisplay());
}

// A type that appears in no default row.
TJunkFileObj OwnType()
{
    return TJunkFileObj(QStringLiteral("Editor backups"), true, 2, QStringLiteral("C:\\Work"),
        QStringLiteral("*.bak\r\n*.~*"), QStringLiteral("keep.bak"), 0);
}

// Lines of the shown description that wrapped although they are no indented value (headings
// and sentences), as the view lays them out at its current width.
QStringList WrappedHeadings(QTextEdit& view)
{
    // The result is unused. The call makes the document lay itself out, so each block's line count
    // below reflects the view's current width.
    view.document()->documentLayout()->documentSize();
    QStringList wrapped;
    // Blocks starting with a tab are indented values and may wrap. Only other blocks count, so a
    // heading laid out on two lines is reported once, with its full text.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        if (!block.text().startsWith(u'\t') && block.layout()->lineCount() > 1)
            wrapped << block.text();
    return wrapped;
}

// Shows the window offscreen and lets its layout settle.
void ShowSettled(QWidget& window)
{
    window.show();
    // Pending layout and resize events run here, so sizes read afterwards are the ones the shown
    // window settled on.
    QApplication::processEvents();
}

void PressEscape(QWidget& widget)
{
    // sendEvent delivers the press straight to the widget without the event loop. The tests then
    // read the dialog's result: rejected for the picker, accepted for the properties view and the
    // about box.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

TEST(DefaultForm, OpensOnTheFirstDefaultWithItsDescription)
{
    const QList<TJunkFileObj> defaults = DefaultJunkTypes(false);
    // At least three defaults are needed because other tests select row 2.
    ASSERT_GE(defaults.size(), 3);
    // The argument is the Recycle bin verdict; false gives the defaults that move files to the
    // bin, as the verdict test below checks.
    TDefaultForm form(false);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tidax 2013 - Default junk file types"));
    EXPECT_EQ(form.lvDefs->headerItem()->text(0), QStringLiteral("Type"));
    EXPECT_FALSE(form.lvDefs->header()->sectionsClickable());
    QStringList names;
    for (const TJunkFileObj& type : defaults)
        names << type.TypName();
    EXPECT_EQ(RowCaptions(form), names);
    // No row carries a check box.
    EXPECT_FALSE(form.lvDefs->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());

    ASSERT_EQ(form.lvDefs->selectedItems().size(), 1);
    EXPECT_EQ(form.lvDefs->selectedItems().first(), form.lvDefs->topLevelItem(0));
    EXPECT_EQ(form.reProps->toPlainText(), Described(defaults[0]));
    EXPECT_TRUE(form.reProps->isReadOnly());
    EXPECT_TRUE(form.btnOK->isEnabled());
    // GetTheObj hands out the type of the selected row, so opening the form already selects row 0.
    EXPECT_TRUE(form.GetTheObj().SameAs(defaults[0]));
}

// The design size is the least: the description pane grows until no default type's heading
// wraps and the first description shows whole.
TEST(DefaultForm, DescriptionPaneFitsItsText)
{
    TDefaultForm form(false);
    ShowSettled(form);
    // 434 by 272 is the design size; the window may only grow beyond it.
    EXPECT_GE(form.width(), 434);
    EXPECT_GE(form.height(), 272);
    // A maximum of 0 means the vertical scroll bar has nothing to scroll, so the whole text is
    // visible.
    EXPECT_EQ(form.reProps->verticalScrollBar()->maximum(), 0) << "the last line is not cut";
    for (int row = 0; row < form.lvDefs->topLevelItemCount(); ++row) {
        // Changing the current row swaps the description, so every default's text is checked at
        // the one window width.
        form.lvDefs->setCurrentItem(form.lvDefs->topLevelItem(row));
        EXPECT_EQ(WrappedHeadings(*form.reProps), QStringList())
            << form.lvDefs->topLevelItem(row)->text(0).toStdString();
    }
}

TEST(DefaultForm, RecycleBinVerdictDecidesTheDefaultsMethod)
{
    // Each case gives the verdict passed to the form, the Backtype every row must then carry and a
    // phrase its description must contain.
    struct TCase {
        bool RecycleProblem;
        qint32 Backtype;
        const char* Phrase;
    };
    // Verdict false expects Backtype 0 and the Recycle bin; verdict true expects Backtype 1 and a
    // holding folder.
    const TCase cases[] = {
        {false, 0, "moving them to the Recycle bin"},
        {true, 1, "backing them up to a holding folder"},
    };
    for (const TCase& c : cases) {
        TDefaultForm form(c.RecycleProblem);
        ASSERT_GT(form.lvDefs->topLevelItemCount(), 0);
        for (int row = 0; row < form.lvDefs->topLevelItemCount(); ++row) {
            form.lvDefs->setCurrentItem(form.lvDefs->topLevelItem(row));
            // The Internet cache, where the host has one, is always deleted permanently.
            if (form.GetTheObj().TypName() == QLatin1String("Internet Explorer cache")) {
                EXPECT_EQ(form.GetTheObj().Backtype(), 2) << c.RecycleProblem;
                continue;
            }
            EXPECT_EQ(form.GetTheObj().Backtype(), c.Backtype) << c.RecycleProblem << row;
            EXPECT_TRUE(form.reProps->toPlainText().contains(QLatin1String(c.Phrase)))
                << c.RecycleProblem << row;
        }
    }
}

TEST(DefaultForm, SelectionDrivesOkAndDescription)
{
    const QList<TJunkFileObj> defaults = DefaultJunkTypes(false);
    TDefaultForm form(false);

    form.lvDefs->setCurrentItem(form.lvDefs->topLevelItem(2));
    EXPECT_EQ(form.reProps->toPlainText(), Described(defaults[2]));
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.GetTheObj().SameAs(defaults[2]));

    // Nothing selected: OK goes off, the description stays, and there is nothing to hand out.
    form.lvDefs->clearSelection();
    // Clearing the selection turns OK off but keeps the last description. GetTheObj then has no
    // row and throws TidaxError.
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_EQ(form.reProps->toPlainText(), Described(defaults[2]));
    EXPECT_THROW(form.GetTheObj(), TidaxError);

    form.lvDefs->setCurrentItem(form.lvDefs->topLevelItem(1));
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_EQ(form.reProps->toPlainText(), Described(defaults[1]));
}

TEST(DefaultForm, OkAcceptsCancelAndEscapeReject)
{
    TDefaultForm chosen(false);
    chosen.btnOK->click();
    EXPECT_EQ(chosen.result(), QDialog::Accepted);

    TDefaultForm cancelled(false);
    cancelled.btnCancel->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);

    TDefaultForm escaped(false);
    // The result is set to Accepted first. A dialog starts rejected, so only this shows that
    // Escape really set Rejected.
    escaped.setResult(QDialog::Accepted);
    PressEscape(escaped);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

TEST(DefaultForm, ChosenTypeIsAnIndependentCopy)
{
    TDefaultForm form(false);
    // The original is taken before the caller changes anything.
    const TJunkFileObj original = form.GetTheObj();

    TJunkFileObj taken = form.GetTheObj();
    taken.SetTypName(QStringLiteral("Renamed by the caller"));
    taken.SetBacktype(2);
    taken.SetIsChecked(false);

    // A fresh copy that still matches the original, and an unchanged row caption, show the
    // caller's edits never reached the form's own type.
    const TJunkFileObj again = form.GetTheObj();
    EXPECT_TRUE(again.SameAs(original));
    EXPECT_EQ(again.TypName(), original.TypName());
    EXPECT_TRUE(again.IsChecked());
    EXPECT_EQ(form.lvDefs->topLevelItem(0)->text(0), original.TypName());
}

class PropFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder must exist before the settings file inside it is used. Removing the file
        // means each test starts with no saved size or place.
        ASSERT_TRUE(EnsureDataFolder());
        QFile::remove(SettingsFilePath());
    }
    void TearDown() override { QFile::remove(SettingsFilePath()); }
};

TEST_F(PropFormTest, ShowsTheDescriptionAndKeepsNothingTyped)
{
    const TJunkFileObj type = OwnType();
    const TJunkFileObj before = type;
    {
        TPropForm form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tidax 2013 - junk file type properties"));
        form.SetFromObj(type);
        EXPECT_EQ(form.reProps->toPlainText(), Described(type));
        // The user may type into the view.
        EXPECT_FALSE(form.reProps->isReadOnly());
        form.reProps->moveCursor(QTextCursor::End);
        form.reProps->insertPlainText(QStringLiteral("my note"));
        form.btnOK->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Text typed into the view before OK leaves the caller's type untouched.
    EXPECT_TRUE(type.SameAs(before));
    EXPECT_EQ(type.TypName(), before.TypName());

    TPropForm again;
    again.SetFromObj(type);
    // A new form shows only the type's own description, without the typed note.
    EXPECT_EQ(again.reProps->toPlainText(), Described(type));
}

// The first time, the view opens as large as its text needs, centred; once the user has sized
// it, that size wins.
TEST_F(PropFormTest, OpensSizedToItsTextUntilTheUserSizesIt)
{
    TJunkFileObj type = OwnType();
    // A long name makes the heading wider than the design width, so the form must grow past 305 to
    // avoid wrapping it.
    type.SetTypName(QStringLiteral("Thirty-two characters long name"));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TPropForm form;
        form.SetFromObj(type);
        ShowSettled(form);
        EXPECT_GT(form.width(), 305);
        EXPECT_GE(form.height(), 219);
        // With no saved geometry, the form is centred on the primary screen's available area.
        EXPECT_EQ(form.geometry().center(), work.center());
        EXPECT_EQ(WrappedHeadings(*form.reProps), QStringList());
        EXPECT_EQ(form.reProps->verticalScrollBar()->maximum(), 0);
        // The next form opens with this rectangle, so the geometry is saved when the form is
        // destroyed.
        form.setGeometry(40, 30, 330, 250);
    }
    TPropForm again;
    again.SetFromObj(type);
    EXPECT_EQ(again.geometry(), QRect(40, 30, 330, 250));
}

TEST_F(PropFormTest, EscapeClosesWithOk)
{
    TPropForm form;
    form.SetFromObj(OwnType());
    PressEscape(form);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PropFormTest, OpensCentredFirstThenWhereAndAsLargeAsItWasClosed)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TPropForm form;
        // Design size 305 by 219, centred. For example, on a 1920 by 1040 area at the origin this
        // gives x = (1920 - 305) / 2 = 807 and y = (1040 - 219) / 2 = 410.
        EXPECT_EQ(form.geometry(),
            QRect(work.x() + (work.width() - 305) / 2, work.y() + (work.height() - 219) / 2, 305,
                219));
        form.setGeometry(60, 50, 420, 330);
    }
    // The right edge is stored, not the width: 60 + 420 = 480.
    EXPECT_EQ(TIniFile(SettingsFilePath())
                  .ReadInteger(QStringLiteral("PropForm Settings"), QStringLiteral("Right"), 0),
        480);
    TPropForm again;
    EXPECT_EQ(again.geometry(), QRect(60, 50, 420, 330));
}

TEST(AboutBox, VersionLineFollowsItsTable)
{
    struct TCase {
        const char* Version;
        bool PreRelease;
        const char* Line;
    };
    const TCase cases[] = {
        {"1.0.0.12", false, "Tidax 2013 - version 1.0.0.12"},
        {"1.0.0.12", true, "Tidax 2013 - beta version 1.0.0.12"},
        {"", false, "Tidax 2013"},
        {"", true, "Tidax 2013 beta"},
    };
    for (const TCase& c : cases) {
        // A version is its text plus a pre-release flag. An empty text drops the "version" part of
        // the line, and the flag adds "beta".
        const TProgramVersion version {QString::fromLatin1(c.Version), c.PreRelease};
        EXPECT_EQ(
            AboutVersionLine(QStringLiteral("Tidax 2013"), version), QString::fromLatin1(c.Line))
            << c.Version << c.PreRelease;

        TAboutForm form(version);
        EXPECT_EQ(form.lblVersion->text(), QString::fromLatin1(c.Line));
        const QColor shown = form.lblVersion->palette().color(QPalette::WindowText);
        // The line counts as red when its hue is 0 and its saturation is above half. That must
        // hold exactly for pre-releases.
        EXPECT_EQ(shown.hsvHue() == 0 && shown.hsvSaturation() > 128, c.PreRelease)
            << c.Version << c.PreRelease << ": red for a pre-release";
    }
}

// The pre-release line is red, in a shade that stays legible on light and dark palettes.
TEST(AboutBox, RedVersionLineStaysLegible)
{
    const QPalette original = QApplication::palette();
    // Two light and two dark window colours, each paired below with black or white text by
    // lightness, as a coherent palette would be.
    for (const QColor& window : {QColor(Qt::white), QColor(0xef, 0xef, 0xef),
             QColor(0x2a, 0x2e, 0x32), QColor(Qt::black)}) {
        SCOPED_TRACE(window.name().toStdString());
        QPalette colours = original;
        colours.setColor(QPalette::Window, window);
        colours.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(colours);
        TAboutForm form(TProgramVersion {QStringLiteral("1.0.0.12"), true});
        const QPalette shown = form.lblVersion->palette();
        const QColor red = shown.color(QPalette::WindowText);
        EXPECT_EQ(red.hsvHue(), 0);
        // 4.5 to 1 is the WCAG minimum contrast for normal text, checked against the window colour
        // the label actually shows.
        EXPECT_GE(ContrastRatio(red, shown.color(QPalette::Window)), 4.5);
    }
    // The application palette is global, so it is put back for later tests.
    QApplication::setPalette(original);
}

TEST(AboutBox, ShortensTheApplicationTitleForTheRestOfTheRun)
{
    // A long title with a platform list and an architecture suffix, which the about box shortens.
    TApplicationTitle::Set(QStringLiteral("Tidax 2013 for Windows XP/Vista/ 7 (x64)"));
    {
        TAboutForm form(TProgramVersion {QStringLiteral("2.1.0.7"), false});
        EXPECT_EQ(form.windowTitle(), QStringLiteral("About Tidax 2013 (x64)"));
        // The line is built from the new title, not the long one.
        EXPECT_EQ(form.lblVersion->text(), QStringLiteral("Tidax 2013 - version 2.1.0.7"));
        EXPECT_EQ(form.lblBuilt->text(), QStringLiteral("Built on: September 9th, 2012"));
        EXPECT_TRUE(form.lblCopyright->text().startsWith(QLatin1String("Copyright")));
        // OK is the cancel button too.
        PressEscape(form);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The shortened title remains after the form is gone, so later windows use it too.
    EXPECT_EQ(TApplicationTitle::Text(), QStringLiteral("Tidax 2013"));
}

TEST(AboutBox, ShowsTheVersionRecordEmbeddedInTheProgram)
{
    // Referenced so that this test program carries the build's record, as the program does.
    (void)OwnVersionRecord();
    // The program's version must equal the text and pre-release flag the build defined as macros.
    EXPECT_EQ(ProgramVersion().Text, QStringLiteral(TIDAX_VERSION_TEXT));
    EXPECT_EQ(ProgramVersion().PreRelease, bool(TIDAX_PRERELEASE));

    TAboutForm form;
    EXPECT_EQ(
        form.lblVersion->text(), AboutVersionLine(QStringLiteral("Tidax 2013"), ProgramVersion()));
}

TEST(AboutBox, LogoIsDrawnInTheMiddleOfItsPicture)
{
    // An empty version is enough here; only the picture is checked.
    TAboutForm form(TProgramVersion {});
    const QPixmap logo = form.img1->pixmap();
    ASSERT_FALSE(logo.isNull());
    const QImage image = logo.toImage();
    // An opaque centre pixel shows the logo is drawn in the middle of its pixmap, not at an edge.
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    EXPECT_EQ(form.img1->alignment(), Qt::AlignCenter);

    // The same picture serves as window icon, down to the smallest size.
    const QImage icon = TidaxLogoIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(qAlpha(icon.pixel(8, 8)), 255);
}

} // namespace
