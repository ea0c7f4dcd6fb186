/*
 * Counts what the current process holds at the moment: open handles or descriptors, and threads
 * that carry a given name. It also reads the device and inode identity behind a descriptor, so a
 * test can compare counts taken before and after a piece of work. On Linux the answers come from
 * /proc/self and fstat. On Windows they come from ntdll's system handle table with NtQueryObject,
 * a Toolhelp thread snapshot with GetThreadDescription, and GetFileInformationByHandle, with each
 * dynamically found entry point kept in a function-local static after its first lookup. The
 * functions share no other state and need no order of calls.
 */
#include "support/ProcessCensus.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <vector>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

// A row of the system's handle table (SystemExtendedHandleInformation).
struct THandleRow {
    // Rows must match the system's layout field for field, because OwnHandles steps through the
    // table by the size of this struct; only Process and Handle are read.
    void* Object;
    ULONG_PTR Process;
    ULONG_PTR Handle;
    ULONG Access;
    USHORT BackTrace;
    USHORT ObjectType;
    ULONG Attributes;
    ULONG Reserved;
};

// Looks a function up by name in ntdll.dll, which every Windows process has loaded, and casts it
// through void* to the wanted pointer type; callers keep the result in a static so the lookup
// happens once.
template <typename TFunction> TFunction NtdllFunction(const char* name)
{
    return reinterpret_cast<TFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// This process's handles, from the system's handle table: Wine counts none of them in
// GetProcessHandleCount.
std::vector<HANDLE> OwnHandles()
{
    using TQuery = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    static const auto query = NtdllFunction<TQuery>("NtQuerySystemInformation");
    constexpr ULONG ExtendedHandleInformation = 0x40;
    constexpr LONG LengthMismatch = LONG(0xC0000004);
    std::vector<char> table(1 << 16);
    for (ULONG needed = 0;;) {
        const LONG status
            = query(ExtendedHandleInformation, table.data(), ULONG(table.size()), &needed);
        if (status == LengthMismatch) {
            // Grows to twice the current size or to the reported need plus 4096, whichever is
            // larger, then asks again; e.g. 65536 bytes with 200000 needed becomes 204096.
            table.resize(std::max<size_t>(table.size() * 2, needed + 4096));
            continue;
        }
        // Any other failure gives an empty list, so OpenHandles then counts zero.
        if (status < 0)
            return {};
        break;
    }
    // The table begins with the row count and one more pointer-sized field; the rows start after
    // those two.
    const auto count = *reinterpret_cast<const ULONG_PTR*>(table.data());
    const auto* rows = reinterpret_cast<const THandleRow*>(table.data() + 2 * sizeof(ULONG_PTR));
    std::vector<HANDLE> own;
    for (ULONG_PTR row = 0; row < count; ++row) {
        // The table holds the handles of every process on the system; only rows owned by this
        // process are kept.
        if (rows[row].Process == GetCurrentProcessId())
            own.push_back(HANDLE(rows[row].Handle));
    }
    return own;
}

QString TypeOfHandle(HANDLE handle)
{
    using TQueryObject = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    static const auto query = NtdllFunction<TQueryObject>("NtQueryObject");
    constexpr ULONG ObjectTypeInformation = 2;
    // The call writes a UNICODE_STRING header followed by its text, so the buffer is aligned for
    // the pointer inside it; a failing call gives an empty type, which OpenHandles counts as
    // neither File nor Thread.
    alignas(8) char buffer[1024] = {};
    ULONG size = 0;
    if (query(handle, ObjectTypeInformation, buffer, sizeof buffer, &size) < 0)
        return {};
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
    // Length is in bytes, so it is halved to give the count of UTF-16 units.
    return QString::fromWCharArray(name->Buffer, name->Length / 2);
}

} // namespace

int OpenHandles()
{
    // Left out: events and semaphores, which the system makes the first time two threads contend
    // for a lock and keeps as long as the lock, and handles of the calling thread itself, which
    // the thread library opens the first time it meets a thread it did not start.
    int held = 0;
    for (const HANDLE handle : OwnHandles()) {
        const QString type = TypeOfHandle(handle);
        // Only File and Thread handles count, and a Thread handle is skipped when its thread id is
        // the caller's own.
        if (type == QLatin1String("File"))
            ++held;
        else if (type == QLatin1String("Thread") && GetThreadId(handle) != GetCurrentThreadId())
            ++held;
    }
    return held;
}

int ThreadsNamed(const char* name)
{
    // Windows keeps thread names from Windows 10 1607 on; older systems name no thread.
    using TGetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Found at run time so that the binary still loads where kernel32 lacks the function; in that
    // case the count is zero.
    static const auto getDescription = reinterpret_cast<TGetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    // The snapshot lists the threads of every process; the loop keeps only those owned by this
    // one.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (!getDescription || snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const QString wanted = QString::fromUtf8(name);
    int named = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    for (bool more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        // Limited query rights are enough to read the description; a thread that ended after the
        // snapshot fails to open and is skipped.
        const HANDLE thread
            = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        PWSTR description = nullptr;
        if (SUCCEEDED(getDescription(thread, &description)) && description) {
            if (QString::fromWCharArray(description) == wanted)
                ++named;
            // The system allocates the description, and it is released with LocalFree.
            LocalFree(description);
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return named;
}

bool HeldFolderIdentity(int fd, quint64* device, quint64* inode)
{
    // The identity is the volume serial and the 64-bit file index joined from its halves, e.g.
    // high 1 and low 5 give 0x100000005.
    BY_HANDLE_FILE_INFORMATION info;
    // _get_osfhandle turns the C runtime descriptor into the Windows handle it wraps.
    if (!GetFileInformationByHandle(HANDLE(_get_osfhandle(fd)), &info))
        return false;
    *device = info.dwVolumeSerialNumber;
    *inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

#else

int OpenHandles()
{
    // Each entry under /proc/self/fd is one open descriptor of this process.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

int ThreadsNamed(const char* name)
{
    int named = 0;
    // Each thread has a folder under /proc/self/task whose comm file holds its name and a newline,
    // which is why the text is trimmed before it is compared.
    for (const QString& task :
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++named;
    }
    return named;
}

bool HeldFolderIdentity(int fd, quint64* device, quint64* inode)
{
    struct stat folder;
    // Reports the device and inode the descriptor holds, whatever path now leads there.
    if (::fstat(fd, &folder) != 0)
        return false;
    *device = quint64(folder.st_dev);
    *inode = quint64(folder.st_ino);
    return true;
}

#endif
