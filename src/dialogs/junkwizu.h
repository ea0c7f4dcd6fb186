#pragma once

#include "app/core/WizardCount.h"
#include "app/core/WizardRules.h"
#include "model/norvikObjs.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QTreeWidget;
class TComparisonComboBox;

// The junk file type wizard: six pages (name and method, folders, file specifications with
// their restrictions, protections, the description, a count) that build one junk file type.
//
// The caller creates it, fills it once with SetFromObj, shows it modally and, after OK, copies
// the type GetFromObj returns before destroying the wizard.
class TTypeWiz : public QDialog {
    Q_OBJECT

public:
    explicit TTypeWiz(QWidget* parent = nullptr);
    ~TTypeWiz() override;

    // Fills the pages from TJ; BinHasProb disables the Recycle Bin method. Keeps no reference.
    void SetFromObj(const TJunkFileObj& TJ, bool BinHasProb);
    // A type built from the pages as they stand; owned by the wizard until it builds the next
    // one or is destroyed.
    TJunkFileObj* GetFromObj();

    // Runs the folder picker and the specification dialogs; tests put their own in place of
    // QDialog::exec.
    using TModalRunner = std::function<int(QDialog& dialog)>;
    TModalRunner RunModal;

    // Handlers, named after their control and event.
    void FormCreate();
    void FormDestroy();
    void Notebook1PageChanged();
    void UpdateButtons();
    bool RestrictionsOK() const;
    void aBackExecute();
    void aNextExecute();
    void aHelpExecute();
    void btnFinishClick();
    void ckRstDateClick();
    void rbDateClick(int value);
    void cbDateTypeChange();
    void ckRstSizeClick();
    void cbSizeTypeChange();
    void ebSizeChange(QLineEdit* box);
    void rbBackupClick();
    void adirChangeExecute();
    void adirClearExecute();
    void adirClearUpdate();
    void aDelAddExecute();
    void aDelEditExecute();
    void adelRemExecute();
    void adelClearExecute();
    void aDelAddUpdate();
    void aproAddExecute();
    void aProEditExecute();
    void aproRemExecute();
    void aproClearExecute();
    void aproAddUpdate();
    void CountStart();
    void CountReport(const TCountFigures& found);
    void CountDone(bool stopped);
    void btnStopClick();
    void btnViewClick();
    // Shows the hint of the disabled child of panel under pos, or clears the status bar.
    void pnlMainMouseMove(QWidget* panel, const QPoint& pos);

    // True while a count's worker runs.
    bool Counting() const { return fCount.IsActive(); }
    // Adds a folder row as the folder list shows it; an all-local-drives row from Clear or for
    // an empty list has no mode text.
    void AddDirRow(const QString& caption, qint32 mode, bool showMode = true);

    QString nameforAll;
    std::unique_ptr<TJunkFileObj> theObj;
    QString TmpName;

    QStackedWidget* Notebook1;
    QWidget* pnlMain;
    QStatusBar* StatusBar1;

    QAction* aHelp;
    QAction* aBack;
    QAction* aNext;
    QPushButton* btnHelp;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnFinish;
    QPushButton* btnCancel;

    // Page 0, Name.
    QLineEdit* ebName;
    QCheckBox* cbEnabled;
    QGroupBox* gbClean;
    QRadioButton* rbRecycle;
    QRadioButton* rbBackup;
    QRadioButton* rbDelete;

    // Page 1, Directories.
    QTreeWidget* lvDirs;
    QWidget* pnlDirButtons;
    QAction* aDirChange;
    QAction* adirClear;
    QPushButton* btndirChange;
    QPushButton* btndirClear;

    // Page 2, Deletes.
    QListWidget* lbDels;
    QWidget* pnlDelButtons;
    QAction* aDelAdd;
    QAction* aDelEdit;
    QAction* adelRem;
    QAction* adelClear;
    QPushButton* btnDelAdd;
    QPushButton* btnDelEdit;
    QPushButton* btnDelRem;
    QPushButton* btnDelClr;
    QWidget* pnlRestrict;
    QCheckBox* ckRstDate;
    QRadioButton* rbDate;
    QRadioButton* rbAge;
    TComparisonComboBox* cbDateType;
    QDateEdit* dpDateDat1;
    QComboBox* cbAgeDat1;
    QLabel* lblDateAnd;
    QDateEdit* dpDateDat2;
    QComboBox* cbAgeDat2;
    QCheckBox* ckRstSize;
    TComparisonComboBox* cbSizeType;
    QLineEdit* ebSizeDat1;
    QLabel* lblSizeAnd;
    QLineEdit* ebSizeDat2;
    QComboBox* cbSizeUnits;

    // Page 3, Protects.
    QListWidget* lbProts;
    QWidget* pnlProtButtons;
    QAction* aproAdd;
    QAction* aProEdit;
    QAction* aproRem;
    QAction* aproClear;
    QPushButton* btnPAdd;
    QPushButton* btnPEdit;
    QPushButton* btnPRem;
    QPushButton* btnPClear;

    // Page 4, Summary.
    QTextEdit* reProps;

    // Page 5, Counts.
    QLabel* lblTypCount;
    QLabel* lblTypDirs;
    QLabel* lblTypDels;
    QLabel* lblTypRes;
    QLabel* lblTypProts;
    QLabel* lblTypActual;
    QLabel* lblTypSize;
    QPushButton* btnStop;
    QPushButton* btnView;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    QWidget* MakeNamePage();
    QWidget* MakeDirsPage();
    QWidget* MakeDeletesPage();
    QWidget* MakeRestrictions();
    QWidget* MakeProtectsPage();
    QWidget* MakeSummaryPage();
    QWidget* MakeCountsPage();
    void MakeButtonBar();
    void ShowCountLabels(const TCountLabels& labels);
    TRestrictionState RestrictionState() const;
    void TrackPanel(QWidget* panel);
    bool IsTrackedPanel(const QWidget* widget) const;
    static QString DisabledHint(const QWidget* control);
    void SetDefaultButton(QPushButton* button);
    // Shows a hint in the status bar through the application's hint path, starting at from.
    void ShowHint(QWidget* from, const QString& hint);
    void EditSpecList(QListWidget* list, bool protects, bool edit);
    static void RemoveSelected(QListWidget* list);

    QStackedLayout* fPlace1 = nullptr; // dpDateDat1 and cbAgeDat1
    QStackedLayout* fPlace2 = nullptr; // dpDateDat2 and cbAgeDat2
    TTypeCount fCount;
    TCountLabels fCountLabels;
    bool fCloseAfterCount = false;
    bool fActivated = false;
};
