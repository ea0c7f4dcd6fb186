/*
 * Answers Windows-style drive queries (which letters exist, drive type, device name, serial
 * number, total size) for the host. Each query looks the letter up in the current drive table and
 * inspects the mapped host folder with stat, statvfs or the host mount table. One stateless
 * instance, reached through HostDriveFacts, serves every caller and rereads TDriveTable::Current()
 * on each call.
 */
#include "platform/DriveFacts.h"

#include "platform/DriveTable.h"
#include "platform/MountTable.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The letter's mapped folder, file-name encoded, only while it exists as a directory; when info is
// given, the stat result is left there for the caller.
std::optional<QByteArray> ExistingFolderOf(QChar letter, struct stat* info = nullptr)
{
    const std::optional<QString> folder = TDriveTable::Current().HostFolderOf(letter);
    if (!folder)
        return std::nullopt;
    const QByteArray path = QFile::encodeName(*folder);
    struct stat own;
    struct stat* target = info ? info : &own;
    if (::stat(path.constData(), target) != 0 || !S_ISDIR(target->st_mode))
        return std::nullopt;
    return path;
}

class THostDriveFacts final : public IDriveFacts {
public:
    quint32 LogicalDrives() const override
    {
        quint32 mask = 0;
        for (const TDriveMapping& mapping : TDriveTable::Current().Drives())
            mask |= 1u << (mapping.Letter.unicode() - u'A');
        return mask;
    }

    quint32 DriveType(QChar letter) const override
    {
        const std::optional<QByteArray> folder = ExistingFolderOf(letter);
        if (!folder)
            return DRIVE_NO_ROOT_DIR;
        char real[PATH_MAX];
        // realpath resolves links so the mount lookup sees where the folder really lies; if it
        // fails, the unresolved path is used.
        const QByteArray path = ::realpath(folder->constData(), real) ? QByteArray(real) : *folder;
        // The table is held while its entry is read: another thread may replace it meanwhile.
        const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
        const TMountPoint* mount = mounts->MountHolding(path);
        // A folder under no known mount is reported as fixed.
        if (!mount)
            return DRIVE_FIXED;
        switch (mount->Kind) {
        case TMountKind::Local:
            return DRIVE_FIXED;
        case TMountKind::Network:
            return DRIVE_REMOTE;
        case TMountKind::Removable:
            return DRIVE_REMOVABLE;
        case TMountKind::Pseudo:
            return DRIVE_UNKNOWN;
        }
        return DRIVE_UNKNOWN;
    }

    std::optional<QString> QueryDosDevice(const QString& driveName) const override
    {
        // Only the bare "X:" form is accepted; "C:\" or "C" give nothing.
        if (driveName.size() != 2 || driveName[1] != u':')
            return std::nullopt;
        const std::optional<QString> folder = TDriveTable::Current().HostFolderOf(driveName[0]);
        if (!folder)
            return std::nullopt;
        // A device of its own, never "\??\<folder>": no drive on the host is a substitute.
        return QStringLiteral("\\Device\\TidaxDrive") + driveName[0].toUpper();
    }

    std::optional<quint32> VolumeSerial(QChar letter) const override
    {
        struct stat info;
        if (!ExistingFolderOf(letter, &info))
            return std::nullopt;
        // The serial is derived from the folder's device and inode numbers.
        return SerialFromIdentity(quint64(info.st_dev), quint64(info.st_ino));
    }

    std::optional<qint64> TotalSize(QChar letter) const override
    {
        const std::optional<QByteArray> folder = ExistingFolderOf(letter);
        if (!folder)
            return std::nullopt;
        struct statvfs volume;
        if (::statvfs(folder->constData(), &volume) != 0)
            return std::nullopt;
        // Fragment count times fragment size: 1000 fragments of 4096 bytes give 4096000.
        return qint64(volume.f_blocks) * qint64(volume.f_frsize);
    }
};

} // namespace

const IDriveFacts& HostDriveFacts()
{
    // Built once, on first call; C++ makes that first construction thread-safe.
    static const THostDriveFacts facts;
    return facts;
}
