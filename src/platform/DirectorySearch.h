#pragma once

#include "platform/DosWildcard.h"
#include "platform/FileAnchor.h"
#include "platform/FindData.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TOpenFolder;

// The entries of one folder, read once and sorted by name without regard to case, as an NTFS
// volume returns them. Stands in for FindFirstFile/FindNextFile: a search step reads the folder
// once and serves every file specification and the subfolder pass from this one listing.
//
// Left out: "." and "..", names that contain a backslash (they have no Windows form), FIFOs,
// sockets and device nodes (no files to clean up, and opening one could block), and
// folders that lie on a pseudo, network or removable file system or are the root of another
// mapped drive. Symbolic links are files (their own size and time), never followed.
//
// Names are kept as the host's bytes and turned into text only when asked for, so one listing
// must not be read from two threads at once.
class TFolderListing {
public:
    TFolderListing();
    ~TFolderListing();
    TFolderListing(TFolderListing&&) noexcept;
    TFolderListing& operator=(TFolderListing&&) noexcept;

    // Reads the folder given as a Windows path without trailing backslash ("C:" for a root,
    // "C:\Temp"). False, with an empty listing, when the folder is missing, not a folder,
    // unreadable or on no mapped drive.
    bool Read(const QString& windowsFolder);
    // Reads the subfolder at `index` of `parent` (an entry IsFolder reports): the listing Read
    // gives for the parent's folder, a backslash and the name, but opened from the parent's open
    // folder, so a deep walk neither translates nor resolves the whole path again.
    bool ReadSubfolder(const TFolderListing& parent, int index);
    // The same reading on any thread, from what ShareOpenFolder took of the parent and the
    // entry's HostName; false, empty, when *cancel becomes true before it is done.
    bool ReadSubfolder(const TOpenFolder& parent, std::string_view hostName,
        const std::atomic<bool>* cancel = nullptr);
    // This listing's open folder and place, for threads that read its subfolders while the walk
    // goes on with the listing; stays valid when the listing is gone. Null when the listing holds
    // no open folder (not read, or its descriptor was given back).
    std::shared_ptr<const TOpenFolder> ShareOpenFolder() const;
    // The entry's name as the host's bytes.
    std::string_view HostName(int index) const;

    int Count() const;
    const QString& Name(int index) const;
    // Known from the listing alone: no file-system call per entry.
    bool IsFolder(int index) const;
    // The whole find-data record; size, time and attributes are asked of the file system on the
    // first call for that entry only. An entry that vanished since the listing keeps size and
    // time 0.
    const TFindData& Entry(int index);

    // The file entry at `index` as an action must reach it: this listing's open folder and the
    // entry's name and identity. Invalid (FolderFd -1) for a folder entry, or when the folder
    // can no longer be reached as it was listed. Valid while this listing lives.
    TFileAnchor Anchor(int index);

    // Entries left out because their names have no Windows form (bytes the locale cannot
    // decode, a backslash), so a search can report them rather than pass them by in silence.
    int UnshowableCount() const;
    bool UnshowableIsFolder(int index) const;
    // The name as far as it can be shown: undecodable bytes and the backslash written as <XX>.
    QString UnshowableName(int index) const;
    // The anchor of such a file, marked Unshowable: a run reports it and leaves it alone.
    TFileAnchor UnshowableAnchor(int index);

    // Indices of the entries whose names match the specification, in listing order.
    std::vector<int> Matching(QStringView spec) const;
    std::vector<int> Matching(const TWildcard& spec) const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// True when the folder (Windows path, as for Read) has at least one subfolder that a listing
// would report; stops at the first one found.
bool HasSubfolder(const QString& windowsFolder);

#ifdef _WIN32
// The short 8.3 form of a full path as the file system keeps it (GetShortPathNameW); the path
// itself where the volume keeps no short names or the lookup fails.
QString ShortPathName(const QString& path);
#else
// The short 8.3 form of a full path: the host keeps none, so it is the path itself.
inline QString ShortPathName(const QString& path)
{
    return path;
}
#endif
