#pragma once

#include <QString>

// Points every folder the program could write to (home, XDG data, config and cache, the
// temporary folder) at a private temporary folder before any test runs, so that no test can
// touch the real home, trash, data folder or settings of the machine.
void IsolateFromUserFolders();

// The private folder that stands in for the user's home during this test run.
QString IsolatedHome();

// The environment variable the program's data folder follows on this system.
#ifdef _WIN32
inline constexpr char DataHomeVariable[] = "LOCALAPPDATA";
#else
inline constexpr char DataHomeVariable[] = "XDG_DATA_HOME";
#endif
