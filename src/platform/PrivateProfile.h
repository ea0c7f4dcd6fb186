#pragma once

#include <QString>

#include <optional>

// The private-profile (INI) file functions: sections in square brackets, one "key=value" line
// per value, section and key names without case, a new key appended at the end of its section
// and a new section at the end of the file, the file created by the first write, nothing kept in
// memory between calls. On Windows they are the system's own; elsewhere a reader and writer of
// the same format with the same rules. Host paths.

// The value as the functions hand it back (trimmed, one pair of enclosing quotes removed);
// nothing when the file, the section or the key is missing or the file cannot be read.
std::optional<QString> ReadProfileValue(
    const QString& hostPath, const QString& section, const QString& key);
// False when the file cannot be written (a missing folder, a read-only file, a file that could
// not be read first); the file is then left as it was. `value` holds no line break.
bool WriteProfileValue(
    const QString& hostPath, const QString& section, const QString& key, const QString& value);

// The file `hostPath` names on a file system that ignores letter case: an existing file in the
// same folder whose name differs only in case, else `hostPath` itself. Windows' own file system
// makes them one file by itself.
QString ProfileFileSpelling(const QString& hostPath);
