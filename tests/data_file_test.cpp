/*
 * Tests how `TDataFiles` loads the junk-type list at start and saves it again. At start it chooses
 * between the recovery copy, the data file and defaults, asking the user through a callback. Saves
 * must replace the whole file, leave nothing behind on failure and preserve damaged files. The
 * expected bytes come from `Encoded`, which writes each record with `SaveToStream` one after
 * another, so the file format is checked against that concatenation. Each test uses a fresh
 * temporary root in which the data folder and its parent do not yet exist.
 */
#include "model/DataFile.h"
#include "platform/TidaxError.h"
#include "support/HeldFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Records made here differ only in name, checked state and delete masks, so names are enough to
// tell which list was loaded.
TJunkFileObj Type(const QString& name, bool checked = true, const QString& deletes = "*.tmp")
{
    return TJunkFileObj(name, checked, 0, QStringLiteral("C:\\Temp"), deletes, QString(), 0);
}

// The bytes a saved file of this list should contain, as the round-trip test confirms.
QByteArray Encoded(const TJunkTypeList& list)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    for (const TJunkFileObj& record : list)
        record.SaveToStream(buffer);
    return buffer.data();
}

QStringList Names(const TJunkTypeList& list)
{
    QStringList names;
    for (const TJunkFileObj& record : list)
        names.append(record.TypName());
    return names;
}

// An `ASSERT` here only leaves this helper, so the calling test keeps running after a failed
// write.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Returns empty bytes when the file cannot be opened, so a missing file and an empty file compare
// alike.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DataFileTest : public ::testing::Test {
protected:
    // The data folder does not exist yet, nor does its parent: the start creates both.
    QString Folder() const { return fRoot.path() + QStringLiteral("/share/Tidax 2013"); }
    // Returns a new object for the same folder each time, so a test may create several and they
    // share the same files.
    TDataFiles Files() const { return TDataFiles(Folder()); }

    QTemporaryDir fRoot;
    // "Logs" is unchecked and holds two masks separated by a line break.
    const TJunkTypeList fSaved = {
        Type("Temp files"), Type("Logs", false, "*.log\r\n*.txt"), Type("Backups", true, "*.bak")};
    const TJunkTypeList fRecovered = {Type("Edited"), Type("Added", false)};
};

// Each case places chosen content in the recovery and data paths and checks four things: how often
// the user was asked, whether defaults were made, which source was used, and the names loaded. A
// recovery copy is the only thing that triggers the question. "No" falls back to the data file, or
// to defaults when there is none. An empty data file counts as no data, but an empty recovery copy
// taken on "yes" gives an empty list. A damaged file gives the rows read before the damage,
// together with an error.
TEST_F(DataFileTest, StartTakesTheListFromTheRightPlace)
{
    enum TContent { Missing, Empty, Records, CutInThirdRecord, Unopenable };
    struct TCase {
        const char* Name;
        TContent Recovery;
        TContent Data;
        bool Answer;
        bool ExpectAsked;
        TTypesSource ExpectSource;
        QStringList ExpectNames;
        QString ExpectError;
    };
    const QStringList saved = {"Temp files", "Logs", "Backups"};
    const QStringList recovered = {"Edited", "Added"};
    const QStringList defaults = {"Default"};
    // Each error names the file it comes from.
    const QString dataError
        = QDir::toNativeSeparators(Files().DataFilePath()) + QStringLiteral(": Stream read error");
    const QString recoveryError = QDir::toNativeSeparators(Files().RecoveryFilePath())
        + QStringLiteral(": Stream read error");
    const std::vector<TCase> cases = {
        {"no files", Missing, Missing, true, false, TTypesSource::Defaults, defaults, {}},
        {"empty data file", Missing, Empty, true, false, TTypesSource::Defaults, defaults, {}},
        {"data file", Missing, Records, true, false, TTypesSource::DataFile, saved, {}},
        {"recovery, yes", Records, Records, true, true, TTypesSource::RecoveryCopy, recovered, {}},
        {"recovery, no", Records, Records, false, true, TTypesSource::DataFile, saved, {}},
        {"recovery, no, no data file", Records, Missing, false, true, TTypesSource::Defaults,
            defaults, {}},
        {"empty recovery, yes", Empty, Records, true, true, TTypesSource::RecoveryCopy, {}, {}},
        {"damaged data file", Missing, CutInThirdRecord, true, false, TTypesSource::DataFile,
            {"Temp files", "Logs"}, dataError},
        {"damaged recovery, yes", CutInThirdRecord, Records, true, true, TTypesSource::RecoveryCopy,
            {"Temp files", "Logs"}, recoveryError},
        {"data file cannot be opened", Missing, Unopenable, true, false, TTypesSource::DataFile, {},
            u'"' + QDir::toNativeSeparators(Files().DataFilePath())
                + QStringLiteral("\" is not a regular file")},
    };

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty root, so files from the previous case cannot affect the
        // result.
        QDir(fRoot.path()).removeRecursively();
        QDir().mkpath(fRoot.path());
        const TDataFiles files = Files();
        const auto place = [&](TContent content, const QString& path, const TJunkTypeList& list) {
            if (content == Missing)
                return;
            QDir().mkpath(Folder());
            const QByteArray bytes = Encoded(list);
            switch (content) {
            case Empty:
                WriteFile(path, {});
                break;
            case Records:
                WriteFile(path, bytes);
                break;
            case CutInThirdRecord:
                // The length is the size of the first two encoded records plus 20 bytes, which
                // cuts the file 20 bytes into the third record. Only "Temp files" and "Logs" can
                // then be read.
                WriteFile(path, bytes.left(Encoded(list.mid(0, 2)).size() + 20));
                break;
            case Unopenable:
                // A folder in the file's place cannot be opened as a file, even by root.
                QDir().mkpath(path);
                break;
            case Missing:
                break;
            }
        };
        // Only intact recovery content uses `fRecovered`, so names show which file was loaded. A
        // damaged recovery copy is cut from `fSaved`.
        place(c.Recovery, files.RecoveryFilePath(), c.Recovery == Records ? fRecovered : fSaved);
        place(c.Data, files.DataFilePath(), fSaved);

        int asked = 0;
        int defaultsMade = 0;
        const TStartTypes start = files.LoadAtStart(
            [&] {
                ++asked;
                return c.Answer;
            },
            [&] {
                ++defaultsMade;
                return TJunkTypeList {Type("Default")};
            });

        // The start creates the data folder even when nothing is read from it.
        EXPECT_TRUE(QDir(Folder()).exists());
        EXPECT_EQ(asked, c.ExpectAsked ? 1 : 0);
        EXPECT_EQ(defaultsMade, c.ExpectSource == TTypesSource::Defaults ? 1 : 0);
        EXPECT_EQ(start.Source, c.ExpectSource);
        EXPECT_EQ(Names(start.Types), c.ExpectNames);
        if (c.ExpectError.isEmpty())
            EXPECT_EQ(start.Error, QString());
        else
            EXPECT_TRUE(start.Error.startsWith(c.ExpectError)) << start.Error.toStdString();
    }
}

TEST_F(DataFileTest, SavedListReadsBackRowForRow)
{
    const TDataFiles files = Files();
    QDir().mkpath(Folder());
    SaveTypes(fSaved, files.DataFilePath());
    // The saved file must hold exactly the encoded records, with no header or trailer.
    EXPECT_EQ(ReadFile(files.DataFilePath()), Encoded(fSaved));

    const TTypesRead read = ReadTypes(files.DataFilePath());
    EXPECT_EQ(read.Error, QString());
    ASSERT_EQ(read.Types.size(), fSaved.size());
    for (qsizetype i = 0; i < fSaved.size(); ++i) {
        EXPECT_TRUE(read.Types[i].SameAs(fSaved[i]));
        EXPECT_EQ(read.Types[i].TypName(), fSaved[i].TypName());
        EXPECT_EQ(read.Types[i].IsChecked(), fSaved[i].IsChecked());
    }

    // A shorter list replaces the longer one completely, and no temporary file is left over.
    SaveTypes({fRecovered.first()}, files.DataFilePath());
    EXPECT_EQ(ReadFile(files.DataFilePath()), Encoded({fRecovered.first()}));
    // Hidden entries are listed as well, so a leftover temporary file whose name starts with a dot
    // would also fail the check.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList {DatName});
}

TEST_F(DataFileTest, ReaderWithoutTheListReportsADamagedDataFile)
{
    const TDataFiles files = Files();
    // Before the folder exists, `ReadDataFile` reports nothing found rather than an error.
    EXPECT_FALSE(files.ReadDataFile().Found);

    QDir().mkpath(Folder());
    // Cutting one byte damages only the last record, so two rows survive. The recovery copy
    // written beside it must be ignored by this reader.
    WriteFile(files.DataFilePath(), Encoded(fSaved).chopped(1));
    WriteFile(files.RecoveryFilePath(), Encoded(fRecovered));
    const TDataFiles::TDataFileRead read = files.ReadDataFile();
    EXPECT_TRUE(read.Found);
    EXPECT_EQ(read.Error,
        QDir::toNativeSeparators(files.DataFilePath()) + QStringLiteral(": Stream read error"));
    EXPECT_EQ(Names(read.Types), (QStringList {"Temp files", "Logs"}));
}

// A save that fails part way leaves the previous file exactly as it was.
TEST_F(DataFileTest, FailedSaveKeepsTheOldFile)
{
    const TDataFiles files = Files();
    QDir().mkpath(Folder());
    SaveTypes(fSaved, files.DataFilePath());
    const QByteArray before = ReadFile(files.DataFilePath());

    // Two hundred records push the write well past the 1000-byte file size limit used below.
    TJunkTypeList bigger;
    for (int i = 0; i < 200; ++i)
        bigger.append(Type(QStringLiteral("Type %1").arg(i)));

    struct TCase {
        const char* Name;
        // `Mend` runs even when `Break` returns false, because `Break` may already have partly
        // changed things, as with the permission change when running as root.
        std::function<bool()> Break; // false when the fault cannot be made here
        std::function<void()> Mend;
    };
#ifdef Q_OS_WIN
    // Windows cannot make a folder read-only for its owner, nor limit the size of a file; a
    // data file that another program holds open cannot be replaced.
    std::optional<THeldFile> held;
    const std::vector<TCase> cases = {
        {"data file in use by another program",
            [&] {
                held.emplace(files.DataFilePath());
                return held->IsHeld();
            },
            [&] { held.reset(); }},
    };
#else
    // Filled by the disk-full case's `Break` and put back by its `Mend`.
    rlimit oldLimit {};
    const std::vector<TCase> cases = {
        {"read-only data folder",
            [&] {
                QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::ExeOwner);
                // Root can write into a read-only folder, so the case is skipped when running as
                // root.
                return ::geteuid() != 0; // root writes anyway
            },
            [&] {
                QFile::setPermissions(
                    Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }},
        {"disk full part way",
            [&] {
                // A file size limit makes the write fail after the first bytes, as a full disk
                // would, for any user.
                std::signal(SIGXFSZ, SIG_IGN);
                ::getrlimit(RLIMIT_FSIZE, &oldLimit);
                rlimit small = oldLimit;
                // Only the soft limit is lowered, and SIGXFSZ is ignored so that going past the
                // limit makes the write fail instead of ending the process.
                small.rlim_cur = 1000;
                // If the limit cannot be set, the case is skipped.
                return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
            },
            [&] {
                ::setrlimit(RLIMIT_FSIZE, &oldLimit);
                std::signal(SIGXFSZ, SIG_DFL);
            }},
    };
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Break()) {
            c.Mend();
            continue;
        }
        std::optional<QString> message;
        try {
            SaveTypes(bigger, files.DataFilePath());
        } catch (const TidaxError& error) {
            message = error.Message();
        }
        // Runs before the checks, so a failed `ASSERT` cannot leave the folder read-only or the
        // size limit in place for later cases and cleanup.
        c.Mend();
        ASSERT_TRUE(message.has_value()) << "save reported success";
        EXPECT_TRUE(message->contains(QDir::toNativeSeparators(files.DataFilePath())))
            << message->toStdString();
        // The message must carry the system's reason, not a generic one.
        EXPECT_FALSE(message->contains(QStringLiteral("Unknown error"))) << message->toStdString();
        EXPECT_EQ(ReadFile(files.DataFilePath()), before);
        // No partly written temporary file may be left beside the data file.
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList {DatName});
    }
}

TEST_F(DataFileTest, ExitWritesTheDataFileAndDropsTheRecoveryCopy)
{
    const TDataFiles files = Files();
    // No user callback is given, because no recovery copy exists yet and so nobody is asked. This
    // call also creates the data folder.
    files.LoadAtStart({}, [] { return TJunkTypeList(); });
    files.SaveRecovery(fRecovered);
    EXPECT_EQ(ReadFile(files.RecoveryFilePath()), Encoded(fRecovered));

    // A successful exit save removes the recovery copy, so the next start asks nothing and loads
    // the saved rows.
    files.SaveAtExit(fSaved);
    EXPECT_FALSE(QFile::exists(files.RecoveryFilePath()));
    int asked = 0;
    const TStartTypes next = files.LoadAtStart(
        [&] { return ++asked, true; }, [] { return TJunkTypeList {Type("Default")}; });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Names(next.Types), Names(fSaved));

    // An empty list at exit counts as no data at the next start.
    files.SaveAtExit({});
    // The data file is still written for an empty list, and the next start treats it like an empty
    // file and makes defaults.
    EXPECT_TRUE(QFile::exists(files.DataFilePath()));
    EXPECT_EQ(files.LoadAtStart({}, [] { return TJunkTypeList {Type("Default")}; }).Source,
        TTypesSource::Defaults);

    // When the data file cannot be written the recovery copy stays for the next start.
    files.SaveRecovery(fRecovered);
    QFile::remove(files.DataFilePath());
    // A folder now stands where the data file must go, so the exit save throws and the recovery
    // copy must survive.
    QDir().mkpath(files.DataFilePath());
    EXPECT_THROW(files.SaveAtExit(fSaved), TidaxError);
    EXPECT_TRUE(QFile::exists(files.RecoveryFilePath()));
}

} // namespace

// A damaged data file is copied aside at start, before anything can overwrite it, and the error
// names the copy. The start is given no callbacks: there is no recovery copy to ask about, and the
// data file is present.
TEST_F(DataFileTest, DamagedDataFileIsKeptBeforeAnySaveCanReplaceIt)
{
    const TDataFiles files = Files();
    QDir().mkpath(Folder());
    const QByteArray full = Encoded(fSaved);
    const QByteArray damaged = full.left(Encoded(fSaved.mid(0, 2)).size() + 20);
    WriteFile(files.DataFilePath(), damaged);

    const TStartTypes first = files.LoadAtStart({}, {});
    const QString copy = files.DataFilePath() + QStringLiteral(".damaged");
    EXPECT_TRUE(first.Error.contains(QStringLiteral("Tidax.DAT.damaged")))
        << first.Error.toStdString();
    EXPECT_EQ(ReadFile(copy), damaged);

    // The exit save replaces the data file with the rows read; the copy still holds the rest.
    files.SaveAtExit(first.Types);
    // The exit save rewrites only the data file, and the copy keeps the damaged bytes, including
    // the cut third row.
    EXPECT_EQ(ReadFile(copy), damaged);

    // A second damaged start keeps its own copy instead of overwriting the first.
    WriteFile(files.DataFilePath(), damaged.left(10));
    const TStartTypes second = files.LoadAtStart({}, {});
    EXPECT_EQ(ReadFile(copy), damaged);
    // The second damaged start writes to ".damaged.1", so the earlier copy keeps its content.
    EXPECT_EQ(ReadFile(copy + QStringLiteral(".1")), damaged.left(10));
    EXPECT_FALSE(second.Error.isEmpty());
}
