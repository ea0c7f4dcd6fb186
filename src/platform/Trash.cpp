#include "platform/Trash.h"

#include "platform/DriveTable.h"
#include "platform/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// True when the trashed copy lies in a trash folder's files/ beside an info/ record.
bool IsInRealTrash(const QString& pathInTrash)
{
    const QFileInfo trashed(pathInTrash);
    const QDir filesDir = trashed.absoluteDir();
    if (filesDir.dirName() != QLatin1String("files"))
        return false;
    QDir trashDir = filesDir;
    if (!trashDir.cdUp())
        return false;
    const QString trashName = trashDir.dirName();
    const QString uid = QString::number(::getuid());
    QDir parentOfTrash = trashDir;
    parentOfTrash.cdUp();
    const bool homeTrash = trashName == QLatin1String("Trash")
        && trashDir.absolutePath()
            == QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                   .absoluteFilePath(QStringLiteral("Trash"));
    const bool topdirTrash = trashName == QLatin1String(".Trash-") + uid
        || (trashName == uid && parentOfTrash.dirName() == QLatin1String(".Trash"));
    if (!homeTrash && !topdirTrash)
        return false;
    return QFileInfo::exists(trashDir.absoluteFilePath(QStringLiteral("info/") + trashed.fileName()
                                                       + QStringLiteral(".trashinfo")));
}

} // namespace

bool TrashOneFile(const QString& windowsPath, int* error)
{
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        return fail(ENOENT);
    // Without its data folder, Qt would build files/ and info/ in the working folder and call
    // that a success.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return fail(EACCES);
    errno = 0;
    QString pathInTrash;
    if (!QFile::moveToTrash(*host, &pathInTrash))
        return fail(errno ? errno : EIO);
    if (IsInRealTrash(pathInTrash))
        return true;
    // It went somewhere that is no trash: put it back where it was and report the failure.
    if (!pathInTrash.isEmpty() && QFileInfo::exists(pathInTrash))
        std::rename(QFile::encodeName(pathInTrash).constData(), QFile::encodeName(*host).constData());
    return fail(ENOTSUP);
}

int RecycleFiles(const QStringList& windowsPaths)
{
    int firstError = 0;
    for (const QString& path : windowsPaths) {
        // Names recycled by an earlier call are gone; only what is still there is tried again.
        if (!FileExists(path))
            continue;
        int error = 0;
        if (!TrashOneFile(path, &error) && firstError == 0)
            firstError = error;
    }
    return firstError;
}
