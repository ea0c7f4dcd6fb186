#pragma once

#include "model/DataFile.h"

#include <QString>

// How a command reports on standard output: the texts of the desktop program, one JSON
// document, or nothing at all (the exit status tells; errors still go to standard error).
enum class TCliOutput { Text, Json, Quiet };

// The list the desktop program would load from a data folder, for reading only.
struct TCliTypes {
    TJunkTypeList Types;
    QString Error; // a data file that could not be read completely, or unreadable settings
};

// The data file of the folder, else the default types unless `ownListOnly`, which makes a missing
// data file an error (a recovery copy is never used; a note on standard error says it exists,
// unless quiet). Creates the folder when it is missing.
TCliTypes LoadCliTypes(const QString& dataFolder, bool quiet, bool ownListOnly);

// The commands; each returns the exit status. `number` counts from 1 and has been checked.
int ListTypes(const TJunkTypeList& types, TCliOutput output);
int ShowType(int number, const TJunkFileObj& type, TCliOutput output);
int CountType(int number, const TJunkFileObj& type, TCliOutput output);
int CleanTypes(
    TJunkTypeList types, const QString& dataFolder, bool real, bool yes, TCliOutput output);
