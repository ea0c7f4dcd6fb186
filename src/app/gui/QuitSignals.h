#pragma once

#include "platform/SignalPipe.h"

#include <QObject>

class QWidget;

// Turns SIGTERM and SIGINT into a close of the window on its own thread, as if the user had
// chosen Exit. One instance at a time; the previous handlers come back when it goes.
class TQuitSignals : public QObject {
public:
    explicit TQuitSignals(QWidget* window);

    // False when the pipe or the handlers could not be set up; signals then end the program
    // as before.
    bool Installed() const { return fPipe.IsInstalled(); }

private:
    QWidget* fWindow;
    TSignalPipe fPipe;
};
