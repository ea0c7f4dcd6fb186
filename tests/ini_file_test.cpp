/*
 * Tests TIniFile against real files in a fresh temporary folder, checking the exact bytes on disk
 * with ExpectProfileLayout. The fixture's helpers build paths with PathOf, seed raw file contents
 * with Put and list the folder with Files. Each test can therefore plant a file, drive TIniFile's
 * reads and writes, and then check two things: the precise text that results, and that no extra
 * file such as a leftover temporary copy appears. The tests expect every TIniFile call to consult
 * the file as it is at that moment, not a copy held by the object.
 */
#include "common/IniFile.h"
#include "platform/TidaxError.h"
#include "support/ProfileLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own QTemporaryDir, removed together with the fixture, so files never carry
// over from one test to the next.
class IniFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return fFolder.filePath(name); }

    QByteArray Contents(const QString& name) const
    {
        QFile file(PathOf(name));
        // A file that cannot be opened yields a marker text instead of an empty array, so a
        // missing file and an empty file stay distinguishable in a comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        // ASSERT_TRUE inside a void helper returns only from this helper, not from the calling
        // test, though the failure is still recorded as fatal.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // QDir::Hidden is included so that a dot-named temporary file left behind by a write would
    // still show up in the listing.
    QStringList Files() const { return QDir(fFolder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir fFolder;
};

TEST_F(IniFileTest, FirstWriteCreatesFileAndNewNamesAreAppendedInOrder)
{
    TIniFile ini(PathOf(QStringLiteral("Tidax.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_TRUE(Files().isEmpty()) << "reading must not create the file";

    // Trace of the expected layout: Left and Top open the first section. Other is a new section,
    // so it is appended after a blank line. Right is a new key of the first section, so it goes in
    // before that blank line. The second Left rewrites the existing line in place, which puts
    // Left=11 first.
    ini.WriteInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("Left"), 10);
    ini.WriteInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("Top"), -20);
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("InitialDir"), QStringLiteral("C:\\x"));
    ini.WriteInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("Right"), 30);
    ini.WriteInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("Left"), 11);

    ExpectProfileLayout(PathOf(QStringLiteral("Tidax.ini")),
        "[TypeWiz Settings]\nLeft=11\nTop=-20\nRight=30\n\n[Other]\nInitialDir=C:\\x\n");
}

TEST_F(IniFileTest, NewKeyGoesBeforeTheBlankLineThatPartsSectionsAndLineEndsAreKept)
{
    // The seed uses CR LF throughout and starts with a comment line. The write must keep both,
    // inserting c=3 after a=1 and ahead of the blank line before [Two].
    Put(QStringLiteral("s.ini"), "; note\r\n[One]\r\na=1\r\n\r\n[Two]\r\nb=2\r\n");
    TIniFile ini(PathOf(QStringLiteral("s.ini")));
    // The section is named in lower case here, yet it must still find [One].
    ini.WriteString(QStringLiteral("one"), QStringLiteral("c"), QStringLiteral("3"));
    ExpectProfileLayout(
        PathOf(QStringLiteral("s.ini")), "; note\r\n[One]\r\na=1\r\nc=3\r\n\r\n[Two]\r\nb=2\r\n");
}

TEST_F(IniFileTest, NamesIgnoreCaseAndEveryCallSeesTheFileAsItIsNow)
{
    TIniFile ini(PathOf(QStringLiteral("c.ini")));
    ini.WriteString(QStringLiteral("Form Settings"), QStringLiteral("Left"), QStringLiteral("5"));
    // Section and key names are matched regardless of case on reading as well as writing.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FORM settings"), QStringLiteral("LEFT"), 0), 5);

    ini.WriteString(QStringLiteral("form SETTINGS"), QStringLiteral("left"), QStringLiteral("6"));
    // An existing key keeps its place and spelling.
    ExpectProfileLayout(PathOf(QStringLiteral("c.ini")), "[Form Settings]\nLeft=6\n");

    // Changed behind the object's back: no copy may hide it.
    Put(QStringLiteral("c.ini"), "[Form Settings]\nLeft=  \"quoted value\"  \n");
    // Spaces around the value are dropped and the enclosing double quotes stripped. The object
    // rereads the file instead of returning the 6 it wrote earlier.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Form Settings"), QStringLiteral("Left"), QString()),
        QStringLiteral("quoted value"));
}

TEST_F(IniFileTest, IntegerValues)
{
    struct Case {
        const char* name;
        const char* stored;
        qint32 expected;
    };
    // Each text is read with default -99, so -99 marks a rejected value. $FFFFFFFF fits in 32 bits
    // and comes back as -1 through two's complement. 0x100000000 needs 33 bits and is rejected,
    // and so is 2147483648, one past the largest qint32.
    const Case cases[] = {
        {"decimal", "1234", 1234},
        {"negative", "-17", -17},
        {"plus sign", "+8", 8},
        {"hex 0x", "0x1F", 31},
        {"hex 0X", "0Xff", 255},
        {"hex dollar", "$10", 16},
        {"hex all bits", "$FFFFFFFF", -1},
        {"lowest", "-2147483648", -2147483647 - 1},
        {"too large", "2147483648", -99},
        {"hex too large", "0x100000000", -99},
        {"trailing letters", "12abc", -99},
        {"prefix only", "0x", -99},
        {"empty", "", -99},
        {"word", "left", -99},
        {"fraction", "1.5", -99},
    };
    for (const Case& c : cases) {
        // The file is rewritten and a new TIniFile built for each case, so no case can see another
        // case's value.
        Put(QStringLiteral("i.ini"), QByteArray("[S]\nk=") + c.stored + "\n");
        TIniFile ini(PathOf(QStringLiteral("i.ini")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -99), c.expected)
            << c.name;
    }
    // After the loop the file still holds the last case's k line; these reads only check the
    // default for a missing key and a missing section.
    TIniFile ini(PathOf(QStringLiteral("i.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("missing"), -99), -99);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("No such section"), QStringLiteral("k"), -99), -99);
}

TEST_F(IniFileTest, TwoSpellingsOfTheNameAreOneFile)
{
    // Both opened before the file exists, as the picker and the protect dialog may be.
    TIniFile upper(PathOf(QStringLiteral("Tidax.INI")));
    // Neither file exists when both objects are built, so each must find the file at write time.
    TIniFile lower(PathOf(QStringLiteral("Tidax.ini")));
    upper.WriteString(
        QStringLiteral("NewPickForm Settings"), QStringLiteral("Left"), QStringLiteral("1"));
    lower.WriteString(QStringLiteral("Spec"), QStringLiteral("InitialDir"), QStringLiteral("C:\\"));

    // Only the spelling used by the first write exists afterwards, which shows that the second
    // object wrote into that same file.
    EXPECT_EQ(Files(), QStringList {QStringLiteral("Tidax.INI")});
    EXPECT_EQ(
        lower.ReadInteger(QStringLiteral("NewPickForm Settings"), QStringLiteral("Left"), 0), 1);
#ifndef Q_OS_WIN
    // Where the file system tells the spellings apart, the existing file is the one used.
    EXPECT_EQ(TIniFile(PathOf(QStringLiteral("tidax.Ini"))).FileName(),
        PathOf(QStringLiteral("Tidax.INI")));
#endif
}

TEST_F(IniFileTest, RefusedWriteNamesTheFullPathAndLeavesTheFileAlone)
{
    // The folder part of this path does not exist, so the write cannot create the file.
    const QString missingFolder = PathOf(QStringLiteral("no such folder/Tidax.ini"));
    TIniFile inMissing(missingFolder);
    try {
        inMissing.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 1);
        ADD_FAILURE() << "write into a missing folder succeeded";
    } catch (const TidaxError& error) {
        // The message passes the path through QDir::toNativeSeparators, so on Windows it shows
        // backslashes.
        EXPECT_EQ(error.Message(),
            QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(missingFolder));
    }

    Put(QStringLiteral("ro.ini"), "[S]\nk=1\n");
    // With only read permission for owner and group, the write must fail with a TidaxError.
    QFile::setPermissions(
        PathOf(QStringLiteral("ro.ini")), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TIniFile readOnly(PathOf(QStringLiteral("ro.ini")));
    EXPECT_THROW(readOnly.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 2), TidaxError);
    // The refused write leaves k=1 readable and unchanged.
    EXPECT_EQ(readOnly.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    EXPECT_EQ(Files(), QStringList {QStringLiteral("ro.ini")}) << "no temporary file left behind";
}

TEST_F(IniFileTest, FolderNamesInAnyScriptReadBackAsWritten)
{
    // Cyrillic, Japanese and Greek letters in one value check that non-Latin text survives the
    // file's encoding. The later integer write checks that rewriting the file keeps that text
    // intact.
    const QString folder = QStringLiteral("C:\\Документы\\日本語 ελληνικά");
    TIniFile ini(PathOf(QStringLiteral("Tidax.ini")));
    ini.WriteString(QStringLiteral("Spec"), QStringLiteral("InitialDir"), folder);
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), 3);
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Spec"), QStringLiteral("InitialDir"), QString()), folder);
}

TEST_F(IniFileTest, LineBreakInValueCannotForgeAKey)
{
    TIniFile ini(PathOf(QStringLiteral("n.ini")));
    // Written raw, this value's line breaks would start a new [Evil] section with its own key.
    ini.WriteString(
        QStringLiteral("S"), QStringLiteral("InitialDir"), QStringLiteral("C:\\a\n[Evil]\nk=1"));
    // Only the text before the first line break is stored.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("InitialDir"), QString()),
        QStringLiteral("C:\\a"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Evil"), QStringLiteral("k"), QStringLiteral("none")),
        QStringLiteral("none"));
}

} // namespace
