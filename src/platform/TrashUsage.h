#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the Recycle Bin checks need to know of one of the user's trash folders (the same folders
// TrashAnchoredFile sends files to): where it is, whether a file could be sent there now, and how
// many bytes it already holds. Only looked at, never created or changed.
struct TTrashUsage {
    QString Folder; // host path of the trash folder
    bool Exists = false;
    bool Usable = false; // it exists and may be written, or it could be created
    QString Problem; // why it cannot be used, empty when it can
    qint64 Bytes = 0; // sizes of the regular files under its files/ folder

    bool operator==(const TTrashUsage&) const = default;
};

// The home trash, $XDG_DATA_HOME/Trash.
TTrashUsage HomeTrashUsage();

// The trash a file in the host folder would go to: the home trash when the folder lies on the
// device of the data folder, else the trash at the top of the folder's mount ($topdir/.Trash/$uid
// under a sticky .Trash, or $topdir/.Trash-$uid), when the user has one there. Nothing when the
// folder cannot be looked at or its mount holds no trash of the user's.
std::optional<TTrashUsage> TrashUsageOfFolder(const QString& hostFolder);
