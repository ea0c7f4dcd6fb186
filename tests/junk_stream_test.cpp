/*
 * Tests the binary form that TJunkFileObj writes with SaveToStream and reads with LoadFromStream
 * over a QIODevice. Expected bytes come from spaced hex text, often by splicing one value's bytes
 * into DefaultRecord, the 51-byte form of a default record, at known offsets. The checks go both
 * ways. The writer must produce exactly the expected bytes, choosing its smallest encodings. The
 * reader must accept every encoding a value may take, consume exactly one record's bytes, and on
 * bad or short input throw a TidaxError with a fixed message, leaving the target record as it was.
 * TJunkFields, aliased as TRecordValues, gathers field values and builds a record with Make.
 */
#include "model/norvikObjs.h"
#include "platform/TidaxError.h"
#include "support/JunkFields.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

QByteArray Hex(const char* text)
{
    // Spaces are removed first so the tables can be written as spaced byte groups.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray Saved(const TJunkFileObj& record)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A QBuffer without an array of its own writes into its internal QByteArray, which data()
    // returns.
    record.SaveToStream(buffer);
    return buffer.data();
}

TJunkFileObj Loaded(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, so the caller's bytes are copied first.
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TJunkFileObj record;
    record.LoadFromStream(buffer);
    // The reader must stop exactly at the end: neither leaving bytes unread nor reading into what
    // would be a following record.
    EXPECT_EQ(buffer.pos(), bytes.size()) << "the record must end where its bytes end";
    return record;
}

using TRecordValues = TJunkFields;

// Compares field by field before SameAs, so a failure names the field that differs.
void ExpectSameRecord(const TJunkFileObj& expected, const TJunkFileObj& actual)
{
    EXPECT_EQ(actual.TypName(), expected.TypName());
    EXPECT_EQ(actual.IsChecked(), expected.IsChecked());
    EXPECT_EQ(actual.Backtype(), expected.Backtype());
    EXPECT_EQ(actual.Dirs(), expected.Dirs());
    EXPECT_EQ(actual.Deletes(), expected.Deletes());
    EXPECT_EQ(actual.Prots(), expected.Prots());
    EXPECT_EQ(actual.DateRestrict(), expected.DateRestrict());
    EXPECT_EQ(actual.DateRestrictType(), expected.DateRestrictType());
    EXPECT_EQ(actual.DateData1(), expected.DateData1());
    EXPECT_EQ(actual.DateData2(), expected.DateData2());
    EXPECT_EQ(actual.AgeRestrict(), expected.AgeRestrict());
    EXPECT_EQ(actual.AgeRestrictType(), expected.AgeRestrictType());
    EXPECT_EQ(actual.AgeData1(), expected.AgeData1());
    EXPECT_EQ(actual.AgeData2(), expected.AgeData2());
    EXPECT_EQ(actual.SizeRestrict(), expected.SizeRestrict());
    EXPECT_EQ(actual.SizeRestrictType(), expected.SizeRestrictType());
    EXPECT_EQ(actual.SizeData1(), expected.SizeData1());
    EXPECT_EQ(actual.SizeData2(), expected.SizeData2());
    EXPECT_EQ(actual.SizeUnit(), expected.SizeUnit());
    EXPECT_TRUE(actual.SameAs(expected));
}

const QByteArray DefaultRecord = Hex("12 00 00 00 00 09 02 00 02 00 02 00 02 00 08 02 00 11 00 00 "
                                     "00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 08 02 00 02 00 "
                                     "02 00 08 02 00 02 00 02 00 02 00");

// Byte offsets of some values inside DefaultRecord, each 2 bytes long except the dates (9).
constexpr int NameAt = 0, NameEnd = 5;
constexpr int Date1At = 17, Date1End = 26;
constexpr int Age1At = 38, Age1End = 40;

// Splices a value into DefaultRecord. For example, WithValue(Age1At, Age1End, v) keeps bytes 0 to
// 37, puts v in place of bytes 38 and 39, and keeps the rest, so v may be longer or shorter than
// what it replaces.
QByteArray WithValue(int at, int end, const QByteArray& value)
{
    return DefaultRecord.left(at) + value + DefaultRecord.mid(end);
}

// Whole records against their known bytes: every field has its own place in the layout, so a
// writer and a reader that agree on a wrong order are caught here, not by a round trip.
TEST(JunkStream, KnownRecordsMatchTheirBytes)
{
    // Each field gets a value that differs from its default, so a field written in the wrong place
    // changes the bytes.
    TRecordValues every;
    every.Name = QStringLiteral("T");
    every.Checked = false;
    every.Backtype = 1;
    every.Dirs = {{QStringLiteral("C:\\T"), 2}};
    every.Deletes = {QStringLiteral("*.a")};
    every.Prots = {QStringLiteral("k"), QStringLiteral("m")};
    every.DateRestrict = true;
    every.DateType = 3;
    every.Date1 = 40913; // 5 January 2012
    every.Date2 = 40940; // 1 February 2012
    every.AgeType = 4;
    every.Age1 = 1;
    every.Age2 = 5;
    every.SizeRestrict = true;
    every.SizeType = 2;
    every.Size1 = 300;
    every.Size2 = -1;
    every.Unit = 2;

    struct TCase {
        const char* Name;
        TJunkFileObj Record;
        QByteArray Bytes;
        int Size;
    };
    // Size is the byte count stated by hand; it guards the hex text itself against a dropped or
    // extra byte.
    const std::vector<TCase> cases = {
        {"default constructor", TJunkFileObj(), DefaultRecord, 51},
        {"Backup files",
            TJunkFileObj(QStringLiteral("Backup files"), true, 0, QString(),
                QStringLiteral("*.bak\r\n*.old"), QString(), 0),
            Hex("06 0C 42 61 63 6B 75 70 20 66 69 6C 65 73 09 02 00 02 00 02 02 06 05 2A 2E 62 61 "
                "6B 06 05 2A 2E 6F 6C 64 02 00 08 02 00 11 00 00 00 00 00 00 00 00 11 00 00 00 00 "
                "00 00 00 00 08 02 00 02 00 02 00 08 02 00 02 00 02 00 02 00"),
            74},
        {"every field its own value", every.Make(),
            Hex("06 01 54 08 02 01 02 01 06 04 43 3A 5C 54 02 02 02 01 06 03 2A 2E 61 02 02 06 01 "
                "6B 06 01 6D 09 02 03 11 00 00 00 00 20 FA E3 40 11 00 00 00 00 80 FD E3 40 08 02 "
                "04 02 01 02 05 09 02 02 03 2C 01 02 FF 02 02"),
            69},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Bytes.size(), c.Size);
        // Comparing hex text makes a failure print readable byte groups instead of raw bytes.
        EXPECT_EQ(Saved(c.Record).toHex(' '), c.Bytes.toHex(' '));
        ExpectSameRecord(c.Record, Loaded(c.Bytes));
    }
}

// Each value is written in its smallest form and read back unchanged.
TEST(JunkStream, ValuesAreWrittenInTheirSmallestKind)
{
    struct TCase {
        const char* Name;
        std::function<void(TRecordValues&)> Set;
        int At, End;
        const char* Bytes;
    };
    const QString ascii300(300, u'x');
    // The integer cases sit on either side of the edges where a value stops fitting a smaller
    // form: 127 and 128, -128 and -129, 32768. A lone accented letter is expected under the same
    // tag as the reader's utf-16 case, while an ASCII letter plus an accented one goes under the
    // same tag as its utf-8 case.
    const std::vector<TCase> cases = {
        {"empty text", [](TRecordValues&) {}, NameAt, NameEnd, "12 00 00 00 00"},
        {"ascii text", [](TRecordValues& v) { v.Name = QStringLiteral("abc"); }, NameAt, NameEnd,
            "06 03 61 62 63"},
        {"one accented letter", [](TRecordValues& v) { v.Name = QString(QChar(0xE9)); }, NameAt,
            NameEnd, "12 01 00 00 00 E9 00"},
        {"letter and accented letter",
            [](TRecordValues& v) { v.Name = QStringLiteral("A") + QChar(0xE9); }, NameAt, NameEnd,
            "14 03 00 00 00 41 C3 A9"},
        {"int 127", [](TRecordValues& v) { v.Age1 = 127; }, Age1At, Age1End, "02 7F"},
        {"int 128", [](TRecordValues& v) { v.Age1 = 128; }, Age1At, Age1End, "03 80 00"},
        {"int -128", [](TRecordValues& v) { v.Age1 = -128; }, Age1At, Age1End, "02 80"},
        {"int -129", [](TRecordValues& v) { v.Age1 = -129; }, Age1At, Age1End, "03 7F FF"},
        {"int 40000", [](TRecordValues& v) { v.Age1 = 40000; }, Age1At, Age1End, "04 40 9C 00 00"},
        {"int 32768", [](TRecordValues& v) { v.Age1 = 32768; }, Age1At, Age1End, "04 00 80 00 00"},
        {"int min", [](TRecordValues& v) { v.Age1 = std::numeric_limits<qint32>::min(); }, Age1At,
            Age1End, "04 00 00 00 80"},
        {"5 January 2012", [](TRecordValues& v) { v.Date1 = 40913; }, Date1At, Date1End,
            "11 00 00 00 00 20 FA E3 40"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordValues values;
        c.Set(values);
        const TJunkFileObj record = values.Make();
        // Only this value's bytes differ from DefaultRecord, which also shows that no other field
        // moved.
        const QByteArray expected = WithValue(c.At, c.End, Hex(c.Bytes));
        EXPECT_EQ(Saved(record).toHex(' '), expected.toHex(' '));
        ExpectSameRecord(record, Loaded(expected));
    }

    // A 300-character name is expected under the long ANSI form, with a four-byte length, rather
    // than the short one.
    TRecordValues long300;
    long300.Name = ascii300;
    EXPECT_EQ(Saved(long300.Make()),
        Hex("0C 2C 01 00 00") + ascii300.toLatin1() + DefaultRecord.mid(NameEnd));
}

// Texts that no single-byte form holds, texts longer than the write buffer, and enumeration
// values out of range all come back exactly as written.
TEST(JunkStream, RoundTripKeepsOddTextsAndOutOfRangeValues)
{
    // A lone surrogate cannot pass through UTF-8 unchanged. The NUL, the 5000-letter and the
    // 9000-letter texts exercise lengths and texts longer than the write buffer.
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bc");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80.tmp");
    const QString cjk = QString::fromUtf8("\xE4\xB8\xB4\xE6\x97\xB6");
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString longAccented = QString(5000, QChar(0xE9)) + QStringLiteral("abcd");

    TRecordValues values;
    values.Name = loneSurrogate;
    values.Checked = false;
    values.Backtype = 7;
    // Folder modes 99 and -3 lie outside the mode words yet must come back as written.
    values.Dirs = {{QStringLiteral("C:\\Temp"), 1}, {cjk, 99}, {QString(), -3}, {longAccented, 2}};
    values.Deletes = {emoji, withNul, QString(9000, u'z')};
    values.Prots = {QString(QChar(0xFFFF)), QStringLiteral("*.keep")};
    values.DateRestrict = true;
    values.DateType = 9;
    values.Date1 = -700000;
    values.Date2 = 2958465;
    values.AgeRestrict = true;
    values.AgeType = -1;
    values.Age1 = std::numeric_limits<qint32>::max();
    values.Age2 = std::numeric_limits<qint32>::min();
    values.SizeRestrict = true;
    values.SizeType = 5;
    values.Size1 = 70000;
    values.Size2 = -40000;
    values.Unit = 3;
    const TJunkFileObj record = values.Make();
    ExpectSameRecord(record, Loaded(Saved(record)));

    TRecordValues nan;
    // NaN never equals itself, so it is checked with std::isnan instead of ExpectSameRecord.
    nan.Date1 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Loaded(Saved(nan.Make())).DateData1()));
}

// The reader takes every kind the table allows for a value, not only the one the writer chose.
TEST(JunkStream, ReaderAcceptsEveryKindOfEachValue)
{
    struct TCase {
        const char* Name;
        int At, End;
        const char* Bytes;
        std::function<void(const TJunkFileObj&)> Check;
    };
    // Dates may also arrive as integers of any width and are read as day numbers. The 16-bit form
    // is signed, so the bytes that give 40913 in the 32-bit and 64-bit cases give 40913 − 65536 =
    // −24623 there.
    const std::vector<TCase> cases = {
        {"short ansi text", NameAt, NameEnd, "06 02 41 42",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.TypName(), QStringLiteral("AB")); }},
        {"long ansi text", NameAt, NameEnd, "0C 02 00 00 00 41 42",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.TypName(), QStringLiteral("AB")); }},
        {"utf-8 text", NameAt, NameEnd, "14 02 00 00 00 C3 A9",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.TypName(), QString(QChar(0xE9))); }},
        {"utf-16 ascii text", NameAt, NameEnd, "12 02 00 00 00 41 00 42 00",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.TypName(), QStringLiteral("AB")); }},
        {"16-bit small integer", Age1At, Age1End, "03 05 00",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.AgeData1(), 5); }},
        {"32-bit negative integer", Age1At, Age1End, "04 FF FF FF FF",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.AgeData1(), -1); }},
        {"8-bit negative integer", Age1At, Age1End, "02 FE",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.AgeData1(), -2); }},
        {"16-bit negative integer", Age1At, Age1End, "03 FE FF",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.AgeData1(), -2); }},
        {"date as 8-bit integer", Date1At, Date1End, "02 05",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.DateData1(), 5.0); }},
        {"date as 16-bit integer", Date1At, Date1End, "03 D1 9F",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.DateData1(), -24623.0); }},
        {"date as 32-bit integer", Date1At, Date1End, "04 D1 9F 00 00",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.DateData1(), 40913.0); }},
        {"date as 64-bit integer", Date1At, Date1End, "13 D1 9F 00 00 00 00 00 00",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.DateData1(), 40913.0); }},
        {"date with time of day", Date1At, Date1End, "11 00 00 00 00 30 FA E3 40",
            [](const TJunkFileObj& r) { EXPECT_EQ(r.DateData1(), 40913.5); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Check(Loaded(WithValue(c.At, c.End, Hex(c.Bytes))));
    }

    // A list count of zero or less reads no entries.
    const QByteArray negativeCount = Hex("12 00 00 00 00 09 02 00 02 FF") + DefaultRecord.mid(10);
    EXPECT_TRUE(Loaded(negativeCount).Dirs().isEmpty());
}

TEST(JunkStream, BadOrShortInputFailsWithItsMessage)
{
    const QString invalid = QStringLiteral("Invalid property value");
    const QString readError = QStringLiteral("Stream read error");
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    };
    // Wrong or misplaced tags fail with Invalid property value. A count equal to the lowest
    // qint32, which has no positive counterpart, fails with Integer overflow. Running out of bytes
    // fails with Stream read error.
    const std::vector<TCase> cases = {
        {"boolean under an integer tag",
            DefaultRecord.left(5) + Hex("02 01") + DefaultRecord.mid(6), invalid},
        {"unknown tag for a text", Hex("07 00") + DefaultRecord.mid(NameEnd), invalid},
        {"64-bit integer where an integer is expected",
            WithValue(Age1At, Age1End, Hex("13 00 00 00 00 00 00 00 00")), invalid},
        {"boolean where a date is expected", WithValue(Date1At, Date1End, Hex("09")), invalid},
        {"text where an integer is expected", WithValue(Age1At, Age1End, Hex("06 00")), invalid},
        {"negative text length", Hex("0C FF FF FF FF") + DefaultRecord.mid(NameEnd), invalid},
        {"count with no negation", Hex("12 00 00 00 00 09 02 00 04 00 00 00 80"),
            QStringLiteral("Integer overflow")},
        {"empty stream", QByteArray(), readError},
        // Lengths far beyond the stream fail without first allocating gigabytes.
        {"huge ansi length", Hex("0C FF FF FF 7F 41 42"), readError},
        {"huge utf-8 length", Hex("14 FF FF FF 7F 41 42"), readError},
        {"huge utf-16 count", Hex("12 FF FF FF 7F 41 00"), readError},
        {"huge count of empty entries", DefaultRecord.left(10) + Hex("04 FF FF FF 7F 06 00 06 00"),
            readError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes(c.Bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Seeded with a name and a cleared enabled flag, so the checks after the try can show that
        // a failed load left them in place.
        TJunkFileObj record(QStringLiteral("before"), false, 2, QString(), QString(), QString(), 0);
        try {
            record.LoadFromStream(buffer);
            ADD_FAILURE() << "no error";
        } catch (const TidaxError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        // The record that failed to load keeps what it had.
        EXPECT_EQ(record.TypName(), QStringLiteral("before"));
        EXPECT_FALSE(record.IsChecked());
    }
}

TEST(JunkStream, EveryCutOfARecordIsAReadError)
{
    // Every prefix, from no bytes up to one byte short, must fail with the same read error instead
    // of yielding a partly read record.
    const QByteArray whole
        = Saved(TJunkFileObj(QStringLiteral("Backup files"), true, 0, QStringLiteral("C:\\Temp"),
            QStringLiteral("*.bak\r\n*.old"), QStringLiteral("keep.bak"), 0));
    for (int size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        QByteArray part = whole.left(size);
        QBuffer buffer(&part);
        buffer.open(QIODevice::ReadOnly);
        TJunkFileObj record;
        try {
            record.LoadFromStream(buffer);
            ADD_FAILURE() << "no error";
        } catch (const TidaxError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Stream read error"));
        }
    }
}

// The read-ahead must give back what belongs to the next record, also across the 4096-byte
// buffer of either side.
TEST(JunkStream, RecordsFollowOneAnotherInOneStream)
{
    TRecordValues big;
    big.Name = QStringLiteral("Big");
    // 600 patterns push this record past 4096 bytes, so reading it takes several buffer fills and
    // the third record begins beyond the first 4096 bytes.
    for (int i = 0; i < 600; ++i)
        big.Deletes.append(QStringLiteral("*.t%1").arg(i));
    const std::vector<TJunkFileObj> records = {
        TJunkFileObj(),
        big.Make(),
        TJunkFileObj(QStringLiteral("Backup files"), false, 1, QString(),
            QStringLiteral("*.bak\r\n*.old"), QString(), 0),
    };

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    std::vector<qint64> ends;
    for (const TJunkFileObj& record : records) {
        record.SaveToStream(out);
        ends.push_back(out.pos());
    }
    out.close();
    // Confirms the stream really crosses the 4096-byte mark after the first record.
    ASSERT_GT(bytes.size(), 4096 + 51);
    EXPECT_EQ(ends.front(), 51);

    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        TJunkFileObj record;
        record.LoadFromStream(in);
        // After each load, the position must match the writer's end for that record.
        EXPECT_EQ(in.pos(), ends[i]);
        ExpectSameRecord(records[i], record);
    }
}

TEST(JunkStream, WriteFailureIsReported)
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    // A buffer open for reading only refuses writes, so SaveToStream must throw instead of
    // ignoring the failed write.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(TJunkFileObj().SaveToStream(readOnly), TidaxError);
}

} // namespace
