/*
 * Decides whether the Recycle Bin can take files, and gates the junk types that send files there.
 * RecycleBinProblem reads the PurgeInfo value through the registry interface when the registry
 * export or a host registry exists, and the host's trash folders otherwise. Either way it fills
 * the per-drive records in abi and caches the bytes or trash reading, with its verdict, in one
 * process-wide TBinReading, so that unchanged settings are not decided again. The gate methods
 * call it at activation, before a run and when a type is ticked; on a problem they untick Recycle
 * Bin types and build the message by putting a sentence in place of the %s in BadBinMsg.
 */
#include "app/core/RecycleBin.h"

#include "model/CleanupMethod.h"

#include "platform/DriveFacts.h"
#include "platform/DriveTable.h"
#include "platform/RegistryExport.h"
#include "platform/TrashUsage.h"

#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <limits>
#include <optional>

namespace {

// Offsets into the PurgeInfo bytes.
constexpr int OffsetOneSetting = 4;
constexpr int OffsetDrivePercent = 8;
constexpr int OffsetGlobalPercent = 62;
constexpr int OffsetSwitchedOff = 64;
constexpr quint32 AllDrivesOffBit = 1u << 27;

quint16 Word(const QByteArray& bytes, int offset)
{
    // Little-endian: the low byte comes first, so the bytes 0x34 0x12 read as 0x1234.
    return quint16(quint8(bytes.at(offset)) | (quint8(bytes.at(offset + 1)) << 8));
}

quint32 DoubleWord(const QByteArray& bytes, int offset)
{
    // Reads four bytes from offset as two words, the low word first.
    return quint32(Word(bytes, offset)) | (quint32(Word(bytes, offset + 2)) << 16);
}

void PutWord(QByteArray& bytes, int offset, quint16 value)
{
    // Writes little-endian, the inverse of Word.
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

// The trash folders a reading without the registry export found: the home trash and, per
// drive letter, the trash its root's files would go to.
struct TTrashReading {
    TTrashUsage Home;
    std::array<std::optional<TTrashUsage>, 26> Drives;

    // Compared in TrashProblem to tell whether the trash has changed since the last reading.
    bool operator==(const TTrashReading&) const = default;
};

struct TBinReading {
    QByteArray Bytes = DefaultPurgeInfo();
    // Verdict None marks a reading that was never decided; both kinds of check treat it as
    // changed.
    TBinVerdict Verdict = TBinVerdict::None;
    std::optional<TTrashReading> Trash; // set when the verdict came from the real trash
};

// The percentage Windows starts with, and KDE's trash too; the real trash has no setting.
constexpr qint32 TrashPercent = 10;

const QString SettingsErrorStart = QStringLiteral("RECYCLE BIN SETTINGS ERROR:\r\n\r\n");
const QString SettingsErrorEnd = QStringLiteral(
    "\r\n\r\n%s\r\n\r\nPlease see the help for instructions on correcting this problem");

// The registry export emulates Windows settings; without it the real trash decides. A broken
// link or a folder in its place still counts, so that reading it reports the error.
bool RegistryExportExists()
{
    const QFileInfo file(RegistryExportPath());
    return file.exists() || file.isSymLink();
}

// Only the main thread checks the Recycle Bin, so the reading needs no lock.
TBinReading& Reading()
{
    // A function-local static shared by every TRecycleBinCheck in the process; ForgetBinReading
    // resets it.
    static TBinReading reading;
    return reading;
}

QChar DriveLetter(int index)
{
    // Index 0 gives 'A' and 25 gives 'Z'; every caller here stays within 0 to 25.
    return QChar(char16_t(u'A' + index));
}

// Percent of a drive in bytes; absurd settings saturate instead of overflowing.
qint64 PercentOf(qint32 percent, qint64 driveSize)
{
    // Splitting the size keeps the product small: 1,000,000,050 bytes at 10 percent gives
    // 10,000,000 × 10 + 50 × 10 / 100 = 100,000,005.
    const qint64 hundreds = driveSize / 100;
    if (percent > 0 && hundreds > (std::numeric_limits<qint64>::max() - percent) / percent)
        return std::numeric_limits<qint64>::max();
    return hundreds * percent + driveSize % 100 * percent / 100;
}

// The drive's size, asked once, and its Recycle Bin's share of it.
void FillBinSize(OneBinInfo& drive, const IDriveFacts& facts, int index)
{
    if (drive.DrvSize == 0) {
        const std::optional<qint64> size = facts.TotalSize(DriveLetter(index));
        // A size of 0 would read as "not yet asked"; it is as useless as no answer.
        drive.DrvSize = size && *size > 0 ? *size : -1;
    }
    // A drive whose size is unknown (-1) keeps whatever BinSize it had.
    if (drive.DrvSize > 0)
        drive.BinSize = PercentOf(drive.BinPercent, drive.DrvSize);
}

} // namespace

void AllBinInfo::ResetBinReq()
{
    // A requirement starts from what the bin already holds; a test run adds each recorded file on
    // top of it.
    for (OneBinInfo& drive : DrivesInfo)
        drive.BinReq = drive.BinUsed;
}

void AllBinInfo::AddBinReq(const QString& path, qint64 size)
{
    if (path.isEmpty())
        return;
    // Only the first character counts. Example: "c:\x" with 4096 bytes adds 4096 to drive index 2,
    // while a path that starts with a slash adds nothing.
    char16_t letter = path.at(0).unicode();
    if (letter >= u'a' && letter <= u'z')
        letter = char16_t(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z')
        return;
    DrivesInfo[letter - u'A'].BinReq += size;
}

QByteArray DefaultPurgeInfo()
{
    QByteArray bytes(PurgeInfoSize, '\0');
    // The first word holds the value's total size, and the word at OffsetOneSetting is set to 1,
    // which Fill reads as one setting for all drives.
    PutWord(bytes, 0, PurgeInfoSize);
    PutWord(bytes, OffsetOneSetting, 1);
    // All 26 drives, the unread word at 60 and the all-drives percentage.
    for (int offset = OffsetDrivePercent; offset <= OffsetGlobalPercent; offset += 2)
        PutWord(bytes, offset, 10);
    return bytes;
}

QByteArray LastPurgeInfo()
{
    // The default bytes until a registry check has stored what it read; after a trash reading,
    // also the default bytes.
    return Reading().Bytes;
}

TBinVerdict LastBinVerdict()
{
    return Reading().Verdict;
}

void ForgetBinReading()
{
    // The next check of any object then decides afresh, because a None verdict counts as changed.
    Reading() = TBinReading();
}

QString BinDrivePhrase(const QString& letters)
{
    const auto drive = [&](qsizetype i) { return letters.at(i) + QStringLiteral(":\\"); };
    if (letters.size() == 1)
        return QStringLiteral("drive ") + drive(0);
    QString phrase = QStringLiteral("drives ");
    for (qsizetype i = 0; i < letters.size(); ++i) {
        phrase += drive(i);
        // A comma goes after every letter but the last two, and " and " goes between those two.
        if (i + 2 < letters.size())
            phrase += QStringLiteral(", ");
        else if (i + 2 == letters.size())
            phrase += QStringLiteral(" and ");
    }
    return phrase;
}

QString BinSentenceDisabled(int count)
{
    return QStringLiteral("%1 junk file types that rely on the Recycle Bin have been disabled.")
        .arg(count);
}

QString BinSentenceNoneLeft(int count)
{
    return BinSentenceDisabled(count)
        + QStringLiteral("\r\n\r\nThere are no enabled junk file types to process.");
}

QString BinSentenceCannotEnable()
{
    return QStringLiteral(
        "This junk file type sends files to the Recycle Bin. You cannot enable it at this time.");
}

int UntickRecycleBinTypes(const QList<TJunkFileObj*>& types)
{
    int count = 0;
    // Null entries are skipped. Every Recycle Bin type is unticked, but only the ones ticked
    // before are counted, so 0 means no tick changed.
    for (TJunkFileObj* type : types) {
        if (!type || type->Backtype() != qint32(TCleanupMethod::RecycleBin))
            continue;
        if (type->IsChecked())
            ++count;
        type->SetIsChecked(false);
    }
    return count;
}

namespace {

QList<TJunkFileObj*> Pointers(QList<TJunkFileObj>& types)
{
    // The pointers into types stay valid only while the list is not resized; the callers use them
    // just for the length of one call.
    QList<TJunkFileObj*> pointers;
    pointers.reserve(types.size());
    for (TJunkFileObj& type : types)
        pointers.append(&type);
    return pointers;
}

} // namespace

int UntickRecycleBinTypes(QList<TJunkFileObj>& types)
{
    return UntickRecycleBinTypes(Pointers(types));
}

void TRecycleBinCheck::SwitchSource(bool fromTrash)
{
    // Registry and trash readings set InReg and BinUsed differently, so a change of source clears
    // them and forces the next reading to refill; Local and the drive sizes are kept.
    if (fFromTrash == fromTrash)
        return;
    for (OneBinInfo& drive : abi.DrivesInfo) {
        drive.InReg = false;
        drive.BinUsed = 0;
    }
    fFromTrash = fromTrash;
    fFilled = false;
}

bool TRecycleBinCheck::TrashProblem()
{
    SwitchSource(true);
    TTrashReading trash;
    trash.Home = HomeTrashUsage();
    // Only mapped drive letters get a trash of their own; the others fall back on the home trash.
    for (const TDriveMapping& mapping : TDriveTable::Current().Drives()) {
        const int index = mapping.Letter.unicode() - u'A';
        // A letter outside A to Z, a lower-case one for example, gives an index out of range and
        // is skipped.
        if (index >= 0 && index < 26)
            trash.Drives[index] = TrashUsageOfFolder(mapping.HostFolder);
    }

    TBinReading& reading = Reading();
    // The trash looks as it did last time and this object has already filled its records, so the
    // cached verdict stands.
    if (reading.Verdict != TBinVerdict::None && reading.Trash == trash && fFilled)
        return reading.Verdict != TBinVerdict::Usable;
    // The trash has no PurgeInfo of its own, so LastPurgeInfo returns the default bytes after this
    // reading.
    reading.Bytes = DefaultPurgeInfo();
    reading.Trash = trash;

    const IDriveFacts& facts = CurrentDriveFacts();
    abi.OneSetting = true;
    abi.GlobalInfo.HasBin = trash.Home.Usable;
    abi.GlobalInfo.BinPercent = TrashPercent;
    for (int i = 0; i < 26; ++i) {
        OneBinInfo& drive = abi.DrivesInfo[i];
        const std::optional<TTrashUsage>& own = trash.Drives[i];
        // The statistics list the drives that hold a trash.
        drive.InReg = own.has_value();
        // Local is only ever set here, never cleared, so a drive once seen as fixed stays local.
        if (facts.DriveType(DriveLetter(i)) == IDriveFacts::DRIVE_FIXED)
            drive.Local = true;
        // A drive without a trash of its own sends its files to the home trash and shares its
        // usability.
        drive.HasBin = own ? own->Usable : trash.Home.Usable;
        drive.BinPercent = TrashPercent;
        drive.BinUsed = own ? own->Bytes : 0;
        if (!drive.InReg)
            continue;
        FillBinSize(drive, facts, i);
    }

    BadBinMsg.clear();
    // An unusable home trash makes the whole bin unusable; otherwise only local drives with a
    // trash of their own are checked.
    if (!trash.Home.Usable) {
        BadBinMsg = SettingsErrorStart + QStringLiteral("The trash cannot be used: ")
            + trash.Home.Problem + u'.' + SettingsErrorEnd;
        reading.Verdict = TBinVerdict::OneSettingUnusable;
    } else {
        QStringList lines;
        for (int i = 0; i < 26; ++i) {
            const OneBinInfo& drive = abi.DrivesInfo[i];
            // InReg was set from has_value, so trash.Drives[i] is filled whenever this condition
            // holds.
            if (drive.InReg && drive.Local && !drive.HasBin)
                lines << QStringLiteral("On %1, the trash cannot be used: %2.")
                             .arg(BinDrivePhrase(QString(QChar(char16_t(u'a' + i)))),
                                 trash.Drives[i]->Problem);
        }
        if (!lines.isEmpty())
            BadBinMsg = SettingsErrorStart + lines.join(QStringLiteral("\r\n")) + SettingsErrorEnd;
        reading.Verdict = lines.isEmpty() ? TBinVerdict::Usable : TBinVerdict::DriveUnusable;
    }
    fFilled = true;
    return reading.Verdict != TBinVerdict::Usable;
}

bool TRecycleBinCheck::RecycleBinProblem()
{
    // With neither the registry export file nor a host registry, the host's trash decides.
    if (!RegistryExportExists() && !HostHasRegistry())
        return TrashProblem();
    SwitchSource(false);

    QByteArray purgeInfo = DefaultPurgeInfo();
    const std::optional<TRegistryKey> key = OpenRegistryKey(QLatin1String(BitBucketKeyPath));
    // Without the key, the default bytes stay and no drive is marked as InReg by this reading.
    if (key) {
        const std::optional<QByteArray> value
            = key->ReadBinaryData(QLatin1String(PurgeInfoName), PurgeInfoSize);
        // A shorter value overwrites only its own length; the rest of the default stays.
        if (value && !value->isEmpty())
            std::memcpy(purgeInfo.data(), value->constData(), size_t(value->size()));
    }

    TBinReading& reading = Reading();
    // A check that has never filled its own records reads afresh even when another check has
    // already seen these bytes; else it would report a problem without saying which.
    const bool changed = reading.Verdict == TBinVerdict::None || purgeInfo != reading.Bytes
        || !fFilled || reading.Trash.has_value();
    if (!changed)
        return reading.Verdict != TBinVerdict::Usable;

    reading.Bytes = purgeInfo;
    reading.Trash.reset();
    const IDriveFacts& facts = CurrentDriveFacts();
    for (int i = 0; i < 26; ++i) {
        OneBinInfo& drive = abi.DrivesInfo[i];
        // InReg is only ever set here; only SwitchSource clears it.
        if (key && key->ValueExists(QString(DriveLetter(i))))
            drive.InReg = true;
        if (facts.DriveType(DriveLetter(i)) == IDriveFacts::DRIVE_FIXED)
            drive.Local = true;
    }

    Fill(purgeInfo);
    reading.Verdict = Decide();
    fFilled = true;
    return reading.Verdict != TBinVerdict::Usable;
}

void TRecycleBinCheck::Fill(const QByteArray& purgeInfo)
{
    const quint32 switchedOff = DoubleWord(purgeInfo, OffsetSwitchedOff);
    abi.OneSetting = DoubleWord(purgeInfo, OffsetOneSetting) == 1;
    abi.GlobalInfo.HasBin = (switchedOff & AllDrivesOffBit) == 0;
    abi.GlobalInfo.BinPercent = Word(purgeInfo, OffsetGlobalPercent);

    // With one setting for all drives, the all-drives bit and percentage apply to every drive;
    // when that bit switches the bin off, the drives' own HasBin and BinPercent are left as they
    // were, and Decide looks only at the global values.
    if (abi.OneSetting) {
        if (abi.GlobalInfo.HasBin) {
            for (OneBinInfo& drive : abi.DrivesInfo) {
                drive.HasBin = true;
                drive.BinPercent = abi.GlobalInfo.BinPercent;
            }
        }
    } else {
        for (int i = 0; i < 26; ++i) {
            // Bit i of the switched-off word marks drive i as off: bit 0 is A, bit 2 is C.
            abi.DrivesInfo[i].HasBin = (switchedOff & (1u << i)) == 0;
            // The per-drive percentages are consecutive words, so drive C (index 2) reads its
            // percentage at OffsetDrivePercent + 4.
            abi.DrivesInfo[i].BinPercent = Word(purgeInfo, OffsetDrivePercent + 2 * i);
        }
    }

    const IDriveFacts& facts = CurrentDriveFacts();
    for (int i = 0; i < 26; ++i) {
        OneBinInfo& drive = abi.DrivesInfo[i];
        // Only drives that have a bin and are registered get a size, so drive facts are asked
        // about no other drive.
        if (!drive.HasBin || !drive.InReg)
            continue;
        FillBinSize(drive, facts, i);
    }
}

TBinVerdict TRecycleBinCheck::Decide()
{
    BadBinMsg.clear();
    if (abi.OneSetting) {
        // One setting is usable only when the bin is switched on and its percentage is not zero.
        if (abi.GlobalInfo.HasBin && abi.GlobalInfo.BinPercent != 0)
            return TBinVerdict::Usable;
        BadBinMsg = QStringLiteral(
            "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use one setting "
            "for all drives. It is either disabled, or it is set to use zero percent of each "
            "drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on correcting this "
            "problem");
        return TBinVerdict::OneSettingUnusable;
    }

    QString letters;
    for (int i = 0; i < 26; ++i) {
        const OneBinInfo& drive = abi.DrivesInfo[i];
        // Only registered local drives can make the bin unusable; a switched-off removable drive
        // passes.
        if (drive.InReg && drive.Local && (!drive.HasBin || drive.BinPercent == 0))
            letters += QChar(char16_t(u'a' + i));
    }
    if (letters.isEmpty())
        return TBinVerdict::Usable;
    BadBinMsg = QStringLiteral("RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured "
                               "to use independent settings for different drives. On ")
        + BinDrivePhrase(letters)
        + QStringLiteral(", the Recycle Bin is either disabled, or it is set to use zero percent "
                         "of the drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on "
                         "correcting this problem");
    return TBinVerdict::DriveUnusable;
}

QString TRecycleBinCheck::GateMessage(const QString& sentence) const
{
    QString message = BadBinMsg;
    // The last %s is the placeholder; with an empty BadBinMsg the message stays empty.
    const qsizetype at = message.lastIndexOf(QStringLiteral("%s"));
    if (at >= 0)
        message.replace(at, 2, sentence);
    return message;
}

TBinGateResult TRecycleBinCheck::GateAtActivation(const QList<TJunkFileObj*>& types)
{
    TBinGateResult result;
    // With no problem, the result keeps its default action and Unticked stays 0.
    if (!RecycleBinProblem())
        return result;
    result.Unticked = UntickRecycleBinTypes(types);
    // When no Recycle Bin type was ticked, the problem passes without a message at activation.
    if (result.Unticked > 0) {
        result.Action = TBinGateResult::Inform;
        result.Message = GateMessage(BinSentenceDisabled(result.Unticked));
    }
    return result;
}

TBinGateResult TRecycleBinCheck::GateAtActivation(QList<TJunkFileObj>& types)
{
    return GateAtActivation(Pointers(types));
}

TBinGateResult TRecycleBinCheck::GateBeforeRun(const QList<TJunkFileObj*>& types)
{
    TBinGateResult result;
    if (!RecycleBinProblem())
        return result;
    result.Unticked = UntickRecycleBinTypes(types);
    if (result.Unticked == 0)
        return result;
    bool anyLeft = false;
    // Looks at the ticks after the untick, so only types of other methods count as left.
    for (const TJunkFileObj* type : types)
        anyLeft = anyLeft || (type && type->IsChecked());
    // With other types still ticked, the user may go on without the unticked ones; with none left,
    // the run is refused.
    if (anyLeft) {
        result.Action = TBinGateResult::Ask;
        result.Message = GateMessage(BinSentenceDisabled(result.Unticked))
            + QStringLiteral("\r\n\r\nDo you want to proceed?");
    } else {
        result.Action = TBinGateResult::Refuse;
        result.Message = GateMessage(BinSentenceNoneLeft(result.Unticked));
    }
    return result;
}

TBinGateResult TRecycleBinCheck::GateBeforeRun(QList<TJunkFileObj>& types)
{
    return GateBeforeRun(Pointers(types));
}

TBinGateResult TRecycleBinCheck::GateWhenTicking(TJunkFileObj& type, bool ticked)
{
    TBinGateResult result;
    // RecycleBinProblem comes last in the condition, so only ticking a Recycle Bin type reads the
    // bin; unticking and other types are applied directly.
    if (ticked && type.Backtype() == qint32(TCleanupMethod::RecycleBin) && RecycleBinProblem()) {
        type.SetIsChecked(false);
        result.Action = TBinGateResult::Refuse;
        result.Message = GateMessage(BinSentenceCannotEnable());
        return result;
    }
    type.SetIsChecked(ticked);
    return result;
}
