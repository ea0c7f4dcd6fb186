#include "platform/HostCalls.h"

#include "Win32.h"

#include <io.h>

#include <fcntl.h>

#include <cstdio>

void LowerThisThreadPriority(int steps)
{
    // Windows has a handful of levels where a nice value has forty; a few steps are one level.
    const HANDLE thread = GetCurrentThread();
    const int current = GetThreadPriority(thread);
    if (current == THREAD_PRIORITY_ERROR_RETURN)
        return;
    const int lowered = std::max(THREAD_PRIORITY_LOWEST, current - (steps + 4) / 5);
    SetThreadPriority(thread, lowered);
}

int FinishProcess(int status)
{
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
    return status;
}

bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void NameThisThread(const char* name)
{
    // SetThreadDescription is there from Windows 10 1607 on; older systems keep no names.
    using TSetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<TSetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!setDescription)
        return;
    const std::wstring text = Win32::Wide(QString::fromUtf8(name).left(15));
    setDescription(GetCurrentThread(), text.c_str());
}

void SyncFolder(const QString& folder)
{
    // A folder's entries reach the disk with the volume's metadata; flushing needs write access
    // to the folder, which a handle for listing does not give. Failures are ignored anyway.
    const HANDLE handle = CreateFileW(Win32::WidePath(folder).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(handle);
        CloseHandle(handle);
    }
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const HANDLE file = Win32::HandleOf(fd);
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD put = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.constData() + done, chunk, &put, nullptr)) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

int OpenForAppending(const QString& path, int* error)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, as O_APPEND does.
    const HANDLE file = CreateFileW(Win32::WidePath(path).c_str(),
        GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = int(Win32::NormalError(GetLastError()));
        return -1;
    }
    Win32::TIdentity identity;
    if (!Win32::IdentityOfHandle(file, &identity)
        || (identity.Attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        if (error)
            *error = ERROR_CANT_ACCESS_FILE;
        return -1;
    }
    const int fd = Win32::DescriptorOf(file);
    if (fd < 0 && error)
        *error = ERROR_TOO_MANY_OPEN_FILES;
    return fd;
}

void EndWithLineBreak(int fd)
{
    const HANDLE file = Win32::HandleOf(fd);
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return;
    OVERLAPPED at {};
    at.Offset = DWORD(quint64(size.QuadPart - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(size.QuadPart - 1) >> 32);
    char last = '\n';
    DWORD got = 0;
    if (ReadFile(file, &last, 1, &got, &at) && got == 1 && last != '\n') {
        DWORD put = 0;
        WriteFile(file, "\n", 1, &put, nullptr);
    }
}

void CloseDescriptor(int fd)
{
    Win32::CloseDescriptor(fd);
}
