#pragma once

#include "platform/DosWildcard.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <string_view>

// The order of names in a folder listing, as an NTFS folder keeps it: upper-cased UTF-16 code
// units compared as numbers. Portable: every platform's folder reader sorts with it. Inline,
// as a listing's sort calls them for every pair it compares.

// A name's UTF-16 code units, read from its ASCII bytes or from its decoded text.
struct TNameUnits {
    const char* Bytes = nullptr;
    const char16_t* Wide = nullptr;
    qsizetype Length = 0;

    char16_t operator[](qsizetype i) const
    {
        return Bytes ? char16_t(static_cast<unsigned char>(Bytes[i])) : Wide[i];
    }
};

// Upper-cased code units compared as numbers. Names equal but for case fall back to their exact
// units, so the order never depends on what came first.
inline bool NameLess(const TNameUnits& a, const TNameUnits& b)
{
    const qsizetype common = std::min(a.Length, b.Length);
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = a[i];
        const char16_t ub = b[i];
        if (ua == ub)
            continue;
        const char16_t fa = FoldUnit(ua);
        const char16_t fb = FoldUnit(ub);
        if (fa != fb)
            return fa < fb;
    }
    if (a.Length != b.Length)
        return a.Length < b.Length;
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i];
    }
    return false;
}

// NameLess for two ASCII names, on their bytes: an ASCII byte is its own code unit.
inline bool AsciiNameLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char ca = a[i];
        const char cb = b[i];
        if (ca == cb)
            continue;
        const char16_t fa = FoldUnit(ca);
        const char16_t fb = FoldUnit(cb);
        if (fa != fb)
            return fa < fb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

namespace NameOrderDetail {

// Up to 8 bytes of a name in memory order, zeros after a shorter name.
inline quint64 LoadPrefix(const char* name, size_t length)
{
    quint64 word = 0;
    std::memcpy(&word, name, std::min<size_t>(length, 8));
    return word;
}

// ASCII lower-case letters of a word of ASCII bytes made upper case, all eight at once: a byte
// gets its high bit from the first sum when it is 'a' or above and from the second when above 'z'.
inline quint64 UpperAsciiBytes(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 fromA = word + ones * (0x80 - 'a');
    const quint64 aboveZ = word + ones * (0x80 - 'z' - 1);
    const quint64 lower = fromA & ~aboveZ & (ones * 0x80);
    return word - (lower >> 2);
}

} // namespace NameOrderDetail

// The first 8 bytes of an ASCII name, upper-cased, as a number that orders as NameLess does
// where the prefixes differ.
inline quint64 AsciiSortKey(const char* name, size_t length)
{
    // Read as a big-endian number, the first byte is the highest.
    return qFromBigEndian(
        NameOrderDetail::UpperAsciiBytes(NameOrderDetail::LoadPrefix(name, length)));
}
