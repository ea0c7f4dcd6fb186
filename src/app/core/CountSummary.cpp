#include "app/core/CountSummary.h"

#include "common/allfuncs.h"

namespace {

// Each count picks the second word when it is exactly 1, the first otherwise (0 included).
QString Plural(qint64 count, const char* many, const char* one)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

QString WereWord(qint64 n)
{
    return Plural(n, "s were", " was");
}
QString FileWord(qint64 n)
{
    return Plural(n, "s", "");
}
QString TheseWord(qint64 n)
{
    return Plural(n, "These files", "This file");
}
QString DoWord(qint64 n)
{
    return Plural(n, "do", "does");
}
QString OccupyWord(qint64 n)
{
    return Plural(n, "occupy", "occupies");
}

} // namespace

QString CountSummary(
    qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt)
{
    QString text = QStringLiteral("Tidax 2013 has searched for files matching the selected "
                                  "type\r\n\r\n%1 folder%2 searched\r\n")
                       .arg(vNumDir)
                       .arg(WereWord(vNumDir));
    if (vNumDel == 0)
        return text + QStringLiteral("No files matched the junk file specifications");

    text += QStringLiteral("%1 file%2 matched the junk file specifications\r\n")
                .arg(vNumDel)
                .arg(FileWord(vNumDel));
    text += QStringLiteral("%1 file%2 did not meet the date or size restrictions\r\n")
                .arg(vNumRes)
                .arg(FileWord(vNumRes));
    text += QStringLiteral("%1 file%2 protected by the protect file specifications\r\n\r\n")
                .arg(vNumProt)
                .arg(WereWord(vNumProt));
    // 64-bit so that damaged counts cannot overflow the difference.
    const qint64 processed = std::max<qint64>(0, qint64(vNumDel) - vNumRes - vNumProt);
    text += QStringLiteral("%1 file%2 would be processed\r\n")
                .arg(processed)
                .arg(FileWord(processed));
    if (processed > 0) {
        if (vSizDel != 0)
            text += QStringLiteral("%1 %2 %3 of disk space.")
                        .arg(TheseWord(processed), OccupyWord(processed), FormatSize(vSizDel));
        else
            text += QStringLiteral("%1 %2 not occupy any disk space")
                        .arg(TheseWord(processed), DoWord(processed));
    }
    return text;
}
