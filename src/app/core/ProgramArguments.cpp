/*
 * Parses the desktop program's command line and acts on it before any window opens.
 * ParseProgramArguments accepts only -h/--help and -v/--version; parse errors and positional
 * arguments become a usage error with exit status 2, and help wins when both options are given.
 * HandleProgramArguments converts argv with the local 8-bit encoding, prints the resulting text
 * and returns -1 only when nothing was asked for, so that the caller goes on to open the window.
 */
#include "app/core/ProgramArguments.h"

#include "common/VersionRecord.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

QString OwnVersionText()
{
    const TVersionRecord& record = OwnVersionRecord();
    QString text = QStringLiteral("%1.%2.%3.%4")
                       .arg(record.Part(0))
                       .arg(record.Part(1))
                       .arg(record.Part(2))
                       .arg(record.Part(3));
    if (record.Flags() & VersionFlagPreRelease)
        text += QStringLiteral(" (pre-release)");
    return text;
}

TProgramArguments ParseProgramArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tidax 2013: find and clean up junk files.\n"
                       "Opens the main window with your list of junk file types. Its Help button "
                       "explains them;\nfor a terminal or cron, use tidax-cli."));
    // Own options instead of addHelpOption: that one also offers --help-all and Qt's own
    // options, which this program does not take.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    TProgramArguments result;
    // Fills result in place and returns a copy of it, so each error path is a single return
    // statement.
    const auto usageError = [&](const QString& message) {
        result.Action = TProgramArguments::UsageError;
        result.ExitStatus = 2;
        result.Text
            = QStringLiteral("tidax: %1\nTry 'tidax --help' for more information.\n").arg(message);
        return result;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("unexpected argument '%1'; the program takes no files")
                              .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(help)) {
        result.Action = TProgramArguments::ShowHelp;
        // Qt names the executable after its path, or a placeholder without an application
        // object; the usage names the installed command.
        const QString text = parser.helpText();
        // Only the part before the first newline, Qt's own usage line, is replaced; the
        // description and the option list stay as Qt wrote them.
        result.Text = QStringLiteral("Usage: tidax [options]") + text.mid(text.indexOf(u'\n'));
    } else if (parser.isSet(version)) {
        result.Action = TProgramArguments::ShowVersion;
        result.Text = QStringLiteral("tidax (Tidax 2013) %1\n").arg(OwnVersionText());
    }
    return result;
}

int HandleProgramArguments(int argc, char* argv[])
{
    QStringList arguments;
    // argv[0] is kept, because the parser treats the first entry as the program's name and not as
    // an argument.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TProgramArguments parsed = ParseProgramArguments(arguments);
    if (parsed.Action == TProgramArguments::Run)
        return -1;
    // Only errors go to standard error; help and version go to standard output with exit status 0.
    std::FILE* stream = parsed.Action == TProgramArguments::UsageError ? stderr : stdout;
    std::fputs(parsed.Text.toLocal8Bit().constData(), stream);
    return parsed.ExitStatus;
}
