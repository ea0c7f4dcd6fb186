#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a call on the main thread: the handler only writes a byte to a
// pipe, whose reading end wakes the event loop; the earlier handlers come back when it goes.
// One at a time in a process. With vDefaultAfterFirstInt, the first Ctrl+C restores the
// default action, so a second one ends the program at once, as the shell's default would.
class TSignalPipe : public QObject {
public:
    TSignalPipe(std::function<void()> vOnSignal, bool vDefaultAfterFirstInt);
    ~TSignalPipe() override;
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    bool IsInstalled() const { return fInstalled; }

private:
    void Drain();

    std::function<void()> fOnSignal;
    QSocketNotifier* fNotifier = nullptr;
    bool fInstalled = false;
};
