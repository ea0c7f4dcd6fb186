/*
 * Tests the table that maps drive letters to host folders, and the drive facts derived from it. A
 * fixed table checks translation both ways between Windows and host paths. The default table and a
 * drives.ini file under XDG_CONFIG_HOME check how a table is built, with stderr captured so the
 * warnings for dropped entries can be compared. ScopedVariable and the DrivesFileTest fixture
 * change environment variables for one test and put them back, and the fixture also resets the
 * process-wide current table, which loads on first use. The last tests check the host drive facts
 * through MappedDrives, a swapped-in fake and table restoration.
 */
#include "platform/DriveFacts.h"
#include "platform/DriveTable.h"
#include "support/MappedDrives.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

// Puts an environment variable back when the test ends.
class ScopedVariable {
public:
    // Records whether the variable existed before overwriting it. qgetenv returns an empty array
    // both for an unset variable and for one set to empty, and only getenv's null tells the two
    // apart.
    ScopedVariable(const char* name, const QByteArray& value)
        : fName(name)
        , fHad(std::getenv(name) != nullptr)
        , fOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    // Restores the old value, or removes the variable if it was unset, so later tests see the
    // environment unchanged.
    ~ScopedVariable()
    {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }

private:
    // Kept as a bare pointer to the caller's name, so that string must outlive the object; every
    // caller here passes a literal.
    const char* fName;
    bool fHad;
    QByteArray fOld;
};

// Shared table for the translation tests. H's and D's folders lie under C's root, so a host path
// under them has two candidate drives and the longest prefix must win.
const TDriveTable kTable({
    {QChar(u'C'), QStringLiteral("/")},
    {QChar(u'H'), QStringLiteral("/home/ann")},
    {QChar(u'D'), QStringLiteral("/tmp/d")},
});

// In the reverse test the same struct is read the other way: Host is the input, and a null Windows
// means no Windows form.
struct TTranslationCase {
    const char* Name;
    const char* Windows;
    std::optional<const char*> Host; // nothing: "path not found"
};

TEST(DriveTableTest, WindowsPathsBecomeHostPaths)
{
    // The dot-segment row drops "." and cancels "b" with "..", giving /a/c. On H, ".." never
    // climbs above the drive's folder, so "H:\\..\\..\\etc" stays inside it.
    const TTranslationCase cases[] = {
        {"plain", "C:\\Temp\\a.txt", "/Temp/a.txt"},
        {"letter without case", "c:\\temp", "/temp"},
        {"drive root as search uses it", "C:", "/"},
        {"drive root as folder text", "C:\\", "/"},
        {"home drive", "H:\\.cache", "/home/ann/.cache"},
        {"home drive root", "h:", "/home/ann"},
        {"trailing backslash", "D:\\x\\", "/tmp/d/x"},
        {"doubled backslash", "D:\\x\\\\y", "/tmp/d/x/y"},
        {"forward slashes", "D:/x/y", "/tmp/d/x/y"},
        {"dot segments", "C:\\a\\.\\b\\..\\c", "/a/c"},
        {"dot-dot stops at the drive root", "H:\\..\\..\\etc", "/home/ann/etc"},
        {"relative", "Temp\\a.txt", std::nullopt},
        {"rooted without drive", "\\Temp", std::nullopt},
        {"UNC", "\\\\server\\share\\a", std::nullopt},
        {"unmapped letter", "X:\\a", std::nullopt},
        {"drive-relative", "C:Temp", std::nullopt},
        {"not a letter", "1:\\a", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const TTranslationCase& c : cases) {
        const std::optional<QString> host = kTable.HostPathFor(QString::fromUtf8(c.Windows));
        // Asserting on presence first stops the row before an empty optional is dereferenced.
        ASSERT_EQ(host.has_value(), c.Host.has_value()) << c.Name;
        if (host) {
            EXPECT_EQ(host->toStdString(), *c.Host) << c.Name;
        }
    }
}

TEST(DriveTableTest, HostPathsBecomeWindowsPathsLongestPrefixFirst)
{
    // A path under H's folder also lies under C's root, and the longer prefix picks H.
    // "/home/annex" shares the text of H's folder but not its last component, so it falls back to
    // C. A backslash inside a host name has no Windows form.
    const TTranslationCase cases[] = {
        {"under the home drive", "H:\\.cache", "/home/ann/.cache"},
        {"under the root drive", "C:\\tmp\\x", "/tmp/x"},
        {"root drive root", "C:\\", "/"},
        {"home drive root", "H:\\", "/home/ann"},
        {"home drive root with slash", "H:\\", "/home/ann/"},
        {"a sibling sharing a prefix", "C:\\home\\annex", "/home/annex"},
        {"third drive", "D:\\x\\y", "/tmp/d/x/y"},
        {"dot segments", "C:\\a\\c", "/a/./b/../c"},
        {"backslash in a name", nullptr, "/tmp/a\\b"},
        {"relative", nullptr, "tmp/x"},
        {"empty", nullptr, ""},
    };
    for (const TTranslationCase& c : cases) {
        // Every row sets Host, so it is dereferenced unconditionally; the Windows member carries
        // the expectation.
        const std::optional<QString> windows = kTable.WindowsPathFor(QString::fromUtf8(*c.Host));
        ASSERT_EQ(windows.has_value(), c.Windows != nullptr) << c.Name;
        if (windows) {
            EXPECT_EQ(windows->toStdString(), c.Windows) << c.Name;
        }
    }
}

TEST(DriveTableTest, PathOutsideEveryDriveHasNoWindowsForm)
{
    // A lower-case letter and a trailing slash check normalisation: the letter is stored upper
    // case and the folder without its slash. "/tmp/dd" shows that matching works by whole path
    // component rather than by text prefix.
    const TDriveTable table({{QChar(u'd'), QStringLiteral("/tmp/d/")}});
    ASSERT_EQ(table.Drives().size(), 1);
    EXPECT_EQ(table.Drives()[0].Letter, QChar(u'D'));
    EXPECT_EQ(table.Drives()[0].HostFolder, QStringLiteral("/tmp/d"));
    EXPECT_FALSE(table.WindowsPathFor(QStringLiteral("/usr/bin")));
    EXPECT_FALSE(table.WindowsPathFor(QStringLiteral("/tmp/dd")));
    EXPECT_EQ(table.WindowsPathFor(QStringLiteral("/tmp/d/e")), QStringLiteral("D:\\e"));
}

TEST(DriveTableTest, DefaultMapsRootAndAnExistingHome)
{
    {
        // HOME points at an existing isolated folder, which Default maps as H. The lower-case
        // lookup below shows letters are case-blind.
        ScopedVariable home("HOME", QFile::encodeName(IsolatedHome()));
        const TDriveTable table = TDriveTable::Default();
        EXPECT_EQ(table.HostFolderOf(u'C'), QStringLiteral("/"));
        // cleanPath is used because the table stores folders in cleaned form.
        EXPECT_EQ(table.HostFolderOf(u'h'), QDir::cleanPath(IsolatedHome()));
    }
    // A HOME of "/" or a missing folder leaves only drive C.
    for (const char* home : {"/", "/no/such/home/folder"}) {
        ScopedVariable variable("HOME", home);
        const TDriveTable table = TDriveTable::Default();
        EXPECT_EQ(table.Drives().size(), 1) << home;
        EXPECT_FALSE(table.HostFolderOf(u'H')) << home;
    }
}

// Each test gets its own configuration folder, so drives.ini files never meet.
class DrivesFileTest : public ::testing::Test {
protected:
    // Members are built in declaration order: fConfigFolder and fConfig come before
    // fConfigVariable, so they exist before it reads them.
    DrivesFileTest()
        : fConfig(QFile::encodeName(fConfigFolder.path()))
        , fConfigVariable("XDG_CONFIG_HOME", fConfig)
    {
    }
    // Drops the cached current table so a table loaded from this test's file does not reach the
    // next test.
    ~DrivesFileTest() override { TDriveTable::ResetCurrent(); }

    // Writes drives.ini in the application's subfolder, creating the folder first. Opening
    // WriteOnly truncates the file, so each call replaces the previous text.
    void WriteDrivesFile(const QByteArray& text)
    {
        QDir().mkpath(fConfigFolder.path() + QStringLiteral("/Tidax 2013"));
        QFile file(fConfigFolder.path() + QStringLiteral("/Tidax 2013/drives.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // fConfigFolder holds the configuration tree, and fHosts holds the host folders the entries
    // point at. Both are removed when the fixture ends.
    QTemporaryDir fConfigFolder;
    QTemporaryDir fHosts;
    QByteArray fConfig;
    ScopedVariable fConfigVariable;
};

// Without drives.ini, Load gives the default table, which maps C to the root.
TEST_F(DrivesFileTest, MissingFileGivesTheDefaultTable)
{
    const TDriveTable table = TDriveTable::Load();
    EXPECT_EQ(table.HostFolderOf(u'C'), QStringLiteral("/"));
}

TEST_F(DrivesFileTest, FileReplacesTheDefaultAndDropsBadEntriesWithAWarning)
{
    const QString root = fHosts.path();
    // Creates e, f and a folder whose name contains a comma, then a plain file and a symlink to e,
    // so the entries below point at a mix of usable and unusable targets.
    for (const char* name : {"/e", "/f", "/g, with comma"})
        ASSERT_TRUE(QDir().mkpath(root + QString::fromUtf8(name)));
    QFile plain(root + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/e"), root + QStringLiteral("/link-to-e")));

    const QByteArray r = QFile::encodeName(root);
    // The e key is lower case with a trailing slash, and G is quoted because of its comma. K is
    // relative, L is missing, M is a plain file, N names F's folder again, O is a link to E's
    // folder, and PQ is not one letter. Those six are the entries expected to be dropped.
    WriteDrivesFile("[Drives]\n"
                    "e="
        + r
        + "/e/\n"
          "F="
        + r
        + "/f\n"
          "G=\""
        + r
        + "/g, with comma\"\n"
          "K=relative/folder\n"
          "L="
        + r
        + "/missing\n"
          "M="
        + r
        + "/plain\n"
          "N="
        + r
        + "/f\n"
          "O="
        + r
        + "/link-to-e\n"
          "PQ="
        + r + "/e\n");
    ::testing::internal::CaptureStderr();
    const TDriveTable table = TDriveTable::Load();
    const QString warnings = QString::fromStdString(::testing::internal::GetCapturedStderr());

    // Three kept entries: E, F and G.
    ASSERT_EQ(table.Drives().size(), 3);
    EXPECT_EQ(table.HostFolderOf(u'E'), root + QStringLiteral("/e"));
    EXPECT_EQ(table.HostFolderOf(u'F'), root + QStringLiteral("/f"));
    EXPECT_EQ(table.HostFolderOf(u'G'), root + QStringLiteral("/g, with comma"));
    EXPECT_FALSE(table.HostFolderOf(u'C')) << "the file replaces the default table";

    const QStringList lines = warnings.split(u'\n', Qt::SkipEmptyParts);
    // One warning line per dropped entry, each naming its key as the check below looks for it.
    EXPECT_EQ(lines.size(), 6) << warnings.toStdString();
    for (const char* dropped : {"K:", "L:", "M:", "N:", "O:", "PQ"})
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(dropped))) << dropped;
}

TEST_F(DrivesFileTest, EntriesThatCannotBeDrivesAreLeftOutWithAWarning)
{
    const QString root = fHosts.path();
    for (const char* name : {"/e", "/f"})
        ASSERT_TRUE(QDir().mkpath(root + QString::fromUtf8(name)));
    const QByteArray r = QFile::encodeName(root);
    struct TCase {
        const char* Name;
        QByteArray Text;
        QList<TDriveMapping> Expected;
        QStringList Warnings; // one line each, in order
    };
    // Lines in other sections, such as F under [Other], and ";" comments are ignored. A repeated
    // letter is settled by its first line even when that line is bad, so the second E line in the
    // next row is refused as well, and E stays unmapped.
    const TCase cases[] = {
        {"a letter given twice: its first line decides",
            "[Drives]\nE=" + r + "/e\n; a comment\ne=" + r + "/f\n[Other]\nF=" + r + "/f\n",
            {{QChar(u'E'), root + QStringLiteral("/e")}},
            {QStringLiteral("Tidax 2013: drives.ini: E: is given twice; entry left out")}},
        {"a letter whose first line is bad stays unmapped",
            "[Drives]\nE=" + r + "/missing\nE=" + r + "/e\n", {},
            {QStringLiteral("Tidax 2013: drives.ini: E: \"%1/missing\" is not an absolute "
                            "existing folder; entry left out")
                    .arg(root),
                QStringLiteral("Tidax 2013: drives.ini: E: is given twice; entry left out")}},
        {"pseudo file systems are never drives", "[Drives]\nP=/proc\nS=/sys/\nE=" + r + "/e\n",
            {{QChar(u'E'), root + QStringLiteral("/e")}},
            {QStringLiteral("Tidax 2013: drives.ini: P: \"/proc\" lies on the pseudo file system "
                            "proc; entry left out"),
                QStringLiteral("Tidax 2013: drives.ini: S: \"/sys/\" lies on the pseudo file "
                               "system sysfs; entry left out")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The one fixture file is rewritten for each row, and Load reads it afresh each time.
        WriteDrivesFile(c.Text);
        ::testing::internal::CaptureStderr();
        const TDriveTable table = TDriveTable::Load();
        const QString warnings = QString::fromStdString(::testing::internal::GetCapturedStderr());
        // Compared as a list, so both the wording and the order of the warnings count.
        EXPECT_EQ(warnings.split(u'\n', Qt::SkipEmptyParts), c.Warnings);
        ASSERT_EQ(table.Drives().size(), c.Expected.size());
        for (const TDriveMapping& mapping : c.Expected)
            EXPECT_EQ(table.HostFolderOf(mapping.Letter), mapping.HostFolder);
    }
}

TEST_F(DrivesFileTest, UnreadableFileGivesTheDefaultTableWithAWarningNamingIt)
{
    // root ignores permission bits and would read the file anyway.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    WriteDrivesFile("[Drives]\nC=/\n");
    const QString path = fConfigFolder.path() + QStringLiteral("/Tidax 2013/drives.ini");
    // Write-only permission leaves the file present but unopenable for reading.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    ::testing::internal::CaptureStderr();
    const TDriveTable table = TDriveTable::Load();
    const QString warning = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(warning,
        QStringLiteral("Tidax 2013: drives.ini: Cannot open file \"%1\". Permission denied; the "
                       "default drive table is used\n")
            .arg(path));
    // The fallback table has as many drives as the default one.
    EXPECT_EQ(table.Drives().size(), TDriveTable::Default().Drives().size());
}

TEST_F(DrivesFileTest, CurrentLoadsOnFirstUseAndAgainAfterReset)
{
    ASSERT_TRUE(QDir().mkpath(fHosts.path() + QStringLiteral("/w")));
    // Resetting first makes Current load from this fixture's empty configuration, giving the
    // default table with C.
    TDriveTable::ResetCurrent();
    EXPECT_TRUE(TDriveTable::Current().HostFolderOf(u'C'));

    WriteDrivesFile("[Drives]\nW=" + QFile::encodeName(fHosts.path()) + "/w\n");
    // Current caches its first load; the new file is read only after ResetCurrent.
    EXPECT_TRUE(TDriveTable::Current().HostFolderOf(u'C')) << "kept until reset";
    TDriveTable::ResetCurrent();
    EXPECT_FALSE(TDriveTable::Current().HostFolderOf(u'C'));
    EXPECT_TRUE(TDriveTable::Current().HostFolderOf(u'W'));
}

// Answers with fixed values: LogicalDrives sets only bit 2, every drive is a CD-ROM, and each
// optional query reports nothing.
class FakeDriveFacts : public IDriveFacts {
public:
    quint32 LogicalDrives() const override { return 0x4; }
    quint32 DriveType(QChar) const override { return DRIVE_CDROM; }
    std::optional<QString> QueryDosDevice(const QString&) const override { return {}; }
    std::optional<quint32> VolumeSerial(QChar) const override { return {}; }
    std::optional<qint64> TotalSize(QChar) const override { return {}; }
};

TEST(DriveFactsTest, HostFactsFollowTheDriveTable)
{
    MappedDrives drives({'C', 'D'});
    const IDriveFacts& facts = HostDriveFacts();

    // Bit n stands for the nth letter from A, so C and D give bits 2 and 3, 0xC.
    EXPECT_EQ(facts.LogicalDrives(), (1u << 2) | (1u << 3));
    EXPECT_EQ(facts.DriveType(u'c'), IDriveFacts::DRIVE_FIXED) << "temporary folder is local";
    EXPECT_EQ(facts.DriveType(u'E'), IDriveFacts::DRIVE_NO_ROOT_DIR);

    const std::optional<QString> device = facts.QueryDosDevice(QStringLiteral("c:"));
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->startsWith(QStringLiteral("\\??\\"))) << "never a substitute";
    EXPECT_FALSE(facts.QueryDosDevice(QStringLiteral("E:")));

    const std::optional<quint32> serialC = facts.VolumeSerial(u'C');
    ASSERT_TRUE(serialC);
    EXPECT_EQ(facts.VolumeSerial(u'C'), serialC) << "stable";
    // Each mapped folder reports its own serial, even when both lie on one host file system.
    EXPECT_NE(facts.VolumeSerial(u'D'), serialC) << "each folder its own drive";
    EXPECT_FALSE(facts.VolumeSerial(u'E'));

    // value_or(0) turns a missing size into a plain test failure.
    EXPECT_GT(facts.TotalSize(u'D').value_or(0), 0);
    EXPECT_FALSE(facts.TotalSize(u'E'));
}

TEST(DriveFactsTest, VanishedFolderHasNoRoot)
{
    MappedDrives drives({'C', 'D'});
    // Removing D's folder while the table still maps D must make D look rootless, while C keeps
    // working.
    ASSERT_TRUE(QDir(drives.HostFolder(u'D')).removeRecursively());
    const IDriveFacts& facts = HostDriveFacts();
    EXPECT_EQ(facts.DriveType(u'D'), IDriveFacts::DRIVE_NO_ROOT_DIR);
    EXPECT_FALSE(facts.VolumeSerial(u'D'));
    EXPECT_FALSE(facts.TotalSize(u'D'));
    EXPECT_EQ(facts.DriveType(u'C'), IDriveFacts::DRIVE_FIXED);
}

TEST(DriveFactsTest, InstalledFactsReplaceTheHostsUntilRemoved)
{
    const FakeDriveFacts fake;
    InstallDriveFacts(&fake);
    EXPECT_EQ(&CurrentDriveFacts(), &fake);
    // Installing nullptr brings back the host facts, so the local fake is not left installed after
    // the test.
    InstallDriveFacts(nullptr);
    EXPECT_EQ(&CurrentDriveFacts(), &HostDriveFacts());
}

TEST(MappedDrivesTest, RestoresThePreviousTable)
{
    // A copy to compare with once MappedDrives has gone out of scope.
    const TDriveTable before = TDriveTable::Current();
    {
        MappedDrives drives({'q'});
        EXPECT_EQ(TDriveTable::Current().Drives().size(), 1);
        EXPECT_EQ(TDriveTable::Current().HostFolderOf(u'Q'), drives.HostFolder(u'q'));
    }
    EXPECT_EQ(TDriveTable::Current().Drives().size(), before.Drives().size());
    EXPECT_EQ(TDriveTable::Current().HostFolderOf(u'C'), before.HostFolderOf(u'C'));
}

} // namespace
