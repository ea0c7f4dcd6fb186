/*
 * Answers drive questions for the letters in the current drive table: which letters exist, each
 * drive's type, its DOS device name, volume serial and total size. It finds each answer from the
 * volume that holds the letter's host folder. A letter mapped to a drive root such as "C:/" gets
 * the system's answers for that drive. A letter mapped to a plain folder gets answers derived from
 * that folder: its volume's type and size, a device name of its own, and a serial built from the
 * folder's identity. HostDriveFacts hands out one shared instance.
 */
#include "platform/DriveFacts.h"

#include "platform/DriveTable.h"

#include "Win32.h"

// The interface's name, not the macro windows.h makes of it.
#undef QueryDosDevice

namespace {

// The volume root that holds a drive's folder: the drive itself when it is a root, else the
// volume of the folder a test mapped it to.
std::optional<std::wstring> VolumeRootOf(QChar letter, QString* folder = nullptr)
{
    // An unmapped letter yields nullopt, which every caller below turns into "no such drive".
    const std::optional<QString> mapped = TDriveTable::Current().HostFolderOf(letter);
    if (!mapped)
        return std::nullopt;
    // The caller's folder is only filled when the letter is mapped.
    if (folder)
        *folder = *mapped;
    const std::wstring wide = Win32::WidePath(*mapped);
    wchar_t root[MAX_PATH + 8] = {};
    // Turns a folder such as "C:/Temp/a" into the root of the volume it lies on, with a trailing
    // backslash, such as "C:\"; if the call fails the result is nullopt.
    if (!GetVolumePathNameW(wide.c_str(), root, MAX_PATH + 8))
        return std::nullopt;
    return std::wstring(root);
}

bool IsDriveRoot(const QString& folder)
{
    // Matches the table's cleaned root form, three characters such as "C:/"; a longer folder such
    // as "C:/Temp" is not a root.
    return folder.size() == 3 && folder.endsWith(QStringLiteral(":/"));
}

class THostDriveFacts final : public IDriveFacts {
public:
    quint32 LogicalDrives() const override
    {
        quint32 mask = 0;
        // Bit 0 is A and bit 25 is Z, as GetLogicalDrives reports; the table stores letters
        // upper-cased, so D sets 1u << 3 = 8.
        for (const TDriveMapping& mapping : TDriveTable::Current().Drives())
            mask |= 1u << (mapping.Letter.unicode() - u'A');
        return mask;
    }

    quint32 DriveType(QChar letter) const override
    {
        QString folder;
        const std::optional<std::wstring> root = VolumeRootOf(letter, &folder);
        if (!root)
            return DRIVE_NO_ROOT_DIR;
        // A mapped folder that no longer exists, or that is now a file, reports no root directory
        // even though its volume exists.
        if (!IsDriveRoot(folder)) {
            const DWORD attributes = GetFileAttributesW(Win32::WidePath(folder).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return DRIVE_NO_ROOT_DIR;
        }
        return GetDriveTypeW(root->c_str());
    }

    std::optional<QString> QueryDosDevice(const QString& driveName) const override
    {
        // Only the two-character form such as "c:" is accepted; "C:\" or "C" give nullopt.
        if (driveName.size() != 2 || driveName[1] != u':')
            return std::nullopt;
        const std::optional<QString> folder = TDriveTable::Current().HostFolderOf(driveName[0]);
        if (!folder)
            return std::nullopt;
        // A letter a test mapped to a folder is a drive of its own, never a substitute.
        if (!IsDriveRoot(*folder))
            return QStringLiteral("\\Device\\TidaxDrive") + driveName[0].toUpper();
        // A root letter asks the system for its device target with the letter upper-cased; a
        // failing query yields nullopt.
        wchar_t target[1024] = {};
        const std::wstring name = Win32::Wide(driveName.toUpper());
        if (!::QueryDosDeviceW(name.c_str(), target, 1024))
            return std::nullopt;
        return Win32::FromWide(target);
    }

    std::optional<quint32> VolumeSerial(QChar letter) const override
    {
        QString folder;
        const std::optional<std::wstring> root = VolumeRootOf(letter, &folder);
        if (!root)
            return std::nullopt;
        if (IsDriveRoot(folder)) {
            DWORD serial = 0;
            if (!GetVolumeInformationW(
                    root->c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
                return std::nullopt;
            return quint32(serial);
        }
        // For a mapped folder the serial is derived from the folder's own device and inode, so it
        // depends on the folder rather than on its volume.
        DWORD code = 0;
        const HANDLE handle = Win32::OpenFolderByPath(Win32::WidePath(folder), false, &code);
        if (handle == INVALID_HANDLE_VALUE)
            return std::nullopt;
        Win32::TIdentity self;
        const bool known = Win32::IdentityOfHandle(handle, &self);
        CloseHandle(handle);
        if (!known)
            return std::nullopt;
        return SerialFromIdentity(self.Device, self.Inode);
    }

    std::optional<qint64> TotalSize(QChar letter) const override
    {
        // The total is that of the whole volume the folder lies on, also for a mapped folder.
        const std::optional<std::wstring> root = VolumeRootOf(letter);
        ULARGE_INTEGER total {};
        if (!root || !GetDiskFreeSpaceExW(root->c_str(), nullptr, &total, nullptr))
            return std::nullopt;
        return qint64(total.QuadPart);
    }
};

} // namespace

const IDriveFacts& HostDriveFacts()
{
    // A function-local static, built on the first call (thread-safe since C++11) and shared by all
    // callers.
    static const THostDriveFacts facts;
    return facts;
}
