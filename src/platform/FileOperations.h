#pragma once

#include "platform/FileAnchor.h"

#include <QString>

#include <memory>

struct stat;

// File operations on Windows paths, translated through the drive table. Each returns whether it
// succeeded and, on failure, the host error code (errno) for SysErrorMessage. A path on no
// mapped drive fails with ENOENT ("path not found").

// True when a file (not a folder) of that name exists; a symbolic link is a file.
bool FileExists(const QString& windowsPath);
// Deletes one file; a file with the read-only attribute (no owner write permission) fails, as on
// Windows. A link is removed, never its target.
bool DeleteOneFile(const QString& windowsPath, int* error);
// Moves one file without overwriting an existing target. Across file systems the file is copied
// (contents, permissions, times), the copy flushed, and only then the source removed.
bool MoveOneFile(const QString& from, const QString& to, int* error);
// Attributes 0: gives the owner write permission back (clears read-only).
bool ClearFileAttributes(const QString& windowsPath);
// Creates the folder with every missing parent.
bool ForceDirectories(const QString& windowsPath);
// The file's size as a listing of its folder reports it now, or 0 when it cannot be found.
qint64 CurrentFileSize(const QString& windowsPath);

// A file as it stands in its folder: enough to tell it from another file that takes its name
// later. A rename keeps all four; a copy across file systems keeps size and modification time.
struct TFileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0; // nanoseconds since the epoch
    bool operator==(const TFileIdentity&) const = default;
};
TFileIdentity IdentityOf(const struct stat& info);
// The entry `name` of the open folder as it is now, links not followed; false with the error.
bool IdentityAt(int folderFd, const QByteArray& name, TFileIdentity* identity, int* error);
// The identity of the entry at a host path, a link as the link itself; false when it cannot be
// looked at. *isFolder tells whether the entry is a real folder.
bool IdentityOfPath(const QString& hostPath, TFileIdentity* identity, bool* isFolder);

// ---- Files reached through the folder a search opened ----
// Each acts inside anchor.FolderFd on anchor.Name, never on a path resolved again, and refuses
// an entry that is no longer the file that was found (a different device or inode) with
// ESTALE. A vanished file fails with ENOENT.

// True when the anchored entry is still the file that was found (not a folder).
bool AnchoredFileExists(const TFileAnchor& file);
// Its device and inode now; false when it is gone.
bool AnchoredFileIdentity(const TFileAnchor& file, quint64* device, quint64* inode);
// Its size now, or 0 when it is gone.
qint64 AnchoredFileSize(const TFileAnchor& file);
// Deletes the file; a read-only file fails with EACCES as on Windows; a link is removed, never
// its target.
bool DeleteAnchoredFile(const TFileAnchor& file, int* error);
// Moves the file to targetWindowsPath: the target's folders are made and opened one level at a
// time below its drive's root, never through a link, and an earlier file of the target's name
// is replaced in the same atomic rename, which happens only while the source is still there.
// Across file systems the file is copied beside the target (never opened in a way that can
// block), flushed, renamed into place, and only then removed at its source.
// On success `placed`, when given, is the file as it now stands at the target.
bool MoveAnchoredFile(const TFileAnchor& file, const QString& targetWindowsPath, int* error,
    TFileIdentity* placed = nullptr);
// Puts the file back as `targetName` in the open folder `targetFolderFd` without ever replacing
// an entry there (EEXIST when the name is taken). Across file systems the file is copied beside
// the target, flushed, given the name only while it is free, and then removed at its source.
bool MoveAnchoredFileBack(
    const TFileAnchor& file, int targetFolderFd, const QByteArray& targetName, int* error);

// The anchor of a file named by a path rather than found by a search: its folder opened by path.
class TPathAnchor {
public:
    explicit TPathAnchor(const QString& windowsPath);
    ~TPathAnchor();
    TPathAnchor(const TPathAnchor&) = delete;
    TPathAnchor& operator=(const TPathAnchor&) = delete;

    const TFileAnchor& Anchor() const { return fAnchor; }
    // 0, or why the folder could not be opened.
    int Error() const { return fError; }

private:
    TFileAnchor fAnchor;
    int fError = 0;
};

// An anchor that keeps its folder open by itself (a descriptor of its own), for an action that
// completes after the search has moved on and closed its listing. Files of one folder share
// one descriptor when the anchor of the previous file is passed in.
class THeldAnchor {
public:
    THeldAnchor(const TFileAnchor& file, const THeldAnchor* previous);
    const TFileAnchor& Anchor() const { return fAnchor; }
    bool SameFolder(const TFileAnchor& file) const;

private:
    std::shared_ptr<const int> fFolder;
    TFileAnchor fAnchor;
};

// The host's message for an error code, with trailing spaces, control characters and full
// stops removed.
QString SysErrorMessage(int code);
