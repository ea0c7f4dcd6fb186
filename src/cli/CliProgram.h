#pragma once

#include <QStringList>

// Exit statuses of tidax-cli.
inline constexpr int ExitDone = 0; // done without failures
inline constexpr int ExitFailed = 1; // done with failures, stopped, or refused by the gate
inline constexpr int ExitUsage = 2; // usage, data file or settings error

// The whole program: parses the arguments (with the program name first), runs the command on
// the running QCoreApplication and returns the exit status.
int RunCliProgram(const QStringList& arguments);
