#pragma once

#include <QString>
#include <QStringList>

// What the desktop program's command line asks for. It takes no arguments but --help and
// --version; everything else is a usage error.
struct TProgramArguments {
    enum TAction { Run, ShowHelp, ShowVersion, UsageError };
    TAction Action = Run;
    QString Text; // the help, the version line or the error message, each ending in a newline
    int ExitStatus = 0; // for every action but Run: 0, or 2 for a usage error
};

// arguments as the program received them, the program's own name first.
TProgramArguments ParseProgramArguments(const QStringList& arguments);

// The version this build embeds in its executable, "13.0.1.0" with " (pre-release)" after it
// for a pre-release build.
QString OwnVersionText();

// Prints what the command line asks for (help and version on standard output, errors on
// standard error) and returns the exit status; -1 when the program should open its window.
// Needs no application object and no display.
int HandleProgramArguments(int argc, char* argv[]);
