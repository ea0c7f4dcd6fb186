/*
 * Tests TRecycleBinCheck and AllBinInfo against settings written as a registry export at
 * RegistryExportPath, with drive facts supplied by FakeDriveFacts, which SetUp installs and
 * TearDown removes. Each test starts with no export and after ForgetBinReading, so a reading left
 * over from an earlier test cannot decide the verdict. WriteSettings writes the export as UTF-16LE
 * with a byte-order mark under BitBucketKeyPath, taking PurgeInfo either as raw text or as a
 * TPurge's bytes. The tests cover verdicts, messages, the gates that untick types with Backtype 0,
 * the reuse of readings and per-drive capacities. RealTrashTest leaves the export absent, so the
 * home trash of the data location decides instead.
 */
#include "app/core/RecycleBin.h"
#include "platform/DriveFacts.h"
#include "platform/RegistryExport.h"
#include "platform/TidaxError.h"
#include "support/MappedDrives.h"
#include "support/RegistryFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drive facts the test decides: which letters are fixed drives and how large they are.
class FakeDriveFacts : public IDriveFacts {
public:
    // Letters must be upper-case A to Z: LogicalDrives shifts 1 by the letter's distance from 'A',
    // so "CD" gives bits 2 and 3, a mask of 12.
    QString Fixed = QStringLiteral("C"); // upper-case letters
    // A letter missing here answers nullopt from TotalSize.
    QHash<QChar, qint64> Sizes;
    // Mutable so the const overrides can record each call; the tests read these to tell whether a
    // reading was repeated.
    mutable int DriveTypeCalls = 0;
    mutable QString SizesAsked;

    quint32 LogicalDrives() const override
    {
        quint32 mask = 0;
        for (const QChar c : Fixed)
            mask |= 1u << (c.unicode() - u'A');
        return mask;
    }
    quint32 DriveType(QChar letter) const override
    {
        ++DriveTypeCalls;
        // Any letter not in Fixed reports DRIVE_NO_ROOT_DIR.
        return Fixed.contains(letter) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
    }
    std::optional<QString> QueryDosDevice(const QString&) const override { return std::nullopt; }
    // The letter's code, so every drive has a distinct serial.
    std::optional<quint32> VolumeSerial(QChar letter) const override { return letter.unicode(); }
    std::optional<qint64> TotalSize(QChar letter) const override
    {
        // Appends each letter asked for, in order and with repeats, so "CD" means C was asked
        // first, then D, each once.
        SizesAsked += letter;
        if (Sizes.contains(letter))
            return Sizes.value(letter);
        return std::nullopt;
    }
};

// The tests treat Backtype 0 as sending to the Recycle Bin and 1 and 2 as other methods.
TJunkFileObj Type(const char* name, bool checked, qint32 method)
{
    TJunkFileObj type;
    type.SetTypName(QLatin1String(name));
    type.SetIsChecked(checked);
    type.SetBacktype(method);
    return type;
}

// %s is left in the text; the gate tests replace it with the sentence the gate adds.
const QString OneSettingMessage = QStringLiteral(
    "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use one setting for all "
    "drives. It is either disabled, or it is set to use zero percent of each drive.\r\n\r\n%s"
    "\r\n\r\nPlease see the help for instructions on correcting this problem");

// The phrase names the drives as BinDrivePhrase builds it, for example "drive d:\\"; %s is left
// for the gate's sentence.
QString DriveMessage(const QString& phrase)
{
    return QStringLiteral("RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use "
                          "independent settings for different drives. On ")
        + phrase
        + QStringLiteral(", the Recycle Bin is either disabled, or it is set to use zero percent "
                         "of the drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on "
                         "correcting this problem");
}

class RecycleBinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops what earlier checks read, so nothing read in a previous test is reused.
        ForgetBinReading();
        QFile::remove(RegistryExportPath());
        // The checks ask this fake about drives; TearDown installs nullptr before facts is
        // destroyed.
        InstallDriveFacts(&facts);
    }
    void TearDown() override
    {
        InstallDriveFacts(nullptr);
        QFile::remove(RegistryExportPath());
        ForgetBinReading();
    }

    // The settings key with PurgeInfo (unless purgeLine is empty) and one value per letter.
    static void WriteSettings(const QString& purgeLine, const QString& driveValues = QString())
    {
        // The export is the header line, a blank line and the key's section, then PurgeInfo and
        // one dword of 1 for each letter of driveValues. For example, purgeLine "dword:00000048"
        // with driveValues "D" adds "PurgeInfo"=dword:00000048 and "D"=dword:00000001.
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[")
            + QLatin1String(BitBucketKeyPath) + QStringLiteral("]\r\n");
        // An empty purgeLine writes the key with no PurgeInfo value.
        if (!purgeLine.isEmpty())
            text += QStringLiteral("\"PurgeInfo\"=") + purgeLine + QStringLiteral("\r\n");
        for (const QChar letter : driveValues)
            text += QStringLiteral("\"%1\"=dword:00000001\r\n").arg(letter);
        const QString path = RegistryExportPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The ASSERT above returns only from this helper, so a failed open leaves the caller
        // running without an export.
        file.write(Utf16LeWithBom(text));
    }
    static void WriteSettings(const TPurge& purge, const QString& driveValues = QString())
    {
        // The value is written as "hex:" followed by HexLine of the TPurge's bytes.
        WriteSettings(QStringLiteral("hex:") + HexLine(purge.Bytes()), driveValues);
    }

    FakeDriveFacts facts;
};

} // namespace

TEST_F(RecycleBinTest, VerdictFollowsTheSettings)
{
    // Bits count letters from A as bit 0, as in FakeDriveFacts::LogicalDrives: C is 2, D 3 and E
    // 4.
    const quint32 driveD = 1u << 3, driveE = 1u << 4, driveC = 1u << 2;
    struct Case {
        const char* name;
        std::optional<TPurge> purge; // nothing: no registry file at all
        QString driveValues; // letters with a value under the key
        QString fixed; // letters the platform calls fixed drives
        TBinVerdict verdict;
        QString message; // BadBinMsg
    };
    const QString none;
    // Under independent settings, a drive is named only if it is switched off or at zero percent,
    // has a value under the key and is fixed. So D without its value is usable, and with C and D
    // both switched off but only C fixed, only C is named.
    const Case cases[] = {
        {"no registry file: the built-in default", std::nullopt, none, "CD", TBinVerdict::Usable,
            none},
        {"one setting, 10 percent", TPurge {}, "CD", "CD", TBinVerdict::Usable, none},
        {"one setting, zero percent", TPurge {.GlobalPercent = 0}, none, "C",
            TBinVerdict::OneSettingUnusable, OneSettingMessage},
        {"one setting, switched off for all drives",
            TPurge {.GlobalPercent = 50, .SwitchedOff = 1u << 27}, none, "C",
            TBinVerdict::OneSettingUnusable, OneSettingMessage},
        {"one setting ignores the per-drive settings",
            TPurge {.SwitchedOff = driveD, .DrivePercent = {{'C', 0}}}, "CD", "CD",
            TBinVerdict::Usable, none},
        {"independent, drive D switched off", TPurge {.OneSetting = 0, .SwitchedOff = driveD}, "D",
            "CD", TBinVerdict::DriveUnusable, DriveMessage("drive d:\\")},
        {"independent, drives D and E", TPurge {.OneSetting = 0, .SwitchedOff = driveD | driveE},
            "DE", "CDE", TBinVerdict::DriveUnusable, DriveMessage("drives d:\\ and e:\\")},
        {"independent, C at zero percent, D and E switched off",
            TPurge {.OneSetting = 0, .SwitchedOff = driveD | driveE, .DrivePercent = {{'C', 0}}},
            "CDE", "CDE", TBinVerdict::DriveUnusable, DriveMessage("drives c:\\, d:\\ and e:\\")},
        {"independent, switched-off drive without its value",
            TPurge {.OneSetting = 0, .SwitchedOff = driveD}, "C", "CD", TBinVerdict::Usable, none},
        {"independent, switched-off drive that is not fixed",
            TPurge {.OneSetting = 0, .SwitchedOff = driveC | driveD}, "CD", "C",
            TBinVerdict::DriveUnusable, DriveMessage("drive c:\\")},
        {"independent, the all-drives bit does not count",
            TPurge {.OneSetting = 0, .GlobalPercent = 0, .SwitchedOff = 1u << 27}, "CD", "CD",
            TBinVerdict::Usable, none},
        {"a flag other than 1 means independent settings",
            TPurge {.OneSetting = 2, .GlobalPercent = 0, .DrivePercent = {{'D', 0}}}, "D", "D",
            TBinVerdict::DriveUnusable, DriveMessage("drive d:\\")},
        {"a short value overwrites only its own length",
            TPurge {.OneSetting = 0, .DrivePercent = {{'A', 0}}, .Length = 10}, "AB", "AB",
            TBinVerdict::DriveUnusable, DriveMessage("drive a:\\")},
    };
    // Each case starts from a fresh reading; a case without a purge writes no export at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetBinReading();
        QFile::remove(RegistryExportPath());
        if (c.purge)
            WriteSettings(*c.purge, c.driveValues);
        facts.Fixed = c.fixed;
        TRecycleBinCheck check;
        // RecycleBinProblem is true exactly when the verdict that LastBinVerdict reports is not
        // Usable.
        EXPECT_EQ(check.RecycleBinProblem(), c.verdict != TBinVerdict::Usable);
        EXPECT_EQ(LastBinVerdict(), c.verdict);
        EXPECT_EQ(check.BadBinMsg, c.message);
    }
}

TEST_F(RecycleBinTest, MissingKeyOrValueUsesTheDefault)
{
    // A registry export without the settings key: the key cannot be opened.
    const QString path = RegistryExportPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Plain bytes and a different key, so the settings key cannot be opened.
    file.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n");
    file.close();
    facts.Fixed = QStringLiteral("CD");
    TRecycleBinCheck check;
    EXPECT_FALSE(check.RecycleBinProblem());
    // DrivesInfo is indexed from A, so [2] is C and [0] is A. The defaults are one setting, a bin
    // and 10 percent. C is Local because it is fixed, and A is not.
    EXPECT_TRUE(check.abi.OneSetting);
    EXPECT_TRUE(check.abi.GlobalInfo.HasBin);
    EXPECT_EQ(check.abi.DrivesInfo[2].BinPercent, 10);
    EXPECT_FALSE(check.abi.DrivesInfo[2].InReg) << "no key, no drive in the registry";
    EXPECT_TRUE(check.abi.DrivesInfo[2].Local);
    EXPECT_FALSE(check.abi.DrivesInfo[0].Local);

    // The key without PurgeInfo: still the default, but its drive values count.
    ForgetBinReading();
    // A key holding only a D value: PurgeInfo falls back to the default TPurge bytes, and InReg
    // follows the drive values.
    WriteSettings(QString(), QStringLiteral("D"));
    TRecycleBinCheck keyOnly;
    EXPECT_FALSE(keyOnly.RecycleBinProblem());
    EXPECT_EQ(LastPurgeInfo(), TPurge {}.Bytes());
    EXPECT_TRUE(keyOnly.abi.DrivesInfo[3].InReg);
    EXPECT_FALSE(keyOnly.abi.DrivesInfo[2].InReg);
}

TEST_F(RecycleBinTest, UnreadableValueIsAnErrorThatChangesNothing)
{
    // A readable zero-percent setting comes first, so the verdict and message that must survive
    // are known. Then a dword, a string, a typed hex value and the default bytes plus one byte
    // must each throw a TidaxError naming PurgeInfoName.
    TRecycleBinCheck check;
    WriteSettings(TPurge {.GlobalPercent = 0});
    ASSERT_TRUE(check.RecycleBinProblem());
    const QString message = check.BadBinMsg;

    QList<TJunkFileObj> types {Type("Bin", true, 0)};
    for (const QString& purgeLine : {QStringLiteral("dword:00000048"), QStringLiteral("\"text\""),
             QStringLiteral("hex(0):01,02"),
             QStringLiteral("hex:") + HexLine(TPurge {}.Bytes() + QByteArray(1, '\0'))}) {
        SCOPED_TRACE(purgeLine.toStdString());
        WriteSettings(purgeLine);
        try {
            // The throw comes before any unticking, so the ticked type stays ticked.
            check.GateAtActivation(types);
            ADD_FAILURE() << "the value was accepted";
        } catch (const TidaxError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(PurgeInfoName))) << e.what();
        }
        EXPECT_TRUE(types[0].IsChecked()) << "the gate does nothing further";
        EXPECT_EQ(LastBinVerdict(), TBinVerdict::OneSettingUnusable);
        EXPECT_EQ(check.BadBinMsg, message);
    }
}

TEST_F(RecycleBinTest, UnchangedSettingsAreNotReadAgain)
{
    facts.Fixed = QStringLiteral("CD");
    facts.Sizes = {{'C', 1000}, {'D', 2000}};
    WriteSettings(TPurge {.OneSetting = 0, .SwitchedOff = 1u << 3}, QStringLiteral("CD"));
    TRecycleBinCheck check;
    ASSERT_TRUE(check.RecycleBinProblem());
    // A full reading asks the type of every letter, 26 calls.
    const int typeCalls = facts.DriveTypeCalls;
    EXPECT_EQ(typeCalls, 26);
    // D is switched off, bit 3, so only C's size is asked for.
    EXPECT_EQ(facts.SizesAsked, QStringLiteral("C")) << "D has no Recycle Bin";

    EXPECT_TRUE(check.RecycleBinProblem());
    // Unchanged settings cause no second reading: the call count stays the same.
    EXPECT_EQ(facts.DriveTypeCalls, typeCalls);

    // A change takes effect at the next check; each drive's size is still asked only once.
    WriteSettings(TPurge {.OneSetting = 0}, QStringLiteral("CD"));
    // The changed export is read again, another 26 type calls; D's size is asked for once D has a
    // bin.
    EXPECT_FALSE(check.RecycleBinProblem());
    EXPECT_TRUE(check.BadBinMsg.isEmpty());
    EXPECT_EQ(facts.DriveTypeCalls, 2 * typeCalls);
    WriteSettings(TPurge {.OneSetting = 0, .DrivePercent = {{'C', 20}}}, QStringLiteral("CD"));
    EXPECT_FALSE(check.RecycleBinProblem());
    EXPECT_EQ(facts.SizesAsked, QStringLiteral("CD"));
    // C's capacity is its size times its percent: 1000 × 20 / 100 = 200.
    EXPECT_EQ(check.abi.DrivesInfo[2].BinSize, 200);

    // A second check (say, of another front end) fills its own records from the same bytes.
    WriteSettings(TPurge {.OneSetting = 0, .SwitchedOff = 1u << 3}, QStringLiteral("CD"));
    ASSERT_TRUE(check.RecycleBinProblem());
    // A separate check with its own abi gets the same message and the same drive records.
    TRecycleBinCheck other;
    EXPECT_TRUE(other.RecycleBinProblem());
    EXPECT_EQ(other.BadBinMsg, check.BadBinMsg);
    EXPECT_TRUE(other.abi.DrivesInfo[3].InReg);
}

TEST_F(RecycleBinTest, CapacityPerDrive)
{
    facts.Fixed = QStringLiteral("CDE");
    // E is fixed but has no entry here, so TotalSize answers nullopt for it.
    facts.Sizes = {{'C', 500'000'000'000}, {'D', 0}, {'F', std::numeric_limits<qint64>::max()}};
    WriteSettings(TPurge {.OneSetting = 0, .DrivePercent = {{'D', 30}, {'F', 65535}}},
        QStringLiteral("CDEF"));
    TRecycleBinCheck check;
    EXPECT_FALSE(check.RecycleBinProblem());
    const auto& drives = check.abi.DrivesInfo;

    EXPECT_EQ(drives[2].DrvSize, 500'000'000'000);
    // C has no DrivePercent, so the default 10 percent applies: 500,000,000,000 × 10 / 100 =
    // 50,000,000,000.
    EXPECT_EQ(drives[2].BinSize, 50'000'000'000);
    // The platform cannot tell (E) or answers nothing useful (D): no capacity, never asked again.
    EXPECT_EQ(drives[3].DrvSize, -1);
    // D answers 0, so it is recorded as -1 with no capacity, despite its 30 percent.
    EXPECT_EQ(drives[3].BinSize, 0);
    EXPECT_EQ(drives[4].DrvSize, -1);
    // F is in the registry though not fixed, so its size is asked for; the maximum times 65535
    // percent would overflow, so the result is held at the maximum.
    EXPECT_EQ(drives[5].BinSize, std::numeric_limits<qint64>::max()) << "saturates";
    EXPECT_EQ(drives[6].DrvSize, 0) << "G is not in the registry: not asked";

    WriteSettings(TPurge {.OneSetting = 0, .DrivePercent = {{'D', 31}}}, QStringLiteral("CDEF"));
    check.RecycleBinProblem();
    // Across both readings each letter is asked for only once, including D and E, which gave no
    // usable size.
    EXPECT_EQ(facts.SizesAsked, QStringLiteral("CDEF"));
}

TEST_F(RecycleBinTest, BinRequirementCountsPerDriveLetter)
{
    AllBinInfo abi;
    // The first letter is matched in either case, so C gets 100 + 20 = 120. The empty path, the
    // UNC path, "1:" and a non-ASCII letter are all ignored, which the total of 123 proves.
    abi.AddBinReq(QStringLiteral("C:\\a.tmp"), 100);
    abi.AddBinReq(QStringLiteral("c:\\b.tmp"), 20);
    abi.AddBinReq(QStringLiteral("z:\\c.tmp"), 3);
    for (const char* elsewhere : {"", "\\\\server\\share\\x", "1:\\x", "\xc3\x84:\\x"})
        abi.AddBinReq(QString::fromUtf8(elsewhere), 1000);
    qint64 total = 0;
    for (const OneBinInfo& drive : abi.DrivesInfo)
        total += drive.BinReq;
    EXPECT_EQ(abi.DrivesInfo[2].BinReq, 120);
    EXPECT_EQ(abi.DrivesInfo[25].BinReq, 3);
    EXPECT_EQ(total, 123);
    // ResetBinReq sets each drive's requirement back to zero.
    abi.ResetBinReq();
    EXPECT_EQ(abi.DrivesInfo[2].BinReq, 0);
}

TEST(RecycleBinTextTest, DrivePhrase)
{
    // Letters are lower-cased. One letter gives "drive"; more give "drives", with commas between
    // them and "and" before the last.
    const std::pair<const char*, const char*> cases[] = {
        {"c", "drive c:\\"},
        {"cd", "drives c:\\ and d:\\"},
        {"cde", "drives c:\\, d:\\ and e:\\"},
        {"abyz", "drives a:\\, b:\\, y:\\ and z:\\"},
    };
    for (const auto& [letters, phrase] : cases)
        EXPECT_EQ(BinDrivePhrase(QLatin1String(letters)), QLatin1String(phrase)) << letters;
}

TEST_F(RecycleBinTest, ActivationUnticksRecycleBinTypes)
{
    QList<TJunkFileObj> types {Type("Temp", true, 0), Type("Logs", true, 1), Type("Old", false, 0),
        Type("Cache", true, 0), Type("Dumps", true, 2)};
    TRecycleBinCheck check;
    // With no export the bin is usable, so the gate proceeds and nothing is unticked.
    EXPECT_EQ(check.GateAtActivation(types).Action, TBinGateResult::Proceed);
    EXPECT_TRUE(types[0].IsChecked()) << "no problem, nothing unticked";

    WriteSettings(TPurge {.GlobalPercent = 0});
    // Only ticked types with Backtype 0 are unticked, here Temp and Cache, so the count is 2. Old
    // was already unticked and is not counted, and Backtype 1 and 2 are untouched.
    const TBinGateResult result = check.GateAtActivation(types);
    EXPECT_EQ(result.Action, TBinGateResult::Inform);
    EXPECT_EQ(result.Unticked, 2);
    EXPECT_EQ(result.Message,
        QString(OneSettingMessage)
            .replace(QStringLiteral("%s"),
                QStringLiteral("2 junk file types that rely on the Recycle Bin have "
                               "been disabled.")));
    const bool expected[] = {false, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(types[i].IsChecked(), expected[i]) << types[i].TypName().toStdString();

    // Nothing left to untick: no message.
    const TBinGateResult again = check.GateAtActivation(types);
    // The problem remains, but with nothing left to untick the gate proceeds without a message.
    EXPECT_EQ(again.Action, TBinGateResult::Proceed);
    EXPECT_EQ(again.Unticked, 0);
}

TEST_F(RecycleBinTest, GateBeforeRun)
{
    facts.Fixed = QStringLiteral("D");
    // D is switched off, has a value and is fixed, so the per-drive message names D.
    WriteSettings(TPurge {.OneSetting = 0, .SwitchedOff = 1u << 3}, QStringLiteral("D"));
    const QString onDriveD = DriveMessage(QStringLiteral("drive d:\\"));

    struct Case {
        const char* name;
        QList<TJunkFileObj> types;
        TBinGateResult::TAction action;
        QString sentence;
        QList<bool> checkedAfter;
    };
    const QString disabledOne
        = QStringLiteral("1 junk file types that rely on the Recycle Bin have been disabled.");
    // GateBeforeRun unticks Backtype 0 types in every case. It refuses when nothing ticked is
    // left, asks when other types remain, and proceeds with an empty message when no Backtype 0
    // type was ticked.
    Case cases[] = {
        {"only Recycle Bin types ticked", {Type("Temp", true, 0), Type("Logs", false, 1)},
            TBinGateResult::Refuse,
            disabledOne
                + QStringLiteral("\r\n\r\nThere are no enabled junk file types to process."),
            {false, false}},
        {"a Recycle Bin type and another ticked", {Type("Temp", true, 0), Type("Logs", true, 1)},
            TBinGateResult::Ask, disabledOne, {false, true}},
        {"no Recycle Bin type ticked", {Type("Temp", false, 0), Type("Logs", true, 1)},
            TBinGateResult::Proceed, QString(), {false, true}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecycleBinCheck check;
        const TBinGateResult result = check.GateBeforeRun(c.types);
        EXPECT_EQ(result.Action, c.action);
        if (c.action == TBinGateResult::Proceed) {
            EXPECT_TRUE(result.Message.isEmpty());
        } else {
            QString expected = QString(onDriveD).replace(QStringLiteral("%s"), c.sentence);
            if (c.action == TBinGateResult::Ask)
                expected += QStringLiteral("\r\n\r\nDo you want to proceed?");
            EXPECT_EQ(result.Message, expected);
        }
        for (int i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(c.types[i].IsChecked(), c.checkedAfter[i]) << i;
    }
}

TEST_F(RecycleBinTest, GateWhenTicking)
{
    TJunkFileObj bin = Type("Temp", false, 0);
    TJunkFileObj move = Type("Logs", false, 1);
    TRecycleBinCheck check;

    // With no export the gate itself sets the tick.
    EXPECT_EQ(check.GateWhenTicking(bin, true).Action, TBinGateResult::Proceed);
    EXPECT_TRUE(bin.IsChecked()) << "no problem: the tick is taken";
    bin.SetIsChecked(false);

    WriteSettings(TPurge {.SwitchedOff = 1u << 27});
    // The bit the verdict cases call switching off all drives under one setting: the tick is
    // refused and the type stays unticked.
    const TBinGateResult refused = check.GateWhenTicking(bin, true);
    EXPECT_EQ(refused.Action, TBinGateResult::Refuse);
    EXPECT_EQ(refused.Message,
        QString(OneSettingMessage)
            .replace(QStringLiteral("%s"),
                QStringLiteral("This junk file type sends files to the Recycle Bin. "
                               "You cannot enable it at this time.")));
    EXPECT_FALSE(bin.IsChecked());

    // A Backtype 1 type is ticked whatever the bin's state.
    EXPECT_EQ(check.GateWhenTicking(move, true).Action, TBinGateResult::Proceed);
    EXPECT_TRUE(move.IsChecked());

    // Unticking never reads the settings, so even an unreadable value does not stand in the way.
    bin.SetIsChecked(true);
    // A dword PurgeInfo cannot be read, yet unticking still proceeds.
    WriteSettings(QStringLiteral("dword:00000000"));
    EXPECT_EQ(check.GateWhenTicking(bin, false).Action, TBinGateResult::Proceed);
    EXPECT_FALSE(bin.IsChecked());
}

namespace {

// The home trash of the isolated data folder, emptied before and after each test, with drive H:
// on its device; the registry export is absent, so the real trash decides.
class RealTrashTest : public RecycleBinTest {
protected:
    void SetUp() override
    {
        RecycleBinTest::SetUp();
        // H: is the only fixed drive, with 1,000,000 bytes.
        facts.Fixed = QStringLiteral("H");
        facts.Sizes = {{'H', 1'000'000}};
        Empty();
    }
    void TearDown() override
    {
        Empty();
        RecycleBinTest::TearDown();
    }

    static QString Trash()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash");
    }
    static void Empty()
    {
        // Gives the owner access to the data folder again, since one case closes it to writing.
        // Then the trash is removed whether it is a file, a link or a folder.
        QFile::setPermissions(QFileInfo(Trash()).absolutePath(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(Trash());
        QDir(Trash()).removeRecursively();
    }
    // A trashed file of `size` bytes under files/, with its record in info/.
    static void Trashed(const QString& relative, qint64 size)
    {
        const QString path = Trash() + QStringLiteral("/files/") + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkpath(Trash() + QStringLiteral("/info"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.close();
        // The record is named after the first segment of relative, so "folder/deeper/c.tmp" writes
        // info/folder.trashinfo, one record for the whole folder.
        QFile info(Trash() + QStringLiteral("/info/") + relative.section(u'/', 0, 0)
            + QStringLiteral(".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("[Trash Info]\nPath=/x\nDeletionDate=2026-01-02T03:04:05\n");
    }

    MappedDrives drives {'H'};
};

} // namespace

TEST_F(RealTrashTest, DrivesThatHoldATrashShowWhatItHolds)
{
    Trashed(QStringLiteral("a.tmp"), 1000);
    Trashed(QStringLiteral("folder/b.tmp"), 200);
    Trashed(QStringLiteral("folder/deeper/c.tmp"), 34);
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), Trash() + QStringLiteral("/files/link")))
        << "a link counts as itself, not its target";

    TRecycleBinCheck check;
    EXPECT_FALSE(check.RecycleBinProblem());
    EXPECT_TRUE(check.BadBinMsg.isEmpty());
    const OneBinInfo& h = check.abi.DrivesInfo['H' - 'A'];
    EXPECT_TRUE(h.InReg && h.Local && h.HasBin);
    // 1000 + 200 + 34 = 1234: the link adds nothing for its target.
    EXPECT_EQ(h.BinUsed, 1234);
    EXPECT_EQ(h.DrvSize, 1'000'000);
    EXPECT_EQ(h.BinPercent, 10);
    // The default 10 percent of 1,000,000.
    EXPECT_EQ(h.BinSize, 100'000);
    EXPECT_FALSE(check.abi.DrivesInfo['C' - 'A'].InReg) << "C: is not in the drive table";

    // A test run weighs what it would send with what the trash holds.
    check.abi.ResetBinReq();
    check.abi.AddBinReq(QStringLiteral("H:\\x.tmp"), 66);
    // h is a reference, so it shows the new requirement, which starts from what the trash holds:
    // 1234 + 66 = 1300.
    EXPECT_EQ(h.BinReq, 1300);

    // Something trashed or restored is seen at the next check.
    Trashed(QStringLiteral("d.tmp"), 5);
    EXPECT_FALSE(check.RecycleBinProblem());
    // The trash is read again: 1234 + 5 = 1239.
    EXPECT_EQ(h.BinUsed, 1239);

    // A registry export takes over again: its drive values, not the trash, name the drives.
    WriteSettings(TPurge {}, QStringLiteral("C"));
    // Once the export exists, its C value names the drives: H: is no longer in the registry and
    // shows nothing used.
    EXPECT_FALSE(check.RecycleBinProblem());
    EXPECT_FALSE(h.InReg);
    EXPECT_EQ(h.BinUsed, 0);
    EXPECT_TRUE(check.abi.DrivesInfo['C' - 'A'].InReg);
}

TEST_F(RealTrashTest, TrashThatCannotBeUsedMakesTheRecycleBinUnusable)
{
    const QString data = QFileInfo(Trash()).absolutePath();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString problem; // empty: usable
        bool needsPermissions = false; // root may write anywhere
    };
    const Case cases[] = {
        {"no trash yet: it can be created", [] {}, QString()},
        {"the trash is a link", [&] { QFile::link(data, Trash()); },
            Trash() + QStringLiteral(" is a symbolic link")},
        {"a file in place of the trash",
            [] {
                QFile file(Trash());
                file.open(QIODevice::WriteOnly);
            },
            Trash() + QStringLiteral(" is not a folder")},
        {"a file in place of files/",
            [] {
                QDir().mkpath(Trash());
                QFile file(Trash() + QStringLiteral("/files"));
                file.open(QIODevice::WriteOnly);
            },
            Trash() + QStringLiteral("/files is not a folder")},
        {"a data folder closed to writing",
            [&] { QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
            Trash() + QStringLiteral(" cannot be created: Permission denied"), true},
    };
    QList<TJunkFileObj> types {Type("Bin", true, 0), Type("Move", true, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped when running as root, for whom closing the folder to writing has no effect.
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        Empty();
        c.arrange();
        types[0].SetIsChecked(true);
        TRecycleBinCheck check;
        const TBinGateResult result = check.GateAtActivation(types);
        if (c.problem.isEmpty()) {
            EXPECT_EQ(result.Action, TBinGateResult::Proceed);
            EXPECT_EQ(LastBinVerdict(), TBinVerdict::Usable);
            EXPECT_TRUE(check.abi.DrivesInfo['H' - 'A'].InReg);
            // A usable but missing trash stays missing after the check.
            EXPECT_FALSE(QFileInfo::exists(Trash())) << "a check never creates the trash";
            continue;
        }
        EXPECT_EQ(result.Action, TBinGateResult::Inform);
        // A trash problem is reported as OneSettingUnusable with a message of its own. Only the
        // Backtype 0 type is unticked.
        EXPECT_EQ(LastBinVerdict(), TBinVerdict::OneSettingUnusable);
        EXPECT_EQ(result.Message,
            QStringLiteral("RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe trash cannot be used: ")
                + c.problem
                + QStringLiteral(".\r\n\r\n1 junk file types that rely on the Recycle Bin have "
                                 "been disabled.\r\n\r\nPlease see the help for instructions on "
                                 "correcting this problem"));
        EXPECT_FALSE(types[0].IsChecked());
        EXPECT_TRUE(types[1].IsChecked());
    }
}
