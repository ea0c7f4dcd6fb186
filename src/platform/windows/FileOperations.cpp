/*
 * Carries out file actions on Windows paths by mapping them through the drive table to host paths
 * and then calling Win32 or native NT functions. Path-based helpers such as FileExists,
 * MoveOneFile and ForceDirectories work on the mapped path directly. The anchored actions take a
 * TFileAnchor, an open folder descriptor plus a name. They reopen the entry relative to that
 * folder and check that its device and inode still match what was found before they delete or move
 * it, so a name that now stands for another file is refused with ErrorNotSameFile. Moves rename
 * within a volume and, across volumes, fall back to a flushed copy followed by deletion of the
 * source. TPathAnchor builds such an anchor from a path, and THeldAnchor lets consecutive anchors
 * in one folder share a single duplicated folder descriptor.
 */
#include "platform/FileOperations.h"

#include "platform/DriveTable.h"
#include "platform/ErrorCodes.h"

#include "Win32.h"

#include <QRandomGenerator>
#include <QStringList>

#include <winternl.h>

#include <vector>

namespace {

// Every open made here lets other programs read, write and delete alongside it, so a sharing
// violation only comes from a holder that shares less.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kFileOpen = 1; // FILE_OPEN
constexpr ULONG kFileCreate = 2; // FILE_CREATE
constexpr ULONG kFileOpenIf = 3; // FILE_OPEN_IF
constexpr ULONG kFolderOnly = 0x1; // FILE_DIRECTORY_FILE
constexpr ULONG kNoFolder = 0x40; // FILE_NON_DIRECTORY_FILE

// 100 ns ticks from 1601 to 1970.
constexpr qint64 kTicksTo1970 = 116444736000000000LL;

// Stores the normalized code and always returns false, so callers can write "return Fail(...)".
// ERROR_ALREADY_EXISTS is folded into ERROR_FILE_EXISTS so that a taken name always shows as one
// code. A null error discards the code.
bool Fail(int* error, DWORD code)
{
    if (error)
        *error = int(Win32::NormalError(code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code));
    return false;
}

std::optional<QString> HostPath(const QString& windowsPath)
{
    return TDriveTable::Current().HostPathFor(windowsPath);
}

TFileIdentity IdentityFrom(const Win32::TIdentity& found)
{
    // LastWrite counts 100 ns ticks since 1601; subtracting the 1970 offset and multiplying by 100
    // gives nanoseconds since 1970. For example, kTicksTo1970 + 10000000 (one second) becomes
    // 1000000000.
    return {found.Device, found.Inode, found.Size, (found.LastWrite - kTicksTo1970) * 100};
}

// The attributes of the entry at a path, a reparse point as itself.
bool AttributesAt(const QString& hostPath, WIN32_FILE_ATTRIBUTE_DATA* data)
{
    return GetFileAttributesExW(Win32::WidePath(hostPath).c_str(), GetFileExInfoStandard, data);
}

bool IsRealFolder(DWORD attributes)
{
    // A directory that is also a reparse point, such as a junction, does not count as a folder, so
    // the path helpers treat it like a file entry.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The anchored entry opened for `access`, while it is still the file that was found and not a
// folder; INVALID_HANDLE_VALUE with the error otherwise. Another program that holds the file
// open without sharing it makes this a sharing violation, as it makes any deletion on Windows.
HANDLE OpenAnchored(
    const TFileAnchor& file, ACCESS_MASK access, Win32::TIdentity* found, int* error)
{
    // An invalid or unshowable anchor reports file not found without touching the disk.
    if (!file.IsValid() || file.Unshowable) {
        Fail(error, ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD code = 0;
    // FILE_READ_ATTRIBUTES is always added, so the identity can be read even when the caller asks
    // for no other access (access 0).
    const HANDLE handle = Win32::OpenRelative(Win32::HandleOf(file.FolderFd),
        Win32::WideName(file.Name), access | FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, &code);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(error, code);
        return handle;
    }
    Win32::TIdentity identity;
    if (!Win32::IdentityOfHandle(handle, &identity, &code)) {
        CloseHandle(handle);
        Fail(error, code);
        return INVALID_HANDLE_VALUE;
    }
    // An anchor whose device and inode are both zero carries no identity and skips this check;
    // otherwise a mismatch means the name was replaced after it was found.
    if ((file.Device || file.Inode)
        && (identity.Device != file.Device || identity.Inode != file.Inode)) {
        CloseHandle(handle);
        Fail(error, DWORD(ErrorNotSameFile));
        return INVALID_HANDLE_VALUE;
    }
    // The open passes no folder or non-folder option, so a folder is only recognized and refused
    // here, with access denied.
    if (identity.IsFolder()) {
        CloseHandle(handle);
        Fail(error, ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (found)
        *found = identity;
    return handle;
}

// NtSetInformationFile itself, because SetFileInformationByHandle may read the new name as a
// path of its own rather than a name inside RootDirectory.
bool RenameHandle(
    HANDLE file, HANDLE targetFolder, const std::wstring& targetName, bool replace, int* error)
{
    const size_t bytes = targetName.size() * sizeof(wchar_t);
    // Room for the header, the name's bytes and a spare wchar_t; the vector zero-fills all of it,
    // so the name is followed by a zero.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes + sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = replace;
    // With RootDirectory set, FileName is read as a name inside that folder handle; FileNameLength
    // counts bytes, not characters.
    info->RootDirectory = targetFolder;
    info->FileNameLength = ULONG(bytes);
    memcpy(info->FileName, targetName.c_str(), bytes);
    IO_STATUS_BLOCK status {};
    const NTSTATUS result
        = NtSetInformationFile(file, &status, info, ULONG(buffer.size()), FileRenameInformation);
    // Negative NTSTATUS values are errors; they are translated to Win32 codes before Fail
    // normalizes them.
    if (result < 0)
        return Fail(error, RtlNtStatusToDosError(result));
    return true;
}

bool MarkForDeletion(HANDLE file, int* error)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    // The file is only removed when the last handle to it closes, so the caller's CloseHandle
    // completes the deletion.
    if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return Fail(error, GetLastError());
    return true;
}

// The target's folder opened below its drive's root, one level at a time, each made when
// missing and never entered through a reparse point; its last name in *name.
HANDLE OpenTargetFolder(const QString& targetWindowsPath, std::wstring* name, int* error)
{
    const qsizetype slash = targetWindowsPath.lastIndexOf(u'\\');
    // Needs a drive, a backslash after it and a non-empty last name: "D:\a" passes with slash 2,
    // while "D:\" and "D:" fail.
    if (targetWindowsPath.size() < 4 || targetWindowsPath[1] != u':' || slash < 2
        || slash == targetWindowsPath.size() - 1) {
        Fail(error, ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The first two characters, such as "D:", map to the drive's host folder.
    const std::optional<QString> root = HostPath(targetWindowsPath.left(2));
    if (!root) {
        Fail(error, ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *name = Win32::Wide(targetWindowsPath.mid(slash + 1));
    DWORD code = 0;
    // The drive's own root is the user's mapping and may be reached through a link.
    HANDLE folder = Win32::OpenFolderByPath(Win32::WidePath(*root), false, &code);
    if (folder == INVALID_HANDLE_VALUE) {
        Fail(error, code);
        return folder;
    }
    // The folders between the root and the last name. For example, "D:\x\y\f.txt" has its last
    // slash at 6, so mid(3, 3) gives "x\y" and the parts x and y; empty parts from doubled
    // backslashes are skipped.
    const QStringList folders
        = targetWindowsPath.mid(3, slash - 3).split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : folders) {
        // FILE_OPEN_IF creates each missing level and opens an existing one; the folder-only
        // option makes a file with that name fail.
        const HANDLE next = Win32::OpenRelative(folder, Win32::Wide(part),
            FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, kShareAll,
            kFileOpenIf, kFolderOnly, &code);
        // The parent is closed whether or not the child opened, so only the newest level's handle
        // is ever held.
        CloseHandle(folder);
        if (next == INVALID_HANDLE_VALUE) {
            Fail(error, code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
            return next;
        }
        Win32::TIdentity self;
        if (!Win32::IdentityOfHandle(next, &self, &code) || !self.IsFolder()) {
            CloseHandle(next);
            // The code can still be zero when the identity was read but the entry is not a folder,
            // hence the fallback code.
            Fail(error, code ? code : ERROR_CANT_ACCESS_FILE);
            return INVALID_HANDLE_VALUE;
        }
        folder = next;
    }
    return folder;
}

// Copies the open source beside the target and renames the copy to the target name, over an
// earlier entry when `replace`, else only while the name is free; the source stays. The copy
// is flushed before it takes the name. A reparse point is not copied: it would need its
// target resolved.
HANDLE CopyIntoPlace(HANDLE source, const Win32::TIdentity& found, HANDLE targetFolder,
    const std::wstring& targetName, bool replace, int* error)
{
    if (found.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Fail(error, ERROR_NOT_SAME_DEVICE);
        return INVALID_HANDLE_VALUE;
    }
    DWORD code = 0;
    HANDLE out = INVALID_HANDLE_VALUE;
    std::wstring partial;
    // Up to 16 random base-36 names are tried in the target folder. FILE_CREATE fails on an
    // existing name, so a collision just tries another name, while any other error stops at once.
    // Share mode 0 keeps other programs from opening the partial file.
    for (int attempt = 0; attempt < 16 && out == INVALID_HANDLE_VALUE; ++attempt) {
        partial = Win32::Wide(
            QStringLiteral(".Tidax-%1.part").arg(QRandomGenerator::global()->generate64(), 0, 36));
        out = Win32::OpenRelative(
            targetFolder, partial, GENERIC_WRITE | DELETE, 0, kFileCreate, kNoFolder, &code);
        if (out == INVALID_HANDLE_VALUE && code != ERROR_FILE_EXISTS
            && code != ERROR_ALREADY_EXISTS) {
            Fail(error, code);
            return out;
        }
    }
    if (out == INVALID_HANDLE_VALUE) {
        Fail(error, ERROR_FILE_EXISTS);
        return out;
    }
    LARGE_INTEGER start {};
    // Reading starts from the beginning of the file, wherever the handle's file pointer stands.
    SetFilePointerEx(source, start, nullptr, FILE_BEGIN);
    std::vector<char> buffer(1 << 16);
    bool copied = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            copied = Fail(error, GetLastError());
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
            copied = Fail(error, GetLastError());
            break;
        }
    }
    if (copied && !FlushFileBuffers(out))
        copied = Fail(error, GetLastError());
    if (copied) {
        FILETIME written;
        // The copy keeps the source's last-write time, split into FILETIME's two 32-bit halves.
        written.dwLowDateTime = DWORD(quint64(found.LastWrite) & 0xFFFFFFFFu);
        written.dwHighDateTime = DWORD(quint64(found.LastWrite) >> 32);
        SetFileTime(out, nullptr, nullptr, &written);
        // Renaming the handle, not a path, places exactly the file written here; with replace
        // false, an existing target name makes the rename fail.
        copied = RenameHandle(out, targetFolder, targetName, replace, error);
    }
    if (!copied) {
        // A partial copy must never stand in for the file.
        MarkForDeletion(out, nullptr);
        CloseHandle(out);
        return INVALID_HANDLE_VALUE;
    }
    // The returned handle still holds DELETE access, so RemoveCopiedSource can take the copy back.
    return out;
}

// Removes the source of a finished copy (its handle still open) while it is unchanged, else
// takes the copy back.
bool RemoveCopiedSource(HANDLE source, const Win32::TIdentity& found, HANDLE copy, int* error)
{
    Win32::TIdentity now;
    DWORD code = 0;
    // The source counts as unchanged when its size and last-write time are as found. A failed
    // identity read, or any change, cancels the move by marking the already renamed copy for
    // deletion.
    if (!Win32::IdentityOfHandle(source, &now, &code) || now.Size != found.Size
        || now.LastWrite != found.LastWrite) {
        MarkForDeletion(copy, nullptr);
        return Fail(error, code ? code : DWORD(ErrorNotSameFile));
    }
    // If the source cannot be marked, the copy is taken back too, so the file does not end up in
    // two places.
    if (!MarkForDeletion(source, error)) {
        MarkForDeletion(copy, nullptr);
        return false;
    }
    return true;
}

// Whether the target name already is the very file in hand. A handle follows its file when
// another program renames it, so a file that another run moved to the same holding place after
// it was opened here would be renamed onto itself and counted by both runs.
bool AlreadyAtTarget(
    HANDLE targetFolder, const std::wstring& targetName, const Win32::TIdentity& found)
{
    DWORD code = 0;
    const HANDLE there = Win32::OpenRelative(
        targetFolder, targetName, FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, &code);
    // Any failure to open the target name, including its absence, counts as not already there.
    if (there == INVALID_HANDLE_VALUE)
        return false;
    Win32::TIdentity identity;
    const bool same = Win32::IdentityOfHandle(there, &identity) && identity.Device == found.Device
        && identity.Inode == found.Inode;
    CloseHandle(there);
    return same;
}

// Moves the open source into the target folder: one rename on one volume, else a copy.
bool MoveHandle(HANDLE source, const Win32::TIdentity& found, HANDLE targetFolder,
    const std::wstring& targetName, bool replace, int* error, TFileIdentity* placed)
{
    int code = 0;
    // The rename's error goes into a local, so the expected cross-volume refusal never reaches the
    // caller's error.
    if (RenameHandle(source, targetFolder, targetName, replace, &code)) {
        Win32::TIdentity now;
        if (placed && Win32::IdentityOfHandle(source, &now))
            *placed = IdentityFrom(now);
        return true;
    }
    // Only a refusal because of a different volume falls back to copying; any other error, already
    // normalized by Fail, is passed on as it is.
    if (DWORD(code) != ERROR_NOT_SAME_DEVICE) {
        if (error)
            *error = code;
        return false;
    }
    const HANDLE copy = CopyIntoPlace(source, found, targetFolder, targetName, replace, error);
    if (copy == INVALID_HANDLE_VALUE)
        return false;
    const bool moved = RemoveCopiedSource(source, found, copy, error);
    Win32::TIdentity now;
    // placed then describes the copy, with its new identity on the target volume.
    if (moved && placed && Win32::IdentityOfHandle(copy, &now))
        *placed = IdentityFrom(now);
    CloseHandle(copy);
    return moved;
}

} // namespace

bool FileExists(const QString& windowsPath)
{
    const std::optional<QString> host = HostPath(windowsPath);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing path, an unmapped letter and a real folder all give false; a reparse point counts
    // as an existing file.
    return host && AttributesAt(*host, &data) && !IsRealFolder(data.dwFileAttributes);
}

bool DeleteOneFile(const QString& windowsPath, int* error)
{
    // The anchor opens the parent folder; an error there, such as path not found, is reported
    // before any deletion is tried.
    const TPathAnchor file(windowsPath);
    if (file.Error() != 0)
        return Fail(error, DWORD(file.Error()));
    return DeleteAnchoredFile(file.Anchor(), error);
}

bool MoveOneFile(const QString& from, const QString& to, int* error)
{
    const std::optional<QString> source = HostPath(from);
    const std::optional<QString> target = HostPath(to);
    if (!source || !target)
        return Fail(error, ERROR_PATH_NOT_FOUND);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!AttributesAt(*source, &data))
        return Fail(error, GetLastError());
    if (IsRealFolder(data.dwFileAttributes))
        return Fail(error, ERROR_ACCESS_DENIED);
    // Without MOVEFILE_REPLACE_EXISTING an existing target is refused; across volumes the file
    // is copied, flushed, and only then removed at its source.
    if (!MoveFileExW(Win32::WidePath(*source).c_str(), Win32::WidePath(*target).c_str(),
            MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return Fail(error, GetLastError());
    return true;
}

bool ClearFileAttributes(const QString& windowsPath)
{
    const std::optional<QString> host = HostPath(windowsPath);
    // FILE_ATTRIBUTE_NORMAL clears every other attribute, read-only included; an unmapped path
    // gives false.
    return host && SetFileAttributesW(Win32::WidePath(*host).c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool ForceDirectories(const QString& windowsPath)
{
    const std::optional<QString> host = HostPath(windowsPath);
    if (!host)
        return false;
    const QString path = *host;
    // Tries each prefix that ends just before a slash, and then the full path, starting at index 3
    // after "C:/". For example, "C:/a/b" creates "C:/a" at i 4 and then "C:/a/b" at i 6.
    for (qsizetype i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/')
            continue;
        if (!CreateDirectoryW(Win32::WidePath(path.left(i)).c_str(), nullptr)
            && GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ACCESS_DENIED)
            return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    return AttributesAt(path, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

qint64 CurrentFileSize(const QString& windowsPath)
{
    const std::optional<QString> host = HostPath(windowsPath);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!host || !AttributesAt(*host, &data) || IsRealFolder(data.dwFileAttributes))
        return 0;
    // The size joins the high and low 32-bit halves; 0 also answers for a missing, unmapped or
    // folder entry.
    return qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

QString SysErrorMessage(int code)
{
    // The anchored actions' refusal of a name that now stands for another file: the system's
    // own text for that code speaks of volumes.
    if (code == ErrorNotSameFile)
        return QStringLiteral("The file was replaced after it was found; it was left alone");
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates the buffer itself, hence the cast of the pointer's address and the
    // LocalFree; an unknown code gets a generic text with its number.
    QString text = length ? Win32::FromWide(buffer, qsizetype(length))
                          : QStringLiteral("System error %1").arg(code);
    if (buffer)
        LocalFree(buffer);
    // Trailing control characters, spaces and periods are chopped, so "Access is denied.\r\n"
    // becomes "Access is denied".
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last.category() == QChar::Other_Control || last == u' ' || last == u'.')
            text.chop(1);
        else
            break;
    }
    return text;
}

bool IdentityAt(int folderFd, const QByteArray& name, TFileIdentity* identity, int* error)
{
    DWORD code = 0;
    // The name is opened inside the folder descriptor with attribute-only access and full sharing,
    // so the open does not block other programs.
    const HANDLE handle = Win32::OpenRelative(Win32::HandleOf(folderFd), Win32::WideName(name),
        FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, &code);
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(error, code);
    Win32::TIdentity found;
    const bool known = Win32::IdentityOfHandle(handle, &found, &code);
    CloseHandle(handle);
    if (!known)
        return Fail(error, code);
    *identity = IdentityFrom(found);
    return true;
}

bool IdentityOfPath(const QString& hostPath, TFileIdentity* identity, bool* isFolder)
{
    const HANDLE handle
        = CreateFileW(Win32::WidePath(hostPath).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    Win32::TIdentity found;
    const bool known = Win32::IdentityOfHandle(handle, &found);
    CloseHandle(handle);
    if (!known)
        return false;
    *identity = IdentityFrom(found);
    *isFolder = found.IsFolder();
    return true;
}

bool AnchoredFileExists(const TFileAnchor& file)
{
    // OpenAnchored still adds attribute access to access 0; existing here means present, still the
    // same file, and not a folder.
    const HANDLE handle = OpenAnchored(file, 0, nullptr, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

bool AnchoredFileIdentity(const TFileAnchor& file, quint64* device, quint64* inode)
{
    Win32::TIdentity found;
    const HANDLE handle = OpenAnchored(file, 0, &found, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    *device = found.Device;
    *inode = found.Inode;
    return true;
}

qint64 AnchoredFileSize(const TFileAnchor& file)
{
    Win32::TIdentity found;
    const HANDLE handle = OpenAnchored(file, 0, &found, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(handle);
    // 0 doubles as the answer for a missing or replaced file.
    return found.Size;
}

bool DeleteAnchoredFile(const TFileAnchor& file, int* error)
{
    Win32::TIdentity found;
    const HANDLE handle = OpenAnchored(file, DELETE, &found, error);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool deleted = false;
    // A read-only file is refused with access denied; its attribute is left as it is.
    if (found.Attributes & FILE_ATTRIBUTE_READONLY)
        Fail(error, ERROR_ACCESS_DENIED);
    else
        deleted = MarkForDeletion(handle, error);
    CloseHandle(handle);
    return deleted;
}

bool MoveAnchoredFileBack(
    const TFileAnchor& file, int targetFolderFd, const QByteArray& targetName, int* error)
{
    Win32::TIdentity found;
    // GENERIC_READ is needed for a copy across volumes, and DELETE for the rename and for removing
    // the source.
    const HANDLE source = OpenAnchored(file, DELETE | GENERIC_READ, &found, error);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    const bool moved = MoveHandle(source, found, Win32::HandleOf(targetFolderFd),
        Win32::WideName(targetName), false, error, nullptr);
    CloseHandle(source);
    return moved;
}

bool MoveAnchoredFile(
    const TFileAnchor& file, const QString& targetWindowsPath, int* error, TFileIdentity* placed)
{
    Win32::TIdentity found;
    const HANDLE source = OpenAnchored(file, DELETE | GENERIC_READ, &found, error);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    std::wstring targetName;
    const HANDLE targetFolder = OpenTargetFolder(targetWindowsPath, &targetName, error);
    bool moved = false;
    if (targetFolder != INVALID_HANDLE_VALUE) {
        // One step that needs the source to be there and replaces an earlier copy; a file
        // another run has moved there already is gone from where the search found it.
        if (AlreadyAtTarget(targetFolder, targetName, found))
            Fail(error, ERROR_FILE_NOT_FOUND);
        else
            moved = MoveHandle(source, found, targetFolder, targetName, true, error, placed);
        CloseHandle(targetFolder);
    }
    CloseHandle(source);
    return moved;
}

TPathAnchor::TPathAnchor(const QString& windowsPath)
{
    const std::optional<QString> host = HostPath(windowsPath);
    // Needs a slash after the drive root and a non-empty last name: "C:/f" gives the folder "C:/"
    // (slash 2 keeps the root's own slash), and "C:/a/f" gives "C:/a".
    const qsizetype slash = host ? host->lastIndexOf(u'/') : -1;
    if (!host || slash < 2 || slash == host->size() - 1) {
        fError = ERROR_PATH_NOT_FOUND;
        return;
    }
    const QString folder = slash == 2 ? host->left(3) : host->left(slash);
    DWORD code = 0;
    const HANDLE handle = Win32::OpenFolderByPath(Win32::WidePath(folder), false, &code);
    if (handle == INVALID_HANDLE_VALUE) {
        fError = int(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
        return;
    }
    Win32::TIdentity self;
    Win32::IdentityOfHandle(handle, &self);
    // The handle becomes a descriptor owned by this anchor and closed in the destructor; a
    // negative descriptor is reported as too many open files.
    fAnchor.FolderFd = Win32::DescriptorOf(handle);
    if (fAnchor.FolderFd < 0) {
        fError = ERROR_TOO_MANY_OPEN_FILES;
        return;
    }
    fAnchor.Name = host->mid(slash + 1).toUtf8();
    fAnchor.HostFolder = folder.toUtf8();
    // The folder's device and inode let THeldAnchor::SameFolder recognize later anchors in the
    // same folder.
    fAnchor.FolderDevice = self.Device;
    fAnchor.FolderInode = self.Inode;
}

TPathAnchor::~TPathAnchor()
{
    Win32::CloseDescriptor(fAnchor.FolderFd);
}

THeldAnchor::THeldAnchor(const TFileAnchor& file, const THeldAnchor* previous)
    : fAnchor(file)
{
    // Consecutive anchors in one folder share one duplicated descriptor through the shared_ptr;
    // the last holder to go closes it.
    if (previous && previous->SameFolder(file)) {
        fFolder = previous->fFolder;
    } else {
        // A negative folder descriptor stays -1 and is not duplicated; the deleter still passes it
        // to CloseDescriptor.
        const int fd = file.FolderFd >= 0 ? Win32::DuplicateDescriptor(file.FolderFd) : -1;
        fFolder = std::shared_ptr<const int>(new int(fd), [](const int* held) {
            Win32::CloseDescriptor(*held);
            delete held;
        });
    }
    // The held anchor's FolderFd becomes the shared duplicate, so it stays open after the source
    // anchor's own descriptor is closed.
    fAnchor.FolderFd = *fFolder;
}

bool THeldAnchor::SameFolder(const TFileAnchor& file) const
{
    // A -1 descriptor or an inode of 0 never matches, so such a folder is never shared.
    return *fFolder >= 0 && fAnchor.FolderInode != 0 && file.FolderDevice == fAnchor.FolderDevice
        && file.FolderInode == fAnchor.FolderInode;
}
