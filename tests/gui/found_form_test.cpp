/*
 * Tests ListFileLines, which splits a file's bytes into lines according to its byte order mark and
 * line ends. It also tests TFoundForm, the dialog that shows a found-files list. SetData loads the
 * file into ListBox1, titles the dialog after the type name and sets a horizontal extent from the
 * widest item; Done and Escape both end the dialog as accepted. The fixture's Write puts bytes
 * into a file in a temporary folder that lasts for one test.
 */
#include "dialogs/FoundU.h"
#include "platform/TidaxError.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The encoder writes no byte order mark, so the cases prepend the mark bytes themselves.
QByteArray Encoded(QStringEncoder::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

TEST(FoundForm, ListFileLinesByByteOrderMarkAndLineEnds)
{
    const QString accented = QStringLiteral("C:\\caf\u00E9\\a.tmp");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // An ending on the last line adds no empty line, an empty line inside the file is kept, and
    // empty input gives no lines at all.
    const Case cases[] = {
        {"empty file", {}, {}},
        {"CR LF lines, the last one ended", "C:\\a\r\nC:\\b\r\n", {"C:\\a", "C:\\b"}},
        {"LF, CR and a last line without end", "a\nb\rc", {"a", "b", "c"}},
        {"an empty line inside stays", "a\r\n\r\nb", {"a", "", "b"}},
        {"UTF-8 mark", "\xEF\xBB\xBF" + accented.toUtf8() + "\r\n", {accented}},
        {"UTF-16LE mark", "\xFF\xFE" + Encoded(QStringEncoder::Utf16LE, accented + "\r\nx"),
            {accented, "x"}},
        {"UTF-16BE mark", "\xFE\xFF" + Encoded(QStringEncoder::Utf16BE, accented), {accented}},
        {"no mark: the locale's character set", accented.toLocal8Bit(), {accented}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListFileLines(c.bytes), c.lines);
    }
}

class FoundFormTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        // Every call writes the same file name; Truncate replaces what an earlier call wrote.
        const QString path = folder.filePath(QStringLiteral("found.$$$.TXT"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(FoundFormTest, LongItemsGetAHorizontalScrollBarWhereverTheyStand)
{
    // The long path is 3 + 30 + 1 + 60 + 4 = 98 characters, wider than the dialog's list.
    const QString longPath = QStringLiteral("C:\\") + QString(30, u'x') + QStringLiteral("\\")
        + QString(60, u'y') + QStringLiteral(".tmp");
    const QString shortPath = QStringLiteral("C:\\short.tmp");
    // The scrolling extent is the widest item's, not the first's or the last's.
    const struct {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"long item last", {shortPath, longPath}},
        {"long item first", {longPath, shortPath}},
        {"long item among short ones", {shortPath, longPath, shortPath}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFoundForm viewer;
        // The lines are joined and ended with CR LF and encoded in the locale's character set, as
        // the wizard's list file is.
        viewer.SetData(Write((c.lines.join(QStringLiteral("\r\n")) + "\r\n").toLocal8Bit()),
            QStringLiteral("Temp files"));
        EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Files for \"Temp files\""));
        ASSERT_EQ(viewer.ListBox1->count(), c.lines.size());
        EXPECT_EQ(viewer.ListBox1->item(c.lines.indexOf(longPath))->text(), longPath);
        // The extent is the pixel width of the longest path in the list's font, wherever that item
        // stands.
        EXPECT_EQ(viewer.HorizontalExtent(),
            QFontMetrics(viewer.ListBox1->font()).horizontalAdvance(longPath));
        // The viewport has its real width only once the dialog is shown.
        viewer.show();
        EXPECT_GT(viewer.HorizontalExtent(), viewer.ListBox1->viewport()->width());
        // The scroll range must cover at least the overhang, so the end of the long path can be
        // scrolled into view.
        EXPECT_GE(viewer.ListBox1->horizontalScrollBar()->maximum(),
            viewer.HorizontalExtent() - viewer.ListBox1->viewport()->width());
    }
}

TEST_F(FoundFormTest, EmptyFileAndMissingFile)
{
    TFoundForm viewer;
    viewer.SetData(Write({}), QStringLiteral("Nothing"));
    EXPECT_EQ(viewer.ListBox1->count(), 0);
    // With no items the extent is 0, so no horizontal scrolling is offered.
    EXPECT_EQ(viewer.HorizontalExtent(), 0);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Files for \"Nothing\""));

    // A missing file throws TidaxError instead of showing an empty list.
    EXPECT_THROW(
        viewer.SetData(folder.filePath(QStringLiteral("missing.TXT")), QStringLiteral("x")),
        TidaxError);
}

TEST_F(FoundFormTest, DoneAndEscapeBothEndWithOK)
{
    TFoundForm viewer;
    EXPECT_EQ(viewer.btnOK->text(), QStringLiteral("Done"));
    EXPECT_TRUE(viewer.btnOK->isDefault());
    viewer.show();
    // reject is what Escape calls, yet the result is Accepted, the same as Done.
    viewer.reject();
    EXPECT_EQ(viewer.result(), QDialog::Accepted);
    EXPECT_EQ(viewer.minimumSize(), QSize(300, 200));
}

} // namespace
