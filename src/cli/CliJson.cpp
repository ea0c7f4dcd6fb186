/*
 * Builds the JSON object each command prints for scripts, from the type list, a count's figures or
 * a finished clean-up run. Texts pass through WithLineFeeds, so CR LF becomes LF, and byte sizes
 * pass through Bytes as JSON numbers. Each builder depends only on its arguments and leaves
 * printing to the caller.
 */
#include "cli/CliJson.h"

#include "app/core/CountSummary.h"
#include "model/Description.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Only CR LF pairs change; a lone CR stays as it is.
QString WithLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Sizes stay exact in a double up to 2^53 bytes (8 PiB), far beyond any drive.
QJsonValue Bytes(qint64 bytes)
{
    return QJsonValue(double(bytes));
}

} // namespace

QJsonObject TypeListJson(const TJunkTypeList& types)
{
    QJsonArray list;
    // Numbers count from 1, the same numbers that show and count take as N.
    for (qsizetype i = 0; i < types.size(); ++i)
        list.append(QJsonObject {{QStringLiteral("number"), int(i + 1)},
            {QStringLiteral("enabled"), types[i].IsChecked()},
            {QStringLiteral("method"), types[i].Backtype()},
            {QStringLiteral("name"), types[i].TypName()}});
    return {{QStringLiteral("types"), list}};
}

QJsonObject TypeJson(int number, const TJunkFileObj& type)
{
    return {{QStringLiteral("number"), number}, {QStringLiteral("enabled"), type.IsChecked()},
        {QStringLiteral("method"), type.Backtype()}, {QStringLiteral("name"), type.TypName()},
        {QStringLiteral("description"), WithLineFeeds(PlainText(type.REDisplay()))}};
}

QJsonObject CountJson(
    int number, const TJunkFileObj& type, const std::optional<TCountFigures>& figures)
{
    // "stopped" is true exactly when there are no figures; a stopped count then carries only the
    // stopped text as its summary, with no counters.
    QJsonObject json {{QStringLiteral("number"), number}, {QStringLiteral("name"), type.TypName()},
        {QStringLiteral("stopped"), !figures}};
    if (!figures) {
        json.insert(QStringLiteral("summary"), CountStoppedText());
        return json;
    }
    const TCountFigures& f = *figures;
    json.insert(QStringLiteral("folders"), f.Folders);
    json.insert(QStringLiteral("matched"), f.Matched);
    json.insert(QStringLiteral("restricted"), f.Restricted);
    json.insert(QStringLiteral("protected"), f.Protected);
    // Files processed are the matched ones less the restricted and protected ones, worked in 64
    // bits and clamped at zero: 10, 3 and 2 give 5, while 10, 3 and 9 give -2, which becomes 0.
    json.insert(QStringLiteral("processed"),
        Bytes(std::max<qint64>(0, qint64(f.Matched) - f.Restricted - f.Protected)));
    json.insert(QStringLiteral("bytes"), Bytes(f.Bytes));
    json.insert(QStringLiteral("summary"), WithLineFeeds(CountSummary(f)));
    return json;
}

QJsonObject CleanJson(
    const TRunSummary& summary, const TCleanupRun& run, const AllBinInfo& abi, int disabledTypes)
{
    // An empty log failure becomes JSON null, not an empty string, so scripts can test for its
    // presence.
    QJsonObject json {{QStringLiteral("test_mode"), summary.TestMode},
        {QStringLiteral("stopped"), summary.Stopped},
        {QStringLiteral("types"), summary.CleanedTypes},
        {QStringLiteral("files"), summary.CleanSum},
        {QStringLiteral("bytes"), Bytes(run.CleanSize)},
        {QStringLiteral("failures"), summary.CleanErr},
        {QStringLiteral("recycle_bin_types_disabled"), disabledTypes},
        {QStringLiteral("recycle_bin_warning"), summary.Warning},
        {QStringLiteral("summary"), WithLineFeeds(summary.Text)},
        {QStringLiteral("log"), summary.LogPath},
        {QStringLiteral("log_failure"),
            summary.LogFailure.isEmpty() ? QJsonValue() : QJsonValue(summary.LogFailure)}};
    // Drive statistics belong only to test runs; a real run's object ends here.
    if (!summary.TestMode)
        return json;
    // The drives of the test log's statistics, in the same order.
    QJsonArray drives;
    // Slot i stands for drive letter 'a' + i, so slot 2 is "c". Only drives marked InReg and Local
    // are listed, and "error" is true when the required space exceeds the bin size.
    for (int i = 0; i < 26; ++i) {
        const OneBinInfo& drive = abi.DrivesInfo[i];
        if (!drive.InReg || !drive.Local)
            continue;
        drives.append(QJsonObject {{QStringLiteral("drive"), QString(QChar(char16_t(u'a' + i)))},
            {QStringLiteral("required"), Bytes(drive.BinReq)},
            {QStringLiteral("in_trash"), Bytes(drive.BinUsed)},
            {QStringLiteral("size"), Bytes(drive.BinSize)},
            {QStringLiteral("percent"), drive.BinPercent},
            {QStringLiteral("drive_size"), Bytes(drive.DrvSize)},
            {QStringLiteral("error"), drive.BinReq > drive.BinSize}});
    }
    json.insert(QStringLiteral("recycle_bin"), drives);
    return json;
}
