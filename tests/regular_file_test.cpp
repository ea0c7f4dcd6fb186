#include "common/IniFile.h"
#include "model/DataFile.h"
#include "platform/DriveTable.h"
#include "platform/RegistryExport.h"
#include "platform/RegularFile.h"
#include "platform/TidaxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What may sit at a file's name instead of the file.
enum class TStandIn { Fifo, Folder, BrokenLink, DeviceLink };

struct TStandInCase {
    const char* Name;
    TStandIn Kind;
    const char* Says;
};

// A folder and a device link share the "not a regular file" wording; only a link to nothing is
// told apart.
const TStandInCase kStandIns[] = {
    {"FIFO", TStandIn::Fifo, "is not a regular file"},
    {"folder", TStandIn::Folder, "is not a regular file"},
    {"link to nothing", TStandIn::BrokenLink, "is a broken symbolic link"},
    {"link to /dev/null", TStandIn::DeviceLink, "is not a regular file"},
};

bool Place(TStandIn kind, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case TStandIn::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case TStandIn::Folder:
        return QDir().mkdir(path);
    case TStandIn::BrokenLink:
        // The target is the path plus ".gone", which nothing creates, so the link dangles.
        return ::symlink((name + ".gone").constData(), name.constData()) == 0;
    case TStandIn::DeviceLink:
        return ::symlink("/dev/null", name.constData()) == 0;
    }
    return false;
}

void Remove(const QString& path)
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
}

// Runs work on a thread of its own and tells whether it came back within a generous bound. A
// reader stuck on a FIFO is then let go by opening the FIFO's other end, so the thread can end.
bool ComesBack(const std::function<void()>& work, const QString& path)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    // Whether the work finished within 10 seconds is decided here; the loop below only frees a
    // stuck thread.
    const bool back = finished.wait_for(10s) == std::future_status::ready;
    // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open. The open is
    // therefore retried every 100 ms until it meets the blocked reader, and closing it at once
    // lets the read end.
    while (finished.wait_for(100ms) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // The worker captures locals of this call and of the caller by reference, so it must end
    // before returning.
    worker.join();
    return back;
}

// The per-user config folder of the program, where drives.ini is looked for.
QString ConfigFile(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tidax 2013/") + name;
}

// One reader of the program's own files: where it reads, and what it reports for a stand-in.
struct TReaderCase {
    const char* Name;
    std::function<QString(const QString& folder)> Path;
    std::function<QString(const QString& path)> Read; // the message the user gets
};

TEST(RegularFileTest, EveryReaderRefusesWhatIsNotARegularFileAtOnceAndNamesIt)
{
    // Path says where a reader looks within a folder; the registry export and drives.ini use fixed
    // places and ignore it.
    const TReaderCase readers[] = {
        {"data file", [](const QString& folder) { return TDataFiles(folder).DataFilePath(); },
            [](const QString& path) {
                // Something stands at the name, so the reader must report it as found with an
                // error, not as absent.
                const TDataFiles::TDataFileRead read
                    = TDataFiles(QFileInfo(path).absolutePath()).ReadDataFile();
                EXPECT_TRUE(read.Found) << "there is something to tell the user about";
                return read.Error;
            }},
        {"recovery copy",
            [](const QString& folder) { return TDataFiles(folder).RecoveryFilePath(); },
            [](const QString& path) {
                // The callback answers yes when asked to use the recovery copy, so loading goes on
                // to read it.
                bool asked = false;
                const TStartTypes start = TDataFiles(QFileInfo(path).absolutePath())
                                              .LoadAtStart(
                                                  [&] {
                                                      asked = true;
                                                      return true;
                                                  },
                                                  {});
                EXPECT_TRUE(asked);
                EXPECT_EQ(start.Source, TTypesSource::RecoveryCopy);
                return start.Error;
            }},
        {"registry.reg", [](const QString&) { return RegistryExportPath(); },
            [](const QString&) {
                try {
                    OpenRegistryKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE"));
                } catch (const TidaxError& error) {
                    return error.Message();
                }
                // An empty result fails the later check that the message names the path.
                return QString();
            }},
        {"drives.ini", [](const QString&) { return ConfigFile(QStringLiteral("drives.ini")); },
            [](const QString&) {
                ::testing::internal::CaptureStderr();
                const TDriveTable table = TDriveTable::Load();
                const QString warning
                    = QString::fromStdString(::testing::internal::GetCapturedStderr());
                EXPECT_EQ(table.HostFolderOf(u'C'), QStringLiteral("/")) << "the default table";
                EXPECT_TRUE(warning.endsWith(QStringLiteral("; the default drive table is used\n")))
                    << warning.toStdString();
                return warning;
            }},
        {"settings file", [](const QString& folder) { return folder + "/Tidax.ini"; },
            [](const QString& path) {
                // Reading the settings gives the default; only writing throws.
                TIniFile ini(path);
                EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Left"),
                              QStringLiteral("default")),
                    QStringLiteral("default"));
                try {
                    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Left"), "1");
                } catch (const TidaxError& error) {
                    return error.Message();
                }
                return QString();
            }},
    };

    for (const TReaderCase& reader : readers) {
        for (const TStandInCase& standIn : kStandIns) {
            SCOPED_TRACE(std::string(reader.Name) + ", " + standIn.Name);
            QTemporaryDir folder;
            const QString path = reader.Path(folder.path());
            ASSERT_TRUE(Place(standIn.Kind, path));
            QString message;
            EXPECT_TRUE(ComesBack([&] { message = reader.Read(path); }, path));
            EXPECT_TRUE(message.contains(path)) << message.toStdString();
            // The settings file keeps its one fixed write error.
            if (QFileInfo(path).fileName() != QStringLiteral("Tidax.ini")) {
                EXPECT_TRUE(message.contains(QLatin1String(standIn.Says))) << message.toStdString();
            }
            const QFileInfo after(path);
            EXPECT_TRUE(after.isSymLink() || !after.isFile()) << "left as it was";
            // Needed even with the temporary folder, since some readers' paths lie outside it.
            Remove(path);
        }
    }
}

// The data file is written beside and renamed over the old one; nothing of that may wait on a
// FIFO or a device standing at the name.
TEST(RegularFileTest, SavingOverAFifoOrADeviceIsRefusedAtOnce)
{
    for (const TStandInCase& standIn : kStandIns) {
        if (standIn.Kind == TStandIn::BrokenLink)
            continue; // saving writes the link's target, as for any link
        SCOPED_TRACE(standIn.Name);
        QTemporaryDir folder;
        const QString path = folder.filePath(DatName);
        ASSERT_TRUE(Place(standIn.Kind, path));
        QString message;
        EXPECT_TRUE(ComesBack(
            [&] {
                try {
                    // Saving an empty type list is enough to reach the check of what stands at the
                    // path.
                    SaveTypes({}, path);
                } catch (const TidaxError& error) {
                    message = error.Message();
                }
            },
            path));
        // The whole message is fixed: the quoted path and "is not a regular file".
        EXPECT_EQ(message, QStringLiteral("\"%1\" is not a regular file").arg(path));
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

TEST(RegularFileTest, RegularFilesAndMissingOnesReadAsBefore)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.txt"));
    // Both a missing file and a file in a missing folder report Missing, not Failed.
    EXPECT_EQ(ReadRegularFile(path).Status, TRegularFileRead::Missing);
    EXPECT_EQ(ReadRegularFile(folder.filePath(QStringLiteral("no/such/a.txt"))).Status,
        TRegularFileRead::Missing);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'x'));
    file.close();
    // A symbolic link made to a regular file must be followed and read like the file.
    ASSERT_TRUE(QFile::link(path, folder.filePath(QStringLiteral("link"))));
    for (const QString& name : {path, folder.filePath(QStringLiteral("link"))}) {
        const TRegularFileRead read = ReadRegularFile(name);
        EXPECT_EQ(read.Status, TRegularFileRead::Read) << "a link the user made is followed";
        EXPECT_EQ(read.Bytes, QByteArray(100000, 'x'));
    }

    // Root ignores file permissions, so the open failure can only be shown as another user.
    if (::geteuid() != 0) {
        // The owner may write but not read, so opening for reading fails and gives Failed with a
        // message starting with the path.
        ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
        const TRegularFileRead read = ReadRegularFile(path);
        EXPECT_EQ(read.Status, TRegularFileRead::Failed);
        EXPECT_TRUE(read.Error.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)))
            << read.Error.toStdString();
    }
}

} // namespace
