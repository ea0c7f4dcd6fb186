/*
 * Reads the last real run's journal on a new low-priority thread for each request and hands the
 * result back through the thread's finished signal on this object's thread. A counter stamps each
 * request, so only the newest one reaches its callback.
 */
#include "app/core/LastRunReader.h"

#include "app/core/RunJournal.h"
#include "app/core/UndoRun.h"

#include <QThread>

#include <algorithm>
#include <memory>

TLastRunReader::TLastRunReader(QObject* parent)
    : QObject(parent)
{
}

TLastRunReader::~TLastRunReader()
{
    for (QThread* thread : fThreads) {
        thread->wait();
        delete thread;
    }
}

void TLastRunReader::Read(const QString& dataFolder, TDone done)
{
    // This read's stamp; a later Read raises fLatest, so this one finishes without calling done.
    const quint64 read = ++fLatest;
    auto found = std::make_shared<TLastRun>();
    QThread* thread = QThread::create([dataFolder, found] {
        found->JournalPath = TRunJournal::Find(dataFolder, QString());
        if (found->JournalPath.isEmpty())
            return;
        const TRunRecord run = TRunJournal::Read(found->JournalPath);
        found->Restorable = run.Restorable();
        found->Question = TUndoRun::Question(run);
    });
    fThreads.push_back(thread);
    connect(thread, &QThread::finished, this, [this, thread, read, found, done] {
        fThreads.erase(std::find(fThreads.begin(), fThreads.end(), thread));
        thread->deleteLater();
        if (read == fLatest && done)
            done(*found);
    });
    thread->start(QThread::LowPriority);
}
