/*
 * Entry point for the core tests: it isolates every user folder before Qt reads any path, then
 * runs all tests and passes the result to FinishProcess.
 */
#include "support/TestEnvironment.h"

#include "platform/HostCalls.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    IsolateFromUserFolders();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return FinishProcess(RUN_ALL_TESTS());
}
