#pragma once

#include <QChar>
#include <QStringView>

#include <memory>
#include <string>
#include <string_view>

// A UTF-16 code unit upper-cased the way the directory search compares names, unit for unit:
// ASCII letters directly, other letters by their upper case where that is one unit as well.
inline char16_t FoldUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    const char32_t upper = QChar::toUpper(char32_t(c));
    return upper <= 0xFFFF ? char16_t(upper) : c;
}

// A byte of an ASCII name is the code unit of the same value.
inline char16_t FoldUnit(char c)
{
    return FoldUnit(char16_t(static_cast<unsigned char>(c)));
}

// True when a name matches a file specification as Windows' directory search (FindFirstFileW)
// matches long names, letter case ignored.
//
// The typed specification is first put in the form Windows hands to the file system: trailing
// dots and spaces dropped; "*.*" becomes "*"; every "?" becomes DOS_QM, a "." before "?" or "*"
// DOS_DOT, a "*" before "." DOS_STAR, and a last "*" DOS_STAR when the typed text ended in a dot.
// That form is matched by the file system's expression rules:
//   *         any run of characters;
//   DOS_STAR  any run that stays before the name's last dot, or ends with that dot;
//   DOS_QM    one character other than a dot, or nothing before a dot or at the end;
//   DOS_DOT   a dot, or nothing at the end of the name.
// So "*.*" takes every name, "*." the names without a dot, "??." the names of one or two
// characters without a dot, "file???._dd" also file1._dd, and "*.tmp " the same as "*.tmp".
// The characters <, > and " typed in a specification are DOS_STAR, DOS_QM and DOS_DOT, as on
// Windows. A specification that holds a folder separator, is empty once its trailing dots and
// spaces are dropped, or is too long for a Windows path matches no name.
bool MatchesWildcard(QStringView name, QStringView spec);

class TDosAutomaton;

// A file specification prepared once (put in its DOS form, folded, sorted by shape) for matching
// many names, as a search does in folder after folder. Matches exactly what MatchesWildcard
// matches.
class TWildcard {
public:
    explicit TWildcard(QStringView spec);
    bool Matches(QStringView name) const;

private:
    friend class TFolderListing;
    enum class TShape : unsigned char {
        General, // DOS wildcards: run through the automaton
        Stars, // stars and literals only
        Nothing,
        Everything,
        NoDot, // DOS_STAR alone, from "*.": no dot, or the only dots at the very end
        Exact, // no wildcard
        Prefix, // literal then "*"
        Suffix, // "*" then literal
    };

    // The test on a name of ASCII bytes, without decoding it.
    bool MatchesAscii(std::string_view name) const;
    template <typename Unit> bool MatchesUnits(const Unit* units, qsizetype length) const;

    // The DOS form, folded; DOS_STAR, DOS_QM and DOS_DOT are written <, > and ".
    std::u16string fForm;
    TShape fShape = TShape::Nothing;
    // The form's first and last units when they are literal, else 0: a name must begin and end
    // with them, which turns most names away before the full match.
    char16_t fFirst = 0;
    char16_t fLast = 0;
    // For the general shape only.
    std::shared_ptr<const TDosAutomaton> fAutomaton;
};
