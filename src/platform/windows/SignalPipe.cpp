#include "platform/SignalPipe.h"

#include "Win32.h"

#include <QWinEventNotifier>

// Ctrl+C, Ctrl+Break and the closing of the console come to a handler on a thread of the
// system's; it only sets an event, whose notifier wakes the event loop. The handler answers
// that the signal is handled, so the process is not ended under the program.

namespace {

HANDLE gEvent = nullptr;
bool gDefaultAfterFirstInt = false;

BOOL WINAPI OnConsoleEvent(DWORD kind)
{
    if (kind == CTRL_C_EVENT && gDefaultAfterFirstInt) {
        // The next Ctrl+C ends the program at once, as the default handler would.
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    }
    SetEvent(gEvent);
    return TRUE;
}

} // namespace

TSignalPipe::TSignalPipe(std::function<void()> vOnSignal, bool vDefaultAfterFirstInt)
    : fOnSignal(std::move(vOnSignal))
{
    if (gEvent)
        return;
    gEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!gEvent)
        return;
    gDefaultAfterFirstInt = vDefaultAfterFirstInt;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        CloseHandle(gEvent);
        gEvent = nullptr;
        return;
    }
    auto* notifier = new QWinEventNotifier(gEvent, this);
    connect(notifier, &QWinEventNotifier::activated, this, [this] { Drain(); });
    fInstalled = true;
}

TSignalPipe::~TSignalPipe()
{
    if (!fInstalled)
        return;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    delete findChild<QWinEventNotifier*>();
    CloseHandle(gEvent);
    gEvent = nullptr;
}

void TSignalPipe::Drain()
{
    if (fOnSignal)
        fOnSignal();
}
