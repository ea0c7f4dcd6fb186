/*
 * Maps the executable's host folder through the current drive table to its Windows path, dropping
 * one trailing backslash.
 */
#include "common/ProgramFolder.h"

#include "platform/DriveTable.h"

#include <QCoreApplication>

QString ProgramFolderWindowsPath()
{
    const std::optional<QString> folder
        = TDriveTable::Current().WindowsPathFor(QCoreApplication::applicationDirPath());
    if (!folder)
        return {};
    QString path = *folder;
    if (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}
