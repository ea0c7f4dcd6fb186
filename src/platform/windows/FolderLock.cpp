#include "platform/FolderLock.h"

#include "platform/FileOperations.h"

#include "Win32.h"

#include <QDir>

#include <map>
#include <mutex>
#include <set>

// Each kind of lock of a data folder is a named mutex whose name comes from the folder's
// identity, so every spelling of the folder names one lock. Windows gives up a mutex whose
// holder ended (abandoned), so a lock of a dead process never blocks. A mutex may be taken
// again by the thread that holds it; the names held in this process are kept here, so two
// holders inside one process exclude each other as two processes do. The lock file is still
// made, so the folder looks as it does elsewhere and a folder that refuses files is told.

namespace {

struct THeld {
    HANDLE Mutex = nullptr;
    std::wstring Name;
};

std::mutex gLock;
std::map<int, THeld> gHeld;
std::set<std::wstring> gHeldNames;
int gNextSlot = 0;

} // namespace

TFolderLock::TFolderLock(int fd)
    : fFd(fd)
{
}

TFolderLock::~TFolderLock()
{
    std::lock_guard guard(gLock);
    const auto it = gHeld.find(fFd);
    if (it == gHeld.end())
        return;
    // Released only by the thread that took it; from another thread the mutex stays owned until
    // that thread ends, and then counts as abandoned, which frees it all the same.
    ReleaseMutex(it->second.Mutex);
    CloseHandle(it->second.Mutex);
    gHeldNames.erase(it->second.Name);
    gHeld.erase(it);
}

TFolderLock::TAttempt TFolderLock::Take(const QString& folder, TKind kind)
{
    TAttempt attempt;
    const QString path = QDir(folder).filePath(FileName());
    const auto failed = [&](const QString& reason) {
        attempt.Error = QStringLiteral("The lock file \"%1\" cannot be used. %2")
                            .arg(QDir::toNativeSeparators(path), reason);
        return std::move(attempt);
    };
    const HANDLE file = CreateFileW(Win32::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(SysErrorMessage(int(GetLastError())));
    Win32::TIdentity identity;
    const bool known = Win32::IdentityOfHandle(file, &identity);
    CloseHandle(file);
    if (!known || (identity.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return failed(QStringLiteral("It is not a regular file"));
    const HANDLE folderHandle = Win32::OpenFolderByPath(Win32::WidePath(folder), false, nullptr);
    Win32::TIdentity self;
    if (folderHandle == INVALID_HANDLE_VALUE || !Win32::IdentityOfHandle(folderHandle, &self)) {
        if (folderHandle != INVALID_HANDLE_VALUE)
            CloseHandle(folderHandle);
        return failed(SysErrorMessage(ERROR_PATH_NOT_FOUND));
    }
    CloseHandle(folderHandle);
    const std::wstring name = Win32::Wide(
        QStringLiteral("Local\\Tidax 2013 %1 %2-%3")
            .arg(kind == TKind::CleanupRun ? QStringLiteral("run") : QStringLiteral("program"))
            .arg(self.Device, 8, 16, QLatin1Char('0'))
            .arg(self.Inode, 16, 16, QLatin1Char('0')));
    std::lock_guard guard(gLock);
    if (gHeldNames.count(name)) {
        attempt.Busy = true;
        return attempt;
    }
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return failed(SysErrorMessage(int(GetLastError())));
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        attempt.Busy = true;
        return attempt;
    }
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        const DWORD code = GetLastError();
        CloseHandle(mutex);
        return failed(SysErrorMessage(int(code)));
    }
    const int slot = gNextSlot++;
    gHeld[slot] = {mutex, name};
    gHeldNames.insert(name);
    attempt.Lock.reset(new TFolderLock(slot));
    return attempt;
}
