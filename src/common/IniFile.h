#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A private-profile (INI) file, read and written through the profile functions of the platform
// (platform/PrivateProfile.h): section and key names without case, a new key appended at the end
// of its section (a new section at the end of the file), the file created by the first write, no
// copy kept in memory: every call reads or rewrites the file.
class TIniFile {
public:
    // Host path of the file. "Tidax.INI" and "Tidax.ini" in one folder are one file, as on
    // Windows: where the file system tells them apart, an existing file whose name differs only
    // in case is used.
    explicit TIniFile(const QString& hostPath);

    const QString& FileName() const { return fPath; }

    QString ReadString(
        const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; a missing key or a value that is not an
    // integer gives the default.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;

    // Throws TidaxError("Unable to write to <full path>") when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);

private:
    // Switches to an existing file whose name differs only in case, looked up at every call so
    // that two spellings opened before the file existed still end up in one file.
    void ResolveSpelling() const;

    mutable QString fPath;
};

// The integer reading of a profile value: optional sign, then decimal digits, or up to 32 bits of
// hexadecimal after "0x", "0X" or "$" (so "$FFFFFFFF" is -1); nothing when it is not an integer
// or does not fit in 32 bits.
std::optional<qint32> ParseProfileInteger(QStringView text);
