// Counts one junk type over a folder tree, the way the Count command does: a search worker
// with a report and no per-file action. bench/compare_find.sh times it against find(1).
//
//     count_type_bench TREE [SPEC...]
//
// TREE becomes drive T:, searched from its root with all subfolders; the specifications
// default to *.tmp ~*.* *.bak *.old. Prints the report and the time the search took.
// TIDAX_READERS sets the number of threads that read folders ahead of the walk (0: none).

#include "engine/JunkDelThread.h"
#include "model/norvikObjs.h"
#include "platform/DriveTable.h"
#include "platform/FolderPrefetch.h"
#include "platform/NamedEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !QFileInfo(arguments[1]).isDir()) {
        std::fprintf(stderr, "usage: count_type_bench TREE [SPEC...]\n");
        return 2;
    }
    if (const char* readers = std::getenv("TIDAX_READERS"))
        TFolderPrefetch::SetDefaultReaders(std::atoi(readers));
    TDriveTable::SetCurrent(TDriveTable({{QChar(u'T'), QDir(arguments[1]).canonicalPath()}}));

    QStringList specs = arguments.mid(2);
    if (specs.isEmpty())
        specs = {u"*.tmp"_qs, u"~*.*"_qs, u"*.bak"_qs, u"*.old"_qs};
    TJunkFileObj TJ;
    TJ.SetDirs({{u"T:\\"_qs, 0}});
    TJ.SetDeletes(specs);

    const TEventHandle stop = CreateNamedEvent(QString());
    QElapsedTimer clock;
    int result = 1;
    // The program's own folder is compared at every folder; name one that is not in the tree.
    clock.start();
    TJ.ActOnFiles(
        TJDoFilType(),
        [&](qint64 vSizDel, qint32 vNumDir, qint32 vNumDel, qint32 vNumRes, qint32 vNumProt) {
            std::printf("folders %d, files %d, restricted %d, protected %d, bytes %lld\n", vNumDir,
                vNumDel, vNumRes, vNumProt, static_cast<long long>(vSizDel));
            result = 0;
        },
        [&](TJunkDelThread*) {
            std::printf("search %.3f s\n", double(clock.nsecsElapsed()) / 1e9);
            QCoreApplication::quit();
        },
        stop, u"T:\\no such folder"_qs);
    app.exec();
    return result;
}
