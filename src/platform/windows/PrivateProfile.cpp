#include "platform/PrivateProfile.h"

#include "Win32.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

// The functions look a bare file name up in the Windows folder, so the path they get is always
// a full one.
std::wstring ProfilePath(const QString& hostPath)
{
    return Win32::Wide(QDir::toNativeSeparators(QFileInfo(hostPath).absoluteFilePath()));
}

// A file the functions create themselves is written in the ANSI code page, which has no room
// for a folder name in another script; a file that starts with the UTF-16 byte order mark is
// read and written in UTF-16 by them. Only a new file gets the mark: a file written before keeps
// its encoding.
bool CreateAsUnicode(const std::wstring& path)
{
    const HANDLE file = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
    DWORD written = 0;
    const bool wrote = WriteFile(file, kByteOrderMark, sizeof kByteOrderMark, &written, nullptr)
        && written == sizeof kByteOrderMark;
    CloseHandle(file);
    if (!wrote)
        DeleteFileW(path.c_str());
    return wrote;
}

} // namespace

std::optional<QString> ReadProfileValue(
    const QString& hostPath, const QString& section, const QString& key)
{
    // No value can hold a line break, so a default that is one tells a missing key from an
    // empty value.
    static const wchar_t kMissing[] = L"\n";
    const std::wstring path = ProfilePath(hostPath);
    const std::wstring wideSection = Win32::Wide(section);
    const std::wstring wideKey = Win32::Wide(key);
    std::vector<wchar_t> buffer(512);
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(),
            kMissing, buffer.data(), DWORD(buffer.size()), path.c_str());
        // A value that fills the buffer to its last character may have been cut short.
        if (length + 1 < buffer.size()) {
            const QString value = Win32::FromWide(buffer.data(), length);
            if (value == QLatin1String("\n"))
                return std::nullopt;
            return value;
        }
        buffer.resize(buffer.size() * 4);
    }
}

bool WriteProfileValue(
    const QString& hostPath, const QString& section, const QString& key, const QString& value)
{
    const std::wstring path = ProfilePath(hostPath);
    // A read-only file is never rewritten, even by an administrator whom the system would let.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    if (!CreateAsUnicode(path))
        return false;
    const bool written = WritePrivateProfileStringW(Win32::Wide(section).c_str(),
        Win32::Wide(key).c_str(), Win32::Wide(value).c_str(), path.c_str());
    // Hands what the system may still cache for the file to the disk.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
    return written;
}

QString ProfileFileSpelling(const QString& hostPath)
{
    return hostPath;
}
