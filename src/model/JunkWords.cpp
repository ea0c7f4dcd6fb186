/*
 * Turns the integer codes stored in a junk file type into English words for descriptions and
 * captions, and unit codes into byte factors. Each table lookup gives an empty text for a code
 * outside its table, or an empty optional from UnitBytes, which Description replaces with the raw
 * value. Mode codes are first folded so that anything other than 1 or 2 reads as 0.
 */
#include "model/JunkWords.h"

#include "model/CleanupMethod.h"

#include <array>

namespace {

// Bounds-checked on both ends: with a 5-entry table, index 5 or -1 gives an empty text.
template <std::size_t N> QString Lookup(const std::array<const char*, N>& table, int index)
{
    if (index < 0 || std::size_t(index) >= N)
        return {};
    return QString::fromLatin1(table[std::size_t(index)]);
}

// Modes other than 1 and 2 search the folder and its subfolders.
int EffectiveMode(int mode)
{
    // Mode 7 or -1 becomes 0, shown as "Folder and subfolders".
    return (mode == 1 || mode == 2) ? mode : 0;
}

constexpr std::array<const char*, kComparisonCount> kDateWords
    = {"exactly", "before", "after", "between", "not between"};
constexpr std::array<const char*, kComparisonCount> kAgeWords
    = {"exactly", "older than", "newer than", "between", "not between"};
constexpr std::array<const char*, kComparisonCount> kSizeWords
    = {"exactly", "less than", "greater than", "between", "not between"};
constexpr std::array<const char*, kPeriodCount> kPeriodWords
    = {"1 day", "3 days", "1 week", "1 month", "3 months", "6 months", "1 year"};
constexpr std::array<const char*, kUnitCount> kUnitWords = {"bytes", "KB", "MB"};
// Bytes per unit, in the same order as kUnitWords: 1 for bytes, 1024 for KB, 1024 * 1024 for MB.
constexpr std::array<qint64, kUnitCount> kUnitBytes = {1, 1024, 1048576};
constexpr std::array<const char*, kModeCount> kModeCaptions
    = {"Folder and subfolders", "Folder only", "Subfolders only"};
constexpr std::array<const char*, kModeCount> kModePhrases
    = {"\t and its subfolders", "\t but not its subfolders", "\t's subfolders only"};

} // namespace

QString BacktypeWord(int backtype)
{
    // A null entry from CleanupMethodWords gives the empty text, which Description shows as an
    // unknown value.
    const TCleanupMethodWords* words = CleanupMethodWords(backtype);
    return words ? QString::fromLatin1(words->Description) : QString();
}

QString DateWord(int comparison)
{
    return Lookup(kDateWords, comparison);
}

QString AgeWord(int comparison)
{
    return Lookup(kAgeWords, comparison);
}

QString SizeWord(int comparison)
{
    return Lookup(kSizeWords, comparison);
}

QString PeriodWord(int period)
{
    return Lookup(kPeriodWords, period);
}

QString UnitWord(int unit)
{
    return Lookup(kUnitWords, unit);
}

// Uses the same range as Lookup, but signals an unknown unit with an empty optional.
std::optional<qint64> UnitBytes(int unit)
{
    if (unit < 0 || unit >= kUnitCount)
        return std::nullopt;
    return kUnitBytes[std::size_t(unit)];
}

QString ModeCaption(int mode)
{
    return Lookup(kModeCaptions, EffectiveMode(mode));
}

QString ModePhrase(int mode)
{
    return Lookup(kModePhrases, EffectiveMode(mode));
}
