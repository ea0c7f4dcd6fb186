#pragma once

#include "cli/CliCommands.h"

#include <QString>

// runs: the clean-up runs whose journals the data folder keeps, newest first, with what each
// did and what of it can still be put back.
int ListRuns(const QString& dataFolder, TCliOutput output);
// undo [RUN]: puts back the files of a run (the last one by default): a dry run that lists what
// would happen unless `real`. Progress on standard error; Ctrl+C stops after the file in hand.
int UndoRunFiles(const QString& dataFolder, const QString& which, bool real, TCliOutput output);
// forget RUN: removes a run for good, its holding-folder copies and then its journal; a dry run
// that says what would go unless `real`.
int ForgetRun(const QString& dataFolder, const QString& which, bool real, TCliOutput output);
