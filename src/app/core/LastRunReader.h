#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QThread;

// What the window offers to undo: the last real run, how many of its files can be put back and
// the question that asks for it.
struct TLastRun {
    QString JournalPath;
    int Restorable = 0;
    QString Question;
};

// Reads the last real run on a thread of its own: the journal of a run of a million files takes
// seconds to read, and the window must not wait for it. Results arrive on the caller's thread
// through its event loop; when reads overlap only the latest is delivered.
class TLastRunReader : public QObject {
public:
    using TDone = std::function<void(const TLastRun&)>;

    explicit TLastRunReader(QObject* parent = nullptr);
    // Waits for reads under way; what they find is dropped.
    ~TLastRunReader() override;
    TLastRunReader(const TLastRunReader&) = delete;
    TLastRunReader& operator=(const TLastRunReader&) = delete;

    void Read(const QString& dataFolder, TDone done);
    bool IsReading() const { return !fThreads.empty(); }

private:
    std::vector<QThread*> fThreads;
    quint64 fLatest = 0;
};
