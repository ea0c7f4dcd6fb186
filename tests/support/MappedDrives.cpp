/*
 * Backs drive letters with temporary host folders by installing a TDriveTable for the fixture's
 * lifetime, and creates folders, sized and time-stamped files and symbolic links on them from
 * Windows paths. Every helper converts the path through the current table with HostPath, so a path
 * on an unmapped drive fails the test and yields an empty host path. The table in use at
 * construction is saved and reinstalled by the destructor.
 */
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

MappedDrives::MappedDrives(std::initializer_list<char> letters)
    : fPrevious(TDriveTable::Current())
{
    QList<TDriveMapping> mappings;
    for (char letter : letters) {
        // Upper-cased so 'c' and 'C' map to one folder and one key.
        const QChar upper = QChar(char16_t(letter)).toUpper();
        auto folder = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/drive-%1-XXXXXX").arg(upper));
        if (!folder->isValid())
            ADD_FAILURE() << "cannot create a folder for drive " << letter;
        mappings.append({upper, folder->path()});
        // The map owns each folder; members are destroyed after the destructor body, so the old
        // table is back before the folders are removed.
        fFolders[upper.unicode()] = std::move(folder);
    }
    TDriveTable::SetCurrent(TDriveTable(mappings));
}

MappedDrives::~MappedDrives()
{
    TDriveTable::SetCurrent(fPrevious);
}

QString MappedDrives::HostFolder(QChar letter) const
{
    // Looked up in upper case; a letter not mapped gives an empty string.
    const auto found = fFolders.find(letter.toUpper().unicode());
    return found == fFolders.end() ? QString() : found->second->path();
}

QString MappedDrives::HostPath(const QString& windowsPath) const
{
    // No value for a path off every mapped drive, which then yields an empty string.
    const std::optional<QString> host = TDriveTable::Current().HostPathFor(windowsPath);
    if (!host)
        ADD_FAILURE() << "not a path on a mapped drive: " << windowsPath.toStdString();
    return host.value_or(QString());
}

QString MappedDrives::MakeFolder(const QString& windowsPath) const
{
    const QString host = HostPath(windowsPath);
    if (host.isEmpty() || !QDir().mkpath(host))
        ADD_FAILURE() << "cannot create folder " << windowsPath.toStdString();
    return host;
}

QString MappedDrives::MakeFile(
    const QString& windowsPath, qint64 size, const QDateTime& lastWrite) const
{
    const QString host = HostPath(windowsPath);
    if (host.isEmpty())
        return host;
    QDir().mkpath(QFileInfo(host).path());
    QFile file(host);
    // Resizing a new empty file to `size` gives it that many bytes without writing them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size)) {
        ADD_FAILURE() << "cannot create file " << windowsPath.toStdString();
        return host;
    }
    file.close();
#ifdef _WIN32
    if (lastWrite.isValid()) {
        QFile stamped(host);
        if (!stamped.open(QIODevice::ReadWrite)
            || !stamped.setFileTime(lastWrite, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "cannot set the time of " << windowsPath.toStdString();
    }
#else
    if (lastWrite.isValid()) {
        const qint64 ms = lastWrite.toMSecsSinceEpoch();
        struct timespec times[2];
        // Rounds toward negative infinity so nanoseconds stay non-negative: ms = -1500 gives
        // seconds = -2 and nanoseconds 500000000.
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        times[0].tv_sec = times[1].tv_sec = seconds;
        // Access and modification times both get the same value.
        times[0].tv_nsec = times[1].tv_nsec = (ms - seconds * 1000) * 1000000;
        if (::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0) != 0)
            ADD_FAILURE() << "cannot set the time of " << windowsPath.toStdString();
    }
#endif
    return host;
}

QString MappedDrives::MakeSymlink(const QString& windowsPath, const QString& target) const
{
    const QString host = HostPath(windowsPath);
    if (host.isEmpty())
        return host;
    QDir().mkpath(QFileInfo(host).path());
#ifdef _WIN32
    // A link to a folder is a folder link on Windows; the target text keeps its own form.
    QString text = target;
    text.replace(u'/', u'\\');
    // The target is resolved from the link's own folder to decide whether it needs the folder
    // flag.
    const bool folder = QFileInfo(QDir(QFileInfo(host).path()).filePath(target)).isDir();
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)
        | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Reported success is checked against the file system too, since the link must really exist.
    if (!CreateSymbolicLinkW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(host).utf16()),
            reinterpret_cast<const wchar_t*>(text.utf16()), flags)
        || !QFileInfo(host).isSymLink())
        ADD_FAILURE() << "cannot create link " << windowsPath.toStdString();
#else
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(host).constData()) != 0)
        ADD_FAILURE() << "cannot create link " << windowsPath.toStdString();
#endif
    return host;
}

bool MappedDrives::SymlinksCanBeMade()
{
    // Probed once per process and cached.
    static const bool made = [] {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("link"));
#ifdef _WIN32
        // The result is ignored here; the isSymLink check below decides.
        CreateSymbolicLinkW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()), L"target",
            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
#else
        if (::symlink("target", QFile::encodeName(link).constData()) != 0)
            return false;
#endif
        return QFileInfo(link).isSymLink();
    }();
    return made;
}
