#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the drive list asks of the system about its drives. The host answers from the drive
// table and the mount table; tests hand in their own answers to show substitute drives,
// CD drives and unreadable serial numbers.
class IDriveFacts {
public:
    // Drive types as the system names them.
    enum DriveKind : quint32 {
        DRIVE_UNKNOWN = 0,
        DRIVE_NO_ROOT_DIR = 1,
        DRIVE_REMOVABLE = 2,
        DRIVE_FIXED = 3,
        DRIVE_REMOTE = 4,
        DRIVE_CDROM = 5,
        DRIVE_RAMDISK = 6,
    };

    virtual ~IDriveFacts() = default;
    // Bit mask of existing drives: bit 0 is A, bit 1 is B, ...
    virtual quint32 LogicalDrives() const = 0;
    // The kind of the drive whose root is "X:\".
    virtual quint32 DriveType(QChar letter) const = 0;
    // The device behind a drive name such as "C:", or nothing when the query fails. A substitute
    // drive answers "\??\" followed by the folder it stands for.
    virtual std::optional<QString> QueryDosDevice(const QString& driveName) const = 0;
    // The volume serial number of the drive's root, or nothing when it cannot be read.
    virtual std::optional<quint32> VolumeSerial(QChar letter) const = 0;
    // Total size in bytes of the volume the drive's root lies on, or nothing.
    virtual std::optional<qint64> TotalSize(QChar letter) const = 0;
};

// The facts of this host's drives (the drive table over the mount table).
const IDriveFacts& HostDriveFacts();

// The serial number of a folder mapped as a drive, made from its identity: the same folder gives
// the same number on every run, two folders of one file system differ, and it is never
// FFFFFFFF, which stands for an unreadable serial.
quint32 SerialFromIdentity(quint64 device, quint64 inode);

// The facts that GetFixedDrives and the Recycle Bin checks read: the host's, unless a test has
// installed its own. Not owned; the installer keeps it alive while installed.
const IDriveFacts& CurrentDriveFacts();
void InstallDriveFacts(const IDriveFacts* facts); // nullptr gives the host's back
