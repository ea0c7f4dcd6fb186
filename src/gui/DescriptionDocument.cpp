/*
 * Writes a description's runs into a text document, then gives tab-led lines a hanging indent.
 * REDisplay puts the result in a view, and DescriptionViewSize lays it out on a copy to measure
 * its unwrapped width and the height at that width.
 */
#include "gui/DescriptionDocument.h"

#include "model/norvikObjs.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>

#include <memory>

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
    // The clear stays outside the block; the whole rewrite, indents included, is one edit
    // operation.
    cursor.beginEditBlock();
    for (const TDescriptionRun& run : description.Runs) {
        const QTextCharFormat format = FormatOf(run);
        // Setting the cursor's format as well as the insert's lets the blocks the run breaks into
        // carry the same style.
        cursor.setCharFormat(format);
        cursor.insertText(run.Text, format);
        // LineBreaks is the count of new blocks after the run; zero lets the next run go on in the
        // same line.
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
        // With margin tabStop and indent minus tabStop, the first line starts at the edge and the
        // tab carries it to tabStop, where wrapped lines also begin.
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

QSize DescriptionViewSize(const QTextEdit& view, const TDescription& description)
{
    // A copy is measured so the view's own content and layout stay untouched, with the view's
    // default font set on it.
    std::unique_ptr<QTextDocument> document(view.document()->clone());
    document->setDefaultFont(view.document()->defaultFont());
    WriteDescription(*document, description);
    // Unwrapped, every block is one line at its natural width.
    document->setTextWidth(-1);
    // Asked for so that the layout runs and every block's lines exist before they are read.
    document->documentLayout()->documentSize();
    qreal widest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QTextBlockFormat format = block.blockFormat();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            widest = qMax(widest,
                format.leftMargin() + format.textIndent() + layout->lineAt(i).naturalTextWidth());
    }
    // Both document margins plus one spare pixel beyond the rounded-up width.
    const int textWidth = qCeil(widest + 2 * document->documentMargin()) + 1;
    document->setTextWidth(textWidth);
    const int textHeight = qCeil(document->documentLayout()->documentSize().height());
    const int frame = 2 * view.frameWidth();
    // The scroll bar's width is always added, whether or not it ends up shown.
    const int scrollBar = view.verticalScrollBar()->sizeHint().width();
    return {textWidth + frame + scrollBar, textHeight + frame};
}
