#include "model/DefaultTypes.h"

#include "common/specialfolders.h"
#include "platform/DriveTable.h"

#include <QDir>

namespace {

constexpr qint32 kRecycle = 0;
constexpr qint32 kHoldingFolder = 1;
constexpr qint32 kDeletePermanently = 2;

// A row of the table: its lists as CR LF separated lines, the way the constructor takes them.
struct TDefaultRow {
    const char16_t* Name;
    const char16_t* Deletes;
    const char16_t* Prots;
};

// Rows 1 to 3, 5 and 6, 8 and 9, 11 to 32; the three rows with a looked-up folder are built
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
    {u"Firefox - Lesezeichen Backups", u"*.json", u""},
    {u"Firefox - Browserverlauf",
        u"places.sqlite-shm\r\nplaces.sqlite-wal\r\nurlclassifierkey3.txt", u""},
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

template <std::size_t N>
void AppendRows(QList<TJunkFileObj>& types, const TDefaultRow (&rows)[N], qint32 method)
{
    for (const TDefaultRow& row : rows)
        types.append(TJunkFileObj(QString::fromUtf16(row.Name), true, method, QString(),
            QString::fromUtf16(row.Deletes), QString::fromUtf16(row.Prots), 0));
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
    QString tempHost = qEnvironmentVariable("TMPDIR");
    if (tempHost.isEmpty())
        tempHost = QStringLiteral("/tmp");
    if (QDir::isAbsolutePath(tempHost)) {
        if (const auto temp = drives.WindowsPathFor(QDir::cleanPath(tempHost))) {
            folders.TempFolder = *temp;
            if (!folders.TempFolder.endsWith(u'\\'))
                folders.TempFolder += u'\\';
        }
    }

    if (const auto windows = drives.WindowsPathFor(QStringLiteral("/")))
        folders.WindowsFolder = *windows;
    return folders;
}

QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem, const TDefaultFolders& folders)
{
    const qint32 method = vRecycleProblem ? kHoldingFolder : kRecycle;
    QList<TJunkFileObj> types;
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
    if (!folders.WindowsFolder.isEmpty())
        types.append(TJunkFileObj(QStringLiteral("Windows diagnostic files"), true, method,
            folders.WindowsFolder.left(3),
            QStringLiteral("bootlog.prv\r\nmodemdet.txt\r\nsuhdlg.dat\r\n"
                           "system.1st\r\n*log.txt"),
            QString(), 0));

    AppendRows(types, kRowsAfterWindows, method);
    return types;
}

QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem)
{
    return DefaultJunkTypes(vRecycleProblem, HostDefaultFolders());
}
