#pragma once

#include "platform/DriveTable.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <memory>

// Maps the given drive letters to fresh temporary folders for the fixture's lifetime:
//
//     MappedDrives drives({'C', 'D'});
//     drives.MakeFile("C:\\Temp\\a.tmp", 100, QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
//
// Only those letters exist while it lives; the table in use before comes back afterwards.
// Helpers take Windows paths on the mapped drives, create missing parent folders, return the
// host path they made and record a test failure when the file system refuses.
class MappedDrives {
public:
    explicit MappedDrives(std::initializer_list<char> letters);
    ~MappedDrives();
    MappedDrives(const MappedDrives&) = delete;
    MappedDrives& operator=(const MappedDrives&) = delete;

    // The host folder that stands for the drive's root.
    QString HostFolder(QChar letter) const;
    // The host path of a Windows path on one of the drives ("C:\a\b" -> ".../a/b").
    QString HostPath(const QString& windowsPath) const;

    // A file of `size` bytes; its last-write time set when `lastWrite` is valid.
    QString MakeFile(
        const QString& windowsPath, qint64 size, const QDateTime& lastWrite = {}) const;
    QString MakeFolder(const QString& windowsPath) const;
    // A symbolic link at `windowsPath` whose target text is `target` (written as given).
    QString MakeSymlink(const QString& windowsPath, const QString& target) const;
    // Whether this system makes symbolic links at all: Wine 8 reports success for a link it never
    // makes.
    static bool SymlinksCanBeMade();

private:
    TDriveTable fPrevious;
    std::map<char16_t, std::unique_ptr<QTemporaryDir>> fFolders;
};
