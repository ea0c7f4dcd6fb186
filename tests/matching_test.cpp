/*
 * Tests the junk-file matcher: wildcard name matching, the extension check, protection lists, and
 * a junk type's date, age and size restrictions. Small helpers build TFindData records for a local
 * write time and size, and TJunkFileObj values with one restriction switched on, so each table
 * case varies one thing. MatchPattern is checked against a table and also exhaustively against
 * ReferenceMatch over every short name and pattern drawn from small alphabets. The restriction
 * tests pass a fixed today of 15 March 2012 to MatchRestrictOn so that age cases give the same
 * result on any day. Only the last test uses the real clock, through MatchRestrict.
 */
#include "engine/JunkMatching.h"
#include "engine/pmatchu.h"
#include "model/norvikObjs.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The given calendar day as a TDateTime, used both as a date bound and as the fixed today passed
// to MatchRestrictOn.
TDateTime Day(int year, int month, int day)
{
    return DateTimeFromDate(QDate(year, month, day));
}

// Builds a found-file record named f.tmp whose last-write time is the given local wall-clock time,
// converted to Unix seconds and then to a file time. The noon default keeps a file well inside its
// day, so a case that gives only a date is judged by the day alone.
TFindData WrittenAt(int year, int month, int day, int hour = 12, int minute = 0, qint64 size = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    TFindData TD;
    TD.cFileName = u"f.tmp"_qs;
    TD.ftLastWriteTime = FileTimeFromUnix(local.toSecsSinceEpoch(), 0);
    TD.nFileSize = size;
    return TD;
}

// A file where only the size matters; its write time of noon on 15 March 2012 is the same day the
// restriction tests use as today.
TFindData OfSize(qint64 size)
{
    return WrittenAt(2012, 3, 15, 12, 0, size);
}

// A type with only the date restriction on: the seventh argument enables it and is followed by the
// comparison, d1 and d2, while the age and size flags stay false.
TJunkFileObj DateType(qint32 comparison, TDateTime d1, TDateTime d2 = 0)
{
    return TJunkFileObj(
        u"t"_qs, true, 0, {}, {}, {}, true, comparison, d1, d2, false, 0, 0, 0, false, 0, 0, 0, 0);
}

// A type with only the age restriction on. The case names in AgeLimitsOnTheCalendar give the
// period codes: 0 a day, 1 three days, 2 a week, 3 a month, 4 three months, 5 six months and 6 a
// year.
TJunkFileObj AgeType(qint32 comparison, qint32 a1, qint32 a2 = 0)
{
    return TJunkFileObj(
        u"t"_qs, true, 0, {}, {}, {}, false, 0, 0, 0, true, comparison, a1, a2, false, 0, 0, 0, 0);
}

// A type with only the size restriction on. As the size cases show, unit 0 counts bytes, 1 units
// of 1024 and 2 units of 1048576. The bounds are 32-bit, so larger limits come only through the
// unit.
TJunkFileObj SizeType(qint32 comparison, qint32 s1, qint32 s2, qint32 unit)
{
    return TJunkFileObj(u"t"_qs, true, 0, {}, {}, {}, false, 0, 0, 0, false, 0, 0, 0, true,
        comparison, s1, s2, unit);
}

// A default type with just its protection list set, for testing MatchProts on its own.
TJunkFileObj Protecting(const QStringList& prots)
{
    TJunkFileObj TJ;
    TJ.SetProts(prots);
    return TJ;
}

// The matching rule written the plain recursive way, as the reference for the fast matcher.
bool ReferenceMatch(QString n, QString p)
{
    // A name without a full stop gets one appended, so "README" is matched as "README.". A pattern
    // such as "*." therefore picks out names that have no extension.
    if (!n.contains(u'.'))
        n += u'.';
    // Only ASCII a to z are upper-cased. Other letters such as ä keep their case, which is why
    // "ÄB.TXT" and "äb.txt" do not match in the table.
    const auto upper = [](QString s) {
        for (QChar& c : s)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return s;
    };
    n = upper(n);
    p = upper(p);
    // rec(ni, pi) tells whether the name from ni on matches the pattern from pi on. It backtracks
    // with no memory of earlier results, so its work grows steeply with the number of stars. That
    // is why it is only run on patterns of up to four code units.
    std::function<bool(qsizetype, qsizetype)> rec = [&](qsizetype ni, qsizetype pi) -> bool {
        if (pi == p.size())
            return ni == n.size();
        // A star tries every split. It first matches nothing, then one more name unit each round,
        // and gives up once it has taken the whole rest of the name.
        if (p[pi] == u'*') {
            for (qsizetype k = ni;; ++k) {
                if (rec(k, pi + 1))
                    return true;
                if (k == n.size())
                    return false;
            }
        }
        // Any other pattern unit needs a name unit. '?' takes exactly one, so "ab.?" fails against
        // "ab.".
        if (ni == n.size())
            return false;
        if (p[pi] == u'?' || p[pi] == n[ni])
            return rec(ni + 1, pi + 1);
        return false;
    };
    return rec(0, 0);
}

// Every text of up to maxLength code units over the alphabet.
QStringList AllTexts(const QString& alphabet, int maxLength)
{
    // texts collects every length so far, starting with the empty text. last holds only the texts
    // of the previous length, and each round extends each of them by every alphabet character. For
    // "aB." and length 4 this gives 1 + 3 + 9 + 27 + 81 = 121 texts.
    QStringList texts {QString()};
    QStringList last {QString()};
    for (int length = 1; length <= maxLength; ++length) {
        QStringList next;
        for (const QString& t : last)
            for (const QChar c : alphabet)
                next.append(t + c);
        texts += next;
        last = next;
    }
    return texts;
}

} // namespace

// Expected results: a pattern without a full stop never matches ("README" against "README"), and
// an extensionless name matches as if it ended in a full stop. Case folding is ASCII only, '?'
// takes exactly one code unit, and '*' takes any run, including an empty one.
TEST(MatchPattern, NamesAndPatterns)
{
    struct Case {
        QString name;
        QString pattern;
        bool match;
    };
    const Case cases[] = {
        {u"README"_qs, u"*.*"_qs, true},
        {u"README"_qs, u"*."_qs, true},
        {u"README"_qs, u"README"_qs, false},
        {u"README"_qs, u"readme."_qs, true},
        {u"README"_qs, u"readme*"_qs, true},
        {u"a.txt"_qs, u"?.TXT"_qs, true},
        {u"a.txt"_qs, u"??.txt"_qs, false},
        {u"ab"_qs, u"ab.?"_qs, false},
        {u"ÄB.TXT"_qs, u"äb.txt"_qs, false},
        {u"äb.txt"_qs, u"äB.TXT"_qs, true},
        {u"Ab.Txt"_qs, u"aB.tXT"_qs, true},
        {u"a.txt"_qs, u"*."_qs, false},
        {u"a.b.tmp"_qs, u"*.tmp"_qs, true},
        {u"a.tmp.bak"_qs, u"*.tmp"_qs, false},
        {u"~WRL0001.tmp"_qs, u"~*.tmp"_qs, true},
        {u"WRL0001.tmp"_qs, u"~*.tmp"_qs, false},
        {u"thumbs"_qs, u"thumbs"_qs, false},
        {u"thumbs"_qs, u"thumbs."_qs, true},
        {u"Thumbs"_qs, u"thumbs*"_qs, true},
        {u"thumbs.db"_qs, u"thumbs*"_qs, true},
        {u"x.tmp"_qs, u"*"_qs, true},
        {u"x.tmp"_qs, u"***"_qs, true},
        {u"x"_qs, u"x.*"_qs, true},
        {u"abcabd.x"_qs, u"*abd.x"_qs, true},
        {u"acb.x"_qs, u"a*b*c*.x"_qs, false},
        {u"aXbYc.x"_qs, u"a*b*c*.x"_qs, true},
        {u""_qs, u"."_qs, true},
        {u""_qs, u""_qs, false},
        {u"a.b"_qs, u""_qs, false},
        {u"a.b"_qs, u"a.b?"_qs, false},
        {u"a.b"_qs, u"a.b*"_qs, true},
        // Characters around the ASCII letters are not folded: '@' and '[' stay apart from
        // '`' and '{'.
        {u"@.x"_qs, u"`.x"_qs, false},
        {u"[.x"_qs, u"{.x"_qs, false},
    };
    // The streamed name and pattern label a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.name, c.pattern), c.match)
            << c.name.toStdString() << " ~ " << c.pattern.toStdString();
}

// Pairs every name of up to four units over a, B and full stop with every pattern of up to four
// units over A, b, full stop, star and question mark. That is 121 names times 781 patterns, or
// 94501 comparisons. The mixed case of the two alphabets exercises folding on both sides.
TEST(MatchPattern, AgreesWithTheRecursiveRuleOnEverySmallCase)
{
    const QStringList names = AllTexts(u"aB."_qs, 4);
    const QStringList patterns = AllTexts(u"Ab.*?"_qs, 4);
    // ASSERT stops at the first disagreement rather than reporting thousands of them.
    for (const QString& p : patterns)
        for (const QString& n : names)
            ASSERT_EQ(MatchPattern(n, p), ReferenceMatch(n, p))
                << n.toStdString() << " ~ " << p.toStdString();
}

// Forty "*a" groups before "*.tmp", set against 200 a's and an ending of ".tm", can only fail
// after every way of placing the stars is ruled out. A matcher that backtracked like
// ReferenceMatch would not finish in practice. Adding 'p' then makes the same pattern match.
TEST(MatchPattern, ManyStarsStayFastAndCorrect)
{
    const QString name = QString(200, u'a') + u".tm"_qs;
    const QString pattern = QString(u"*a"_qs).repeated(40) + u"*.tmp"_qs;
    EXPECT_FALSE(MatchPattern(name, pattern));
    EXPECT_TRUE(MatchPattern(name + u'p', pattern));
}

TEST(MatchPattern, ReadsOnlyInsideViewsThatAreNotTerminated)
{
    // Views into the middle of a longer text: the matcher must stop at each view's end.
    const QString text = u"ab.txtXYZ"_qs;
    // The view is "ab.txt" inside "ab.txtXYZ". Reading past its end would see 'X' and let "*.txt?"
    // match.
    const QStringView name = QStringView(text).left(6);
    const QString pat = u"*.txt?"_qs;
    EXPECT_FALSE(MatchPattern(name, QStringView(pat)));
    // The first five pattern units are "*.txt", which matches the whole view.
    EXPECT_TRUE(MatchPattern(name, QStringView(pat).left(5)));
    // "ab" is matched as "ab.", so one more code unit is past its end.
    EXPECT_TRUE(MatchPattern(QStringView(text).left(2), u"ab?"));
    // Two question marks would need a unit beyond the appended full stop, so this must fail even
    // though the underlying text goes on.
    EXPECT_FALSE(MatchPattern(QStringView(text).left(2), u"ab??"));
}

// The expected results show that a full stop counts only when something follows it in the last
// path component. Text after the last backslash or colon is what is examined, so "dir.x\name" and
// "C:name" have no extension, while ".bashrc" and "a..b" do.
TEST(HasNoExtension, Texts)
{
    struct Case {
        QString text;
        bool none;
    };
    const Case cases[] = {
        {u"*"_qs, true},
        {u"*."_qs, true},
        {u"thumbs"_qs, true},
        {u"name."_qs, true},
        {u"README"_qs, true},
        {u""_qs, true},
        {u"."_qs, true},
        {u"dir.x\\name"_qs, true},
        {u"C:name"_qs, true},
        {u"d.x:name"_qs, true},
        {u"*.*"_qs, false},
        {u"*.tmp"_qs, false},
        {u"a.b.tmp"_qs, false},
        {u".bashrc"_qs, false},
        {u"dir\\a.b"_qs, false},
        {u"a..b"_qs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasNoExtension(c.text), c.none) << c.text.toStdString();
}

// Each case gives a protection list, a folder without a trailing backslash and a file name.
// Entries that start with a drive such as "C:\" are compared whole against the folder, a backslash
// and the name, in any letter case and never as patterns. Other entries are wildcard
// specifications matched against the name alone, and a colon further in does not make an entry a
// full name.
TEST(MatchProts, FullNamesAndSpecifications)
{
    struct Case {
        const char* name;
        QStringList prots;
        QString folder;
        QString file;
        bool protectedFile;
    };
    // A folder of 303 characters ("C:\" plus 300 d's) for the cases past the short-name buffer.
    const QString deep = u"C:\\"_qs + QString(300, u'd');
    const Case cases[] = {
        {"empty list protects nothing", {}, u"C:"_qs, u"pagefile.sys"_qs, false},
        {"full name in the drive root", {u"C:\\pagefile.sys"_qs}, u"C:"_qs, u"pagefile.sys"_qs,
            true},
        {"full name in any letter case", {u"c:\\PAGEFILE.SYS"_qs}, u"C:"_qs, u"PageFile.Sys"_qs,
            true},
        {"full name in another folder", {u"C:\\pagefile.sys"_qs}, u"C:\\Windows"_qs,
            u"pagefile.sys"_qs, false},
        {"full name is not a pattern", {u"C:\\*.sys"_qs}, u"C:"_qs, u"pagefile.sys"_qs, false},
        {"full name with a trailing backslash folder is not resolved", {u"C:\\\\pagefile.sys"_qs},
            u"C:"_qs, u"pagefile.sys"_qs, false},
        {"specification", {u"~*.tmp"_qs}, u"C:\\Temp"_qs, u"~WRL0001.tmp"_qs, true},
        {"specification that does not match", {u"~*.tmp"_qs}, u"C:\\Temp"_qs, u"WRL0001.tmp"_qs,
            false},
        {"later entry protects", {u"*.bak"_qs, u"C:\\x.tmp"_qs, u"*.TMP"_qs}, u"D:\\Temp"_qs,
            u"x.tmp"_qs, true},
        {"bare name never matches", {u"thumbs"_qs}, u"C:\\A"_qs, u"thumbs"_qs, false},
        {"name with full stop matches", {u"thumbs."_qs}, u"C:\\A"_qs, u"thumbs"_qs, true},
        {"colon further in is a specification", {u"ab:*"_qs}, u"C:"_qs, u"ab:x"_qs, true},
        {"path beyond the short-name buffer still matches by long name", {u"*.log"_qs}, deep,
            u"app.log"_qs, true},
        {"full name beyond the short-name buffer", {deep + u"\\app.log"_qs}, deep, u"APP.LOG"_qs,
            true},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Protecting(c.prots).MatchProts(c.folder, c.file), c.protectedFile);
    }
}

// With the date, age and size flags all false, the other restriction fields are ignored, including
// out-of-range comparisons and units and a write time of -1.
TEST(MatchRestrict, AllFlagsOffPassEveryFileWhateverTheFieldsHold)
{
    const TJunkFileObj TJ(
        u"t"_qs, true, 0, {}, {}, {}, false, -1, 5, 1, false, 9, -1, 99, false, 7, 1, 0, -1);
    // Both entry points are checked: MatchRestrictOn with an explicit today, and MatchRestrict
    // with the real one.
    EXPECT_TRUE(MatchRestrictOn(TJ, OfSize(12345), Day(2012, 3, 15)));
    TFindData broken = OfSize(1);
    broken.ftLastWriteTime = -1;
    EXPECT_TRUE(TJ.MatchRestrict(broken));
}

// The case names give the comparison codes: 0 exactly that day, 1 before, 2 on or after, 3 between
// with the first day included and the last excluded, and 4 outside that range. Bounds are whole
// days and may come in either order. For example, between 1 and 10 March admits 1 March at 00:00
// but not 10 March at 08:00. Codes 5 and -1 exclude every file.
TEST(MatchRestrict, DateComparisons)
{
    struct Case {
        const char* name;
        TJunkFileObj type;
        TFindData file;
        bool passes;
    };
    const TDateTime march1 = Day(2012, 3, 1);
    const TDateTime march10 = Day(2012, 3, 10);
    const Case cases[] = {
        {"before: the evening before passes", DateType(1, march1), WrittenAt(2012, 2, 29, 23, 59),
            true},
        {"before: the day itself is excluded", DateType(1, march1), WrittenAt(2012, 3, 1, 0, 0),
            false},
        {"after: the day itself passes", DateType(2, march1), WrittenAt(2012, 3, 1, 0, 0), true},
        {"after: the day before is excluded", DateType(2, march1), WrittenAt(2012, 2, 29, 23, 59),
            false},
        {"exactly: any time of that day", DateType(0, march1), WrittenAt(2012, 3, 1, 23, 59), true},
        {"exactly: the next day is excluded", DateType(0, march1), WrittenAt(2012, 3, 2, 0, 0),
            false},
        {"between: first day passes", DateType(3, march1, march10), WrittenAt(2012, 3, 1, 0, 0),
            true},
        {"between: last day excluded", DateType(3, march1, march10), WrittenAt(2012, 3, 10, 8, 0),
            false},
        {"between: bounds given reversed", DateType(3, march10, march1), WrittenAt(2012, 3, 5),
            true},
        {"not between: inside excluded", DateType(4, march1, march10), WrittenAt(2012, 3, 9),
            false},
        {"not between: last day passes", DateType(4, march1, march10), WrittenAt(2012, 3, 10),
            true},
        {"not between: day before passes", DateType(4, march1, march10), WrittenAt(2012, 2, 29),
            true},
        {"unknown comparison excludes", DateType(5, march1, march10), WrittenAt(2012, 3, 5), false},
        {"no comparison chosen excludes", DateType(-1, march1, march10), WrittenAt(2012, 3, 5),
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchRestrictOn(c.type, c.file, Day(2012, 3, 15)), c.passes);
    }
}

// Today is 15 March 2012, and each period gives a limit day; a week gives 8 March. Older than
// means written before the limit, so 7 March passes and 8 March fails. Newer than means on or
// after the limit. Exactly means on the limit day itself. Between a week and a month spans the
// limits 15 February and 8 March, with the first included and the second excluded.
TEST(MatchRestrict, AgeComparisonsCountBackFromToday)
{
    struct Case {
        const char* name;
        TJunkFileObj type;
        QDate written;
        bool passes;
    };
    const Case cases[] = {
        {"older than a week: 7 March passes", AgeType(1, 2), {2012, 3, 7}, true},
        {"older than a week: 8 March excluded", AgeType(1, 2), {2012, 3, 8}, false},
        {"newer than a week: 8 March passes", AgeType(2, 2), {2012, 3, 8}, true},
        {"newer than a week: 7 March excluded", AgeType(2, 2), {2012, 3, 7}, false},
        {"exactly a day: 14 March", AgeType(0, 0), {2012, 3, 14}, true},
        {"exactly a day: not 13 March", AgeType(0, 0), {2012, 3, 13}, false},
        {"exactly a day: not today", AgeType(0, 0), {2012, 3, 15}, false},
        {"exactly 3 days", AgeType(0, 1), {2012, 3, 12}, true},
        {"exactly a month", AgeType(0, 3), {2012, 2, 15}, true},
        {"exactly 6 months", AgeType(0, 5), {2011, 9, 15}, true},
        {"exactly a year", AgeType(0, 6), {2011, 3, 15}, true},
        {"between a week and a month: 15 Feb passes", AgeType(3, 2, 3), {2012, 2, 15}, true},
        {"between a week and a month: 7 March passes", AgeType(3, 2, 3), {2012, 3, 7}, true},
        {"between a week and a month: 8 March excluded", AgeType(3, 2, 3), {2012, 3, 8}, false},
        {"between a week and a month: 14 Feb excluded", AgeType(3, 2, 3), {2012, 2, 14}, false},
        {"between, periods given reversed", AgeType(3, 3, 2), {2012, 3, 1}, true},
        {"not between: 14 Feb passes", AgeType(4, 2, 3), {2012, 2, 14}, true},
        {"not between: 8 March passes", AgeType(4, 2, 3), {2012, 3, 8}, true},
        {"not between: 15 Feb excluded", AgeType(4, 2, 3), {2012, 2, 15}, false},
        {"unknown period counts from today", AgeType(2, -1), {2012, 3, 15}, true},
        {"unknown period counts from today, yesterday excluded", AgeType(2, 7), {2012, 3, 14},
            false},
        {"unknown comparison excludes", AgeType(5, 2), {2012, 1, 1}, false},
        {"no comparison chosen excludes", AgeType(-1, 2), {2012, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are written at noon by default, so only the day decides.
        const TFindData file = WrittenAt(c.written.year(), c.written.month(), c.written.day());
        EXPECT_EQ(MatchRestrictOn(c.type, file, Day(2012, 3, 15)), c.passes);
    }
}

// AgeLimitDate steps back from today by the period code. Month-based periods keep the day number,
// or take the last day of the shorter month when that day does not exist. So 31 March less a month
// is 29 February 2012, and 29 February 2012 less a year is 28 February 2011. Codes -1 and 7 leave
// today unchanged.
TEST(MatchRestrict, AgeLimitsOnTheCalendar)
{
    struct Case {
        const char* name;
        QDate today;
        qint32 period;
        QDate limit;
    };
    const Case cases[] = {
        {"1 day", {2012, 3, 1}, 0, {2012, 2, 29}},
        {"3 days", {2012, 3, 15}, 1, {2012, 3, 12}},
        {"1 week", {2012, 1, 3}, 2, {2011, 12, 27}},
        {"1 month", {2012, 3, 15}, 3, {2012, 2, 15}},
        {"3 months across the year", {2012, 2, 15}, 4, {2011, 11, 15}},
        {"6 months", {2012, 6, 15}, 5, {2011, 12, 15}},
        {"6 months in the same year", {2012, 7, 15}, 5, {2012, 1, 15}},
        {"1 year", {2012, 3, 15}, 6, {2011, 3, 15}},
        {"31 March less a month ends February", {2012, 3, 31}, 3, {2012, 2, 29}},
        {"31 May less 3 months ends February", {2011, 5, 31}, 4, {2011, 2, 28}},
        {"29 February less a year", {2012, 2, 29}, 6, {2011, 2, 28}},
        {"no period chosen", {2012, 3, 15}, -1, {2012, 3, 15}},
        {"unknown period", {2012, 3, 15}, 7, {2012, 3, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round trip through TDateTime compares the limit as a plain calendar date.
        EXPECT_EQ(DateFromDateTime(AgeLimitDate(DateTimeFromDate(c.today), c.period)), c.limit);
    }
    // The missing day stands in for the limit: a file of that last day is "exactly a month" old.
    EXPECT_TRUE(MatchRestrictOn(AgeType(0, 3), WrittenAt(2012, 2, 29), Day(2012, 3, 31)));
}

// The comparison codes follow the date ones: 0 equal, 1 less than, 2 at least, 3 between with the
// lower bound included and the upper excluded, and 4 outside. Bounds are multiplied by the unit,
// so 8192 MB is 8192 × 1048576 = 8589934592 bytes, beyond 32 bits. A file of 4294967296 + 5 bytes
// would wrongly pass "less than 1 MB" if its size were cut to 32 bits.
TEST(MatchRestrict, SizeComparisons)
{
    struct Case {
        const char* name;
        TJunkFileObj type;
        qint64 size;
        bool passes;
    };
    const Case cases[] = {
        {"greater than 1 KB takes 1024 bytes", SizeType(2, 1, 0, 1), 1024, true},
        {"greater than 1 KB skips 1023 bytes", SizeType(2, 1, 0, 1), 1023, false},
        {"less than 1 KB skips 1024 bytes", SizeType(1, 1, 0, 1), 1024, false},
        {"less than 1 KB takes 1023 bytes", SizeType(1, 1, 0, 1), 1023, true},
        {"exactly 10 bytes", SizeType(0, 10, 0, 0), 10, true},
        {"exactly 10 bytes, not 11", SizeType(0, 10, 0, 0), 11, false},
        {"between 1 and 2 MB takes 1 MB", SizeType(3, 1, 2, 2), 1048576, true},
        {"between 1 and 2 MB skips 2 MB", SizeType(3, 1, 2, 2), 2097152, false},
        {"between 1 and 2 MB skips just below 1 MB", SizeType(3, 1, 2, 2), 1048575, false},
        {"not between 1 and 2 MB takes 2 MB", SizeType(4, 1, 2, 2), 2097152, true},
        {"not between 1 and 2 MB skips 1 MB", SizeType(4, 1, 2, 2), 1048576, false},
        {"bounds beyond 32 bits", SizeType(2, 8192, 0, 2), 8589934592LL, true},
        {"bounds beyond 32 bits, one byte short", SizeType(2, 8192, 0, 2), 8589934591LL, false},
        {"large file over 4 GB less than 1 MB", SizeType(1, 1, 0, 2), 4294967296LL + 5, false},
        {"unknown comparison excludes", SizeType(5, 1, 2, 0), 1, false},
        {"no unit chosen excludes", SizeType(2, 0, 0, -1), 100, false},
        {"unknown unit excludes", SizeType(1, 1, 0, 3), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchRestrictOn(c.type, OfSize(c.size), Day(2012, 3, 15)), c.passes);
    }
}

// Today is 15 March. Written before 5 March, older than a week and at least 1 KB all hold for this
// file, so changing any one comparison makes the whole check fail.
TEST(MatchRestrict, EveryRestrictionThatIsOnMustPass)
{
    // Written 1 March 2012, 2048 bytes.
    const TFindData file = WrittenAt(2012, 3, 1, 10, 0, 2048);
    const auto type = [](qint32 dateType, qint32 ageType, qint32 sizeType) {
        return TJunkFileObj(u"t"_qs, true, 0, {}, {}, {}, true, dateType, Day(2012, 3, 5), 0, true,
            ageType, 2, 0, true, sizeType, 1, 0, 1);
    };
    const TDateTime today = Day(2012, 3, 15);
    EXPECT_TRUE(MatchRestrictOn(type(1, 1, 2), file, today)); // before, older, greater
    EXPECT_FALSE(MatchRestrictOn(type(2, 1, 2), file, today)); // date fails
    EXPECT_FALSE(MatchRestrictOn(type(1, 2, 2), file, today)); // age fails
    EXPECT_FALSE(MatchRestrictOn(type(1, 1, 1), file, today)); // size fails

    // A time that cannot be converted leaves date and age unapplied; size still counts.
    TFindData unreadable = file;
    unreadable.ftLastWriteTime = -1;
    // After 5 March and newer than a week would both fail for 1 March, yet the check passes
    // because date and age are skipped. Only the size test of at least 1 KB decides.
    EXPECT_TRUE(MatchRestrictOn(type(2, 2, 2), unreadable, today));
    // Less than 1 KB still fails for 2048 bytes, so the skip does not cover size.
    EXPECT_FALSE(MatchRestrictOn(type(2, 2, 1), unreadable, today));
}

// A file written now is newer than a day and one written ten days ago is not. This only holds if
// MatchRestrict takes today from the current clock rather than a fixed date.
TEST(MatchRestrict, CountsFromTheRealTodayByDefault)
{
    const QDateTime now = QDateTime::currentDateTime();
    TFindData recent;
    recent.ftLastWriteTime = FileTimeFromUnix(now.toSecsSinceEpoch(), 0);
    TFindData old;
    old.ftLastWriteTime = FileTimeFromUnix(now.addDays(-10).toSecsSinceEpoch(), 0);

    const TJunkFileObj newerThanADay = AgeType(2, 0);
    EXPECT_TRUE(newerThanADay.MatchRestrict(recent));
    EXPECT_FALSE(newerThanADay.MatchRestrict(old));
}
