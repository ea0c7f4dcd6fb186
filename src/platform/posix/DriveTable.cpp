#include "platform/DriveTable.h"

#include "platform/DriveText.h"
#include "platform/HostFolders.h"

#include "platform/MountTable.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// "/a/b/" and "/a/./b" both become "/a/b"; the root stays "/".
QString CleanHostFolder(const QString& folder)
{
    const QStringList segments = CleanSegments(folder);
    return segments.isEmpty() ? QStringLiteral("/") : u'/' + segments.join(u'/');
}

void Warn(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString DrivesFilePath()
{
    return HostConfigHome() + QStringLiteral("/Tidax 2013/drives.ini");
}

struct TDrivesEntry {
    QString Key;
    QString Value;
};

// A value as QSettings writes it: double quotes around text that needs them, backslash escapes,
// surrounding blanks dropped. An unquoted comma stays part of the folder name.
QString DrivesValue(QStringView raw)
{
    raw = raw.trimmed();
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[++i];
            switch (next.unicode()) {
            case u'n':
                value += u'\n';
                break;
            case u't':
                value += u'\t';
                break;
            case u'r':
                value += u'\r';
                break;
            default:
                value += next;
            }
            continue;
        }
        value += c;
    }
    return value;
}

// The entries of the [Drives] section in the order written, a letter given twice included: a
// QSettings reading would keep one of them without a word.
QList<TDrivesEntry> DrivesEntries(const QByteArray& bytes)
{
    QList<TDrivesEntry> entries;
    bool inDrives = false;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        const QStringView text = QStringView(line).trimmed();
        if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
            continue;
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            inDrives = close > 0
                && text.mid(1, close - 1).trimmed().compare(u"Drives", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        if (!inDrives || equals < 0)
            continue;
        entries.append({text.left(equals).trimmed().toString(), DrivesValue(text.mid(equals + 1))});
    }
    return entries;
}

// The type of the pseudo file system that holds folder, or nothing when it is on a real one.
std::optional<QString> PseudoFileSystemOf(const QString& folder)
{
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(folder).constData(), real))
        return std::nullopt;
    const std::shared_ptr<const TMountTable> mounts = TMountTable::Host();
    const TMountPoint* mount = mounts ? mounts->MountHolding(QByteArray(real)) : nullptr;
    if (!mount || ClassifyFileSystem(mount->FileSystem) != TMountKind::Pseudo)
        return std::nullopt;
    return mount->FileSystem;
}

} // namespace

TDriveTable::TDriveTable(QList<TDriveMapping> mappings)
{
    for (TDriveMapping& mapping : mappings) {
        if (!IsDriveLetter(mapping.Letter))
            continue;
        mapping.Letter = UpperLetter(mapping.Letter);
        mapping.HostFolder = CleanHostFolder(mapping.HostFolder);
        const bool taken = std::any_of(fMappings.cbegin(), fMappings.cend(),
            [&](const TDriveMapping& m) { return m.Letter == mapping.Letter; });
        if (!taken)
            fMappings.append(std::move(mapping));
    }
    std::sort(fMappings.begin(), fMappings.end(),
        [](const TDriveMapping& a, const TDriveMapping& b) { return a.Letter < b.Letter; });
}

TDriveTable TDriveTable::Default()
{
    QList<TDriveMapping> mappings {{QChar(u'C'), QStringLiteral("/")}};
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home.startsWith(u'/')) {
        const QString folder = CleanHostFolder(home);
        if (folder != QStringLiteral("/") && QFileInfo(folder).isDir())
            mappings.append({QChar(u'H'), folder});
    }
    return TDriveTable(std::move(mappings));
}

TDriveTable TDriveTable::Load()
{
    const QString path = DrivesFilePath();
    const QString prefix = QStringLiteral("Tidax 2013: drives.ini: ");
    const TRegularFileRead file = ReadRegularFile(path);
    if (file.Status == TRegularFileRead::Missing)
        return Default();
    if (file.Status != TRegularFileRead::Read) {
        Warn(prefix + file.Error + QStringLiteral("; the default drive table is used"));
        return Default();
    }

    QList<TDriveMapping> mappings;
    QList<QPair<dev_t, ino_t>> identities;
    QList<QChar> given;
    for (const TDrivesEntry& entry : DrivesEntries(file.Bytes)) {
        const QString& key = entry.Key;
        const QString& value = entry.Value;
        if (key.size() != 1 || !IsDriveLetter(key[0])) {
            Warn(prefix + QStringLiteral("\"%1\" is not a drive letter; entry left out").arg(key));
            continue;
        }
        // The first line of a letter decides, as a Windows profile reader takes the first key.
        const QChar letter = UpperLetter(key[0]);
        if (given.contains(letter)) {
            Warn(prefix + QStringLiteral("%1: is given twice; entry left out").arg(letter));
            continue;
        }
        given.append(letter);
        struct stat info { };
        if (!value.startsWith(u'/') || ::stat(QFile::encodeName(value).constData(), &info) != 0
            || !S_ISDIR(info.st_mode)) {
            Warn(prefix
                + QStringLiteral("%1: \"%2\" is not an absolute existing folder; entry left out")
                      .arg(letter)
                      .arg(value));
            continue;
        }
        // /proc, /sys, /dev and their kind show kernel state as files; cleaning them up is
        // meaningless at best.
        if (const std::optional<QString> pseudo = PseudoFileSystemOf(value)) {
            Warn(prefix
                + QStringLiteral("%1: \"%2\" lies on the pseudo file system %3; entry left out")
                      .arg(letter)
                      .arg(value, *pseudo));
            continue;
        }
        const QString folder = CleanHostFolder(value);
        // The same folder under two letters would count its files twice; a second name for it
        // (through a link) is the same folder.
        const QPair<dev_t, ino_t> identity {info.st_dev, info.st_ino};
        const auto same = std::find_if(mappings.cbegin(), mappings.cend(),
            [&](const TDriveMapping& m) { return m.HostFolder == folder; });
        if (same != mappings.cend() || identities.contains(identity)) {
            Warn(prefix
                + QStringLiteral("%1: \"%2\" is already mapped to another drive; entry left out")
                      .arg(letter)
                      .arg(value));
            continue;
        }
        mappings.append({letter, folder});
        identities.append(identity);
    }
    return TDriveTable(std::move(mappings));
}

std::optional<QString> TDriveTable::HostPathFor(const QString& windowsPath) const
{
    // Only "X:" and "X:\..." are full paths; "X:name" is relative to a current folder the
    // program does not keep.
    if (windowsPath.size() < 2 || !IsDriveLetter(windowsPath[0]) || windowsPath[1] != u':')
        return std::nullopt;
    if (windowsPath.size() > 2 && windowsPath[2] != u'\\' && windowsPath[2] != u'/')
        return std::nullopt;
    const std::optional<QString> folder = HostFolderOf(windowsPath[0]);
    if (!folder)
        return std::nullopt;
    // ".." stops at the drive root, so a path never leaves its drive.
    const QStringList segments = CleanSegments(QStringView(windowsPath).mid(2));
    if (segments.isEmpty())
        return *folder;
    const QString rest = segments.join(u'/');
    return *folder == QStringLiteral("/") ? u'/' + rest : *folder + u'/' + rest;
}

std::optional<QString> TDriveTable::WindowsPathFor(const QString& hostPath) const
{
    if (!hostPath.startsWith(u'/'))
        return std::nullopt;
    // A backslash inside a host name cannot be told from a separator in the Windows form.
    if (hostPath.contains(u'\\'))
        return std::nullopt;
    const QString path = CleanHostFolder(hostPath);
    const TDriveMapping* best = nullptr;
    for (const TDriveMapping& mapping : fMappings) {
        const QString& folder = mapping.HostFolder;
        const bool holds = folder == QStringLiteral("/") || path == folder
            || (path.startsWith(folder) && path[folder.size()] == u'/');
        if (holds && (!best || folder.size() > best->HostFolder.size()))
            best = &mapping;
    }
    if (!best)
        return std::nullopt;
    QString rest = best->HostFolder == QStringLiteral("/") ? path.mid(1)
                                                           : path.mid(best->HostFolder.size() + 1);
    rest.replace(u'/', u'\\');
    return QString(best->Letter) + QStringLiteral(":\\") + rest;
}
