#include "platform/Trash.h"

#include "platform/DriveTable.h"
#include "platform/ErrorCodes.h"

#include "Win32.h"

#include <sddl.h>
#include <shellapi.h>

#include <vector>

// The Recycle Bin is the shell's: SHFileOperationW moves a file there as Explorer does, with
// the record that lets Explorer restore it. The shell takes a path, not a handle, so the file
// is checked to be the one found just before it is handed over. On the volume it came from the
// file keeps its file index in the bin (X:\$Recycle.Bin\<user's SID>\$R...), which is how a
// trashed file is found again to be put back.

struct TOpenTrash { };

TTrashBatch::TTrashBatch() = default;
TTrashBatch::~TTrashBatch() = default;

namespace {

bool Fail(int* error, DWORD code)
{
    if (error)
        *error = int(Win32::NormalError(code));
    return false;
}

// The shell's own codes (DE_...) where they are not system error codes.
DWORD ShellError(int result)
{
    switch (result) {
    case 0x71: // DE_SAMEFILE
    case 0x78: // DE_ACCESSDENIEDSRC
    case 0x86: // DE_ROOTDIR
        return ERROR_ACCESS_DENIED;
    case 0x7C: // DE_INVALIDFILES
    case 0x402: // an unknown error, given for a path that is not there
        return ERROR_FILE_NOT_FOUND;
    case 0x75: // DE_OPCANCELLED
    case 0x4C7: // ERROR_CANCELLED
        return ERROR_CANCELLED;
    default:
        return result > 0 && result < 0x70 ? DWORD(result) : ERROR_GEN_FAILURE;
    }
}

// The names as the shell wants them: full paths with backslashes, each ended by a zero, the
// list by a second one.
std::wstring NameList(const QStringList& hostPaths)
{
    std::wstring list;
    for (QString path : hostPaths) {
        path.replace(u'/', u'\\');
        list += Win32::Wide(path);
        list += L'\0';
    }
    list += L'\0';
    return list;
}

int Recycle(const QStringList& hostPaths, bool* aborted)
{
    const std::wstring names = NameList(hostPaths);
    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = names.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int result = SHFileOperationW(&operation);
    *aborted = operation.fAnyOperationsAborted;
    return result;
}

QString UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    QString sid;
    wchar_t* text = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = Win32::FromWide(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// Where a file of that identity lies in the user's bin on the volume of hostPath.
bool FindInBin(const QString& hostPath, const Win32::TIdentity& file, TTrashedEntry* where)
{
    wchar_t root[MAX_PATH + 8] = {};
    if (!GetVolumePathNameW(Win32::WidePath(hostPath).c_str(), root, MAX_PATH + 8))
        return false;
    QString volume = Win32::FromWide(root);
    if (volume.startsWith(QStringLiteral("\\\\?\\")))
        volume = volume.mid(4);
    volume.replace(u'\\', u'/');
    if (!volume.endsWith(u'/'))
        volume += u'/';
    const QString bin = volume + QStringLiteral("$Recycle.Bin/") + UserSid();
    const HANDLE folder = Win32::OpenFolderByPath(Win32::WidePath(bin), true, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::vector<char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    bool found = false;
    while (
        !found && GetFileInformationByHandleEx(folder, kind, buffer.data(), DWORD(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            if (quint64(record->FileId.QuadPart) == file.Inode) {
                where->TrashFolder = bin.toUtf8();
                where->Name = Win32::NameBytes(
                    record->FileName, qsizetype(record->FileNameLength / sizeof(wchar_t)));
                where->File = {file.Device, file.Inode, file.Size,
                    (file.LastWrite - 116444736000000000LL) * 100};
                found = true;
                break;
            }
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
    }
    CloseHandle(folder);
    return found;
}

bool StillThere(const QString& hostPath)
{
    return GetFileAttributesW(Win32::WidePath(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool TrashAnchoredFile(const TFileAnchor& file, int* error, TTrashedEntry* where, TTrashBatch*)
{
    if (!file.IsValid() || file.Unshowable || file.Name.contains('/') || file.Name.contains('\\'))
        return Fail(error, ERROR_INVALID_NAME);
    DWORD code = 0;
    const HANDLE handle = Win32::OpenRelative(Win32::HandleOf(file.FolderFd),
        Win32::WideName(file.Name), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1, 0, &code);
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(error, code);
    Win32::TIdentity found;
    const bool known = Win32::IdentityOfHandle(handle, &found, &code);
    CloseHandle(handle);
    if (!known)
        return Fail(error, code);
    if ((file.Device || file.Inode) && (found.Device != file.Device || found.Inode != file.Inode))
        return Fail(error, DWORD(ErrorNotSameFile));
    if (found.IsFolder())
        return Fail(error, ERROR_ACCESS_DENIED);
    const QString hostPath = QString::fromUtf8(file.HostPath());
    bool aborted = false;
    const int result = Recycle({hostPath}, &aborted);
    if (result != 0)
        return Fail(error, ShellError(result));
    if (aborted)
        return Fail(error, ERROR_CANCELLED);
    if (StillThere(hostPath))
        return Fail(error, ERROR_ACCESS_DENIED);
    if (where) {
        *where = TTrashedEntry();
        FindInBin(hostPath, found, where);
    }
    return true;
}

bool TrashOneFile(const QString& windowsPath, int* error)
{
    const TPathAnchor file(windowsPath);
    if (file.Error() != 0)
        return Fail(error, DWORD(file.Error()));
    return TrashAnchoredFile(file.Anchor(), error);
}

int RecycleFiles(const QStringList& windowsPaths)
{
    // One operation for the whole list, as the shell is meant to be called.
    const TDriveTable table = TDriveTable::Current();
    QStringList hostPaths;
    for (const QString& path : windowsPaths) {
        const std::optional<QString> host = table.HostPathFor(path);
        if (host && StillThere(*host))
            hostPaths.append(*host);
    }
    if (hostPaths.isEmpty())
        return 0;
    bool aborted = false;
    const int result = Recycle(hostPaths, &aborted);
    if (result != 0)
        return int(ShellError(result));
    return aborted ? int(ERROR_CANCELLED) : 0;
}

TTrashFolders::~TTrashFolders()
{
    Win32::CloseDescriptor(fFiles);
    Win32::CloseDescriptor(fInfo);
}

int TTrashFolders::Open(const QByteArray& trashFolder)
{
    // A bin folder holds the files ($R...) and their records ($I...) side by side.
    if (trashFolder.isEmpty())
        return ERROR_PATH_NOT_FOUND;
    DWORD code = 0;
    const HANDLE folder = Win32::OpenFolderByPath(Win32::WidePath(trashFolder), true, &code);
    if (folder == INVALID_HANDLE_VALUE)
        return int(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
    fFiles = Win32::DescriptorOf(folder);
    fInfo = fFiles >= 0 ? Win32::DuplicateDescriptor(fFiles) : -1;
    return fFiles >= 0 && fInfo >= 0 ? 0 : int(ERROR_TOO_MANY_OPEN_FILES);
}

void TTrashFolders::RemoveOrphanRecord(const QByteArray& trashedName) const
{
    if (fInfo < 0 || !trashedName.startsWith("$R"))
        return;
    const std::wstring file = Win32::WideName(trashedName);
    const std::wstring record = L"$I" + file.substr(2);
    DWORD code = 0;
    const HANDLE still = Win32::OpenRelative(Win32::HandleOf(fFiles), file, FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1, 0, &code);
    if (still != INVALID_HANDLE_VALUE) {
        CloseHandle(still);
        return;
    }
    const HANDLE handle = Win32::OpenRelative(Win32::HandleOf(fInfo), record, DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1, 0x40, &code);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(handle);
}
