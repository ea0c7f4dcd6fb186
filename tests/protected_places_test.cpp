#include "engine/JunkDelThread.h"
#include "engine/ProtectedPlaces.h"
#include "model/DefaultTypes.h"
#include "model/norvikObjs.h"
#include "platform/HostFolders.h"
#include "platform/NamedEvent.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/ScopedVariable.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// What one search handed on and left out.
struct TSearchResult {
    QStringList Taken;
    QStringList Skipped;
    qint32 NumDir = 0;
    qint32 NumDel = 0;
    qint32 NumProt = 0;
};

TSearchResult Search(const TDirList& dirs, const QStringList& deletes = {u"*.*"_qs})
{
    TJunkFileObj TJ;
    TJ.SetDirs(dirs);
    TJ.SetDeletes(deletes);

    struct TShared {
        std::mutex Lock;
        TSearchResult Result;
        bool Done = false;
        QPointer<QObject> Worker;
    };
    auto shared = std::make_shared<TShared>();
    TJ.ActOnFiles(
        [shared](const QString& S, qint64) {
            std::lock_guard lock(shared->Lock);
            shared->Result.Taken.append(S);
        },
        {},
        [shared](TJunkDelThread* Sender) {
            std::lock_guard lock(shared->Lock);
            shared->Result.Skipped = Sender->fSkipped;
            shared->Result.NumDir = Sender->fNumDir;
            shared->Result.NumDel = Sender->fNumDel;
            shared->Result.NumProt = Sender->fNumProt;
            shared->Done = true;
            shared->Worker = Sender;
        },
        CreateNamedEvent(QString()), QString());
    const bool finished = WaitFor([&] {
        std::lock_guard lock(shared->Lock);
        return shared->Done && shared->Worker.isNull();
    });
    EXPECT_TRUE(finished) << "the search did not complete";
    std::lock_guard lock(shared->Lock);
    shared->Result.Taken.sort();
    shared->Result.Skipped.sort();
    return shared->Result;
}

// C: is a small host root with its system folders and temporary folder, H: the user's home,
// with the environment pointing at them. Every folder holds one file, named after the folder,
// that a type taking "*.*" would take.
class ProtectedPlacesTest : public ::testing::Test {
protected:
    ProtectedPlacesTest()
    {
        for (const char* folder : kFolders)
            drives.MakeFile(QString::fromLatin1(folder) + u"\\x.dat"_qs, 1);
        drives.MakeFile(u"C:\\tmp\\.X0-lock"_qs, 11);
        drives.MakeFile(u"C:\\tmp\\.X1024-lock"_qs, 11);
        drives.MakeFile(u"C:\\tmp\\.Xa-lock"_qs, 11); // not an X server's lock
        drives.MakeFile(u"C:\\tmp\\deeper\\.X0-lock"_qs, 11);
        drives.MakeFile(u"C:\\var\\tmp\\.X5-lock"_qs, 11);
        drives.MakeFile(u"C:\\var\\own.dat"_qs, 1); // /var's own file stays with it
        // The home's configuration is reached through a link: its real folder is protected.
        // Only the cases about XDG folders, which Windows does not have, use it.
        if (MappedDrives::SymlinksCanBeMade())
            drives.MakeSymlink(u"H:\\cfglink"_qs, u"realcfg"_qs);
        TProtectedPlaces::SetSystemRoot(drives.HostFolder(u'C'));
    }
    ~ProtectedPlacesTest() override { TProtectedPlaces::SetSystemRoot(QString()); }

    static constexpr const char* kFolders[] = {"C:\\usr\\share", "C:\\etc", "C:\\opt", "C:\\srv",
        "C:\\snap", "C:\\boot", "C:\\root", "C:\\var", "C:\\var\\lib", "C:\\var\\log",
        "C:\\var\\tmp", "C:\\var\\tmp\\sub", "C:\\tmp", "C:\\tmp\\.X11-unix", "C:\\tmp\\.ICE-unix",
        "C:\\tmp\\.font-unix", "C:\\tmp\\systemd-private-1f-colord.service-Ab\\tmp",
        "C:\\tmp\\deeper", "C:\\home", "C:\\.Trash-1000\\files", "H:\\realcfg\\SomeApp\\Cache",
        "H:\\.local\\share\\app", "H:\\.local\\share\\Trash\\files",
        "H:\\.local\\share\\Trash\\info", "H:\\.local\\share\\Tidax 2013", "H:\\.local\\state",
        "H:\\.ssh", "H:\\.gnupg", "H:\\.pki", "H:\\.mozilla\\firefox\\p", "H:\\.thunderbird",
        "H:\\.var\\app\\org.x", "H:\\.var", "H:\\snap\\firefox", "H:\\.cache", "H:\\project",
        "H:\\project\\.Trash-1000", "H:\\.Trash", "H:\\.Trash-1000\\files", "H:\\.Trash-x"};

    MappedDrives drives {'C', 'H'};
    ScopedVariable home {"HOME", drives.HostFolder(u'H')};
    ScopedVariable configHome {"XDG_CONFIG_HOME", drives.HostPath(u"H:\\cfglink"_qs)};
    ScopedVariable dataHome {"XDG_DATA_HOME", drives.HostPath(u"H:\\.local\\share"_qs)};
    ScopedVariable stateHome {"XDG_STATE_HOME", drives.HostPath(u"H:\\.local\\state"_qs)};
    ScopedVariable tempDir {"TMPDIR", drives.HostPath(u"C:\\tmp"_qs)};
};

TEST_F(ProtectedPlacesTest, AllLocalDrivesLeaveOutEveryProtectedAndNeverEnteredPlace)
{
    const TSearchResult result = Search({});

    EXPECT_EQ(result.Taken,
        Sorted({
            u"C:\\home\\x.dat"_qs,
            u"C:\\tmp\\.Xa-lock"_qs,
            u"C:\\tmp\\deeper\\.X0-lock"_qs,
            u"C:\\tmp\\deeper\\x.dat"_qs,
            u"C:\\tmp\\x.dat"_qs,
            u"C:\\var\\tmp\\sub\\x.dat"_qs,
            u"C:\\var\\tmp\\x.dat"_qs,
            u"H:\\.Trash-x\\x.dat"_qs,
            u"H:\\.cache\\x.dat"_qs,
            u"H:\\.var\\x.dat"_qs,
            u"H:\\cfglink"_qs, // the link itself is a file
            u"H:\\project\\.Trash-1000\\x.dat"_qs, // a trash only at the top of a drive
            u"H:\\project\\x.dat"_qs,
        }));
    // The X server's locks stay in both temporary folders.
    EXPECT_EQ(result.NumProt, 3);
    // Nothing in a place left out was counted.
    EXPECT_EQ(result.NumDel, result.Taken.size() + result.NumProt);
    EXPECT_EQ(result.Skipped,
        Sorted({
            u"C:\\.Trash-1000"_qs,
            u"C:\\boot"_qs,
            u"C:\\etc"_qs,
            u"C:\\opt"_qs,
            u"C:\\root"_qs,
            u"C:\\snap"_qs,
            u"C:\\srv"_qs,
            u"C:\\tmp\\.ICE-unix"_qs,
            u"C:\\tmp\\.X11-unix"_qs,
            u"C:\\tmp\\.font-unix"_qs,
            u"C:\\tmp\\systemd-private-1f-colord.service-Ab"_qs,
            u"C:\\usr"_qs,
            u"C:\\var"_qs,
            u"H:\\.Trash"_qs,
            u"H:\\.Trash-1000"_qs,
            u"H:\\.gnupg"_qs,
            u"H:\\.local\\share"_qs,
            u"H:\\.local\\state"_qs,
            u"H:\\.mozilla"_qs,
            u"H:\\.pki"_qs,
            u"H:\\.ssh"_qs,
            u"H:\\.thunderbird"_qs,
            u"H:\\.var\\app"_qs,
            u"H:\\realcfg"_qs,
            u"H:\\snap"_qs,
        }));
    // C:, home, tmp, deeper, var\tmp, sub; H:, .Trash-x, .cache, .local, .var, project and the
    // .Trash-1000 in it.
    EXPECT_EQ(result.NumDir, 13);
}

TEST_F(ProtectedPlacesTest, ProtectedPlaceNamedByTheTypeIsSearched)
{
    struct TCase {
        const char* Folder;
        QStringList Taken;
    };
    const TCase cases[] = {
        {"H:\\realcfg", {u"H:\\realcfg\\SomeApp\\Cache\\x.dat"_qs}},
        {"H:\\cfglink\\SomeApp\\Cache\\", {u"H:\\cfglink\\SomeApp\\Cache\\x.dat"_qs}},
        {"H:\\.ssh", {u"H:\\.ssh\\x.dat"_qs}},
        {"H:\\.mozilla\\firefox\\p", {u"H:\\.mozilla\\firefox\\p\\x.dat"_qs}},
        {"H:\\.var\\app", {u"H:\\.var\\app\\org.x\\x.dat"_qs}},
        {"H:\\snap", {u"H:\\snap\\firefox\\x.dat"_qs}},
        {"H:\\.local\\state", {u"H:\\.local\\state\\x.dat"_qs}},
        {"C:\\usr\\share", {u"C:\\usr\\share\\x.dat"_qs}},
        {"C:\\tmp\\.X11-unix", {u"C:\\tmp\\.X11-unix\\x.dat"_qs}},
        // /var named itself is searched whole, but for the X server's lock in its tmp.
        {"C:\\var",
            Sorted({u"C:\\var\\lib\\x.dat"_qs, u"C:\\var\\log\\x.dat"_qs, u"C:\\var\\own.dat"_qs,
                u"C:\\var\\tmp\\sub\\x.dat"_qs, u"C:\\var\\tmp\\x.dat"_qs, u"C:\\var\\x.dat"_qs})},
        // Inside the data home, its trash and the program's data folder still stay.
        {"H:\\.local\\share", {u"H:\\.local\\share\\app\\x.dat"_qs}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        const TSearchResult result = Search({{QString::fromLatin1(c.Folder), 0}});
        EXPECT_EQ(result.Taken, c.Taken);
    }
}

TEST_F(ProtectedPlacesTest, TrashAndDataFolderAreNeverEnteredEvenWhenNamed)
{
    for (const char* folder : {"H:\\.local\\share\\Trash", "H:\\.local\\share\\Trash\\files\\",
             "h:\\.local\\share\\Trash\\info", "H:\\.local\\share\\Tidax 2013", "H:\\.Trash-1000",
             "H:\\.Trash-1000\\files", "H:\\.Trash", "C:\\.Trash-1000"}) {
        SCOPED_TRACE(folder);
        const TSearchResult result = Search({{QString::fromLatin1(folder), 0}});
        EXPECT_TRUE(result.Taken.isEmpty());
        EXPECT_EQ(result.NumDir, 0);
        QString named = QString::fromLatin1(folder);
        if (named.endsWith(u'\\'))
            named.chop(1);
        EXPECT_EQ(result.Skipped, QStringList {named});
    }
}

TEST_F(ProtectedPlacesTest, TemporaryFolderKeepsTheServerLocksOnly)
{
    // As the default "Temp folders" type searches it: the folder alone.
    const TSearchResult result = Search({{u"C:\\tmp\\"_qs, 1}});
    EXPECT_EQ(result.Taken, QStringList({u"C:\\tmp\\.Xa-lock"_qs, u"C:\\tmp\\x.dat"_qs}));
    EXPECT_EQ(result.NumProt, 2);
    EXPECT_TRUE(result.Skipped.isEmpty());
}

TEST(ProtectedPlaceNames, ServerLocksAreTheXServersLockFilesOnly)
{
    const std::map<std::string, bool> cases {
        {".X0-lock", true},
        {".X1024-lock", true},
        {".X1a-lock", true}, // the lock pattern takes anything after the first digit
        {".Xa-lock", false},
        {".X-lock", false},
        {".X0-lock.bak", false},
        {"X0-lock", false},
        {".x0-lock", false},
    };
    for (const auto& [name, lock] : cases)
        EXPECT_EQ(TProtectedPlaces::IsServerLock(QString::fromStdString(name)), lock) << name;
}

TEST(ProtectedPlaceList, RootIsProtectedOnlyWhenItIsNotTheHome)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(u"root"_qs));
    const QString real = QFileInfo(root.path()).canonicalFilePath();

    THostFolders folders;
    folders.Root = real;
    const TFolderContext context;
    EXPECT_NE(TProtectedPlaces(folders).PlaceAt(real, context, u"root"_qs), nullptr);
    folders.Home = real + u"/root"_qs;
    EXPECT_EQ(TProtectedPlaces(folders).PlaceAt(real, context, u"root"_qs), nullptr);
}

#ifdef _WIN32

// C: is a small Windows drive with the system's folders and a profile whose AppData holds the
// temporary folder, the environment naming them as Windows does; D: a data drive. Every folder
// holds one file, named after the folder, that a type taking "*.*" would take.
class WindowsPlacesTest : public ::testing::Test {
protected:
    WindowsPlacesTest()
    {
        for (const char* folder : kFolders)
            drives.MakeFile(QString::fromLatin1(folder) + u"\\x.dat"_qs, 1);
        for (const char* file :
            {"C:\\pagefile.sys", "C:\\hiberfil.sys", "D:\\SWAPFILE.SYS", "D:\\Data\\pagefile.sys"})
            drives.MakeFile(QString::fromLatin1(file), 1);
    }

    static constexpr const char* kFolders[] = {"C:\\Windows", "C:\\Windows\\System32",
        "C:\\Windows\\Temp", "C:\\Program Files\\App", "C:\\Program Files (x86)",
        "C:\\ProgramData\\App", "C:\\Users\\u\\Documents", "C:\\Users\\u\\AppData\\Roaming\\App",
        "C:\\Users\\u\\AppData\\Local\\App", "C:\\Users\\u\\AppData\\Local\\Temp",
        "C:\\Users\\u\\AppData\\Local\\Temp\\2\\sub", "C:\\Users\\u\\AppData\\Local\\Tidax 2013",
        "C:\\$Recycle.Bin\\S-1-5-21", "C:\\System Volume Information", "C:\\RECYCLER",
        "D:\\$RECYCLE.BIN", "D:\\Recycled", "D:\\Data\\$Recycle.Bin"};

    QString Host(const char* windowsPath) const
    {
        return QDir::toNativeSeparators(drives.HostPath(QString::fromLatin1(windowsPath)));
    }

    MappedDrives drives {'C', 'D'};
    // Windows lets a name be spelt in any case: the environment need not spell it as the disk.
    ScopedVariable windowsFolder {"windir", Host("C:\\WINDOWS")};
    ScopedVariable systemRoot {"SystemRoot", Host("C:\\WINDOWS")};
    ScopedVariable programFiles {"ProgramFiles", Host("C:\\Program Files")};
    ScopedVariable programFiles32 {"ProgramFiles(x86)", Host("C:\\Program Files (x86)")};
    ScopedVariable programData {"ProgramData", Host("C:\\ProgramData")};
    ScopedVariable roaming {"APPDATA", Host("C:\\Users\\u\\AppData\\Roaming")};
    ScopedVariable local {"LOCALAPPDATA", Host("C:\\Users\\u\\AppData\\Local")};
    // A remote desktop session's temporary folder lies a level below Temp, as the Internet cache
    // lies levels below AppData\Local.
    ScopedVariable temp {"TEMP", Host("C:\\Users\\u\\AppData\\Local\\TEMP\\2")};
    ScopedVariable tmp {"TMP", Host("C:\\Users\\u\\AppData\\Local\\TEMP\\2")};
};

TEST_F(WindowsPlacesTest, AllLocalDrivesLeaveOutTheSystemAndTheRecycleBinButNotTheTemporaryFolder)
{
    const TSearchResult result = Search({});

    EXPECT_EQ(result.Taken,
        Sorted({
            u"C:\\Users\\u\\AppData\\Local\\Temp\\2\\sub\\x.dat"_qs,
            u"C:\\Users\\u\\Documents\\x.dat"_qs,
            u"D:\\Data\\$Recycle.Bin\\x.dat"_qs, // a Recycle Bin only at a drive root
            u"D:\\Data\\pagefile.sys"_qs, // the system's only at a drive root
        }));
    // The paging and hibernation files stay.
    EXPECT_EQ(result.NumProt, 3);
    EXPECT_EQ(result.NumDel, result.Taken.size() + result.NumProt);
    EXPECT_EQ(result.Skipped,
        Sorted({
            u"C:\\$Recycle.Bin"_qs,
            u"C:\\Program Files"_qs,
            u"C:\\Program Files (x86)"_qs,
            u"C:\\ProgramData"_qs,
            u"C:\\RECYCLER"_qs,
            u"C:\\System Volume Information"_qs,
            u"C:\\Users\\u\\AppData\\Local"_qs,
            u"C:\\Users\\u\\AppData\\Roaming"_qs,
            u"C:\\Windows"_qs,
            u"D:\\$RECYCLE.BIN"_qs,
            u"D:\\Recycled"_qs,
        }));
    // C:, Users, u, AppData, Documents, Temp\2, sub; D:, Data and the $Recycle.Bin in it: nothing
    // on the way down to Temp\2 counts as searched.
    EXPECT_EQ(result.NumDir, 10);
}

TEST_F(WindowsPlacesTest, SystemPlaceNamedByTheTypeIsSearched)
{
    struct TCase {
        const char* Folder;
        QStringList Taken;
    };
    const TCase cases[] = {
        {"C:\\Windows\\Temp", {u"C:\\Windows\\Temp\\x.dat"_qs}},
        {"c:\\windows\\",
            Sorted({u"c:\\windows\\System32\\x.dat"_qs, u"c:\\windows\\Temp\\x.dat"_qs,
                u"c:\\windows\\x.dat"_qs})},
        {"C:\\Program Files\\App", {u"C:\\Program Files\\App\\x.dat"_qs}},
        // Inside AppData\Local, the program's data folder still stays.
        {"C:\\Users\\u\\AppData\\Local",
            Sorted({u"C:\\Users\\u\\AppData\\Local\\App\\x.dat"_qs,
                u"C:\\Users\\u\\AppData\\Local\\Temp\\2\\sub\\x.dat"_qs,
                u"C:\\Users\\u\\AppData\\Local\\Temp\\x.dat"_qs})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        const TSearchResult result = Search({{QString::fromLatin1(c.Folder), 0}});
        EXPECT_EQ(result.Taken, c.Taken);
    }
}

TEST_F(WindowsPlacesTest, RecycleBinAndDataFolderAreNeverEnteredEvenWhenNamed)
{
    for (const char* folder : {"C:\\$Recycle.Bin", "c:\\$recycle.bin\\S-1-5-21\\",
             "C:\\System Volume Information", "C:\\RECYCLER", "D:\\$RECYCLE.BIN", "D:\\Recycled",
             "C:\\Users\\u\\AppData\\Local\\Tidax 2013",
             "c:\\users\\U\\appdata\\local\\TIDAX 2013\\logs"}) {
        SCOPED_TRACE(folder);
        const TSearchResult result = Search({{QString::fromLatin1(folder), 0}});
        EXPECT_TRUE(result.Taken.isEmpty());
        EXPECT_EQ(result.NumDir, 0);
        QString named = QString::fromLatin1(folder);
        if (named.endsWith(u'\\'))
            named.chop(1);
        EXPECT_EQ(result.Skipped, QStringList {named});
    }
}

TEST_F(WindowsPlacesTest, DefaultTypesStillFindTheTemporaryFiles)
{
    drives.MakeFile(u"C:\\Users\\u\\AppData\\Local\\Temp\\2\\a.tmp"_qs, 1);
    drives.MakeFile(u"C:\\Windows\\Temp\\b.tmp"_qs, 1);
    drives.MakeFile(u"C:\\ProgramData\\App\\c.tmp"_qs, 1);
    const QList<TJunkFileObj> types = DefaultJunkTypes(false);
    const auto searchOf = [&types](const QString& typeName) {
        for (const TJunkFileObj& type : types) {
            if (type.TypName() == typeName)
                return Search(type.Dirs(), type.Deletes());
        }
        ADD_FAILURE() << "no default type " << typeName.toStdString();
        return TSearchResult();
    };

    // "Temp folders" names the temporary folder; "Temporary files" searches every drive and
    // reaches it through AppData\Local, but not the system's own temporary folder.
    EXPECT_EQ(searchOf(u"Temp folders"_qs).Taken,
        QStringList({u"C:\\Users\\u\\AppData\\Local\\TEMP\\2\\a.tmp"_qs}));
    EXPECT_EQ(searchOf(u"Temporary files"_qs).Taken,
        QStringList({u"C:\\Users\\u\\AppData\\Local\\Temp\\2\\a.tmp"_qs}));
}

// The places of the Wine or Windows the tests run on, as its own drive C: holds them; nothing
// in them is read but their identity.
TEST(WindowsHostPlaces, SystemFoldersOfThisHostAreProtected)
{
    const TProtectedPlaces places = TProtectedPlaces::ForThisHost();
    const auto placeAt = [&places](const QString& path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        const qsizetype slash = real.lastIndexOf(u'/');
        QString parent = real.left(slash);
        if (parent.size() == 2)
            parent += u'/';
        return places.PlaceAt(parent, places.ContextOf(parent), real.mid(slash + 1));
    };

    // The tests point LOCALAPPDATA at a folder of their own; APPDATA stays the profile's.
    const QString roaming = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    const QString local = QDir::cleanPath(roaming + u"/../Local"_qs);
    struct TCase {
        QString Path;
        bool Protected;
    };
    const TCase cases[] = {
        {HostSystemFolder(), true}, {u"C:/Program Files"_qs, true},
        {u"C:/Program Files (x86)"_qs, true}, {u"C:/ProgramData"_qs, true}, {roaming, true},
        {local, true}, {u"C:/users"_qs, false},
        {HostSystemFolder() + u"/temp"_qs, false}, // searched when a type names it
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        ASSERT_TRUE(QFileInfo(c.Path).isDir());
        const TPlace* place = placeAt(c.Path);
        EXPECT_EQ(place != nullptr, c.Protected);
        if (place) {
            EXPECT_EQ(place->Kind, TPlaceKind::Protected);
        }
    }

    // The system's drive is a drive root, where the Recycle Bin is never entered.
    const TFolderContext systemDrive = places.ContextOf(HostSystemFolder().left(3));
    EXPECT_TRUE(systemDrive.IsTop);
    const TPlace* recycleBin
        = places.PlaceAt(HostSystemFolder().left(3), systemDrive, u"$Recycle.Bin"_qs);
    ASSERT_NE(recycleBin, nullptr);
    EXPECT_EQ(recycleBin->Kind, TPlaceKind::NeverEntered);

    // The Internet cache, levels below AppData\Local, is still searched from the drive root.
    const QString cache = QFileInfo(HostInternetCache()).canonicalFilePath();
    ASSERT_TRUE(cache.startsWith(local + u'/', Qt::CaseInsensitive)) << cache.toStdString();
    const TPlace* localPlace = placeAt(local);
    ASSERT_NE(localPlace, nullptr);
    EXPECT_TRUE(localPlace->SearchedBelow.contains(cache.mid(local.size() + 1)))
        << localPlace->SearchedBelow.join(u", "_qs).toStdString();

    // The default types that name the Internet cache and the temporary folder are let in.
    int named = 0;
    for (const TJunkFileObj& type : DefaultJunkTypes(false)) {
        if (type.TypName() != u"Internet Explorer cache"_qs && type.TypName() != u"Temp folders"_qs)
            continue;
        ++named;
        SCOPED_TRACE(type.TypName().toStdString());
        ASSERT_EQ(type.Dirs().size(), 1);
        EXPECT_FALSE(
            places.NeverEntered(TProtectedPlaces::RealHostPathFor(type.Dirs().front().Folder)));
    }
    EXPECT_EQ(named, 2);
}

#endif

} // namespace
