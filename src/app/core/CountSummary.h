#pragma once

#include <QString>
#include <QtGlobal>

// What a finished count found.
struct TCountFigures {
    qint64 Bytes = 0; // size of the files that would be processed
    qint32 Folders = 0; // folders searched
    qint32 Matched = 0; // files matching the file specifications
    qint32 Restricted = 0; // of those, held back by the date or size restrictions
    qint32 Protected = 0; // of those, held back by the protect file specifications
};

// The sentences that tell what a count found, without line ends: the Count command's message
// and the wizard's Counts page both set them out. When nothing matched, Matched says so and the
// rest are empty; Size is empty when nothing would be processed.
struct TCountSentences {
    QString Folders; // "3 folders were searched"
    QString Matched; // "2 files matched the junk file specifications"
    QString Restricted; // "0 files did not meet the date or size restrictions"
    QString Protected; // "1 file was protected by the protect file specifications"
    QString Processed; // "1 file would be processed"
    qint64 ProcessedCount = 0;
    // "This file occupies 4 KB" (the caller ends it with "of disk space."), or the sentence
    // for files of no size, "This file does not occupy any disk space".
    QString Size;
    bool SizeIsNone = false;
};
TCountSentences CountSentences(const TCountFigures& figures);

// The message that tells the user what a count found: folders searched, files matched, held back
// by restrictions or protections, and what would be processed with its size.
QString CountSummary(const TCountFigures& figures);
QString CountSummary(
    qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt);

// The texts around a count.
inline QString CountStoppedText()
{
    return QStringLiteral("Operation stopped by user");
}
