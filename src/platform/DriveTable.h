#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

// One drive letter and the host folder it stands for (absolute, no trailing slash except "/").
struct TDriveMapping {
    QChar Letter; // upper case A..Z
    QString HostFolder;
};

// The Windows drive namespace over the host: which letters exist and which host folders they
// stand for. Default: C: is "/", H: the home folder; "$XDG_CONFIG_HOME/Tidax 2013/drives.ini"
// replaces the whole table when it exists.
class TDriveTable {
public:
    TDriveTable() = default;
    explicit TDriveTable(QList<TDriveMapping> mappings);

    // C: -> "/" and H: -> the home folder (left out when the home is "/" or not a folder).
    static TDriveTable Default();
    // drives.ini when it exists (bad entries left out with a warning on standard error: a
    // letter given twice, a folder that does not exist or lies on a pseudo file system such as
    // /proc), else the default table, with a warning when drives.ini is there but is not a
    // readable regular file.
    static TDriveTable Load();

    // The table every path translation uses: loaded on first use; tests install their own.
    // Thread-safe: workers read it while the main thread goes on.
    static TDriveTable Current();
    static void SetCurrent(const TDriveTable& table);
    static void ResetCurrent(); // back to Load() at next use

    // Mappings in letter order. A copy on a temporary table, so that
    // "for (m : TDriveTable::Current().Drives())" does not read a destroyed list.
    const QList<TDriveMapping>& Drives() const& { return fMappings; }
    QList<TDriveMapping> Drives() && { return fMappings; }
    std::optional<QString> HostFolderOf(QChar letter) const;

    // "C:\Temp\a.txt" -> "/tmp/x/Temp/a.txt". Letters compared without case, "\" becomes "/".
    // Nothing for a relative path, a UNC path or an unmapped letter ("path not found").
    std::optional<QString> HostPathFor(const QString& windowsPath) const;
    // The Windows form of a host path, the longest mapped prefix winning; a drive root comes
    // out as "C:\". Nothing when no drive holds it or a name contains a backslash.
    std::optional<QString> WindowsPathFor(const QString& hostPath) const;

private:
    QList<TDriveMapping> fMappings;
};
