/*
 * Reads this process's mount list, /proc/self/mountinfo, into a table of mount points. Each mount
 * is classed as pseudo, network, local or removable from its file-system type and, for a block
 * device, from the removable flag under /sys. Host keeps one shared table under a mutex and
 * rebuilds it only when the kept-open mountinfo descriptor signals a change. A rebuild after a
 * noticed change, and every ReloadHost, bumps a generation counter that HostGeneration exposes.
 * MountHolding picks the longest mount point that contains a resolved path.
 */
#include "platform/MountTable.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace {

// Type names are compared exactly, case included; a type in neither list counts as local.
const QStringView kPseudoFileSystems[] = {
    u"proc",
    u"sysfs",
    u"devtmpfs",
    u"devpts",
    u"cgroup",
    u"cgroup2",
    u"debugfs",
    u"tracefs",
    u"securityfs",
    u"pstore",
    u"bpf",
    u"configfs",
    u"fusectl",
    u"mqueue",
    u"hugetlbfs",
    u"binfmt_misc",
    u"autofs",
    u"efivarfs",
};

// FUSE-backed entries are listed with the "fuse." prefix that mountinfo shows for them.
const QStringView kNetworkFileSystems[] = {
    u"nfs",
    u"nfs4",
    u"cifs",
    u"smb3",
    u"smbfs",
    u"ncpfs",
    u"fuse.sshfs",
    u"sshfs",
    u"9p",
    u"ceph",
    u"fuse.ceph",
    u"glusterfs",
    u"fuse.glusterfs",
    u"afs",
    u"openafs",
    u"coda",
    u"lustre",
    u"davfs",
    u"fuse.davfs2",
    u"fuse.s3fs",
    u"fuse.rclone",
    u"fuse.gvfsd-fuse",
    u"fuse.curlftpfs",
};

// A file that cannot be opened gives an empty array; reading stops at end of file or at the first
// error and keeps what was read.
QByteArray ReadWholeFile(const char* path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    ::close(fd);
    return text;
}

// Only the exact text "1" after trimming counts as set; a missing file reads as empty and so as
// false.
bool ReadFlagFile(const QByteArray& path)
{
    const QByteArray text = ReadWholeFile(path.constData()).trimmed();
    return text == "1";
}

// Lock guards Table and WatchFd; Generation is atomic, so HostGeneration loads it outside the
// lock.
struct THostTable {
    std::mutex Lock;
    std::shared_ptr<const TMountTable> Table;
    std::atomic<quint64> Generation {1};
    // Kept open: the kernel flags it (POLLPRI) when anything is mounted or unmounted.
    int WatchFd = -1;
};

THostTable& HostTable()
{
    // A function-local static, built on first use with thread-safe initialisation.
    static THostTable host;
    return host;
}

} // namespace

TMountKind ClassifyFileSystem(QStringView fileSystem)
{
    for (QStringView name : kPseudoFileSystems) {
        if (fileSystem == name)
            return TMountKind::Pseudo;
    }
    for (QStringView name : kNetworkFileSystems) {
        if (fileSystem == name)
            return TMountKind::Network;
    }
    return TMountKind::Local;
}

// mountinfo writes awkward bytes in a field as a backslash and three octal digits, the first of
// them 0 to 3 so the value fits a byte: "\040" gives (0<<6)|(4<<3)|0 = 32, a space. Any other
// backslash is kept as it is.
QByteArray DecodeMountinfoEscapes(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3'
            && text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0'
            && text[i + 3] <= '7') {
            result.append(char(
                ((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
            i += 3;
        } else {
            result.append(c);
        }
    }
    return result;
}

// Resolves the /sys/dev/block link for major:minor to the device's own folder; when that link
// cannot be resolved, the device counts as not removable.
bool IsRemovableBlockDevice(quint32 major, quint32 minor)
{
    const QByteArray device
        = "/sys/dev/block/" + QByteArray::number(major) + ':' + QByteArray::number(minor);
    char real[PATH_MAX];
    if (!::realpath(device.constData(), real))
        return false;
    const QByteArray folder(real);
    // A partition has no flag of its own; its disk is the folder above it.
    if (::access((folder + "/removable").constData(), R_OK) == 0)
        return ReadFlagFile(folder + "/removable");
    const qsizetype slash = folder.lastIndexOf('/');
    return slash > 0 && ReadFlagFile(folder.left(slash) + "/removable");
}

TMountTable TMountTable::Parse(const QByteArray& mountinfo, const TRemovableQuery& isRemovable)
{
    TMountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - type source ...
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        // The first six fields are fixed, so "-" must sit at index 6 or later with a type and a
        // source after it; in "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw" it
        // is at 7. The empty line after the last break is skipped here.
        if (fields.size() < 5 || separator < 6 || separator + 2 >= fields.size())
            continue;
        const QByteArray& device = fields[2];
        const qsizetype colon = device.indexOf(':');
        if (colon < 0)
            continue;
        TMountPoint mount;
        bool majorOk = false;
        bool minorOk = false;
        mount.Major = device.left(colon).toUInt(&majorOk);
        mount.Minor = device.mid(colon + 1).toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        mount.MountPoint = DecodeMountinfoEscapes(fields[4]);
        // Only an absolute mount point is kept.
        if (!mount.MountPoint.startsWith('/'))
            continue;
        mount.FileSystem = QString::fromUtf8(DecodeMountinfoEscapes(fields[separator + 1]));
        // The type is read as UTF-8, the source as a file name in the local encoding.
        mount.Source = QFile::decodeName(DecodeMountinfoEscapes(fields[separator + 2]));
        mount.Kind = ClassifyFileSystem(mount.FileSystem);
        // Only a real block device (major not 0) can be a removable medium.
        if (mount.Kind == TMountKind::Local && mount.Major != 0 && isRemovable
            && isRemovable(mount.Major, mount.Minor))
            mount.Kind = TMountKind::Removable;
        table.fMounts.push_back(std::move(mount));
    }
    return table;
}

std::shared_ptr<const TMountTable> TMountTable::Host()
{
    THostTable& host = HostTable();
    std::lock_guard lock(host.Lock);
    // A failed open is retried on the next call; until it succeeds, an existing table is kept
    // unchanged.
    if (host.WatchFd < 0)
        host.WatchFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    bool changed = false;
    if (host.Table && host.WatchFd >= 0) {
        // A USB stick plugged in while the program runs must not be walked as a local folder.
        pollfd watch {host.WatchFd, POLLPRI, 0};
        // A zero timeout only checks for a pending event; POLLERR is also taken as a change.
        changed = ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
    }
    if (!host.Table || changed) {
        host.Table = std::make_shared<const TMountTable>(
            Parse(ReadWholeFile("/proc/self/mountinfo"), IsRemovableBlockDevice));
        // The first build only sets a table and leaves the generation as it was.
        if (changed)
            host.Generation.fetch_add(1);
    }
    // A caller's pointer keeps its table alive even after a rebuild replaces it.
    return host.Table;
}

void TMountTable::ReloadHost()
{
    THostTable& host = HostTable();
    // Parsed before the lock is taken, so the reads under /proc and /sys do not block other
    // callers.
    auto table = std::make_shared<const TMountTable>(
        Parse(ReadWholeFile("/proc/self/mountinfo"), IsRemovableBlockDevice));
    std::lock_guard lock(host.Lock);
    host.Table = std::move(table);
    host.Generation.fetch_add(1);
}

quint64 TMountTable::HostGeneration()
{
    Host(); // notices a mount or unmount since the last look
    return HostTable().Generation.load();
}

const TMountPoint* TMountTable::MountHolding(const QByteArray& realHostPath) const
{
    const TMountPoint* best = nullptr;
    for (const TMountPoint& mount : fMounts) {
        const QByteArray& point = mount.MountPoint;
        // "/" holds every path, and a prefix only counts when it ends at a '/': "/mnt/a" holds
        // "/mnt/a/f" but not "/mnt/ab". With "/", "/home" and "/home/u/usb", the path
        // "/home/u/usb/f" gets "/home/u/usb".
        const bool holds = point == "/" || realHostPath == point
            || (realHostPath.startsWith(point) && realHostPath[point.size()] == '/');
        // ">=" lets a later mount at the same point hide the earlier one.
        if (holds && (!best || point.size() >= best->MountPoint.size()))
            best = &mount;
    }
    return best;
}
