#pragma once

#include <QString>
#include <QStringView>

// Locale-aware comparison that ignores letter case, in the user's default locale: the one
// comparison the program uses for type equality, protected full names, its own folder and the
// per-folder duplicate set. Safe to call from any thread.
int CompareTextNoCase(QStringView a, QStringView b);

inline bool SameTextNoCase(QStringView a, QStringView b)
{
    return CompareTextNoCase(a, b) == 0;
}

// Orders texts for std::set / std::map with CompareTextNoCase.
struct TextNoCaseLess {
    bool operator()(const QString& a, const QString& b) const
    {
        return CompareTextNoCase(a, b) < 0;
    }
};
