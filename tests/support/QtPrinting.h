#pragma once

#include <QString>

#include <ostream>

// GoogleTest shows a QString in a failure as its text, not as a row of 2-byte objects.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
