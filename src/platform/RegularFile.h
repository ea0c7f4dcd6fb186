#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The files the program reads for its own use (the data file, the recovery copy, the settings
// file, drives.ini, registry.reg) are read only when they are regular files: opening a FIFO
// waits for a writer and a device may never end, so either would hang the program past Stop.
struct TRegularFileRead {
    enum TStatus {
        Read, // Bytes holds the whole file
        Missing, // nothing at all of that name (a link to nothing is not missing)
        Failed, // there is something, but it is not a readable regular file; Error says why
    };
    TStatus Status = Missing;
    QByteArray Bytes;
    // Names the file: "<path>" is not a regular file, "<path>" is a broken symbolic link,
    // Cannot open file "<path>". <reason>.
    QString Error;
};

// Reads the whole file at hostPath, following symbolic links, without ever waiting on anything
// that is not a regular file.
TRegularFileRead ReadRegularFile(const QString& hostPath);

// The message for something that exists at hostPath and is not a regular file; empty when
// hostPath is a regular file or does not exist. For writers that replace a file by renaming.
QString NotRegularFileError(const QString& hostPath);

// Opens `file` on hostPath for writing (created 0666 less the umask when missing; appended to,
// or else emptied), refusing without a wait anything that is not a regular file. False with the
// reason naming the file in *error.
bool OpenRegularForWriting(QFile& file, const QString& hostPath, bool append, QString* error);
