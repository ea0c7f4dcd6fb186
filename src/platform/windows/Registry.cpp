#include "platform/RegistryExport.h"

#include "platform/TidaxError.h"

#include "Win32.h"

#include <vector>

// The registry is read as the registry editor would export the key: its values written out in
// the export format and read back by the same reader the export file goes through, so a key
// read from Windows and one read from a file answer alike.

namespace {

struct THive {
    const wchar_t* Name;
    HKEY Key;
};

const THive kHives[] = {
    {L"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
    {L"HKLM\\", HKEY_LOCAL_MACHINE},
    {L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
    {L"HKCU\\", HKEY_CURRENT_USER},
};

QString Quoted(const QString& name)
{
    QString text = name;
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

} // namespace

std::optional<TRegistryKey> OpenHostRegistryKey(const QString& keyPath)
{
    const std::wstring path = Win32::Wide(keyPath);
    HKEY hive = nullptr;
    std::wstring subKey;
    for (const THive& candidate : kHives) {
        const std::wstring prefix(candidate.Name);
        if (path.size() > prefix.size()
            && CompareStringOrdinal(
                   path.c_str(), int(prefix.size()), prefix.c_str(), int(prefix.size()), TRUE)
                == CSTR_EQUAL) {
            hive = candidate.Key;
            subKey = path.substr(prefix.size());
            break;
        }
    }
    if (!hive)
        return std::nullopt;
    // Opened for full access, as the program always has: where that is not granted the key
    // counts as one that cannot be opened.
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, subKey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return std::nullopt;
    QString text
        = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n").arg(keyPath);
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(64 * 1024);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = DWORD(name.size());
        DWORD dataLength = DWORD(data.size());
        DWORD kind = 0;
        const LSTATUS status = RegEnumValueW(
            key, index, name.data(), &nameLength, nullptr, &kind, data.data(), &dataLength);
        if (status == ERROR_MORE_DATA) {
            data.resize(data.size() * 4);
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        const QString valueName = Win32::FromWide(name.data(), qsizetype(nameLength));
        QString line = valueName.isEmpty() ? QStringLiteral("@") : Quoted(valueName);
        line += QStringLiteral("=hex(%1):").arg(kind, 0, 16);
        for (DWORD i = 0; i < dataLength; ++i) {
            if (i)
                line += u',';
            line += QStringLiteral("%1").arg(uint(data[i]), 2, 16, QLatin1Char('0'));
        }
        text += line + QStringLiteral("\r\n");
    }
    RegCloseKey(key);
    try {
        return TRegistryExport::Parse(text.toUtf8()).Key(keyPath);
    } catch (const TidaxError&) {
        return std::nullopt;
    }
}
