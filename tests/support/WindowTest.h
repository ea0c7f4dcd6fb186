#pragma once

#include "app/core/RecycleBin.h"
#include "app/gui/mainu.h"
#include "common/specialfolders.h"
#include "gui/MessageDialog.h"
#include "platform/RegistryExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Tests of the main window start from an empty data folder and no Recycle Bin settings, and
// record every message the window shows instead of waiting for a user: each is answered with
// the next of Answers, else by Answer, else No where No is offered and OK otherwise.
class TWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QDir(DataFolder()).removeRecursively();
        QFile::remove(RegistryExportPath());
        ForgetBinReading();
        SetMessageAnswerer([this](const TMessage& message) {
            Messages << message;
            if (!Answers.isEmpty())
                return Answers.takeFirst();
            if (Answer)
                return Answer(message);
            return (message.Buttons & TMessage::No) ? int(TMessage::No) : int(TMessage::OK);
        });
    }
    void TearDown() override
    {
        window.reset();
        SetMessageAnswerer({});
        QFile::remove(RegistryExportPath());
        ForgetBinReading();
    }

    std::unique_ptr<TNorvikForm> window;
    QList<TMessage> Messages;
    QList<int> Answers;
    std::function<int(const TMessage&)> Answer;
};
