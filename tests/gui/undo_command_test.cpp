#include "app/core/RecycleBin.h"
#include "app/gui/Ribbon.h"
#include "app/gui/mainu.h"
#include "common/specialfolders.h"
#include "gui/MessageDialog.h"
#include "model/CleanupMethod.h"
#include "model/DataFile.h"
#include "platform/FileOperations.h"
#include "platform/Trash.h"
#include "support/MappedDrives.h"
#include "support/QtPrinting.h"
#include "support/WaitFor.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>

#include <QToolButton>

#include <gtest/gtest.h>

// Test names and failures name the method instead of showing its bytes.
void PrintTo(TCleanupMethod method, std::ostream* out)
{
    *out << (method == TCleanupMethod::RecycleBin ? "RecycleBin" : "HoldingFolder");
}

namespace {

// Whether a file sent to the Recycle Bin can be found there again. Wine sends it to the desktop's
// trash, out of the program's sight, so a run's bin entries cannot be undone there. The probe
// is deleted from the bin again.
bool BinGivesFilesBack(MappedDrives& drives)
{
    drives.MakeFile(QStringLiteral("C:\\Probe\\probe.tmp"), 1);
    const TPathAnchor probe(QStringLiteral("C:\\Probe\\probe.tmp"));
    int error = 0;
    TTrashedEntry where;
    if (probe.Error() != 0 || !TrashAnchoredFile(probe.Anchor(), &error, &where)
        || where.TrashFolder.isEmpty())
        return false;
    TTrashFolders bin;
    if (bin.Open(where.TrashFolder) == 0) {
        TFileAnchor trashed;
        trashed.FolderFd = bin.Files();
        trashed.Name = where.Name;
        DeleteAnchoredFile(trashed, &error);
        bin.RemoveOrphanRecord(where.Name);
    }
    return true;
}

class UndoCommandTest : public TWindowTest, public ::testing::WithParamInterface<TCleanupMethod> {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        QDir(TrashFolder()).removeRecursively();
    }
    void TearDown() override
    {
        TWindowTest::TearDown();
        QDir(TrashFolder()).removeRecursively();
    }
    static QString TrashFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash");
    }

    MappedDrives drives {'C'};
};

// The command follows the last real run: off before any, on after one, off again once all of it
// is back; it asks once with the counts, and the window keeps running while the files go back.
TEST_P(UndoCommandTest, PutsBackTheLastRealRunAfterOneQuestion)
{
    if (GetParam() == TCleanupMethod::RecycleBin && !BinGivesFilesBack(drives))
        GTEST_SKIP() << "the Recycle Bin is the desktop's here, out of the program's reach";
    const QString a = drives.MakeFile(QStringLiteral("C:\\Temp\\a.tmp"), 100);
    const QString b = drives.MakeFile(QStringLiteral("C:\\Temp\\sub\\b.tmp"), 50);
    TJunkFileObj type;
    type.SetTypName(QStringLiteral("Temp"));
    type.SetIsChecked(true);
    type.SetBacktype(qint32(GetParam()));
    type.SetDirs({{QStringLiteral("C:\\Temp"), 0}});
    type.SetDeletes({QStringLiteral("*.tmp")});
    QDir().mkpath(DataFolder());
    SaveTypes({type}, DataFolder() + DatName);
    window = std::make_unique<TNorvikForm>();
    window->show();
    ASSERT_TRUE(WaitFor([this] { return window->Activated() && window->LastRunKnown(); }));
    QAction* popupEntry = window->findChild<QAction*>(QStringLiteral("mnuUndoRun"));
    ASSERT_NE(popupEntry, nullptr);
    EXPECT_FALSE(window->aUndoRun->isEnabled()) << "no run recorded yet";
    EXPECT_FALSE(popupEntry->isEnabled());

    window->chkTestMode->setChecked(false);
    Messages.clear();
    window->aCleanup->trigger();
    ASSERT_TRUE(WaitFor([this] { return window->VeryBusy() == 0 && !Messages.isEmpty(); }));
    ASSERT_FALSE(QFile::exists(a));
    // The journal is read on its own thread; the command waits for it, the window does not.
    ASSERT_TRUE(WaitFor([this] { return window->LastRunKnown(); }));
    EXPECT_TRUE(window->aUndoRun->isEnabled());
    // The ribbon offers it beside the list's popup menu, with its caption at the design width.
    const QToolButton* ribbonButton = window->rbn1->ButtonFor(window->aUndoRun);
    ASSERT_NE(ribbonButton, nullptr);
    EXPECT_TRUE(ribbonButton->isEnabled());
    EXPECT_FALSE(window->rbn1->Compact());
    EXPECT_TRUE(popupEntry->isEnabled());

    // Declined: nothing moves.
    Messages.clear();
    window->aUndoRun->trigger();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.startsWith(
        QStringLiteral("Put back 2 files (150 bytes) moved by the clean-up run of ")))
        << Messages[0].Text.toStdString();
    EXPECT_EQ(Messages[0].Buttons, TMessage::Yes | TMessage::No);
    EXPECT_FALSE(QFile::exists(a));

    Messages.clear();
    Answers = {TMessage::Yes};
    popupEntry->trigger();
    EXPECT_EQ(window->VeryBusy(), 3) << "the undo works on its own thread";
    ASSERT_TRUE(WaitFor([this] {
        return window->VeryBusy() == 0 && Messages.size() == 2 && window->LastRunKnown();
    }));
    EXPECT_TRUE(Messages[1].Text.startsWith(QStringLiteral("Tidax 2013 put back 2 files of the "
                                                           "clean-up run of ")))
        << Messages[1].Text.toStdString();
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(window->aUndoRun->isEnabled()) << "nothing of the run is left to put back";
    EXPECT_TRUE(window->aCleanup->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Methods, UndoCommandTest,
    ::testing::Values(TCleanupMethod::RecycleBin, TCleanupMethod::HoldingFolder),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
