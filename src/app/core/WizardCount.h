#pragma once

#include "model/norvikObjs.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The wizard's Counts page without its window: the texts of its seven labels, the found-files
// list file and the count that writes it.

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
void ApplyCountReport(TCountLabels& labels, qint64 vSizDel, qint32 vNumDir, qint32 vNumDel,
    qint32 vNumRes, qint32 vNumProt);
// The labels when the worker has ended, stopped or not.
void ApplyCountDone(TCountLabels& labels, bool stopped);

// The found-files list file: the executable's path with its extension replaced by ".$$$.TXT".
// An installed program's folder is not writable, so then the same name in dataFolder.
QString CountListFileName(
    const QString& executablePath, bool programFolderWritable, const QString& dataFolder);
// The list file of this program.
QString CountListFileName();

// One count of a junk file type that writes the full path of every file it would process as
// one line (CR LF, the locale's character set) into the list file. Lives on the main thread;
// the worker owns nothing of the caller's, so the caller may change or destroy its type, and
// this object, while the worker runs.
class TWizardCount {
public:
    using TReportFn = std::function<void(
        qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt)>;
    using TDoneFn = std::function<void(bool stopped)>;

    TWizardCount() = default;
    // A count still running is signalled to stop; its handlers are no longer called.
    ~TWizardCount();
    TWizardCount(const TWizardCount&) = delete;
    TWizardCount& operator=(const TWizardCount&) = delete;

    // Creates the list file empty (replacing an earlier one) and starts counting a copy of the
    // type. When the file cannot be created nothing starts: false, with the reason in *error.
    bool Start(const TJunkFileObj& type, const QString& listFile, TReportFn onReport,
        TDoneFn onDone, QString* error = nullptr);
    // Signals the stop event; the worker ends at its next stop check.
    void Stop();
    bool IsActive() const;

    struct TSession;

private:
    std::shared_ptr<TSession> fSession;
};
