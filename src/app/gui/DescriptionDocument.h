#pragma once

#include "model/Description.h"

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
