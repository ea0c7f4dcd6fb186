#pragma once

#include <QString>
#include <QtGlobal>

// The message that tells the user what a count found: folders searched, files matched, held back
// by restrictions or protections, and what would be processed with its size.
QString CountSummary(
    qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt);

// The texts around a count.
inline QString CountStoppedText()
{
    return QStringLiteral("Operation stopped by user");
}
