#include "cli/CliProgram.h"
#include "common/VersionRecord.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Keeps the version record in the executable, where --version reads it back.
    OwnVersionRecord();
    QCoreApplication app(argc, argv);
    return RunCliProgram(app.arguments());
}
