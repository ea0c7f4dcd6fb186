/*
 * Builds the default list of junk file types: fixed rows from the tables below, interleaved with
 * rows that need folders found on this host. HostDefaultFolders looks up the Internet cache, the
 * temporary and system folders and the Firefox profiles, turning host paths into Windows-style
 * paths through the drive table. DefaultJunkTypes then adds each folder row only when its folder
 * is known, so a host without Firefox simply gets fewer rows. The recycle flag chooses between
 * holding folder and Recycle Bin for every row except the Internet Explorer cache, which always
 * deletes permanently.
 */
#include "model/DefaultTypes.h"

#include "common/specialfolders.h"
#include "platform/DriveTable.h"
#include "platform/HostFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Stored clean-up numbers, the same values as TCleanupMethod's RecycleBin, HoldingFolder and
// Delete.
constexpr qint32 kRecycle = 0;
constexpr qint32 kHoldingFolder = 1;
constexpr qint32 kDeletePermanently = 2;

// A row of the table: its lists as CR LF separated lines, the way the constructor takes them.
struct TDefaultRow {
    // Name, patterns to delete and patterns to protect, each a UTF-16 literal; an empty Prots
    // gives an empty protect list.
    const char16_t* Name;
    const char16_t* Deletes;
    const char16_t* Prots;
};

// Rows 1 to 3, 5 and 6, 8 and 9, 11 to 13, 16 to 32; the rows with looked-up folders are built
// apart, between them.
constexpr TDefaultRow kRowsBeforeCache[] = {
    {u"Backup files", u"*.bak\r\n*.old", u""},
    {u"Borland C++ temporary files", u"*.ilc\r\n*.ild\r\n*.ilf\r\n*.ils\r\n*.tds", u""},
    {u"Help temporary files", u"*.gid\r\n*.fts\r\n*.ftg", u""},
};

constexpr TDefaultRow kRowsBeforeTemp[] = {
    {u"Lost cluster files", u"chklist.*\r\n*.chk\r\nfile???._dd\r\nfile????._dd", u"chklist.dll"},
    {u"Setup temporary files", u"mscreate.dir\r\n*.---", u""},
};

constexpr TDefaultRow kRowsBeforeWindows[] = {
    {u"Temporary files", u"*.tmp\r\n*.~*\r\n~*.*\r\n*.^*\r\n*.??$", u"rcveak*.cp$\r\n~desktop.*"},
    {u"Visual Studio temp files", u"*.bsc\r\n*.ilk\r\n*.pch", u""},
};

constexpr TDefaultRow kRowsAfterWindows[] = {
    {u"WS_FTP temporary files", u"ws_ftp.log", u""},
    {u"Acronis True Image", u"afcdpsrv.log", u""},
    {u"flashinstall.log", u"flashinstall.log", u""},
};

constexpr TDefaultRow kRowsAfterFirefox[] = {
    {u"Dropbox", u"dropbox.exe.log", u""},
    {u"Flashplayer", u"*.sol", u""},
    {u"Samsung KIES", u"*.mlpb", u""},
    {u"VLC Media Player", u"vlc-qt.interface.ini", u""},
    {u"Windows - Cached GDI+ Fonts", u"gdipfontcachev1.dat", u""},
    {u"Windows - CBS Logs", u"cbspersist_*.cab", u""},
    {u"Windows - Crashdumps", u"*.dmp", u""},
    {u"Windows Backup", u"windowsbackup.etl", u""},
    {u"Windows Cached Fonts", u"fntcache.dat", u""},
    {u"Windows Fehlerberichte", u"*.wer\r\n*.resp", u""},
    {u"Windows Font Cache", u"fontcache*.dat\r\nfontcache-system.dat", u""},
    {u"Windows Icon-Zwischenspeicher", u"iconcache.db", u""},
    {u"Windows Logdateien",
        u"setupact.log\r\nsetuperr.log\r\npfro.log\r\nwindowsupdate.log\r\nreportingevents.log\r\n"
        u"netsetup.log\r\nwiatrace.log\r\ncbs.log\r\nwindowsupdate.log\r\nedb.log\r\n"
        u"edb0002e.log\r\nedbres*.jrs\r\nedb.chk",
        u""},
    {u"Windows Power Efficiency Protokolle",
        u"energy-report.html\r\nenergy-trace.etl\r\nenergy-ntkl.etl\r\nenergy-report-*.xml\r\n"
        u"engergy-report.latest.xml\r\nenergy-report-*.xml",
        u""},
    {u"Windows Remote Desktop Connection", u"default.rdp", u""},
    {u"Windows Suche Logdateien", u"mss.log\r\nmsstmp.log\r\nmss*.log\r\nmssres*.jrs", u""},
    {u"Windows Thumbnail Cache", u"thumbcache_*.db", u""},
};

// Appends each row, in table order, with the given method and with true, an empty folder string
// and 0 as the other constructor arguments; N comes from the array, so a table can grow without
// touching its callers.
template <std::size_t N>
void AppendRows(QList<TJunkFileObj>& types, const TDefaultRow (&rows)[N], qint32 method)
{
    for (const TDefaultRow& row : rows)
        types.append(TJunkFileObj(QString::fromUtf16(row.Name), true, method, QString(),
            QString::fromUtf16(row.Deletes), QString::fromUtf16(row.Prots), 0));
}

// Firefox's own files in a profile, which a folder of some other program hardly holds.
constexpr const char* kProfileMarks[] = {"prefs.js", "times.json"};

// The profile folders profiles.ini names (it may name some outside the root).
QStringList ProfilesListedIn(const QString& root)
{
    QStringList folders;
    const QString iniPath = root + QStringLiteral("/profiles.ini");
    if (!QFileInfo(iniPath).isFile())
        return folders;
    QSettings ini(iniPath, QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        // Only groups whose names start with Profile are read; every other group is skipped.
        if (!group.startsWith(QLatin1String("Profile")))
            continue;
        ini.beginGroup(group);
        const QString path = ini.value(QStringLiteral("Path")).toString();
        // IsRelative defaults to 1 when absent, so Path=abc.default under root /r gives
        // /r/abc.default; with IsRelative=0 the Path is taken as it stands.
        const bool relative = ini.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        ini.endGroup();
        if (!path.isEmpty())
            folders.append(relative ? root + u'/' + path : path);
    }
    return folders;
}

// A row that searches the Firefox folders found, each without its subfolders.
TJunkFileObj FirefoxType(
    const QString& name, qint32 method, const QStringList& folders, const QString& deletes)
{
    TJunkFileObj type(name, true, method, QString(), deletes, QString(), 0);
    TDirList dirs;
    // One entry per folder, in the order given, which for profiles is FirefoxProfileFolders'
    // sorted order.
    for (const QString& folder : folders)
        dirs.append(TDirEntry {folder, 1});
    type.SetDirs(dirs);
    return type;
}

QString WithoutTrailingBackslash(QString path)
{
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

} // namespace

TDefaultFolders HostDefaultFolders()
{
    TDefaultFolders folders;
    folders.InternetCache = WithoutTrailingBackslash(SpecialFolderPath(CSIDL_INTERNET_CACHE));

    const TDriveTable drives = TDriveTable::Current();
    // The temporary folder need not exist to be named, as with the system's own look-up.
    if (const QString tempHost = HostTempFolder(); !tempHost.isEmpty()) {
        if (const auto temp = drives.WindowsPathFor(tempHost)) {
            folders.TempFolder = *temp;
            if (!folders.TempFolder.endsWith(u'\\'))
                folders.TempFolder += u'\\';
        }
    }

    // Only the drive root of the system folder is used later, through its first three characters.
    if (const QString system = HostSystemFolder(); !system.isEmpty()) {
        if (const auto windows = drives.WindowsPathFor(system))
            folders.WindowsFolder = *windows;
    }

    // A profile that maps to no drive is skipped along with its backups; the backups folder is
    // checked on the host path and added only when it exists as a folder.
    for (const QString& profile : FirefoxProfileFolders(HostFirefoxRoots())) {
        const auto windowsProfile = drives.WindowsPathFor(profile);
        if (!windowsProfile)
            continue;
        folders.FirefoxProfiles.append(WithoutTrailingBackslash(*windowsProfile));
        const QString backups = profile + QStringLiteral("/bookmarkbackups");
        if (QFileInfo(backups).isDir()) {
            if (const auto windowsBackups = drives.WindowsPathFor(backups))
                folders.FirefoxBookmarkBackups.append(*windowsBackups);
        }
    }
    return folders;
}

// A subfolder of a root counts as a profile when it holds prefs.js or times.json, and every folder
// profiles.ini names is added too. canonicalFilePath resolves links and is empty for a path that
// does not exist, so a listed profile that is gone drops out and two names for one folder count
// once.
QStringList FirefoxProfileFolders(const QStringList& roots)
{
    QStringList profiles;
    const auto addProfile = [&profiles](const QString& folder) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isDir() && !profiles.contains(real))
            profiles.append(real);
    };
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir())
            continue;
        const QDir rootDir(root);
        for (const QString& sub :
            rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString folder = rootDir.filePath(sub);
            for (const char* mark : kProfileMarks) {
                if (QFileInfo(folder + u'/' + QString::fromLatin1(mark)).isFile()) {
                    addProfile(folder);
                    break;
                }
            }
        }
        for (const QString& listed : ProfilesListedIn(root))
            addProfile(listed);
    }
    // Sorting makes the result independent of the listing order and of the order of the ini
    // groups.
    profiles.sort();
    return profiles;
}

QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem, const TDefaultFolders& folders)
{
    // The recycle verdict applies to every table row and folder row; only the Internet Explorer
    // cache row is fixed at permanent deletion.
    const qint32 method = vRecycleProblem ? kHoldingFolder : kRecycle;
    QList<TJunkFileObj> types;
    // The tables hold 27 rows and at most five folder rows join them, so 32 is the length when
    // every folder is found.
    types.reserve(32);

    AppendRows(types, kRowsBeforeCache, method);
    // A path of three characters or fewer is at most a drive root, never the cache itself.
    if (folders.InternetCache.size() >= 4)
        types.append(
            TJunkFileObj(QStringLiteral("Internet Explorer cache"), true, kDeletePermanently,
                folders.InternetCache, QStringLiteral("*.*"), QStringLiteral("index.dat"), 0));

    AppendRows(types, kRowsBeforeTemp, method);
    // A temporary folder that is a whole drive root is not emptied as a temporary folder.
    if (folders.TempFolder.size() >= 4)
        types.append(TJunkFileObj(QStringLiteral("Temp folders"), true, method, folders.TempFolder,
            QStringLiteral("*.*"), QString(), 1));

    AppendRows(types, kRowsBeforeWindows, method);
    // left(3) gives the row the drive root of the system folder: C:\Windows gives C:\.
    if (!folders.WindowsFolder.isEmpty())
        types.append(TJunkFileObj(QStringLiteral("Windows diagnostic files"), true, method,
            folders.WindowsFolder.left(3),
            QStringLiteral("bootlog.prv\r\nmodemdet.txt\r\nsuhdlg.dat\r\n"
                           "system.1st\r\n*log.txt"),
            QString(), 0));

    AppendRows(types, kRowsAfterWindows, method);
    // On this host only Firefox's own folders: the backups in each profile's bookmarkbackups
    // (plain .json once, compressed .jsonlz4 now), the history's leftovers in the profile
    // itself. Searching every drive for "*.json" would take the settings of many programs.
    if (!folders.FirefoxBookmarkBackups.isEmpty())
        types.append(FirefoxType(QStringLiteral("Firefox - Lesezeichen Backups"), method,
            folders.FirefoxBookmarkBackups, QStringLiteral("*.json\r\n*.jsonlz4")));
    // The history row searches the profiles themselves, while the backups row above searches only
    // their bookmarkbackups folders.
    if (!folders.FirefoxProfiles.isEmpty())
        types.append(
            FirefoxType(QStringLiteral("Firefox - Browserverlauf"), method, folders.FirefoxProfiles,
                QStringLiteral("places.sqlite-shm\r\nplaces.sqlite-wal\r\nurlclassifierkey3.txt")));
    // The fixed rows come last, so the list ends the same on every host whatever folders were
    // found.
    AppendRows(types, kRowsAfterFirefox, method);
    return types;
}

QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem)
{
    return DefaultJunkTypes(vRecycleProblem, HostDefaultFolders());
}
