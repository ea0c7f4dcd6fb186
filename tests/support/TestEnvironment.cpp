#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QTemporaryDir& IsolationRoot()
{
    // Lives until the test process ends; removed with everything the tests left in it.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tidax-tests-XXXXXX"));
    return root;
}

void SetFolderVariable(const char* name, const QString& folder)
{
    QDir().mkpath(folder);
    qputenv(name, QFile::encodeName(folder));
}

} // namespace

QString IsolatedHome()
{
    return IsolationRoot().path() + QStringLiteral("/home");
}

void IsolateFromUserFolders()
{
    const QString root = IsolationRoot().path();
    SetFolderVariable("HOME", IsolatedHome());
    SetFolderVariable("XDG_DATA_HOME", root + QStringLiteral("/home/.local/share"));
    SetFolderVariable("XDG_CONFIG_HOME", root + QStringLiteral("/home/.config"));
    SetFolderVariable("XDG_CACHE_HOME", root + QStringLiteral("/home/.cache"));
    SetFolderVariable("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    // Qt insists on a private runtime folder.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetFolderVariable("TMPDIR", root + QStringLiteral("/tmp"));
#ifdef _WIN32
    // Windows finds its folders through the user's profile, and Qt asks the shell for them:
    // the temporary folder follows TEMP, and the settings places move to Qt's test folders.
    SetFolderVariable("USERPROFILE", IsolatedHome());
    SetFolderVariable("LOCALAPPDATA", root + QStringLiteral("/home/AppData/Local"));
    SetFolderVariable("TEMP", root + QStringLiteral("/tmp"));
    SetFolderVariable("TMP", root + QStringLiteral("/tmp"));
    QStandardPaths::setTestModeEnabled(true);
#else
    QStandardPaths::setTestModeEnabled(false);
#endif
}
