#pragma once

#include <QString>
#include <QtGlobal>

// File attributes as the directory search reports them.
enum : quint32 {
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_HIDDEN = 0x2,
    FILE_ATTRIBUTE_SYSTEM = 0x4,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
};

// One entry of a directory search: what a Windows find-data record carries and the program reads.
struct TFindData {
    quint32 dwFileAttributes = 0;
    // Last-write time in 100 ns ticks since 1 January 1601 UTC.
    qint64 ftLastWriteTime = 0;
    qint64 nFileSize = 0;
    QString cFileName;
    // The host's identity of the entry when it was looked at (device and inode), 0 when not yet
    // known: an action later refuses a name that has come to stand for another file.
    quint64 HostDevice = 0;
    quint64 HostInode = 0;

    quint32 nFileSizeHigh() const { return quint32(quint64(nFileSize) >> 32); }
    quint32 nFileSizeLow() const { return quint32(quint64(nFileSize) & 0xFFFFFFFFu); }
    bool IsFolder() const { return dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
};
