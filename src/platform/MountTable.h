#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// What a mounted file system is to the directory search and the drive facts.
enum class TMountKind {
    Local, // a disk or tmpfs: searched like any folder
    Pseudo, // shows kernel state (proc, sysfs, ...): never entered
    Network, // nfs, cifs, sshfs, ...: never entered, a drive on it is remote
    Removable, // a block device the kernel marks removable (USB stick, card, CD)
};

struct TMountPoint {
    QByteArray MountPoint; // host path as the kernel names it, escapes decoded
    QString FileSystem; // "ext4", "tmpfs", "fuse.sshfs"
    QString Source; // "/dev/sda1", "server:/export"
    quint32 Major = 0;
    quint32 Minor = 0;
    TMountKind Kind = TMountKind::Local;
};

// Answers whether the block device major:minor is removable.
using TRemovableQuery = std::function<bool(quint32 major, quint32 minor)>;

// The mounts of this process's mount namespace, as /proc/self/mountinfo lists them.
class TMountTable {
public:
    TMountTable() = default;

    // Reads mountinfo text; lines that do not parse are skipped.
    static TMountTable Parse(const QByteArray& mountinfo, const TRemovableQuery& isRemovable);

    // The host's table, read once and kept until the kernel reports a mount or unmount;
    // safe on any thread.
    static std::shared_ptr<const TMountTable> Host();
    // Reads the host's table again (after a mount or unmount).
    static void ReloadHost();
    // Changes every time the host table is read again.
    static quint64 HostGeneration();

    // In mountinfo order; a later mount at the same point hides an earlier one.
    const std::vector<TMountPoint>& Mounts() const { return fMounts; }

    // The mount that holds a host path written without symbolic links (longest mount point
    // that is a prefix, the last one at that point), or nullptr.
    const TMountPoint* MountHolding(const QByteArray& realHostPath) const;

private:
    std::vector<TMountPoint> fMounts;
};

// Pseudo, Network or Local by file-system type alone; Removable needs the device.
TMountKind ClassifyFileSystem(QStringView fileSystem);

// "/mnt/a\040b" -> "/mnt/a b": mountinfo writes space, tab, newline and backslash as octal.
QByteArray DecodeMountinfoEscapes(const QByteArray& text);

// The host's answer from /sys/dev/block/<major>:<minor> (a partition asks its disk).
bool IsRemovableBlockDevice(quint32 major, quint32 minor);
