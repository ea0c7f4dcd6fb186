/*
 * Maps a use to the text a run logs for a file it leaves alone.
 */
#include "platform/FilesInUse.h"

QString TFilesInUse::ReasonText(TUse use)
{
    switch (use) {
    case TUse::None:
        break;
    case TUse::Open:
        return QStringLiteral(
            "The process cannot access the file because it is being used by another process");
    case TUse::Locked:
        return QStringLiteral("The process cannot access the file because another process has "
                              "locked a portion of the file");
    }
    // Reached for None and for any value outside the enumeration: the result is empty.
    return QString();
}
