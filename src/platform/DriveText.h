#pragma once

#include <QChar>
#include <QStringList>
#include <QStringView>

// What both drive tables read from a drive letter or a path's text alone.

inline bool IsDriveLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

inline QChar UpperLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// The segments of a path (either separator), empty and "." segments dropped and ".." going up
// one level, never above the root. No link is resolved: the text alone decides.
QStringList CleanSegments(QStringView path);
