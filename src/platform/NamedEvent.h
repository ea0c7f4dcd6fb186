#pragma once

#include <QString>

#include <atomic>
#include <memory>

// A manual-reset event: once set it stays set until reset. Stands in for a named Windows event.
class TEvent {
public:
    void Set() { fSignalled.store(true, std::memory_order_release); }
    void Reset() { fSignalled.store(false, std::memory_order_release); }
    // Tests the event without waiting.
    bool IsSet() const { return fSignalled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> fSignalled {false};
};

using TEventHandle = std::shared_ptr<TEvent>;

// Opens the process-wide event of that name, creating it (not signalled) when no holder of the
// name is alive; every holder of one name shares one event object. An empty name gives a new
// unnamed event.
TEventHandle CreateNamedEvent(const QString& name);
