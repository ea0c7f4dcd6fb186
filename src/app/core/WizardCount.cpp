/*
 * Builds the texts of the counting page's labels in three steps (CountStartLabels before a count,
 * ApplyCountReport with its figures, ApplyCountDone when the worker ends) and prepares the file
 * that lists what the count found. CountListFileName picks where that file goes,
 * CreateCountListFile opens it empty, and CountListSink turns the open file into the per-file
 * callback the count calls from its worker thread.
 */
#include "app/core/WizardCount.h"

#include "common/allfuncs.h"
#include "common/specialfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TCountLabels CountStartLabels(const QString& typeName)
{
    TCountLabels labels;
    labels.TypCount = QStringLiteral("Counting files for \"%1\"").arg(typeName);
    labels.TypDirs = QStringLiteral("One moment please...");
    return labels;
}

void ApplyCountReport(TCountLabels& labels, const TCountFigures& figures)
{
    const TCountSentences s = CountSentences(figures);
    labels.TypDirs = s.Folders + QStringLiteral("\r\n");
    // With nothing matched the report stops after the matched line, with no trailing line break,
    // and the lower labels keep their earlier texts.
    if (figures.Matched == 0) {
        labels.TypDels = s.Matched;
        return;
    }
    labels.TypDels = s.Matched + QStringLiteral("\r\n");
    labels.TypRes = s.Restricted + QStringLiteral("\r\n");
    // The protected line ends with a blank line, which sets the counts apart from the processed
    // line below them.
    labels.TypProts = s.Protected + QStringLiteral("\r\n\r\n");
    labels.TypActual = s.Processed;
    // View is usable only when at least one file would be processed.
    labels.ViewEnabled = s.ProcessedCount > 0;
    // An empty size text leaves TypSize as it was; a size that reads as none is shown without the
    // disk-space suffix.
    if (!s.Size.isEmpty())
        labels.TypSize = s.SizeIsNone ? s.Size : s.Size + QStringLiteral("  of disk space.");
}

void ApplyCountDone(TCountLabels& labels, bool stopped)
{
    // A count that ran to its end keeps its report texts; only a stopped one replaces the heading
    // and clears the folders line.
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
    // The last dot is the one cut, so "a.b.exe" becomes "a.b.$$$.TXT"; a name with no dot keeps
    // its whole name before the suffix.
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
    // The added slash lets "/usr" itself match "/usr/", while a folder such as "/usrx" does not.
    const QString withSlash = QDir(folder).absolutePath() + u'/';
    for (const QString& system : systemFolders)
        if (withSlash.startsWith(system))
            return false;
    // Outside those folders, whether the folder is writable decides.
    return QFileInfo(folder).isWritable();
}

} // namespace

QString CountListFileName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    return CountListFileName(
        exe, ProgramFolderIsUsersOwn(QFileInfo(exe).absolutePath()), DataFolder());
}

std::shared_ptr<QFile> CreateCountListFile(const QString& listFile, QString* error)
{
    // The data folder may not exist yet when the list file lives there.
    QDir().mkpath(QFileInfo(listFile).absolutePath());
    auto file = std::make_shared<QFile>(listFile);
    // Truncate empties a list left by an earlier count.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(listFile), file->errorString());
        return nullptr;
    }
    return file;
}

TTypeCount::TFileFn CountListSink(std::shared_ptr<QFile> file)
{
    return [file = std::move(file)](const QString& S, qint64) {
        file->write(S.toLocal8Bit());
        file->write("\r\n", 2);
    };
}
