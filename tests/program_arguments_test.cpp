/*
 * Tests command-line parsing. Only --help or -h, and --version or -v, given alone, are accepted,
 * with exit status 0. Everything else, including files, extra arguments and Qt's own options, is a
 * usage error with status 2. Each action other than Run carries a text ending in a newline. The
 * texts name the program and its version, and usage errors point to the help option.
 */
#include "app/core/ProgramArguments.h"

#include <gtest/gtest.h>

namespace {

// One table row: the arguments after the program name, with the expected action and exit status.
struct TArgumentsCase {
    const char* Name;
    QStringList Arguments; // after the program's name
    TProgramArguments::TAction Action;
    int ExitStatus;
};

const TArgumentsCase ArgumentsCases[] = {
    {"none", {}, TProgramArguments::Run, 0},
    {"long help", {"--help"}, TProgramArguments::ShowHelp, 0},
    {"short help", {"-h"}, TProgramArguments::ShowHelp, 0},
    {"long version", {"--version"}, TProgramArguments::ShowVersion, 0},
    {"short version", {"-v"}, TProgramArguments::ShowVersion, 0},
    {"unknown option", {"--clean"}, TProgramArguments::UsageError, 2},
    {"a file", {"/tmp/a.tmp"}, TProgramArguments::UsageError, 2},
    {"help with a file", {"--help", "x"}, TProgramArguments::UsageError, 2},
    {"Qt's help of its own options", {"--help-all"}, TProgramArguments::UsageError, 2},
    {"a Qt option", {"-platform", "xcb"}, TProgramArguments::UsageError, 2},
};

TEST(ProgramArguments, OnlyHelpAndVersionAreAccepted)
{
    for (const TArgumentsCase& testCase : ArgumentsCases) {
        SCOPED_TRACE(testCase.Name);
        const TProgramArguments parsed
            = ParseProgramArguments(QStringList {QStringLiteral("tidax")} + testCase.Arguments);
        EXPECT_EQ(parsed.Action, testCase.Action);
        EXPECT_EQ(parsed.ExitStatus, testCase.ExitStatus);
        // Run prints nothing, while every other action must end its text with a newline.
        if (parsed.Action != TProgramArguments::Run) {
            EXPECT_TRUE(parsed.Text.endsWith(u'\n'));
        }
    }
}

TEST(ProgramArguments, TextsNameTheProgramAndItsVersion)
{
    const QString help = ParseProgramArguments({"tidax", "--help"}).Text;
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tidax [options]"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
    EXPECT_FALSE(help.contains(QStringLiteral("--help-all")));

    const QString version = ParseProgramArguments({"tidax", "--version"}).Text;
    // The version line has this fixed form, built from OwnVersionText, which itself begins with
    // the build's TIDAX_VERSION_TEXT.
    EXPECT_EQ(version, QStringLiteral("tidax (Tidax 2013) %1\n").arg(OwnVersionText()));
    EXPECT_TRUE(OwnVersionText().startsWith(QStringLiteral(TIDAX_VERSION_TEXT)));

    const QString error = ParseProgramArguments({"tidax", "--clean"}).Text;
    EXPECT_TRUE(error.startsWith(QStringLiteral("tidax: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("tidax --help")));
}

} // namespace
