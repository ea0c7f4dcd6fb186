#pragma once

#include <QByteArray>
#include <QString>

// Lowers the calling thread's priority by `steps` below where it stands. QThread's priorities do
// not act on Linux's normal scheduling class; a thread's own nice value does.
void LowerThisThreadPriority(int steps);

// What main returns once the program's work is done and its files are closed. On Windows the
// process ends here, its output flushed, without the C runtime's exit handlers: after the
// shell's Recycle Bin has run, a thread the system ended can leave a lock of the threads library
// taken, and the handlers would wait for it for ever. Elsewhere `status` comes back.
int FinishProcess(int status);

// Whether standard error goes to a terminal (where progress may be drawn in place).
bool StandardErrorIsTerminal();

// Names the calling thread as the host's tools show it; at most 15 bytes are kept.
void NameThisThread(const char* name);

// Makes a rename or a new entry in `folder` (host path) durable: the folder itself is flushed
// to disk. Failures are ignored; the caller's file is already in place.
void SyncFolder(const QString& folder);

// An existing file opened for reading and appending, never through a link; -1 with *error.
int OpenForAppending(const QString& path, int* error);
// Ends the file with a line break unless it ends with one already or is empty, so that what is
// appended next starts a line of its own after a line torn by a crash.
void EndWithLineBreak(int fd);
void CloseDescriptor(int fd);

// Writes all of `bytes` to the descriptor, going on after an interrupted or partial write; false
// (errno set) when the write fails.
bool WriteAll(int fd, const QByteArray& bytes);
