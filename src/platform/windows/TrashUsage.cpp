/*
 * Reports how much a volume's Recycle Bin holds. A host folder is first turned into its volume
 * root by VolumeRoot, and UsageOfVolume then checks for the bin folder and asks the shell for its
 * byte count. HomeTrashUsage applies this to the volume of the user's data folder, and gives a
 * Problem text when that volume cannot be found. TrashUsageOfFolder gives nothing for volumes that
 * are not fixed drives. A failed shell query leaves Usable false and puts the system's message in
 * Problem.
 */
#include "platform/TrashUsage.h"

#include "platform/FileOperations.h"

#include "Win32.h"

#include <QDir>
#include <QStandardPaths>

#include <shellapi.h>

// Each fixed volume has its own Recycle Bin, which the shell makes when it is first used; the
// shell counts what it holds.

namespace {

TTrashUsage UsageOfVolume(const std::wstring& root)
{
    TTrashUsage usage;
    QString folder = Win32::FromWide(root.c_str());
    if (folder.startsWith(QStringLiteral("\\\\?\\")))
        folder = folder.mid(4);
    usage.Folder = QDir::fromNativeSeparators(folder) + QStringLiteral("$Recycle.Bin");
    // Exists only reports whether the folder is there; a bin the shell has not made yet is no
    // error, and the query below still runs.
    usage.Exists
        = GetFileAttributesW(Win32::WidePath(usage.Folder).c_str()) != INVALID_FILE_ATTRIBUTES;
    SHQUERYRBINFO info {};
    info.cbSize = sizeof info;
    const HRESULT result = SHQueryRecycleBinW(root.c_str(), &info);
    if (SUCCEEDED(result)) {
        usage.Usable = true;
        usage.Bytes = qint64(info.i64Size);
    } else {
        // HRESULT_CODE keeps the low 16 bits, the Win32 error code an HRESULT was made from, which
        // is what SysErrorMessage expects.
        usage.Problem = SysErrorMessage(int(HRESULT_CODE(result)));
    }
    return usage;
}

std::optional<std::wstring> VolumeRoot(const QString& hostFolder)
{
    wchar_t root[MAX_PATH + 8] = {};
    if (!GetVolumePathNameW(Win32::WidePath(hostFolder).c_str(), root, MAX_PATH + 8))
        return std::nullopt;
    std::wstring text(root);
    // The same prefix strip as in UsageOfVolume, so the shell query and GetDriveTypeW get a plain
    // root such as C:\.
    if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    return text;
}

} // namespace

TTrashUsage HomeTrashUsage()
{
    // The bin of the volume that holds the user's data.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const std::optional<std::wstring> root = VolumeRoot(data);
    if (!root) {
        TTrashUsage usage;
        usage.Problem
            = QStringLiteral("the drive of %1 cannot be found").arg(QDir::toNativeSeparators(data));
        return usage;
    }
    return UsageOfVolume(*root);
}

std::optional<TTrashUsage> TrashUsageOfFolder(const QString& hostFolder)
{
    const std::optional<std::wstring> root = VolumeRoot(hostFolder);
    if (!root || GetDriveTypeW(root->c_str()) != DRIVE_FIXED)
        return std::nullopt;
    return UsageOfVolume(*root);
}
