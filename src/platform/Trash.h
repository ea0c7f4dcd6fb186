#pragma once

#include <QString>
#include <QStringList>

// Sends one file to the desktop trash of the freedesktop.org Trash specification (the home
// trash, or $topdir/.Trash-$uid on another file system), so the file manager can restore it.
// True only when the file arrived in a real trash folder with its .trashinfo record; a file that
// cannot be trashed stays where it was. Never deletes in its place.
bool TrashOneFile(const QString& windowsPath, int* error);

// Stands in for the shell's Recycle Bin operation on a list of names: trashes each file that
// exists and returns 0 when all went, else the error code of the first failure. The caller finds
// what was not recycled by what still exists.
int RecycleFiles(const QStringList& windowsPaths);
