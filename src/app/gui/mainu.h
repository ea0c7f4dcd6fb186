#pragma once

#include "app/core/CleanupRun.h"
#include "app/core/LastRunReader.h"
#include "app/core/RecycleBin.h"
#include "app/core/TypeCount.h"
#include "app/core/UndoTask.h"
#include "app/gui/JunkListRows.h"
#include "app/gui/JunkListView.h"
#include "gui/CoalescedPost.h"
#include "model/DataFile.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStatusBar;
class TRibbon;

// The main window: the user's ordered list of junk file types and every command on it, the
// clean-up run and the count of one type. The run, the count and the Recycle Bin decisions live
// in GUI-free classes; the window binds its controls to them and shows what they return.
class TNorvikForm : public QMainWindow, private ICleanupView {
    Q_OBJECT

public:
    explicit TNorvikForm(QWidget* parent = nullptr);
    ~TNorvikForm() override;

    // The application title (with a space before the 7) and the ribbon's caption (without).
    static QString ApplicationTitle();
    static QString RibbonCaption();

    // Components.
    TRibbon* rbn1;
    QLabel* lblTypes;
    TJunkListView* lvJunk;
    QCheckBox* chkTestMode;
    QPushButton* btnExit;
    QStatusBar* StatusBar1;
    QLabel* pnlCount; // status panel 0: the file count of a run
    QLabel* pnlHint; // status panel 1: hints and the run's progress
    QMenu* pmMain;
    QMenu* mnuMethodAll;
    QAction* mnuRecycleAll;
    QAction* mnuHoldAll;
    QAction* mnuDeleteAll;

    // Commands.
    QAction* aCleanup;
    QAction* aHelp;
    QAction* aAbout;
    QAction* aAboutRibbon; // the ribbon's "A&bout..", never disabled
    QAction* aExit;
    QAction* aAdd;
    QAction* aRem;
    QAction* aProps;
    QAction* aEdit;
    QAction* aDefaults;
    QAction* aUndo;
    QAction* aCount;
    QAction* aUp;
    QAction* aDn;
    QAction* aCheckAll;
    QAction* aClearAll;
    QAction* aUndoRun; // puts back the files of the last real run; its Stop while that goes on

    // 0 idle, 1 counting one type, 2 clean-up run active, 3 undoing a run.
    int VeryBusy() const { return fVeryBusy; }
    // The row being counted or processed; -1 when idle.
    int CleanIdx() const;
    // True once the window has been shown and its first activation steps have run.
    bool Activated() const { return fActivated; }
    // Whether what the Undo command offers is known: the last run's journal is read in the
    // background after each run and undo.
    bool LastRunKnown() const { return !fLastRunReader->IsReading(); }
    TJunkListRows& Rows() { return fRows; }
    const TJunkFileObj* UndoObj() const { return fUndoObj.get(); }
    const TDataFiles& DataFiles() const { return fDataFiles; }

    // True when the Recycle Bin settings make it unusable. A settings value that cannot be read
    // is shown to the user and counts as a problem, so nothing is sent to a bin in doubt.
    bool RecycleBinProblem();
    // The application's hint handler: every status tip of this window, of its popup menu and of
    // the wizard comes here and goes to the status bar of the window that is active (status
    // panel 1 here, the wizard's own status bar), unless a run owns the status bar. A modal
    // window counts as the active one even before the window manager has activated it.
    void AppHint(const QString& hint);
    // Runs the dialogs the commands open (wizard, defaults chooser, properties, about box)
    // modally; tests put their own in place of QDialog::exec.
    using TModalRunner = std::function<int(QDialog& dialog)>;
    TModalRunner RunModal;

    // Appends the type as a new last row unless the user declines because an identical type
    // exists (asked once per identical row). True when the type was appended.
    bool AddType(const TJunkFileObj& TJ);

    // Handlers, named after their control and event.
    void FormActivate();
    void aAddUpdate();
    void aCleanupExecute();
    void aExitExecute();
    void aAddExecute();
    void aEditExecute();
    void aPropsExecute();
    void aDefaultsExecute();
    void aAboutExecute();
    void aHelpExecute();
    void aRemExecute();
    void aUndoExecute();
    void aUpExecute();
    void aDnExecute();
    void aCheckAllExecute(bool value);
    void aCountExecute();
    void aUndoRunExecute();
    void mnuMethodAllClick();
    void mnuSharedAllClick(qint32 method);
    void pmMainPopup(const QPoint& position);
    // The popup from the keyboard (Shift+F10), beside the selected row.
    void pmMainPopupFromKeyboard();
    void lvJunkChange(int row);
    void lvJunkEdited(int row, const QString& text);
    void lvJunkSelectItem();
    void lvJunkMouseUp(const QPoint& position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void CreateActions();
    void CreateControls();
    void CreatePopup();
    void LoadTypes();
    void CountSummary(const QString& summary);
    void CountFinished(bool stopped);
    void SetListReadOnly(bool readOnly);
    void BusyEnded();
    void TicksFollowBoxes();
    void WriteRecovery();
    void ShowError(const QString& text);
    // Shows a Recycle Bin gate's message as its action says; true when the caller may go on.
    bool ShowGate(const TBinGateResult& gate);
    void lvJunkItemChanged(QListWidgetItem* item);
    // What the last real run's journal says can be put back, for the command and its question.
    void ReadLastRun();
    void UndoFinished(bool started, const TUndoSummary& summary, const QString& error);

    // ICleanupView
    void ShowFileCount(qint32 count) override;
    void ShowProgress(const QString& text) override;
    void SelectRow(int row) override;
    void RunStarted() override;
    void RunFinished(const TRunSummary& summary) override;

    TJunkListRows fRows;
    TDataFiles fDataFiles;
    TRecycleBinCheck fBin;
    std::unique_ptr<TJunkFileObj> fUndoObj;
    std::unique_ptr<TCleanupRun> fRun;
    TTypeCount fCount;
    std::unique_ptr<TUndoTask> fUndoTask;
    std::unique_ptr<TLastRunReader> fLastRunReader;
    QString fLastRunJournal;
    QString fLastRunQuestion;
    int fLastRunRestorable = 0;
    int fVeryBusy = 0;
    int fCountIdx = -1;
    bool fActivated = false;
    bool fActivationQueued = false;
    bool fCloseRequested = false;
    bool fReadOnly = false;
    bool fPinning = false;
    // While Check All sets the boxes, a refused Recycle Bin type is told once for all of them.
    bool fCheckingAll = false;
    std::optional<TBinGateResult> fHeldGate;
    QString fHeldError;
    QString fStartError; // a read error of the data file, shown once the window is up
    TCoalescedPost<QString> fTitlePost;
    TCoalescedPost<qint32> fCountPost;
};
