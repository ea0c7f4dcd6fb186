#pragma once

#include <QString>

// File operations on Windows paths, translated through the drive table. Each returns whether it
// succeeded and, on failure, the host error code (errno) for SysErrorMessage. A path on no
// mapped drive fails with ENOENT ("path not found").

// True when a file (not a folder) of that name exists; a symbolic link is a file.
bool FileExists(const QString& windowsPath);
// Deletes one file; a file with the read-only attribute (no owner write permission) fails, as on
// Windows. A link is removed, never its target.
bool DeleteOneFile(const QString& windowsPath, int* error);
// Moves one file without overwriting an existing target. Across file systems the file is copied
// (contents, permissions, times), the copy flushed, and only then the source removed.
bool MoveOneFile(const QString& from, const QString& to, int* error);
// Attributes 0: gives the owner write permission back (clears read-only).
bool ClearFileAttributes(const QString& windowsPath);
// Creates the folder with every missing parent.
bool ForceDirectories(const QString& windowsPath);
// The file's size as a listing of its folder reports it now, or 0 when it cannot be found.
qint64 CurrentFileSize(const QString& windowsPath);

// The host's message for an error code, with trailing spaces, control characters and full
// stops removed.
QString SysErrorMessage(int code);
