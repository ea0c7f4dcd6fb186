#include "platform/SystemPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Below the root of the host; /root only when it is not the home, /var with its tmp searched.
constexpr const char* kSystemFolders[] = {"bin", "boot", "dev", "etc", "lib", "lib32", "lib64",
    "libx32", "opt", "proc", "root", "run", "sbin", "snap", "srv", "sys", "usr", "var"};

// Below the home: where programs keep the user's settings, keys, mail and browser profiles.
constexpr const char* kHomeStores[]
    = {".ssh", ".gnupg", ".pki", ".mozilla", ".thunderbird", ".var/app", "snap"};

QString Below(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The path without links, or empty when it does not exist.
QString RealPath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// An XDG base folder: absolute values only, as the XDG rules say, else the default.
QString XdgFolder(const char* variable, const QString& home, const char* fallback)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Below(home, QString::fromLatin1(fallback));
}

} // namespace

THostFolders HostPlaceFolders(const QString& root)
{
    THostFolders folders;
    folders.Root = root;
    folders.Home = QDir::cleanPath(QDir::homePath());
    folders.ConfigHome = XdgFolder("XDG_CONFIG_HOME", folders.Home, ".config");
    folders.DataHome = XdgFolder("XDG_DATA_HOME", folders.Home, ".local/share");
    folders.StateHome = XdgFolder("XDG_STATE_HOME", folders.Home, ".local/state");

    const QString tempDir = QFile::decodeName(qgetenv("TMPDIR"));
    if (!tempDir.isEmpty() && QDir::isAbsolutePath(tempDir))
        folders.TempFolders.append(QDir::cleanPath(tempDir));
    // The X server keeps its locks in /tmp whatever TMPDIR says.
    folders.TempFolders.append(Below(root, QStringLiteral("tmp")));
    folders.TempFolders.append(Below(root, QStringLiteral("var/tmp")));
    return folders;
}

std::vector<TSystemPlace> HostSystemPlaces(const THostFolders& folders)
{
    std::vector<TSystemPlace> places;
    const QString realHome = RealPath(folders.Home);
    for (const char* name : kSystemFolders) {
        const QString path = Below(folders.Root, QString::fromLatin1(name));
        if (qstrcmp(name, "root") == 0 && !realHome.isEmpty() && RealPath(path) == realHome)
            continue;
        TSystemPlace place {path, false, {}};
        if (qstrcmp(name, "var") == 0)
            place.SearchedBelow = QStringList {QStringLiteral("tmp")};
        places.push_back(place);
    }

    for (const QString& store : {folders.ConfigHome, folders.DataHome, folders.StateHome})
        places.push_back({store, false, {}});
    if (!folders.Home.isEmpty()) {
        for (const char* name : kHomeStores)
            places.push_back({Below(folders.Home, QString::fromLatin1(name)), false, {}});
    }

    if (!folders.DataHome.isEmpty())
        places.push_back({Below(folders.DataHome, QStringLiteral("Trash")), true, {}});
    return places;
}

bool IsNeverEnteredAtTop(QStringView name)
{
    constexpr QLatin1StringView trash {".Trash"};
    if (!name.startsWith(trash))
        return false;
    if (name.size() == trash.size())
        return true;
    if (name.size() < trash.size() + 2 || name[trash.size()] != u'-')
        return false;
    for (const QChar c : name.mid(trash.size() + 1)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsKeptAtTop(QStringView)
{
    return false;
}

Qt::CaseSensitivity HostNameCase()
{
    return Qt::CaseSensitive;
}
