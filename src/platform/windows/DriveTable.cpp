#include "platform/DriveTable.h"

#include "platform/DriveText.h"

#include <QStringList>

#include <windows.h>

#include <algorithm>
#include <mutex>

// On Windows the drive letters are the system's own: the default table maps every logical
// drive to its root, so a Windows path is its own host path. A table installed by a test maps
// letters to folders of its own, as on other hosts. Host paths are written with forward
// slashes ("C:/Temp/a.txt"), the form Qt and the layers above join names with.

namespace {

bool IsDrivePath(QStringView path)
{
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':'
        && (path.size() == 2 || path[2] == u'/' || path[2] == u'\\');
}

// "c:\a\.\b\" -> "C:/a/b"; a root stays "C:/". Empty for a text that is no drive path.
QString CleanHostFolder(const QString& folder)
{
    if (!IsDrivePath(folder))
        return QString();
    const QStringList segments = CleanSegments(QStringView(folder).mid(2));
    const QString root = QString(UpperLetter(folder[0])) + QStringLiteral(":/");
    return root + segments.join(u'/');
}

} // namespace

TDriveTable::TDriveTable(QList<TDriveMapping> mappings)
{
    for (TDriveMapping& mapping : mappings) {
        if (!IsDriveLetter(mapping.Letter))
            continue;
        mapping.Letter = UpperLetter(mapping.Letter);
        mapping.HostFolder = CleanHostFolder(mapping.HostFolder);
        if (mapping.HostFolder.isEmpty())
            continue;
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
    QList<TDriveMapping> mappings;
    const DWORD drives = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (drives & (1u << bit)) {
            const QChar letter(char16_t(u'A' + bit));
            mappings.append({letter, QString(letter) + QStringLiteral(":/")});
        }
    }
    return TDriveTable(std::move(mappings));
}

TDriveTable TDriveTable::Load()
{
    return Default();
}

std::optional<QString> TDriveTable::HostPathFor(const QString& windowsPath) const
{
    // "X:name" is relative to a current folder the program does not keep; a UNC path is on no
    // drive.
    if (!IsDrivePath(windowsPath))
        return std::nullopt;
    const std::optional<QString> folder = HostFolderOf(windowsPath[0]);
    if (!folder)
        return std::nullopt;
    const QStringList segments = CleanSegments(QStringView(windowsPath).mid(2));
    if (segments.isEmpty())
        return *folder;
    const QString rest = segments.join(u'/');
    return folder->endsWith(u'/') ? *folder + rest : *folder + u'/' + rest;
}

std::optional<QString> TDriveTable::WindowsPathFor(const QString& hostPath) const
{
    if (!IsDrivePath(hostPath))
        return std::nullopt;
    const QString path = CleanHostFolder(hostPath);
    const TDriveMapping* best = nullptr;
    for (const TDriveMapping& mapping : fMappings) {
        const QString& folder = mapping.HostFolder;
        const bool root = folder.endsWith(u'/');
        const bool holds = root
            ? path.startsWith(folder, Qt::CaseInsensitive)
            : (path.compare(folder, Qt::CaseInsensitive) == 0
                || (path.startsWith(folder, Qt::CaseInsensitive) && path[folder.size()] == u'/'));
        if (holds && (!best || folder.size() > best->HostFolder.size()))
            best = &mapping;
    }
    if (!best)
        return std::nullopt;
    const QString& folder = best->HostFolder;
    QString rest = folder.endsWith(u'/') ? path.mid(folder.size()) : path.mid(folder.size() + 1);
    rest.replace(u'/', u'\\');
    return QString(best->Letter) + QStringLiteral(":\\") + rest;
}
