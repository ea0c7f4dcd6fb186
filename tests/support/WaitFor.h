#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>

// Runs the main thread's event loop until the condition holds or the bound passes; false on
// timeout, so a test asserts on it. Deferred deletes run too, so a finished worker is gone.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
