/*
 * Turns SIGTERM and SIGINT into calls on the Qt event loop. The handler writes the signal number
 * as one byte into a non-blocking pipe, and a notifier on the read end calls Drain, which runs the
 * stored callback. The pipe and the saved actions are process-wide, so a second instance made
 * while the pipe is open installs nothing. The destructor puts back the old actions before it
 * closes the pipe.
 */
#include "platform/SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
bool gDefaultAfterFirstInt = false;
struct sigaction gOldTerm { };
struct sigaction gOldInt { };

// Only async-signal-safe calls here: one write, errno kept for the interrupted code.
extern "C" void OnSignal(int signal)
{
    const int savedErrno = errno;
    // The first SIGINT sets the default action back, so a second one ends the process.
    if (signal == SIGINT && gDefaultAfterFirstInt)
        std::signal(SIGINT, SIG_DFL);
    const char byte = char(signal);
    // A full pipe drops the byte, but the bytes still in it will wake the notifier anyway.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

void ClosePipe()
{
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

} // namespace

TSignalPipe::TSignalPipe(std::function<void()> vOnSignal, bool vDefaultAfterFirstInt)
    : fOnSignal(std::move(vOnSignal))
{
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gDefaultAfterFirstInt = vDefaultAfterFirstInt;
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &gOldTerm) != 0
        || ::sigaction(SIGINT, &action, &gOldInt) != 0) {
        ::sigaction(SIGTERM, &gOldTerm, nullptr);
        ClosePipe();
        return;
    }
    fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    fInstalled = true;
}

TSignalPipe::~TSignalPipe()
{
    if (!fInstalled)
        return;
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
    ::sigaction(SIGINT, &gOldInt, nullptr);
    delete fNotifier;
    // The pipe is closed only after the handlers are put back, so OnSignal never writes to a
    // closed descriptor.
    ClosePipe();
}

void TSignalPipe::Drain()
{
    char bytes[16];
    // The loop reads until the pipe is empty, so several signals that arrive together give one
    // callback.
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) { }
    if (fOnSignal)
        fOnSignal();
}
