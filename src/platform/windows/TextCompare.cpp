#include "platform/TextCompare.h"

#include "Win32.h"

// The system's own comparison, as the program has always made it: CompareStringEx in the user's
// locale with NORM_IGNORECASE. It keeps no state, so every thread may call it.

int CompareTextNoCase(QStringView a, QStringView b)
{
    const int result = CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE,
        reinterpret_cast<const wchar_t*>(a.utf16()), int(a.size()),
        reinterpret_cast<const wchar_t*>(b.utf16()), int(b.size()), nullptr, nullptr, 0);
    if (result == 0)
        return a.compare(b, Qt::CaseInsensitive);
    if (result != CSTR_EQUAL)
        return result == CSTR_LESS_THAN ? -1 : 1;
    // Texts the locale calls equal that differ in more than case (ignorable characters) are
    // still two texts; only a difference of letter case may make them the same.
    return a.compare(b, Qt::CaseInsensitive);
}
