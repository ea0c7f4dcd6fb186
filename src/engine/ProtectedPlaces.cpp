/*
 * Builds the list of folders a search must not enter or must treat as protected, keyed by device
 * and inode so that links and other spellings of a path lead to one entry. HostFoldersNow gathers
 * the host's system places under the current system root, the registered and default data folders,
 * and each mount point and existing drive folder as a top; the constructor turns these into places
 * through Add. During a search, ContextOf marks a reached folder as a top or a temporary folder,
 * PlaceAt tests its subfolders, and NeverEntered tests a type's own folder by path. The registered
 * data folders and the system root are shared process-wide under one mutex.
 */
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

// The socket folders of the X server and its companions, which systemd-tmpfiles never ages out
// of /tmp; a program that loses its socket loses its clients.
constexpr QLatin1StringView kTempSocketFolders[] = {QLatin1StringView(".X11-unix"),
    QLatin1StringView(".ICE-unix"), QLatin1StringView(".XIM-unix"), QLatin1StringView(".font-unix"),
    QLatin1StringView(".Test-unix")};

// Services started with a private temporary folder find their files in there.
constexpr QLatin1StringView kServicePrivatePrefix {"systemd-private-"};

// Guards both gRegisteredDataFolders and gSystemRoot, which HostFoldersNow reads together and
// RegisterDataFolder and SetSystemRoot write.
std::mutex gRegisteredLock;
QStringList gRegisteredDataFolders;
// Empty stands for "/": HostFoldersNow falls back to it.
QString gSystemRoot;

// The path without links, or empty when it does not exist.
QString RealPath(const QString& path)
{
    // Empty input returns at once without touching the file system; canonicalFilePath gives empty
    // for a path that does not exist, so callers read empty as "absent".
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// Adds no second slash after a root: Below("/", "tmp") is "/tmp", Below("/var", "tmp") is
// "/var/tmp". With an empty name it yields the folder with one trailing slash, which NeverEntered
// uses as a prefix.
QString Below(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool IsKeptTempFolder(QStringView name)
{
    for (const QLatin1StringView socketFolder : kTempSocketFolders) {
        if (name == socketFolder)
            return true;
    }
    return name.startsWith(kServicePrivatePrefix);
}

// The form a folder name is looked up in: folded where the host ignores case.
QString NameKey(const QString& name)
{
    return HostNameCase() == Qt::CaseSensitive ? name : name.toCaseFolded();
}

// The folder holding `hostPath`; a root ("/", "C:/") is its own.
QString ParentOf(const QString& hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(u'/');
    if (slash < 0)
        return hostPath;
    // The first slash belongs to the root it ends.
    if (hostPath.indexOf(u'/') == slash)
        return hostPath.left(slash + 1);
    return hostPath.left(slash);
}

// The shared values are copied under the lock; the default data folder and the mount and drive
// tops are added after it is released.
THostFolders HostFoldersNow()
{
    QString root = QStringLiteral("/");
    THostFolders folders;
    {
        std::lock_guard lock(gRegisteredLock);
        if (!gSystemRoot.isEmpty())
            root = gSystemRoot;
        folders = HostPlaceFolders(root);
        folders.DataFolders = gRegisteredDataFolders;
    }
    folders.DataFolders.append(QDir::cleanPath(DataFolder()));

    // The kernel names mount points without links already; resolving them again could hang on
    // a network mount that no longer answers.
    for (const TMountPoint& mount : TMountTable::Host()->Mounts())
        folders.Tops.append(QFile::decodeName(mount.MountPoint));
    // A drive whose host folder does not exist resolves to empty and adds no top.
    for (const TDriveMapping& drive : TDriveTable::Current().Drives()) {
        const QString real = RealPath(drive.HostFolder);
        if (!real.isEmpty())
            folders.Tops.append(real);
    }
    return folders;
}

} // namespace

// An exact duplicate string is ignored. Only lists built after this call, through ForThisHost, see
// the folder.
void RegisterDataFolder(const QString& hostFolder)
{
    std::lock_guard lock(gRegisteredLock);
    if (!gRegisteredDataFolders.contains(hostFolder))
        gRegisteredDataFolders.append(hostFolder);
}

TProtectedPlaces::TProtectedPlaces(const THostFolders& folders)
{
    // Each system place before the places never entered, so that a place both protected and
    // never entered is never entered.
    const TPlace never {TPlaceKind::NeverEntered, {}};
    for (TSystemPlace& place : HostSystemPlaces(folders)) {
        if (place.NeverEntered)
            Add(place.HostPath, never);
        else
            Add(place.HostPath, TPlace {TPlaceKind::Protected, std::move(place.SearchedBelow)});
    }
    for (const QString& dataFolder : folders.DataFolders)
        Add(dataFolder, never);

    // Tops are kept as given, unresolved, and matched by exact string in ContextOf and
    // NeverEntered. Temporary folders are resolved first, so one that does not exist is dropped.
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
    return TProtectedPlaces(HostFoldersNow());
}

void TProtectedPlaces::Add(const QString& hostPath, TPlace place)
{
    const QString real = RealPath(hostPath);
    TFileIdentity entry;
    bool isFolder = false;
    // A path that does not exist, whose identity cannot be read, or that is not a folder adds
    // nothing.
    if (real.isEmpty() || !IdentityOfPath(real, &entry, &isFolder) || !isFolder)
        return;
    const TIdentity identity {entry.Device, entry.Inode};
    // Every never-entered spelling is recorded for NeverEntered's path test, even when its
    // identity is already known.
    if (place.Kind == TPlaceKind::NeverEntered)
        fNeverEnteredPaths.append(real);
    // A known identity keeps its first entry and name, except that a never-entered place replaces
    // a protected one.
    if (const auto known = fByIdentity.constFind(identity); known != fByIdentity.cend()) {
        if (place.Kind == TPlaceKind::NeverEntered)
            fPlaces[*known] = std::move(place);
        return;
    }
    fByIdentity.insert(identity, fPlaces.size());
    fPlaces.push_back(std::move(place));
    // Only the last name of the first path reaching a new identity goes into the name filter
    // PlaceAt consults.
    fNames.insert(NameKey(real.mid(real.lastIndexOf(u'/') + 1)));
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

// The top-level and temporary-folder tests come first and need no look at the file system. The two
// static places live for the whole program; a pointer into fPlaces lives as long as this object.
const TPlace* TProtectedPlaces::PlaceAt(
    const QString& hostFolder, const TFolderContext& context, const QString& name) const
{
    static const TPlace trash {TPlaceKind::NeverEntered, {}};
    static const TPlace keptInTemp {TPlaceKind::Protected, {}};
    if (context.IsTop && IsNeverEnteredAtTop(name))
        return &trash;
    if (context.IsTemp && IsKeptTempFolder(name))
        return &keptInTemp;
    if (hostFolder.isEmpty() || !fNames.contains(NameKey(name)))
        return nullptr;

    TFileIdentity entry;
    bool isFolder = false;
    // Unlike Add, a failed identity read means an ordinary folder, and a non-folder is not turned
    // away.
    if (!IdentityOfPath(Below(hostFolder, name), &entry, &isFolder))
        return nullptr;
    const auto found = fByIdentity.constFind(TIdentity {entry.Device, entry.Inode});
    return found == fByIdentity.cend() ? nullptr : &fPlaces[*found];
}

// Two tests: a prefix match against the recorded never-entered paths, then a walk up the ancestors
// looking for a name that IsNeverEnteredAtTop accepts lying directly below a top.
bool TProtectedPlaces::NeverEntered(const QString& realHostFolder) const
{
    if (realHostFolder.isEmpty())
        return false;
    const Qt::CaseSensitivity nameCase = HostNameCase();
    for (const QString& place : fNeverEnteredPaths) {
        // The trailing slash keeps place "/data" from matching "/data2"; both comparisons follow
        // the host's case rule.
        if (realHostFolder.compare(place, nameCase) == 0
            || realHostFolder.startsWith(Below(place, QString()), nameCase))
            return true;
    }
    // ParentOf returns a root unchanged, which ends the walk. For "/mnt/usb/.Trash-1000/files"
    // with top "/mnt/usb", the second step tests the name ".Trash-1000" against the parent
    // "/mnt/usb".
    for (QString folder = realHostFolder;;) {
        const QString parent = ParentOf(folder);
        if (parent == folder)
            break;
        // The name starts just past the parent's separator: parent "/" gives 1, parent "/mnt"
        // gives 5.
        const qsizetype nameStart = parent.endsWith(u'/') ? parent.size() : parent.size() + 1;
        if (IsNeverEnteredAtTop(QStringView(folder).mid(nameStart)) && fTops.contains(parent))
            return true;
        folder = parent;
    }
    return false;
}

bool TProtectedPlaces::IsServerLock(QStringView name)
{
    // .X[0-9]*-lock
    constexpr QLatin1StringView suffix {"-lock"};
    // At least eight code units, and only the character after ".X" is tested as a digit:
    // ".X0-lock" and ".X1024-lock" pass, ".X-lock" is too short.
    return name.size() >= 3 + suffix.size() && name.startsWith(QLatin1StringView(".X"))
        && name[2] >= u'0' && name[2] <= u'9' && name.endsWith(suffix);
}

bool TProtectedPlaces::KeptByHost(const TFolderContext& context, QStringView name)
{
    return (context.IsTemp && IsServerLock(name)) || (context.IsTop && IsKeptAtTop(name));
}
