/*
 * Tests four groups of shared helpers against controlled surroundings: drive listing, size
 * formatting, the version record embedded in files, and the special-folder paths built from the
 * data-home variable. Drive facts come from a fake that installs itself as the global source for
 * its own lifetime. Windows-style paths are resolved through a drive table that the tests set with
 * `SetCurrent` and must undo with `ResetCurrent`. The data-home variable is changed by a guard
 * object whose destructor restores the earlier value, so each block's expectations see only the
 * value set for that block.
 */
#include "common/VersionRecord.h"
#include "common/allfuncs.h"
#include "common/specialfolders.h"
#include "platform/DriveFacts.h"
#include "platform/DriveTable.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Drives as a test describes them; letters not listed do not exist.
class TFakeDriveFacts : public IDriveFacts {
public:
    // One drive's description. An unset `Device` or `Serial` stands for a query on that drive that
    // fails, and a drive left at its defaults is fixed.
    struct TDrive {
        quint32 Type = DRIVE_FIXED;
        std::optional<QString> Device;
        std::optional<quint32> Serial;
    };

    // Installs this object as the global drive facts source, and the destructor installs null
    // again. Every call under test must therefore happen while the object is alive.
    explicit TFakeDriveFacts(std::map<char, TDrive> drives)
        : fDrives(std::move(drives))
    {
        InstallDriveFacts(this);
    }
    ~TFakeDriveFacts() override { InstallDriveFacts(nullptr); }

    // Bit 0 stands for A, so drives C and E give bits 2 and 4, a mask of 0x14. Keys are expected
    // to be upper-case letters from 'A' to 'Z'.
    quint32 LogicalDrives() const override
    {
        quint32 mask = 0;
        for (const auto& [letter, drive] : fDrives)
            mask |= 1u << (letter - 'A');
        return mask;
    }
    // A letter that is not in the map reports `DRIVE_NO_ROOT_DIR`, which is how an absent drive
    // looks here.
    quint32 DriveType(QChar letter) const override
    {
        const TDrive* drive = Find(letter);
        return drive ? drive->Type : DRIVE_NO_ROOT_DIR;
    }
    // Only the first character of the name is looked up, so "C:" finds drive C.
    std::optional<QString> QueryDosDevice(const QString& driveName) const override
    {
        const TDrive* drive = Find(driveName.at(0));
        return drive ? drive->Device : std::nullopt;
    }
    std::optional<quint32> VolumeSerial(QChar letter) const override
    {
        const TDrive* drive = Find(letter);
        return drive ? drive->Serial : std::nullopt;
    }
    // Sizes are never reported.
    std::optional<qint64> TotalSize(QChar) const override { return std::nullopt; }

private:
    // Upper-cases the letter first, so 'c' finds 'C'. The returned pointer stays valid because the
    // map is never changed after construction.
    const TDrive* Find(QChar letter) const
    {
        const auto it = fDrives.find(char(letter.toUpper().unicode()));
        return it == fDrives.end() ? nullptr : &it->second;
    }

    std::map<char, TDrive> fDrives;
};

using TDrive = TFakeDriveFacts::TDrive;

// Checks three ways of calling `GetFixedDrives`. The expected texts show that the first argument
// follows each letter and the second goes between letters. Ending each letter with ":\r\n" and
// using no separator therefore leaves a trailing line break. The scenario text labels any failure.
void ExpectAllForms(
    const char* scenario, const QString& comma, const QString& lines, const QString& bare)
{
    EXPECT_EQ(GetFixedDrives(QStringLiteral(":"), QStringLiteral(",")), comma) << scenario;
    EXPECT_EQ(GetFixedDrives(QStringLiteral(":\r\n"), QString()), lines) << scenario;
    EXPECT_EQ(GetFixedDrives(QString(), QString()), bare) << scenario;
}

// C has a device name, so the substitute test is used. D is a CD drive and is dropped. F's device
// points into C, so F is dropped as a substitute. E stays even though its serial matches C's,
// which shows that serials were not compared.
TEST(GetFixedDrivesTest, SubstituteTestWhenDriveCHasADevice)
{
    // E shares C's serial number: only the substitute test keeps it, so this also shows which
    // test was chosen.
    const TFakeDriveFacts facts({
        {'C',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume2"),
                0x11111111}}},
        {'D', {TDrive {IDriveFacts::DRIVE_CDROM, QStringLiteral("\\Device\\CdRom0"), 0x22222222}}},
        {'E',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume3"),
                0x11111111}}},
        {'F', {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\??\\C:\\folder"), 0x11111111}}},
    });
    // Only C and E are kept, in letter order.
    ExpectAllForms("C, E fixed; D CD; F substitute", QStringLiteral("C:,E:"),
        QStringLiteral("C:\r\nE:\r\n"), QStringLiteral("CE"));
}

// Remote and CD drives are not fixed. All three forms are then fully empty, with no stray
// separator or line break.
TEST(GetFixedDrivesTest, NoFixedDriveGivesEmptyText)
{
    const TFakeDriveFacts facts({
        {'C',
            {TDrive {IDriveFacts::DRIVE_REMOTE, QStringLiteral("\\Device\\LanmanRedirector"), 1}}},
        {'D', {TDrive {IDriveFacts::DRIVE_CDROM, QStringLiteral("\\Device\\CdRom0"), 2}}},
    });
    ExpectAllForms("no fixed drive", QString(), QString(), QString());
}

// With no drive C the volume test compares serials. F has D's serial and is left out. E and G both
// have unreadable serials, so only E, the first of them, is kept.
TEST(GetFixedDrivesTest, VolumeTestWithoutDriveC)
{
    // F is a substitute into D (same serial); E and G cannot be read and count as one volume.
    const TFakeDriveFacts facts({
        {'D',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume1"),
                0x1234ABCD}}},
        {'E',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume2"),
                std::nullopt}}},
        {'F', {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\??\\D:\\x"), 0x1234ABCD}}},
        {'G',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume3"),
                std::nullopt}}},
        {'H',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume4"),
                0x0000BEEF}}},
        {'Z',
            {TDrive {IDriveFacts::DRIVE_FIXED, QStringLiteral("\\Device\\HarddiskVolume5"),
                0xFFFFFFFF}}},
    });
    // H keeps its own serial and is listed. Z does not appear in any of the three forms.
    ExpectAllForms("volume test", QStringLiteral("D:,E:,H:"), QStringLiteral("D:\r\nE:\r\nH:\r\n"),
        QStringLiteral("DEH"));
}

TEST(FormatSizeTest, Table)
{
    struct Case {
        qint64 bytes;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {-5, "-5 bytes"},
        {-123456, "-123,456 bytes"},
        {9998, "9,998 bytes"},
        {9999, "9.76 KB"},
        {10238975, "9,999.00 KB"},
        {10238976, "9.76 MB"},
        {1073740800, "1,024.00 MB"},
        {10484711424, "9.76 GB"},
        {std::numeric_limits<qint64>::max(), "8,589,934,592.00 GB"},
    };
    // Expected texts use US English grouping and decimal marks.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const Case& c : cases)
        EXPECT_EQ(FormatSize(c.bytes, english), QLatin1String(c.expected)) << c.bytes;

    // German swaps the marks, giving "9.999,00 KB".
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatSize(9998, german), QStringLiteral("9.998 bytes"));
    EXPECT_EQ(FormatSize(10238975, german), QStringLiteral("9.999,00 KB"));
    // The "C" locale leaves group separators out unless asked; sizes always have them.
    EXPECT_EQ(FormatSize(9998, QLocale::c()), QStringLiteral("9,998 bytes"));
}

// Builds the expected "major.minor.patch.build" text from the build's own version macros.
QString OwnVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TIDAX_VERSION_MAJOR)
        .arg(TIDAX_VERSION_MINOR)
        .arg(TIDAX_VERSION_PATCH)
        .arg(TIDAX_VERSION_BUILD);
}

// Each test gets a fresh temporary folder that is removed with the fixture.
class VersionInfoTest : public ::testing::Test {
protected:
    // A failed open is recorded but the path is still returned. The file is closed when `file`
    // leaves scope at the return, so its bytes are complete once `Write` returns.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(fFolder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir fFolder;
};

// Reads the running test program, so the record checked is the one this build embedded.
TEST_F(VersionInfoTest, ProgramCarriesItsOwnRecordExactlyOnce)
{
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(FileVersionText(program), OwnVersionText());
    EXPECT_EQ(IsPreRelease(program), bool(TIDAX_PRERELEASE));

    // A second copy of the marker (a constant folded into code, debug data) could be mistaken
    // for the record by another reader.
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray marker(
        reinterpret_cast<const char*>(OwnVersionRecord().Bytes), TVersionRecord::MarkerSize);
    // The marker must occur exactly once in the whole file, not merely be found.
    EXPECT_EQ(bytes.count(marker), 1);

    // Followed through a symbolic link.
    const QString link = fFolder.filePath(QStringLiteral("link"));
    // The link name gives the same text as the program itself.
    ASSERT_TRUE(QFile::link(program, link));
    EXPECT_EQ(FileVersionText(link), OwnVersionText());
}

// The decoy is a real record with the byte after the marker changed, so its check word fails and
// the reader must go on to the later copy. Padding brings the total to (1 << 20) - 10 bytes. The
// real record therefore starts 10 bytes before the 1 MiB mark and crosses it.
TEST_F(VersionInfoTest, RecordAcrossAReadChunkAfterADecoy)
{
    TVersionFacts facts;
    facts.Parts = {1, 2, 65535, 4};
    // The pre-release flag is set together with another bit, so the test covers a flag word with
    // more than one bit set.
    facts.Flags = VersionFlagPreRelease | 0x1;
    QByteArray decoy = VersionRecordBytes(facts);
    decoy[TVersionRecord::MarkerSize] = 9; // breaks the check word
    QByteArray bytes = QByteArray(1000, 'x') + decoy;
    bytes += QByteArray((1 << 20) - 10 - bytes.size(), 'y'); // the record straddles 1 MiB
    bytes += VersionRecordBytes(facts) + QByteArray(5000, 'z');
    const QString path = Write(QStringLiteral("big.bin"), bytes);

    EXPECT_EQ(FileVersionText(path), QStringLiteral("1.2.65535.4"));
    EXPECT_TRUE(IsPreRelease(path));

    // With only the other bit set, the file no longer counts as pre-release.
    facts.Flags = 0x1;
    const QString release = Write(QStringLiteral("release.bin"), VersionRecordBytes(facts));
    EXPECT_FALSE(IsPreRelease(release));
}

// A readable file without a record gives empty text, while a file that cannot be opened gives
// "-1". A dangling link counts as a missing file.
TEST_F(VersionInfoTest, NoRecordMissingFileAndWindowsPath)
{
    const QString plain = Write(QStringLiteral("plain.txt"), QByteArray("no version here\n"));
    EXPECT_EQ(FileVersionText(plain), QString());
    EXPECT_FALSE(IsPreRelease(plain));

    const QString empty = Write(QStringLiteral("empty"), QByteArray());
    EXPECT_EQ(FileVersionText(empty), QString());

    const QString missing = fFolder.filePath(QStringLiteral("missing.exe"));
    EXPECT_EQ(FileVersionText(missing), QStringLiteral("-1"));
    EXPECT_FALSE(IsPreRelease(missing));

    const QString dangling = fFolder.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    EXPECT_EQ(FileVersionText(dangling), QStringLiteral("-1"));

    // Maps T to the temporary folder, so "t:\app.exe" resolves to the file written there. The
    // lower-case "t" shows that the drive letter is matched regardless of case.
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), fFolder.path()}}));
    TVersionFacts facts;
    facts.Parts = {5, 6, 7, 8};
    Write(QStringLiteral("app.exe"), VersionRecordBytes(facts));
    EXPECT_EQ(FileVersionText(QStringLiteral("t:\\app.exe")), QStringLiteral("5.6.7.8"));
    EXPECT_EQ(FileVersionText(QStringLiteral("T:\\nothing.exe")), QStringLiteral("-1"));
    // Restores the previous drive table so later tests do not see the T mapping.
    TDriveTable::ResetCurrent();
}

// Sets the data home for one test and puts the old value back.
class TDataHome {
public:
    // Remembers the variable's value before changing it. An empty optional unsets the variable for
    // the guard's lifetime.
    explicit TDataHome(const std::optional<QString>& value)
        : fOld(qgetenv(DataHomeVariable))
    {
        if (value)
            qputenv(DataHomeVariable, QFile::encodeName(*value));
        else
            qunsetenv(DataHomeVariable);
    }
    // Puts back the value read in the constructor.
    ~TDataHome() { qputenv(DataHomeVariable, fOld); }

private:
    QByteArray fOld;
};

// `home` is mapped as drive H, so folders under it have Windows forms on H. `outside` is a
// separate temporary folder on no mapped drive.
TEST(SpecialFoldersTest, LocalAppDataFollowsDataHomeAtEveryCall)
{
    QTemporaryDir outside;
    const QString home = IsolatedHome();
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'H'), home}}));

    {
        const TDataHome dataHome(home + QStringLiteral("/data"));
        // The Windows form ends with a backslash.
        EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), QStringLiteral("H:\\data\\"));
        // The host form appends "Tidax 2013/" to the data home.
        EXPECT_EQ(DataFolder(), home + QStringLiteral("/data/Tidax 2013/"));
        EXPECT_EQ(SettingsFilePath(), home + QStringLiteral("/data/Tidax 2013/Tidax.ini"));
        // Only the local application data folder has a value here. Other folder ids, including an
        // arbitrary number, give empty text.
        EXPECT_EQ(SpecialFolderPath(CSIDL_INTERNET_CACHE), QString());
        EXPECT_EQ(SpecialFolderPath(5), QString());
    }
    {
        const TDataHome dataHome(std::nullopt);
        // With the variable unset, the data home falls back to ".local/share" under the home
        // folder.
        EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), QStringLiteral("H:\\.local\\share\\"));
        EXPECT_EQ(DataFolder(), home + QStringLiteral("/.local/share/Tidax 2013/"));
    }
    {
        // On no mapped drive: no Windows form, but the data folder still has its host place.
        const TDataHome dataHome(outside.path());
        EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), QString());
        EXPECT_EQ(DataFolder(), outside.path() + QStringLiteral("/Tidax 2013/"));
    }
    TDriveTable::ResetCurrent();
}

// The first block uses a data home whose parents "a/b" do not yet exist.
TEST(SpecialFoldersTest, EnsureDataFolderCreatesParentsOrSaysWhy)
{
    QTemporaryDir root;
    {
        const TDataHome dataHome(root.filePath(QStringLiteral("a/b")));
        QString error;
        // The error text is passed so that a failure explains itself in the test output.
        EXPECT_TRUE(EnsureDataFolder(&error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
        // Calling again once the folder exists still succeeds, and the error argument may be left
        // out.
        EXPECT_TRUE(EnsureDataFolder());
    }
    {
        // A regular file named "file" is placed where a parent folder would have to be.
        QFile blocker(root.filePath(QStringLiteral("file")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const TDataHome dataHome(root.filePath(QStringLiteral("file/share")));
        QString error;
        EXPECT_FALSE(EnsureDataFolder(&error));
        // The message must say why creation failed, not only report that it did.
        EXPECT_TRUE(error.contains(QStringLiteral("not a folder"))) << error.toStdString();
    }
}

} // namespace
