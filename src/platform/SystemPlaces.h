#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// The host's own part of the places a search leaves alone: which folders of the system and of
// the user's programs it names, and which names at a drive root it never enters. Host paths,
// with "/" separators.

// The folders the list of protected places is made from.
struct THostFolders {
    // Linux: the folder the system folders /bin ... /var are named below; empty on Windows,
    // whose system folders are named in full in SystemPlaces.
    QString Root = QStringLiteral("/");
    // Linux: the home and the XDG folders, where the user's settings are kept.
    QString Home;
    QString ConfigHome;
    QString DataHome;
    QString StateHome;
    // Linux: where the X server's locks and sockets are kept whatever a type says.
    QStringList TempFolders;
    QStringList DataFolders;
    // Tops of mounts and drive roots, without links.
    QStringList Tops;
    // Windows: the Windows folder, both Program Files, ProgramData and the profile's
    // AppData\Roaming and AppData\Local.
    QStringList SystemPlaces;
    // Windows: folders still searched when a system place holding them is reached from an
    // ancestor, so that a type searching the whole drive finds its temporary files.
    QStringList SearchedInside;
};

// The folders this host and its environment name now, with the system folders named below
// `root` on Linux; the caller adds the data folders and the tops. On Windows both what the
// system names and what the environment names are places (windir, ProgramFiles, APPDATA,
// LOCALAPPDATA, ...): programs find their folders through either.
THostFolders HostPlaceFolders(const QString& root);

// A place that a search enters only when a type's own folder entry is the place or lies inside
// it, or never at all.
struct TSystemPlace {
    QString HostPath;
    bool NeverEntered = false;
    // Relative paths ("/" separators) of folders inside it searched all the same when the place
    // is reached from an ancestor.
    QStringList SearchedBelow;
};

// The system folders and the stores of the user's settings among `folders`, the places never
// entered last.
std::vector<TSystemPlace> HostSystemPlaces(const THostFolders& folders);

// A folder at the top of a mount or a drive root that no search enters, whoever names it: the
// desktop's trash folders .Trash and .Trash-<digits> on Linux; the Recycle Bin ($Recycle.Bin,
// RECYCLER, RECYCLED) and System Volume Information on Windows, whatever their case.
bool IsNeverEnteredAtTop(QStringView name);

// A file at a drive root that the system itself holds and no type takes: none on Linux;
// pagefile.sys, hiberfil.sys and swapfile.sys on Windows.
bool IsKeptAtTop(QStringView name);

// How the host's file systems compare names: Windows' ignore case, so a place or a path spelt in
// another case than on disk is the same.
Qt::CaseSensitivity HostNameCase();
