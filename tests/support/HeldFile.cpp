/*
 * Holds an existing file open for the object's lifetime: on Windows with no sharing allowed,
 * elsewhere as a read-only descriptor; IsHeld reports whether the open worked, and the destructor
 * closes it.
 */
#include "support/HeldFile.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

THeldFile::THeldFile(const QString& hostPath)
{
#ifdef _WIN32
    const HANDLE handle
        = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(hostPath).utf16()),
            GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    fHeld = handle != INVALID_HANDLE_VALUE;
    // On failure the handle is stored as null, so the destructor's check skips closing it.
    fHandle = fHeld ? handle : nullptr;
#else
    // O_CLOEXEC keeps the descriptor out of any child process.
    fFd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC);
    fHeld = fFd >= 0;
#endif
}

THeldFile::~THeldFile()
{
#ifdef _WIN32
    if (fHandle)
        CloseHandle(fHandle);
#else
    if (fFd >= 0)
        ::close(fFd);
#endif
}
