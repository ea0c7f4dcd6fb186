#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <mutex>

// Hands a value from any thread to a function on the receiver's thread. Values posted before
// the function has run are merged: only the latest one is delivered, so a worker that posts
// once per file never floods the event queue. Make it a member of the receiver: a queued
// delivery dies with the receiver.
template <typename T> class TCoalescedPost {
public:
    TCoalescedPost(QObject* receiver, std::function<void(const T&)> apply)
        : fReceiver(receiver)
        , fApply(std::move(apply))
    {
    }
    TCoalescedPost(const TCoalescedPost&) = delete;
    TCoalescedPost& operator=(const TCoalescedPost&) = delete;

    void Post(const T& value)
    {
        std::lock_guard lock(fLock);
        fValue = value;
        if (fPosted)
            return;
        fPosted = true;
        QMetaObject::invokeMethod(
            fReceiver, [this] { Deliver(); }, Qt::QueuedConnection);
    }

private:
    void Deliver()
    {
        T value;
        {
            std::lock_guard lock(fLock);
            value = fValue;
            fPosted = false;
        }
        fApply(value);
    }

    QObject* fReceiver;
    std::function<void(const T&)> fApply;
    std::mutex fLock;
    T fValue {};
    bool fPosted = false;
};
