/*
 * Reads whole files and opens files for writing only when the path names a regular disk file.
 * Every open goes through OpenPath, which also opens folders, so that IsRegular can refuse them
 * with a "not a regular file" message instead of an access error. ReadRegularFile tells three
 * outcomes apart: missing, failed with a message, and read with its bytes. OpenRegularForWriting
 * passes its handle to a C runtime descriptor and then to the QFile, which closes it from then on.
 */
#include "platform/RegularFile.h"

#include "platform/FileOperations.h"

#include "Win32.h"

#include <QDir>

#include <io.h>

#include <fcntl.h>

#include <vector>

// A regular file on Windows is a disk file that is no folder; a name that stands for a device
// (CON, NUL, a named pipe) is of another type and is refused before it is read.

namespace {

QString Quoted(const QString& hostPath)
{
    return u'"' + QDir::toNativeSeparators(hostPath) + u'"';
}

QString NotRegular(const QString& hostPath)
{
    return QStringLiteral("%1 is not a regular file").arg(Quoted(hostPath));
}

QString CannotOpen(const QString& hostPath, DWORD error)
{
    return QStringLiteral("Cannot open file %1. %2")
        .arg(Quoted(hostPath), SysErrorMessage(int(error)));
}

// Only these two codes count as absence; any other failure, such as a denied access, becomes an
// error message.
bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opened for the access asked, following links as the reads of other hosts do; a folder is
// opened too, to be refused by name.
HANDLE OpenPath(const QString& hostPath, DWORD access, DWORD disposition, DWORD* error)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Sharing every mode
    // keeps other programs' open handles from making the open fail.
    const HANDLE file = CreateFileW(Win32::WidePath(hostPath).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The code is written only on failure, so callers check the handle before reading it.
    if (file == INVALID_HANDLE_VALUE)
        *error = GetLastError();
    return file;
}

bool IsRegular(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    // GetFileType refuses devices such as CON or NUL and pipes. The attribute test then refuses
    // folders, and it only reads info when GetFileInformationByHandle succeeded.
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)
        && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TRegularFileRead ReadRegularFile(const QString& hostPath)
{
    TRegularFileRead result;
    DWORD code = 0;
    const HANDLE file = OpenPath(hostPath, GENERIC_READ, OPEN_EXISTING, &code);
    if (file == INVALID_HANDLE_VALUE) {
        // A missing file leaves the status as constructed and sets no error, so the caller sees
        // absence rather than failure.
        if (IsMissing(code)) {
            // A link whose target is gone is there, and broken.
            const DWORD attributes = GetFileAttributesW(Win32::WidePath(hostPath).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES
                && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                result.Status = TRegularFileRead::Failed;
                result.Error = QStringLiteral("%1 is a broken symbolic link").arg(Quoted(hostPath));
            }
            return result;
        }
        result.Status = TRegularFileRead::Failed;
        result.Error = CannotOpen(hostPath, code);
        return result;
    }
    // Set before any reading, so every early return below reports failure; it becomes Read only
    // after a complete read.
    result.Status = TRegularFileRead::Failed;
    if (!IsRegular(file)) {
        CloseHandle(file);
        result.Error = NotRegular(hostPath);
        return result;
    }
    QByteArray bytes;
    // Reads 64 KiB at a time until ReadFile gives zero bytes. For example, a 150000-byte file
    // takes reads of 65536, 65536 and 18928 bytes, then a fourth read returns 0.
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            code = GetLastError();
            CloseHandle(file);
            result.Error = CannotOpen(hostPath, code);
            return result;
        }
        if (got == 0)
            break;
        bytes.append(buffer.data(), qsizetype(got));
    }
    CloseHandle(file);
    result.Status = TRegularFileRead::Read;
    result.Bytes = std::move(bytes);
    return result;
}

// Returns an empty string both when the path cannot be opened and when it is regular. Attribute
// access is enough for the type test, so it works on files that cannot be read.
QString NotRegularFileError(const QString& hostPath)
{
    DWORD code = 0;
    const HANDLE file = OpenPath(hostPath, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &code);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const bool regular = IsRegular(file);
    CloseHandle(file);
    return regular ? QString() : NotRegular(hostPath);
}

bool OpenRegularForWriting(QFile& file, const QString& hostPath, bool append, QString* error)
{
    DWORD code = 0;
    // OPEN_ALWAYS creates a missing file. Append access without FILE_WRITE_DATA makes every write
    // land at the end.
    const HANDLE handle = OpenPath(
        hostPath, append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE, OPEN_ALWAYS, &code);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = CannotOpen(hostPath, code);
        return false;
    }
    QString failure;
    if (!IsRegular(handle)) {
        failure = NotRegular(hostPath);
    } else if (!append) {
        // Emptied only once it is known to be a regular file.
        LARGE_INTEGER start {};
        // Truncating here rather than opening with CREATE_ALWAYS means a folder or device is never
        // emptied or replaced before it is checked.
        if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
            failure = CannotOpen(hostPath, GetLastError());
    }
    if (!failure.isEmpty()) {
        CloseHandle(handle);
        if (error)
            *error = failure;
        return false;
    }
    // On success the descriptor owns the handle and must be closed with _close; on failure the
    // handle is still owned here and is closed below.
    const int fd
        = _open_osfhandle(intptr_t(handle), _O_WRONLY | _O_BINARY | (append ? _O_APPEND : 0));
    if (fd < 0) {
        CloseHandle(handle);
        if (error)
            *error = CannotOpen(hostPath, ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    file.setFileName(hostPath);
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen);
    // AutoCloseHandle makes the QFile close the descriptor, and with it the handle. If the open
    // fails, _close frees both.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        if (error)
            *error = CannotOpen(hostPath, ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}
