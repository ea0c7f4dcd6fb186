/*
 * Tests TSpecForm, the dialog for a file specification to process. Its advice in lblStat and its
 * OK button follow each text in AdviceCases, GetSpec returns the text as typed, and characters
 * that cannot appear in a specification are dropped whether they are typed, inserted or passed to
 * SetSpec.
 */
#include "dialogs/getspecu.h"
#include "support/QtPrinting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct TAdviceCase {
    const char* Typed;
    const char* Advice;
    bool Ok;
};

// OK needs a period and a name part before it; a text ending in a period, or with an extension
// over three characters, is allowed with a note, and an empty advice marks a plain wildcard
// pattern.
const TAdviceCase AdviceCases[] = {
    {"a", "Must enter extension (or period)", false},
    {"Makefile", "Must enter extension (or period)", false},
    {".txt", "Must enter filename", false},
    {"Makefile.", "Note: Only matches files with no extension", true},
    {"index.html", "Note: Extension longer than 3 letters", true},
    {"*.*", "Warning: Matches all files!", true},
    {"a*.b*", "Warning: * in both name and extension", true},
    {"*.tmp", "", true},
    {"~$?.doc", "", true},
    {"readme.txt", "Note: Matches exact filename only", true},
    {"archive.tar.gz", "Note: Matches exact filename only", true},
    // The first character is the period: advised on the name before the last period, refused.
    {".a.txt", "Note: Matches exact filename only", false},
    {"*.ab?d", "Note: Extension longer than 3 letters", true},
};

TEST(SpecForm, OpensEmptyWithoutAdviceAndOk)
{
    TSpecForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tidax 2013 - files to process"));
    // Unlike TNameForm on its specification kind, this form opens with no advice at all.
    EXPECT_EQ(form.lblStat->text(), QString());
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.btnOK->isDefault());
}

TEST(SpecForm, AdviceAndOkFollowTheText)
{
    TSpecForm form;
    for (const TAdviceCase& c : AdviceCases) {
        form.ebSpec->setText(QString::fromUtf8(c.Typed));
        EXPECT_EQ(form.lblStat->text(), QString::fromUtf8(c.Advice)) << c.Typed;
        EXPECT_EQ(form.btnOK->isEnabled(), c.Ok) << c.Typed;
        // GetSpec returns allowed text unchanged.
        EXPECT_EQ(form.GetSpec(), QString::fromUtf8(c.Typed));
    }
}

TEST(SpecForm, RefusedCharactersNeitherTypedNorPastedNorSet)
{
    TSpecForm form;
    // The form is shown and the box focused so that key events reach the line edit as typing.
    form.show();
    form.ebSpec->setFocus();
    // Quote, slash, colon, angle brackets, backslash and bar are each dropped; the star below is
    // allowed as a wildcard.
    for (const QChar c : QStringView(u"\"/:<>\\|")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form.ebSpec, &press);
        EXPECT_EQ(form.ebSpec->text(), QString()) << QString(c).toStdString();
    }
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(form.ebSpec, &star);
    EXPECT_EQ(form.ebSpec->text(), QStringLiteral("*"));

    // Pasted in the middle: cleaned, and the caret goes to the end.
    form.ebSpec->setText(QStringLiteral("xy"));
    form.ebSpec->setCursorPosition(1);
    // Inserting "C:\a.t" at position 1 drops the colon and backslash, so "Ca.t" lands between x
    // and y as "xCa.ty" and the caret goes to the end, 6.
    form.ebSpec->insert(QStringLiteral("C:\\a.t"));
    EXPECT_EQ(form.ebSpec->text(), QStringLiteral("xCa.ty"));
    EXPECT_EQ(form.ebSpec->cursorPosition(), 6);
    EXPECT_EQ(form.lblStat->text(), QStringLiteral("Note: Matches exact filename only"));

    // SetSpec cleans "C:\<old>.bak" to "Cold.bak", a valid exact name, so OK is enabled.
    form.SetSpec(QStringLiteral("C:\\<old>.bak"));
    EXPECT_EQ(form.GetSpec(), QStringLiteral("Cold.bak"));
    EXPECT_TRUE(form.btnOK->isEnabled());
}

} // namespace
