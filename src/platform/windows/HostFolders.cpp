/*
 * Finds the host's standard folders (local application data, configuration, temporary files, the
 * Windows folder, the internet cache and the roaming Firefox root) as cleaned paths with forward
 * slashes. Each returns an empty string when the system call fails or the path does not fit its
 * buffer, and the configuration home is the data home.
 */
#include "platform/HostFolders.h"

#include <QDir>

#include <windows.h>

#include <shlobj.h>

namespace {

QString ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path)));
}

} // namespace

QString HostDataHome()
{
    // Windows gives every process LOCALAPPDATA from the user's profile; honouring it, as the
    // Linux side honours XDG_DATA_HOME, lets a caller point the program at another data folder.
    const QString fromEnvironment = qEnvironmentVariable("LOCALAPPDATA");
    // An empty or relative LOCALAPPDATA is not used, and the shell's own folder is asked instead.
    if (QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(QDir::fromNativeSeparators(fromEnvironment));
    return ShellFolder(CSIDL_LOCAL_APPDATA);
}

QString HostConfigHome()
{
    return HostDataHome();
}

QString HostTempFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    // GetTempPathW returns the size it would need when the path is too long, so a length above
    // MAX_PATH is a size rather than a path.
    if (length == 0 || length > MAX_PATH)
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length))));
}

QString HostSystemFolder()
{
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(path, MAX_PATH);
    // A length of MAX_PATH or more is the buffer size needed, not a path that was copied.
    if (length == 0 || length >= MAX_PATH)
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length))));
}

QString HostInternetCache()
{
    return ShellFolder(CSIDL_INTERNET_CACHE);
}

QStringList HostFirefoxRoots()
{
    const QString roaming = ShellFolder(CSIDL_APPDATA);
    if (roaming.isEmpty())
        return {};
    return {roaming + QStringLiteral("/Mozilla/Firefox")};
}
