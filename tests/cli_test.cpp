/*
 * Runs the tidax-cli program as a child process and checks its exit codes, standard output,
 * standard error and the files it leaves behind. The CliTest fixture builds a temporary tree in
 * SetUp and points the child's HOME, XDG folders, TMPDIR and drive C: into it, so nothing outside
 * that tree is read or changed. Each test first writes a data file with SaveList and junk files
 * with MakeFile, then calls Run, which adds --data-dir and waits for the child. Across the tests,
 * exit code 0 is success, 1 a run that failed, was refused or was stopped, and 2 a usage or data
 * file error.
 */
#include "app/core/CountSummary.h"
#include "common/allfuncs.h"
#include "model/DataFile.h"
#include "model/Description.h"
#include "platform/FolderLock.h"
#include "support/Fingerprint.h"
#include "support/RegistryFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exit stays -1 when Run gives up on a child that did not finish, so a timeout never passes for a
// real exit code.
struct TCliResult {
    int Exit = -1;
    QString Out;
    QString Err;
};

TJunkFileObj Type(const QString& name, qint32 method, const QString& folder, bool enabled = true)
{
    TJunkFileObj type;
    type.SetTypName(name);
    type.SetBacktype(method);
    type.SetDirs({{folder, 0}});
    type.SetDeletes({QStringLiteral("*.tmp")});
    type.SetIsChecked(enabled);
    return type;
}

// The PurgeInfo value of a Recycle Bin switched off for every drive under one setting.
QString SwitchedOffPurgeInfo()
{
    // Every other field keeps its default, and only the SwitchedOff bit is set.
    TPurge purge;
    purge.SwitchedOff = 1u << 27;
    // The "hex:" prefix is the form a registry export uses for binary values, which is how the
    // test writes it into registry.reg.
    return QStringLiteral("hex:") + HexLine(purge.Bytes());
}

// Every program folder of the child points into one temporary folder; drive C: is a folder
// there, mapped through drives.ini.
class CliTest : public ::testing::Test {
protected:
    // An ASSERT here ends SetUp, and gtest then skips the test body. "dd" is the data folder and
    // "c" is the host folder behind drive C:.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"home", "config/Tidax 2013", "data", "cache", "tmp", "c", "dd"})
            QDir().mkpath(Path(QLatin1String(folder)));
        // drives.ini maps the letter C to the host folder, and encodeName turns the path into the
        // 8-bit form the file system uses.
        WriteFile(Path(QStringLiteral("config/Tidax 2013/drives.ini")),
            "[Drives]\nC=" + QFile::encodeName(Path(QStringLiteral("c"))) + "\n");
        // The child gets a copy of the system environment with every folder it might write to
        // redirected into the temporary tree, so the real user's home, config and trash stay
        // untouched.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
        env.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
        // A C.UTF-8 locale in the child and the C locale in this process make numbers and messages
        // formatted by CountSummary and FormatSize here match the child's output.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        QLocale::setDefault(QLocale::c());
    }
    // Puts the system locale back so later tests in the same process do not inherit the C locale.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QString Path(const QString& relative) const { return root.path() + u'/' + relative; }
    QString DataDir() const { return Path(QStringLiteral("dd")); }
    QString DataFile() const { return DataDir() + QStringLiteral("/Tidax.DAT"); }
    // A file on drive C: ("Temp/a.tmp").
    QString MakeFile(const QString& onC, qint64 size) const
    {
        const QString host = Path(QStringLiteral("c/") + onC);
        QDir().mkpath(QFileInfo(host).absolutePath());
        WriteFile(host, QByteArray(size, 'x'));
        return host;
    }
    // An ASSERT inside this void helper returns only from the helper, not from the calling test,
    // so the test goes on and fails later on the missing content.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    // A missing or unreadable file reads as an empty array, so a comparison against expected
    // content fails instead of crashing.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes the list through SaveTypes, the same routine the application uses, so the child reads
    // a genuine data file.
    void SaveList(const TJunkTypeList& list) const { SaveTypes(list, DataFile()); }

    // The child is expected in the same folder as the test binary, which the first test checks.
    static QString Program()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/tidax-cli");
    }

    // Starts the child without waiting for it. Running it from the temporary home means a relative
    // path can only resolve inside the tree.
    void StartCli(QProcess& process, QStringList arguments) const
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Path(QStringLiteral("home")));
        process.start(Program(), arguments);
    }

    // Prepends "--data-dir <dd>" unless withDataDir is false, so every command reads and writes
    // the fixture's data folder.
    TCliResult Run(const QStringList& arguments, bool withDataDir = true) const
    {
        QProcess process;
        StartCli(process,
            withDataDir ? QStringList {QStringLiteral("--data-dir"), DataDir()} + arguments
                        : arguments);
        TCliResult result;
        // After 60 seconds the child is killed and the empty result is returned, with Exit still
        // -1 and a failure recorded.
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "tidax-cli did not finish: " << arguments.join(u' ').toStdString();
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        // A crash would give CrashExit, which fails this check even when the exit code looks
        // right.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        result.Exit = process.exitCode();
        // The child runs under C.UTF-8, so decoding with the local 8-bit codec reads its output as
        // UTF-8.
        result.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

// If the program is missing, every other test would fail with an unclear message, so this one
// names the path that was looked for.
TEST_F(CliTest, ProgramIsBuiltNextToTheTests)
{
    ASSERT_TRUE(QFileInfo(Program()).isExecutable()) << Program().toStdString();
}

// list prints one tab-separated line per type: its number from 1, x or - for enabled, its method
// and its name, as in "2\t-\t2\tOld logs".
TEST_F(CliTest, ListShowAndVersionReadTheDataFileWithoutWritingIt)
{
    const TJunkTypeList list = {Type(QStringLiteral("Temp files"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Old logs"), 2, QStringLiteral("C:\\Logs"), false)};
    SaveList(list);
    const QByteArray before = ReadFile(DataFile());

    TCliResult r = Run({QStringLiteral("list")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("1\tx\t0\tTemp files\n2\t-\t2\tOld logs\n"));

    r = Run({QStringLiteral("show"), QStringLiteral("2")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    // show prints the plain-text form of the type's REDisplay, with a final line feed.
    EXPECT_EQ(r.Out.toStdString(), PlainText(list[1].REDisplay()).toStdString());
    EXPECT_TRUE(r.Out.endsWith(u'\n'));
    EXPECT_TRUE(r.Out.contains(QStringLiteral("Old logs")));

    r = Run({QStringLiteral("--version")});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, QStringLiteral("tidax-cli " TIDAX_VERSION_TEXT "\n"));

    // The data file must be unchanged byte for byte, and no Tidax.D$$ copy may appear, so these
    // read-only commands never write.
    EXPECT_EQ(ReadFile(DataFile()), before);
    EXPECT_FALSE(QFile::exists(DataDir() + QStringLiteral("/Tidax.D$$")));
}

// With only a recovery copy and no data file, list falls back to the built-in defaults, notes the
// copy on standard error and still writes no data file.
TEST_F(CliTest, WithoutADataFileTheDefaultsAreListedAndARecoveryCopyIsOnlyNoted)
{
    WriteFile(DataDir() + QStringLiteral("/Tidax.D$$"), "anything");
    const TCliResult r = Run({QStringLiteral("list")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("recovery copy"))) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The default list is not known here, so only the shape of each line is checked, together with
    // numbering that runs 1, 2, 3 without gaps.
    const QRegularExpression shape(QStringLiteral("^\\d+\t[x-]\t[012]\t.+$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(shape.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].startsWith(QString::number(i + 1) + u'\t'));
    }
    EXPECT_FALSE(QFile::exists(DataFile())) << "the command line wrote the data file";
}

TEST_F(CliTest, UsageAndDataFileErrorsExitWithTwoAndRunNothing)
{
    SaveList({Type(QStringLiteral("One"), 2, QStringLiteral("C:\\Temp"))});
    // Each argument set is wrong in its own way: no command, an unknown command, show with no
    // number or with 0 (numbering starts at 1), count with a number past the one saved type or not
    // a number, list with an argument or with --real, and an unknown option.
    const QStringList bad[] = {
        {},
        {QStringLiteral("bogus")},
        {QStringLiteral("show")},
        {QStringLiteral("show"), QStringLiteral("0")},
        {QStringLiteral("count"), QStringLiteral("2")},
        {QStringLiteral("count"), QStringLiteral("one")},
        {QStringLiteral("list"), QStringLiteral("1")},
        {QStringLiteral("list"), QStringLiteral("--real")},
        {QStringLiteral("--nonsense"), QStringLiteral("list")},
    };
    for (const QStringList& arguments : bad) {
        const TCliResult r = Run(arguments);
        EXPECT_EQ(r.Exit, 2) << arguments.join(u' ').toStdString();
        EXPECT_FALSE(r.Err.isEmpty()) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << arguments.join(u' ').toStdString();
    }

    // A data file cut short: an error, and no run starts.
    const QString file = MakeFile(QStringLiteral("Temp/a.tmp"), 5);
    SaveList({Type(QStringLiteral("One"), 2, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Two"), 2, QStringLiteral("C:\\Temp"))});
    const QByteArray whole = ReadFile(DataFile());
    // Cutting 7 bytes off the end of the two-type file leaves a stream that ends part way through.
    WriteFile(DataFile(), whole.left(whole.size() - 7));
    for (const QStringList& arguments : {QStringList {QStringLiteral("list")},
             QStringList {QStringLiteral("clean"), QStringLiteral("--real")}}) {
        const TCliResult r = Run(arguments);
        EXPECT_EQ(r.Exit, 2) << arguments.join(u' ').toStdString();
        // The message is "tidax-cli: <data file path>: Stream read error" for both commands, so
        // the error names the file before any run could start.
        EXPECT_EQ(r.Err, QStringLiteral("tidax-cli: %1: Stream read error\n").arg(DataFile()))
            << "the message names the damaged file";
        EXPECT_TRUE(r.Out.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(DataDir() + QStringLiteral("/Tidax.LOG.TXT")));
}

TEST_F(CliTest, CountPrintsTheSummaryWithLineFeeds)
{
    // a.tmp (100) and sub/b.tmp (20) match *.tmp, giving 120 bytes in 2 files across 2 folders;
    // c.txt is left out.
    MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    MakeFile(QStringLiteral("Temp/sub/b.tmp"), 20);
    MakeFile(QStringLiteral("Temp/c.txt"), 1);
    SaveList({Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp"))});
    const TCliResult r = Run({QStringLiteral("count"), QStringLiteral("1")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    // CountSummary returns CRLF line ends, and the command line prints it with LF and a final line
    // feed, so the expected text is converted the same way.
    EXPECT_EQ(r.Out,
        CountSummary(120, 2, 2, 0, 0).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            + u'\n');
}

TEST_F(CliTest, CleanRunsTestModeByDefaultAndForRealOnRequest)
{
    const QString a = MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    // The read-only mode set below makes this the file the real run fails to remove, while the
    // test run still lists it.
    const QString locked = MakeFile(QStringLiteral("Logs/locked.tmp"), 10);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    // The disabled "Off" type is skipped even though it points at C:\, so the summary speaks of 2
    // types and 100 + 10 = 110 bytes.
    SaveList({Type(QStringLiteral("Temp"), 2, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Logs"), 2, QStringLiteral("C:\\Logs")),
        Type(QStringLiteral("Off"), 2, QStringLiteral("C:\\"), false)});

    TCliResult r = Run({QStringLiteral("clean")});
    // The last stdout line is the absolute path of the test log in the data folder.
    const QString testLog = QDir(DataDir()).absoluteFilePath(QStringLiteral("Tidax.TEST.TXT"));
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out,
        QStringLiteral("Tidax 2013 tested 2 junk file types and found 2 junk files.\nIf all of "
                       "these files were permanently deleted, you would realize a savings of at "
                       "least 110 bytes.\n")
            + testLog + u'\n');
    EXPECT_TRUE(r.Err.isEmpty()) << "progress is for terminals only: " << r.Err.toStdString();
    // A test run removes nothing, and its log still names each file with a C: path and CRLF line
    // ends.
    EXPECT_TRUE(QFile::exists(a));
    const QByteArray log = ReadFile(testLog);
    EXPECT_TRUE(log.contains("\"Temp\" files would have been deleted permanently\r\n"));
    EXPECT_TRUE(log.contains("\tC:\\Logs\\locked.tmp\r\n"));

    // A real run removes a.tmp, fails on the read-only file, exits 1 and writes Tidax.LOG.TXT,
    // whose path again ends the output.
    r = Run({QStringLiteral("clean"), QStringLiteral("--real")});
    EXPECT_EQ(r.Exit, 1) << "a file could not be removed";
    EXPECT_TRUE(r.Out.startsWith(
        QStringLiteral("Tidax 2013 processed 2 junk file types and removed 1 junk files. 1 files "
                       "could not be removed. Check the log for details.\n")))
        << r.Out.toStdString();
    EXPECT_TRUE(
        r.Out.endsWith(QDir(DataDir()).absoluteFilePath(QStringLiteral("Tidax.LOG.TXT")) + u'\n'));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(locked));
    // Each failure is logged as an ERR line with the path, followed by the system's reason on an
    // indented line.
    EXPECT_TRUE(ReadFile(DataDir() + QStringLiteral("/Tidax.LOG.TXT"))
                    .contains("ERR\tC:\\Logs\\locked.tmp\r\n\t* Permission denied\r\n"));

    // Once the file is writable again, the same real run finishes with exit 0 and removes it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0644), 0);
    r = Run({QStringLiteral("clean"), QStringLiteral("--real")});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    EXPECT_FALSE(QFile::exists(locked));
}

// The cron job beside the desktop program: a real run while another one holds the data folder
// is refused before it touches anything; a test run goes on, and so does a real run afterwards.
TEST_F(CliTest, RealRunIsRefusedWhileAnotherHoldsTheDataFolder)
{
    // Method 1 moves the file into the holding folder Tidax$$$.$$$ on drive C:, which the last
    // checks look for.
    const QString file = MakeFile(QStringLiteral("Temp/a.tmp"), 5);
    SaveList({Type(QStringLiteral("Temp"), 1, QStringLiteral("C:\\Temp"))});
    const QString log = DataDir() + QStringLiteral("/Tidax.LOG.TXT");
    {
        // Takes the data folder's clean-up lock in this process, as another running program would.
        // The lock is held until other goes out of scope at the end of the block.
        const TFolderLock::TAttempt other
            = TFolderLock::Take(DataDir(), TFolderLock::TKind::CleanupRun);
        ASSERT_TRUE(other.Lock) << other.Error.toStdString();

        // The refused real run exits 1 and prints the data folder with a trailing slash in its
        // message. It removes nothing, writes no log and does not even create the holding folder.
        TCliResult r = Run({QStringLiteral("clean"), QStringLiteral("--real")});
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Err,
            QStringLiteral("tidax-cli: Another clean-up run is in progress for this data folder "
                           "(%1/). Try again when it has finished.\n")
                .arg(DataDir()));
        EXPECT_TRUE(r.Out.isEmpty());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(log));
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("c/Tidax$$$.$$$"))));

        r = Run({QStringLiteral("clean")});
        EXPECT_EQ(r.Exit, 0) << "a test run needs no lock: " << r.Err.toStdString();
    }
    // With the lock released, the real run moves a.tmp into the holding folder and keeps its path
    // relative to the drive, Temp/a.tmp.
    const TCliResult r = Run({QStringLiteral("clean"), QStringLiteral("--real")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("c/Tidax$$$.$$$/Temp/a.tmp"))));
}

TEST_F(CliTest, RecycleBinGateNeedsYesToGoOnAndRefusesWhenNothingIsLeft)
{
    // registry.reg in the config folder holds a BitBucket PurgeInfo value with the Recycle Bin
    // switched off, so the method 0 type "Recycled" cannot run.
    WriteFile(Path(QStringLiteral("config/Tidax 2013/registry.reg")),
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket]"
        "\r\n\"PurgeInfo\"="
            + SwitchedOffPurgeInfo().toLatin1() + "\r\n");
    const QString trashed = MakeFile(QStringLiteral("Temp/a.tmp"), 1);
    const QString deleted = MakeFile(QStringLiteral("Logs/b.tmp"), 1);
    SaveList({Type(QStringLiteral("Recycled"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Deleted"), 2, QStringLiteral("C:\\Logs"))});
    const QString log = DataDir() + QStringLiteral("/Tidax.LOG.TXT");

    // Without --yes, the real run stops at the Recycle Bin gate: exit 1, the error on standard
    // error, no log, and the method 2 file is still there.
    TCliResult r = Run({QStringLiteral("clean"), QStringLiteral("--real")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("RECYCLE BIN SETTINGS ERROR:\n\n")))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(
        QStringLiteral("1 junk file types that rely on the Recycle Bin have been disabled.")));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_TRUE(QFile::exists(deleted));

    // With --yes, the run goes on without the disabled type: the Logs file is deleted, the Temp
    // file stays, and the log never names "Recycled".
    r = Run({QStringLiteral("clean"), QStringLiteral("--real"), QStringLiteral("--yes")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(deleted));
    EXPECT_TRUE(QFile::exists(trashed));
    EXPECT_FALSE(ReadFile(log).contains("Recycled"));

    // With only the Recycle Bin type saved, disabling it leaves nothing to run. Even a test run
    // with --yes then exits 1 and prints nothing to standard output.
    SaveList({Type(QStringLiteral("Recycled"), 0, QStringLiteral("C:\\Temp"))});
    r = Run({QStringLiteral("clean"), QStringLiteral("--yes")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("There are no enabled junk file types to process.")))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty());
}

// The one JSON document a command printed; a test failure when it is not one.
QJsonObject ParseJson(const TCliResult& r)
{
    // Uses EXPECT rather than ASSERT so the test goes on, and a failed parse returns an empty
    // object whose lookups give the defaults, which then fail the field checks.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.Out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << r.Out.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

TEST_F(CliTest, JsonOfListShowAndCountHoldsTheFactsOfTheText)
{
    MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    MakeFile(QStringLiteral("Temp/sub/b.tmp"), 20);
    MakeFile(QStringLiteral("Temp/c.txt"), 1);
    // The quotes and the ä in the name check that the JSON output escapes quotes and keeps
    // non-ASCII text intact against the text output.
    SaveList({Type(QStringLiteral("Temp \"files\" \u00e4"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Old logs"), 2, QStringLiteral("C:\\Logs"), false)});

    const TCliResult listText = Run({QStringLiteral("list")});
    const TCliResult listJson = Run({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(listJson.Exit, 0) << listJson.Err.toStdString();
    QStringList fromJson;
    // Rebuilds each text line of list from the JSON fields number, enabled, method and name, so
    // both forms must carry the same facts in the same order.
    for (const QJsonValue& type : ParseJson(listJson).value(QStringLiteral("types")).toArray()) {
        const QJsonObject t = type.toObject();
        fromJson << QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(t.value(QStringLiteral("number")).toInt())
                        .arg(t.value(QStringLiteral("enabled")).toBool() ? QStringLiteral("x")
                                                                         : QStringLiteral("-"))
                        .arg(t.value(QStringLiteral("method")).toInt())
                        .arg(t.value(QStringLiteral("name")).toString());
    }
    EXPECT_EQ(fromJson, listText.Out.split(u'\n', Qt::SkipEmptyParts));

    const TCliResult showText = Run({QStringLiteral("show"), QStringLiteral("1")});
    const QJsonObject show
        = ParseJson(Run({QStringLiteral("show"), QStringLiteral("1"), QStringLiteral("--json")}));
    // The JSON description may differ from the text only in surrounding white space.
    EXPECT_EQ(
        show.value(QStringLiteral("description")).toString().trimmed(), showText.Out.trimmed());
    EXPECT_EQ(show.value(QStringLiteral("number")).toInt(), 1);
    EXPECT_EQ(show.value(QStringLiteral("method")).toInt(), 0);

    const TCliResult countText = Run({QStringLiteral("count"), QStringLiteral("1")});
    const TCliResult countJson
        = Run({QStringLiteral("count"), QStringLiteral("1"), QStringLiteral("--json")});
    EXPECT_EQ(countJson.Exit, 0) << countJson.Err.toStdString();
    const QJsonObject count = ParseJson(countJson);
    EXPECT_EQ(count.value(QStringLiteral("summary")).toString() + u'\n', countText.Out);
    // The default true makes a missing "stopped" field fail as well as a true one.
    EXPECT_FALSE(count.value(QStringLiteral("stopped")).toBool(true));
    // Same tree as the count test: folders Temp and Temp/sub, 2 matched and processed files, and
    // 100 + 20 = 120 bytes. The default -1 turns a missing field into a mismatch.
    const std::pair<const char*, double> figures[] = {{"folders", 2}, {"matched", 2},
        {"restricted", 0}, {"protected", 0}, {"processed", 2}, {"bytes", 120}};
    for (const auto& [field, value] : figures)
        EXPECT_EQ(count.value(QLatin1String(field)).toDouble(-1), value) << field;
}

// A machine without a registry export: the test run's Recycle Bin statistics come from the real
// home trash, in the log and in the JSON alike.
TEST_F(CliTest, CleanJsonMatchesTheTextAndTheTrashStatistics)
{
    // XDG_DATA_HOME/Trash with files/ and info/ is the home trash layout of the freedesktop trash
    // specification. The 1234-byte file is what the statistics count as already in the trash.
    const QString trashed = Path(QStringLiteral("data/Trash/files/old.tmp"));
    QDir().mkpath(QFileInfo(trashed).absolutePath());
    QDir().mkpath(Path(QStringLiteral("data/Trash/info")));
    WriteFile(trashed, QByteArray(1234, 'x'));
    MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    MakeFile(QStringLiteral("Logs/b.tmp"), 7);
    SaveList({Type(QStringLiteral("Recycled"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Deleted"), 2, QStringLiteral("C:\\Logs"))});

    const TCliResult text = Run({QStringLiteral("clean")});
    ASSERT_EQ(text.Exit, 0) << text.Err.toStdString();
    const QByteArray textLog = ReadFile(DataDir() + QStringLiteral("/Tidax.TEST.TXT"));
    const TCliResult json = Run({QStringLiteral("clean"), QStringLiteral("--json")});
    ASSERT_EQ(json.Exit, 0) << json.Err.toStdString();
    const QJsonObject run = ParseJson(json);

    // The text output is two summary lines and the log path, and the JSON splits these into
    // summary and log.
    const QStringList textLines = text.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(textLines.size(), 3);
    EXPECT_EQ(run.value(QStringLiteral("summary")).toString(), textLines.mid(0, 2).join(u'\n'));
    EXPECT_EQ(run.value(QStringLiteral("log")).toString(), textLines.last());
    EXPECT_TRUE(run.value(QStringLiteral("test_mode")).toBool());
    EXPECT_EQ(run.value(QStringLiteral("types")).toInt(), 2);
    EXPECT_EQ(run.value(QStringLiteral("files")).toInt(), 2);
    // 100 bytes from Temp/a.tmp plus 7 from Logs/b.tmp gives 107.
    EXPECT_EQ(run.value(QStringLiteral("bytes")).toDouble(), 107);
    EXPECT_EQ(run.value(QStringLiteral("failures")).toInt(), 0);
    EXPECT_TRUE(run.value(QStringLiteral("log_failure")).isNull());

    const QJsonArray drives = run.value(QStringLiteral("recycle_bin")).toArray();
    ASSERT_EQ(drives.size(), 1) << json.Out.toStdString();
    const QJsonObject c = drives.first().toObject();
    EXPECT_EQ(c.value(QStringLiteral("drive")).toString(), QStringLiteral("c"));
    EXPECT_EQ(c.value(QStringLiteral("in_trash")).toDouble(), 1234);
    // 1334 is the 1234 bytes already in the trash plus the 100 bytes the Recycled type would send
    // there.
    EXPECT_EQ(c.value(QStringLiteral("required")).toDouble(), 1334) << "the trash and the run";
    EXPECT_EQ(c.value(QStringLiteral("percent")).toInt(), 10);
    const qint64 driveSize = qint64(c.value(QStringLiteral("drive_size")).toDouble());
    const qint64 size = qint64(c.value(QStringLiteral("size")).toDouble());
    ASSERT_GT(driveSize, 0);
    // The expected size is 10% of the drive, computed in two parts so that multiplying by 10
    // cannot overflow. For example, a drive of 1,000,050 bytes gives 10,000 × 10 + 50 × 10 / 100 =
    // 100,005.
    EXPECT_EQ(size, driveSize / 100 * 10 + driveSize % 100 * 10 / 100);
    EXPECT_FALSE(c.value(QStringLiteral("error")).toBool(true));

    // The log line has the lower-case drive, a comma-grouped byte count, and FormatSize of the
    // size right-justified to 12 characters with the percent.
    const QString line = QStringLiteral("c:\\  1,334 bytes, Size: %1 (10%)\r\n")
                             .arg(FormatSize(size).rightJustified(12));
    EXPECT_TRUE(textLog.contains(("Recycle Bin statistics:\r\n" + line).toUtf8()))
        << textLog.toStdString();
}

TEST_F(CliTest, QuietAndOwnListOnly)
{
    const QString file = MakeFile(QStringLiteral("Temp/a.tmp"), 5);
    // A recovery copy without a data file is the state in which the defaults would be used.
    WriteFile(DataDir() + QStringLiteral("/Tidax.D$$"), "anything");

    // What the weekly timer runs, before the user has made a list: nothing is cleaned.
    TCliResult r = Run({QStringLiteral("clean"), QStringLiteral("--real"), QStringLiteral("--yes"),
        QStringLiteral("--no-defaults")});
    // --no-defaults refuses to fall back to the defaults: exit 2, an error naming the option, and
    // no log, so the matching file stays.
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("--no-defaults"))) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_FALSE(QFile::exists(DataDir() + QStringLiteral("/Tidax.LOG.TXT")));

    SaveList({Type(QStringLiteral("Temp"), 2, QStringLiteral("C:\\Temp"))});
    // --quiet and -q work after or before the command, and they silence both streams for list,
    // count and a test clean.
    for (const QStringList& arguments :
        {QStringList {QStringLiteral("list"), QStringLiteral("--quiet")},
            QStringList {QStringLiteral("-q"), QStringLiteral("count"), QStringLiteral("1")},
            QStringList {QStringLiteral("clean"), QStringLiteral("--quiet")}}) {
        r = Run(arguments);
        EXPECT_EQ(r.Exit, 0) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
        EXPECT_TRUE(r.Err.isEmpty()) << "not even the recovery copy's note";
    }
    // A quiet test run still writes its log.
    EXPECT_TRUE(QFile::exists(DataDir() + QStringLiteral("/Tidax.TEST.TXT")));

    // With a saved list, --no-defaults has nothing to refuse, and the quiet real run deletes the
    // method 2 file.
    r = Run({QStringLiteral("clean"), QStringLiteral("--real"), QStringLiteral("--quiet"),
        QStringLiteral("--no-defaults")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_FALSE(QFile::exists(file));

    // --json asks for output and --quiet forbids it, so the pair is a usage error with exit 2.
    r = Run({QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--quiet")});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Out.isEmpty());
}

// True once the process catches SIGINT, read from its status in /proc.
bool CatchesInterrupt(qint64 pid)
{
    // Returns false when the status file cannot be read, for example once the process has gone,
    // and when no SigCgt line is found.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1;
    }
    return false;
}

TEST_F(CliTest, CtrlCStopsACountAndACleanUp)
{
    // A tree big enough that neither command ends before the interrupt arrives; the files of
    // a folder are links to its first one, which is quick to make.
    for (int folder = 0; folder < 400; ++folder) {
        const QString first
            = MakeFile(QStringLiteral("Big/f%1/x0000.tmp").arg(folder, 3, 10, QLatin1Char('0')), 0);
        const QString dir = QFileInfo(first).absolutePath();
        for (int i = 1; i < 250; ++i) {
            const QByteArray name = QFile::encodeName(
                dir + QStringLiteral("/x%1.tmp").arg(i, 4, 10, QLatin1Char('0')));
            ASSERT_EQ(::link(QFile::encodeName(first).constData(), name.constData()), 0);
        }
    }
    // Both types point at the same folder. Because the interrupt arrives while "Big" is being
    // processed, "Never" must not appear in the log.
    SaveList({Type(QStringLiteral("Big"), 2, QStringLiteral("C:\\Big")),
        Type(QStringLiteral("Never"), 2, QStringLiteral("C:\\Big"))});

    for (const QStringList& command : {QStringList {QStringLiteral("count"), QStringLiteral("1")},
             QStringList {QStringLiteral("clean")}}) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        QProcess process;
        StartCli(process, QStringList {QStringLiteral("--data-dir"), DataDir()} + command);
        ASSERT_TRUE(process.waitForStarted(10000));
        // Polls for up to 20 seconds until the child has installed its SIGINT handler, or has
        // stopped running. A signal sent earlier could end it by default instead of through the
        // handler.
        QDeadlineTimer deadline(20000);
        while (!CatchesInterrupt(process.processId()) && !deadline.hasExpired()
            && process.state() == QProcess::Running)
            QThread::yieldCurrentThread();
        ASSERT_TRUE(CatchesInterrupt(process.processId())) << "no Ctrl+C handler was installed";
        // A caught SIGINT must give a normal exit with code 1, not death by signal.
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGINT), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (command.first() == QLatin1String("count")) {
            EXPECT_EQ(out, QStringLiteral("Operation stopped by user\n"));
        } else {
            // The stopped clean prints a partial summary that counts only the one type it reached,
            // and its log carries the halt marker exactly once.
            EXPECT_TRUE(out.startsWith(
                QStringLiteral("Before you stopped it, Tidax 2013 tested 1 junk file types")))
                << out.toStdString();
            const QByteArray log = ReadFile(DataDir() + QStringLiteral("/Tidax.TEST.TXT"));
            EXPECT_EQ(log.count("**** PROCESSING HALTED BY USER ****\r\n\r\n"), 1);
            EXPECT_FALSE(log.contains("\"Never\""));
        }
    }
}

TEST_F(CliTest, RunsListsARealRunAndUndoPutsItBackOnlyWithReal)
{
    // The three methods send a.tmp to the trash, b.tmp to the holding folder and delete c.tmp, so
    // the single run has one file of each kind.
    const QString trashed = MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    const QString held = MakeFile(QStringLiteral("Cache/b.tmp"), 20);
    const QString deleted = MakeFile(QStringLiteral("Logs/c.tmp"), 3);
    SaveList({Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Cache"), 1, QStringLiteral("C:\\Cache")),
        Type(QStringLiteral("Logs"), 2, QStringLiteral("C:\\Logs"))});

    TCliResult r = Run({QStringLiteral("runs")});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, QStringLiteral("No clean-up run has been recorded.\n"));
    // With no recorded run there is nothing to undo, which is exit 2, not 0.
    r = Run({QStringLiteral("undo")});
    EXPECT_EQ(r.Exit, 2) << "nothing to undo";

    ASSERT_EQ(Run({QStringLiteral("clean"), QStringLiteral("--real")}).Exit, 0);
    r = Run({QStringLiteral("runs"), QStringLiteral("--json")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonArray runs
        = QJsonDocument::fromJson(r.Out.toUtf8()).object()[QStringLiteral("runs")].toArray();
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject run = runs[0].toObject();
    EXPECT_EQ(run[QStringLiteral("trashed")].toInt(), 1);
    EXPECT_EQ(run[QStringLiteral("moved")].toInt(), 1);
    EXPECT_EQ(run[QStringLiteral("deleted")].toInt(), 1);
    // Only the trashed and held files can be put back: 2 files and 100 + 20 = 120 bytes, and the
    // 3-byte deleted file is not among them.
    EXPECT_EQ(run[QStringLiteral("restorable")].toInt(), 2);
    EXPECT_EQ(run[QStringLiteral("restorable_bytes")].toInt(), 120);
    EXPECT_TRUE(run[QStringLiteral("finished")].toBool());
    r = Run({QStringLiteral("runs")});
    // The text row starts with the run's number padded to " 1  " and then its id from the JSON.
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral(" 1  ") + run[QStringLiteral("id")].toString()))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("3 files: 1 to the trash, 1 to the holding folder, 1 "
                                              "deleted; 2 can be put back (120 bytes)")))
        << r.Out.toStdString();

    // undo without --real is a dry run: it lists each file it would put back by its C: path and
    // leaves the trashed file absent.
    r = Run({QStringLiteral("undo")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("would put back   C:\\Temp\\a.tmp\n")))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("nothing was moved")));
    EXPECT_FALSE(QFile::exists(trashed));

    // The run can be named by its id. With --real, both restorable files return with their
    // original contents, while the deleted file stays gone.
    r = Run({QStringLiteral("undo"), run[QStringLiteral("id")].toString(), QStringLiteral("--real"),
        QStringLiteral("--json")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonObject undone = QJsonDocument::fromJson(r.Out.toUtf8()).object();
    EXPECT_FALSE(undone[QStringLiteral("dry_run")].toBool());
    EXPECT_EQ(undone[QStringLiteral("restored")].toInt(), 2);
    EXPECT_EQ(undone[QStringLiteral("deleted")].toInt(), 1);
    EXPECT_EQ(undone[QStringLiteral("files")].toArray().size(), 2);
    EXPECT_EQ(ReadFile(trashed), QByteArray(100, 'x'));
    EXPECT_EQ(ReadFile(held), QByteArray(20, 'x'));
    EXPECT_FALSE(QFile::exists(deleted));
    // The real undo appends an undo log to Tidax.LOG.TXT.
    EXPECT_TRUE(
        ReadFile(DataDir() + QStringLiteral("/Tidax.LOG.TXT")).contains("Tidax 2013 Undo Log - "));

    r = Run({QStringLiteral("runs"), QStringLiteral("--json")});
    // After the undo, the same run shows no restorable files.
    EXPECT_EQ(QJsonDocument::fromJson(r.Out.toUtf8())
                  .object()[QStringLiteral("runs")][0][QStringLiteral("restorable")]
                  .toInt(),
        0);
    // Each set is rejected with exit 2: an unknown run number, two runs, runs with an argument or
    // --real, and undo with --yes.
    for (const QStringList& bad : {QStringList {QStringLiteral("undo"), QStringLiteral("7")},
             QStringList {QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("2")},
             QStringList {QStringLiteral("runs"), QStringLiteral("1")},
             QStringList {QStringLiteral("runs"), QStringLiteral("--real")},
             QStringList {QStringLiteral("undo"), QStringLiteral("--yes")}}) {
        r = Run(bad);
        EXPECT_EQ(r.Exit, 2) << bad.join(u' ').toStdString();
    }
}

// A run is removed for good only when named and only with --real: the copies it keeps in the
// holding folder go, each only while it is the very file the run moved; what it trashed, what
// else the holding folder holds and a copy replaced meanwhile stay; the journal goes last, and
// only once nothing of the run is left behind.
TEST_F(CliTest, ForgetRemovesARunsHeldCopiesThenItsJournal)
{
    // a.tmp goes to the trash, and b.tmp and sub/c.tmp go to the holding folder under Cache/.
    MakeFile(QStringLiteral("Temp/a.tmp"), 100);
    MakeFile(QStringLiteral("Cache/b.tmp"), 20);
    MakeFile(QStringLiteral("Cache/sub/c.tmp"), 7);
    SaveList({Type(QStringLiteral("Temp"), 0, QStringLiteral("C:\\Temp")),
        Type(QStringLiteral("Cache"), 1, QStringLiteral("C:\\Cache"))});
    ASSERT_EQ(Run({QStringLiteral("clean"), QStringLiteral("--real")}).Exit, 0);
    const QString holding = Path(QStringLiteral("c/Tidax$$$.$$$"));
    const QString heldC = holding + QStringLiteral("/Cache/sub/c.tmp");
    ASSERT_TRUE(QFile::exists(holding + QStringLiteral("/Cache/b.tmp")));
    ASSERT_TRUE(QFile::exists(heldC));
    // kept.txt sits in the holding folder but belongs to no run, so forget must leave it.
    const QString other = MakeFile(QStringLiteral("Tidax$$$.$$$/kept.txt"), 5);
    // Another file takes c.tmp's name in the holding folder.
    ASSERT_TRUE(QFile::remove(heldC));
    WriteFile(heldC, "stranger");
    // Fingerprints of the trash and of the holding folder show whether a command changed either
    // tree.
    const auto trash = Fingerprint(Path(QStringLiteral("data/Trash")));
    const auto before = Fingerprint(holding);

    EXPECT_EQ(Run({QStringLiteral("forget")}).Exit, 2) << "the run must be named";
    // The dry run exits 1 because c.tmp's copy is no longer the file the run moved. It reports
    // that it would remove only b.tmp and changes nothing.
    TCliResult r = Run({QStringLiteral("forget"), QStringLiteral("1")});
    EXPECT_EQ(r.Exit, 1) << "a copy would be left";
    EXPECT_TRUE(r.Out.contains(QStringLiteral("would remove 1 files"))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("left       C:\\Cache\\sub\\c.tmp: Another file")))
        << r.Out.toStdString();
    EXPECT_EQ(Fingerprint(holding), before) << "a dry run removes nothing";

    // The real forget removes b.tmp's 20 bytes, keeps the stranger, counts the trashed file
    // without touching it, and keeps the journal because something of the run is left.
    r = Run({QStringLiteral("forget"), QStringLiteral("1"), QStringLiteral("--real"),
        QStringLiteral("--json")});
    EXPECT_EQ(r.Exit, 1);
    QJsonObject result = QJsonDocument::fromJson(r.Out.toUtf8()).object();
    EXPECT_EQ(result[QStringLiteral("removed")].toInt(), 1);
    EXPECT_EQ(result[QStringLiteral("removed_bytes")].toInt(), 20);
    EXPECT_EQ(result[QStringLiteral("kept")].toInt(), 1);
    EXPECT_EQ(result[QStringLiteral("in_trash")].toInt(), 1);
    EXPECT_FALSE(result[QStringLiteral("journal_removed")].toBool());
    EXPECT_FALSE(QFile::exists(holding + QStringLiteral("/Cache/b.tmp")));
    EXPECT_EQ(ReadFile(heldC), "stranger");
    EXPECT_EQ(ReadFile(other), QByteArray(5, 'x'));
    EXPECT_EQ(Fingerprint(Path(QStringLiteral("data/Trash"))), trash);
    EXPECT_EQ(
        Run({QStringLiteral("runs"), QStringLiteral("--json")}).Out.count(QStringLiteral("\"id\"")),
        1)
        << "the journal is kept to try again";

    // With the stranger gone, nothing of the run remains in the holding folder, so the second real
    // forget exits 0 and removes the journal.
    ASSERT_TRUE(QFile::remove(heldC));
    r = Run({QStringLiteral("forget"), QStringLiteral("1"), QStringLiteral("--real")});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString() << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("can no longer be undone"))) << r.Out.toStdString();
    EXPECT_EQ(
        Run({QStringLiteral("runs")}).Out, QStringLiteral("No clean-up run has been recorded.\n"));
    // The emptied Cache folder is removed, while kept.txt and the trash stay as they were.
    EXPECT_FALSE(QFileInfo::exists(holding + QStringLiteral("/Cache"))) << "emptied folders go";
    EXPECT_EQ(ReadFile(other), QByteArray(5, 'x'));
    EXPECT_EQ(Fingerprint(Path(QStringLiteral("data/Trash"))), trash);
}

} // namespace
