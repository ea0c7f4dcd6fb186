#pragma once

#include "model/DataFile.h"

#include <QString>

// The list the desktop program would load from a data folder, for reading only.
struct TCliTypes {
    TJunkTypeList Types;
    QString Error; // a data file that could not be read completely, or unreadable settings
};

// The data file of the folder, else the default types (a recovery copy is never used; a note on
// standard error says it exists). Creates the folder when it is missing.
TCliTypes LoadCliTypes(const QString& dataFolder);

// The commands; each returns the exit status. `number` counts from 1 and has been checked.
int ListTypes(const TJunkTypeList& types);
int ShowType(const TJunkFileObj& type);
int CountType(const TJunkFileObj& type);
int CleanTypes(TJunkTypeList types, const QString& dataFolder, bool real, bool yes);
