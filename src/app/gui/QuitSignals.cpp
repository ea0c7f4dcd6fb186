#include "app/gui/QuitSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
struct sigaction gOldTerm { };
struct sigaction gOldInt { };

// Only async-signal-safe calls here: one write, errno kept for the interrupted code.
void OnQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(QWidget* window)
    : fWindow(window)
{
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &gOldTerm) != 0
        || ::sigaction(SIGINT, &action, &gOldInt) != 0) {
        ::sigaction(SIGTERM, &gOldTerm, nullptr);
        ::close(gPipe[0]);
        ::close(gPipe[1]);
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TQuitSignals::SignalArrived);
    fInstalled = true;
}

TQuitSignals::~TQuitSignals()
{
    if (!fInstalled)
        return;
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
    ::sigaction(SIGINT, &gOldInt, nullptr);
    delete fNotifier;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TQuitSignals::SignalArrived()
{
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) { }
    // A second signal while the window waits for a worker to stop is one more close request;
    // the window decides when it can really go.
    fWindow->close();
}
