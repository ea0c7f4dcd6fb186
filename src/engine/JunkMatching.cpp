#include "engine/JunkMatching.h"

#include "engine/pmatchu.h"
#include "model/JunkWords.h"
#include "platform/DirectorySearch.h"
#include "platform/TextCompare.h"

#include <cmath>
#include <optional>

namespace {

// The short-name lookup works in a buffer of this many code units, the terminating zero included.
constexpr qsizetype kMaxPath = 260;

// The day the file was last written, local time; nothing when the time cannot be converted.
std::optional<TDateTime> FileDay(const TFindData& TD)
{
    const std::optional<TDateTime> local = LocalDateTimeFromFileTime(TD.ftLastWriteTime);
    if (!local || !std::isfinite(*local))
        return std::nullopt;
    // The platform's date-times count the time of day upward from the start of the day, also
    // before 1900, so the day is the floor.
    return std::floor(*local);
}

// Lower bound inclusive, upper bound exclusive, in every restriction.
template <typename T> bool PassesComparison(qint32 comparison, T value, T low, T high)
{
    switch (comparison) {
    case 0:
        return value == low;
    case 1:
        return value < low;
    case 2:
        return value >= low;
    case 3:
        return low <= value && value < high;
    case 4:
        return value < low || value >= high;
    default:
        return false;
    }
}

bool PassesDate(const TJunkFileObj& TJ, TDateTime day)
{
    const TDateTime d1 = TJ.DateData1();
    // Within a hundredth of a day: the bound is a whole day unless a data file gave it a time of
    // day, and then no file day is "exactly" it.
    if (TJ.DateRestrictType() == 0)
        return std::fabs(day - d1) < 0.01;
    return PassesComparison(TJ.DateRestrictType(), day, d1, TJ.DateData2());
}

bool PassesAge(const TJunkFileObj& TJ, TDateTime day, TDateTime today)
{
    const qint32 comparison = TJ.AgeRestrictType();
    if (comparison < 0 || comparison > 4)
        return false;
    const TDateTime l1 = AgeLimitDate(today, TJ.AgeData1());
    if (comparison < 3)
        return PassesComparison(comparison, day, l1, l1);
    // The older limit L2 is the lower bound, L1 the upper one.
    const TDateTime l2 = AgeLimitDate(today, TJ.AgeData2());
    return PassesComparison(comparison, day, l2, l1);
}

bool PassesSize(const TJunkFileObj& TJ, const TFindData& TD)
{
    // A unit outside the table has no multiplier: such a restriction excludes every file.
    const std::optional<qint64> perUnit = UnitBytes(TJ.SizeUnit());
    if (!perUnit)
        return false;
    const qint64 size = qint64((quint64(TD.nFileSizeHigh()) << 32) | quint64(TD.nFileSizeLow()));
    const qint64 v1 = qint64(TJ.SizeData1()) * *perUnit;
    const qint64 v2 = qint64(TJ.SizeData2()) * *perUnit;
    return PassesComparison(TJ.SizeRestrictType(), size, v1, v2);
}

// The file-name part of a path: the text after its last backslash or colon.
QString FileNamePart(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == u'\\' || path.at(i) == u':')
            return path.mid(i + 1);
    return path;
}

} // namespace

TDateTime AgeLimitDate(TDateTime today, qint32 period)
{
    switch (period) {
    case 0:
        return today - 1;
    case 1:
        return today - 3;
    case 2:
        return today - 7;
    default:
        break;
    }
    int months = 0;
    switch (period) {
    case 3:
        months = 1;
        break;
    case 4:
        months = 3;
        break;
    case 5:
        months = 6;
        break;
    case 6:
        months = 12;
        break;
    default:
        return today;
    }
    const QDate date = DateFromDateTime(today);
    if (!date.isValid())
        return today;
    // QDate keeps the day of the month and, where the target month is shorter, takes its last day.
    return DateTimeFromDate(date.addMonths(-months));
}

bool MatchRestrictOn(const TJunkFileObj& TJ, const TFindData& TD, TDateTime today)
{
    if (TJ.DateRestrict() || TJ.AgeRestrict()) {
        // A time that cannot be converted leaves both date tests unapplied.
        if (const std::optional<TDateTime> day = FileDay(TD)) {
            if (TJ.DateRestrict() && !PassesDate(TJ, *day))
                return false;
            if (TJ.AgeRestrict() && !PassesAge(TJ, *day, today))
                return false;
        }
    }
    if (TJ.SizeRestrict() && !PassesSize(TJ, TD))
        return false;
    return true;
}

bool TJunkFileObj::MatchRestrict(const TFindData& TD) const
{
    // Today is read anew at every call (a long search may run past midnight), but only when the
    // age test needs it: asking the clock per file is most of a plain search's matching cost.
    return MatchRestrictOn(*this, TD, fAgeRestrict ? TodayAsDateTime() : 0.0);
}

bool TJunkFileObj::MatchProts(const QString& sD, const QString& sN) const
{
    if (fProts.isEmpty())
        return false;
    const QString fullPath = sD + u'\\' + sN;
    // A path that does not fit the lookup buffer keeps its long name as its short name.
    QString shortName = sN;
    if (fullPath.size() < kMaxPath) {
        const QString found = FileNamePart(ShortPathName(fullPath));
        if (!found.isEmpty())
            shortName = found;
    }
    const bool hasShortName = shortName != sN;
    const QString shortPath = hasShortName ? sD + u'\\' + shortName : fullPath;

    for (const QString& entry : fProts) {
        if (entry.indexOf(u':') == 1) {
            if (SameTextNoCase(entry, fullPath)
                || (hasShortName && SameTextNoCase(entry, shortPath)))
                return true;
        } else if (MatchPattern(sN, entry) || (hasShortName && MatchPattern(shortName, entry))) {
            return true;
        }
    }
    return false;
}
