#pragma once

#include <QString>

// The folder that holds the program's executable, in its Windows form without a trailing
// backslash ("C:\usr\bin"): a search never enters it. Empty when the folder lies on no mapped
// drive, which then excludes nothing.
QString ProgramFolderWindowsPath();
