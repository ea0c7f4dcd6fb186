#include "app/core/RunJournal.h"
#include "platform/HostCalls.h"
#include "support/FileBytes.h"
#include "support/MappedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QProcess>

#include <windows.h>
#else
#include "support/FileSizeLimit.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const QDateTime Started(QDate(2024, 5, 1), QTime(10, 11, 12));

class RunJournalTest : public ::testing::Test {
protected:
    MappedDrives drives {'C'};
    QTemporaryDir dataFolder;
};

// Whatever bytes a host name holds and whatever a Windows path holds, the journal gives them
// back unchanged.
TEST_F(RunJournalTest, EveryNameComesBackAsItWasWritten)
{
    struct TCase {
        const char* Name;
        QString WindowsPath;
        QByteArray HostName;
    };
    const QList<TCase> cases {
        {"plain", QStringLiteral("C:\\Temp\\a.tmp"), "a.tmp"},
        {"not UTF-8", QStringLiteral("C:\\Temp\\x.tmp"), "\xff\xfe\x80.tmp"},
        {"percent and plus", QStringLiteral("C:\\Temp\\%41+b.tmp"), "%41+b.tmp"},
        {"line break and quote", QStringLiteral("C:\\Temp\\a\n\"b\".tmp"), "a\n\"b\".tmp"},
        {"blanks and unicode", QStringLiteral("C:\\Tëmp dir\\ñ ü.tmp"), "\xc3\xb1 \xc3\xbc.tmp"},
        {"beyond the basic plane", QStringLiteral("C:\\Temp\\\U0001F600.tmp"),
            "\xf0\x9f\x98\x80.tmp"},
    };
    const QByteArray root = QFile::encodeName(drives.HostFolder(u'C'));
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(dataFolder.path(), Started, nullptr));
    const TFileIdentity identity {
        quint64(1) << 63, (quint64(1) << 62) + 7, 1234, 1714558272123456789};
    for (const TCase& c : cases) {
        const QByteArray host = root + "/Temp/" + c.HostName;
        journal.Trashed(c.WindowsPath, host, root + "/Trash\xff", c.HostName, identity);
        journal.Moved(c.WindowsPath, host,
            QStringLiteral("C:\\Tidax$$$.$$$") + c.WindowsPath.mid(2), identity);
        journal.Deleted(c.WindowsPath, host, identity);
    }
    journal.Close(Started.addSecs(5));
    ASSERT_TRUE(journal.FailureText().isEmpty());

    const TRunRecord run = TRunJournal::Read(journal.Path());
    EXPECT_TRUE(run.Warnings.isEmpty()) << run.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(run.Id, QStringLiteral("20240501-101112"));
    EXPECT_EQ(run.Started, Started);
    EXPECT_EQ(run.Ended, Started.addSecs(5));
    ASSERT_EQ(run.Entries.size(), size_t(cases.size() * 3));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const TJournalEntry& trashed = run.Entries[size_t(i * 3)];
        const TJournalEntry& moved = run.Entries[size_t(i * 3 + 1)];
        const TJournalEntry& deleted = run.Entries[size_t(i * 3 + 2)];
        EXPECT_EQ(trashed.Kind, TJournalEntry::TKind::Trashed) << c.Name;
        EXPECT_EQ(trashed.WindowsPath, c.WindowsPath) << c.Name;
        EXPECT_EQ(trashed.HostPath, root + "/Temp/" + c.HostName) << c.Name;
        EXPECT_EQ(trashed.DriveRoot, root) << c.Name;
        EXPECT_EQ(trashed.TrashFolder, root + "/Trash\xff") << c.Name;
        EXPECT_EQ(trashed.TrashedName, c.HostName) << c.Name;
        EXPECT_EQ(trashed.File, identity) << c.Name;
        EXPECT_EQ(moved.Kind, TJournalEntry::TKind::Moved) << c.Name;
        EXPECT_EQ(moved.HeldPath,
            root + "/Tidax$$$.$$$/" + QFile::encodeName(c.WindowsPath.mid(3).replace(u'\\', u'/')))
            << c.Name;
        EXPECT_EQ(deleted.Kind, TJournalEntry::TKind::Deleted) << c.Name;
        EXPECT_FALSE(deleted.Restorable()) << c.Name;
        EXPECT_EQ(trashed.Seq, int(i * 3 + 1)) << c.Name;
    }
    EXPECT_EQ(run.Restorable(), cases.size() * 2);
    EXPECT_EQ(run.RestorableBytes(), 1234 * cases.size() * 2);
    // One line per file, whatever the name holds.
    EXPECT_EQ(ReadAll(journal.Path()).count('\n'), 2 + cases.size() * 3);
}

TEST_F(RunJournalTest, DamagedAndTornLinesAreSkippedWithAWarning)
{
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(dataFolder.path(), Started, nullptr));
    const QByteArray root = QFile::encodeName(drives.HostFolder(u'C'));
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"})
        journal.Deleted(
            QStringLiteral("C:\\") + QLatin1String(name), root + '/' + name, {1, 2, 3, 4});
    journal.Close(Started);
    QList<QByteArray> lines = ReadAll(journal.Path()).split('\n');
    lines[2] = "{\"n\":2,\"op\":\"delete\",\"win\":\"C:\\\\b.tmp\",\"ho"; // cut in the middle
    lines[3].replace("\"op\":\"delete\"", "\"op\":\"shred\""); // an action no undo knows
    lines.last() = "{\"undone\":"; // torn by a crash, no line end
    WriteAll(journal.Path(), lines.join('\n'));

    const TRunRecord run = TRunJournal::Read(journal.Path());
    ASSERT_EQ(run.Entries.size(), 2u);
    EXPECT_EQ(run.Entries[0].WindowsPath, QStringLiteral("C:\\a.tmp"));
    EXPECT_EQ(run.Entries[1].WindowsPath, QStringLiteral("C:\\d.tmp"));
    ASSERT_EQ(run.Warnings.size(), 3);
    EXPECT_TRUE(run.Warnings[0].startsWith(QStringLiteral("Line 3 of ")))
        << run.Warnings[0].toStdString();
    EXPECT_TRUE(run.Warnings[2].startsWith(QStringLiteral("Line 7 of ")));
    EXPECT_TRUE(run.Ended.isValid());
}

// A run that dies without closing its journal loses no line it appended: every line is the
// system's at once. The reserve left after them reads as nothing, and an undo marks entries
// after it as after a closed journal.
TEST_F(RunJournalTest, ARunKilledMidwayLosesNoLineItAppended)
{
    constexpr int kFiles = 8000; // more than one mapped window
    const QByteArray root = QFile::encodeName(drives.HostFolder(u'C'));
    const auto fill = [&](const QString& folder) {
        TRunJournal journal;
        if (!journal.Open(folder, Started, nullptr))
            return false;
        for (int i = 0; i < kFiles; ++i)
            journal.Deleted(QStringLiteral("C:\\f%1.tmp").arg(i),
                root + "/f" + QByteArray::number(i) + ".tmp", {1, 2, 3, 4});
        return true;
    };
#ifdef Q_OS_WIN
    // The run is this test started again in a process of its own: it fills the journal in the
    // folder it is given and then ends at once, as a killed run does.
    constexpr char kChildFolder[] = "TIDAX_KILLED_RUN_FOLDER";
    if (const QString folder = qEnvironmentVariable(kChildFolder); !folder.isEmpty())
        TerminateProcess(GetCurrentProcess(), fill(folder) ? 9 : 2);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kChildFolder), dataFolder.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=RunJournalTest.ARunKilledMidwayLosesNoLineItAppended")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 9) << child.readAll().toStdString();
#else
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!fill(dataFolder.path()))
            ::_exit(2);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
#endif

    const QString path = TRunJournal::Find(dataFolder.path(), QString());
    ASSERT_FALSE(path.isEmpty());
    TRunRecord run = TRunJournal::Read(path);
    EXPECT_TRUE(run.Warnings.isEmpty()) << run.Warnings.join(u'\n').toStdString();
    ASSERT_EQ(run.Entries.size(), size_t(kFiles));
    EXPECT_EQ(run.Entries.back().WindowsPath, QStringLiteral("C:\\f%1.tmp").arg(kFiles - 1));
    EXPECT_FALSE(run.Ended.isValid());

    int error = 0;
    const int fd = OpenForAppending(path, &error);
    ASSERT_GE(fd, 0) << error;
    EndWithLineBreak(fd);
    EXPECT_TRUE(TRunJournal::MarkUndone(fd, 7));
    CloseDescriptor(fd);
    run = TRunJournal::Read(path);
    EXPECT_TRUE(run.Warnings.isEmpty()) << run.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(run.Undone(), 1);
}

// Windows has no per-process limit on the size of a file to stand in for a full disk.
#ifndef Q_OS_WIN
// A disk that fills while a run goes: the journal says so and keeps what it recorded whole; no
// line is half there and the program is not brought down by its mapping.
TEST_F(RunJournalTest, AFullDiskEndsTheJournalWithItsLinesWhole)
{
    const QByteArray root = QFile::encodeName(drives.HostFolder(u'C'));
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(dataFolder.path(), Started, nullptr));
    {
        // Past the room the journal reserved when it opened.
        const TFileSizeLimit full(2 << 20);
        for (int i = 0; i < 20000 && journal.FailureText().isEmpty(); ++i)
            journal.Deleted(QStringLiteral("C:\\f%1.tmp").arg(i),
                root + "/f" + QByteArray::number(i) + ".tmp", {1, 2, 3, 4});
        EXPECT_FALSE(journal.FailureText().isEmpty());
        journal.Close(Started);
    }
    const TRunRecord run = TRunJournal::Read(journal.Path());
    EXPECT_TRUE(run.Warnings.isEmpty()) << run.Warnings.join(u'\n').toStdString();
    EXPECT_GT(run.Entries.size(), 5000u);
    EXPECT_LT(run.Entries.size(), 20000u);
    EXPECT_LE(QFileInfo(journal.Path()).size(), 2 << 20);
}
#endif

TEST_F(RunJournalTest, KeepsTheLastTwentyRunsAndFindsThemByIdPlaceOrLast)
{
    QStringList ids;
    for (int i = 0; i < TRunJournal::KeptRuns + 2; ++i) {
        TRunJournal journal;
        // Two runs in one second get ids of their own.
        ASSERT_TRUE(journal.Open(dataFolder.path(), Started.addSecs(i / 2), nullptr));
        journal.Close(Started);
        ids << journal.Id();
    }
    EXPECT_EQ(ids[0], QStringLiteral("20240501-101112"));
    EXPECT_EQ(ids[1], QStringLiteral("20240501-101112-02"));

    const QStringList paths = TRunJournal::JournalPaths(dataFolder.path());
    ASSERT_EQ(paths.size(), TRunJournal::KeptRuns);
    EXPECT_EQ(QFileInfo(paths.first()).completeBaseName().toStdString(), ids.last().toStdString());
    EXPECT_EQ(QFileInfo(paths.last()).completeBaseName().toStdString(), ids[2].toStdString());

    const QString folder = dataFolder.path();
    EXPECT_EQ(TRunJournal::Find(folder, QString()), paths.first());
    EXPECT_EQ(TRunJournal::Find(folder, QStringLiteral("last")), paths.first());
    EXPECT_EQ(TRunJournal::Find(folder, QStringLiteral("2")), paths[1]);
    EXPECT_EQ(TRunJournal::Find(folder, ids[5]), paths[paths.size() - 4]);
    EXPECT_TRUE(TRunJournal::Find(folder, ids[0]).isEmpty()) << "removed beyond the limit";
    EXPECT_TRUE(TRunJournal::Find(folder, QStringLiteral("21")).isEmpty());
}

} // namespace
