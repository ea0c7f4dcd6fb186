#pragma once

#include <QString>

// Points every folder the program could write to (home, XDG data, config and cache, the
// temporary folder) at a private temporary folder before any test runs, so that no test can
// touch the real home, trash, data folder or settings of the machine.
void IsolateFromUserFolders();

// The private folder that stands in for the user's home during this test run.
QString IsolatedHome();
