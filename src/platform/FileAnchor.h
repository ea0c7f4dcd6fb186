#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A file as the directory search found it: the folder it was listed in, held open, and its name
// there. Every action on a found file works inside that open folder (unlinkat, renameat2,
// openat with O_NOFOLLOW), so a folder swapped for a link after the listing cannot send the
// action anywhere else.
struct TFileAnchor {
    // The open folder the file was listed in; borrowed, valid while the action runs.
    int FolderFd = -1;
    // The file's name in that folder, as the host's bytes.
    QByteArray Name;
    // The folder's host path as the walk reached it: for trash records and messages only, never
    // resolved again to act on the file.
    QByteArray HostFolder;
    // The file as it was listed (lstat): an entry that is no longer this file is left alone.
    quint64 Device = 0;
    quint64 Inode = 0;
    // The folder's own identity: with Name it tells one directory entry from every other,
    // whatever drive letter or letter case a path to it was written with.
    quint64 FolderDevice = 0;
    quint64 FolderInode = 0;
    // The name has no Windows form: the file is reported, never acted on.
    bool Unshowable = false;

    bool IsValid() const { return FolderFd >= 0 && !Name.isEmpty(); }
    QByteArray HostPath() const
    {
        return (HostFolder.endsWith('/') ? HostFolder : HostFolder + '/') + Name;
    }
};
