#include "model/DataFile.h"

#include "platform/ErrorCodes.h"
#include "platform/FileOperations.h"
#include "platform/HostCalls.h"
#include "platform/RegularFile.h"
#include "platform/TidaxError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString NativePath(const QString& hostPath)
{
    return QDir::toNativeSeparators(hostPath);
}

// The records of a file's bytes; an error names the file, since the stream's own messages
// ("Stream read error") do not say which file they came from.
TTypesRead ReadRecords(const QByteArray& bytes, const QString& hostPath)
{
    TTypesRead result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        while (buffer.pos() < buffer.size()) {
            TJunkFileObj record;
            record.LoadFromStream(buffer);
            result.Types.append(record);
        }
    } catch (const TidaxError& error) {
        result.Error = QStringLiteral("%1: %2").arg(NativePath(hostPath), error.Message());
    }
    return result;
}

} // namespace

TTypesRead ReadTypes(const QString& hostPath)
{
    const TRegularFileRead file = ReadRegularFile(hostPath);
    if (file.Status != TRegularFileRead::Read) {
        TTypesRead result;
        result.Error = file.Status == TRegularFileRead::Missing
            ? QStringLiteral("Cannot open file \"%1\". %2")
                  .arg(NativePath(hostPath), SysErrorMessage(ErrorNotFound))
            : file.Error;
        return result;
    }
    return ReadRecords(file.Bytes, hostPath);
}

void SaveTypes(const TJunkTypeList& list, const QString& hostPath)
{
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    for (const TJunkFileObj& record : list)
        record.SaveToStream(encoded);
    const QByteArray& bytes = encoded.data();

    // Renaming over a FIFO or a device would not hang, but it is not ours to replace.
    if (const QString notRegular = NotRegularFileError(hostPath); !notRegular.isEmpty())
        throw TidaxError(notRegular);
    QSaveFile file(hostPath);
    // Unbuffered, because a buffered QSaveFile loses the error of its last flush and commits a
    // cut-short file when the disk fills up; this way every short write is seen at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw TidaxError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(NativePath(hostPath), file.errorString()));
    }
    // Leaving without commit drops the temporary file; the old file stays untouched.
    const auto writeError = [&] {
        return TidaxError(QStringLiteral("Cannot write file \"%1\". %2")
                              .arg(NativePath(hostPath), file.errorString()));
    };
    // A short write carries no error; the next attempt writes nothing and tells why.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw writeError();
        done += n;
    }
    if (file.size() != done || !file.commit())
        throw writeError();
    SyncFolder(QFileInfo(hostPath).absolutePath());
}

TDataFiles::TDataFiles(const QString& folder)
    : fFolder(folder)
{
}

QString TDataFiles::DataFilePath() const
{
    return QDir(fFolder).filePath(DatName);
}

QString TDataFiles::RecoveryFilePath() const
{
    return QDir(fFolder).filePath(DolName);
}

namespace {

// A list file that could not be read to its end would be overwritten, with the records that
// were not read, by the next save: keep a copy of it beside, under a name no save uses.
QString KeepDamagedCopy(const QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString copy = path + QStringLiteral(".damaged")
            + (attempt ? QStringLiteral(".%1").arg(attempt) : QString());
        if (QFileInfo::exists(copy))
            continue;
        return QFile::copy(path, copy) ? copy : QString();
    }
    return {};
}

void NoteDamagedCopy(TStartTypes& result, const QString& path)
{
    // Only a regular file was read, and copying anything else could hang.
    if (result.Error.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString copy = KeepDamagedCopy(path);
    if (!copy.isEmpty())
        result.Error += QStringLiteral("\r\n\r\nA copy of the file as it was is kept in \"%1\".")
                            .arg(QDir::toNativeSeparators(copy));
}

} // namespace

TStartTypes TDataFiles::LoadAtStart(
    const TAskRestore& askRestore, const TDefaultTypes& defaultTypes) const
{
    // When the folder cannot be made, neither file exists and the defaults apply; the save at
    // exit reports the problem.
    QDir().mkpath(fFolder);

    TStartTypes result;
    const QString recovery = RecoveryFilePath();
    // A link to nothing counts as a copy too, so that its error is shown rather than passed over.
    const QFileInfo recoveryInfo(recovery);
    if ((recoveryInfo.exists() || recoveryInfo.isSymLink()) && askRestore && askRestore()) {
        // Restored whatever its size: an empty copy stands for an empty list.
        TTypesRead read = ReadTypes(recovery);
        result.Types = std::move(read.Types);
        result.Error = std::move(read.Error);
        result.Source = TTypesSource::RecoveryCopy;
        NoteDamagedCopy(result, recovery);
        return result;
    }

    TDataFileRead read = ReadDataFile();
    if (read.Found) {
        result.Types = std::move(read.Types);
        result.Error = std::move(read.Error);
        result.Source = TTypesSource::DataFile;
        NoteDamagedCopy(result, DataFilePath());
        return result;
    }

    if (defaultTypes)
        result.Types = defaultTypes();
    result.Source = TTypesSource::Defaults;
    return result;
}

TDataFiles::TDataFileRead TDataFiles::ReadDataFile() const
{
    // Anything at the name that cannot be read is found, with its error; only a missing or
    // empty file is not.
    TDataFileRead result;
    const QString path = DataFilePath();
    const TRegularFileRead file = ReadRegularFile(path);
    if (file.Status == TRegularFileRead::Missing
        || (file.Status == TRegularFileRead::Read && file.Bytes.isEmpty()))
        return result;
    result.Found = true;
    if (file.Status == TRegularFileRead::Failed) {
        result.Error = file.Error;
        return result;
    }
    static_cast<TTypesRead&>(result) = ReadRecords(file.Bytes, path);
    return result;
}

void TDataFiles::SaveRecovery(const TJunkTypeList& list) const
{
    SaveTypes(list, RecoveryFilePath());
}

void TDataFiles::SaveAtExit(const TJunkTypeList& list) const
{
    SaveTypes(list, DataFilePath());
    QFile::remove(RecoveryFilePath());
}
