#pragma once

// What the Windows units share: the conversions between the program's host paths (a Windows path
// with forward slashes, "C:/Users/ann", held as UTF-8 bytes where a header wants bytes) and the
// wide paths the system takes, and folder handles held as C runtime descriptors, which is what
// the platform headers call a descriptor.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <windows.h>

#include <string>

namespace Win32 {

// "C:/a/b" or "C:\a\b" -> L"\\?\C:\a\b": the long form, so that no length limit and no
// trimming of trailing dots or spaces applies; a relative text is only turned round.
std::wstring WidePath(const QString& hostPath);
inline std::wstring WidePath(const QByteArray& hostPath)
{
    return WidePath(QString::fromUtf8(hostPath));
}
inline std::wstring Wide(const QString& text)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(text.utf16()), size_t(text.size()));
}
inline QString FromWide(const wchar_t* text, qsizetype length = -1)
{
    return QString::fromWCharArray(text, length);
}
// A name as the platform headers hold it: UTF-8.
inline QByteArray NameBytes(const wchar_t* text, qsizetype length)
{
    return FromWide(text, length).toUtf8();
}
inline std::wstring WideName(const QByteArray& name)
{
    return Wide(QString::fromUtf8(name));
}

// A folder handle as a descriptor of the C runtime, closed with _close; -1 when it cannot be
// made (the handle is closed then).
int DescriptorOf(HANDLE handle);
HANDLE HandleOf(int descriptor);
int DuplicateDescriptor(int descriptor);
void CloseDescriptor(int descriptor);

// Opens a folder by path, never through a reparse point at its last name when noReparse.
HANDLE OpenFolderByPath(const std::wstring& widePath, bool noReparse, DWORD* error);

// Opens `name`, a single name, inside the open folder: NtCreateFile with the folder as root, so
// no path is resolved again. `options` are NtCreateFile's (FILE_DIRECTORY_FILE, ...);
// FILE_OPEN_REPARSE_POINT and synchronous access are always added. INVALID_HANDLE_VALUE with
// the Windows error.
HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
    ULONG disposition, ULONG options, DWORD* error);

// The volume serial and the file index: the identity the headers call device and inode.
struct TIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    quint32 Attributes = 0;
    qint64 Size = 0;
    qint64 LastWrite = 0; // 100 ns ticks since 1601
    bool IsFolder() const
    {
        return (Attributes & FILE_ATTRIBUTE_DIRECTORY)
            && !(Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
};
bool IdentityOfHandle(HANDLE handle, TIdentity* identity, DWORD* error = nullptr);

// Windows' "file not found" and "path not found" both mean the name is not there.
inline DWORD NormalError(DWORD error)
{
    return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
}

inline qint64 FileTimeTicks(const FILETIME& time)
{
    return qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace Win32
