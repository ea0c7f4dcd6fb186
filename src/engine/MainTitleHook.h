#pragma once

#include <QString>

#include <functional>

// The main window's title shows the file a search worker is about to act on. The engine knows
// no window: the window installs a hook and the worker calls SetMainTitle.
//
// The hook is called on the worker thread, once per file handed to an action, so it must be
// thread-safe and cheap: post the text to the main thread (coalescing if it likes) and return;
// it must never wait for the main thread, nor install a hook itself. Installing an empty hook
// removes it, waiting for a call in progress; SetMainTitle without a hook does nothing.
void SetMainTitleHook(std::function<void(const QString&)> hook);
void SetMainTitle(const QString& title);
