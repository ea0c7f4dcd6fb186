/*
 * Tests that RestorePlacement centres a form on the primary screen's available area when nothing
 * has been saved under the form's object name. SavePlacement must write the form's rectangle into
 * a "<name> Settings" section of the settings file, and a later restore must put the form back,
 * with its saved size or with its design size only. SetUp and TearDown delete the settings file,
 * so each test starts with nothing saved.
 */
#include "common/IniFile.h"
#include "common/specialfolders.h"
#include "gui/FormPlacement.h"
#include "platform/TidaxError.h"
#include "support/ScopedVariable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class FormPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the data folder the settings file cannot be written, so the test would mean
        // nothing.
        ASSERT_TRUE(EnsureDataFolder());
        QFile::remove(SettingsFilePath());
    }
    void TearDown() override { QFile::remove(SettingsFilePath()); }

    // The object name chooses the settings section, and the size stands for the form's design
    // size.
    static std::unique_ptr<QWidget> Form(const QString& name, QSize designSize)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(name);
        form->resize(designSize);
        return form;
    }
};

TEST_F(FormPlacementTest, CentredFirstThenBackWhereItWasSaved)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    auto first = Form(QStringLiteral("TypeWiz"), QSize(300, 200));
    RestorePlacement(first.get(), true);
    // Centring halves the spare room: a 1920 by 1040 work area at 0,0 would give 810,420 for a 300
    // by 200 form.
    EXPECT_EQ(first->geometry(),
        QRect(work.x() + (work.width() - 300) / 2, work.y() + (work.height() - 200) / 2, 300, 200));

    first->setGeometry(40, 30, 350, 250);
    SavePlacement(first.get(), true);
    const TIniFile ini(SettingsFilePath());
    // Right is left plus width, 40 + 350 = 390.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("Right"), 0), 390);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TypeWiz Settings"), QStringLiteral("ShowCmd"), 0), 1);

    auto again = Form(QStringLiteral("TypeWiz"), QSize(300, 200));
    RestorePlacement(again.get(), true);
    EXPECT_EQ(again->geometry(), QRect(40, 30, 350, 250));

    // Position only: the saved place, the design size.
    auto positionOnly = Form(QStringLiteral("TypeWiz"), QSize(120, 80));
    // false restores the position only, so the saved 40,30 is combined with this form's 120 by 80.
    RestorePlacement(positionOnly.get(), false);
    EXPECT_EQ(positionOnly->geometry(), QRect(40, 30, 120, 80));
}

TEST_F(FormPlacementTest, SaveWithoutDataFolderReportsTheFile)
{
    // The variable points the data folder at a directory that does not exist, for this scope only,
    // so the write must fail.
    const ScopedVariable dataHome(
        DataHomeVariable, QDir::tempPath() + QStringLiteral("/no-such-folder"));
    auto form = Form(QStringLiteral("SpecForm"), QSize(100, 100));
    try {
        SavePlacement(form.get(), false);
        // Reached only if SavePlacement returned without throwing.
        ADD_FAILURE() << "saving into a missing data folder succeeded";
    } catch (const TidaxError& error) {
        // The message names the settings file with native separators.
        EXPECT_EQ(error.Message(),
            QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(SettingsFilePath()));
    }
}

} // namespace
