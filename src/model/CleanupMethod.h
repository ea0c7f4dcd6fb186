#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// How a junk file type cleans up the files it finds. The numbers are what the data file stores
// as the type's Backtype.
enum class TCleanupMethod : qint32 {
    RecycleBin = 0,
    HoldingFolder = 1,
    Delete = 2,
};

// Everything a method is called, in one row per method: the wizard, the list's menu, the
// description, the clean-up log and tidax-cli all read them here. A new method is a new row and
// a new action in the clean-up run.
struct TCleanupMethodWords {
    TCleanupMethod Method;
    const char* Caption; // the wizard's option and the menu item: "Send to Recycle Bin"
    const char* WizardHint; // the status-bar hint of the wizard's option
    const char* MenuHint; // the status-bar hint of the "for all types" menu item
    const char* Description; // the type's description: "moving them to the Recycle bin"
    const char* LogPhrase; // the clean-up log's line for a type: "sent to Recycle Bin"
    const char* CliName; // tidax-cli's usage: "Recycle Bin (desktop trash)"
};

inline constexpr std::array<TCleanupMethodWords, 3> kCleanupMethods {{
    {TCleanupMethod::RecycleBin, "Send to Recycle Bin",
        "Send removed files to Recycle Bin. Can restore by opening Recycle Bin",
        "For all types, send removed files to Recycle Bin. ", "moving them to the Recycle bin",
        "sent to Recycle Bin", "Recycle Bin (desktop trash)"},
    {TCleanupMethod::HoldingFolder, "Move to holding folder",
        "Move files to folder \\Tidax$$$.$$$. Restore manually.",
        "For all types, move files to folder \\Tidax$$$.$$$.",
        "backing them up to a holding folder", "moved to holding folder", "holding folder"},
    {TCleanupMethod::Delete, "Delete permanently",
        "Delete files permanently. Speed: Fast. Restore: none.",
        "For all types, delete files permanently.", "deleting them permanently",
        "deleted permanently", "delete permanently"},
}};

// The method a stored number stands for; nothing for a number no method has (an old or damaged
// data file), which cleans up nothing.
std::optional<TCleanupMethod> CleanupMethodOf(qint32 stored);
// The words of a stored method; nullptr for a number no method has.
const TCleanupMethodWords* CleanupMethodWords(qint32 stored);
// The words of a method.
const TCleanupMethodWords& CleanupMethodWords(TCleanupMethod method);
// "0 Recycle Bin (desktop trash), 1 holding folder, 2 delete permanently"
QString CleanupMethodList();
