#pragma once

#include "model/norvikObjs.h"

#include <QString>

#include <optional>

// The five subfolder choices a folder of the picker carries, shown as its icon.
enum TSubfolderChoice : int {
    scAll = 0, // all subfolders, also those created later
    scNone = 1, // no subfolders
    scListed = 2, // the subfolders that exist now
    scSome = 3, // some subfolders, not all (only from marks below the folder)
    scNoSubs = 4, // the folder has no subfolders
};

// A child counts as "on" when its folder is searched together with what lies below it, and as
// "off" when neither it nor anything below it is searched. A leaf (choice 4) can be either.
inline bool ChildIsOn(bool marked, int choice)
{
    return marked && (choice == scAll || choice == scListed || choice == scNoSubs);
}
inline bool ChildIsOff(bool marked, int choice)
{
    return !marked && (choice == scNone || choice == scNoSubs);
}

// The choice an ancestor takes after a change below it. on/off describe the change (a folder
// became searched, or stopped being searched); allOn/allOff describe the ancestor's loaded
// children after the change (both true when it has none loaded).
int AncestorChoiceAfter(int choice, bool on, bool off, bool allChildrenOn, bool allChildrenOff);

// One step of placing a folder-list entry in the tree: when the remaining path names the node
// with this text (same letter case), what is left below that node ("" when the node is the
// entry's folder); nothing when the remaining path does not lead through this node.
std::optional<QString> RemainderBelow(const QString& remainingPath, const QString& nodeText);

// True when a folder list leaves the picker as created: empty, or a single local drives label.
bool ListMeansFreshPicker(const TDirList& list);

// "Local drives (C:,D:)" from the drive list "C:,D:".
QString LocalDrivesLabel(const QString& nameForAll);
