#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// A new file that records are appended to, each handed to the system as it is appended, so a
// crash of the program loses at most the record being written, without a system call per
// record: the file's end is mapped a window at a time, its disk space reserved ahead (a full disk
// is an error when a window is reserved, never a fault while writing), and closing trims the
// reserve.
// After a crash the file ends in zero bytes, which its readers skip. Where the file cannot be
// mapped each record is written with its own call.
class TAppendOnlyFile {
public:
    TAppendOnlyFile() = default;
    // Closes the file as Close does.
    ~TAppendOnlyFile();
    TAppendOnlyFile(const TAppendOnlyFile&) = delete;
    TAppendOnlyFile& operator=(const TAppendOnlyFile&) = delete;

    // Creates the file, only this user may read it; never one that exists already or a link.
    // False with the reason in *error (EEXIST when the name is taken).
    bool Create(const QString& path, int* error);
    bool IsOpen() const { return fFd >= 0; }
    // False with the reason (ENOSPC, EIO, ...); what was appended before stays.
    bool Append(QByteArrayView bytes, int* error);
    // Trims the reserve and closes; false with the reason when the file could not be trimmed.
    bool Close(int* error = nullptr);

private:
    bool Reserve(qint64 needed, int* error);

    int fFd = -1;
    char* fMap = nullptr;
    qint64 fMapStart = 0; // where the mapped window starts in the file
    qint64 fMapped = 0; // bytes of the window
    qint64 fLength = 0; // bytes appended
    bool fMapping = true; // false: each record with its own write
};
