/*
 * Keeps one process-wide drive table behind a shared mutex: readers copy it under the shared lock,
 * while the first load and the test setters take the exclusive one.
 */
#include "platform/DriveTable.h"

#include "platform/DriveText.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

struct TCurrentTable {
    std::shared_mutex Lock;
    std::optional<TDriveTable> Table;
};

TCurrentTable& CurrentTable()
{
    static TCurrentTable current;
    return current;
}

} // namespace

// Splits on either slash, drops empty and "." segments, and lets ".." remove the segment before
// it; a ".." with nothing before it is dropped, so "a/../../b" gives just "b".
QStringList CleanSegments(QStringView path)
{
    QStringList segments;
    qsizetype start = 0;
    const qsizetype length = path.size();
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length && path[i] != u'/' && path[i] != u'\\')
            continue;
        const QStringView segment = path.mid(start, i - start);
        start = i + 1;
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(segment.toString());
    }
    return segments;
}

TDriveTable TDriveTable::Current()
{
    TCurrentTable& current = CurrentTable();
    {
        std::shared_lock lock(current.Lock);
        if (current.Table)
            return *current.Table;
    }
    std::unique_lock lock(current.Lock);
    // Checked again under the exclusive lock because another thread may have loaded the table
    // between the shared lock's release and this lock.
    if (!current.Table)
        current.Table = Load();
    return *current.Table;
}

void TDriveTable::SetCurrent(const TDriveTable& table)
{
    TCurrentTable& current = CurrentTable();
    std::unique_lock lock(current.Lock);
    current.Table = table;
}

void TDriveTable::ResetCurrent()
{
    TCurrentTable& current = CurrentTable();
    std::unique_lock lock(current.Lock);
    current.Table.reset();
}

std::optional<QString> TDriveTable::HostFolderOf(QChar letter) const
{
    const QChar upper = UpperLetter(letter);
    for (const TDriveMapping& mapping : fMappings) {
        if (mapping.Letter == upper)
            return mapping.HostFolder;
    }
    return std::nullopt;
}
