/*
 * Gathers the Windows system folders from the Windows folder, the shell's folders and environment
 * variables. It also gathers the temporary folder and internet cache as folders that are searched
 * even inside those places. HostSystemPlaces then resolves each place to its real path and records
 * which searched folders lie below it, relative to the place. Names at a volume's top that are
 * never entered or are kept are matched case-insensitively, as the host compares names.
 */
#include "platform/SystemPlaces.h"

#include "platform/HostFolders.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <shlobj.h>

namespace {

// The shell's names for the system's folders and the profile's settings.
constexpr int kShellPlaces[] = {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA,
    CSIDL_APPDATA, CSIDL_LOCAL_APPDATA};

// The environment's names for the same folders, which programs and installers use as well.
constexpr const char* kPlaceVariables[] = {"windir", "SystemRoot", "ProgramFiles",
    "ProgramFiles(x86)", "ProgramW6432", "ProgramData", "APPDATA", "LOCALAPPDATA"};

constexpr QLatin1StringView kNeverEnteredAtTop[]
    = {QLatin1StringView("$Recycle.Bin"), QLatin1StringView("RECYCLER"),
        QLatin1StringView("RECYCLED"), QLatin1StringView("System Volume Information")};

constexpr QLatin1StringView kBootFiles[] = {QLatin1StringView("pagefile.sys"),
    QLatin1StringView("hiberfil.sys"), QLatin1StringView("swapfile.sys")};

QString HostForm(const QString& nativePath)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(nativePath));
}

QString ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    return HostForm(QString::fromWCharArray(path));
}

// The first spelling of a path wins, case-insensitively, so the order of sources sets which
// spelling is kept. For example, an environment variable naming "C:/Program Files" adds nothing
// after the shell gave it. Empty results from failed lookups are skipped.
void AppendOnce(QStringList& list, const QString& path)
{
    if (!path.isEmpty() && !list.contains(path, Qt::CaseInsensitive))
        list.append(path);
}

template <size_t N> bool IsOneOf(QStringView name, const QLatin1StringView (&names)[N])
{
    for (const QLatin1StringView known : names) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The argument is not used.
THostFolders HostPlaceFolders(const QString&)
{
    THostFolders folders;
    // The system folders are named in full below, not below a root.
    folders.Root.clear();
    AppendOnce(folders.SystemPlaces, HostSystemFolder());
    for (const int csidl : kShellPlaces)
        AppendOnce(folders.SystemPlaces, ShellFolder(csidl));
    for (const char* variable : kPlaceVariables) {
        const QString value = qEnvironmentVariable(variable);
        // An unset variable gives an empty string, which is not absolute and so is skipped.
        if (QDir::isAbsolutePath(value))
            AppendOnce(folders.SystemPlaces, HostForm(value));
    }
    AppendOnce(folders.SearchedInside, HostTempFolder());
    AppendOnce(folders.SearchedInside, HostInternetCache());
    return folders;
}

std::vector<TSystemPlace> HostSystemPlaces(const THostFolders& folders)
{
    QStringList inside;
    for (const QString& folder : folders.SearchedInside) {
        // canonicalFilePath is empty for a folder that does not exist, so such folders are
        // dropped.
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty())
            inside.append(real);
    }

    std::vector<TSystemPlace> places;
    for (const QString& path : folders.SystemPlaces) {
        TSystemPlace place {path, false, {}};
        // Compared as the places will be: without links, in the file system's own spelling.
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!real.isEmpty()) {
            // The trailing slash makes the match end at a whole folder name, so "C:/Windows" does
            // not claim "C:/WindowsApps"; a drive root such as "C:/" already ends with one. For
            // example, place "C:/Users/a/AppData/Local" with temp "C:/Users/a/AppData/Local/Temp"
            // gives "Temp".
            const QString prefix = real.endsWith(u'/') ? real : real + u'/';
            for (const QString& folder : inside) {
                // A searched folder equal to the place itself is longer than neither, so it is not
                // listed below it.
                if (folder.size() > prefix.size() && folder.startsWith(prefix, Qt::CaseInsensitive))
                    place.SearchedBelow.append(folder.mid(prefix.size()));
            }
        }
        // A place that could not be resolved is still kept, with nothing searched below it.
        places.push_back(place);
    }
    return places;
}

bool IsNeverEnteredAtTop(QStringView name)
{
    return IsOneOf(name, kNeverEnteredAtTop);
}

bool IsKeptAtTop(QStringView name)
{
    return IsOneOf(name, kBootFiles);
}

Qt::CaseSensitivity HostNameCase()
{
    return Qt::CaseInsensitive;
}
