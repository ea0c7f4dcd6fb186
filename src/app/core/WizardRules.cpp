/*
 * Decides from plain values what the wizard allows. RestrictionsOK judges the date, age and size
 * restrictions of the Deletes page, WizardButtons turns that result, the name and the deletes
 * count into Back, Next and Finish, and the size helpers filter, check and read the digits of the
 * size boxes.
 */
#include "app/core/WizardRules.h"

#include "model/JunkWords.h"

#include <limits>

bool RestrictionsOK(int page, const TRestrictionState& s)
{
    if (page != wpDeletes)
        return true;
    // Date mode with "between" (3) and Date1 equal to Date2 fails; age mode needs a first age, and
    // for a range also a different second age.
    if (s.DateChecked) {
        if (s.DateType < 0)
            return false;
        if (s.DateSelected) {
            if (TakesSecondBound(s.DateType) && s.Date1 == s.Date2)
                return false;
        } else {
            if (!s.AgeSelected || s.Age1 < 0)
                return false;
            if (TakesSecondBound(s.DateType) && (s.Age2 < 0 || s.Age1 == s.Age2))
                return false;
        }
    }
    if (s.SizeChecked) {
        // Size bounds are compared as text, so "007" and "7" count as different bounds.
        if (s.SizeType < 0 || s.SizeUnit < 0 || !IsSizeNumber(s.Size1))
            return false;
        if (TakesSecondBound(s.SizeType) && (!IsSizeNumber(s.Size2) || s.Size1 == s.Size2))
            return false;
    }
    return true;
}

bool IsSizeNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        // The value is at most 2147483647 before each step, so times ten plus nine still fits in
        // qint64; "2147483648" is rejected at its last digit.
        value = value * 10 + (c.unicode() - u'0');
        // Leading zeros keep the value small, so any length of them is fine.
        if (value > std::numeric_limits<qint32>::max())
            return false;
    }
    return true;
}

qint32 SizeValue(const QString& text)
{
    // The text is checked first, so the cast to 32 bits is exact.
    return IsSizeNumber(text) ? qint32(text.toLongLong()) : 0;
}

QString DigitsOnly(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

bool SizeBoxAcceptsKey(QChar c)
{
    // Codes below 32 let Backspace and other control keys through.
    return c.unicode() < 32 || (c >= u'0' && c <= u'9');
}

TWizardButtons WizardButtons(int page, const QString& name, bool restrictionsOK, int deletesCount)
{
    TWizardButtons b;
    // The Counts page allows neither Back, Next nor Finish; the Name page has no Back.
    b.Back = page != wpName && page != wpCounts;
    b.Finish = !name.isEmpty() && restrictionsOK && deletesCount > 0 && page != wpCounts;
    b.Next = page != wpCounts;
    if (page == wpName && name.isEmpty())
        b.Next = false;
    if (page == wpDeletes && (deletesCount == 0 || !restrictionsOK))
        b.Next = false;
    return b;
}

bool IsAllLocalDrivesCaption(const QString& caption)
{
    return caption.startsWith(QStringLiteral("Local drives ("), Qt::CaseSensitive);
}

bool IsBlankFolderText(const QString& text)
{
    // Every character up to code 32 counts as blank, so an empty text is blank too.
    for (const QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString SelectionText(qint32 mode)
{
    // A mode no list entry has shows no selection, where the description reads it as mode 0.
    return mode >= 0 && mode < kModeCount ? ModeCaption(mode) : QString();
}
