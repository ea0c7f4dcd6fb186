#pragma once

#include <QColor>

// Text colours that stay legible on any palette, light or dark, measured the way the WCAG
// guidelines measure them.

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The colour itself when it keeps `minimum` against the background; otherwise the nearest
// lighter (on a dark background) or darker (on a light one) shade of it that does.
QColor ReadableOn(const QColor& colour, const QColor& background, double minimum = 4.5);

// A colour between text and background (0 the text, 1 the background), for secondary text.
QColor Blend(const QColor& text, const QColor& background, double towardBackground);
