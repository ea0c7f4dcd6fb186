#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Value kinds as the registry numbers them (the n of "hex(n):").
enum TRegKind : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// One registry value: its kind and its bytes as the registry would hand them out (strings in
// UTF-16LE with their terminating zero, a DWORD as four little-endian bytes).
struct TRegValue {
    quint32 Kind = REG_NONE;
    QByteArray Data;
};

// One opened key of the stand-in registry, with the values the export file gives it.
class TRegistryKey {
public:
    TRegistryKey() = default;

    const QString& Path() const { return fPath; }
    // Value names compare without case, as in the registry; "" is the default value ("@").
    bool ValueExists(const QString& name) const;
    std::optional<TRegValue> Value(const QString& name) const;
    QList<QString> ValueNames() const;

    // The raw bytes of a value, or nothing when the key has no such value. Throws TidaxError
    // when the value is not of the raw-bytes kind (REG_BINARY) or holds more than maxBytes.
    std::optional<QByteArray> ReadBinaryData(const QString& name, qsizetype maxBytes) const;

private:
    friend class TRegistryExport;
    QString fPath;
    QList<QString> fNames;
    QList<TRegValue> fValues;
};

// The contents of a file in the registry editor's export format: "Windows Registry Editor
// Version 5.00" (UTF-16LE with a byte-order mark, or UTF-8) or "REGEDIT4", [key] sections and
// "name"=data lines. Lines that cannot be read are passed over; input of any shape is safe.
class TRegistryExport {
public:
    // Throws TidaxError when the text does not begin with one of the two headers.
    static TRegistryExport Parse(const QByteArray& fileBytes);

    // Key paths compare without case; "HKLM\..." stands for "HKEY_LOCAL_MACHINE\...".
    std::optional<TRegistryKey> Key(const QString& keyPath) const;
    QList<QString> KeyPaths() const;

private:
    QHash<QString, TRegistryKey> fKeys; // by normalised path
};

// "$XDG_CONFIG_HOME/Tidax 2013/registry.reg", the file that stands in for the registry.
QString RegistryExportPath();

// Whether the host has a registry of its own, read when no export file stands in for it:
// Windows has one; elsewhere the export file is the only registry.
#ifdef _WIN32
constexpr bool HostHasRegistry()
{
    return true;
}
// Opens a key of the system's registry ("HKEY_LOCAL_MACHINE\..."); nothing when it cannot be
// opened.
std::optional<TRegistryKey> OpenHostRegistryKey(const QString& keyPath);
#else
constexpr bool HostHasRegistry()
{
    return false;
}
inline std::optional<TRegistryKey> OpenHostRegistryKey(const QString&)
{
    return std::nullopt;
}
#endif

// Opens a key of the stand-in registry for reading. Nothing when the file is missing (on a host
// with a registry of its own, that registry answers then) or does not hold the key: the key
// cannot be opened. Throws TidaxError, naming the file, when it is not a
// readable regular file or not a registry export.
std::optional<TRegistryKey> OpenRegistryKey(const QString& keyPath);
