/*
 * Reads and writes single INI values through the platform profile functions, resolving the file's
 * spelling again before each access. Integer reads parse the stored text with ParseProfileInteger;
 * integer writes store decimal text through WriteString. A failed write throws TidaxError naming
 * the absolute native path.
 */
#include "common/IniFile.h"

#include "platform/PrivateProfile.h"
#include "platform/TidaxError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The value of c as a digit of base 10 or 16, or -1 when it is none: '8' gives 8, and 'b' in base
// 16 gives 11.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

[[noreturn]] void ThrowUnableToWrite(const QString& path)
{
    throw TidaxError(QStringLiteral("Unable to write to %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

} // namespace

TIniFile::TIniFile(const QString& hostPath)
    : fPath(ProfileFileSpelling(hostPath))
{
}

void TIniFile::ResolveSpelling() const
{
    fPath = ProfileFileSpelling(fPath);
}

QString TIniFile::ReadString(
    const QString& section, const QString& key, const QString& defaultValue) const
{
    ResolveSpelling();
    return ReadProfileValue(fPath, section, key).value_or(defaultValue);
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    // The empty default parses as nothing, so a missing key also ends in defaultValue.
    const QString text = ReadString(section, key, QString());
    return ParseProfileInteger(text).value_or(defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    ResolveSpelling();
    // A line break inside the value would start a line of its own (a forged key or section);
    // only the first line is stored.
    QString storedValue = value;
    const qsizetype lineBreak = storedValue.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        storedValue.truncate(lineBreak);
    if (!WriteProfileValue(fPath, section, key, storedValue))
        ThrowUnableToWrite(fPath);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

std::optional<qint32> ParseProfileInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    // One sign may come before the base prefix: "-0x10" is read, while "0x-10" fails in the digit
    // loop.
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    } else if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the 64-bit magnitude stays far from overflow: at most
        // 0xFFFFFFFF * 16 + 15.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal spells the 32 bits themselves.
        const qint32 bits = static_cast<qint32>(static_cast<quint32>(magnitude));
        // Negation is done unsigned and wraps: "-0x1" gives -1, and "-$FFFFFFFF" gives 1.
        return negative ? static_cast<qint32>(0u - static_cast<quint32>(bits)) : bits;
    }
    if (negative) {
        // Decimal allows one more on the negative side: "-2147483648" parses, "2147483648" does
        // not.
        if (magnitude > 0x80000000ull)
            return std::nullopt;
        return static_cast<qint32>(-static_cast<qint64>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<qint32>(magnitude);
}
