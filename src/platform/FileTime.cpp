/*
 * Converts between host times, 100 ns file-time ticks since 1601, and the program's day-count
 * date-times. The day count is measured from 30 December 1899 in local time.
 */
#include "platform/FileTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr qint64 kSecondsFrom1601To1970 = 11644473600LL;
constexpr qint64 kTicksPerSecond = 10000000LL;
const QDate kDateTimeEpoch(1899, 12, 30);

} // namespace

qint64 FileTimeFromUnix(qint64 seconds, qint64 nanoseconds)
{
    // For the Unix epoch (0 s, 0 ns) this gives 11644473600 × 10⁷ ticks; nanoseconds below 100 are
    // dropped.
    return (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
}

std::optional<TDateTime> LocalDateTimeFromFileTime(qint64 fileTime)
{
    if (fileTime < 0)
        return std::nullopt;
    // Ticks divided by 10000 give milliseconds since 1601; the 1601–1970 gap is then taken off.
    const qint64 unixMs = fileTime / 10000 - kSecondsFrom1601To1970 * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(unixMs, QTimeZone::systemTimeZone());
    if (!local.isValid())
        return std::nullopt;
    const QDate date = local.date();
    const QTime time = local.time();
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    return double(kDateTimeEpoch.daysTo(date)) + fraction;
}

TDateTime DateTimeFromDate(QDate date)
{
    return double(kDateTimeEpoch.daysTo(date));
}

QDate DateFromDateTime(TDateTime value)
{
    // Rejects NaN, infinities and magnitudes over three million days before addDays sees them.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    return kDateTimeEpoch.addDays(qint64(std::trunc(value)));
}

TDateTime TodayAsDateTime()
{
    return DateTimeFromDate(QDate::currentDate());
}
