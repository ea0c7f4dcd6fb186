#pragma once

#include "model/Description.h"

#include <QSize>

class QTextDocument;
class QTextEdit;
class TJunkFileObj;

// Replaces the document's content with the description's runs, each in its style and size; the
// font face stays the document's own.
void WriteDescription(QTextDocument& document, const TDescription& description);

// Shows the type's description in a rich-text view: read-only, the old content replaced, the
// caret back at the start.
void REDisplay(QTextEdit& vRE, const TJunkFileObj& type);
void REDisplay(QTextEdit& vRE, const TDescription& description);

// The size the view needs to show the description with no line wrapped and none hidden: its
// widest line and the height of all lines at that width, with the view's frame and its vertical
// scroll bar. Callers keep it within the screen; what does not fit then wraps or scrolls.
QSize DescriptionViewSize(const QTextEdit& view, const TDescription& description);
