#pragma once

#include <QString>

#include <memory>

// An advisory lock in a data folder, held through the lock file "Tidax.LCK" in it. Each kind of
// lock is its own byte of the file, so the desktop program's presence and a clean-up run are
// held independently. The kernel drops the lock when its holder ends in any way, so a lock
// left by a process that died never blocks anyone; the file itself stays, harmless.
class TFolderLock {
public:
    enum class TKind {
        CleanupRun, // a real clean-up run, desktop or terminal
        DesktopProgram, // a desktop program that will write the list at exit
    };

    static QString FileName() { return QStringLiteral("Tidax.LCK"); }

    struct TAttempt {
        std::unique_ptr<TFolderLock> Lock; // set when taken; the lock lasts as long as it
        bool Busy = false; // another holder has it
        QString Error; // why the lock file could not be used, when neither taken nor busy
    };

    // Takes the lock of that kind in folder without waiting. The folder must exist.
    static TAttempt Take(const QString& folder, TKind kind);

    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    explicit TFolderLock(int fd);

    int fFd;
};
