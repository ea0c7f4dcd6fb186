#include "platform/TextCompare.h"

#include <QCollator>

namespace {

// QCollator is reentrant but not thread-safe: every thread gets its own.
QCollator& ThreadCollator()
{
    thread_local QCollator collator = [] {
        QCollator c {QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int CompareTextNoCase(QStringView a, QStringView b)
{
    const int result = ThreadCollator().compare(a, b);
    if (result != 0)
        return result;
    // The collator may call texts equal that differ in more than case (ignorable characters);
    // only a difference of letter case may make two texts the same.
    return a.compare(b, Qt::CaseInsensitive);
}
