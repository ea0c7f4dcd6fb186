#include "gui/HelpWindow.h"

#include "gui/MessageDialog.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

// The pages live in the static library, whose resources register only when asked for.
static void RegisterHelpPages()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)registered;
}

namespace {

QPointer<THelpWindow>& Instance()
{
    static QPointer<THelpWindow> window;
    return window;
}

QString PageOf(int topic)
{
    switch (topic) {
    case HelpTopics::WizardName:
        return QStringLiteral("wizard-name.html");
    case HelpTopics::WizardDirectories:
        return QStringLiteral("wizard-folders.html");
    case HelpTopics::WizardDeletes:
        return QStringLiteral("wizard-files.html");
    case HelpTopics::WizardProtects:
        return QStringLiteral("wizard-protects.html");
    case HelpTopics::WizardSummary:
        return QStringLiteral("wizard-summary.html");
    case HelpTopics::WizardCounts:
        return QStringLiteral("wizard-counts.html");
    case HelpTopics::RecycleBin:
        return QStringLiteral("recycle-bin.html");
    case HelpTopics::CleanupSummary:
        return QStringLiteral("cleanup-summary.html");
    case HelpTopics::TestSummary:
        return QStringLiteral("test-summary.html");
    default:
        return QStringLiteral("index.html");
    }
}

// Theme icons where the desktop has them, the style's own otherwise, so the buttons never end
// up blank.
QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(
        QLatin1String(themeName), QApplication::style()->standardIcon(fallback));
}

// No colours of its own: the pages follow the light or dark palette of the desktop.
const char* const PageStyle = "h1 { font-size: x-large; }"
                              "h2 { font-size: large; margin-top: 14px; }"
                              "h3 { font-size: medium; }"
                              "pre { margin-left: 16px; }"
                              "th, td { vertical-align: top; }";

} // namespace

QUrl HelpPageFor(int topic)
{
    RegisterHelpPages();
    return QUrl(QStringLiteral("qrc:/help/") + PageOf(topic));
}

THelpWindow::THelpWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Tidax 2013 Help"));
    // Closing the help frees it; it must never keep the program alive after the main window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(780, 600);

    tbHelp = new QTextBrowser(this);
    tbHelp->setObjectName(QStringLiteral("tbHelp"));
    tbHelp->setOpenExternalLinks(true);
    tbHelp->document()->setDefaultStyleSheet(QLatin1String(PageStyle));
    tbHelp->document()->setDocumentMargin(12);
    tbHelp->setAccessibleName(QStringLiteral("Help page"));
    setCentralWidget(tbHelp);

    aContents = new QAction(
        ToolIcon("go-home", QStyle::SP_DirHomeIcon), QStringLiteral("&Contents"), this);
    aContents->setObjectName(QStringLiteral("aContents"));
    aContents->setToolTip(QStringLiteral("Show the contents of the help"));
    aContents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(aContents, &QAction::triggered, this, [this] { ShowTopic(HelpTopics::Contents); });

    aBack
        = new QAction(ToolIcon("go-previous", QStyle::SP_ArrowBack), QStringLiteral("&Back"), this);
    aBack->setObjectName(QStringLiteral("aBack"));
    aBack->setToolTip(QStringLiteral("Go back to the page shown before"));
    aBack->setShortcut(QKeySequence::Back);
    aBack->setEnabled(false);
    connect(aBack, &QAction::triggered, tbHelp, &QTextBrowser::backward);
    connect(tbHelp, &QTextBrowser::backwardAvailable, aBack, &QAction::setEnabled);

    aForward = new QAction(
        ToolIcon("go-next", QStyle::SP_ArrowForward), QStringLiteral("&Forward"), this);
    aForward->setObjectName(QStringLiteral("aForward"));
    aForward->setToolTip(QStringLiteral("Go forward again"));
    aForward->setShortcut(QKeySequence::Forward);
    aForward->setEnabled(false);
    connect(aForward, &QAction::triggered, tbHelp, &QTextBrowser::forward);
    connect(tbHelp, &QTextBrowser::forwardAvailable, aForward, &QAction::setEnabled);

    auto* aClose = new QAction(QStringLiteral("Close"), this);
    aClose->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
    connect(aClose, &QAction::triggered, this, &QWidget::close);
    addAction(aClose);

    QToolBar* tbNavigate = addToolBar(QStringLiteral("Navigation"));
    tbNavigate->setObjectName(QStringLiteral("tbNavigate"));
    tbNavigate->setMovable(false);
    tbNavigate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbNavigate->addAction(aContents);
    tbNavigate->addAction(aBack);
    tbNavigate->addAction(aForward);

    connect(tbHelp, &QTextBrowser::sourceChanged, this, &THelpWindow::tbHelpSourceChanged);
}

void THelpWindow::ShowTopic(int topic)
{
    tbHelp->setSource(HelpPageFor(topic));
}

void THelpWindow::FollowModalDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this)
        return;
    winId();
    modal->winId();
    QWindow* handle = windowHandle();
    QWindow* modalHandle = modal->windowHandle();
    if (!handle || !modalHandle)
        return;
    if (handle->transientParent() != modalHandle)
        handle->setTransientParent(modalHandle);
    // Where the platform decides blocking only when a window is shown, show it again.
    if (fBlocked && isVisible()) {
        hide();
        show();
    }
}

bool THelpWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked) {
        fBlocked = true;
        // A dialog opened while help is open would leave it unreadable; follow that dialog once
        // Qt has finished deciding what it blocks.
        QTimer::singleShot(0, this, &THelpWindow::FollowModalDialog);
    } else if (event->type() == QEvent::WindowUnblocked) {
        fBlocked = false;
    }
    return QMainWindow::event(event);
}

void THelpWindow::tbHelpSourceChanged(const QUrl&)
{
    const QString title = tbHelp->documentTitle();
    setWindowTitle(title.isEmpty() || title == QStringLiteral("Tidax 2013 Help")
            ? QStringLiteral("Tidax 2013 Help")
            : title + QStringLiteral(" - Tidax 2013 Help"));
}

void ShowHelp(QWidget* owner, int topic)
{
    QPointer<THelpWindow>& window = Instance();
    if (!window) {
        window = new THelpWindow();
        if (owner) {
            // Beside the window that asked, not on top of it, where the screen leaves room.
            const QRect ownerFrame = owner->window()->frameGeometry();
            window->move(ownerFrame.topLeft() + QPoint(40, 40));
        }
    }
    window->ShowTopic(topic);
    window->FollowModalDialog();
    window->show();
    window->raise();
    window->activateWindow();
}

THelpWindow* HelpWindowInstance()
{
    return Instance();
}

void InstallHelp()
{
    SetHelpTopicHandler(&ShowHelp);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The help window has no owner; it goes with the program instead of outliving the
        // application object.
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { delete Instance().data(); });
    }
}
