#include "engine/MainTitleHook.h"

#include <memory>
#include <mutex>

namespace {

using THook = std::function<void(const QString&)>;

std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held by shared pointer so that a worker can run the hook outside the lock while the window
// replaces or removes it.
std::shared_ptr<const THook>& CurrentHook()
{
    static std::shared_ptr<const THook> hook;
    return hook;
}

} // namespace

void SetMainTitleHook(std::function<void(const QString&)> hook)
{
    auto installed = hook ? std::make_shared<const THook>(std::move(hook)) : nullptr;
    std::lock_guard lock(HookMutex());
    CurrentHook() = std::move(installed);
}

void SetMainTitle(const QString& title)
{
    std::shared_ptr<const THook> hook;
    {
        std::lock_guard lock(HookMutex());
        hook = CurrentHook();
    }
    if (hook)
        (*hook)(title);
}
