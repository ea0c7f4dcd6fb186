#pragma once

#include <QLineEdit>
#include <QString>

// Puts the cleaned form of an edit box's text back into the box, with the caret at the end, when
// cleaning changed it. Setting the text runs the box's change handler again, with the clean
// text; the caller's handler returns when this gives true.
template <typename TCleaner> bool ReplaceWithCleanText(QLineEdit* edit, TCleaner clean)
{
    const QString text = edit->text();
    const QString cleaned = clean(text);
    if (cleaned == text)
        return false;
    edit->setText(cleaned);
    edit->setCursorPosition(int(cleaned.size()));
    return true;
}
