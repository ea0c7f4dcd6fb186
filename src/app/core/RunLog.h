#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <mutex>

// The log of a clean-up or test run: text in the locale's character set, lines ended by CR LF.
// One lock covers every write, so the lines of a file action and the halt line written by Stop
// on the main thread never interleave; each call's lines stay together.
class TRunLog {
public:
    // Opens the file anew (test log) or for appending (clean-up log). False, with the reason.
    bool Open(const QString& hostPath, bool append, QString* error);
    // Writes the lines and pushes them to the file at once. Throws TidaxError when the file
    // refuses them (disk full, file gone), so a worker's action ends its search.
    void WriteLines(const QStringList& lines);
    void WriteLine(const QString& line) { WriteLines({line}); }
    // Like WriteLines, but records a failure instead of throwing: for the main thread.
    bool TryWriteLines(const QStringList& lines);
    // Throws TidaxError when an earlier write failed.
    void ThrowIfFailed() const;
    void Close();

    const QString& FileName() const { return fPath; }
    // The first write failure of this log, empty while all went well.
    QString FailureText() const;

private:
    mutable std::mutex fLock;
    QFile fFile;
    QString fPath;
    QString fFailure;
};
