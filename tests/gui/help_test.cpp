/*
 * Tests the program's help. HelpPageFor maps topic numbers to pages under :/help, with unknown
 * topics going to the contents. Every page must have a title, link only to pages and anchors
 * inside the help, and be reachable from the contents. The Recycle Bin page's settings examples
 * must give the verdicts TRecycleBinCheck reaches. HelpWindowTest covers the single non-modal
 * THelpWindow that ShowHelpTopic creates and reuses, its history actions, and that a modal dialog
 * does not block it.
 */
#include "app/core/RecycleBin.h"
#include "gui/HelpWindow.h"
#include "gui/MessageDialog.h"
#include "platform/RegistryExport.h"
#include "support/QtPrinting.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString HelpFolder = QStringLiteral(":/help");

QString ResourcePathOf(const QUrl& url)
{
    // "qrc:/help/x.html" becomes ":/help/x.html" for QFile; any other scheme gives an empty path,
    // which no file exists under.
    return url.scheme() == QStringLiteral("qrc") ? QLatin1Char(':') + url.path() : QString();
}

QString ReadPage(const QString& resourcePath)
{
    QFile file(resourcePath);
    // An unreadable page reads as empty text, which then fails the title check.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Every link target of a page, as written in its href attributes.
QStringList LinksOf(const QString& html)
{
    // Static, so the pattern is compiled once; group 1 is the text between the double quotes of
    // each href.
    static const QRegularExpression href(
        QStringLiteral(R"re(href\s*=\s*"([^"]*)")re"), QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (auto it = href.globalMatch(html); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

bool HasAnchor(const QString& html, const QString& name)
{
    // An anchor counts whether it is written as an id or as a name attribute.
    return html.contains(QStringLiteral("id=\"%1\"").arg(name))
        || html.contains(QStringLiteral("name=\"%1\"").arg(name));
}

// The topics the program opens help with, by where they come from.
struct TTopicCase {
    const char* Source;
    int Topic;
};
const TTopicCase OpenedTopics[] = {
    {"wizard page Name", 3},
    {"wizard page Directories", 4},
    {"wizard page Deletes", 5},
    {"wizard page Protects", 6},
    {"wizard page Summary", 7},
    {"wizard page Counts", 8},
    {"Recycle Bin messages", HelpTopics::RecycleBin},
    {"clean-up summary", 13},
    {"test summary", 14},
};

TEST(HelpPages, EveryTopicTheProgramOpensHasAPageOfItsOwn)
{
    const QUrl contents = HelpPageFor(HelpTopics::Contents);
    ASSERT_TRUE(QFile::exists(ResourcePathOf(contents))) << contents.toString().toStdString();

    QSet<QUrl> pages;
    for (const TTopicCase& topicCase : OpenedTopics) {
        SCOPED_TRACE(topicCase.Source);
        const QUrl page = HelpPageFor(topicCase.Topic);
        EXPECT_TRUE(QFile::exists(ResourcePathOf(page))) << page.toString().toStdString();
        EXPECT_NE(page, contents);
        // The set catches two topics that share one page.
        EXPECT_FALSE(pages.contains(page)) << "shared with another topic";
        pages.insert(page);
    }
}

TEST(HelpPages, UnknownTopicsOpenTheContents)
{
    // None of these numbers is in the topic table, including negative and very large ones, so each
    // must fall back to the contents.
    for (const int topic : {0, 1, 9, 11, 15, -1, 1000})
        EXPECT_EQ(HelpPageFor(topic), HelpPageFor(HelpTopics::Contents)) << topic;
}

TEST(HelpPages, EveryLinkResolvesAndEveryPageIsReachableFromTheContents)
{
    const QString contents = ResourcePathOf(HelpPageFor(HelpTopics::Contents));
    const QStringList files = QDir(HelpFolder).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());

    std::map<QString, QString> htmlByPath;
    for (const QString& file : files)
        htmlByPath[HelpFolder + u'/' + file] = ReadPage(HelpFolder + u'/' + file);

    std::map<QString, QStringList> targetsByPath;
    for (const auto& [path, html] : htmlByPath) {
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << path.toStdString();
        // Prefixing "qrc" to ":/help/x.html" gives "qrc:/help/x.html", so relative links resolve
        // as the help window resolves them.
        const QUrl base(QStringLiteral("qrc") + path);
        for (const QString& link : LinksOf(html)) {
            SCOPED_TRACE(path.toStdString() + " -> " + link.toStdString());
            const QUrl target = base.resolved(QUrl(link));
            // Help must work offline: every link stays inside the help.
            ASSERT_EQ(target.scheme(), QStringLiteral("qrc"));
            const QString targetPath = ResourcePathOf(target);
            ASSERT_TRUE(htmlByPath.count(targetPath)) << "no such page";
            if (target.hasFragment()) {
                EXPECT_TRUE(HasAnchor(htmlByPath[targetPath], target.fragment()))
                    << "no such anchor";
            }
            // A link to an anchor on the same page resolves to that page and simply adds an edge
            // back to it.
            targetsByPath[path] << targetPath;
        }
    }

    // Breadth-first search from the contents over the link edges; operator[] gives pages without
    // links an empty list.
    QSet<QString> reached {contents};
    QStringList queue(reached.begin(), reached.end());
    while (!queue.isEmpty()) {
        for (const QString& next : targetsByPath[queue.takeFirst()]) {
            if (!reached.contains(next)) {
                reached.insert(next);
                queue << next;
            }
        }
    }
    for (const auto& [path, html] : htmlByPath)
        EXPECT_TRUE(reached.contains(path)) << path.toStdString() << " cannot be reached";
}

// The settings examples of the help page, copied into the settings file, must mean what the page
// says they mean.
TEST(HelpPages, RecycleBinExamplesGiveTheVerdictsThePageDescribes)
{
    const QString html = ReadPage(ResourcePathOf(HelpPageFor(HelpTopics::RecycleBin)));
    const QString settingsPath = RegistryExportPath();
    // The settings file's folder may not exist yet, so it is created before the examples are
    // written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).absolutePath()));

    const struct {
        const char* Id;
        bool Problem;
    } examples[] = {{"example-on", false}, {"example-off", true}};
    for (const auto& example : examples) {
        SCOPED_TRACE(example.Id);
        // The lazy group with dot-matches-everything takes the first pre block with that id,
        // across lines.
        const QRegularExpression block(
            QStringLiteral("<pre id=\"%1\">(.*?)</pre>").arg(QLatin1String(example.Id)),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = block.match(html);
        ASSERT_TRUE(match.hasMatch());
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(match.captured(1).toUtf8());
        file.close();

        // Dropping the cached reading makes the new check read the file just written; the call
        // after the loop keeps the last example from reaching other tests.
        ForgetBinReading();
        TRecycleBinCheck check;
        EXPECT_EQ(check.RecycleBinProblem(), example.Problem);
    }
    QFile::remove(settingsPath);
    ForgetBinReading();
}

class HelpWindowTest : public ::testing::Test {
protected:
    // Each test starts with help installed, and TearDown deletes any window and clears the topic
    // handler.
    void SetUp() override { InstallHelp(); }
    void TearDown() override
    {
        delete HelpWindowInstance();
        SetHelpTopicHandler({});
    }
};

TEST_F(HelpWindowTest, OneWindowServesEveryRequestWithHistory)
{
    ASSERT_TRUE(HelpAvailable());
    ShowHelpTopic(nullptr, HelpTopics::WizardName);
    THelpWindow* window = HelpWindowInstance();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->Browser()->source(), HelpPageFor(HelpTopics::WizardName));
    // The first page shown has no history to go back to.
    EXPECT_FALSE(window->aBack->isEnabled());

    ShowHelpTopic(nullptr, HelpTopics::RecycleBin);
    // A second request reuses the same window instead of opening another.
    EXPECT_EQ(HelpWindowInstance(), window);
    EXPECT_EQ(window->Browser()->source(), HelpPageFor(HelpTopics::RecycleBin));
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Recycle Bin messages and settings - Tidax 2013 Help"));

    ASSERT_TRUE(window->aBack->isEnabled());
    window->aBack->trigger();
    EXPECT_EQ(window->Browser()->source(), HelpPageFor(HelpTopics::WizardName));
    ASSERT_TRUE(window->aForward->isEnabled());
    window->aForward->trigger();
    EXPECT_EQ(window->Browser()->source(), HelpPageFor(HelpTopics::RecycleBin));
    window->aContents->trigger();
    EXPECT_EQ(window->Browser()->source(), HelpPageFor(HelpTopics::Contents));

    // Closed help is gone; the next request opens a fresh window.
    window->close();
    // close schedules the window's deletion; delivering deferred deletes now lets the test see the
    // instance gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindowInstance(), nullptr);
    ShowHelpTopic(nullptr, HelpTopics::TestSummary);
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_EQ(HelpWindowInstance()->Browser()->source(), HelpPageFor(HelpTopics::TestSummary));
}

// Records whether a modal dialog blocks the help window, watching the whole application so that
// a window blocked the moment it is created is seen too.
class BlockWatcher : public QObject {
public:
    bool Blocked = false;
    // Only events for the help window change the flag, and returning false lets every event
    // through.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!qobject_cast<THelpWindow*>(receiver))
            return false;
        if (event->type() == QEvent::WindowBlocked)
            Blocked = true;
        else if (event->type() == QEvent::WindowUnblocked)
            Blocked = false;
        return false;
    }
};

TEST_F(HelpWindowTest, HelpFromAModalDialogIsNotBlockedByIt)
{
    const struct {
        const char* Name;
        bool OpenBefore;
        bool AskFromDialog;
    } cases[] = {
        {"open before, asked again from the dialog", true, true},
        {"open before, not asked again", true, false},
        {"opened from the dialog", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without a help window; the first case needs none, and the others need a
        // fresh one.
        delete HelpWindowInstance();
        BlockWatcher watcher;
        qApp->installEventFilter(&watcher);
        if (c.OpenBefore)
            ShowHelpTopic(nullptr, HelpTopics::Contents);
        // CleanupSummary differs from the contents, so the page check shows that the dialog's
        // request was served.
        const int topic = c.AskFromDialog ? HelpTopics::CleanupSummary : HelpTopics::Contents;

        QDialog dialog;
        bool helpUsable = false;
        bool ran = false;
        // The single shot fires once exec's loop is running, that is while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            if (c.AskFromDialog)
                ShowHelpTopic(&dialog, topic);
            THelpWindow* window = HelpWindowInstance();
            // Bounded: the help follows the dialog once the event loop has run.
            for (int round = 0; round < 50 && watcher.Blocked; ++round)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::processEvents();
            // When the dialog does not ask, the topic is the contents opened before, so the window
            // must still show it, unblocked.
            helpUsable = window && window->isVisible() && !watcher.Blocked
                && window->Browser()->source() == HelpPageFor(topic);
            dialog.reject();
        });
        // The timer fires inside exec() and always ends the dialog.
        dialog.exec();
        qApp->removeEventFilter(&watcher);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(helpUsable);
    }
}

} // namespace
