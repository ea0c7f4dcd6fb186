#pragma once

#include "platform/SignalPipe.h"

#include <QObject>

#include <functional>

// Turns Ctrl+C (SIGINT) and SIGTERM into a call on the main thread. The first signal asks for a
// stop; a second Ctrl+C ends the program at once, as the shell's default would.
class TStopSignal : public QObject {
public:
    explicit TStopSignal(std::function<void()> onStop);

private:
    std::function<void()> fOnStop;
    bool fStopAsked = false;
    TSignalPipe fPipe;
};
