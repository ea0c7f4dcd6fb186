/*
 * Maps stored Backtype numbers to the rows of kCleanupMethods by a linear search, and builds
 * tidax-cli's usage list from the same rows in table order.
 */
#include "model/CleanupMethod.h"

#include <QStringList>

std::optional<TCleanupMethod> CleanupMethodOf(qint32 stored)
{
    const TCleanupMethodWords* words = CleanupMethodWords(stored);
    return words ? std::optional(words->Method) : std::nullopt;
}

const TCleanupMethodWords* CleanupMethodWords(qint32 stored)
{
    // The three rows are scanned in order; a number such as 7 matches none and gives nullptr.
    for (const TCleanupMethodWords& words : kCleanupMethods) {
        if (qint32(words.Method) == stored)
            return &words;
    }
    return nullptr;
}

const TCleanupMethodWords& CleanupMethodWords(TCleanupMethod method)
{
    // Every method has its row.
    return *CleanupMethodWords(qint32(method));
}

QString CleanupMethodList()
{
    QStringList items;
    // Each row becomes its number, a space and its CLI name.
    for (const TCleanupMethodWords& words : kCleanupMethods)
        items
            << QStringLiteral("%1 %2").arg(qint32(words.Method)).arg(QLatin1String(words.CliName));
    return items.join(QStringLiteral(", "));
}
