#include "app/core/WizardCount.h"

#include "app/core/StopEventNames.h"
#include "common/ProgramFolder.h"
#include "common/allfuncs.h"
#include "common/specialfolders.h"
#include "engine/JunkDelThread.h"
#include "engine/MainTitleHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The second word when the count is exactly 1, the first otherwise (0 included).
QString Word(qint64 count, const char* many, const char* one)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

TCountLabels CountStartLabels(const QString& typeName)
{
    TCountLabels labels;
    labels.TypCount = QStringLiteral("Counting files for \"%1\"").arg(typeName);
    labels.TypDirs = QStringLiteral("One moment please...");
    return labels;
}

void ApplyCountReport(TCountLabels& labels, qint64 vSizDel, qint32 vNumDir, qint32 vNumDel,
    qint32 vNumRes, qint32 vNumProt)
{
    labels.TypDirs = QStringLiteral("%1 folder%2 searched\r\n")
                         .arg(vNumDir)
                         .arg(Word(vNumDir, "s were", " was"));
    if (vNumDel == 0) {
        labels.TypDels = QStringLiteral("No files matched the junk file specifications");
        return;
    }
    labels.TypDels = QStringLiteral("%1 file%2 matched the junk file specifications\r\n")
                         .arg(vNumDel)
                         .arg(Word(vNumDel, "s", ""));
    labels.TypRes = QStringLiteral("%1 file%2 did not meet the date or size restrictions\r\n")
                        .arg(vNumRes)
                        .arg(Word(vNumRes, "s", ""));
    labels.TypProts
        = QStringLiteral("%1 file%2 protected by the protect file specifications\r\n\r\n")
              .arg(vNumProt)
              .arg(Word(vNumProt, "s were", " was"));
    // 64-bit so that counts from a damaged report cannot overflow the difference.
    const qint64 n = std::max<qint64>(0, qint64(vNumDel) - vNumRes - vNumProt);
    labels.TypActual = QStringLiteral("%1 file%2 would be processed").arg(n).arg(Word(n, "s", ""));
    labels.ViewEnabled = n > 0;
    if (n == 0)
        return;
    if (vSizDel == 0)
        labels.TypSize = QStringLiteral("%1 %2 not occupy any disk space")
                             .arg(Word(n, "These files", "This file"), Word(n, "do", "does"));
    else
        labels.TypSize = QStringLiteral("%1 %2 %3  of disk space.")
                             .arg(Word(n, "These files", "This file"),
                                 Word(n, "occupy", "occupies"), FormatSize(vSizDel));
}

void ApplyCountDone(TCountLabels& labels, bool stopped)
{
    if (stopped) {
        labels.TypCount = QStringLiteral("Operation stopped by user");
        labels.TypDirs.clear();
    }
}

QString CountListFileName(
    const QString& executablePath, bool programFolderWritable, const QString& dataFolder)
{
    const QFileInfo exe(executablePath);
    QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    name += QStringLiteral(".$$$.TXT");
    const QString folder = programFolderWritable ? exe.absolutePath() : dataFolder;
    return QDir(folder).filePath(name);
}

namespace {

// The list file goes beside the program only where the program is the user's own: a writable
// folder outside the system's program folders. An installed program (root can write /usr/bin)
// writes into the data folder instead.
bool ProgramFolderIsUsersOwn(const QString& folder)
{
    static const QStringList systemFolders {QStringLiteral("/usr/"), QStringLiteral("/bin/"),
        QStringLiteral("/sbin/"), QStringLiteral("/opt/"), QStringLiteral("/snap/")};
    const QString withSlash = QDir(folder).absolutePath() + u'/';
    for (const QString& system : systemFolders)
        if (withSlash.startsWith(system))
            return false;
    return QFileInfo(folder).isWritable();
}

} // namespace

QString CountListFileName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    return CountListFileName(
        exe, ProgramFolderIsUsersOwn(QFileInfo(exe).absolutePath()), DataFolder());
}

// Everything the worker's handlers touch. The worker holds it through its handlers, so it lives
// until the worker has ended, whatever happens to the TWizardCount that started it.
struct TWizardCount::TSession {
    TJunkFileObj Counted;
    TEventHandle StopEvent;
    QFile File;
    bool Active = true;
    TReportFn OnReport;
    TDoneFn OnDone;
};

TWizardCount::~TWizardCount()
{
    if (IsActive()) {
        fSession->OnReport = nullptr;
        fSession->OnDone = nullptr;
        fSession->StopEvent->Set();
    }
}

bool TWizardCount::Start(const TJunkFileObj& type, const QString& listFile, TReportFn onReport,
    TDoneFn onDone, QString* error)
{
    if (IsActive()) {
        if (error)
            *error = QStringLiteral("A count is already running");
        return false;
    }
    auto session = std::make_shared<TSession>();
    session->Counted = type;
    // One name with the main window's count; the event may outlive an earlier holder, so it
    // starts cleared.
    session->StopEvent = CreateNamedEvent(CountStopEventName());
    session->StopEvent->Reset();
    session->OnReport = std::move(onReport);
    session->OnDone = std::move(onDone);

    const QFileInfo info(listFile);
    // The data folder may not exist yet when the list file lives there.
    QDir().mkpath(info.absolutePath());
    session->File.setFileName(listFile);
    if (!session->File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(listFile), session->File.errorString());
        return false;
    }
    fSession = session;

    auto found = [session](const QString& S, qint64) {
        session->File.write(S.toLocal8Bit());
        session->File.write("\r\n", 2);
    };
    auto report = [session](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes,
                      qint32 vNumProt) {
        if (session->OnReport)
            session->OnReport(vSizDel, vNumDir, vNumDel, vNumRes, vNumProt);
    };
    auto done = [session](TJunkDelThread* Sender) {
        const bool stopped = Sender->fStopped;
        session->File.close();
        session->StopEvent->Reset();
        session->Active = false;
        // The worker showed each path it found in the main window's title; also when the
        // wizard that started it is gone.
        RestoreMainTitle();
        if (auto onDone = std::move(session->OnDone))
            onDone(stopped);
        session->OnReport = nullptr;
    };
    session->Counted.ActOnFiles(
        found, report, done, session->StopEvent, ProgramFolderWindowsPath());
    return true;
}

void TWizardCount::Stop()
{
    if (IsActive())
        fSession->StopEvent->Set();
}

bool TWizardCount::IsActive() const
{
    return fSession && fSession->Active;
}
