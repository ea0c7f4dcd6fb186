#include "platform/DosWildcard.h"

#include <QtGlobal>

#include <array>
#include <bitset>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kDosStar = u'<';
constexpr char16_t kDosQm = u'>';
constexpr char16_t kDosDot = u'"';

// On Windows "C:\", the specification and the closing zero must fit in a path of 260 units;
// FindFirstFileW finds nothing for a longer one.
constexpr qsizetype kLongestSpec = 256;

bool IsWildcard(char16_t c)
{
    return c == u'*' || c == kDosStar || c == kDosQm || c == kDosDot;
}

// Index of the name's last dot, -1 without one.
qsizetype LastDot(const char* units, qsizetype length)
{
    // std::string_view's search: memrchr is a GNU extension that Windows' C library lacks.
    const size_t found = std::string_view(units, size_t(length)).rfind('.');
    return found == std::string_view::npos ? -1 : qsizetype(found);
}

qsizetype LastDot(const char16_t* units, qsizetype length)
{
    for (qsizetype i = length - 1; i >= 0; --i) {
        if (units[i] == u'.')
            return i;
    }
    return -1;
}

template <typename Unit> bool SameFolded(const Unit* units, std::u16string_view literal)
{
    for (size_t i = 0; i < literal.size(); ++i) {
        if (FoldUnit(units[i]) != literal[i])
            return false;
    }
    return true;
}

// A form of stars and literals, greedy with one remembered star: each star only moves forward,
// so the work is bounded by name length times form length whatever the number of stars.
template <typename Unit>
bool MatchStars(const Unit* units, qsizetype length, std::u16string_view form)
{
    const qsizetype formLength = qsizetype(form.size());
    qsizetype n = 0;
    qsizetype f = 0;
    qsizetype starForm = -1;
    qsizetype starName = 0;
    while (n < length) {
        if (f < formLength) {
            const char16_t c = form[size_t(f)];
            if (c == u'*') {
                starForm = f++;
                starName = n;
                continue;
            }
            if (c == FoldUnit(units[n])) {
                ++f;
                ++n;
                continue;
            }
        }
        if (starForm < 0)
            return false;
        f = starForm + 1;
        n = ++starName;
    }
    while (f < formLength && form[size_t(f)] == u'*')
        ++f;
    return f == formLength;
}

// Rewrites that keep what the form matches but let more forms take a fast shape: a star swallows
// a DOS_STAR or a star beside it; DOS_STAR before a literal dot can only stop before a dot, so it
// is a star; and DOS_DOT and a star at the end after a star or DOS_STAR add nothing to it. So
// "*.tmp" is a suffix, "~*.*" a prefix and "*.*.*" everything.
void Simplify(std::u16string& form)
{
    for (bool changed = true; changed;) {
        changed = false;
        size_t kept = 0;
        for (const char16_t c : form) {
            if (kept > 0) {
                char16_t& previous = form[kept - 1];
                const bool bothStars = (c == u'*' || c == kDosStar)
                    && (previous == u'*' || previous == kDosStar)
                    && (c == u'*' || previous == u'*');
                if (bothStars) {
                    previous = u'*';
                    changed = true;
                    continue;
                }
                if (c == u'.' && previous == kDosStar) {
                    previous = u'*';
                    changed = kept > 1 && (form[kept - 2] == u'*' || form[kept - 2] == kDosStar);
                }
            }
            form[kept++] = c;
        }
        form.resize(kept);
        if (kept >= 3 && form[kept - 1] == u'*' && form[kept - 2] == kDosDot
            && (form[kept - 3] == u'*' || form[kept - 3] == kDosStar)) {
            form.resize(kept - 2);
            form.back() = u'*';
            changed = true;
        }
    }
}

// The form Windows hands to the file system for a typed specification, folded. False when the
// specification holds a folder separator: Windows would search another folder with it.
bool DosForm(QStringView spec, std::u16string& form)
{
    qsizetype length = spec.size();
    while (length > 0 && (spec[length - 1] == u'.' || spec[length - 1] == u' '))
        --length;
    form.resize(size_t(length));
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = spec[i].unicode();
        if (c == u'\\' || c == u'/')
            return false;
        form[size_t(i)] = FoldUnit(c);
    }
    if (length == 3 && form[0] == u'*' && form[1] == u'.' && form[2] == u'*') {
        form.assign(1, u'*');
        return true;
    }

    // Front to back, so the unit after the one in hand is still as typed.
    for (size_t i = 0; i < form.size(); ++i) {
        const char16_t next = i + 1 < form.size() ? form[i + 1] : u'\0';
        if (form[i] == u'?')
            form[i] = kDosQm;
        else if (form[i] == u'.' && (next == u'?' || next == u'*'))
            form[i] = kDosDot;
        else if (form[i] == u'*' && next == u'.')
            form[i] = kDosStar;
    }
    const bool endsInDot = !spec.isEmpty() && spec.back() == u'.';
    if (endsInDot && !form.empty() && form.back() == u'*')
        form.back() = kDosStar;
    Simplify(form);
    return true;
}

// Sets of positions in a form (one per unit, and one past the end for "matched") as one word
// or, for a long form, as a wider set.
using TWideStates = std::bitset<kLongestSpec + 1>;

void Add(quint64& states, size_t position)
{
    states |= quint64(1) << position;
}
void Add(TWideStates& states, size_t position)
{
    states.set(position);
}
bool Holds(quint64 states, size_t position)
{
    return (states >> position) & 1;
}
bool Holds(const TWideStates& states, size_t position)
{
    return states.test(position);
}
bool Empty(quint64 states)
{
    return states == 0;
}
bool Empty(const TWideStates& states)
{
    return states.none();
}

} // namespace

// The file system's expression match as a set of positions in the form, all followed at once:
// each name unit moves every live position, so the work is name length times form length at most
// (one machine word per unit for an ordinary form), however many wildcards the form holds.
class TDosAutomaton {
public:
    virtual ~TDosAutomaton() = default;
    virtual bool Run(const char* units, qsizetype length) const = 0;
    virtual bool Run(const char16_t* units, qsizetype length) const = 0;
};

namespace {

template <typename TStates> class TAutomatonOf final : public TDosAutomaton {
public:
    explicit TAutomatonOf(std::u16string_view form)
        : fEnd(form.size())
    {
        for (size_t i = 0; i < form.size(); ++i) {
            const char16_t c = form[i];
            if (c == u'*')
                Add(fStar, i);
            else if (c == kDosStar)
                Add(fDosStar, i);
            else if (c == kDosQm)
                Add(fDosQm, i);
            else if (c == kDosDot)
                Add(fDosDot, i);
            else
                Add(LiteralFor(c), i);
        }
        fFreeAnywhere = fStar | fDosStar;
        fFreeBeforeDot = fFreeAnywhere | fDosQm;
        fFreeAtEnd = fFreeBeforeDot | fDosDot;
    }

    bool Run(const char* units, qsizetype length) const override { return RunOn(units, length); }
    bool Run(const char16_t* units, qsizetype length) const override
    {
        return RunOn(units, length);
    }

private:
    TStates& LiteralFor(char16_t c)
    {
        if (c < 0x80)
            return fAscii[c];
        for (auto& [unit, positions] : fOther) {
            if (unit == c)
                return positions;
        }
        fOther.emplace_back(c, TStates {});
        return fOther.back().second;
    }

    TStates LiteralsOf(char16_t c) const
    {
        if (c < 0x80)
            return fAscii[c];
        for (const auto& [unit, positions] : fOther) {
            if (unit == c)
                return positions;
        }
        return TStates {};
    }

    // Adds the positions reached without taking a unit through the wildcards in `free`.
    static TStates Closed(TStates states, const TStates& free)
    {
        for (;;) {
            const TStates more = states | ((states & free) << 1);
            if (more == states)
                return states;
            states = more;
        }
    }

    template <typename Unit> bool RunOn(const Unit* units, qsizetype length) const
    {
        const qsizetype lastDot = Empty(fDosStar) ? -1 : LastDot(units, length);
        const auto freeBefore = [&](qsizetype i) -> const TStates& {
            if (i == length)
                return fFreeAtEnd;
            return units[i] == '.' ? fFreeBeforeDot : fFreeAnywhere;
        };

        TStates states {};
        Add(states, 0);
        states = Closed(states, freeBefore(0));
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t unit = FoldUnit(units[i]);
            TStates advancing = LiteralsOf(unit);
            TStates staying;
            if (unit == u'.') {
                advancing |= fDosDot;
                // DOS_STAR takes the last dot only as its final unit.
                if (i == lastDot) {
                    advancing |= fDosStar;
                    staying = fStar;
                } else {
                    staying = fFreeAnywhere;
                }
            } else {
                advancing |= fDosQm;
                staying = fFreeAnywhere;
            }
            states = (states & staying) | ((states & advancing) << 1);
            if (Empty(states))
                return false;
            states = Closed(states, freeBefore(i + 1));
        }
        return Holds(states, fEnd);
    }

    TStates fStar {};
    TStates fDosStar {};
    TStates fDosQm {};
    TStates fDosDot {};
    // Which wildcards may match nothing: a star and DOS_STAR anywhere, DOS_QM before a dot or at
    // the end, DOS_DOT at the end only.
    TStates fFreeAnywhere {};
    TStates fFreeBeforeDot {};
    TStates fFreeAtEnd {};
    std::array<TStates, 0x80> fAscii {};
    std::vector<std::pair<char16_t, TStates>> fOther;
    size_t fEnd;
};

} // namespace

TWildcard::TWildcard(QStringView spec)
{
    if (spec.size() > kLongestSpec || !DosForm(spec, fForm) || fForm.empty()) {
        fForm.clear();
        return;
    }

    const std::u16string_view form(fForm);
    size_t wildcards = 0;
    bool dosWildcards = false;
    for (const char16_t c : form) {
        if (IsWildcard(c)) {
            ++wildcards;
            dosWildcards = dosWildcards || c != u'*';
        }
    }
    if (wildcards == 0)
        fShape = TShape::Exact;
    else if (form == u"*")
        fShape = TShape::Everything;
    else if (form.size() == 1 && form[0] == kDosStar)
        fShape = TShape::NoDot;
    else if (wildcards == 1 && form.front() == u'*')
        fShape = TShape::Suffix;
    else if (wildcards == 1 && form.back() == u'*')
        fShape = TShape::Prefix;
    else if (!dosWildcards)
        fShape = TShape::Stars;
    else
        fShape = TShape::General;

    if (!IsWildcard(form.front()))
        fFirst = form.front();
    if (!IsWildcard(form.back()))
        fLast = form.back();
    if (fShape == TShape::General) {
        if (form.size() < 64)
            fAutomaton = std::make_shared<const TAutomatonOf<quint64>>(form);
        else
            fAutomaton = std::make_shared<const TAutomatonOf<TWideStates>>(form);
    }
}

bool TWildcard::Matches(QStringView name) const
{
    return MatchesUnits(reinterpret_cast<const char16_t*>(name.data()), name.size());
}

bool TWildcard::MatchesAscii(std::string_view name) const
{
    return MatchesUnits(name.data(), qsizetype(name.size()));
}

template <typename Unit> bool TWildcard::MatchesUnits(const Unit* units, qsizetype length) const
{
    if (length == 0 || fShape == TShape::Nothing)
        return false;
    if (fShape == TShape::Everything)
        return true;
    if (fShape == TShape::NoDot) {
        const qsizetype lastDot = LastDot(units, length);
        return lastDot < 0 || lastDot == length - 1;
    }
    if (fFirst && FoldUnit(units[0]) != fFirst)
        return false;
    if (fLast && FoldUnit(units[length - 1]) != fLast)
        return false;

    const std::u16string_view form(fForm);
    const qsizetype literal = qsizetype(form.size()) - 1;
    switch (fShape) {
    case TShape::Exact:
        return length == qsizetype(form.size()) && SameFolded(units, form);
    case TShape::Prefix:
        return length >= literal && SameFolded(units, form.substr(0, size_t(literal)));
    case TShape::Suffix:
        return length >= literal && SameFolded(units + (length - literal), form.substr(1));
    case TShape::Stars:
        return MatchStars(units, length, form);
    default:
        return fAutomaton->Run(units, length);
    }
}

bool MatchesWildcard(QStringView name, QStringView spec)
{
    return TWildcard(spec).Matches(name);
}
