#pragma once

#include "platform/SystemPlaces.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The one list of places a search leaves alone on this host, beside the program's own folder
// and the holding folders. The host's own part comes from platform/SystemPlaces.h.
//
// On Linux:
// - Never entered, whoever reaches them, even a type that names them: every trash folder of the
//   desktop ($XDG_DATA_HOME/Trash, and .Trash or .Trash-<digits> at the top of a mount or a
//   drive) and the program's data folder (data file, recovery copy, settings, logs).
// - Entered only when a type's own folder entry is the place or lies inside it, never from an
//   ancestor (a drive root, all local drives, H:\): the system folders /bin, /boot, /dev, /etc,
//   /lib, /lib32, /lib64, /libx32, /opt, /proc, /root (unless it is the home), /run, /sbin,
//   /snap, /srv, /sys, /usr and /var (whose tmp is still searched), and the user's settings and
//   data: $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME, ~/.ssh, ~/.gnupg, ~/.pki,
//   ~/.mozilla, ~/.thunderbird, ~/.var/app and ~/snap.
// - In the temporary folders ($TMPDIR, /tmp, /var/tmp), what systemd-tmpfiles never ages out:
//   the X server's lock files .X<digit>*-lock stay, and the socket folders .X11-unix, .ICE-unix,
//   .XIM-unix, .font-unix, .Test-unix and the services' private systemd-private-* folders count
//   as protected places.
//
// On Windows:
// - Never entered: $Recycle.Bin, RECYCLER, RECYCLED and System Volume Information at a drive
//   root, in any case, and the program's data folder (%LOCALAPPDATA%\Tidax 2013, --data-dir).
// - Entered only when a type names the place or a folder inside it: the Windows folder, Program
//   Files, Program Files (x86), ProgramData, and the profile's AppData\Roaming and
//   AppData\Local, as the system and the environment name them; the temporary folder and the
//   Internet cache inside them are still searched from an ancestor.
// - At a drive root the paging and hibernation files pagefile.sys, hiberfil.sys and
//   swapfile.sys stay, counted as protected.
//
// Places are compared by the identity of the folder they resolve to (device and inode; volume
// serial and file index on Windows), so a link or a second spelling of a path does not lead
// past them.

enum class TPlaceKind {
    NeverEntered,
    Protected,
};

struct TPlace {
    TPlaceKind Kind = TPlaceKind::Protected;
    // Folders inside it (relative paths, "/" separators) searched all the same when the place is
    // reached from an ancestor (tmp in /var); the place's own files and its other subfolders stay.
    QStringList SearchedBelow;
};

// A data folder in use other than the default one (the command line's --data-dir): searches
// started afterwards never enter it either. Host path.
void RegisterDataFolder(const QString& hostFolder);

// A folder the search has reached, for the tests of its subfolders.
struct TFolderContext {
    bool IsTop = false; // a mount's top or a drive root
    bool IsTemp = false; // a temporary folder
};

class TProtectedPlaces {
public:
    TProtectedPlaces() = default; // leaves everything to the search
    explicit TProtectedPlaces(const THostFolders& folders);
    // The list as this host and the environment say now.
    static TProtectedPlaces ForThisHost();
    // The folder the system folders are named below: "/" unless a test installs its own tree
    // (empty puts "/" back).
    static void SetSystemRoot(const QString& hostFolder);

    // The host path a type's folder entry (Windows path) stands for, without links; the cleaned
    // path when it does not exist, empty when it lies on no drive.
    static QString RealHostPathFor(const QString& windowsFolder);

    TFolderContext ContextOf(const QString& hostFolder) const;
    // The place that the subfolder `name` of `hostFolder` is, reached from an ancestor; nullptr
    // for an ordinary folder. Only names that some place bears cost a look at the file system.
    const TPlace* PlaceAt(
        const QString& hostFolder, const TFolderContext& context, const QString& name) const;
    // True when a type's own folder entry (a path from RealHostPathFor) is, or lies in, a place
    // never entered.
    bool NeverEntered(const QString& realHostFolder) const;

    // The X server's lock files, kept in a temporary folder whatever a type says.
    static bool IsServerLock(QStringView name);
    // A file of a folder in `context` that the host keeps whatever a type says: the X server's
    // locks in a temporary folder, the system's paging and hibernation files at a drive root.
    static bool KeptByHost(const TFolderContext& context, QStringView name);

private:
    struct TIdentity {
        quint64 Device = 0;
        quint64 Inode = 0;
        bool operator==(const TIdentity&) const = default;
    };
    friend size_t qHash(const TIdentity& identity, size_t seed) noexcept
    {
        return qHashMulti(seed, identity.Device, identity.Inode);
    }

    void Add(const QString& hostPath, TPlace place);

    std::vector<TPlace> fPlaces;
    QHash<TIdentity, size_t> fByIdentity;
    QSet<QString> fNames; // the last names of the places
    QStringList fNeverEnteredPaths; // without links
    QSet<QString> fTops;
    QSet<QString> fTempFolders;
};
