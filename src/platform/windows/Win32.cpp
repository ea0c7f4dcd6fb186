#include "Win32.h"

#include <io.h>

#include <fcntl.h>
#include <winternl.h>

#ifndef FILE_OPEN_REPARSE_POINT
// Defined here only when the included headers lack it; OpenRelative adds both flags to every open.
#define FILE_OPEN_REPARSE_POINT 0x00200000
#endif
#ifndef FILE_OPEN_FOR_BACKUP_INTENT
#define FILE_OPEN_FOR_BACKUP_INTENT 0x00004000
#endif

namespace Win32 {

std::wstring WidePath(const QString& hostPath)
{
    QString path = hostPath;
    path.replace(u'/', u'\\');
    const bool drivePath = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    if (drivePath)
        return L"\\\\?\\" + Wide(path);
    return Wide(path);
}

int DescriptorOf(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return -1;
    // _O_NOINHERIT keeps the descriptor out of child processes. If no descriptor can be made, the
    // handle is closed here, so the caller owns nothing to close in either case.
    const int descriptor = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_NOINHERIT);
    if (descriptor < 0)
        CloseHandle(handle);
    return descriptor;
}

HANDLE HandleOf(int descriptor)
{
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    // The returned handle still belongs to the descriptor and is released by CloseDescriptor, not
    // by CloseHandle.
    return HANDLE(_get_osfhandle(descriptor));
}

int DuplicateDescriptor(int descriptor)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    // The copy has the same access and cannot be inherited; DescriptorOf then takes it over and
    // closes it if no descriptor can be made.
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(descriptor), GetCurrentProcess(), &copy, 0,
            FALSE, DUPLICATE_SAME_ACCESS))
        return -1;
    return DescriptorOf(copy);
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        _close(descriptor);
}

HANDLE OpenFolderByPath(const std::wstring& widePath, bool noReparse, DWORD* error)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. With noReparse, a link at
    // the last name is opened as itself instead of being followed.
    const HANDLE folder = CreateFileW(widePath.c_str(),
        FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (noReparse ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        if (error)
            *error = NormalError(GetLastError());
        return folder;
    }
    TIdentity self;
    // A path naming a file is refused, and so is a link opened as itself, because IsFolder is
    // false for anything carrying the reparse attribute.
    if (!IdentityOfHandle(folder, &self, error) || !self.IsFolder()) {
        // Attributes stay zero when IdentityOfHandle failed, so its own error is kept. Otherwise a
        // reparse point gives ERROR_CANT_ACCESS_FILE and a file gives ERROR_DIRECTORY.
        if (error && self.Attributes)
            *error = (self.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ERROR_CANT_ACCESS_FILE
                                                                      : ERROR_DIRECTORY;
        CloseHandle(folder);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
    ULONG disposition, ULONG options, DWORD* error)
{
    // One name inside the folder: a separator or a step up would reach elsewhere.
    if (name.empty() || name == L"." || name == L".."
        || name.find_first_of(L"\\/") != std::wstring::npos) {
        if (error)
            *error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    // UNICODE_STRING lengths count bytes, so a name of 5 characters gives 10. NtCreateFile takes
    // the buffer by length and needs no terminating zero.
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // The folder handle is the root of the lookup, so the name is resolved inside that folder
    // only; OBJ_CASE_INSENSITIVE matches names regardless of case.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status {};
    HANDLE opened = INVALID_HANDLE_VALUE;
    // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE access, which is why it is always added.
    // FILE_OPEN_REPARSE_POINT keeps a link at the name from being followed.
    const NTSTATUS result = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status,
        nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT
            | FILE_OPEN_FOR_BACKUP_INTENT,
        nullptr, 0);
    // Only a negative NTSTATUS is a failure. It is turned into a Win32 code, so callers see the
    // same codes as after CreateFileW.
    if (result < 0) {
        if (error)
            *error = NormalError(RtlNtStatusToDosError(result));
        return INVALID_HANDLE_VALUE;
    }
    return opened;
}

bool IdentityOfHandle(HANDLE handle, TIdentity* identity, DWORD* error)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        if (error)
            *error = GetLastError();
        return false;
    }
    identity->Device = info.dwVolumeSerialNumber;
    // The 64-bit file index arrives in two halves; for example, high 0x1 and low 0x2 give
    // 0x100000002.
    identity->Inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->Attributes = info.dwFileAttributes;
    identity->Size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The time is kept as raw ticks; any other epoch is left to the caller.
    identity->LastWrite = FileTimeTicks(info.ftLastWriteTime);
    return true;
}

} // namespace Win32
