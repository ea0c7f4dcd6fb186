#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Words for the enumeration values of a junk file type, as the menus, the wizard and the
// description text show them. A record from an old or damaged data file, or one the wizard built
// with a list left without a selection (-1), can carry any value: every lookup checks its range
// and never reads outside its table.
//
// Out of range: the word lookups give an empty text, UnitBytes gives nothing, and the two mode
// lookups treat every mode other than 1 and 2 as mode 0 (folder and subfolders), as the search
// does.

// Clean-up method 0..2 as the description words it: "moving them to the Recycle bin", ...
QString BacktypeWord(int backtype);

// Comparison 0..4 of the date restriction: "exactly", "before", "after", "between", "not between".
QString DateWord(int comparison);
// Comparison 0..4 of the age restriction: "exactly", "older than", "newer than", ...
QString AgeWord(int comparison);
// Comparison 0..4 of the size restriction: "exactly", "less than", "greater than", ...
QString SizeWord(int comparison);

// Age period 0..6: "1 day", "3 days", "1 week", "1 month", "3 months", "6 months", "1 year".
QString PeriodWord(int period);

// Size unit 0..2: "bytes", "KB", "MB".
QString UnitWord(int unit);
// Bytes per size unit 0..2 (1, 1024, 1048576); nothing for any other unit.
std::optional<qint64> UnitBytes(int unit);

// Subfolder mode caption of the wizard: "Folder and subfolders", "Folder only", "Subfolders only".
QString ModeCaption(int mode);
// Subfolder mode phrase of the description, beginning with a tab: "\t and its subfolders", ...
QString ModePhrase(int mode);

// Number of entries of each table, for the lists that offer them.
inline constexpr int kComparisonCount = 5;
inline constexpr int kPeriodCount = 7;
inline constexpr int kUnitCount = 3;
inline constexpr int kModeCount = 3;
