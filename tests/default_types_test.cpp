/*
 * Tests how DefaultJunkTypes builds its fixed table of junk-file types from a TDefaultFolders
 * value, and how HostDefaultFolders derives those folders from the process environment. The table
 * cases check row names, order, pattern lists, folders and delete method, and check which rows are
 * dropped when a folder is missing. The host cases install their own drive table, TMPDIR and HOME,
 * and put them back afterwards. The last case drives FillDefaultTypes against a small row list to
 * check that it appends the defaults and re-shows every row. NamesOf and Find let whole tables be
 * compared in order and single rows be picked out by name.
 */
#include "model/DefaultTypes.h"
#include "platform/DriveTable.h"
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Keeps the table's order, so a single QStringList equality checks both the set of names and their
// sequence.
QStringList NamesOf(const QList<TJunkFileObj>& types)
{
    // Filled in the same order as the types, so the name at each index belongs to the type at that
    // index.
    QStringList names;
    for (const TJunkFileObj& type : types)
        names.append(type.TypName());
    return names;
}

// Linear search that returns the address of the first row with this exact name, or nullptr if no
// row has it; the pointer points into the caller's list, so it is valid only while that list
// lives.
const TJunkFileObj* Find(const QList<TJunkFileObj>& types, const QString& name)
{
    // Iterating by const reference is what lets the returned address point at the stored element.
    for (const TJunkFileObj& type : types) {
        if (type.TypName() == name)
            return &type;
    }
    // Callers that dereference the result without a check depend on the named row being present.
    return nullptr;
}

// Every folder is filled in, so all 32 rows appear; the members are, in order, the cache, the
// temporary folder, the Windows folder, the profile list and the bookmark-backup list. The
// temporary path keeps its trailing backslash.
const TDefaultFolders kAllFolders {QStringLiteral("X:\\Cache"), QStringLiteral("T:\\Temp\\"),
    QStringLiteral("C:\\Windows"), {QStringLiteral("H:\\ff\\a"), QStringLiteral("H:\\ff\\b")},
    {QStringLiteral("H:\\ff\\b\\bookmarkbackups")}};

// Expected row order of the full table, compared as exact literals, so the German names must match
// character for character.
const QStringList kAllNames {
    "Backup files",
    "Borland C++ temporary files",
    "Help temporary files",
    "Internet Explorer cache",
    "Lost cluster files",
    "Setup temporary files",
    "Temp folders",
    "Temporary files",
    "Visual Studio temp files",
    "Windows diagnostic files",
    "WS_FTP temporary files",
    "Acronis True Image",
    "flashinstall.log",
    "Firefox - Lesezeichen Backups",
    "Firefox - Browserverlauf",
    "Dropbox",
    "Flashplayer",
    "Samsung KIES",
    "VLC Media Player",
    "Windows - Cached GDI+ Fonts",
    "Windows - CBS Logs",
    "Windows - Crashdumps",
    "Windows Backup",
    "Windows Cached Fonts",
    "Windows Fehlerberichte",
    "Windows Font Cache",
    "Windows Icon-Zwischenspeicher",
    "Windows Logdateien",
    "Windows Power Efficiency Protokolle",
    "Windows Remote Desktop Connection",
    "Windows Suche Logdateien",
    "Windows Thumbnail Cache",
};

// The number after each folder is its subfolder mode: 0 searches the folder with its subfolders
// and 1 searches the folder alone, matching the description texts tested elsewhere.
TEST(DefaultTypesTable, AllFoldersFoundGivesThe32TypesInOrderWithTheirFolders)
{
    // false means the Recycle Bin is usable; that flag only affects the delete method, not the
    // rows or folders.
    const QList<TJunkFileObj> types = DefaultJunkTypes(false, kAllFolders);
    EXPECT_EQ(NamesOf(types), kAllNames);

    // The cache path is passed through unchanged and searched with its subfolders.
    EXPECT_EQ(Find(types, "Internet Explorer cache")->Dirs(),
        (TDirList {{QStringLiteral("X:\\Cache"), 0}}));
    // Folder only: the temporary folder's subfolders may belong to running programs.
    EXPECT_EQ(Find(types, "Temp folders")->Dirs(), (TDirList {{QStringLiteral("T:\\Temp\\"), 1}}));
    // The whole Windows drive, from its root.
    EXPECT_EQ(
        Find(types, "Windows diagnostic files")->Dirs(), (TDirList {{QStringLiteral("C:\\"), 0}}));
    // An empty folder list means the row searches all local drives rather than a fixed folder.
    EXPECT_TRUE(Find(types, "Backup files")->Dirs().isEmpty());
    // Only Firefox's own folders, each without its subfolders.
    EXPECT_EQ(Find(types, "Firefox - Lesezeichen Backups")->Dirs(),
        (TDirList {{QStringLiteral("H:\\ff\\b\\bookmarkbackups"), 1}}));
    // Each profile becomes its own entry, in the order given, and subfolders are left out.
    EXPECT_EQ(Find(types, "Firefox - Browserverlauf")->Dirs(),
        (TDirList {{QStringLiteral("H:\\ff\\a"), 1}, {QStringLiteral("H:\\ff\\b"), 1}}));
}

// Every row of the table, literal for literal.
TEST(DefaultTypesTable, ListsKeepTheirEntriesInOrderDuplicatesIncluded)
{
    // One expected row: its name plus the delete and protect patterns, in order.
    struct Case {
        const char* Name;
        QStringList Deletes;
        QStringList Prots;
    };
    // Listed in table order; repeated patterns such as the second "windowsupdate.log" are expected
    // to stay, because the lists are compared exactly with no removal of duplicates.
    const Case cases[] = {
        {"Backup files", {"*.bak", "*.old"}, {}},
        {"Borland C++ temporary files", {"*.ilc", "*.ild", "*.ilf", "*.ils", "*.tds"}, {}},
        {"Help temporary files", {"*.gid", "*.fts", "*.ftg"}, {}},
        {"Internet Explorer cache", {"*.*"}, {"index.dat"}},
        {"Lost cluster files", {"chklist.*", "*.chk", "file???._dd", "file????._dd"},
            {"chklist.dll"}},
        {"Setup temporary files", {"mscreate.dir", "*.---"}, {}},
        {"Temp folders", {"*.*"}, {}},
        {"Temporary files", {"*.tmp", "*.~*", "~*.*", "*.^*", "*.??$"},
            {"rcveak*.cp$", "~desktop.*"}},
        {"Visual Studio temp files", {"*.bsc", "*.ilk", "*.pch"}, {}},
        {"Windows diagnostic files",
            {"bootlog.prv", "modemdet.txt", "suhdlg.dat", "system.1st", "*log.txt"}, {}},
        {"WS_FTP temporary files", {"ws_ftp.log"}, {}},
        {"Acronis True Image", {"afcdpsrv.log"}, {}},
        {"flashinstall.log", {"flashinstall.log"}, {}},
        {"Firefox - Lesezeichen Backups", {"*.json", "*.jsonlz4"}, {}},
        {"Firefox - Browserverlauf",
            {"places.sqlite-shm", "places.sqlite-wal", "urlclassifierkey3.txt"}, {}},
        {"Dropbox", {"dropbox.exe.log"}, {}},
        {"Flashplayer", {"*.sol"}, {}},
        {"Samsung KIES", {"*.mlpb"}, {}},
        {"VLC Media Player", {"vlc-qt.interface.ini"}, {}},
        {"Windows - Cached GDI+ Fonts", {"gdipfontcachev1.dat"}, {}},
        {"Windows - CBS Logs", {"cbspersist_*.cab"}, {}},
        {"Windows - Crashdumps", {"*.dmp"}, {}},
        {"Windows Backup", {"windowsbackup.etl"}, {}},
        {"Windows Cached Fonts", {"fntcache.dat"}, {}},
        {"Windows Fehlerberichte", {"*.wer", "*.resp"}, {}},
        {"Windows Font Cache", {"fontcache*.dat", "fontcache-system.dat"}, {}},
        {"Windows Icon-Zwischenspeicher", {"iconcache.db"}, {}},
        {"Windows Logdateien",
            {"setupact.log", "setuperr.log", "pfro.log", "windowsupdate.log", "reportingevents.log",
                "netsetup.log", "wiatrace.log", "cbs.log", "windowsupdate.log", "edb.log",
                "edb0002e.log", "edbres*.jrs", "edb.chk"},
            {}},
        {"Windows Power Efficiency Protokolle",
            {"energy-report.html", "energy-trace.etl", "energy-ntkl.etl", "energy-report-*.xml",
                "engergy-report.latest.xml", "energy-report-*.xml"},
            {}},
        {"Windows Remote Desktop Connection", {"default.rdp"}, {}},
        {"Windows Suche Logdateien", {"mss.log", "msstmp.log", "mss*.log", "mssres*.jrs"}, {}},
        {"Windows Thumbnail Cache", {"thumbcache_*.db"}, {}},
    };
    // The same full folder set as in the first test, so all rows in the cases table exist.
    const QList<TJunkFileObj> types = DefaultJunkTypes(false, kAllFolders);
    // Stops the test here if the counts differ, so that cases[i] below never indexes past the
    // array.
    ASSERT_EQ(types.size(), qsizetype(std::size(cases)));
    // Only these five rows take their folders from TDefaultFolders; every other row has an empty
    // folder list.
    const QStringList withFolder {"Internet Explorer cache", "Temp folders",
        "Windows diagnostic files", "Firefox - Lesezeichen Backups", "Firefox - Browserverlauf"};
    // Rows are compared by position, so this also proves that the order matches the cases table.
    for (qsizetype i = 0; i < types.size(); ++i) {
        const Case& c = cases[i];
        // Names the row in any failure message from the checks below.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(types[i].TypName(), c.Name);
        EXPECT_EQ(types[i].Deletes(), c.Deletes);
        EXPECT_EQ(types[i].Prots(), c.Prots);
        // Every other row searches all local drives.
        EXPECT_EQ(types[i].Dirs().isEmpty(), !withFolder.contains(c.Name));
    }
}

// Backtype is 2 for the cache row whatever the flag; every other row gets 1 when the Recycle Bin
// is unusable and 0 when it is usable. Every row starts checked, with no restriction and all
// restriction data zero.
TEST(DefaultTypesTable, MethodFollowsTheRecycleBinFlagExceptTheCacheAlwaysDeletes)
{
    // Both values of the flag are run through the same checks.
    for (const bool recycleProblem : {false, true}) {
        SCOPED_TRACE(recycleProblem ? "Recycle Bin unusable" : "Recycle Bin usable");
        for (const TJunkFileObj& type : DefaultJunkTypes(recycleProblem, kAllFolders)) {
            SCOPED_TRACE(type.TypName().toStdString());
            // For example, with recycleProblem true "Lost cluster files" expects 1 and the cache
            // row still expects 2.
            const qint32 expected = type.TypName() == "Internet Explorer cache" ? 2
                : recycleProblem                                                ? 1
                                                                                : 0;
            EXPECT_EQ(type.Backtype(), expected);
            EXPECT_TRUE(type.IsChecked());
            EXPECT_FALSE(type.DateRestrict() || type.AgeRestrict() || type.SizeRestrict());
            // All the integer restriction fields are checked together by summing them against 0.
            EXPECT_EQ(type.DateRestrictType() + type.AgeRestrictType() + type.SizeRestrictType()
                    + type.AgeData1() + type.AgeData2() + type.SizeData1() + type.SizeData2()
                    + type.SizeUnit(),
                0);
            // The two dates are floating-point TDateTime values, so they are compared with 0.0
            // separately from the integer sum.
            EXPECT_EQ(type.DateData1(), 0.0);
            EXPECT_EQ(type.DateData2(), 0.0);
        }
    }
}

// A missing folder drops only the row that needs it, and the remaining rows close the gap in their
// original order. A cache path of exactly three characters (a drive root such as "C:\\") counts as
// missing, and so does a temporary folder that is a drive root.
TEST(DefaultTypesTable, RowWhoseFolderIsMissingOrTooShortIsLeftOut)
{
    struct Case {
        const char* Label;
        TDefaultFolders Folders;
        QStringList Missing;
        const char* Before; // the row that now directly follows its predecessor
        const char* After;
    };
    // Reuses the full profile and backup lists, so in most cases only one folder differs from
    // kAllFolders.
    const QStringList profiles = kAllFolders.FirefoxProfiles;
    const QStringList backups = kAllFolders.FirefoxBookmarkBackups;
    // Each case names the rows it loses and the two rows that must now be neighbours. For example,
    // with no cache "Help temporary files" sits at index 2, and "Lost cluster files" moves from 4
    // to 3.
    const Case cases[] = {
        {"no cache", {"", "T:\\Temp\\", "C:\\Windows", profiles, backups},
            {"Internet Explorer cache"}, "Help temporary files", "Lost cluster files"},
        {"cache path of three characters", {"C:\\", "T:\\Temp\\", "C:\\Windows", profiles, backups},
            {"Internet Explorer cache"}, "Help temporary files", "Lost cluster files"},
        {"temporary folder is a drive root",
            {"X:\\Cache", "T:\\", "C:\\Windows", profiles, backups}, {"Temp folders"},
            "Setup temporary files", "Temporary files"},
        {"no temporary folder", {"X:\\Cache", "", "C:\\Windows", profiles, backups},
            {"Temp folders"}, "Setup temporary files", "Temporary files"},
        {"no Windows folder", {"X:\\Cache", "T:\\Temp\\", "", profiles, backups},
            {"Windows diagnostic files"}, "Visual Studio temp files", "WS_FTP temporary files"},
        {"profiles without bookmark backups",
            {"X:\\Cache", "T:\\Temp\\", "C:\\Windows", profiles, {}},
            {"Firefox - Lesezeichen Backups"}, "flashinstall.log", "Firefox - Browserverlauf"},
        {"no Firefox", {"X:\\Cache", "T:\\Temp\\", "C:\\Windows", {}, {}},
            {"Firefox - Lesezeichen Backups", "Firefox - Browserverlauf"}, "flashinstall.log",
            "Dropbox"},
    };
    // Each case builds its own table from its own folders.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // The Recycle Bin flag is fixed to false, because it does not affect which rows are
        // present.
        const QStringList names = NamesOf(DefaultJunkTypes(false, c.Folders));
        // Expected names are the full list minus this case's missing rows.
        QStringList expected = kAllNames;
        for (const QString& missing : c.Missing)
            expected.removeOne(missing);
        // Comparing the whole list shows that no other row was added, dropped or reordered.
        EXPECT_EQ(names, expected);
        // If a name were absent, indexOf would return -1 and this adjacency check would fail.
        EXPECT_EQ(names.indexOf(c.After), names.indexOf(c.Before) + 1);
    }
}

// The one-argument form reads the folders from the host; building it twice must give equal rows
// with no repeated name.
TEST(DefaultTypesTable, TwoBuildsGiveTheSameTypesWithUniqueNames)
{
    // Both builds run against the same host state, so any difference would come from the builder
    // itself.
    const QList<TJunkFileObj> first = DefaultJunkTypes(false);
    const QList<TJunkFileObj> second = DefaultJunkTypes(false);
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        // SameAs compares the two records; the name is checked on its own as well, so a failure
        // points to the row.
        EXPECT_TRUE(first[i].SameAs(second[i])) << first[i].TypName().toStdString();
        EXPECT_EQ(first[i].TypName(), second[i].TypName());
    }
    const QStringList names = NamesOf(first);
    // The set is smaller than the list only if some name repeats; Find and removeOne above both
    // rely on names being unique.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

// The host look-ups run against a drive table of the test's own; TMPDIR and the table are put
// back afterwards.
class DefaultTypesHostTest : public ::testing::Test {
protected:
    // Runs after each test body, even when an ASSERT ended it early, so the drive table and TMPDIR
    // never leak into later tests.
    void TearDown() override
    {
        // Drops the table that the test installed with SetCurrent.
        TDriveTable::ResetCurrent();
        // Unset and set-but-empty are restored differently, so the saved value alone would not be
        // enough.
        if (fHadTempDir)
            qputenv("TMPDIR", fSavedTempDir);
        else
            qunsetenv("TMPDIR");
    }

    // cleanPath removes any trailing slash, so QFileInfo then gives the real parent folder and
    // last folder name.
    static QString TempDir() { return QDir::cleanPath(qEnvironmentVariable("TMPDIR")); }

    // Member initialisers run when the fixture is built, before the test body changes TMPDIR, so
    // they record the value from outside the test.
    const bool fHadTempDir = qEnvironmentVariableIsSet("TMPDIR");
    // Kept together with fHadTempDir; TearDown writes it back only when the variable was set
    // before.
    const QByteArray fSavedTempDir = qgetenv("TMPDIR");
};

// Each case maps drive letters to host folders. The temporary folder becomes a drive path only
// when it lies strictly below a mapped folder, and the Windows drive is the letter that maps the
// host root.
TEST_F(DefaultTypesHostTest, TemporaryFolderAndWindowsDriveComeFromTheDriveTable)
{
    const QString tempDir = TempDir();
    // These cases need TMPDIR to be set in the environment that runs the tests.
    ASSERT_FALSE(tempDir.isEmpty());
    const QString tempParent = QFileInfo(tempDir).absolutePath();
    const QString tempName = QFileInfo(tempDir).fileName();

    struct Case {
        const char* Label;
        QList<TDriveMapping> Drives;
        const char* TmpDir; // nullptr: TMPDIR unset
        QString TempFolder; // empty: "Temp folders" left out
        QString WindowsRoot; // empty: "Windows diagnostic files" left out
    };
    // In the second case the temporary folder is the root of T, which is left out like a root path
    // in the table tests, and "/" is unmapped, so there is no Windows drive. In the third case T
    // maps below the temporary folder, so the folder is on no drive.
    const Case cases[] = {
        {"temporary folder on its own drive", {{u'C', "/"}, {u'T', tempParent}}, "",
            "T:\\" + tempName + "\\", "C:\\"},
        {"temporary folder is the root of a drive, root of the host unmapped", {{u'T', tempDir}},
            "", "", ""},
        {"temporary folder on no drive", {{u'T', tempDir + "/sub"}}, "", "", ""},
        {"no TMPDIR means /tmp", {{u'C', "/"}}, nullptr, "C:\\tmp\\", "C:\\"},
    };
    // Every case replaces the drive table and TMPDIR, so the cases do not depend on each other's
    // state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Installs the table for the whole process; TearDown resets it.
        TDriveTable::SetCurrent(TDriveTable(c.Drives));
        // Only whether TmpDir is null matters; otherwise TMPDIR is set to the saved folder,
        // encoded the way the file system expects.
        if (c.TmpDir == nullptr)
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", QFile::encodeName(tempDir));

        // The host folders never provide an internet cache, so the cache row is absent in every
        // case here.
        EXPECT_TRUE(HostDefaultFolders().InternetCache.isEmpty());

        // The one-argument form reads the drive table and TMPDIR that were just installed.
        const QList<TJunkFileObj> types = DefaultJunkTypes(false);
        EXPECT_EQ(Find(types, "Internet Explorer cache"), nullptr);
        const TJunkFileObj* temp = Find(types, "Temp folders");
        if (c.TempFolder.isEmpty()) {
            EXPECT_EQ(temp, nullptr);
        } else {
            // ASSERT ends the test before the null pointer below could be dereferenced.
            ASSERT_NE(temp, nullptr);
            EXPECT_EQ(temp->Dirs(), (TDirList {{c.TempFolder, 1}}));
        }
        const TJunkFileObj* windows = Find(types, "Windows diagnostic files");
        if (c.WindowsRoot.isEmpty()) {
            EXPECT_EQ(windows, nullptr);
        } else {
            ASSERT_NE(windows, nullptr);
            EXPECT_EQ(windows->Dirs(), (TDirList {{c.WindowsRoot, 0}}));
        }
        // The isolated home has no Firefox.
        EXPECT_EQ(types.size(), 27 + !c.TempFolder.isEmpty() + !c.WindowsRoot.isEmpty());
    }
}

// A home as Firefox leaves it: profiles of the usual, snap and flatpak installs beside folders
// of the same roots that are no profiles.
TEST(DefaultTypesFirefox, RowsSearchOnlyTheProfilesFoundInTheHome)
{
    // Drive H is mapped to a host folder, which becomes HOME so that the profile search reads only
    // files this test creates.
    MappedDrives drives({'H'});
    // The saved HOME is written back after the cases.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(drives.HostFolder(u'H')));

    struct Case {
        const char* Label;
        QStringList Files; // made in the home before the table is built
        QStringList Profiles;
        QStringList Backups;
    };
    // Folders under the same roots that are not profiles ("Crash Reports", "Pending Pings") must
    // not be reported. The expected profile lists are compared exactly, order included.
    const Case cases[] = {
        {"no Firefox", {u"H:\\.config\\Code\\User\\settings.json"_qs}, {}, {}},
        {"one profile with everything",
            {u"H:\\.mozilla\\firefox\\ab12.default-release\\prefs.js"_qs,
                u"H:\\.mozilla\\firefox\\ab12.default-release\\logins.json"_qs,
                u"H:\\.mozilla\\firefox\\ab12.default-release\\places.sqlite"_qs,
                u"H:\\.mozilla\\firefox\\ab12.default-release\\bookmarkbackups\\b.jsonlz4"_qs,
                u"H:\\.mozilla\\firefox\\Crash Reports\\events\\e.json"_qs},
            {u"H:\\.mozilla\\firefox\\ab12.default-release"_qs},
            {u"H:\\.mozilla\\firefox\\ab12.default-release\\bookmarkbackups"_qs}},
        {"snap profile known by its times, flatpak profile only by profiles.ini",
            {u"H:\\snap\\firefox\\common\\.mozilla\\firefox\\cd34.default\\times.json"_qs,
                u"H:\\.var\\app\\org.mozilla.firefox\\.mozilla\\firefox\\ef56.work\\places.sqlite"_qs,
                u"H:\\.var\\app\\org.mozilla.firefox\\.mozilla\\firefox\\Pending Pings\\p.json"_qs},
            {u"H:\\.var\\app\\org.mozilla.firefox\\.mozilla\\firefox\\ef56.work"_qs,
                u"H:\\snap\\firefox\\common\\.mozilla\\firefox\\cd34.default"_qs},
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Wiping and recreating the home makes each case start from only its own files.
        QDir(drives.HostFolder(u'H')).removeRecursively();
        QDir().mkpath(drives.HostFolder(u'H'));
        // Drive paths are turned into host paths by MakeFile, so the case lists can be written as
        // H: paths.
        for (const QString& file : c.Files)
            drives.MakeFile(file, 1);
        // The profiles.ini file is written only when that root exists, which is only in the third
        // case. It names ef56.work and a "missing" path that has no folder, and only ef56.work is
        // expected back.
        const QString flatpakRoot
            = drives.HostPath(u"H:\\.var\\app\\org.mozilla.firefox\\.mozilla\\firefox"_qs);
        if (QFileInfo(flatpakRoot).isDir()) {
            QFile ini(flatpakRoot + u"/profiles.ini"_qs);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=work\nIsRelative=1\n"
                      "Path=ef56.work\n\n[Profile1]\nName=gone\nIsRelative=1\nPath=missing\n");
        }

        // Reads the profiles and bookmark-backup folders from the HOME set above.
        const TDefaultFolders folders = HostDefaultFolders();
        EXPECT_EQ(folders.FirefoxProfiles, c.Profiles);
        EXPECT_EQ(folders.FirefoxBookmarkBackups, c.Backups);

        const QList<TJunkFileObj> types = DefaultJunkTypes(false);
        const TJunkFileObj* bookmarks = Find(types, "Firefox - Lesezeichen Backups");
        const TJunkFileObj* history = Find(types, "Firefox - Browserverlauf");
        // Each profile row is present exactly when its folder list is non-empty.
        EXPECT_EQ(bookmarks != nullptr, !c.Backups.isEmpty());
        EXPECT_EQ(history != nullptr, !c.Profiles.isEmpty());
        // The first bookmark-backup folder must appear with mode 1, meaning the folder without its
        // subfolders.
        if (bookmarks) {
            EXPECT_EQ(bookmarks->Dirs().size(), c.Backups.size());
            EXPECT_EQ(bookmarks->Dirs().first(), (TDirEntry {c.Backups.first(), 1}));
        }
        if (history) {
            // The history row has one folder entry for each profile found.
            EXPECT_EQ(history->Dirs().size(), c.Profiles.size());
        }
    }
    qputenv("HOME", savedHome);
}

// A window's list as the fill sees it: rows that own their records and show caption and box.
struct TFakeRows {
    // One shown row: it owns its type record and keeps the caption and check box as they were last
    // shown.
    struct TRow {
        TJunkFileObj Type;
        QString Caption;
        bool Checked = false;
    };
    // Existing rows stay at the front; appended rows follow them.
    QList<TRow> Rows;

    // A new row starts with an empty caption and an unchecked box until ShowRow copies them from
    // the record.
    void AppendType(TJunkFileObj type) { Rows.append({std::move(type), QString(), false}); }
    // Narrowed to int for callers that count rows with int.
    int RowCount() const { return int(Rows.size()); }
    // Copies the name and checked flag from the row's own record, replacing whatever the row
    // showed before.
    void ShowRow(int index)
    {
        Rows[index].Caption = Rows[index].Type.TypName();
        Rows[index].Checked = Rows[index].Type.IsChecked();
    }
};

// The existing row keeps its record but is shown again: "stale caption" becomes "Mine" and the box
// follows the record's unchecked state. That shows every row is refreshed, not only the new ones.
TEST(FillDefaultTypes, AppendsAfterExistingRowsAndRefreshesEveryRow)
{
    // The record is unchecked while its row starts out checked, so a refresh is visible in the
    // result.
    TJunkFileObj mine;
    mine.SetTypName("Mine");
    mine.SetIsChecked(false);
    TFakeRows list;
    list.Rows.append({mine, QStringLiteral("stale caption"), true});

    // true marks the Recycle Bin as unusable, so each appended row gets Backtype 1, except the
    // cache row, which gets 2.
    FillDefaultTypes(list, true);

    // Built with the same flag, so each appended row can be compared with the row at the same
    // index.
    const QList<TJunkFileObj> expected = DefaultJunkTypes(true);
    // Exactly one row per default type is added after the existing row.
    ASSERT_EQ(list.Rows.size(), expected.size() + 1);
    EXPECT_EQ(list.Rows[0].Caption, "Mine");
    EXPECT_FALSE(list.Rows[0].Checked);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Offset by one because the row that was already there keeps index 0.
        const TFakeRows::TRow& row = list.Rows[i + 1];
        EXPECT_EQ(row.Caption, expected[i].TypName());
        EXPECT_TRUE(row.Checked);
        EXPECT_TRUE(row.Type.SameAs(expected[i]));
        EXPECT_EQ(row.Type.Backtype(), expected[i].TypName() == "Internet Explorer cache" ? 2 : 1);
    }
}

} // namespace
