#include "platform/HostFolders.h"

#include <QDir>
#include <QFile>

namespace {

// An XDG base folder: the variable's value, or `defaultBelowHome` below the home when it is
// unset or relative (a relative value is invalid by the XDG rules and gives the default).
QString XdgFolder(const char* variable, const QString& defaultBelowHome)
{
    const QString fromEnvironment = QFile::decodeName(qgetenv(variable));
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QDir::homePath() + u'/' + defaultBelowHome);
}

} // namespace

QString HostConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString HostDataHome()
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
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
