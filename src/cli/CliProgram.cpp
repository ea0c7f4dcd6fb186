/*
 * Parses the tidax-cli command line and runs exactly one command. The checks run in order: the
 * parse itself, then help and version, the command word, its number of words, any options that
 * belong to other commands and the --json/--quiet clash. Each failure returns ExitUsage through
 * UsageError. After that the data folder is fixed. runs, undo and forget work from journals alone,
 * while list, show, count and clean first load the type list, which must load without error; show
 * and count then check their type number against it.
 */
#include "cli/CliProgram.h"

#include "model/CleanupMethod.h"

#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliRuns.h"
#include "common/allfuncs.h"
#include "common/specialfolders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace {

// %1 is filled with the list of cleanup methods when the help description is built.
const QString Usage = QStringLiteral(
    "Commands:\n"
    "  list                  the junk file types: number, x if enabled, method, name\n"
    "  show N                the description of type N\n"
    "  count N               count the files type N would process\n"
    "  clean [--real] [--yes]\n"
    "                        run every enabled type (a test run unless --real)\n"
    "  runs                  the recorded real runs, newest first, and what can be put back\n"
    "  undo [RUN] [--real]   put back the files a run trashed or moved (RUN: its id, its place\n"
    "                        in 'runs' or 'last', the default); a dry run unless --real\n"
    "  forget RUN [--real]   remove a run for good: the copies it keeps in the holding folder,\n"
    "                        then its journal (trashed files stay in the trash); a dry run\n"
    "                        unless --real\n"
    "\n"
    "Methods: %1.\n"
    "--json prints one JSON document instead of the text; --quiet prints nothing on standard\n"
    "output (errors still go to standard error). The fields are listed in tidax-cli(1).\n"
    "\n"
    "Exit status: 0 done without failures; 1 done with failures, stopped, or refused (Recycle\n"
    "Bin check, another real run in progress); 2 usage, data file or settings error.");

// Returns ExitUsage so that callers can return its result directly.
int UsageError(const QString& message)
{
    PrintErrLine(QStringLiteral("tidax-cli: ") + message);
    PrintErrLine(QStringLiteral("Try 'tidax-cli --help' for more information."));
    return ExitUsage;
}

} // namespace

int RunCliProgram(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tidax 2013 junk file cleaner, command line.\n\n")
        + Usage.arg(CleanupMethodList()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Use DIR as the data folder (data file and logs); created if missing."),
        QStringLiteral("DIR"));
    const QCommandLineOption real(QStringLiteral("real"),
        QStringLiteral("clean, undo, forget: act on the files instead of a test or dry run."));
    const QCommandLineOption yes(QStringLiteral("yes"),
        QStringLiteral("clean: go on when the Recycle Bin check disables some types."));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral("Print one JSON document on standard output instead of the text."));
    const QCommandLineOption quiet(QStringList {QStringLiteral("q"), QStringLiteral("quiet")},
        QStringLiteral("Print nothing on standard output, no progress and no notes."));
    const QCommandLineOption noDefaults(QStringLiteral("no-defaults"),
        QStringLiteral("Use only the list in the data file; without one, stop with status 2."));
    parser.addOptions({dataDir, real, yes, json, quiet, noDefaults});
    parser.addPositionalArgument(QStringLiteral("command"),
        QStringLiteral("list, show, count, clean, runs, undo or forget"));
    parser.addPositionalArgument(
        QStringLiteral("N"), QStringLiteral("type number, from 1"), QStringLiteral("[N]"));

    // parse is used rather than process, so errors, help and version go through this program's own
    // printing and exit statuses instead of Qt ending the program.
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    if (parser.isSet(help)) {
        // Trimming drops the trailing blank lines of the help text, and PrintOutLine adds back a
        // single line end.
        PrintOutLine(parser.helpText().trimmed());
        return ExitDone;
    }
    if (parser.isSet(version)) {
        PrintOutLine(QStringLiteral("tidax-cli ")
            + FileVersionText(QCoreApplication::applicationFilePath()));
        return ExitDone;
    }

    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return UsageError(QStringLiteral("no command given"));
    const QString command = words.first();
    const bool numbered = command == QLatin1String("show") || command == QLatin1String("count");
    const bool undo = command == QLatin1String("undo");
    const bool forget = command == QLatin1String("forget");
    // Known commands go on to the word count check: words include the command itself, so "show 3"
    // is two words. undo takes one or two words, forget exactly two, show and count two, and list,
    // clean and runs one.
    if (!numbered && !undo && !forget && command != QLatin1String("list")
        && command != QLatin1String("clean") && command != QLatin1String("runs"))
        return UsageError(QStringLiteral("unknown command '%1'").arg(command));
    // A run is removed for good only when the user names it.
    if (undo ? words.size() > 2 : forget ? words.size() != 2 : words.size() != (numbered ? 2 : 1))
        return UsageError(numbered ? QStringLiteral("%1 takes one type number").arg(command)
                : undo             ? QStringLiteral("undo takes at most one run")
                : forget           ? QStringLiteral("forget takes one run")
                                   : QStringLiteral("%1 takes no arguments").arg(command));
    // Options meant for another command are rejected rather than ignored.
    if (command != QLatin1String("clean") && parser.isSet(yes))
        return UsageError(QStringLiteral("--yes belongs to clean"));
    if (command != QLatin1String("clean") && !undo && !forget && parser.isSet(real))
        return UsageError(QStringLiteral("--real belongs to clean, undo and forget"));
    if (parser.isSet(json) && parser.isSet(quiet))
        return UsageError(QStringLiteral("--json and --quiet exclude each other"));
    // With the clash already rejected, at most one of --json and --quiet can be set here.
    const TCliOutput output = parser.isSet(json) ? TCliOutput::Json
        : parser.isSet(quiet)                    ? TCliOutput::Quiet
                                                 : TCliOutput::Text;

    // A --data-dir value is made absolute against the current directory and given a trailing
    // slash.
    const QString folder = parser.isSet(dataDir)
        ? QDir(parser.value(dataDir)).absolutePath() + QLatin1Char('/')
        : DataFolder();
    // Runs are read from their journals; the list of types plays no part.
    if (command == QLatin1String("runs"))
        return ListRuns(folder, output);
    // words.value(1) is empty when no run is named, which undo takes to mean its default run;
    // forget always has a word here, because of the count check.
    if (undo)
        return UndoRunFiles(folder, words.value(1), parser.isSet(real), output);
    if (forget)
        return ForgetRun(folder, words.value(1), parser.isSet(real), output);
    // Quiet output also suppresses the note about a recovery copy.
    const TCliTypes loaded
        = LoadCliTypes(folder, output == TCliOutput::Quiet, parser.isSet(noDefaults));
    // A type list that loads with an error stops every type command with ExitUsage.
    if (!loaded.Error.isEmpty()) {
        PrintErrLine(QStringLiteral("tidax-cli: ") + loaded.Error);
        return ExitUsage;
    }

    int number = 0;
    if (numbered) {
        bool ok = false;
        // Text that is not a number, 0, or a number past the end of the list is rejected; with 10
        // types, "12" and "abc" both fail. After this check, at(number - 1) is in range.
        number = words.at(1).toInt(&ok);
        if (!ok || number < 1 || number > loaded.Types.size())
            return UsageError(QStringLiteral("no junk file type number '%1' (the list has %2)")
                                  .arg(words.at(1))
                                  .arg(loaded.Types.size()));
    }

    if (command == QLatin1String("list"))
        return ListTypes(loaded.Types, output);
    if (command == QLatin1String("show"))
        return ShowType(number, loaded.Types.at(number - 1), output);
    if (command == QLatin1String("count"))
        return CountType(number, loaded.Types.at(number - 1), output);
    // Every other command word was ruled out above, so this is clean.
    return CleanTypes(loaded.Types, folder, parser.isSet(real), parser.isSet(yes), output);
}
