#include "cli/StopSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
extern "C" void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    // From the second Ctrl+C on, the default action applies: the user insists.
    if (signal == SIGINT)
        std::signal(SIGINT, SIG_DFL);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TStopSignal::TStopSignal(std::function<void()> onStop)
    : fOnStop(std::move(onStop))
{
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action { };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

TStopSignal::~TStopSignal()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete fNotifier;
    fNotifier = nullptr;
    if (gPipe[0] >= 0) {
        ::close(gPipe[0]);
        ::close(gPipe[1]);
        gPipe[0] = gPipe[1] = -1;
    }
}

void TStopSignal::Drain()
{
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) { }
    // One stop per run: the halt line is written once.
    if (fStopAsked)
        return;
    fStopAsked = true;
    if (fOnStop)
        fOnStop();
}
