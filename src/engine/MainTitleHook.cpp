#include "engine/MainTitleHook.h"

#include <mutex>
#include <utility>

namespace {

using THook = std::function<void(const QString&)>;

std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

THook& CurrentHook()
{
    static THook hook;
    return hook;
}

} // namespace

void SetMainTitleHook(std::function<void(const QString&)> hook)
{
    THook previous;
    {
        // Held while a worker runs the hook: once this returns, the hook it replaced is neither
        // running nor called again, so a window may go away right after removing its own.
        std::lock_guard lock(HookMutex());
        previous = std::exchange(CurrentHook(), std::move(hook));
    }
}

void SetMainTitle(const QString& title)
{
    std::lock_guard lock(HookMutex());
    if (const THook& hook = CurrentHook())
        hook(title);
}

void RestoreMainTitle()
{
    SetMainTitle(QString());
}
