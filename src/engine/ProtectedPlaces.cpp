#include "engine/ProtectedPlaces.h"

#include "common/specialfolders.h"
#include "platform/DriveTable.h"
#include "platform/FileOperations.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <mutex>

namespace {

// Below the root of the host; /root only when it is not the home, /var with its tmp searched.
constexpr const char* kSystemFolders[] = {"bin", "boot", "dev", "etc", "lib", "lib32", "lib64",
    "libx32", "opt", "proc", "root", "run", "sbin", "snap", "srv", "sys", "usr", "var"};

// Below the home: where programs keep the user's settings, keys, mail and browser profiles.
constexpr const char* kHomeStores[]
    = {".ssh", ".gnupg", ".pki", ".mozilla", ".thunderbird", ".var/app", "snap"};

// The socket folders of the X server and its companions, which systemd-tmpfiles never ages out
// of /tmp; a program that loses its socket loses its clients.
constexpr QLatin1StringView kTempSocketFolders[] = {QLatin1StringView(".X11-unix"),
    QLatin1StringView(".ICE-unix"), QLatin1StringView(".XIM-unix"), QLatin1StringView(".font-unix"),
    QLatin1StringView(".Test-unix")};

// Services started with a private temporary folder find their files in there.
constexpr QLatin1StringView kServicePrivatePrefix {"systemd-private-"};

std::mutex gRegisteredLock;
QStringList gRegisteredDataFolders;
QString gSystemRoot;

// The path without links, or empty when it does not exist.
QString RealPath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

QString Below(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// An XDG base folder: absolute values only, as the XDG rules say, else the default.
QString XdgFolder(const char* variable, const QString& home, const char* fallback)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Below(home, QString::fromLatin1(fallback));
}

bool IsTrashName(QStringView name)
{
    constexpr QLatin1StringView trash {".Trash"};
    if (!name.startsWith(trash))
        return false;
    if (name.size() == trash.size())
        return true;
    if (name.size() < trash.size() + 2 || name[trash.size()] != u'-')
        return false;
    for (const QChar c : name.mid(trash.size() + 1)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsKeptTempFolder(QStringView name)
{
    for (const QLatin1StringView socketFolder : kTempSocketFolders) {
        if (name == socketFolder)
            return true;
    }
    return name.startsWith(kServicePrivatePrefix);
}

QString ParentOf(const QString& hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : hostPath.left(slash);
}

} // namespace

void RegisterDataFolder(const QString& hostFolder)
{
    std::lock_guard lock(gRegisteredLock);
    if (!gRegisteredDataFolders.contains(hostFolder))
        gRegisteredDataFolders.append(hostFolder);
}

THostFolders THostFolders::FromEnvironment()
{
    THostFolders folders;
    {
        std::lock_guard lock(gRegisteredLock);
        if (!gSystemRoot.isEmpty())
            folders.Root = gSystemRoot;
        folders.DataFolders = gRegisteredDataFolders;
    }
    folders.Home = QDir::cleanPath(QDir::homePath());
    folders.ConfigHome = XdgFolder("XDG_CONFIG_HOME", folders.Home, ".config");
    folders.DataHome = XdgFolder("XDG_DATA_HOME", folders.Home, ".local/share");
    folders.StateHome = XdgFolder("XDG_STATE_HOME", folders.Home, ".local/state");

    const QString tempDir = QFile::decodeName(qgetenv("TMPDIR"));
    if (!tempDir.isEmpty() && QDir::isAbsolutePath(tempDir))
        folders.TempFolders.append(QDir::cleanPath(tempDir));
    // The X server keeps its locks in /tmp whatever TMPDIR says.
    folders.TempFolders.append(Below(folders.Root, QStringLiteral("tmp")));
    folders.TempFolders.append(Below(folders.Root, QStringLiteral("var/tmp")));

    folders.DataFolders.append(QDir::cleanPath(DataFolder()));

    // The kernel names mount points without links already; resolving them again could hang on
    // a network mount that no longer answers.
    for (const TMountPoint& mount : TMountTable::Host()->Mounts())
        folders.Tops.append(QFile::decodeName(mount.MountPoint));
    for (const TDriveMapping& drive : TDriveTable::Current().Drives()) {
        const QString real = RealPath(drive.HostFolder);
        if (!real.isEmpty())
            folders.Tops.append(real);
    }
    return folders;
}

TProtectedPlaces::TProtectedPlaces(const THostFolders& folders)
{
    const QString realHome = RealPath(folders.Home);
    for (const char* name : kSystemFolders) {
        const QString path = Below(folders.Root, QString::fromLatin1(name));
        if (qstrcmp(name, "root") == 0 && !realHome.isEmpty() && RealPath(path) == realHome)
            continue;
        TPlace place;
        if (qstrcmp(name, "var") == 0)
            place.SearchedBelow = QStringList {QStringLiteral("tmp")};
        Add(path, place);
    }

    for (const QString& store : {folders.ConfigHome, folders.DataHome, folders.StateHome})
        Add(store, TPlace {});
    if (!folders.Home.isEmpty()) {
        for (const char* name : kHomeStores)
            Add(Below(folders.Home, QString::fromLatin1(name)), TPlace {});
    }

    // Last, so that a place both protected and never entered is never entered.
    const TPlace never {TPlaceKind::NeverEntered, {}};
    if (!folders.DataHome.isEmpty())
        Add(Below(folders.DataHome, QStringLiteral("Trash")), never);
    for (const QString& dataFolder : folders.DataFolders)
        Add(dataFolder, never);

    for (const QString& top : folders.Tops)
        fTops.insert(top);
    for (const QString& temp : folders.TempFolders) {
        const QString real = RealPath(temp);
        if (!real.isEmpty())
            fTempFolders.insert(real);
    }
}

void TProtectedPlaces::SetSystemRoot(const QString& hostFolder)
{
    std::lock_guard lock(gRegisteredLock);
    gSystemRoot = hostFolder;
}

TProtectedPlaces TProtectedPlaces::ForThisHost()
{
    return TProtectedPlaces(THostFolders::FromEnvironment());
}

void TProtectedPlaces::Add(const QString& hostPath, TPlace place)
{
    const QString real = RealPath(hostPath);
    TFileIdentity entry;
    bool isFolder = false;
    if (real.isEmpty() || !IdentityOfPath(real, &entry, &isFolder) || !isFolder)
        return;
    const TIdentity identity {entry.Device, entry.Inode};
    if (place.Kind == TPlaceKind::NeverEntered)
        fNeverEnteredPaths.append(real);
    if (const auto known = fByIdentity.constFind(identity); known != fByIdentity.cend()) {
        if (place.Kind == TPlaceKind::NeverEntered)
            fPlaces[*known] = std::move(place);
        return;
    }
    fByIdentity.insert(identity, fPlaces.size());
    fPlaces.push_back(std::move(place));
    fNames.insert(real.mid(real.lastIndexOf(u'/') + 1));
}

QString TProtectedPlaces::RealHostPathFor(const QString& windowsFolder)
{
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsFolder);
    if (!host)
        return QString();
    const QString real = RealPath(*host);
    return real.isEmpty() ? QDir::cleanPath(*host) : real;
}

TFolderContext TProtectedPlaces::ContextOf(const QString& hostFolder) const
{
    return {fTops.contains(hostFolder), fTempFolders.contains(hostFolder)};
}

const TPlace* TProtectedPlaces::PlaceAt(
    const QString& hostFolder, const TFolderContext& context, const QString& name) const
{
    static const TPlace trash {TPlaceKind::NeverEntered, {}};
    static const TPlace keptInTemp {TPlaceKind::Protected, {}};
    if (context.IsTop && IsTrashName(name))
        return &trash;
    if (context.IsTemp && IsKeptTempFolder(name))
        return &keptInTemp;
    if (hostFolder.isEmpty() || !fNames.contains(name))
        return nullptr;

    TFileIdentity entry;
    bool isFolder = false;
    if (!IdentityOfPath(Below(hostFolder, name), &entry, &isFolder))
        return nullptr;
    const auto found = fByIdentity.constFind(TIdentity {entry.Device, entry.Inode});
    return found == fByIdentity.cend() ? nullptr : &fPlaces[*found];
}

bool TProtectedPlaces::NeverEntered(const QString& realHostFolder) const
{
    if (realHostFolder.isEmpty())
        return false;
    for (const QString& place : fNeverEnteredPaths) {
        if (realHostFolder == place || realHostFolder.startsWith(Below(place, QString())))
            return true;
    }
    for (QString folder = realHostFolder; folder.size() > 1; folder = ParentOf(folder)) {
        const QString parent = ParentOf(folder);
        if (IsTrashName(QStringView(folder).mid(parent.size() == 1 ? 1 : parent.size() + 1))
            && fTops.contains(parent))
            return true;
    }
    return false;
}

bool TProtectedPlaces::IsServerLock(QStringView name)
{
    // .X[0-9]*-lock
    constexpr QLatin1StringView suffix {"-lock"};
    return name.size() >= 3 + suffix.size() && name.startsWith(QLatin1StringView(".X"))
        && name[2] >= u'0' && name[2] <= u'9' && name.endsWith(suffix);
}
