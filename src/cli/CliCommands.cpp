#include "cli/CliCommands.h"

#include "app/core/CleanupRun.h"
#include "app/core/CountSummary.h"
#include "app/core/RecycleBin.h"
#include "app/core/TypeCount.h"
#include "cli/CliOutput.h"
#include "cli/CliProgram.h"
#include "cli/StopSignal.h"
#include "cli/TerminalView.h"
#include "model/DefaultTypes.h"
#include "model/Description.h"
#include "platform/TidaxError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// The list a terminal run walks: the types as loaded, ticked by their enabled flags.
class TTypeRows : public IJunkRows {
public:
    explicit TTypeRows(const TJunkTypeList& types)
        : fTypes(types)
    {
    }
    int RowCount() const override { return int(fTypes.size()); }
    bool RowTicked(int row) const override { return fTypes[row].IsChecked(); }
    const TJunkFileObj& RowType(int row) const override { return fTypes[row]; }
    QString RowCaption(int row) const override { return fTypes[row].TypName(); }

private:
    const TJunkTypeList& fTypes;
};

} // namespace

TCliTypes LoadCliTypes(const QString& dataFolder)
{
    TCliTypes result;
    QDir().mkpath(dataFolder);
    const TDataFiles files(dataFolder);
    if (QFileInfo::exists(files.RecoveryFilePath()))
        PrintErrLine(QStringLiteral("Note: a recovery copy of the junk file types exists (%1); "
                                    "tidax-cli does not use it.")
                         .arg(QDir::toNativeSeparators(files.RecoveryFilePath())));
    TDataFiles::TDataFileRead read = files.ReadDataFile();
    if (read.Found) {
        result.Types = read.Types;
        result.Error = read.Error;
        return result;
    }
    try {
        TRecycleBinCheck check;
        result.Types = DefaultJunkTypes(check.RecycleBinProblem());
    } catch (const TidaxError& e) {
        result.Error = e.Message();
    }
    return result;
}

int ListTypes(const TJunkTypeList& types)
{
    for (qsizetype i = 0; i < types.size(); ++i)
        PrintOutLine(QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(i + 1)
                         .arg(types[i].IsChecked() ? QStringLiteral("x") : QStringLiteral("-"))
                         .arg(types[i].Backtype())
                         .arg(types[i].TypName()));
    return ExitDone;
}

int ShowType(const TJunkFileObj& type)
{
    QString text = PlainText(type.REDisplay());
    if (!text.endsWith(u'\n'))
        text += u'\n';
    PrintOut(text);
    return ExitDone;
}

int CountType(const TJunkFileObj& type)
{
    TTypeCount count;
    int status = ExitDone;
    TStopSignal stop([&] { count.Stop(); });
    QTimer::singleShot(0, [&] {
        count.Start(
            type, [](const QString& summary) { PrintOutLine(summary); },
            [&](bool stopped) {
                if (stopped) {
                    PrintOutLine(CountStoppedText());
                    status = ExitFailed;
                }
                QCoreApplication::exit(status);
            });
    });
    QCoreApplication::exec();
    return status;
}

int CleanTypes(TJunkTypeList types, const QString& dataFolder, bool real, bool yes)
{
    TRecycleBinCheck check;
    try {
        const TBinGateResult gate = check.GateBeforeRun(types);
        if (gate.Action != TBinGateResult::Proceed)
            PrintErrLine(gate.Message);
        if (gate.Action == TBinGateResult::Refuse)
            return ExitFailed;
        if (gate.Action == TBinGateResult::Ask && !yes) {
            PrintErrLine(QStringLiteral("Not cleaning up without --yes."));
            return ExitFailed;
        }
    } catch (const TidaxError& e) {
        PrintErrLine(e.Message());
        return ExitUsage;
    }

    TTypeRows rows(types);
    int status = ExitDone;
    TTerminalView view(ErrIsTerminal(), [&](int result) {
        status = result;
        QCoreApplication::exit(result);
    });
    TCleanupRun run(rows, view, check.abi, dataFolder);
    QString error;
    if (!run.Start(!real, &error)) {
        PrintErrLine(QStringLiteral("tidax-cli: ") + error);
        return ExitFailed;
    }
    TStopSignal stop([&] { run.Stop(); });
    QCoreApplication::exec();
    return status;
}
