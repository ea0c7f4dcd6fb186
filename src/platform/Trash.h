#pragma once

#include "platform/FileAnchor.h"
#include "platform/FileOperations.h"

#include <QString>
#include <QStringList>

#include <memory>

// The desktop trash of the freedesktop.org Trash specification, so the file manager, gio and
// trash-cli can list and restore what a clean-up sent there. The trash belongs to the user: a
// file goes to the home trash ($XDG_DATA_HOME/Trash) when it lies on the same device, else to the
// trash at the top of its mount, $topdir/.Trash/$uid (only under a sticky, real .Trash) or
// $topdir/.Trash-$uid (only a real folder owned by the user and closed to others). The
// .trashinfo record is created first and exclusively, then the file follows it without ever
// replacing an entry; a clash gets a random suffix, so trashing N files of one name costs O(N).
// A file that cannot be trashed stays where it is: never a copy across devices, never a delete.
//
// Error codes on failure:
//   ENOENT  the entry is gone (the caller counts a vanished file as not found)
//   ESTALE  the entry is no longer the file that was found (another inode under its name)
//   EISDIR  the entry is a folder
//   EINVAL  the anchor has no open folder or its name is not a single name
//   EACCES  the home trash, its files/ or info/ is a link or not owned by the user
//   EXDEV   the file's device has no trash the user can trust or create
//   other   the host's error of the call that failed (ENOSPC, EROFS, ...)

// Where a trashed file went, so that it can be put back: the trash folder that holds files/ and
// info/, the file's name in files/ (its record in info/ is that name and ".trashinfo"), and the
// file itself, which the move leaves unchanged.
struct TTrashedEntry {
    QByteArray TrashFolder;
    QByteArray Name;
    TFileIdentity File;
};

struct TOpenTrash;

// Files trashed as one operation, as a clean-up sends them in batches: the home trash is looked
// up and checked to be in place once per batch, not before every file (those checks were a fifth
// of a trashed file's cost). A home trash moved while a batch runs takes the rest of that batch
// where it now is; one removed outright takes nothing and is opened afresh.
class TTrashBatch {
public:
    TTrashBatch();
    ~TTrashBatch();
    TTrashBatch(const TTrashBatch&) = delete;
    TTrashBatch& operator=(const TTrashBatch&) = delete;

private:
    friend bool TrashAnchoredFile(const TFileAnchor&, int*, TTrashedEntry*, TTrashBatch*);
    std::shared_ptr<const TOpenTrash> fHomeTrash;
    quint64 fHomeDevice = 0;
};

// Moves the entry `file.Name` of the open folder `file.FolderFd` to the trash, as the entry it
// is (a link goes as the link). With Device and Inode set, an entry that is no longer that file
// is refused. The folder is never resolved again from a path. On success `where`, when given,
// tells where the file went. With a batch, the home trash found for its first file serves the
// rest.
bool TrashAnchoredFile(const TFileAnchor& file, int* error, TTrashedEntry* where = nullptr,
    TTrashBatch* batch = nullptr);

// A trash folder a run wrote, opened again to take files back out of it: the user's own folder
// with its files/ and info/, none of them reached through a link.
class TTrashFolders {
public:
    TTrashFolders() = default;
    ~TTrashFolders();
    TTrashFolders(const TTrashFolders&) = delete;
    TTrashFolders& operator=(const TTrashFolders&) = delete;

    // 0, or why the trash folder (a host path) cannot be used: EACCES when it is not the user's.
    int Open(const QByteArray& trashFolder);
    // The open files/ and info/ folders; -1 when not open.
    int Files() const { return fFiles; }
    int Info() const { return fInfo; }
    // Removes the .trashinfo record of a name whose file is no longer in files/: the record of a
    // file put back, or an orphan that would show a file nobody can restore.
    void RemoveOrphanRecord(const QByteArray& trashedName) const;

private:
    int fFiles = -1;
    int fInfo = -1;
};

// The same for a Windows path: its parent folder is opened and the file trashed inside it.
bool TrashOneFile(const QString& windowsPath, int* error);

// Stands in for the shell's Recycle Bin operation on a list of names: trashes each file that
// exists and returns 0 when all went, else the error code of the first failure. The caller finds
// what was not recycled by what still exists.
int RecycleFiles(const QStringList& windowsPaths);
