#include "platform/PrivateProfile.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace {

struct TProfileText {
    QStringList Lines;
    bool CrLf = false; // keeps the line ends the file already uses
};

// Nothing when the file exists but cannot be read: a write must then fail rather than replace
// the sections it could not see.
std::optional<TProfileText> ReadProfile(const QString& path)
{
    TProfileText text;
    // Something that is not a regular file reads as unreadable, so that a FIFO never hangs a
    // read and a write never replaces it.
    const TRegularFileRead file = ReadRegularFile(path);
    if (file.Status == TRegularFileRead::Missing)
        return text;
    if (file.Status != TRegularFileRead::Read)
        return std::nullopt;
    const QString all = QString::fromUtf8(file.Bytes);
    text.CrLf = all.contains(QLatin1String("\r\n"));
    text.Lines = all.split(QLatin1Char('\n'));
    if (!text.Lines.isEmpty() && text.Lines.constLast().isEmpty())
        text.Lines.removeLast();
    for (QString& line : text.Lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return text;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<QStringView> SectionNameOf(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

bool IsComment(QStringView line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// The key of a "key=value" line, or nothing for a section, comment or line without "=".
std::optional<QStringView> KeyOf(QStringView line)
{
    if (IsComment(line) || SectionNameOf(line))
        return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return line.left(equals).trimmed();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first line after the header of the section, and one past its last line.
struct TSectionRange {
    qsizetype Begin = -1;
    qsizetype End = -1;
};

std::optional<TSectionRange> FindSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QStringView> name = SectionNameOf(lines.at(i));
        if (!name || !SameName(*name, section))
            continue;
        TSectionRange range {i + 1, lines.size()};
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (SectionNameOf(lines.at(j))) {
                range.End = j;
                break;
            }
        }
        return range;
    }
    return std::nullopt;
}

qsizetype FindKey(const QStringList& lines, TSectionRange range, const QString& key)
{
    for (qsizetype i = range.Begin; i < range.End; ++i) {
        const std::optional<QStringView> name = KeyOf(lines.at(i));
        if (name && SameName(*name, key))
            return i;
    }
    return -1;
}

// Value text as the profile functions hand it back: trimmed, one pair of enclosing quotes removed.
QString ValueOf(const QString& line)
{
    QStringView value = QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2
        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

} // namespace

std::optional<QString> ReadProfileValue(
    const QString& hostPath, const QString& section, const QString& key)
{
    const std::optional<TProfileText> text = ReadProfile(hostPath);
    if (!text)
        return std::nullopt;
    const std::optional<TSectionRange> range = FindSection(text->Lines, section);
    if (!range)
        return std::nullopt;
    const qsizetype line = FindKey(text->Lines, *range, key);
    if (line < 0)
        return std::nullopt;
    return ValueOf(text->Lines.at(line));
}

bool WriteProfileValue(
    const QString& hostPath, const QString& section, const QString& key, const QString& value)
{
    const QFileInfo info(hostPath);
    // A file without owner write permission is read-only, and a read-only file is never
    // rewritten, even by a user whose rights would allow replacing it.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return false;
    std::optional<TProfileText> text = ReadProfile(hostPath);
    if (!text)
        return false;

    QStringList& lines = text->Lines;
    const std::optional<TSectionRange> range = FindSection(lines, section);
    if (!range) {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(key + QLatin1Char('=') + value);
    } else {
        const qsizetype existing = FindKey(lines, *range, key);
        if (existing >= 0) {
            const QString& old = lines.at(existing);
            lines[existing]
                = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        } else {
            // After the section's last line that is not blank, so the blank line that parts it
            // from the next section stays where it is.
            qsizetype insertAt = range->Begin;
            for (qsizetype i = range->Begin; i < range->End; ++i) {
                if (!lines.at(i).trimmed().isEmpty())
                    insertAt = i + 1;
            }
            lines.insert(insertAt, key + QLatin1Char('=') + value);
        }
    }

    const QString lineEnd = text->CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QByteArray bytes = (lines.join(lineEnd) + lineEnd).toUtf8();
    // Written beside the file and renamed over it, so a full disk or a crash never leaves half a
    // settings file; where the folder refuses new files the file is written in place.
    QSaveFile file(hostPath);
    file.setDirectWriteFallback(true);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString ProfileFileSpelling(const QString& hostPath)
{
    const QFileInfo info(hostPath);
    if (info.exists() || info.isSymLink())
        return hostPath;
    const QDir folder(info.absolutePath());
    const QStringList names
        = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (SameName(name, info.fileName()))
            return folder.filePath(name);
    }
    return hostPath;
}
