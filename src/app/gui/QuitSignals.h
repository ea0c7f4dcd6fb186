#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM and SIGINT into a close of the window on its own thread, as if the user had
// chosen Exit: the signal handler only writes a byte to a pipe, whose notifier closes the window
// from the event loop. One instance at a time; the previous handlers come back when it goes.
class TQuitSignals : public QObject {
public:
    explicit TQuitSignals(QWidget* window);
    ~TQuitSignals() override;
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up; signals then end the program
    // as before.
    bool Installed() const { return fInstalled; }

private:
    void SignalArrived();

    QWidget* fWindow;
    QSocketNotifier* fNotifier = nullptr;
    bool fInstalled = false;
};
