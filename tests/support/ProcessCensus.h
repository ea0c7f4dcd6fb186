#pragma once

#include <QtGlobal>

// What this process holds at the moment, to see that a piece of work gave back all it took.

// Open descriptors on Linux; on Windows open handles of files, folders and threads, the kinds a
// piece of work opens and must close again.
int OpenHandles();

// Threads alive that carry this name (as NameThisThread gave it). A joined thread may still be
// counted for a moment after the join returns.
int ThreadsNamed(const char* name);

// The device and inode of the folder an open descriptor holds: the volume's serial number and the
// file index on Windows, as the directory search gives them. False when it cannot be asked.
bool HeldFolderIdentity(int fd, quint64* device, quint64* inode);
