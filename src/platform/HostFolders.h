#pragma once

#include <QString>
#include <QStringList>

// The folders the host gives a program, as host paths with "/" separators and no trailing one;
// empty where the host has no such folder. Read afresh at every call: tests and users change
// the environment they come from.

// Where programs keep their data for this user: $XDG_DATA_HOME (default ~/.local/share); on
// Windows %LOCALAPPDATA%, else the shell's local application data folder.
QString HostDataHome();
// Where programs keep this user's settings: $XDG_CONFIG_HOME (default ~/.config); on Windows
// the data folder's home, %LOCALAPPDATA%, else the shell's local application data folder.
QString HostConfigHome();
// The temporary folder, which need not exist: $TMPDIR or /tmp; GetTempPath on Windows.
QString HostTempFolder();
// The folder of the system itself, whose drive is the Windows drive: "/"; the Windows folder.
QString HostSystemFolder();
// The browsers' Internet cache: none on Linux; the shell's Internet cache folder on Windows.
QString HostInternetCache();
// The folders where Firefox installs keep profiles.ini and their profiles, existing or not.
QStringList HostFirefoxRoots();
