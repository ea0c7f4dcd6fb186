#pragma once

#include "model/norvikObjs.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TLegendForm;

// The folder picker: the local fixed drives and their folders as a tree, each folder with a
// folder mark (is the folder itself searched) and a subfolder choice (which subfolders are). It
// turns a folder list into marks (LoadFromList) and marks back into a folder list (SaveToList).
// Folders are read only when first expanded.
class TNewPickForm : public QDialog {
    Q_OBJECT

public:
    // What the folder mark does in SetFolderMark.
    enum TMarkHow { mhToggle, mhMark, mhUnmark };

    explicit TNewPickForm(QWidget* parent = nullptr);
    ~TNewPickForm() override;

    // Marks the tree from a folder list; call once, before the dialog is shown.
    void LoadFromList(const TDirList& TS);
    // The folder list the marks stand for; call after the dialog ended with OK.
    void SaveToList(TDirList& TS) const;

    // Node facts, for the window and for tests.
    static int Choice(const QTreeWidgetItem* node);
    static bool IsMarked(const QTreeWidgetItem* node);
    static bool HasSubfoldersFlag(const QTreeWidgetItem* node);
    static bool IsLoaded(const QTreeWidgetItem* node);
    // "C:\" for a drive, "C:\Windows\System32\" for a folder, "" for the root.
    static QString FullPath(const QTreeWidgetItem* node);
    // The loaded node with this full path (with or without the closing backslash), or null.
    QTreeWidgetItem* FindNode(const QString& fullPath) const;
    QTreeWidgetItem* Root() const { return fRoot; }
    QTreeWidgetItem* Selected() const;

    // The rules behind the commands.
    void SetFolderMark(QTreeWidgetItem* node, TMarkHow how);
    void SetSubfolderMode(QTreeWidgetItem* node, int choice);
    void UpdateAncestors(QTreeWidgetItem* node, bool on, bool off);
    // Reads the node's folders when it has the has-subfolders flag and no children yet.
    void tvDirSelExpanding(QTreeWidgetItem* node);
    // Expands the node on screen, reading its folders first.
    void ExpandNode(QTreeWidgetItem* node);

    // Handlers.
    void tvDirSelChange();
    void tvDirSelCollapsing(QTreeWidgetItem* node);
    void aFolderExecute();
    void aAllSubsExecute();
    void aNoSubsExecute();
    void aExistSubsExecute();
    void aLegendExecute();
    void aAllSubsUpdate();
    void UpdateOkButton();

    QString NameForAll;
    bool OverCkBox = false;
    TLegendForm* MyLegend;

    QLabel* pnlFullPath;
    QTreeWidget* tvDirSel;
    QMenu* pmDirSel;
    QWidget* pnlButtons;
    QToolButton* btnInclude;
    QToolButton* btnExclude;
    QToolButton* btnListed;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QToolButton* btnLegend;

    QAction* aFolder;
    QAction* aAllSubs;
    QAction* aNoSubs;
    QAction* aExistSubs;
    QAction* aLegend;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetChoice(QTreeWidgetItem* node, int choice);
    void SetMarked(QTreeWidgetItem* node, bool marked);
    void SetHasSubfolders(QTreeWidgetItem* node, bool hasSubfolders);
    void Place(QTreeWidgetItem* parent, const QString& remainingPath, qint32 mode);
    void Visit(const QTreeWidgetItem* node, TDirList& TS) const;
    bool IsOverCheckMark(const QPoint& viewportPos) const;
    void tvDirSelMouseDown(QMouseEvent* event);
    void tvDirSelMouseMove(QMouseEvent* event);
    bool tvDirSelKeyDown(QKeyEvent* event);

    QTreeWidgetItem* fRoot;
};
