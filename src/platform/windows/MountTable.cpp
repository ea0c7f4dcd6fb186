#include "platform/MountTable.h"

#include "Win32.h"

#include <mutex>

// Windows mounts volumes at drive letters: the table lists each logical drive's root ("C:/"),
// its file system and its kind by drive type. A folder mounted inside another volume is a
// reparse point, which the walk never enters anyway.

namespace {

TMountKind KindOfDrive(UINT type)
{
    switch (type) {
    case DRIVE_REMOTE:
        return TMountKind::Network;
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
        return TMountKind::Removable;
    default:
        return TMountKind::Local;
    }
}

struct THostTable {
    std::mutex Lock;
    std::shared_ptr<const TMountTable> Table;
    quint64 Generation = 0;
    DWORD Drives = 0;
};

THostTable& HostTable()
{
    static THostTable table;
    return table;
}

} // namespace

TMountKind ClassifyFileSystem(QStringView fileSystem)
{
    return fileSystem.startsWith(u"\\\\") ? TMountKind::Network : TMountKind::Local;
}

std::shared_ptr<const TMountTable> TMountTable::Host()
{
    THostTable& host = HostTable();
    const DWORD drives = GetLogicalDrives();
    std::lock_guard guard(host.Lock);
    if (host.Table && drives == host.Drives)
        return host.Table;
    auto table = std::make_shared<TMountTable>();
    for (int bit = 0; bit < 26; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        const wchar_t root[] = {wchar_t(L'A' + bit), L':', L'\\', 0};
        TMountPoint mount;
        mount.MountPoint = QByteArray(1, char('A' + bit)) + ":/";
        mount.Source = Win32::FromWide(root);
        const UINT type = GetDriveTypeW(root);
        mount.Kind = KindOfDrive(type);
        // Asking a removable or network drive for its file system may wait for a disk or a
        // server; only local disks are asked.
        wchar_t system[MAX_PATH + 1] = {};
        if (type == DRIVE_FIXED
            && GetVolumeInformationW(
                root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
            mount.FileSystem = Win32::FromWide(system);
        table->fMounts.push_back(std::move(mount));
    }
    host.Table = std::move(table);
    host.Drives = drives;
    ++host.Generation;
    return host.Table;
}

void TMountTable::ReloadHost()
{
    THostTable& host = HostTable();
    {
        std::lock_guard guard(host.Lock);
        host.Table.reset();
    }
    Host();
}

quint64 TMountTable::HostGeneration()
{
    Host();
    THostTable& host = HostTable();
    std::lock_guard guard(host.Lock);
    return host.Generation;
}

const TMountPoint* TMountTable::MountHolding(const QByteArray& realHostPath) const
{
    for (const TMountPoint& mount : fMounts) {
        if (realHostPath.size() >= 3
            && qstrnicmp(realHostPath.constData(), mount.MountPoint.constData(), 3) == 0)
            return &mount;
    }
    return nullptr;
}
