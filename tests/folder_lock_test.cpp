/*
 * Checks TFolderLock::Take on a temporary folder. An attempt yields a Lock, or Busy while the same
 * kind is already held, or an Error naming the path. The cleanup run and the desktop program lock
 * independently of each other. A lock ends when its holder is reset or its process is killed, and
 * the lock file stays in the folder afterwards.
 */
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TKind = TFolderLock::TKind;

TEST(FolderLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir folder;
    TFolderLock::TAttempt run = TFolderLock::Take(folder.path(), TKind::CleanupRun);
    ASSERT_TRUE(run.Lock) << run.Error.toStdString();

    // A second taker of the same kind gets Busy with an empty Error, since being held is not a
    // failure.
    const TFolderLock::TAttempt secondRun = TFolderLock::Take(folder.path(), TKind::CleanupRun);
    EXPECT_FALSE(secondRun.Lock);
    EXPECT_TRUE(secondRun.Busy);
    EXPECT_TRUE(secondRun.Error.isEmpty()) << secondRun.Error.toStdString();

    // The desktop program's claim is its own lock: a window may start its own real run.
    TFolderLock::TAttempt program = TFolderLock::Take(folder.path(), TKind::DesktopProgram);
    ASSERT_TRUE(program.Lock) << program.Error.toStdString();
    EXPECT_TRUE(TFolderLock::Take(folder.path(), TKind::DesktopProgram).Busy);

    // Resetting the Lock releases it. The new run's attempt on the next line is a temporary, so
    // its lock is let go again at the end of that statement.
    run.Lock.reset();
    EXPECT_TRUE(TFolderLock::Take(folder.path(), TKind::CleanupRun).Lock) << "released on close";
    EXPECT_TRUE(TFolderLock::Take(folder.path(), TKind::DesktopProgram).Busy);
    EXPECT_TRUE(QFileInfo(folder.filePath(TFolderLock::FileName())).isFile());
}

// A holder killed outright leaves its lock file behind; the next one must still get the lock.
TEST(FolderLockTest, LockOfAKilledProcessDoesNotBlock)
{
    QTemporaryDir folder;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes the lock, reports y or n through the pipe, then sleeps until killed, so it
    // holds the lock without ever releasing it.
    if (child == 0) {
        ::close(report[0]);
        const TFolderLock::TAttempt held = TFolderLock::Take(folder.path(), TKind::CleanupRun);
        const char answer = held.Lock ? 'y' : 'n';
        if (::write(report[1], &answer, 1) != 1 || !held.Lock)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    pollfd wait {report[0], POLLIN, 0};
    char answer = 0;
    const bool answered = ::poll(&wait, 1, 20000) == 1 && ::read(report[0], &answer, 1) == 1;
    ::close(report[0]);

    // This attempt is taken before the kill and checked afterwards, so the child is killed and
    // reaped before any ASSERT can leave the test early.
    const TFolderLock::TAttempt whileHeld = TFolderLock::Take(folder.path(), TKind::CleanupRun);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(answered);
    ASSERT_EQ(answer, 'y');
    EXPECT_TRUE(whileHeld.Busy) << "held by the other process";
    EXPECT_TRUE(QFileInfo(folder.filePath(TFolderLock::FileName())).isFile());
    // The file outlives the killed holder, yet a new Take succeeds, so a leftover file alone does
    // not make the folder busy.
    EXPECT_TRUE(TFolderLock::Take(folder.path(), TKind::CleanupRun).Lock);
}

TEST(FolderLockTest, SomethingElseAtTheLockFilesNameIsAnErrorNotAWait)
{
    struct TCase {
        const char* Name;
        std::function<bool(const QString& path, const QString& folder)> Place;
    };
    const TCase cases[] = {
        {"FIFO",
            [](const QString& path, const QString&) {
                return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            }},
        {"folder", [](const QString& path, const QString&) { return QDir().mkdir(path); }},
        {"link to a file",
            [](const QString& path, const QString& folder) {
                QFile target(folder + QStringLiteral("/target"));
                return target.open(QIODevice::WriteOnly) && QFile::link(target.fileName(), path);
            }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        const QString path = folder.filePath(TFolderLock::FileName());
        // Something other than a plain file sits at the lock file's name before Take runs; even a
        // link to a regular file counts.
        ASSERT_TRUE(c.Place(path, folder.path()));
        const TFolderLock::TAttempt attempt = TFolderLock::Take(folder.path(), TKind::CleanupRun);
        EXPECT_FALSE(attempt.Lock);
        EXPECT_FALSE(attempt.Busy);
        // Neither a lock nor Busy is expected, and the Error quotes the full path.
        EXPECT_TRUE(attempt.Error.contains(u'"' + path + u'"')) << attempt.Error.toStdString();
    }
}

} // namespace
