/*
 * Gives every caller of one name the same event, through a table of weak pointers, so the event
 * lives only while some handle holds it.
 */
#include "platform/NamedEvent.h"

#include <QHash>

#include <mutex>

TEventHandle CreateNamedEvent(const QString& name)
{
    if (name.isEmpty())
        return std::make_shared<TEvent>();
    static std::mutex tableMutex;
    static QHash<QString, std::weak_ptr<TEvent>> table;
    std::lock_guard lock(tableMutex);
    // An expired entry fails to lock and is replaced by the insert below.
    if (TEventHandle existing = table.value(name).lock())
        return existing;
    auto created = std::make_shared<TEvent>();
    table.insert(name, created);
    return created;
}
