/*
 * Writes the run log under one mutex. Open records the path and clears any earlier failure. Each
 * batch of lines is encoded in the locale's character set, ended by CR LF and flushed at once. The
 * first failed write is kept, and every later write is refused. WriteLines and ThrowIfFailed turn
 * that failure into a TidaxError, while TryWriteLines and Close only record it.
 */
#include "app/core/RunLog.h"

#include "platform/RegularFile.h"
#include "platform/TidaxError.h"

bool TRunLog::Open(const QString& hostPath, bool append, QString* error)
{
    std::lock_guard lock(fLock);
    fPath = hostPath;
    fFailure.clear();
    // A FIFO or device put in the log's place would block the open or swallow the log.
    return OpenRegularForWriting(fFile, hostPath, append, error);
}

void TRunLog::WriteLines(const QStringList& lines)
{
    if (!TryWriteLines(lines))
        throw TidaxError(QStringLiteral("Unable to write to %1").arg(fPath));
}

bool TRunLog::TryWriteLines(const QStringList& lines)
{
    std::lock_guard lock(fLock);
    // After one failed write nothing more is written, so the log never carries lines that follow a
    // lost batch.
    if (!fFile.isOpen() || !fFailure.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLocal8Bit();
        bytes += "\r\n";
    }
    if (fFile.write(bytes) != bytes.size() || !fFile.flush()) {
        fFailure = fFile.errorString();
        return false;
    }
    return true;
}

void TRunLog::Close()
{
    std::lock_guard lock(fLock);
    if (fFile.isOpen()) {
        if (!fFile.flush() && fFailure.isEmpty())
            fFailure = fFile.errorString();
        fFile.close();
    }
}

QString TRunLog::FailureText() const
{
    std::lock_guard lock(fLock);
    return fFailure;
}

void TRunLog::ThrowIfFailed() const
{
    if (!FailureText().isEmpty())
        throw TidaxError(QStringLiteral("Unable to write to %1").arg(fPath));
}
