/*
 * Locates the program's folders. SpecialFolderPath maps the two supported CSIDL values to host
 * folders, then through the drive table to Windows paths. DataFolder and SettingsFilePath build
 * host paths under the host data home. EnsureDataFolder creates that folder and, when it cannot,
 * explains why.
 */
#include "common/specialfolders.h"

#include "platform/DriveTable.h"
#include "platform/HostFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString SpecialFolderPath(int csidl)
{
    // Any other CSIDL gives an empty host folder and so returns "".
    const QString hostFolder = csidl == CSIDL_LOCAL_APPDATA ? HostDataHome()
        : csidl == CSIDL_INTERNET_CACHE                     ? HostInternetCache()
                                                            : QString();
    if (hostFolder.isEmpty())
        return QString();
    const std::optional<QString> windowsPath = TDriveTable::Current().WindowsPathFor(hostFolder);
    if (!windowsPath || windowsPath->isEmpty())
        return QString();
    QString path = *windowsPath;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

QString DataFolder()
{
    return HostDataHome() + QStringLiteral("/Tidax 2013/");
}

bool EnsureDataFolder(QString* error)
{
    const QString folder = DataFolder();
    const QFileInfo info(folder);
    // An existing folder succeeds without touching error.
    if (info.isDir())
        return true;
    // A file or other non-folder under the folder's name cannot be replaced, so no creation is
    // tried.
    if (info.exists()) {
        if (error)
            *error = QStringLiteral("%1 exists and is not a folder")
                         .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (QDir().mkpath(folder))
        return true;
    if (error) {
        // mkpath does not say why; name the nearest existing parent, which is what refused.
        QString parent = QDir::cleanPath(folder);
        // Walks up one component at a time until a path exists or "/" is reached: for /a/b/c with
        // only /a present, it stops at /a.
        while (!QFileInfo::exists(parent) && parent != QStringLiteral("/"))
            parent = QFileInfo(parent).path();
        const QFileInfo parentInfo(parent);
        QString reason;
        if (!parentInfo.isDir())
            reason = QStringLiteral("%1 is not a folder").arg(parent);
        else if (!parentInfo.isWritable())
            reason = QStringLiteral("no permission to create folders in %1").arg(parent);
        else
            reason = QStringLiteral("the folder could not be created");
        *error = QStringLiteral("Unable to create %1: %2")
                     .arg(QDir::toNativeSeparators(folder), reason);
    }
    return false;
}

QString SettingsFilePath()
{
    return DataFolder() + QStringLiteral("Tidax.ini");
}
