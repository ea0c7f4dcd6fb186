#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns Ctrl+C (SIGINT) and SIGTERM into a call on the main thread: the signal handler only
// writes a byte to a pipe, whose reading end wakes the event loop. The first signal asks for a
// stop; a second Ctrl+C ends the program at once, as the shell's default would.
class TStopSignal : public QObject {
public:
    explicit TStopSignal(std::function<void()> onStop);
    ~TStopSignal() override;
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

private:
    void Drain();

    std::function<void()> fOnStop;
    QSocketNotifier* fNotifier = nullptr;
    bool fStopAsked = false;
};
