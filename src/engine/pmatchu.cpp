#include "engine/pmatchu.h"

namespace {

inline char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// The name as matched: upper-cased ASCII letters and, when it has no full stop, one appended.
class TMatchName {
public:
    explicit TMatchName(QStringView name)
        : fName(name)
        , fSize(name.size() + (name.contains(u'.') ? 0 : 1))
    {
    }

    qsizetype Size() const { return fSize; }
    char16_t At(qsizetype i) const
    {
        return i < fName.size() ? UpperAscii(fName[i].unicode()) : u'.';
    }

private:
    QStringView fName;
    qsizetype fSize;
};

} // namespace

bool MatchPattern(QStringView name, QStringView pattern)
{
    // Shortest-first star matching, done iteratively: only the most recent star needs to be
    // retried with a longer run, because any match an earlier star could still reach by growing
    // is also reachable by growing the later one. So the result equals the recursive rule's
    // without its exponential cost.
    const TMatchName n(name);
    const qsizetype nSize = n.Size();
    const qsizetype pSize = pattern.size();
    qsizetype ni = 0;
    qsizetype pi = 0;
    qsizetype starP = -1; // pattern position just after the last star seen
    qsizetype starN = 0; // name position its run currently ends at
    while (ni < nSize) {
        if (pi < pSize) {
            const char16_t pc = UpperAscii(pattern[pi].unicode());
            if (pc == u'*') {
                starP = ++pi;
                starN = ni;
                continue;
            }
            if (pc == u'?' || pc == n.At(ni)) {
                ++pi;
                ++ni;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP;
        ni = ++starN;
    }
    while (pi < pSize && pattern[pi] == u'*')
        ++pi;
    return pi == pSize;
}

bool HasNoExtension(QStringView s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s[i];
        if (c == u'.')
            return i == s.size() - 1;
        if (c == u'\\' || c == u':')
            return true;
    }
    return true;
}
