#pragma once

#include <QDate>
#include <QtGlobal>

#include <optional>

// A date-time as the program stores it: days since 30 December 1899, local time, the fraction
// being the time of day.
using TDateTime = double;

// 100 ns ticks since 1 January 1601 UTC, from a host time in seconds and nanoseconds since 1970.
qint64 FileTimeFromUnix(qint64 seconds, qint64 nanoseconds);

// The file time as a local date-time, or nothing when the platform cannot convert it.
std::optional<TDateTime> LocalDateTimeFromFileTime(qint64 fileTime);

TDateTime DateTimeFromDate(QDate date);
// The calendar date of a date-time (its time of day dropped); invalid for values out of range.
QDate DateFromDateTime(TDateTime value);
// Today's local date as a whole day.
TDateTime TodayAsDateTime();
