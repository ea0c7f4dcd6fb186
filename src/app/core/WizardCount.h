#pragma once

#include "app/core/TypeCount.h"
#include "model/norvikObjs.h"

#include <QFile>

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The wizard's Counts page without its window: the texts of its seven labels and the
// found-files list file its count writes.

// What the seven labels of the Counts page show, top to bottom, and whether View is usable.
struct TCountLabels {
    QString TypCount;
    QString TypDirs;
    QString TypDels;
    QString TypRes;
    QString TypProts;
    QString TypActual;
    QString TypSize;
    bool ViewEnabled = false;

    bool operator==(const TCountLabels&) const = default;
};

// The labels while the type of this name is being counted.
TCountLabels CountStartLabels(const QString& typeName);
// The labels after the report of a count that ran to its end.
void ApplyCountReport(TCountLabels& labels, const TCountFigures& figures);
// The labels when the worker has ended, stopped or not.
void ApplyCountDone(TCountLabels& labels, bool stopped);

// The found-files list file: the executable's path with its extension replaced by ".$$$.TXT".
// An installed program's folder is not writable, so then the same name in dataFolder.
QString CountListFileName(
    const QString& executablePath, bool programFolderWritable, const QString& dataFolder);
// The list file of this program.
QString CountListFileName();

// The list file of a count, created empty (replacing an earlier one, making its folder);
// nullptr, with the reason in *error, when it cannot be created.
std::shared_ptr<QFile> CreateCountListFile(const QString& listFile, QString* error);
// Writes the full path of every file the count would process as one line (CR LF, the locale's
// character set) into the list file; on the worker thread. The file closes when the caller
// closes it or the worker lets go of the sink.
TTypeCount::TFileFn CountListSink(std::shared_ptr<QFile> file);
