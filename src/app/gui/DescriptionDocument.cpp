#include "app/gui/DescriptionDocument.h"

#include "model/norvikObjs.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QTextCharFormat FormatOf(const TDescriptionRun& run)
{
    // Only the style and size are set, so the face comes from the document.
    QTextCharFormat format;
    format.setFontWeight(run.Bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.Italic());
    format.setFontUnderline(run.Underline());
    format.setFontStrikeOut(false);
    format.setFontPointSize(run.PointSize);
    return format;
}

} // namespace

void WriteDescription(QTextDocument& document, const TDescription& description)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TDescriptionRun& run : description.Runs) {
        const QTextCharFormat format = FormatOf(run);
        cursor.setCharFormat(format);
        cursor.insertText(run.Text, format);
        for (int i = 0; i < run.LineBreaks; ++i)
            cursor.insertBlock(QTextBlockFormat(), format);
    }
    // A value line starts with a tab; when it wraps, its further lines stay under the value
    // rather than falling back to the left edge.
    const qreal tabStop = document.defaultTextOption().tabStopDistance();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().startsWith(u'\t'))
            continue;
        QTextBlockFormat hanging = block.blockFormat();
        hanging.setLeftMargin(tabStop);
        hanging.setTextIndent(-tabStop);
        QTextCursor(block).setBlockFormat(hanging);
    }
    cursor.endEditBlock();
}

void REDisplay(QTextEdit& vRE, const TDescription& description)
{
    vRE.setReadOnly(true);
    WriteDescription(*vRE.document(), description);
    vRE.moveCursor(QTextCursor::Start);
}

void REDisplay(QTextEdit& vRE, const TJunkFileObj& type)
{
    REDisplay(vRE, type.REDisplay());
}
