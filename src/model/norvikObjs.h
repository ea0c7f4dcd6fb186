#pragma once

#include "platform/FileTime.h"
#include "platform/FindData.h"
#include "platform/NamedEvent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class TJunkDelThread;
struct TDescription;

// One entry of a type's folder list: the folder text and its subfolder mode
// (0 folder and subfolders, 1 folder only, 2 subfolders only; any other value acts as 0).
struct TDirEntry {
    QString Folder;
    qint32 Mode = 0;

    bool operator==(const TDirEntry&) const = default;
};
using TDirList = QList<TDirEntry>;

// Per-file action of a search: full path and size; runs on the worker thread.
using TJDoFilType = std::function<void(const QString& S, qint64 fSize)>;
// Report of a search: total size and the folder, matched, restricted and protected counts.
using TJReptType = std::function<void(
    qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt)>;
// Completion of a search, on the main thread; the worker is deleted right after it returns.
using TJDoneType = std::function<void(TJunkDelThread* Sender)>;

// One junk file type: where to search, what to take, what to protect, the restrictions, and
// how matching files are cleaned up.
class TJunkFileObj {
public:
    // Create(): an empty, enabled type that sends files to the Recycle Bin.
    TJunkFileObj();
    // The wizard's full constructor; normalises the bounds (dates lose their time of day,
    // between-bounds are put in order).
    TJunkFileObj(const QString& vName, bool vChecked, qint32 vBacktype, const TDirList& vDirs,
        const QStringList& vDeletes, const QStringList& vProts, bool vDateRestrict,
        qint32 vDateRestrictType, TDateTime vDateData1, TDateTime vDateData2, bool vAgeRestrict,
        qint32 vAgeRestrictType, qint32 vAgeData1, qint32 vAgeData2, bool vSizeRestrict,
        qint32 vSizeRestrictType, qint32 vSizeData1, qint32 vSizeData2, qint32 vSizeUnit);
    // The defaults table's constructor: lists as CR LF separated lines; bit i of Onlies makes
    // folder i "Folder only".
    TJunkFileObj(const QString& vName, bool vChecked, qint32 vBacktype, const QString& vDirs,
        const QString& vDeletes, const QString& vProts, quint32 Onlies);
    // An exact deep copy.
    TJunkFileObj(const TJunkFileObj& TJ) = default;
    TJunkFileObj& operator=(const TJunkFileObj& TJ) = default;

    const QString& TypName() const { return fName; }
    void SetTypName(const QString& value) { fName = value; }
    bool IsChecked() const { return fChecked; }
    void SetIsChecked(bool value) { fChecked = value; }
    qint32 Backtype() const { return fBacktype; }
    void SetBacktype(qint32 value);
    const TDirList& Dirs() const { return fDirs; }
    void SetDirs(const TDirList& value) { fDirs = value; }
    const QStringList& Deletes() const { return fDeletes; }
    void SetDeletes(const QStringList& value) { fDeletes = value; }
    const QStringList& Prots() const { return fProts; }
    void SetProts(const QStringList& value) { fProts = value; }

    bool DateRestrict() const { return fDateRestrict; }
    void SetDateRestrict(bool value) { fDateRestrict = value; }
    qint32 DateRestrictType() const { return fDateRestrictType; }
    void SetDateRestrictType(qint32 value);
    TDateTime DateData1() const { return fDateData1; }
    TDateTime DateData2() const { return fDateData2; }

    bool AgeRestrict() const { return fAgeRestrict; }
    void SetAgeRestrict(bool value) { fAgeRestrict = value; }
    qint32 AgeRestrictType() const { return fAgeRestrictType; }
    void SetAgeRestrictType(qint32 value);
    qint32 AgeData1() const { return fAgeData1; }
    qint32 AgeData2() const { return fAgeData2; }

    bool SizeRestrict() const { return fSizeRestrict; }
    void SetSizeRestrict(bool value) { fSizeRestrict = value; }
    qint32 SizeRestrictType() const { return fSizeRestrictType; }
    void SetSizeRestrictType(qint32 value);
    qint32 SizeData1() const { return fSizeData1; }
    qint32 SizeData2() const { return fSizeData2; }
    qint32 SizeUnit() const { return fSizeUnit; }
    void SetSizeUnit(qint32 value);

    // True when TJ is identical in function: everything but name and enabled flag is equal.
    bool SameAs(const TJunkFileObj& TJ) const;

    // The tagged value encoding of the data file.
    void SaveToStream(QIODevice& S) const;
    void LoadFromStream(QIODevice& S);

    // The type described in formatted words.
    TDescription REDisplay() const;

    // True when the file sN in folder sD (no trailing backslash) is protected.
    bool MatchProts(const QString& sD, const QString& sN) const;
    // True when the file meets every restriction that is switched on.
    bool MatchRestrict(const TFindData& TD) const;

    // Starts a search worker over this type; does nothing when WhenDone is empty. The worker
    // searches a copy of the type and shares the stop event, so neither need outlive the call.
    void ActOnFiles(TJDoFilType DoWhat, TJReptType DoReport, TJDoneType WhenDone,
        TEventHandle vStopEvent, const QString& vMyDir) const;

private:
    QString fName;
    bool fChecked = true;
    qint32 fBacktype = 0;
    TDirList fDirs;
    QStringList fDeletes;
    QStringList fProts;
    bool fDateRestrict = false;
    qint32 fDateRestrictType = 0;
    TDateTime fDateData1 = 0.0;
    TDateTime fDateData2 = 0.0;
    bool fAgeRestrict = false;
    qint32 fAgeRestrictType = 0;
    qint32 fAgeData1 = 0;
    qint32 fAgeData2 = 0;
    bool fSizeRestrict = false;
    qint32 fSizeRestrictType = 0;
    qint32 fSizeData1 = 0;
    qint32 fSizeData2 = 0;
    qint32 fSizeUnit = 0;
};

// True when a folder list stands for every local fixed drive: empty, or one entry that begins
// with "Local drives (".
bool MeansAllLocalDrives(const TDirList& dirs);
