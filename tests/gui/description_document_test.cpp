/*
 * Checks that WriteDescription turns the styled runs of a TDescription into a QTextDocument,
 * replacing whatever the document held. Each style must keep its own weight, slant, underline and
 * the run's point size, each run must end with its line breaks, and the document's font family
 * must stay unchanged. A wrapped value line must keep its further lines under the text after its
 * tab. REDisplay must fill a QTextEdit, read-only, with the plain text of a type's description and
 * put the caret at the start. FormatAt is the shared probe: it finds a word and reads the format
 * one character into it.
 */
#include "gui/DescriptionDocument.h"
#include "model/norvikObjs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The character format at the first character of the given text in the document.
QTextCharFormat FormatAt(QTextDocument& document, const QString& text)
{
    const QTextCursor found = document.find(text);
    // The streamed text names the word that was not found, so a failing case says which one.
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor cursor(&document);
    // QTextCursor::charFormat gives the format of the character before the cursor, so one past the
    // match start reads the first character of the match itself rather than the one before it.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

TEST(DescriptionDocument, RunsLandWithTheirStylesSizesAndLineBreaks)
{
    TDescription description;
    // The last field counts the line breaks after a run: " (on)" with 2 ends the title line and
    // leaves one empty line, and runs with 0 run on into the next run.
    description.Runs = {
        {TRunStyle::Title, 14, "Type: ", 0},
        {TRunStyle::Name, 14, "Logs", 0},
        {TRunStyle::Title, 14, " (on)", 2},
        {TRunStyle::Heading, 12, "Heading", 1},
        {TRunStyle::Plain, 10, "\tplain", 0},
        {TRunStyle::Value, 10, "value", 1},
    };
    QTextDocument document;
    // A named default family lets the loop check that runs never set their own family, and the old
    // text shows that the content is replaced, not appended to.
    document.setDefaultFont(QFont(QStringLiteral("Serif")));
    document.setPlainText(QStringLiteral("old content"));

    WriteDescription(document, description);

    // Traced: "Type: ", "Logs" and " (on)" join on one line, its 2 breaks give "\n\n", and the
    // breaks of 1, 0 and 1 after the other runs give the rest.
    EXPECT_EQ(document.toPlainText(), "Type: Logs (on)\n\nHeading\n\tplainvalue\n");
    struct Case {
        const char* Text;
        bool Bold;
        bool Italic;
        bool Underline;
        double Size;
    };
    // Title is bold, Name bold and underlined, Heading italic, Plain unstyled and Value bold, each
    // at its run's size.
    const Case cases[] = {
        {"Type", true, false, false, 14},
        {"Logs", true, false, true, 14},
        {"Heading", false, true, false, 12},
        {"plain", false, false, false, 10},
        {"value", true, false, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QTextCharFormat format = FormatAt(document, c.Text);
        // Any weight at or above Bold counts as bold.
        EXPECT_EQ(format.fontWeight() >= QFont::Bold, c.Bold);
        EXPECT_EQ(format.fontItalic(), c.Italic);
        EXPECT_EQ(format.fontUnderline(), c.Underline);
        EXPECT_FALSE(format.fontStrikeOut());
        EXPECT_EQ(format.fontPointSize(), c.Size);
        // The face stays the document's own.
        EXPECT_FALSE(format.hasProperty(QTextFormat::FontFamilies));
    }
    // A line break takes the size of its run: the empty line after the title is as tall.
    EXPECT_EQ(document.findBlockByNumber(1).charFormat().fontPointSize(), 14);
}

TEST(DescriptionDocument, WrappedValueLineStaysUnderItsValue)
{
    TDescription description;
    description.Runs = {
        {TRunStyle::Heading, 12, "Clean up matching files by:", 1},
        {TRunStyle::Plain, 10, "\tmoving them to the Recycle bin and further words to wrap", 1},
    };
    QTextDocument document;
    WriteDescription(document, description);
    // One tab stop plus 120 pixels is narrow enough that the long value line must wrap.
    document.setTextWidth(document.defaultTextOption().tabStopDistance() + 120);
    // QTextDocument::size forces layout, so the block layouts have lines to inspect.
    document.size(); // lays the text out

    const QTextBlock heading = document.findBlockByNumber(0);
    const QTextBlock value = document.findBlockByNumber(1);
    // The checks below only mean something if the value wrapped.
    ASSERT_GT(value.layout()->lineCount(), 1);
    const QTextLine first = value.layout()->lineAt(0);
    // The tab still starts at the left edge, with the heading; the value's further lines begin
    // where its text begins.
    EXPECT_EQ(first.x(), heading.layout()->lineAt(0).x());
    // cursorToX(1) is the x just after the tab, so the second line must start exactly where the
    // text after the tab starts on the first line.
    EXPECT_EQ(value.layout()->lineAt(1).x(), first.x() + first.cursorToX(1));
}

TEST(DescriptionDocument, ViewIsReadOnlyReplacedAndCaretAtStart)
{
    QTextEdit view;
    // Earlier text and a caret at the end show that REDisplay replaces the content and moves the
    // caret back to 0.
    view.setPlainText(QStringLiteral("something else\nentirely"));
    view.moveCursor(QTextCursor::End);
    TJunkFileObj type;
    type.SetTypName(QStringLiteral("Mine"));
    type.SetDeletes({QStringLiteral("*.tmp")});

    REDisplay(view, type);

    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.toPlainText(), PlainText(type.REDisplay()));
    EXPECT_EQ(view.textCursor().position(), 0);
}

} // namespace
