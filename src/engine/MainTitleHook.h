#pragma once

#include <QString>

#include <functional>

// The main window's title shows the file a search worker is about to act on. The engine knows
// no window: the window installs a hook and the worker calls SetMainTitle.
//
// The hook is called on the worker thread, once per file handed to an action, and on the main
// thread with an empty title once that worker has ended (RestoreMainTitle). So it must be
// thread-safe and cheap: post the text to the main thread (coalescing if it likes) and return;
// it must never wait for the main thread, nor install a hook itself. Installing an empty hook
// removes it, waiting for a call in progress; SetMainTitle without a hook does nothing.
void SetMainTitleHook(std::function<void(const QString&)> hook);
void SetMainTitle(const QString& title);
// The worker that wrote paths has ended: the hook gets an empty title, which stands for the
// window's own title. It travels the way the paths did, so no path still on its way outlives it.
void RestoreMainTitle();
