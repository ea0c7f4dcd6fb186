/*
 * Reads a registry export (.reg) file into keys found by their lower-cased, long-rooted path, each
 * holding its values by name in file order. Parse decodes the bytes by their byte-order mark and
 * checks the header line. It then walks the lines: a bracketed line opens or removes keys, and a
 * name=data line adds, replaces or deletes a value of the open key. Key paths and value names
 * match without case. OpenRegistryKey reads the file from a fixed place under the host's settings
 * folder and hands the lookup to OpenHostRegistryKey when no file is there.
 */
#include "platform/RegistryExport.h"

#include "platform/HostFolders.h"
#include "platform/RegularFile.h"
#include "platform/TidaxError.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The short root names that reg.exe accepts, for hand-written files.
QString NormalisedKeyPath(const QString& keyPath)
{
    // Trailing blanks and backslashes in any mix, so that a normalised path stays as it is.
    QString path = keyPath;
    qsizetype end = path.size();
    while (end > 0 && (path.at(end - 1).isSpace() || path.at(end - 1) == QLatin1Char('\\')))
        --end;
    path.truncate(end);
    path = path.trimmed();
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    // The root is the text before the first backslash, or the whole path when there is none.
    const QString root = slash < 0 ? path : path.left(slash);
    static const struct {
        const char* shortName;
        const char* longName;
    } roots[] = {
        {"HKLM", "HKEY_LOCAL_MACHINE"},
        {"HKCU", "HKEY_CURRENT_USER"},
        {"HKCR", "HKEY_CLASSES_ROOT"},
        {"HKU", "HKEY_USERS"},
        {"HKCC", "HKEY_CURRENT_CONFIG"},
    };
    // Only the root is swapped, so "hkcu\Software" becomes "HKEY_CURRENT_USER\Software" and the
    // rest keeps its case; a long or unknown root is left unchanged.
    for (const auto& r : roots) {
        if (root.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.longName) + path.mid(root.size());
    }
    return path;
}

// Keys are stored and looked up under this form, so "HKCU\Foo" and "hkey_current_user\foo\" name
// the same key.
QString KeyLookupName(const QString& keyPath)
{
    return NormalisedKeyPath(keyPath).toLower();
}

// A byte-order mark chooses UTF-16 little-endian, UTF-16 big-endian or UTF-8 and is then dropped;
// bytes without one are read as UTF-8.
QString DecodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

// Either letter case counts; -1 for any other character makes the callers reject the value.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads a quoted text starting at text[pos] == '"', with \\ and \" as escapes. Leaves pos after
// the closing quote; nothing when the quote is not closed.
std::optional<QString> ReadQuoted(const QString& text, qsizetype& pos)
{
    QString out;
    qsizetype i = pos + 1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return out;
        }
        // A backslash before any other character is kept as a plain character, so a path such as
        // "C:\Temp" survives unescaped.
        if (c == QLatin1Char('\\') && i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char('\\') || text.at(i + 1) == QLatin1Char('"'))) {
            out += text.at(i + 1);
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    // pos is left where it was, and the caller skips the line.
    return std::nullopt;
}

// "aa,bb, 0c" -> bytes; nothing when a byte is not one or two hex digits.
std::optional<QByteArray> ReadHexBytes(const QString& text)
{
    // Blanks are dropped anywhere, even inside a byte, so "a b,0c" reads as two bytes, 0xAB and
    // 0x0C.
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact += c;
    }
    QByteArray bytes;
    // Empty data is an empty value, not a failure.
    if (compact.isEmpty())
        return bytes;
    // One trailing comma is allowed; a second one leaves an empty token, and the value is
    // rejected.
    if (compact.endsWith(QLatin1Char(',')))
        compact.chop(1);
    // Each byte takes up to three characters, as in "aa,".
    bytes.reserve(compact.size() / 3 + 1);
    for (const QStringView token : QStringView(compact).split(QLatin1Char(','))) {
        if (token.isEmpty() || token.size() > 2)
            return std::nullopt;
        int value = 0;
        for (const QChar c : token) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        // At most two digits, so the value is never above 0xFF.
        bytes.append(char(value));
    }
    return bytes;
}

std::optional<quint32> ReadHexNumber(QStringView text)
{
    // At most eight digits, so the value fits in 32 bits: "ffffffff" is the largest.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

// Each code unit is written as two little-endian bytes, followed by a two-byte zero terminator:
// "ab" gives six bytes.
QByteArray Utf16WithTerminator(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

// The data part of a value line ("hex:..", "dword:..", "\"text\"", "hex(n):.."). Nothing when
// it cannot be read.
std::optional<TRegValue> ReadValueData(const QString& data)
{
    // A quoted string is REG_SZ text; the escapes are resolved by ReadQuoted.
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const std::optional<QString> text = ReadQuoted(data, pos);
        if (!text)
            return std::nullopt;
        return TRegValue {REG_SZ, Utf16WithTerminator(*text)};
    }
    const qsizetype colon = data.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    // The kind is trimmed and lower-cased, so "DWORD :" and "dword:" read alike.
    const QString kind = data.left(colon).trimmed().toLower();
    const QString rest = data.mid(colon + 1);
    if (kind == QLatin1String("dword")) {
        const std::optional<quint32> number = ReadHexNumber(QStringView(rest).trimmed());
        if (!number)
            return std::nullopt;
        // The number is stored little-endian: "dword:00000102" gives the bytes 02 01 00 00.
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((*number >> (8 * i)) & 0xFF);
        return TRegValue {REG_DWORD, bytes};
    }
    // Plain "hex:" is REG_BINARY; "hex(n):" takes n as a hex kind number, so "hex(2):" gives kind
    // 2.
    quint32 regKind = REG_BINARY;
    if (kind != QLatin1String("hex")) {
        if (!kind.startsWith(QLatin1String("hex(")) || !kind.endsWith(QLatin1Char(')')))
            return std::nullopt;
        const std::optional<quint32> number
            = ReadHexNumber(QStringView(kind).mid(4, kind.size() - 5).trimmed());
        if (!number)
            return std::nullopt;
        regKind = *number;
    }
    const std::optional<QByteArray> bytes = ReadHexBytes(rest);
    if (!bytes)
        return std::nullopt;
    return TRegValue {regKind, *bytes};
}

bool IsHexData(const QString& data)
{
    return data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive);
}

} // namespace

bool TRegistryKey::ValueExists(const QString& name) const
{
    // fNames and fValues are parallel lists: a name's value sits at the same index.
    for (const QString& n : fNames) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<TRegValue> TRegistryKey::Value(const QString& name) const
{
    for (qsizetype i = 0; i < fNames.size(); ++i) {
        if (fNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return fValues.at(i);
    }
    return std::nullopt;
}

QList<QString> TRegistryKey::ValueNames() const
{
    return fNames;
}

// A missing value gives nothing; a value of another kind, or one longer than maxBytes, throws with
// the key's path in the message.
std::optional<QByteArray> TRegistryKey::ReadBinaryData(
    const QString& name, qsizetype maxBytes) const
{
    const std::optional<TRegValue> value = Value(name);
    if (!value)
        return std::nullopt;
    if (value->Kind != REG_BINARY) {
        throw TidaxError(QStringLiteral("Invalid data type for '%1' under %2: the value must be "
                                        "raw bytes (hex:)")
                             .arg(name, fPath));
    }
    if (value->Data.size() > maxBytes) {
        throw TidaxError(QStringLiteral("Failed to get data for '%1' under %2: it holds %3 "
                                        "bytes, at most %4 are allowed")
                             .arg(name, fPath)
                             .arg(value->Data.size())
                             .arg(maxBytes));
    }
    return value->Data;
}

TRegistryExport TRegistryExport::Parse(const QByteArray& fileBytes)
{
    const QString text = DecodeFile(fileBytes);
    // Splitting on line feeds and then chopping one carriage return reads LF and CRLF files alike.
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }

    // Blank lines before the header are skipped.
    qsizetype i = 0;
    while (i < lines.size() && lines.at(i).trimmed().isEmpty())
        ++i;
    const QStringView header = i < lines.size() ? lines.at(i).trimmed() : QStringView();
    // Either header is accepted without case; anything else, even an empty file, throws.
    if (header.compare(QLatin1String("Windows Registry Editor Version 5.00"), Qt::CaseInsensitive)
            != 0
        && header.compare(QLatin1String("REGEDIT4"), Qt::CaseInsensitive) != 0) {
        throw TidaxError(QStringLiteral("Not a registry export file: the first line must be "
                                        "\"Windows Registry Editor Version 5.00\" or "
                                        "\"REGEDIT4\""));
    }
    ++i;

    TRegistryExport result;
    TRegistryKey* current = nullptr;
    for (; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed().toString();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            // Cleared first, so the values after a removal or unreadable section line are dropped
            // at the check below.
            current = nullptr;
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            // lastIndexOf gives -1 when there is no closing bracket; such a line is skipped.
            if (close < 1)
                continue;
            QString path = line.mid(1, close - 1);
            if (path.startsWith(QLatin1Char('-'))) {
                // A removal section: the key and everything below it are gone.
                const QString gone = KeyLookupName(path.mid(1));
                const QString below = gone + QLatin1Char('\\');
                // "[-HKCU\Foo]" drops "hkey_current_user\foo" and "...\foo\bar", but not
                // "...\foobar", because of the backslash in `below`.
                result.fKeys.removeIf([&](const QHash<QString, TRegistryKey>::iterator& it) {
                    return it.key() == gone || it.key().startsWith(below);
                });
                continue;
            }
            path = NormalisedKeyPath(path);
            if (path.isEmpty())
                continue;
            // A repeated section adds to the same key; fPath keeps the spelling of the first
            // section line that named it.
            TRegistryKey& key = result.fKeys[path.toLower()];
            if (key.fPath.isEmpty())
                key.fPath = path;
            current = &key;
            continue;
        }

        QString name;
        qsizetype pos = 0;
        // '@' is the default value, whose name is empty.
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> quoted = ReadQuoted(line, pos);
            if (!quoted)
                continue;
            name = *quoted;
        } else {
            continue;
        }
        // Blanks are allowed between the name and '='.
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            continue;
        QString data = line.mid(pos + 1).trimmed();

        // Long binary data runs over several lines, each but the last ending in a backslash.
        if (IsHexData(data)) {
            // Each trailing backslash is cut and the next line is joined on, trimmed; a backslash
            // on the file's last line is simply dropped.
            while (data.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                data.chop(1);
                ++i;
                data += lines.at(i).trimmed();
            }
            if (data.endsWith(QLatin1Char('\\')))
                data.chop(1);
        }
        // Continuation lines have already been consumed, so even without an open key they are not
        // read as lines of their own.
        if (!current)
            continue;

        const qsizetype existing = [&] {
            for (qsizetype k = 0; k < current->fNames.size(); ++k) {
                if (current->fNames.at(k).compare(name, Qt::CaseInsensitive) == 0)
                    return k;
            }
            return qsizetype(-1);
        }();
        // "-" deletes the value; deleting a value that is not there does nothing.
        if (data == QLatin1String("-")) {
            if (existing >= 0) {
                current->fNames.removeAt(existing);
                current->fValues.removeAt(existing);
            }
            continue;
        }
        // Data that cannot be read leaves any earlier value of that name in place.
        std::optional<TRegValue> value = ReadValueData(data);
        if (!value)
            continue;
        if (existing >= 0) {
            // A later line for the same name replaces the data and keeps the value's place in the
            // order.
            current->fValues[existing] = std::move(*value);
        } else {
            current->fNames.append(name);
            current->fValues.append(std::move(*value));
        }
    }
    return result;
}

std::optional<TRegistryKey> TRegistryExport::Key(const QString& keyPath) const
{
    // The lookup uses the same lower-cased, long-rooted form as Parse stores keys under.
    const auto it = fKeys.constFind(KeyLookupName(keyPath));
    if (it == fKeys.constEnd())
        return std::nullopt;
    return it.value();
}

// The paths come in the hash's order, not the file's.
QList<QString> TRegistryExport::KeyPaths() const
{
    QList<QString> paths;
    for (const TRegistryKey& key : fKeys)
        paths.append(key.fPath);
    return paths;
}

QString RegistryExportPath()
{
    return HostConfigHome() + QStringLiteral("/Tidax 2013/registry.reg");
}

std::optional<TRegistryKey> OpenRegistryKey(const QString& keyPath)
{
    const QString path = RegistryExportPath();
    // No file: the key cannot be opened. A file that is there but is not a readable regular
    // file (a FIFO would hang the read) is a broken setting the user must hear about.
    const TRegularFileRead file = ReadRegularFile(path);
    // Without a file, the lookup goes to the host's own registry.
    if (file.Status == TRegularFileRead::Missing)
        return OpenHostRegistryKey(keyPath);
    if (file.Status != TRegularFileRead::Read)
        throw TidaxError(file.Error);
    // A parse error is rethrown with the file's path in front, so the user can tell which file is
    // broken.
    try {
        return TRegistryExport::Parse(file.Bytes).Key(keyPath);
    } catch (const TidaxError& e) {
        throw TidaxError(path + QStringLiteral(": ") + e.Message());
    }
}
