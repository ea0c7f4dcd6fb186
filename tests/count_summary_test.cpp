/*
 * Checks the summary text that `CountSummary` builds from a byte total and four counts, using US
 * English number formatting. Every expected text is the fixed `Head` followed by the case's
 * `Rest`. The cases cover singular and plural wording, the short form when nothing matched, the
 * "would be processed" count, and the line about disk space.
 */
#include "app/core/CountSummary.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The fixed first line and the empty line after it, shared by every case.
const QString Head
    = QStringLiteral("Tidax 2013 has searched for files matching the selected type\r\n\r\n");

TEST(CountSummary, TextsAndPluralWords)
{
    // `CountSummary` is given no locale, so the default locale decides the size format, such as
    // "1,500.00 KB". This default stays set for the rest of the process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct TCase {
        const char* Name;
        qint64 Size;
        qint32 Dirs, Matched, Restricted, Protected;
        const char* Rest; // after the first line and its empty line
    };
    // In the worked example, 12 matched minus 2 restricted minus 1 protected leaves 9 to process,
    // and 1536000 / 1024 = 1500 KB. With no matches the text stops after "No files matched". When
    // nothing is left to process, the text ends with a line break and no disk-space sentence. When
    // more files are held back than matched, 1 - 1 - 1 still shows 0, and the size of 5 is not
    // mentioned. Zero bytes gets the "does not occupy" wording, which has no full stop.
    const TCase cases[] = {
        {"the worked example", 1536000, 3, 12, 2, 1,
            "3 folders were searched\r\n12 files matched the junk file specifications\r\n2 files "
            "did not meet the date or size restrictions\r\n1 file was protected by the protect "
            "file specifications\r\n\r\n9 files would be processed\r\nThese files occupy 1,500.00 "
            "KB of disk space."},
        {"nothing matched", 0, 1, 0, 0, 0,
            "1 folder was searched\r\nNo files matched the junk file specifications"},
        {"no folder", 0, 0, 0, 0, 0,
            "0 folders were searched\r\nNo files matched the junk file specifications"},
        {"all held back", 0, 2, 3, 2, 1,
            "2 folders were searched\r\n3 files matched the junk file specifications\r\n2 files "
            "did not meet the date or size restrictions\r\n1 file was protected by the protect "
            "file specifications\r\n\r\n0 files would be processed\r\n"},
        {"one empty file", 0, 1, 1, 0, 0,
            "1 folder was searched\r\n1 file matched the junk file specifications\r\n0 files did "
            "not meet the date or size restrictions\r\n0 files were protected by the protect file "
            "specifications\r\n\r\n1 file would be processed\r\nThis file does not occupy any "
            "disk space"},
        {"empty files", 0, 1, 2, 0, 0,
            "1 folder was searched\r\n2 files matched the junk file specifications\r\n0 files did "
            "not meet the date or size restrictions\r\n0 files were protected by the protect file "
            "specifications\r\n\r\n2 files would be processed\r\nThese files do not occupy any "
            "disk space"},
        {"one file", 100, 1, 1, 0, 0,
            "1 folder was searched\r\n1 file matched the junk file specifications\r\n0 files did "
            "not meet the date or size restrictions\r\n0 files were protected by the protect file "
            "specifications\r\n\r\n1 file would be processed\r\nThis file occupies 100 bytes of "
            "disk space."},
        {"more held back than matched", 5, 1, 1, 1, 1,
            "1 folder was searched\r\n1 file matched the junk file specifications\r\n1 file did "
            "not meet the date or size restrictions\r\n1 file was protected by the protect file "
            "specifications\r\n\r\n0 files would be processed\r\n"},
    };
    // The case name labels any failing comparison.
    for (const TCase& c : cases)
        EXPECT_EQ(CountSummary(c.Size, c.Dirs, c.Matched, c.Restricted, c.Protected),
            Head + QString::fromLatin1(c.Rest))
            << c.Name;
}

} // namespace
