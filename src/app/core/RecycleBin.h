#pragma once

#include "app/core/HelpTopics.h"
#include "model/norvikObjs.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// The registry key whose "PurgeInfo" value holds the Recycle Bin settings, and how much of the
// value is read.
inline constexpr char BitBucketKeyPath[]
    = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket";
inline constexpr char PurgeInfoName[] = "PurgeInfo";
inline constexpr qsizetype PurgeInfoSize = 72;

// Recycle Bin data of one drive.
struct OneBinInfo {
    bool HasBin = false; // the drive's Recycle Bin is switched on
    bool InReg = false; // the settings key has a value named with the drive's letter
    bool Local = false; // the drive is a local fixed drive
    qint32 BinPercent = 0;
    qint64 BinSize = 0; // capacity in bytes
    qint64 BinReq = 0; // bytes a test run would send to the Recycle Bin on this drive
    qint64 DrvSize = 0; // total size in bytes; 0 not yet asked, -1 the platform cannot tell
    qint64 BinUsed = 0; // bytes already in the drive's trash; 0 under registry settings
};

// The Recycle Bin settings of all drives.
struct AllBinInfo {
    bool OneSetting = false;
    OneBinInfo GlobalInfo; // only HasBin and BinPercent are used
    std::array<OneBinInfo, 26> DrivesInfo {}; // A to Z

    // Sets every drive's BinReq to what its trash already holds (start of a test run): 0 under
    // registry settings, where Windows makes room by purging old files; a real trash keeps
    // everything until the user empties it, so the statistics weigh the run with its contents.
    void ResetBinReq();
    // Adds a file's size to BinReq of the drive its path begins with ("C:\x" counts for C, a
    // lower-case letter for its upper case); a path that does not begin with an ASCII letter
    // adds to no drive.
    void AddBinReq(const QString& path, qint64 size);
};

// The last verdict: none yet, usable, unusable under one setting, unusable on some drive under
// independent settings.
enum class TBinVerdict { None = -1, Usable = 0, OneSettingUnusable = 1, DriveUnusable = 2 };

// The 72 bytes used when the settings cannot be read: one setting, 10 percent, switched on.
QByteArray DefaultPurgeInfo();

// The last reading, process-wide: the bytes last read (the default at first) and the verdict.
QByteArray LastPurgeInfo();
TBinVerdict LastBinVerdict();
// Back to the start state: the default bytes and no verdict, so the next check reads afresh.
void ForgetBinReading();

// "drive c:\", "drives c:\ and d:\", "drives c:\, d:\ and e:\" for the letters given, in order.
QString BinDrivePhrase(const QString& letters);

// The sentences the gates put into the message.
QString BinSentenceDisabled(int count); // at activation, and before a run with rows left
QString BinSentenceNoneLeft(int count); // before a run with no row left
QString BinSentenceCannotEnable(); // when the user ticks a Recycle Bin type

// Unticks every type that sends files to the Recycle Bin and returns how many of them were
// ticked. Types of other methods are not touched.
int UntickRecycleBinTypes(const QList<TJunkFileObj*>& types);
int UntickRecycleBinTypes(QList<TJunkFileObj>& types);

// What a gate decided: the caller shows Message as the action says, with the Recycle Bin help
// topic.
struct TBinGateResult {
    enum TAction {
        Proceed, // nothing to show, go on
        Inform, // show Message with the error icon and OK; then go on
        Ask, // show Message with the question icon, Yes and No; Yes goes on, No stops
        Refuse, // show Message with the error icon and OK; stop (no run, the row stays unticked)
    };
    TAction Action = Proceed;
    QString Message;
    int Unticked = 0; // Recycle Bin types that were ticked and are now unticked
};

// The Recycle Bin checks of a front end (the main window's abi and BadBinMsg, or the command
// line's). Reads the settings only through RecycleBinProblem; the gates may throw TidaxError
// when the settings cannot be read, and then change nothing.
//
// The settings come from the registry export file when it exists, which emulates Windows.
// Without it they come from the user's real trash: one setting of 10 percent for all drives;
// each drive that holds a trash (the home trash, or a trash of the user's at the top of the
// drive's mount) is listed in the statistics with the bytes already in that trash; the Recycle
// Bin is unusable when the home trash, or a listed drive's trash, can be neither written nor
// created, and BadBinMsg says why.
class TRecycleBinCheck {
public:
    AllBinInfo abi;
    // Explains the current problem, empty when there is none; one "%s" takes a gate's sentence.
    QString BadBinMsg;

    // True when the settings make the Recycle Bin unusable; keeps abi, BadBinMsg and the last
    // reading up to date. Reads drive facts only when the settings (or the trash folders and
    // what they hold) have changed.
    bool RecycleBinProblem();

    // BadBinMsg with its "%s" replaced by the sentence (the last one: a folder named in the
    // message may hold "%s" itself).
    QString GateMessage(const QString& sentence) const;

    // When the main window becomes active.
    TBinGateResult GateAtActivation(const QList<TJunkFileObj*>& types);
    TBinGateResult GateAtActivation(QList<TJunkFileObj>& types);
    // First step of a clean-up run; the run starts on Proceed, or on Ask answered with Yes.
    TBinGateResult GateBeforeRun(const QList<TJunkFileObj*>& types);
    TBinGateResult GateBeforeRun(QList<TJunkFileObj>& types);
    // When the user ticks or unticks a row: copies the tick to the type's enabled flag, or on
    // Refuse leaves the type disabled and the caller unticks the row again.
    TBinGateResult GateWhenTicking(TJunkFileObj& type, bool ticked);

private:
    void Fill(const QByteArray& purgeInfo);
    TBinVerdict Decide();
    bool TrashProblem();
    // Forgets what the other source of settings put into abi when the source changes.
    void SwitchSource(bool fromTrash);

    bool fFilled = false; // abi and BadBinMsg have been filled from a reading
    bool fFromTrash = false; // that reading came from the real trash
};
