#pragma once

#include "app/core/HelpTopics.h"

#include <QMainWindow>
#include <QUrl>

class QAction;
class QTextBrowser;

// The help page of a topic, inside the program's resources (qrc:/help/...).
QUrl HelpPageFor(int topic);

// The program's help: pages from the resources in a browser with contents, back and forward.
// One window serves every request; it is not modal, and a modal dialog does not block it: it
// follows the dialog as its transient child, so the user can read and click beside it.
class THelpWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent = nullptr);

    void ShowTopic(int topic);
    QTextBrowser* Browser() const { return tbHelp; }

    QAction* aContents = nullptr;
    QAction* aBack = nullptr;
    QAction* aForward = nullptr;

    // Becomes the transient child of the active modal dialog, the one window kind such a dialog
    // leaves usable.
    void FollowModalDialog();

protected:
    bool event(QEvent* event) override;

private:
    void tbHelpSourceChanged(const QUrl& source);

    QTextBrowser* tbHelp = nullptr;
    bool fBlocked = false;
};

// Opens the help window at a topic, creating it on first use and raising it afterwards.
void ShowHelp(QWidget* owner, int topic);
// The help window if one is open, else null.
THelpWindow* HelpWindowInstance();

// Makes ShowHelpTopic (message dialogs, the wizard, the main window) open this help.
void InstallHelp();
