#pragma once

#include <QString>

#include <memory>

class TFolderLock;

// The message a second desktop program on one data folder shows before it ends.
inline const QString AlreadyRunningMessage = QStringLiteral("Tidax 2013 is already running.");

// The desktop program's claim on its data folder, held from start to exit: the program writes
// its list at exit, so a second one on the same folder would write over the first one's edits.
class TProgramLock {
public:
    TProgramLock();
    ~TProgramLock();
    TProgramLock(const TProgramLock&) = delete;
    TProgramLock& operator=(const TProgramLock&) = delete;

    // Claims folder, creating it when missing. False when another desktop program holds it: the
    // user has been told AlreadyRunningMessage and this program must end without writing
    // anything. A lock file that cannot be used does not keep the program from starting; a
    // folder where it cannot be made takes no list either.
    bool Take(const QString& folder);

private:
    std::unique_ptr<TFolderLock> fLock;
};
