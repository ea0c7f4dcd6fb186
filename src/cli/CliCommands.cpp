/*
 * Carries out the commands that work on the list of junk file types: loading that list from a data
 * folder, then listing, describing, counting or cleaning its types. LoadCliTypes runs first, and
 * its result feeds the other four, each of which returns an exit status. Count and clean start
 * asynchronous work, then block in the Qt event loop until a completion callback calls
 * QCoreApplication::exit. While the loop runs, a TStopSignal hands a stop request on to that work,
 * and TCliOutput picks between text, JSON or nothing on standard output.
 */
#include "cli/CliCommands.h"

#include "app/core/CleanupRun.h"
#include "app/core/CountSummary.h"
#include "app/core/RecycleBin.h"
#include "app/core/TypeCount.h"
#include "cli/CliJson.h"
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

#include <optional>

namespace {

// The list a terminal run walks: the types as loaded, ticked by their enabled flags.
class TTypeRows : public IJunkRows {
public:
    explicit TTypeRows(const TJunkTypeList& types)
        : fTypes(types)
    {
    }
    int RowCount() const override { return int(fTypes.size()); }
    // Rows are indexed from 0 to RowCount() - 1, with no range check of their own.
    bool RowTicked(int row) const override { return fTypes[row].IsChecked(); }
    const TJunkFileObj& RowType(int row) const override { return fTypes[row]; }
    QString RowCaption(int row) const override { return fTypes[row].TypName(); }

private:
    // Held by reference, not copied, so the list must outlive the rows; in CleanTypes both live in
    // the same call.
    const TJunkTypeList& fTypes;
};

} // namespace

TCliTypes LoadCliTypes(const QString& dataFolder, bool quiet, bool ownListOnly)
{
    TCliTypes result;
    // The folder, with any missing parents, is made before anything looks inside it.
    QDir().mkpath(dataFolder);
    const TDataFiles files(dataFolder);
    if (!quiet && QFileInfo::exists(files.RecoveryFilePath()))
        PrintErrLine(QStringLiteral("Note: a recovery copy of the junk file types exists (%1); "
                                    "tidax-cli does not use it.")
                         .arg(QDir::toNativeSeparators(files.RecoveryFilePath())));
    TDataFiles::TDataFileRead read = files.ReadDataFile();
    // A data file that was found wins even when reading it failed part way: the types and the
    // error both go back, and the caller treats any non-empty Error as fatal.
    if (read.Found) {
        result.Types = read.Types;
        result.Error = read.Error;
        return result;
    }
    // With ownListOnly, a missing data file leaves Types empty and sets only the error.
    if (ownListOnly) {
        result.Error = QStringLiteral("%1: no list of your own; make one in the desktop program "
                                      "first (the built-in types are not used with --no-defaults)")
                           .arg(QDir::toNativeSeparators(files.DataFilePath()));
        return result;
    }
    // The built-in types depend on the Recycle Bin problem the check finds; a TidaxError from
    // either step becomes the Error text instead of escaping.
    try {
        TRecycleBinCheck check;
        result.Types = DefaultJunkTypes(check.RecycleBinProblem());
    } catch (const TidaxError& e) {
        result.Error = e.Message();
    }
    return result;
}

// Text is one tab-separated line per type, numbered from 1 with x for enabled and - for disabled,
// for example "3\tx\tmethod\tname"; Quiet prints nothing and still returns ExitDone.
int ListTypes(const TJunkTypeList& types, TCliOutput output)
{
    if (output == TCliOutput::Json)
        PrintJson(TypeListJson(types));
    else if (output == TCliOutput::Text)
        for (qsizetype i = 0; i < types.size(); ++i)
            PrintOutLine(QStringLiteral("%1\t%2\t%3\t%4")
                             .arg(i + 1)
                             .arg(types[i].IsChecked() ? QStringLiteral("x") : QStringLiteral("-"))
                             .arg(types[i].Backtype())
                             .arg(types[i].TypName()));
    return ExitDone;
}

int ShowType(int number, const TJunkFileObj& type, TCliOutput output)
{
    if (output == TCliOutput::Json) {
        PrintJson(TypeJson(number, type));
    } else if (output == TCliOutput::Text) {
        QString text = PlainText(type.REDisplay());
        // A line end is added only when missing, so the output never ends mid-line and never gains
        // a blank line.
        if (!text.endsWith(u'\n'))
            text += u'\n';
        PrintOut(text);
    }
    return ExitDone;
}

int CountType(int number, const TJunkFileObj& type, TCliOutput output)
{
    TTypeCount count;
    // Each report from the count overwrites this, so it holds the last figures; a stopped count
    // clears it, and an empty value then means stopped.
    std::optional<TCountFigures> figures;
    TStopSignal stop([&] { count.Stop(); });
    // Starting from a zero-delay timer puts Start inside the loop entered below, so a completion
    // that fires at once still has a running loop to exit; QCoreApplication::exit does nothing
    // when no loop is running.
    QTimer::singleShot(0, [&] {
        count.Start(
            type, [&](const TCountFigures& found) { figures = found; },
            [&](bool stopped) {
                if (stopped)
                    figures.reset();
                QCoreApplication::exit();
            });
    });
    QCoreApplication::exec();
    if (output == TCliOutput::Json)
        PrintJson(CountJson(number, type, figures));
    else if (output == TCliOutput::Text)
        PrintOutLine(figures ? CountSummary(*figures) : CountStoppedText());
    // Only a count that ran to its end gives ExitDone.
    return figures ? ExitDone : ExitFailed;
}

// The types are taken by value, so what the run and its gate do to them stays within this call.
int CleanTypes(
    TJunkTypeList types, const QString& dataFolder, bool real, bool yes, TCliOutput output)
{
    TRecycleBinCheck check;
    int disabled = 0;
    try {
        const TBinGateResult gate = check.GateBeforeRun(types);
        disabled = gate.Unticked;
        // The cases, traced: Proceed goes on silently. Ask with --yes goes on and prints the gate
        // message unless Quiet. Ask without --yes prints the message and then the --yes note, and
        // returns ExitFailed. Refuse prints the message and returns ExitFailed.
        const bool goesOn
            = gate.Action == TBinGateResult::Proceed || (gate.Action == TBinGateResult::Ask && yes);
        if (gate.Action != TBinGateResult::Proceed && (!goesOn || output != TCliOutput::Quiet))
            PrintErrLine(gate.Message);
        if (gate.Action == TBinGateResult::Refuse)
            return ExitFailed;
        if (!goesOn) {
            PrintErrLine(QStringLiteral("Not cleaning up without --yes."));
            return ExitFailed;
        }
    } catch (const TidaxError& e) {
        PrintErrLine(e.Message());
        return ExitUsage;
    }

    TTypeRows rows(types);
    std::optional<TRunSummary> finished;
    // Progress is drawn only when output is not quiet and standard error is a terminal; the finish
    // callback keeps the summary and leaves the loop.
    TTerminalView view(
        output != TCliOutput::Quiet && ErrIsTerminal(), [&](const TRunSummary& summary) {
            finished = summary;
            QCoreApplication::exit();
        });
    TCleanupRun run(rows, view, check.abi, dataFolder);
    QString error;
    // The flag passed is the test-mode flag, so it is the inverse of --real; a start that fails
    // returns before any loop is entered.
    if (!run.Start(!real, &error)) {
        PrintErrLine(QStringLiteral("tidax-cli: ") + error);
        return ExitFailed;
    }
    TStopSignal stop([&] { run.Stop(); });
    QCoreApplication::exec();
    // A loop that ended without a summary counts as a failure.
    if (!finished)
        return ExitFailed;
    if (output == TCliOutput::Json) {
        PrintJson(CleanJson(*finished, run, check.abi, disabled));
    } else if (output == TCliOutput::Text) {
        PrintOutLine(finished->Text);
        PrintOutLine(finished->LogPath);
    }
    // The exit status comes from the summary, through the same rule the terminal view uses.
    return TTerminalView::ExitStatus(*finished);
}
