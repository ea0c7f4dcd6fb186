/*
 * Tests the reader of regedit export text and the key lookup built on it. TRegistryExport::Parse
 * takes raw file bytes: UTF-16 LE with BOM or UTF-8 with or without BOM, under either a version
 * 5.00 or a REGEDIT4 header. Its Key and KeyPaths results are checked for every value kind, name
 * matching without case, later sections overriding or removing earlier ones, and skipped broken
 * lines. ReadBinaryData's checks of kind and size are covered too. OpenRegistryKey reads the
 * export at RegistryExportPath, and the fixture deletes that file after each test so no test sees
 * another's file.
 */
#include "platform/RegistryExport.h"
#include "platform/TidaxError.h"
#include "support/RegistryFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The long root name; tests look keys up by it even where the export wrote the short HKLM form.
const QString BitBucket = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket");

// Builds expected data from numbers, each cut to one char, so {0x48, 0} gives two bytes.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// A regedit export as Windows writes it: CR LF, continued hex lines, several value kinds.
const QString Export5 = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket]\r\n"
    "\"PurgeInfo\"=hex:48,00,00,00,01,00,00,00,\\\r\n"
    "  0a,00,0b,00\r\n"
    "\"C\"=dword:0000000a\r\n"
    "\"Label\"=\"Bin \\\"main\\\" C:\\\\\"\r\n"
    "\"Paths\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
    "\"PurgeInfo\"=hex:01\r\n");

// Fixture for tests that put an export at the fixed RegistryExportPath; TearDown removes it again.
class RegistryFileTest : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(RegistryExportPath()); }

    static void WriteRegistryFile(const QByteArray& bytes)
    {
        const QString path = RegistryExportPath();
        // The export's folder may not exist yet, so it is made before the file is opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // On failure the ASSERT returns from this helper without writing, and the test is marked
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

} // namespace

// The same export is read in three encodings: UTF-16 LE with BOM, plain UTF-8 and UTF-8 with the
// EF BB BF mark.
TEST(RegistryExportTest, ReadsEveryValueKindOfAnExport)
{
    for (const QByteArray& fileBytes : {Utf16LeWithBom(Export5), Export5.toUtf8(),
             QByteArray("\xEF\xBB\xBF") + Export5.toUtf8()}) {
        // Traces the first four bytes in hex, so a failure names the encoding that broke.
        SCOPED_TRACE(fileBytes.left(4).toHex().toStdString());
        const TRegistryExport reg = TRegistryExport::Parse(fileBytes);
        const std::optional<TRegistryKey> key = reg.Key(BitBucket);
        ASSERT_TRUE(key);

        const std::optional<TRegValue> purge = key->Value(QStringLiteral("PurgeInfo"));
        ASSERT_TRUE(purge);
        EXPECT_EQ(purge->Kind, REG_BINARY);
        // The trailing backslash joins "0a,00,0b,00" onto the line before it, so PurgeInfo holds
        // all 12 bytes.
        EXPECT_EQ(purge->Data, Bytes({0x48, 0, 0, 0, 1, 0, 0, 0, 0x0a, 0, 0x0b, 0}));

        EXPECT_EQ(key->Value(QStringLiteral("C"))->Kind, REG_DWORD);
        // dword:0000000a is stored little-endian as 0a 00 00 00.
        EXPECT_EQ(key->Value(QStringLiteral("C"))->Data, Bytes({0x0a, 0, 0, 0}));
        const std::optional<TRegValue> label = key->Value(QStringLiteral("Label"));
        EXPECT_EQ(label->Kind, REG_SZ);
        const QString expected = QStringLiteral("Bin \"main\" C:\\");
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(label->Data.constData())),
            expected);
        EXPECT_EQ(key->Value(QStringLiteral("Paths"))->Kind, REG_MULTI_SZ);
        EXPECT_EQ(key->Value(QStringLiteral("Big"))->Kind, REG_QWORD);
        // hex(b) gives REG_QWORD, and its eight listed bytes are kept as they are.
        EXPECT_EQ(key->Value(QStringLiteral("Big"))->Data.size(), 8);
        // The "@" line is the default value, reached by an empty name.
        EXPECT_TRUE(key->ValueExists(QString()));

        // Key and value names compare without case, as in the registry.
        const std::optional<TRegistryKey> lower = reg.Key(BitBucket.toLower());
        // The lower-case path still finds the key.
        ASSERT_TRUE(lower);
        EXPECT_TRUE(lower->ValueExists(QStringLiteral("c")));
        EXPECT_FALSE(lower->ValueExists(QStringLiteral("D")));
        // The second section is a key of its own; its one-byte PurgeInfo does not mix with
        // BitBucket's.
        EXPECT_EQ(reg.Key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other"))
                      ->Value(QStringLiteral("PurgeInfo"))
                      ->Data,
            Bytes({1}));
    }
}

// REGEDIT4 text with bare LF line ends, the short root name, a trailing backslash on the section
// name, a ';' comment line and an empty string value.
TEST(RegistryExportTest, ReadsRegedit4WithLineFeedsAndShortRootName)
{
    const TRegistryExport reg = TRegistryExport::Parse(
        "REGEDIT4\n\n[HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\]\n"
        "\"PurgeInfo\"=hex:01,02,\\\n   03\n; a comment\n\"D\"=\"\"\n");
    const std::optional<TRegistryKey> key = reg.Key(BitBucket);
    ASSERT_TRUE(key);
    // The continuation works with LF too: "01,02,\" and "   03" give 1, 2, 3.
    EXPECT_EQ(key->Value(QStringLiteral("PurgeInfo"))->Data, Bytes({1, 2, 3}));
    EXPECT_TRUE(key->ValueExists(QStringLiteral("D")));
}

// Reopening [HKLM\A] adds to the same key. "V" replaces "v" because names ignore case, "w"=-
// deletes w, and [-HKLM\C] deletes key C.
TEST(RegistryExportTest, LaterLinesOverrideAndRemove)
{
    const TRegistryExport reg = TRegistryExport::Parse(
        "REGEDIT4\n[HKLM\\A]\n\"v\"=hex:01\n\"w\"=hex:02\n[HKLM\\A\\B]\n\"x\"=hex:03\n"
        "[HKLM\\C]\n\"y\"=hex:04\n"
        "[HKLM\\A]\n\"V\"=hex:05\n\"w\"=-\n[-HKLM\\C]\n");
    const std::optional<TRegistryKey> a = reg.Key(QStringLiteral("HKEY_LOCAL_MACHINE\\A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Value(QStringLiteral("v"))->Data, Bytes({5}));
    EXPECT_FALSE(a->ValueExists(QStringLiteral("w")));
    // The subkey A\B survives both the reopening of A and the deletion of C.
    EXPECT_TRUE(reg.Key(QStringLiteral("HKLM\\A\\B")));
    EXPECT_FALSE(reg.Key(QStringLiteral("HKLM\\C")));
}

TEST(RegistryExportTest, EveryKeyIsFoundByTheNameItReports)
{
    // Trailing blanks and backslashes in any order name the same key.
    const TRegistryExport reg = TRegistryExport::Parse(
        "REGEDIT4\n[HKLM\\A \\ ]\n\"v\"=hex:01\n[ hklm\\A\\\\]\n\"w\"=hex:02\n");
    ASSERT_EQ(reg.KeyPaths(), QList<QString> {QStringLiteral("HKEY_LOCAL_MACHINE\\A")});
    const std::optional<TRegistryKey> key = reg.Key(reg.KeyPaths().first());
    ASSERT_TRUE(key);
    // Both sections' values are listed, v before w.
    EXPECT_EQ(key->ValueNames(), (QList<QString> {QStringLiteral("v"), QStringLiteral("w")}));
}

// Each bad line is dropped and reading goes on: a bad hex digit, a three-digit byte, a nine-digit
// dword, an unclosed name, an unknown kind and a bad hex(...) number.
TEST(RegistryExportTest, PassesOverLinesItCannotRead)
{
    const TRegistryExport reg = TRegistryExport::Parse(
        "REGEDIT4\n"
        "\"orphan\"=hex:01\n" // before any key
        "[HKLM\\K]\n"
        "\"bad hex\"=hex:01,xyz\n"
        "\"long byte\"=hex:123\n"
        "\"bad dword\"=dword:123456789\n"
        "\"unclosed=\"text\n"
        "\"no kind\"=what:01\n"
        "\"bad kind\"=hex(zz):01\n"
        "garbage line\n"
        "[no closing bracket\n"
        "\"after\"=hex:07\n" // belongs to no key: the broken section closed K
        "[HKLM\\K]\n"
        "\"good\"=hex:\\\n");
    const std::optional<TRegistryKey> key = reg.Key(QStringLiteral("HKLM\\K"));
    ASSERT_TRUE(key);
    // Only "good" survives. The "hex:\" continuation at the end of the text gives it empty data,
    // not a failure.
    EXPECT_EQ(key->ValueNames(), QList<QString> {QStringLiteral("good")});
    EXPECT_TRUE(key->Value(QStringLiteral("good"))->Data.isEmpty());
}

// Empty bytes, text with no header, a bare UTF-16 BOM and a version 4.00 header line all throw.
TEST(RegistryExportTest, RefusesTextWithoutHeader)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("[HKLM\\A]\n\"v\"=hex:01\n"),
             QByteArray("\xFF\xFE"), QByteArray("Windows Registry Editor Version 4.00\n")}) {
        EXPECT_THROW(TRegistryExport::Parse(bytes), TidaxError) << bytes.toHex().toStdString();
    }
}

// ReadBinaryData returns the bytes of a binary value, nullopt for an absent name, and throws for
// other kinds or data over the given maximum.
TEST(RegistryExportTest, ReadBinaryDataRefusesOtherKindsAndOverlongValues)
{
    const TRegistryExport reg = TRegistryExport::Parse(
        "REGEDIT4\n[HKLM\\K]\n\"dw\"=dword:00000001\n\"sz\"=\"x\"\n\"raw\"=hex(3):01,02\n"
        "\"other\"=hex(0):01\n\"long\"=hex:01,02,03\n");
    const TRegistryKey key = *reg.Key(QStringLiteral("HKLM\\K"));

    // hex(3) is the numeric form of REG_BINARY, so it is read as raw bytes.
    EXPECT_EQ(key.ReadBinaryData(QStringLiteral("raw"), 2), Bytes({1, 2}));
    EXPECT_EQ(key.ReadBinaryData(QStringLiteral("missing"), 2), std::nullopt);
    for (const char* name : {"dw", "sz", "other"}) {
        try {
            // The roomy maximum of 72 leaves the kind as the only reason to throw.
            key.ReadBinaryData(QLatin1String(name), 72);
            ADD_FAILURE() << name << " was read as raw bytes";
        } catch (const TidaxError& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Invalid data type for '%1'").arg(QLatin1String(name))))
                << e.what();
        }
    }
    try {
        key.ReadBinaryData(QStringLiteral("long"), 2);
        ADD_FAILURE() << "an overlong value was read";
    } catch (const TidaxError& e) {
        // The message gives both sizes: the 3 bytes found and the maximum of 2.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("3 bytes, at most 2"))) << e.what();
    }
}

// No file means the key cannot be opened, without an error. Once the export is written, present
// keys open and absent ones give nullopt. A file without a header throws with its path first in
// the message.
TEST_F(RegistryFileTest, OpenKeyReadsTheStandInFile)
{
    EXPECT_EQ(OpenRegistryKey(BitBucket), std::nullopt) << "no file: the key cannot be opened";

    WriteRegistryFile(Utf16LeWithBom(Export5));
    const std::optional<TRegistryKey> key = OpenRegistryKey(BitBucket);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->ValueExists(QStringLiteral("PurgeInfo")));
    EXPECT_EQ(OpenRegistryKey(QStringLiteral("HKLM\\SOFTWARE\\Missing")), std::nullopt);

    WriteRegistryFile("not an export");
    try {
        OpenRegistryKey(BitBucket);
        ADD_FAILURE() << "a file without header was accepted";
    } catch (const TidaxError& e) {
        EXPECT_TRUE(e.Message().startsWith(RegistryExportPath())) << e.what();
    }
}
