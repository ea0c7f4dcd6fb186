/*
 * Carries out the runs, undo and forget commands from the journals that a data folder keeps of
 * clean-up runs. ListRuns reads every journal and prints one line or one JSON object per run, its
 * place counting from 1 in the order JournalPaths gives. UndoRunFiles and ForgetRun first resolve
 * the named run through FindRunOrSay, which prints its own message and yields an empty path when
 * no run matches. undo then drives a TUndoTask inside the Qt event loop until its completion
 * callback exits the loop, while forget calls TUndoRun::Forget directly. Both pass the inverse of
 * real as their dry-run flag.
 */
#include "cli/CliRuns.h"

#include "app/core/RunJournal.h"
#include "app/core/UndoTask.h"
#include "cli/CliOutput.h"
#include "cli/CliProgram.h"
#include "cli/StopSignal.h"
#include "common/allfuncs.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLocale>

namespace {

// Failed, and any value the switch does not return for, falls through to "failed".
QString OutcomeName(TUndoOutcome outcome)
{
    switch (outcome) {
    case TUndoOutcome::Restored:
        return QStringLiteral("restored");
    case TUndoOutcome::PlaceTaken:
        return QStringLiteral("place taken");
    case TUndoOutcome::Gone:
        return QStringLiteral("gone");
    case TUndoOutcome::Replaced:
        return QStringLiteral("replaced");
    case TUndoOutcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Only CR LF pairs change; a lone CR stays as it is.
QString WithLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// "finished" is true when the journal records an end time; "damaged_lines" counts the journal's
// warnings, and the byte total is sent as a double.
QJsonObject RunJson(int place, const TRunRecord& run)
{
    using TKind = TJournalEntry::TKind;
    return {{QStringLiteral("place"), place}, {QStringLiteral("id"), run.Id},
        {QStringLiteral("started"), run.Started.toString(Qt::ISODate)},
        {QStringLiteral("finished"), run.Ended.isValid()},
        {QStringLiteral("files"), int(run.Entries.size())},
        {QStringLiteral("trashed"), run.Count(TKind::Trashed)},
        {QStringLiteral("moved"), run.Count(TKind::Moved)},
        {QStringLiteral("deleted"), run.Count(TKind::Deleted)},
        {QStringLiteral("undone"), run.Undone()}, {QStringLiteral("restorable"), run.Restorable()},
        {QStringLiteral("restorable_bytes"), double(run.RestorableBytes())},
        {QStringLiteral("damaged_lines"), int(run.Warnings.size())},
        {QStringLiteral("journal"), QDir::toNativeSeparators(run.JournalPath)}};
}

// .arg(place, 2) right-aligns the place in two columns, so 3 becomes " 3". The multi-argument arg
// fills %2 to %9 in one pass, so a percent sign inside an id or date is never filled again. Counts
// use the default locale's digit grouping.
QString RunLine(int place, const TRunRecord& run)
{
    using TKind = TJournalEntry::TKind;
    const QLocale locale;
    QString line
        = QStringLiteral("%1  %2  %3  %4 files: %5 to the trash, %6 to the holding "
                         "folder, %7 deleted; %8 can be put back (%9)")
              .arg(place, 2)
              .arg(run.Id, TUndoRun::RunDate(run), locale.toString(int(run.Entries.size())),
                  locale.toString(run.Count(TKind::Trashed)),
                  locale.toString(run.Count(TKind::Moved)),
                  locale.toString(run.Count(TKind::Deleted)), locale.toString(run.Restorable()),
                  FormatSize(run.RestorableBytes()));
    // Each of these notes is added only when it applies, so a plain finished run keeps a short
    // line.
    if (run.Undone() > 0)
        line += QStringLiteral(", %1 put back already").arg(locale.toString(run.Undone()));
    if (!run.Ended.isValid())
        line += QStringLiteral(" (the run did not finish)");
    if (!run.Warnings.isEmpty())
        line += QStringLiteral(" (%1 damaged lines)").arg(run.Warnings.size());
    return line;
}

QJsonObject UndoJson(const TUndoSummary& summary)
{
    QJsonArray files;
    // "from" tells whether a file came out of the trash or the holding folder, and "reason" is the
    // file's own reason text, whatever its outcome.
    for (const TUndoFile& file : summary.Files)
        files.append(QJsonObject {{QStringLiteral("path"), file.WindowsPath},
            {QStringLiteral("size"), double(file.Size)},
            {QStringLiteral("from"),
                file.FromTrash ? QStringLiteral("trash") : QStringLiteral("holding folder")},
            {QStringLiteral("outcome"), OutcomeName(file.Outcome)},
            {QStringLiteral("reason"), file.Reason}});
    return {{QStringLiteral("run"), summary.RunId},
        {QStringLiteral("started"), summary.RunStarted.toString(Qt::ISODate)},
        {QStringLiteral("dry_run"), summary.DryRun}, {QStringLiteral("stopped"), summary.Stopped},
        {QStringLiteral("restored"), summary.Restored},
        {QStringLiteral("restored_bytes"), double(summary.RestoredBytes)},
        {QStringLiteral("not_restored"), summary.NotRestored},
        {QStringLiteral("already_undone"), summary.AlreadyUndone},
        {QStringLiteral("deleted"), summary.Deleted},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(summary.Warnings)},
        {QStringLiteral("files"), files},
        {QStringLiteral("summary"), WithLineFeeds(summary.Text())},
        {QStringLiteral("log"), QDir::toNativeSeparators(summary.LogPath)}};
}

// The journal of the run the user named, or empty after saying there is none.
QString FindRunOrSay(const QString& dataFolder, const QString& which)
{
    // The message follows whether a run was named: an empty which gets the text saying no run was
    // recorded at all.
    const QString journal = TRunJournal::Find(dataFolder, which);
    if (journal.isEmpty())
        PrintErrLine(which.isEmpty()
                ? QStringLiteral("tidax-cli: no clean-up run has been recorded")
                : QStringLiteral("tidax-cli: no recorded clean-up run '%1' (see 'tidax-cli runs')")
                      .arg(which));
    return journal;
}

QJsonObject ForgetJson(const TForgetSummary& summary)
{
    return {{QStringLiteral("run"), summary.RunId},
        {QStringLiteral("started"), summary.RunStarted.toString(Qt::ISODate)},
        {QStringLiteral("dry_run"), summary.DryRun}, {QStringLiteral("removed"), summary.Removed},
        {QStringLiteral("removed_bytes"), double(summary.RemovedBytes)},
        {QStringLiteral("kept"), summary.Kept}, {QStringLiteral("in_trash"), summary.InTrash},
        {QStringLiteral("problems"), QJsonArray::fromStringList(summary.Problems)},
        {QStringLiteral("journal_removed"), summary.JournalRemoved},
        {QStringLiteral("summary"), WithLineFeeds(summary.Text())}};
}

} // namespace

int ListRuns(const QString& dataFolder, TCliOutput output)
{
    // Places follow the order of these paths, so place 1 is the first journal returned.
    const QStringList paths = TRunJournal::JournalPaths(dataFolder);
    QJsonArray runs;
    int place = 0;
    for (const QString& path : paths) {
        // Each journal is read and counted even when output is quiet, so places stay the same in
        // every output mode.
        const TRunRecord run = TRunJournal::Read(path);
        ++place;
        if (output == TCliOutput::Json)
            runs.append(RunJson(place, run));
        else if (output == TCliOutput::Text)
            PrintOutLine(RunLine(place, run));
    }
    // JSON also carries the number of runs kept, text prints a note when there are none, and quiet
    // prints nothing; the status is ExitDone in every case.
    if (output == TCliOutput::Json)
        PrintJson(
            {{QStringLiteral("runs"), runs}, {QStringLiteral("kept"), TRunJournal::KeptRuns}});
    else if (output == TCliOutput::Text && paths.isEmpty())
        PrintOutLine(QStringLiteral("No clean-up run has been recorded."));
    else if (output == TCliOutput::Text)
        PrintOutLine(QStringLiteral("The journals of the last %1 real runs are kept in %2.")
                         .arg(TRunJournal::KeptRuns)
                         .arg(QDir::toNativeSeparators(
                             QDir(dataFolder).filePath(TRunJournal::FolderName()))));
    return ExitDone;
}

int UndoRunFiles(const QString& dataFolder, const QString& which, bool real, TCliOutput output)
{
    const QString journal = FindRunOrSay(dataFolder, which);
    // An unknown or missing run is a usage error, not a failed undo.
    if (journal.isEmpty())
        return ExitUsage;
    TUndoTask task(dataFolder);
    bool started = false;
    TUndoSummary result;
    QString error;
    // Progress lines are drawn only for a non-quiet run whose standard error is a terminal.
    const bool progress = output != TCliOutput::Quiet && ErrIsTerminal();
    task.Start(
        journal, !real,
        [&](int done, int total) {
            // The leading carriage return sends the cursor back to the start of the line, so each
            // count overwrites the last.
            if (progress)
                PrintErr(QStringLiteral("\rPutting back %1 of %2...").arg(done).arg(total));
        },
        [&](bool ok, const TUndoSummary& summary, const QString& reason) {
            // The completion callback records whether the task started, its summary and its
            // reason, then leaves the loop below.
            started = ok;
            result = summary;
            error = reason;
            QCoreApplication::exit();
        });
    // The stop handler lives until the function returns, so a stop during the loop reaches the
    // task.
    TStopSignal stop([&] { task.Stop(); });
    QCoreApplication::exec();
    if (progress)
        PrintErr(QStringLiteral("\r\x1b[K"));
    // A task that could not start prints its reason and returns ExitFailed.
    if (!started) {
        PrintErrLine(QStringLiteral("tidax-cli: ") + error);
        return ExitFailed;
    }
    // Warnings go to standard error in both text and JSON output; JSON repeats them in its own
    // field.
    if (output != TCliOutput::Quiet) {
        for (const QString& warning : std::as_const(result.Warnings))
            PrintErrLine(QStringLiteral("tidax-cli: ") + warning);
    }
    if (output == TCliOutput::Json) {
        PrintJson(UndoJson(result));
    } else if (output == TCliOutput::Text) {
        for (const TUndoFile& file : result.Files) {
            // Restored files read "put back", or "would put back" in a dry run; every other
            // outcome is shown as "left" with its reason.
            if (file.Outcome == TUndoOutcome::Restored)
                PrintOutLine(
                    (real ? QStringLiteral("put back   ") : QStringLiteral("would put back   "))
                    + file.WindowsPath);
            else
                PrintOutLine(QStringLiteral("left       ") + file.WindowsPath
                    + QStringLiteral("  (") + file.Reason + u')');
        }
        PrintOutLine(result.Text());
        if (real)
            PrintOutLine(result.LogPath);
        else
            PrintOutLine(QStringLiteral("This was a dry run; nothing was moved. Add --real to "
                                        "put the files back."));
    }
    // A stopped undo, or one with any file counted as not restored, returns ExitFailed even when
    // other files came back.
    return result.Stopped || result.NotRestored > 0 ? ExitFailed : ExitDone;
}

int ForgetRun(const QString& dataFolder, const QString& which, bool real, TCliOutput output)
{
    const QString journal = FindRunOrSay(dataFolder, which);
    if (journal.isEmpty())
        return ExitUsage;
    TUndoRun undo(dataFolder);
    TForgetSummary summary;
    QString error;
    // The dry-run flag is the inverse of real; a Forget that fails prints its error and returns
    // ExitFailed.
    if (!undo.Forget(journal, !real, &summary, &error)) {
        PrintErrLine(QStringLiteral("tidax-cli: ") + error);
        return ExitFailed;
    }
    if (output == TCliOutput::Json) {
        PrintJson(ForgetJson(summary));
    } else if (output == TCliOutput::Text) {
        // Each problem is printed as one "left" line, before the summary.
        for (const QString& problem : std::as_const(summary.Problems))
            PrintOutLine(QStringLiteral("left       ") + problem);
        PrintOutLine(WithLineFeeds(summary.Text()));
        if (!real)
            PrintOutLine(QStringLiteral("This was a dry run; nothing was removed. Add --real to "
                                        "remove the run."));
    }
    // Kept copies fail the command in either mode, while a journal left in place fails it only in
    // a real run; a dry run with nothing kept returns ExitDone even though its journal stays.
    return summary.Kept > 0 || (real && !summary.JournalRemoved) ? ExitFailed : ExitDone;
}
