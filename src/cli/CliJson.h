#pragma once

#include "app/core/CleanupRun.h"
#include "app/core/TypeCount.h"
#include "model/DataFile.h"

#include <QJsonObject>

#include <optional>

// The facts each command prints as text, as one JSON object for scripts. Field names are
// documented in the tidax-cli manual page; sizes are in bytes, texts have LF line ends.

// list: {"types": [{"number", "enabled", "method", "name"}, ...]}
QJsonObject TypeListJson(const TJunkTypeList& types);
// show: {"number", "enabled", "method", "name", "description"}
QJsonObject TypeJson(int number, const TJunkFileObj& type);
// count: {"number", "name", "stopped", "summary"} and, when not stopped, "folders", "matched",
// "restricted", "protected", "processed", "bytes".
QJsonObject CountJson(
    int number, const TJunkFileObj& type, const std::optional<TCountFigures>& figures);
// clean: the run's counters, summary and log, the types the Recycle Bin check disabled, and in a
// test run the Recycle Bin statistics of each drive listed in the test log.
QJsonObject CleanJson(
    const TRunSummary& summary, const TCleanupRun& run, const AllBinInfo& abi, int disabledTypes);
