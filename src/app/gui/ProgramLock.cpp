/*
 * Creates the data folder if needed, then claims it through a folder lock. If another desktop
 * program already holds it, the user is warned and Take returns false; otherwise the lock is kept
 * until this object is destroyed.
 */
#include "app/gui/ProgramLock.h"

#include "gui/MessageDialog.h"
#include "platform/FolderLock.h"

#include <QDir>

TProgramLock::TProgramLock() = default;
TProgramLock::~TProgramLock() = default;

bool TProgramLock::Take(const QString& folder)
{
    QDir().mkpath(folder);
    TFolderLock::TAttempt attempt = TFolderLock::Take(folder, TFolderLock::TKind::DesktopProgram);
    if (attempt.Busy) {
        TMessage message;
        message.Text = AlreadyRunningMessage;
        message.Icon = TMessage::Warning;
        ShowMessage(nullptr, message);
        return false;
    }
    fLock = std::move(attempt.Lock);
    return true;
}
