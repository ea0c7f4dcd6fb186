#include "app/core/ProgramArguments.h"
#include "app/gui/ProgramLock.h"
#include "app/gui/QuitSignals.h"
#include "app/gui/mainu.h"
#include "common/ApplicationTitle.h"
#include "common/VersionRecord.h"
#include "common/specialfolders.h"
#include "gui/HelpWindow.h"
#include "platform/HostCalls.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a long diagnostic when it finds no display; a desktop user started from a
// terminal without one deserves one clear line instead.
bool DisplayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The window until it is closed; the list is saved and the lock given back when this returns.
int ShowMainWindow()
{
    // Before the list is read: a second window on the same data folder would write its list
    // over the first one's at exit.
    TProgramLock programLock;
    if (!programLock.Take(DataFolder()))
        return 1;
    TNorvikForm form;
    // SIGTERM and SIGINT end the program as Exit does: the list is saved first.
    TQuitSignals quitSignals(&form);
    form.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Before the display check, so that --help and --version work in any terminal.
    if (const int status = HandleProgramArguments(argc, argv); status >= 0)
        return status;
    if (!DisplayAvailable()) {
        std::fputs("tidax: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set); start it in a desktop session or use tidax-cli\n",
            stderr);
        return 1;
    }
    // Referenced here so the linker keeps the version record in the executable.
    (void)OwnVersionRecord();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tidax 2013"));
    // Our own title, not Qt's display name: that one would be appended to every window title.
    TApplicationTitle::Set(QStringLiteral("Tidax 2013"));
    QApplication::setApplicationVersion(OwnVersionText());
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tidax.Tidax2013"));
    InstallHelp();
    return FinishProcess(ShowMainWindow());
}
