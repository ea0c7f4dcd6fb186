/*
 * Pure rules behind the folder picker: how an ancestor's subfolder choice follows a change below
 * it, how an entry's path is matched down the tree one node at a time, and how the local drives
 * label is built and recognised.
 */
#include "app/core/PickerRules.h"

int AncestorChoiceAfter(int choice, bool on, bool off, bool allChildrenOn, bool allChildrenOff)
{
    switch (choice) {
    case scAll:
    case scListed:
        if (on)
            return choice;
        // Example: an scAll folder whose child stops being searched becomes scNone when no loaded
        // child is still searched, and scSome otherwise.
        return allChildrenOff ? scNone : scSome;
    case scNone:
        if (off)
            return choice;
        return allChildrenOn ? scListed : scSome;
    case scSome:
        if (off && allChildrenOff)
            return scNone;
        if (on && allChildrenOn)
            return scListed;
        return choice;
    default:
        return choice;
    }
}

std::optional<QString> RemainderBelow(const QString& remainingPath, const QString& nodeText)
{
    if (!remainingPath.startsWith(nodeText, Qt::CaseSensitive))
        return std::nullopt;
    // Only a whole name counts: C:\Temp2 must not land on C:\Temp.
    if (remainingPath.size() == nodeText.size())
        return QString();
    if (remainingPath.at(nodeText.size()) != QLatin1Char('\\'))
        return std::nullopt;
    return remainingPath.mid(nodeText.size() + 1);
}

bool ListMeansFreshPicker(const TDirList& list)
{
    return list.isEmpty()
        || (list.size() == 1 && list.first().Folder.startsWith(QStringLiteral("Local drives")));
}

QString LocalDrivesLabel(const QString& nameForAll)
{
    return QStringLiteral("Local drives (%1)").arg(nameForAll);
}
