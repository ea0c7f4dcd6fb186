#include "platform/FilesInUse.h"

#include "Win32.h"

#include <QHash>

#include <mutex>

// Windows tells whether a file is in use when it is opened: a program that holds it open
// without sharing it for deletion makes the opening fail with a sharing violation. So the
// snapshot holds nothing, and each file is asked when the run comes to it, opened by its
// identity (volume serial and file index) as a deletion would open it.

namespace {

// An open root folder of the volume with that serial number, as OpenFileById wants a handle on
// the volume; the logical drives are looked at once and again when a serial is not among them.
HANDLE VolumeHandle(quint64 serial)
{
    static std::mutex lock;
    static QHash<quint64, HANDLE> volumes;
    std::lock_guard guard(lock);
    if (const auto it = volumes.constFind(serial); it != volumes.constEnd())
        return it.value();
    const DWORD drives = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        const wchar_t root[] = {wchar_t(L'A' + bit), L':', L'\\', 0};
        DWORD found = 0;
        if (!GetVolumeInformationW(root, nullptr, 0, &found, nullptr, nullptr, nullptr, 0)
            || found != serial || volumes.contains(found))
            continue;
        const HANDLE handle = Win32::OpenFolderByPath(root, false, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            volumes.insert(found, handle);
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

TFilesInUse TFilesInUse::Snapshot()
{
    return TFilesInUse();
}

TFilesInUse::TUse TFilesInUse::UseOf(quint64 device, quint64 inode) const
{
    const HANDLE volume = VolumeHandle(device);
    if (volume == INVALID_HANDLE_VALUE)
        return TUse::None;
    FILE_ID_DESCRIPTOR id {};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = LONGLONG(inode);
    const HANDLE file
        = OpenFileById(volume, &id, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return TUse::None;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION)
        return TUse::Open;
    if (code == ERROR_LOCK_VIOLATION)
        return TUse::Locked;
    return TUse::None;
}

TFilesInUse::TUse TFilesInUse::UseOf(quint64 device, quint64 inode, quint64) const
{
    return UseOf(device, inode);
}

bool TFilesInUse::IsEmpty() const
{
    // Every question is answered by the system when it is asked.
    return false;
}
