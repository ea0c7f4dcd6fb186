#pragma once

#include "platform/AppendOnlyFile.h"
#include "platform/FileOperations.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// The record of one real clean-up run: where every file it trashed or moved went, so that the
// run can be put back as a whole. One file per run in the data folder's "Runs" folder, one JSON
// object per line, each line written with one append as soon as its file has been acted on, so
// the kernel holds it even if the program dies: a crash of the program loses at most the line of
// the file acted on last (that file stays restorable by hand). The journal is never forced to
// the disk: on ext4 that would also force out every trash record and move of the run, which
// costs more than the run itself; after a power failure the journal and those moves are lost
// or kept together, as far as the file system's own commit interval goes. Host paths and names
// are stored percent-encoded, so any byte string comes back as it was.
//
// Lines: a header {"run", "started", "roots": the drive table}; one line per file {"n", "op":
// "trash" | "move" | "delete", "win", "host", identity, and "trash" + "name" or "held"}; {"end"}
// when the run finished; {"undone": n} for each file an undo has put back.

// One file of a run.
struct TJournalEntry {
    enum class TKind { Trashed, Moved, Deleted };
    int Seq = 0;
    TKind Kind = TKind::Deleted;
    QString WindowsPath;
    QByteArray HostPath; // where the file was
    QByteArray DriveRoot; // the host folder of its drive when the run took it (empty: unknown)
    TFileIdentity File; // the file where it went (for a delete: as it was)
    QByteArray TrashFolder; // Trashed: the trash folder holding files/ and info/
    QByteArray TrashedName; // Trashed: the name in files/
    QByteArray HeldPath; // Moved: its host path in the holding folder
    bool Undone = false;

    bool Restorable() const { return Kind != TKind::Deleted && !Undone; }
};

// A run as its journal tells it.
struct TRunRecord {
    QString Id;
    QString JournalPath;
    QDateTime Started;
    QDateTime Ended; // invalid when the run never finished (stopped by a crash)
    std::vector<TJournalEntry> Entries; // in the order the run acted
    QStringList Warnings; // one per damaged line, which is left out

    int Count(TJournalEntry::TKind kind) const;
    // Files an undo would try to put back, and their bytes.
    int Restorable() const;
    qint64 RestorableBytes() const;
    int Undone() const;
};

// Writes the journal of a running clean-up; safe to call from the worker and the main thread.
class TRunJournal {
public:
    static QString FolderName() { return QStringLiteral("Runs"); }
    // Journals beyond this many are removed, oldest first, when a run starts. The files they
    // name stay where they are: in the trash or the holding folder, restorable by hand.
    static constexpr int KeptRuns = 20;

    TRunJournal() = default;
    ~TRunJournal();
    TRunJournal(const TRunJournal&) = delete;
    TRunJournal& operator=(const TRunJournal&) = delete;

    // Creates the journal of a run starting now in dataFolder/Runs. False, with the reason.
    bool Open(const QString& dataFolder, const QDateTime& started, QString* error);
    bool IsOpen() const { return fFile.IsOpen(); }
    const QString& Id() const { return fId; }
    const QString& Path() const { return fPath; }

    void Trashed(const QString& windowsPath, const QByteArray& hostPath,
        const QByteArray& trashFolder, const QByteArray& trashedName, const TFileIdentity& file);
    // heldWindowsPath: where the move put the file, "X:\Tidax$$$.$$$\...".
    void Moved(const QString& windowsPath, const QByteArray& hostPath,
        const QString& heldWindowsPath, const TFileIdentity& file);
    void Deleted(const QString& windowsPath, const QByteArray& hostPath, const TFileIdentity& file);
    // Writes the end line and closes.
    void Close(const QDateTime& ended);
    // The first write failure, empty while all went well. The run goes on without its journal:
    // an undo can then put back what was recorded before.
    QString FailureText() const;

    // ---- Reading ----
    // The journals of dataFolder, newest first.
    static QStringList JournalPaths(const QString& dataFolder);
    // A whole journal; damaged lines become warnings.
    static TRunRecord Read(const QString& journalPath);
    // The run named by `which`: its id, "last", or its place in the list (1 is the newest).
    // Empty JournalPath when there is none such.
    static QString Find(const QString& dataFolder, const QString& which);
    // Appends the line that marks entry `seq` put back; false when the journal refuses it.
    static bool MarkUndone(int journalFd, int seq);

private:
    // What a line holds after the file's own fields: for a trashed file the trash folder
    // (First) and its name there (Second); for a moved one the holding path, as host bytes
    // (First, Second) followed by the rest of a Windows path (WindowsRest).
    struct TLineTail {
        QByteArrayView First;
        QByteArrayView Second;
        QStringView WindowsRest;
    };
    void AppendLine(const char* op, const QString& windowsPath, const QByteArray& hostPath,
        const TFileIdentity& file, const TLineTail& tail);
    void Append(QByteArrayView line);

    mutable std::mutex fLock;
    TAppendOnlyFile fFile;
    int fNext = 1;
    QString fId;
    QString fPath;
    QString fFailure;
    // Room for the line being written, kept from line to line.
    QByteArray fScratch;
    // Per drive letter, its host folder.
    QByteArray fRootPaths[26];
};
