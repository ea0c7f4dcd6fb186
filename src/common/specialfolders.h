#pragma once

#include <QString>

constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_INTERNET_CACHE = 32;

// The Windows path of a shell special folder, ending in a backslash; "" when the host has no
// such folder or it lies on no drive. 28 is the local application data folder ($XDG_DATA_HOME,
// default ~/.local/share, on Linux); 32 the Internet cache, which Linux does not have.
QString SpecialFolderPath(int csidl);

// The program's data folder as a host path ending in "/": "Tidax 2013" in the local
// application data folder ($XDG_DATA_HOME/Tidax 2013/ on Linux). It holds
// the data file, the recovery copy, the settings file and both logs.
QString DataFolder();
// Creates the data folder with any missing parent; false, with the reason, when it cannot.
bool EnsureDataFolder(QString* error = nullptr);

// The settings file "Tidax.ini" in the data folder (host path). Every spelling of its name
// ("Tidax.INI", "Tidax.ini") means this one file.
QString SettingsFilePath();
