#include "platform/HostFolders.h"

#include <QDir>
#include <QFile>

QString HostConfigHome()
{
    const QString fromEnvironment = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString HostDataHome()
{
    // A relative value is invalid by the XDG rules and gives the default.
    const QString fromEnvironment = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

QString HostTempFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TMPDIR");
    if (fromEnvironment.isEmpty())
        return QStringLiteral("/tmp");
    return QDir::isAbsolutePath(fromEnvironment) ? QDir::cleanPath(fromEnvironment) : QString();
}

QString HostSystemFolder()
{
    return QStringLiteral("/");
}

QString HostInternetCache()
{
    return QString();
}

QStringList HostFirefoxRoots()
{
    // The distribution's package, the snap and the flatpak.
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/.mozilla/firefox"),
        home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox")};
}
