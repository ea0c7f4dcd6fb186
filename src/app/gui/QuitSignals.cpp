#include "app/gui/QuitSignals.h"

#include <QWidget>

TQuitSignals::TQuitSignals(QWidget* window)
    : fWindow(window)
    // A second signal while the window waits for a worker to stop is one more close request;
    // the window decides when it can really go.
    , fPipe([this] { fWindow->close(); }, false)
{
}
