#pragma once

#include "common/specialfolders.h"
#include "model/norvikObjs.h"

#include <QList>
#include <QString>

#include <functional>

// The list of junk file types as the main window keeps it, first row first: the order of the
// clean-up run and of the data file.
using TJunkTypeList = QList<TJunkFileObj>;

// The data file and the recovery copy inside the data folder.
inline const QString DatName = QStringLiteral("Tidax.DAT");
inline const QString DolName = QStringLiteral("Tidax.D$$");

// The question asked when a recovery copy is found at start.
inline const QString RestoreQuestion = QStringLiteral(
    "It appears that Tidax 2013 was not shut down properly. Attempt to restore changed data "
    "from the previous session?");

// The records read from one file. Error is empty when the file was read to its end; otherwise
// it holds the message of the failure and Types the records read completely before it.
struct TTypesRead {
    TJunkTypeList Types;
    QString Error;
};

// Reads every record of the file at hostPath. A file that cannot be opened is an error too.
TTypesRead ReadTypes(const QString& hostPath);

// Replaces the file at hostPath with the records of list, in order. The new content goes to a
// temporary file beside it that is synced and then renamed over the old one, so the old file
// stays whole when anything fails. Throws TidaxError with the reason on failure.
void SaveTypes(const TJunkTypeList& list, const QString& hostPath);

// Where the list at start came from.
enum class TTypesSource { RecoveryCopy, DataFile, Defaults };

struct TStartTypes {
    TJunkTypeList Types;
    TTypesSource Source = TTypesSource::Defaults;
    // The message of a read error; the window shows it once it is up. Types then holds the
    // rows read completely before the failing record.
    QString Error;
};

// The data file and recovery copy of one data folder, and the steps of start and exit that
// concern them.
class TDataFiles {
public:
    // folder: a host folder path; the program's data folder unless told otherwise.
    explicit TDataFiles(const QString& folder = DataFolder());

    const QString& Folder() const { return fFolder; }
    QString DataFilePath() const;
    QString RecoveryFilePath() const;

    // Asked, only when a recovery copy exists, whether to restore from it (the window shows
    // RestoreQuestion).
    using TAskRestore = std::function<bool()>;
    // The default junk types, called only when neither file supplies the list; the caller binds
    // the Recycle Bin verdict into it.
    using TDefaultTypes = std::function<TJunkTypeList()>;

    // The start-up load: creates the data folder with any missing parents, then takes the list
    // from the recovery copy (when the user agrees), else from the data file (an empty file
    // counts as missing), else from the defaults.
    TStartTypes LoadAtStart(const TAskRestore& askRestore, const TDefaultTypes& defaultTypes) const;

    // Reads the data file alone, never the recovery copy: for readers that do not own the list.
    // Found is false when the file is missing or empty.
    struct TDataFileRead : TTypesRead {
        bool Found = false;
    };
    TDataFileRead ReadDataFile() const;

    // After an edit of the list. Throws TidaxError when the copy cannot be written.
    void SaveRecovery(const TJunkTypeList& list) const;
    // At exit: writes the data file, then deletes the recovery copy (a failure to delete is
    // ignored). When the data file cannot be written it throws and the recovery copy stays, so
    // the next start can still offer it.
    void SaveAtExit(const TJunkTypeList& list) const;

private:
    QString fFolder;
};
