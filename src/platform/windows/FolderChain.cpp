#include "platform/FolderChain.h"

#include "Win32.h"

namespace {

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE
    | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | FILE_READ_ATTRIBUTES;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

TFolderChain::~TFolderChain()
{
    for (const int fd : fFds)
        Win32::CloseDescriptor(fd);
}

int TFolderChain::Open(const QByteArray& root, const QList<QByteArray>& names, bool create)
{
    DWORD code = 0;
    const HANDLE first = Win32::OpenFolderByPath(Win32::WidePath(root), false, &code);
    if (first == INVALID_HANDLE_VALUE)
        return int(code);
    const int firstFd = Win32::DescriptorOf(first);
    if (firstFd < 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    fFds.push_back(firstFd);
    for (const QByteArray& name : names) {
        if (name == "." || name == "..")
            return ERROR_INVALID_NAME;
        // FILE_OPEN_IF (3) makes the folder when missing, FILE_OPEN (1) only opens it;
        // FILE_DIRECTORY_FILE (1) refuses a file of that name.
        const HANDLE next = Win32::OpenRelative(Win32::HandleOf(fFds.back()), Win32::WideName(name),
            kFolderAccess | DELETE, kShareAll, create ? 3 : 1, 1, &code);
        if (next == INVALID_HANDLE_VALUE)
            return int(code == ERROR_DIRECTORY ? ERROR_CANT_ACCESS_FILE : code);
        Win32::TIdentity self;
        if (!Win32::IdentityOfHandle(next, &self) || !self.IsFolder()) {
            CloseHandle(next);
            return ERROR_CANT_ACCESS_FILE;
        }
        const int fd = Win32::DescriptorOf(next);
        if (fd < 0)
            return ERROR_TOO_MANY_OPEN_FILES;
        fFds.push_back(fd);
        fNames.push_back(name);
    }
    fComplete = true;
    return 0;
}

void TFolderChain::RemoveEmpty(qsizetype keep)
{
    // Each folder is held open with delete access: marked for deletion, it goes when its last
    // handle closes, and Windows refuses the mark for a folder that is not empty.
    for (qsizetype level = qsizetype(fNames.size()) - 1; level >= keep; --level) {
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        const int fd = fFds[size_t(level) + 1];
        if (!SetFileInformationByHandle(
                Win32::HandleOf(fd), FileDispositionInfo, &disposition, sizeof disposition))
            return;
        Win32::CloseDescriptor(fd);
        fFds[size_t(level) + 1] = -1;
    }
}
