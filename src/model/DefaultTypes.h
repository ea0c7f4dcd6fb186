#pragma once

#include "model/norvikObjs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <utility>

// The folders some default types search, as this host answers for them at the moment the
// table is built (Windows paths, empty when the look-up fails).
struct TDefaultFolders {
    QString InternetCache; // without trailing backslash
    QString TempFolder; // with its trailing backslash
    QString WindowsFolder; // cut to its drive root by the table
    // Firefox's profile folders and those of their bookmarkbackups folders that exist, without
    // trailing backslash, in a fixed order.
    QStringList FirefoxProfiles;
    QStringList FirefoxBookmarkBackups;
};

// Looks the folders up now: the Internet cache (none on this host), the temporary folder
// ($TMPDIR, else /tmp), the drive that holds "/" and the Firefox profiles in the home folder
// (the usual, the snap and the flatpak installs), through the current drive table.
TDefaultFolders HostDefaultFolders();

// The Firefox profile folders of these profile roots (host paths, sorted): the subfolders of
// each root that hold prefs.js or times.json, and those its profiles.ini names.
QStringList FirefoxProfileFolders(const QStringList& roots);

// The default junk file types in table order, all enabled and unrestricted. vRecycleProblem is
// true when the Recycle Bin cannot be used: the types then keep files in the holding folder
// instead. A row whose folder was not found is left out; the others keep their order.
QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem, const TDefaultFolders& folders);
// The same with the folders looked up on this host now; nothing is cached between calls.
QList<TJunkFileObj> DefaultJunkTypes(bool vRecycleProblem = false);

// What a window's list of junk file types offers to be filled with the defaults.
template <typename TRows>
concept JunkTypeRows = requires(TRows& rows, TJunkFileObj type, int index)
{
    // Appends one row that owns the given record.
    rows.AppendType(std::move(type));
    {
        rows.RowCount()
        } -> std::convertible_to<int>;
    // Caption from the row's record name, check box from its enabled flag.
    rows.ShowRow(index);
};

// Appends the default types to a window's list, then refreshes every row of that list (those
// it held before too) from its record.
template <JunkTypeRows TRows> void FillDefaultTypes(TRows& rows, bool vRecycleProblem)
{
    for (TJunkFileObj& type : DefaultJunkTypes(vRecycleProblem))
        rows.AppendType(std::move(type));
    const int count = rows.RowCount();
    for (int index = 0; index < count; ++index)
        rows.ShowRow(index);
}
