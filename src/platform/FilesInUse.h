#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

// A file as the kernel names it: a device number as makedev builds it, and an inode.
struct TFileKey {
    quint64 Device = 0;
    quint64 Inode = 0;

    bool operator==(const TFileKey&) const = default;
};

inline size_t qHash(const TFileKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.Device, key.Inode);
}

// Which files some process holds open, maps or locks, read once from /proc. On Windows such a
// file cannot be deleted; on Linux it can, and its holder (an editor's lock file, a database's
// write-ahead log) would lose it under its feet. A run takes a snapshot per junk file type and
// leaves every file it names alone.
//
// Open: a regular file behind a descriptor (/proc/<pid>/fd) or a mapping (/proc/<pid>/maps) of
// any process this user may look into; other users' processes are skipped (root sees all).
// The calling process counts too: a file the program itself holds open, such as its own log,
// is in use as well. Descriptor tables that a thread has made its own are not read.
// Locked: any lock /proc/locks lists (flock, POSIX, open file description locks, leases),
// whoever holds it.
//
// Device numbers: descriptors are looked up with statx and carry the device stat reports.
// Mappings and locks carry the device of the file system itself, the one mountinfo names. The
// two are the same on ext4, xfs, tmpfs and most file systems; on btrfs stat reports a device
// per subvolume instead, so there the caller passes the mount's device as well. Without it a
// mapping alone goes unseen there, and a lock shows as Open through its holder's descriptor.
class TFilesInUse {
public:
    enum class TUse {
        None,
        Open,
        Locked, // wins over Open when both hold
    };

    // Reads /proc once. Processes that end meanwhile and entries that cannot be read are
    // skipped. Never blocks on a file system: descriptors are looked up without asking a
    // network server or a FUSE daemon.
    static TFilesInUse Snapshot();

    // The use of a file by its stat device and inode.
    TUse UseOf(quint64 device, quint64 inode) const;
    // The same where the file system's own device differs from the stat device (btrfs: the
    // Major and Minor of the mount that holds the file, made into one with makedev).
    TUse UseOf(quint64 device, quint64 inode, quint64 fileSystemDevice) const;

    // Nothing was found: /proc is not there or cannot be read, so nothing can be told apart.
    bool IsEmpty() const;

    // The reason a run logs for a file it leaves alone; empty for None.
    static QString ReasonText(TUse use);

private:
    QSet<TFileKey> fDescriptors; // by stat device
    QHash<TFileKey, TUse> fByFileSystem; // mappings and locks, by the file system's device
};

// The files that /proc/<pid>/maps text maps ("major:minor" in hex, then the inode), appended in
// order with consecutive repeats dropped; anonymous mappings (inode 0) and lines that do not
// parse are skipped.
void AppendMappedFiles(QByteArrayView maps, std::vector<TFileKey>& files);
// The files that /proc/locks text locks ("major:minor:inode", the numbers of the device in hex,
// the inode in decimal), waiting requests included; lines without a file are skipped.
void AppendLockedFiles(QByteArrayView locks, std::vector<TFileKey>& files);
