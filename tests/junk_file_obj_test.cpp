/*
 * Tests TJunkFileObj, a record describing one kind of junk file: a name and enabled flag, a
 * removal method, folders each with a search mode, delete and protect patterns, and three
 * restrictions (date, age, size), each made of a flag, a comparison and two bounds, plus a size
 * unit. Records are built three ways: the default constructor, a full constructor taking every
 * field, and a shorter one that takes the three lists as line-broken text plus a bit mask marking
 * folder-only entries. The tests check how bounds are stored, range checks in the setters, deep
 * copies and SameAs. They also cover the free functions MeansAllLocalDrives and the word tables.
 */
#include "model/JunkWords.h"
#include "model/norvikObjs.h"
#include "platform/TidaxError.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Day number from DateTimeFromDate plus the time of day as a fraction of 1440 minutes. For
// example, At(2012, 1, 10, 15, 30) adds 930 / 1440, about 0.646, to that day.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTimeFromDate(QDate(year, month, day)) + (hour * 60 + minute) / 1440.0;
}

// A full-constructor record with the same comparison and bounds for all three restrictions.
TJunkFileObj WithBounds(qint32 comparison, qint32 first, qint32 second, bool on = true)
{
    // Arguments run: name, checked, method, folders, deletes, protects, then date, age and size
    // each as flag, comparison, first bound, second bound, and finally the size unit. The int
    // bounds are also passed as the date values here.
    return TJunkFileObj(u"t"_qs, true, 0, {}, {}, {}, on, comparison, first, second, on, comparison,
        first, second, on, comparison, first, second, 0);
}

TJunkFileObj Sample()
{
    // The date restriction is on with comparison 3. Age and size are off yet carry nonzero
    // comparisons and bounds, which lets the SameAs cases show that those fields still count while
    // their restriction is off.
    return TJunkFileObj(u"Temp files"_qs, true, 1, {{u"C:\\Temp"_qs, 0}, {u"D:\\Cache\\"_qs, 1}},
        {u"*.tmp"_qs, u"~*.*"_qs}, {u"keep.tmp"_qs, u"C:\\pagefile.sys"_qs}, true, 3,
        At(2012, 3, 1), At(2012, 3, 10), false, 1, 2, 4, false, 2, 5, 7, 1);
}

} // namespace

TEST(JunkFileObjCreate, EmptyRecordIsEnabledRecycleWithEverythingZero)
{
    // A default record starts enabled with method 0, the value BacktypeWord names as the Recycle
    // bin. Every list, flag, comparison, bound and unit starts empty or zero.
    const TJunkFileObj TJ;
    EXPECT_TRUE(TJ.TypName().isEmpty());
    EXPECT_TRUE(TJ.IsChecked());
    EXPECT_EQ(TJ.Backtype(), 0);
    EXPECT_TRUE(TJ.Dirs().isEmpty());
    EXPECT_TRUE(TJ.Deletes().isEmpty());
    EXPECT_TRUE(TJ.Prots().isEmpty());
    EXPECT_FALSE(TJ.DateRestrict() || TJ.AgeRestrict() || TJ.SizeRestrict());
    // OR-ing the three comparisons checks in one expectation that all are zero.
    EXPECT_EQ(TJ.DateRestrictType() | TJ.AgeRestrictType() | TJ.SizeRestrictType(), 0);
    EXPECT_EQ(TJ.DateData1(), 0.0);
    EXPECT_EQ(TJ.DateData2(), 0.0);
    EXPECT_EQ(TJ.AgeData1() | TJ.AgeData2() | TJ.SizeData1() | TJ.SizeData2() | TJ.SizeUnit(), 0);
}

TEST(JunkFileObjCreate, FullConstructorCopiesListsWithModesAndStoresOutOfRangeValues)
{
    // Folder mode 99, method 7, the comparisons -1, 9 and 5, and unit -1 are all stored unchanged,
    // unlike the setter checks further down.
    const TJunkFileObj TJ(u"n"_qs, false, 7, {{u"C:\\A"_qs, 2}, {u"C:\\B"_qs, 99}}, {u"*.bak"_qs},
        {u"x.bak"_qs}, true, -1, 0, 0, true, 9, -1, 8, true, 5, 1, 1, -1);
    EXPECT_EQ(TJ.Dirs(), (TDirList {{u"C:\\A"_qs, 2}, {u"C:\\B"_qs, 99}}));
    EXPECT_EQ(TJ.Deletes(), QStringList {u"*.bak"_qs});
    EXPECT_EQ(TJ.Prots(), QStringList {u"x.bak"_qs});
    EXPECT_FALSE(TJ.IsChecked());
    // The constructor checks no ranges: the matching and word lookups must cope.
    EXPECT_EQ(TJ.Backtype(), 7);
    EXPECT_EQ(TJ.DateRestrictType(), -1);
    EXPECT_EQ(TJ.AgeRestrictType(), 9);
    EXPECT_EQ(TJ.SizeRestrictType(), 5);
    EXPECT_EQ(TJ.SizeUnit(), -1);
}

TEST(JunkFileObjCreate, BetweenBoundsAreOrderedOtherBoundsKeptAsGiven)
{
    struct Case {
        const char* name;
        qint32 comparison;
        qint32 first, second;
        bool on;
        qint32 wantFirst, wantSecond;
    };
    // The cases show swapping for comparisons 3 and 4 (between and not between) and for 9, and
    // none for -1, 0 or 2, whether or not the restriction is on. For example, comparison 3 with
    // bounds 500 and 20 stores 20 then 500.
    const Case cases[] = {
        {"between swaps", 3, 500, 20, true, 20, 500},
        {"not between swaps", 4, 500, 20, true, 20, 500},
        {"between in order stays", 3, 20, 500, true, 20, 500},
        {"equal bounds stay", 4, 7, 7, true, 7, 7},
        {"greater than keeps order", 2, 500, 20, true, 500, 20},
        {"exactly keeps order", 0, 500, 20, true, 500, 20},
        {"swap also when restriction off", 3, 6, 2, false, 2, 6},
        {"out of range comparison swaps", 9, 6, 2, true, 2, 6},
        {"negative comparison keeps order", -1, 6, 2, true, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three restrictions get the same inputs, so the rule must hold for dates, ages and
        // sizes alike.
        const TJunkFileObj TJ = WithBounds(c.comparison, c.first, c.second, c.on);
        EXPECT_EQ(TJ.DateData1(), c.wantFirst);
        EXPECT_EQ(TJ.DateData2(), c.wantSecond);
        EXPECT_EQ(TJ.AgeData1(), c.wantFirst);
        EXPECT_EQ(TJ.AgeData2(), c.wantSecond);
        EXPECT_EQ(TJ.SizeData1(), c.wantFirst);
        EXPECT_EQ(TJ.SizeData2(), c.wantSecond);
    }
}

TEST(JunkFileObjCreate, DatesLoseTimeOfDayBeforeTheyAreOrdered)
{
    const TDateTime tenth = At(2012, 1, 10, 15, 30);
    const TDateTime fifth = At(2012, 1, 5, 9, 0);
    // Only the date restriction is on, and its bounds are given latest first with times of day.
    const auto withDates = [&](qint32 comparison) {
        return TJunkFileObj(u"t"_qs, true, 0, {}, {}, {}, true, comparison, tenth, fifth, false, 0,
            0, 0, false, 0, 0, 0, 0);
    };
    const TJunkFileObj between = withDates(3);
    EXPECT_EQ(between.DateData1(), At(2012, 1, 5));
    EXPECT_EQ(between.DateData2(), At(2012, 1, 10));
    // Comparison 1 keeps the given order but still drops the time of day from both dates.
    const TJunkFileObj before = withDates(1);
    EXPECT_EQ(before.DateData1(), At(2012, 1, 10));
    EXPECT_EQ(before.DateData2(), At(2012, 1, 5));

    // Same day, different times: equal once cut to the day, so no swap and both are that day.
    const TJunkFileObj sameDay(u"t"_qs, true, 0, {}, {}, {}, true, 3, At(2012, 1, 5, 23, 0),
        At(2012, 1, 5, 1, 0), false, 0, 0, 0, false, 0, 0, 0, 0);
    EXPECT_EQ(sameDay.DateData1(), At(2012, 1, 5));
    EXPECT_EQ(sameDay.DateData2(), At(2012, 1, 5));
}

TEST(JunkFileObjCreate, DefaultsConstructorSplitsLines)
{
    struct Case {
        const char* name;
        QString text;
        QStringList want;
    };
    // Each of CR LF, LF and CR ends a line. A break at the very end adds no entry, but an empty
    // line between two others does, and text within a line, spaces included, is kept as is. So
    // a\r\r\nb gives a, an empty entry and b.
    const Case cases[] = {
        {"empty text", u""_qs, {}},
        {"one line", u"*.tmp"_qs, {u"*.tmp"_qs}},
        {"CR LF", u"a\r\nb"_qs, {u"a"_qs, u"b"_qs}},
        {"LF", u"a\nb"_qs, {u"a"_qs, u"b"_qs}},
        {"CR", u"a\rb"_qs, {u"a"_qs, u"b"_qs}},
        {"final break adds nothing", u"a\r\nb\r\n"_qs, {u"a"_qs, u"b"_qs}},
        {"empty line in the middle kept", u"a\r\n\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"CR then CR LF are two breaks", u"a\r\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"LF CR are two breaks", u"a\n\rb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"lone break is one empty entry", u"\r\n"_qs, {u""_qs}},
        {"spaces kept", u" a \r\nb c"_qs, {u" a "_qs, u"b c"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text is passed for folders, deletes and protects. With a zero mask, every
        // folder gets mode 0.
        const TJunkFileObj TJ(u"n"_qs, true, 0, c.text, c.text, c.text, 0);
        EXPECT_EQ(TJ.Deletes(), c.want);
        EXPECT_EQ(TJ.Prots(), c.want);
        ASSERT_EQ(TJ.Dirs().size(), c.want.size());
        for (qsizetype i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(TJ.Dirs().at(i), (TDirEntry {c.want.at(i), 0}));
    }
}

TEST(JunkFileObjCreate, DefaultsConstructorOnliesMarksFolderOnlyEntries)
{
    // Mask 5 is binary 101, so folders 0 and 2 get mode 1 and folder 1 gets mode 0. This
    // constructor leaves every restriction off.
    const TJunkFileObj three(
        u"n"_qs, false, 2, u"C:\\A\r\nC:\\B\r\nC:\\C"_qs, u"*.*"_qs, u""_qs, 5);
    EXPECT_EQ(three.Dirs(), (TDirList {{u"C:\\A"_qs, 1}, {u"C:\\B"_qs, 0}, {u"C:\\C"_qs, 1}}));
    EXPECT_FALSE(three.IsChecked());
    EXPECT_EQ(three.Backtype(), 2);
    EXPECT_FALSE(three.DateRestrict() || three.AgeRestrict() || three.SizeRestrict());

    const TJunkFileObj none(u"n"_qs, true, 0, u""_qs, u""_qs, u""_qs, 1);
    EXPECT_TRUE(none.Dirs().isEmpty());

    // More folders than mask bits: the mask covers the first 32, the rest search subfolders.
    QStringList many;
    for (int i = 0; i < 34; ++i)
        many.append(u"C:\\F"_qs + QString::number(i));
    // 0x80000001 sets bits 0 and 31, so folders 0 and 31 get mode 1. Folders 32 and 33 have no bit
    // and get mode 0.
    const TJunkFileObj wide(u"n"_qs, true, 0, many.join(u"\r\n"_qs), u""_qs, u""_qs, 0x80000001u);
    ASSERT_EQ(wide.Dirs().size(), 34);
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(wide.Dirs().at(i).Mode, (i == 0 || i == 31) ? 1 : 0) << "folder " << i;
}

TEST(JunkFileObjSetters, RejectOutOfRangeWithMessageAndKeepEveryField)
{
    struct Case {
        const char* message;
        std::function<void(TJunkFileObj&, qint32)> set;
        std::function<qint32(const TJunkFileObj&)> get;
        qint32 last;
    };
    // last is the largest value each setter accepts; the valid range runs from 0 to last.
    const Case cases[] = {
        {"Invalid backup type", &TJunkFileObj::SetBacktype, &TJunkFileObj::Backtype, 2},
        {"Invalid date restriction", &TJunkFileObj::SetDateRestrictType,
            &TJunkFileObj::DateRestrictType, 4},
        {"Invalid age restriction", &TJunkFileObj::SetAgeRestrictType,
            &TJunkFileObj::AgeRestrictType, 4},
        {"Invalid size restriction", &TJunkFileObj::SetSizeRestrictType,
            &TJunkFileObj::SizeRestrictType, 4},
        {"Invalid Size unit", &TJunkFileObj::SetSizeUnit, &TJunkFileObj::SizeUnit, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TJunkFileObj TJ = Sample();
        const TJunkFileObj before = TJ;
        // One above the range, -1, and the lowest qint32 must all be refused.
        for (const qint32 bad : {c.last + 1, -1, qint32(0x80000000)}) {
            try {
                c.set(TJ, bad);
                ADD_FAILURE() << "accepted " << bad;
            } catch (const TidaxError& e) {
                EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
                // what() must carry the same text as Message(), as a C string.
                EXPECT_STREQ(e.what(), c.message);
            }
            // A refused value must leave the whole record as it was, checked through SameAs and
            // the field's own getter.
            EXPECT_TRUE(TJ.SameAs(before));
            EXPECT_EQ(c.get(TJ), c.get(before));
        }
        // Every accepted value lands in its own field and nowhere else.
        for (qint32 good = 0; good <= c.last; ++good) {
            // A default record has every one of these fields at 0. After one setter call, each of
            // the other fields must still read 0.
            TJunkFileObj fresh;
            c.set(fresh, good);
            EXPECT_EQ(c.get(fresh), good);
            for (const Case& other : cases) {
                if (&other != &c) {
                    EXPECT_EQ(other.get(fresh), 0) << other.message;
                }
            }
        }
    }
}

TEST(JunkFileObjCopy, CopyIsDeepAndOutlivesTheOriginal)
{
    // The original lives on the heap, is changed, then destroyed. Any storage shared with the
    // copies would show up as changed or freed data in them.
    auto original = std::make_unique<TJunkFileObj>(Sample());
    const TJunkFileObj copy(*original);
    TJunkFileObj assigned;
    assigned = *original;

    original->SetDirs({{u"X:\\Other"_qs, 2}});
    original->SetDeletes({});
    original->SetProts({u"changed"_qs});
    original->SetTypName(u"renamed"_qs);
    original.reset();

    // Both the copy constructor and copy assignment must still hold Sample's values.
    for (const TJunkFileObj* TJ : {&copy, static_cast<const TJunkFileObj*>(&assigned)}) {
        EXPECT_EQ(TJ->TypName(), u"Temp files"_qs);
        EXPECT_EQ(TJ->Dirs(), (TDirList {{u"C:\\Temp"_qs, 0}, {u"D:\\Cache\\"_qs, 1}}));
        EXPECT_EQ(TJ->Deletes(), (QStringList {u"*.tmp"_qs, u"~*.*"_qs}));
        EXPECT_EQ(TJ->Prots(), (QStringList {u"keep.tmp"_qs, u"C:\\pagefile.sys"_qs}));
        EXPECT_TRUE(TJ->SameAs(Sample()));
    }
}

TEST(JunkFileObjSameAs, ComparesFunctionNotNameOrEnabledFlag)
{
    using Change = std::function<void(TJunkFileObj&)>;
    // Copies the three lists out of the record, lets a case edit the copies, and stores them back
    // through the setters.
    const auto rebuilt = [](std::function<void(TDirList&, QStringList&, QStringList&)> edit) {
        return [edit](TJunkFileObj& TJ) {
            TDirList dirs = TJ.Dirs();
            QStringList deletes = TJ.Deletes();
            QStringList prots = TJ.Prots();
            edit(dirs, deletes, prots);
            TJ.SetDirs(dirs);
            TJ.SetDeletes(deletes);
            TJ.SetProts(prots);
        };
    };
    // A record like Sample() with one bound changed, through the full constructor.
    const auto withBound = [](int which) {
        return [which](TJunkFileObj& TJ) {
            // Rebuilds the record with one bound moved by one, since a bool counts as 0 or 1. With
            // which 0, the first date moves from 1 March to 29 February 2012; that is still before
            // the second date, so the ordering of between bounds leaves the change in place.
            TJ = TJunkFileObj(TJ.TypName(), TJ.IsChecked(), TJ.Backtype(), TJ.Dirs(), TJ.Deletes(),
                TJ.Prots(), TJ.DateRestrict(), TJ.DateRestrictType(), TJ.DateData1() - (which == 0),
                TJ.DateData2(), TJ.AgeRestrict(), TJ.AgeRestrictType(),
                TJ.AgeData1() + (which == 1), TJ.AgeData2(), TJ.SizeRestrict(),
                TJ.SizeRestrictType(), TJ.SizeData1() + (which == 2), TJ.SizeData2(),
                TJ.SizeUnit());
        };
    };
    struct Case {
        const char* name;
        Change change;
        bool same;
    };
    // The cases show that name and enabled flag are ignored, and that folder texts and patterns
    // compare without regard to case. List order and length, folder modes, the method and every
    // restriction field do count, including those of restrictions that are off.
    const Case cases[] = {
        {"unchanged", [](TJunkFileObj&) {}, true},
        {"name and enabled flag differ",
            [](TJunkFileObj& TJ) {
                TJ.SetTypName(u"Other"_qs);
                TJ.SetIsChecked(false);
            },
            true},
        {"folder text differs only in case",
            rebuilt([](TDirList& d, QStringList&, QStringList&) { d[0].Folder = u"c:\\temp"_qs; }),
            true},
        {"specification differs only in case",
            rebuilt([](TDirList&, QStringList& del, QStringList& p) {
                del[0] = u"*.TMP"_qs;
                p[1] = u"c:\\PAGEFILE.SYS"_qs;
            }),
            true},
        {"folder mode differs",
            rebuilt([](TDirList& d, QStringList&, QStringList&) { d[0].Mode = 1; }), false},
        {"folder text differs",
            rebuilt([](TDirList& d, QStringList&, QStringList&) { d[1].Folder = u"D:\\Cach"_qs; }),
            false},
        {"specifications in the opposite order",
            rebuilt([](TDirList&, QStringList& del, QStringList&) { del.swapItemsAt(0, 1); }),
            false},
        {"protect entries in the opposite order",
            rebuilt([](TDirList&, QStringList&, QStringList& p) { p.swapItemsAt(0, 1); }), false},
        {"one more folder", rebuilt([](TDirList& d, QStringList&, QStringList&) {
             d.append({u"E:"_qs, 0});
         }),
            false},
        {"one protect entry fewer",
            rebuilt([](TDirList&, QStringList&, QStringList& p) { p.removeLast(); }), false},
        {"method", [](TJunkFileObj& TJ) { TJ.SetBacktype(2); }, false},
        {"date flag", [](TJunkFileObj& TJ) { TJ.SetDateRestrict(false); }, false},
        {"date comparison", [](TJunkFileObj& TJ) { TJ.SetDateRestrictType(4); }, false},
        {"first date", withBound(0), false},
        {"age flag", [](TJunkFileObj& TJ) { TJ.SetAgeRestrict(true); }, false},
        {"age comparison", [](TJunkFileObj& TJ) { TJ.SetAgeRestrictType(2); }, false},
        {"first age bound while age is off", withBound(1), false},
        {"size flag", [](TJunkFileObj& TJ) { TJ.SetSizeRestrict(true); }, false},
        {"size comparison", [](TJunkFileObj& TJ) { TJ.SetSizeRestrictType(0); }, false},
        {"first size bound while size is off", withBound(2), false},
        {"size unit", [](TJunkFileObj& TJ) { TJ.SetSizeUnit(2); }, false},
    };
    const TJunkFileObj base = Sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJunkFileObj other = Sample();
        c.change(other);
        // Both directions are checked, so SameAs must give the same answer whichever record it is
        // called on.
        EXPECT_EQ(base.SameAs(other), c.same);
        EXPECT_EQ(other.SameAs(base), c.same);
    }
}

TEST(JunkFileObjDirs, EmptyListOrOneLocalDrivesLabelMeansAllLocalDrives)
{
    struct Case {
        const char* name;
        TDirList dirs;
        bool all;
    };
    // Only an empty list, or a list of exactly one entry whose folder starts with "Local drives
    // (", counts as all drives. The mode of that entry does not matter.
    const Case cases[] = {
        {"empty", {}, true},
        {"label", {{u"Local drives (C:,D:)"_qs, 0}}, true},
        {"label with anything after it", {{u"Local drives ("_qs, 1}}, true},
        {"one folder", {{u"C:\\"_qs, 0}}, false},
        {"label among other folders", {{u"Local drives (C:)"_qs, 0}, {u"D:\\"_qs, 0}}, false},
        {"label not at the start", {{u"C:\\Local drives (C:)"_qs, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeansAllLocalDrives(c.dirs), c.all);
    }
}

TEST(JunkWords, TablesGiveTheirWordsAndNothingOutsideThem)
{
    EXPECT_EQ(BacktypeWord(0), u"moving them to the Recycle bin"_qs);
    EXPECT_EQ(BacktypeWord(2), u"deleting them permanently"_qs);
    EXPECT_EQ(DateWord(1), u"before"_qs);
    EXPECT_EQ(AgeWord(2), u"newer than"_qs);
    EXPECT_EQ(SizeWord(1), u"less than"_qs);
    EXPECT_EQ(SizeWord(4), u"not between"_qs);
    EXPECT_EQ(PeriodWord(6), u"1 year"_qs);
    EXPECT_EQ(UnitWord(2), u"MB"_qs);
    EXPECT_EQ(UnitBytes(2), std::optional<qint64>(1048576));

    // lasts holds each table's largest index, which must give a word. One past it, -1, a very
    // large value and the lowest int must each give an empty text.
    const std::function<QString(int)> lookups[]
        = {BacktypeWord, DateWord, AgeWord, SizeWord, PeriodWord, UnitWord};
    const int lasts[] = {2, 4, 4, 4, 6, 2};
    for (std::size_t i = 0; i < std::size(lookups); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(lookups[i](lasts[i]).isEmpty());
        for (const int bad : {-1, lasts[i] + 1, 1 << 30, int(0x80000000)})
            EXPECT_TRUE(lookups[i](bad).isEmpty()) << bad;
    }
    // UnitBytes gives no value outside its table instead of a byte count.
    for (const int bad : {-1, 3, int(0x80000000)})
        EXPECT_FALSE(UnitBytes(bad).has_value()) << bad;

    // Any mode but 1 and 2 searches the folder and its subfolders.
    EXPECT_EQ(ModePhrase(1), u"\t but not its subfolders"_qs);
    EXPECT_EQ(ModeCaption(2), u"Subfolders only"_qs);
    // Modes 0, -1, 3 and 99 all fall to the folder-and-subfolders texts.
    for (const int other : {0, -1, 3, 99}) {
        EXPECT_EQ(ModeCaption(other), u"Folder and subfolders"_qs) << other;
        EXPECT_EQ(ModePhrase(other), u"\t and its subfolders"_qs) << other;
    }
}
