/*
 * Turns the figures of a finished count into English sentences and joins them into the count's
 * message. CountSentences builds each sentence with singular or plural words and works out how
 * many files would be processed. CountSummary lays those sentences out with CRLF line ends and
 * stops after the matched line when nothing matched. The five-number overload only packs its
 * arguments into TCountFigures, in the struct's field order.
 */
#include "app/core/CountSummary.h"

#include "common/allfuncs.h"

#include <algorithm>

namespace {

// Each count picks the second word when it is exactly 1, the first otherwise (0 included).
QString Plural(qint64 count, const char* many, const char* one)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

QString WereWord(qint64 n)
{
    // The result follows the noun directly, so 1 gives "1 folder was searched" and 3 gives "3
    // folders were searched".
    return Plural(n, "s were", " was");
}
QString FileWord(qint64 n)
{
    return Plural(n, "s", "");
}

} // namespace

TCountSentences CountSentences(const TCountFigures& f)
{
    TCountSentences s;
    s.Folders = QStringLiteral("%1 folder%2 searched").arg(f.Folders).arg(WereWord(f.Folders));
    // With nothing matched, only Folders and Matched are set; the other sentences stay empty and
    // ProcessedCount stays 0.
    if (f.Matched == 0) {
        s.Matched = QStringLiteral("No files matched the junk file specifications");
        return s;
    }
    s.Matched = QStringLiteral("%1 file%2 matched the junk file specifications")
                    .arg(f.Matched)
                    .arg(FileWord(f.Matched));
    s.Restricted = QStringLiteral("%1 file%2 did not meet the date or size restrictions")
                       .arg(f.Restricted)
                       .arg(FileWord(f.Restricted));
    s.Protected = QStringLiteral("%1 file%2 protected by the protect file specifications")
                      .arg(f.Protected)
                      .arg(WereWord(f.Protected));
    // 64-bit so that damaged counts cannot overflow the difference.
    const qint64 n = std::max<qint64>(0, qint64(f.Matched) - f.Restricted - f.Protected);
    // Example: Matched 5, Restricted 4, Protected 3 gives -2, which is clamped to 0, so the
    // message says "0 files would be processed" and shows no size.
    s.ProcessedCount = n;
    s.Processed = QStringLiteral("%1 file%2 would be processed").arg(n).arg(FileWord(n));
    // With nothing to process, Size stays empty and SizeIsNone stays false; CountSummary reads
    // that as no size sentence.
    if (n == 0)
        return s;
    const QString these = Plural(n, "These files", "This file");
    s.SizeIsNone = f.Bytes == 0;
    s.Size = s.SizeIsNone
        ? QStringLiteral("%1 %2 not occupy any disk space").arg(these, Plural(n, "do", "does"))
        : QStringLiteral("%1 %2 %3")
              .arg(these, Plural(n, "occupy", "occupies"), FormatSize(f.Bytes));
    return s;
}

QString CountSummary(const TCountFigures& figures)
{
    const TCountSentences s = CountSentences(figures);
    QString text = QStringLiteral("Tidax 2013 has searched for files matching the selected "
                                  "type\r\n\r\n")
        + s.Folders + QStringLiteral("\r\n") + s.Matched;
    if (figures.Matched == 0)
        return text;
    text += QStringLiteral("\r\n") + s.Restricted + QStringLiteral("\r\n") + s.Protected
        + QStringLiteral("\r\n\r\n") + s.Processed + QStringLiteral("\r\n");
    // A zero-byte total is already a whole sentence, so only a real size gets " of disk space."
    // appended.
    if (!s.Size.isEmpty())
        text += s.SizeIsNone ? s.Size : s.Size + QStringLiteral(" of disk space.");
    return text;
}

QString CountSummary(
    qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt)
{
    return CountSummary(TCountFigures {vSizDel, vNumDir, vNumDel, vNumRes, vNumProt});
}
