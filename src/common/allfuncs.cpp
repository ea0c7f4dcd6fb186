/*
 * Helpers for drives, sizes and file versions. GetFixedDrives walks the logical-drive mask from
 * the drive facts, keeps the fixed drives and drops duplicates by one of two tests. FormatSize
 * picks its unit by thresholds. FileVersionText and IsPreRelease turn a Windows path on a mapped
 * drive into a host path and read the version record from that file.
 */
#include "common/allfuncs.h"

#include "common/VersionRecord.h"
#include "platform/DriveFacts.h"
#include "platform/DriveTable.h"

#include <QFileInfo>
#include <QStringList>

#include <set>

namespace {

// The platform family: this host answers like the NT family.
const bool platformIsNT = true;

QString SerialText(std::optional<quint32> serial)
{
    // A drive with no known serial is written as FFFFFFFF, so every such drive counts as the same
    // serial and only the first of them is kept.
    return QStringLiteral("%1")
        .arg(serial.value_or(0xFFFFFFFFu), 8, 16, QLatin1Char('0'))
        .toUpper();
}

// A Windows path on a mapped drive is translated; anything else is taken as a host path.
QString HostPathOf(const QString& fileName)
{
    // Only an ASCII letter followed by a colon is tried as a drive path; when the translation
    // fails, the name is used as given.
    if (fileName.size() >= 2 && fileName.at(0).isLetter() && fileName.at(0).unicode() < 128
        && fileName.at(1) == QLatin1Char(':')) {
        if (const std::optional<QString> host = TDriveTable::Current().HostPathFor(fileName))
            return *host;
    }
    return fileName;
}

} // namespace

bool PlatformIsNT()
{
    return platformIsNT;
}

QString GetFixedDrives(const QString& afterLetter, const QString& afterEach)
{
    const IDriveFacts& facts = CurrentDriveFacts();
    const quint32 drives = facts.LogicalDrives();
    // Substitute drives can be told only where the system names the device behind "c:";
    // elsewhere a repeated volume serial number gives them away.
    const std::optional<QString> deviceOfC = facts.QueryDosDevice(QStringLiteral("c:"));
    // The answer for C: picks the test for every drive: a failed or empty query selects the serial
    // test.
    const bool useSubstituteTest = deviceOfC && !deviceOfC->isEmpty();

    QString result;
    std::set<QString> serialsSeen;
    for (int bit = 0; bit < 26; ++bit) {
        // Bit 0 stands for A and bit 25 for Z.
        if (!(drives & (1u << bit)))
            continue;
        const QChar letter(u'A' + bit);
        if (facts.DriveType(letter) != IDriveFacts::DRIVE_FIXED)
            continue;
        const QString driveName = QString(letter) + QLatin1Char(':');
        if (useSubstituteTest) {
            const std::optional<QString> device = facts.QueryDosDevice(driveName);
            const bool isSubstitute = device
                && (PlatformIsNT()
                        ? device->startsWith(QLatin1String("\\??\\"), Qt::CaseInsensitive)
                        : device->compare(driveName, Qt::CaseInsensitive) != 0);
            if (isSubstitute)
                continue;
        } else if (!serialsSeen.insert(SerialText(facts.VolumeSerial(letter))).second) {
            continue;
        }
        result += letter + afterLetter + afterEach;
    }
    if (!result.isEmpty())
        result.chop(afterEach.size());
    return result;
}

QString FormatSize(qint64 bytes)
{
    return FormatSize(bytes, QLocale());
}

QString FormatSize(qint64 bytes, const QLocale& locale)
{
    // Thousands separators always, even where the locale leaves them out by default ("C").
    QLocale numbers = locale;
    numbers.setNumberOptions(numbers.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Each threshold compares the truncated count in the smaller unit with 9999: 9998 bytes stays
    // in bytes, 9999 gives "9.76 KB", and 10,000,000 bytes gives 9765 KB and so "9,765.63 KB".
    if (bytes < 9999)
        return numbers.toString(bytes) + QStringLiteral(" bytes");
    if (bytes / 1024 < 9999)
        return numbers.toString(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    if (bytes / 1048576 < 9999)
        return numbers.toString(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return numbers.toString(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString FileVersionText(const QString& fileName)
{
    const QString hostPath = HostPathOf(fileName);
    if (!QFileInfo::exists(hostPath))
        return QStringLiteral("-1");
    const std::optional<TVersionFacts> facts = ReadVersionRecord(hostPath);
    if (!facts)
        return QString();
    QStringList parts;
    for (const quint16 part : facts->Parts)
        parts << QString::number(part);
    return parts.join(QLatin1Char('.'));
}

bool IsPreRelease(const QString& fileName)
{
    const std::optional<TVersionFacts> facts = ReadVersionRecord(HostPathOf(fileName));
    // False both when no record is found and when the pre-release bit is clear.
    return facts && (facts->Flags & VersionFlagPreRelease);
}
