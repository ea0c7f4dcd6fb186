#include "cli/CliProgram.h"
#include "common/VersionRecord.h"
#include "platform/HostCalls.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Keeps the version record in the executable, where --version reads it back.
    OwnVersionRecord();
    QCoreApplication app(argc, argv);
    return FinishProcess(RunCliProgram(app.arguments()));
}
