#include "ThreadList/ThreadsDataSource.h"
#include "controls/Button.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/Spinner.h"
#include "kit/BaseWindowController.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "reading/ThreadDetailViewController.h"
#include "rows/ThreadTableCellView.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/NotificationViewController.h"
#include "shell/OSXCoreConfiguration.h"
#include "shell/WindowController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/TitleViewController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Base/Commits/CommitSync.h"
#include "Base/Network/API.h"
#include "Base/Network/BatchRequest.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Configuration/CoreManager.h"
#include "History/History.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Device.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

std::map<QString, QString> readReadyFile(const QString &path)
{
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

QString storePath()
{
    return CoreDataStackManager::sharedManager().storeURL().toLocalFile();
}

// Makes the store file refuse new commits, or take them again, through a
// connection of the test's own. Tests run as root, whom file modes do not
// stop: the file itself refuses the writes, as a read-only file or a full
// disk does.
bool storeFileRefusesCommits(bool refuse)
{
    const QByteArray sql = refuse
        ? "CREATE TRIGGER refuseCommitInsert BEFORE INSERT ON \"Commit\" BEGIN SELECT RAISE(ABORT, 'the disk "
          "refuses'); END; CREATE TRIGGER refuseCommitDelete BEFORE DELETE ON \"Commit\" BEGIN SELECT "
          "RAISE(ABORT, 'the disk refuses'); END;"
        : "DROP TRIGGER refuseCommitInsert; DROP TRIGGER refuseCommitDelete;";
    sqlite3 *db = nullptr;
    bool done
        = sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    done = done && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (message)
        ADD_FAILURE() << message;
    sqlite3_free(message);
    sqlite3_close(db);
    return done;
}

// The ids of the commits in the store file, read past the program.
QStringList storedCommitIds()
{
    QStringList ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM \"Commit\"", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            ids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ids;
}

// Records the history pages the engine hands on, and hands them on to the
// stores' own hand-off.
class RecordingHandOff : public HistoryPageHandOff {
public:
    explicit RecordingHandOff(std::shared_ptr<HistoryPageHandOff> stores)
        : m_stores(std::move(stores))
    {
    }
    void applyPage(HistorySync &engine, const QList<History> &page) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_records.append(page);
        }
        if (m_stores)
            m_stores->applyPage(engine, page);
    }
    void runThreadWorkers() override
    {
        if (m_stores)
            m_stores->runThreadWorkers();
    }
    const std::shared_ptr<HistoryPageHandOff> &stores() const { return m_stores; }
    // Whether a record moved the thread to the archive.
    bool archived(const QString &threadId) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            for (const Thread &thread : record.threads) {
                if (thread.id == threadId && thread.box == Box::archive)
                    return true;
            }
        }
        return false;
    }

private:
    const std::shared_ptr<HistoryPageHandOff> m_stores;
    mutable std::mutex m_mutex;
    QList<History> m_records;
};

// The local service program as a child, its bases exported to this process.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString ready = folder.filePath(QStringLiteral("ready.env"));
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--port", "0", "--ready-file", ready });
        ASSERT_TRUE(service.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(ready) || service.state() == QProcess::NotRunning; }));
        for (const auto &[key, value] : readReadyFile(ready))
            qputenv(key.toUtf8().constData(), value.toUtf8());
        ASSERT_FALSE(qEnvironmentVariable("ORVANTA_SERVICE_URL").isEmpty());
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        app::installAppDelegate(&delegate);
    }
    void TearDown() override
    {
        // No request may still be out when the user signs out and the service
        // stops: the thread store's pass, the history sync and the commit
        // queue are let end first.
        EXPECT_TRUE(settle(clock,
            [] {
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing()
                    && !CommitSync::instance().isRunning();
            },
            durationFromSeconds(CommitSync::passDelay), { Queue::History, Queue::Sync, Queue::Commit }));
        HistoryPageHandOff::install(stores);
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
        service.terminate();
        EXPECT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitCode(), 0);
    }
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 50ms) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
    }
    // Launches the program and signs the demo user in by typing, from the
    // title screen, as a person does; the login screen filled in is saved as
    // the screenshot given, if any.
    void launchAndSignInByTyping(const QString &screenshot = {})
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(delegate.loginWindowController);
        EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());

        LoginWindowController *login = delegate.loginWindowController.get();
        showActive(login->window());
        click(login->titleViewController()->loginButton());
        LoginViewController *screen = login->loginViewController();
        ASSERT_EQ(login->shownScreen(), screen);
        run(600ms);
        type(screen->emailTextField(), QStringLiteral("demo@orvanta.invalid"));
        click(screen->passwordTextField());
        type(screen->passwordTextField(), QStringLiteral("orvanta-demo"));
        if (!screenshot.isEmpty())
            saveScreenshot(login->window(), screenshot);
        pressKey(screen->passwordTextField(), Key::return_);
        ASSERT_TRUE(waitFor(
            [&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
        EXPECT_FALSE(delegate.loginWindowController->window()->isVisible());
    }
    // Drags the left sidebar's edge to x as a user does.
    void dragLeftTo(SplitView *split, int x)
    {
        QSplitterHandle *handle = split->handle(1);
        const QPoint grab(SplitView::grabMargin, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        const QPoint to(x - handle->geometry().x(), grab.y());
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        run(50ms);
    }
    // Whether the demo's inbox reaches the local store.
    bool inboxStored()
    {
        run(3000ms);
        // Passes start after their draws and retry on the virtual clock.
        return waitFor([&] {
            clock.advance(20ms);
            return ThreadStore::instance().count(MailBox(MailBox::Kind::inbox)) > 0;
        });
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<HistoryPageHandOff> stores; // the stores' own, put back at the end
    QTemporaryDir folder;
    QProcess service;
    AppDelegate delegate;
};

TEST_F(EndToEndTest, TheDemoUserSignsInAndTheMainWindowShowsTheStoredMail)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping(QStringLiteral("demo-login")));

    // This computer is registered and the realtime connection is open.
    const QString deviceId = CoreManager::sharedConfiguration()->deviceId();
    EXPECT_TRUE(waitFor([&] {
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user)
            return false;
        for (const auto &device : user->devices()) {
            if (device->deviceId == deviceId)
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(waitFor([] { return RealTime::sharedInstance().isConnected(); }));

    // The demo's threads land in the local store, box by box.
    EXPECT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->splitView()->isVisible());
    delegate.mainWindowController->window()->resize(1000, 700);
    run(100ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("demo-main-window"));

    // An archive made elsewhere comes back to the program as history.
    const std::optional<Thread> inboxThread = []() -> std::optional<Thread> {
        const std::vector<Thread> stored = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
        return stored.empty() ? std::nullopt : std::optional(stored.front());
    }();
    ASSERT_TRUE(inboxThread);
    // What the history sync hands on from now, recorded on its way to the stores.
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    const BatchRequest archive { HTTPMethod::patch, "/v2/threads/" + API::pathSegment(inboxThread->id),
        QJsonObject { { "box", "archive" } } };
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(
        HTTPMethod::post, QStringLiteral("v2/batch"), QJsonObject { { "requests", QJsonArray { archive.json() } } }));
    ASSERT_TRUE(answer.waitForEnd());
    // The realtime notice is debounced 0.1 s on the history queue's virtual
    // time; the clock moves only to such steps, never while the history
    // request is out.
    ASSERT_TRUE(settle(clock, [&] { return pages->archived(inboxThread->id); }, 100ms, {}));
    if (pages->stores()) {
        EXPECT_TRUE(waitFor([&] {
            const std::optional<Thread> stored = ThreadStore::instance().fetchThread(inboxThread->id);
            return stored && stored->box == Box::archive;
        }));
    }
    EXPECT_TRUE(waitFor([&] { return delegate.mainWindowController->window()->isVisible(); }));
}

TEST_F(EndToEndTest, TheThreadPaneListsTheInboxOpensAClickedThreadAndPagesOn)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    ASSERT_TRUE(list);
    // The first page is in, ending with the row that loads the next.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() > 1 && (*list)[list->count() - 1].kind() == ThreadsDataSourceItem::Kind::loadMore;
    }));
    delegate.mainWindowController->window()->resize(1000, 700);
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    auto *first = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->thread());
    EXPECT_EQ(first->thread()->id, (*list)[0].threadValue()->id);
    EXPECT_FALSE(first->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-inbox"));

    // A click opens the thread, the pane's adaptor its sender.
    std::vector<std::pair<QString, const QObject *>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
            opened.emplace_back(selected->thread.id, selected->sender);
    });
    click(table->viewport(), table->rectOfRow(1).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (*list)[1].threadValue()->id);
    EXPECT_EQ(opened[0].second, static_cast<const QObject *>(pane->dataSourceDelegate().get()));
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });

    // Scrolled to the end, the load-more row pages on: the spinner turns
    // and the inbox's paging record moves past the page asked for.
    const auto record
        = [] { return APIQueryStore::instance().fetch(ThreadStore::queryId(MailBox(MailBox::Kind::inbox))); };
    const std::optional<APIQuery> before = record();
    ASSERT_TRUE(before && before->from);
    const int last = table->numberOfRows() - 1;
    table->scrollRowToVisible(last);
    run(100ms);
    auto *more = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(more);
    const QRect rect = table->rectOfRow(last).translated(0, -table->verticalScrollBar()->value());
    click(table->viewport(), rect.center());
    EXPECT_TRUE(more->activityIndicator()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        const std::optional<APIQuery> now = record();
        return now && now->from && *now->from < *before->from;
    }));
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    watching.dispose();
}

TEST_F(EndToEndTest, TheBarSaysChangesAreNotBeingSavedWhileTheStoreFileRefusesThem)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *windowController = dynamic_cast<WindowController *>(delegate.mainWindowController.get());
    ASSERT_TRUE(windowController);
    NotificationViewController *bar = windowController->notificationViewController();
    delegate.mainWindowController->window()->resize(1000, 700);
    run(400ms);
    ASSERT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread &thread = inbox.front();
    const QString notSaved = QStringLiteral("Changes are not being saved");
    // The commit queue's first pass, begun at the start, is let end: a pass
    // falling due below would send the held change and save it itself, and
    // then the notice could go before the next change reached the file.
    ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
        durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));

    // The user stars a thread while the store file refuses it.
    Commit starred;
    Commit unstarred;
    {
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Error: "));
        ASSERT_TRUE(storeFileRefusesCommits(true));
        starred = MailDispatcher::sharedInstance().handleStar(thread, true);
        ASSERT_TRUE(waitFor([&] { return bar->isShowingNotice(); }));
        run(400ms);
        EXPECT_EQ(bar->notificationText(), notSaved);
        EXPECT_EQ(bar->view()->height(), int(NotificationViewController::shownHeight));
        EXPECT_FALSE(storedCommitIds().contains(starred.id)) << "the store file took the change";
        saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("store-writes-failing"));

        // Once the file takes writes again, the next change brings the held
        // one with it and the notice goes.
        ASSERT_TRUE(storeFileRefusesCommits(false));
        unstarred = MailDispatcher::sharedInstance().handleStar(thread, false);
        ASSERT_TRUE(waitFor([&] { return !bar->isShowingNotice(); })) << bar->notificationText().toStdString();
    }
    const QStringList stored = storedCommitIds();
    EXPECT_TRUE(stored.contains(starred.id)) << stored.join(", ").toStdString();
    EXPECT_TRUE(stored.contains(unstarred.id)) << stored.join(", ").toStdString();
    run(400ms);
    EXPECT_EQ(bar->view()->height(), int(NotificationViewController::hiddenHeight));
}

TEST_F(EndToEndTest, TheSplitViewTakesTheKeyAndTheDragAndAReopenedWindowKeepsTheWidths)
{
    // The window as big as a desktop's, from the frame a last quit saved.
    {
        QWidget frame;
        frame.setGeometry(0, 0, 1400, 800);
        WindowFrames::save(&frame, app::oldFrameName);
    }
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    QWidget *window = delegate.mainWindowController->window();
    run(200ms);
    EXPECT_EQ(window->width(), 1400);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    SplitView *split = main->splitView();
    ASSERT_EQ(split->count(), 5);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    saveScreenshot(window, QStringLiteral("main-window-split-view"));

    // The contact-sidebar key, as typed: hidden, then back.
    const auto toggleKey = [&] {
        QWidget *focus = window->focusWidget() ? window->focusWidget() : split;
        pressKey(focus, Key::backSlash, { KeyModifier::command });
        run(400ms);
    };
    toggleKey();
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(main->threadDetailViewController()->contactButton()->isVisible());
    toggleKey();
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));

    // The left divider dragged to 60 collapses the sidebar.
    QSplitterHandle *handle = split->handle(1);
    const QPoint grab(SplitView::grabMargin, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    const QPoint to(60 - handle->geometry().x(), grab.y());
    QTest::mouseMove(handle, to);
    run(50ms);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::collapsed);
    EXPECT_EQ(split->position(0), 78);
    run(600ms); // the menu follows the bus half a second later
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Expand Left Sidebar"));
    saveScreenshot(window, QStringLiteral("main-window-sidebar-collapsed"));

    // The menu's Preferences take the whole window, and give it back.
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::leftSideBarPane));
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));

    // The menu expands it again; the thread list is given a width of its own.
    delegate.collapseLeftSideBarMenuItemSelected();
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::expanded);
    split->setPosition(0, 240);
    QSplitterHandle *threads = split->handle(2);
    QTest::mousePress(threads, Qt::LeftButton, {}, grab);
    const QPoint wider(760 - threads->geometry().x(), grab.y());
    QTest::mouseMove(threads, wider);
    QTest::mouseRelease(threads, Qt::LeftButton, {}, wider);
    run(50ms);
    ASSERT_EQ(split->position(1), 760);
    dragLeftTo(split, 240);
    ASSERT_EQ(split->position(0), 240);

    // A new main window in the same home, as the next launch makes it: the
    // frame saved as a quit saves it.
    WindowFrames::save(window, app::oldFrameName);
    window->close();
    delegate.windowController.reset();
    delegate.mainWindowController.reset();
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    run(200ms);
    auto *again = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(again);
    ASSERT_NE(again, main);
    EXPECT_EQ(again->splitView()->position(0), 240);
    EXPECT_EQ(again->splitView()->position(1), 760);
}

// The run command's script, offscreen, in a demo home of the test's own.
class StartDemoTest : public ::testing::Test {
protected:
    QProcessEnvironment environment(const QString &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("ORVANTA_")))
                env.remove(key);
        }
        env.insert(QStringLiteral("ORVANTA_DEMO_HOME"), home);
        env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral(ORVANTA_PROGRAM));
        env.insert(QStringLiteral("ORVANTA_LOCAL_SERVICE_PROGRAM"), QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QTemporaryDir folder;
};

TEST_F(StartDemoTest, SigtermEndsTheProgramAndTheServiceCleanly)
{
    const QString home = folder.filePath(QStringLiteral("demo home"));
    QProcess script;
    script.setProcessEnvironment(environment(home));
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForStarted());
    // The program has configured its store in the demo home.
    const QString store = home + QStringLiteral("/data/Orvanta/orvanta.sqlite");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(store) || script.state() == QProcess::NotRunning; }))
        << script.readAllStandardError().toStdString();
    ASSERT_EQ(script.state(), QProcess::Running) << script.readAllStandardError().toStdString();

    script.terminate();
    ASSERT_TRUE(script.waitForFinished(60000));
    const QString errors = QString::fromUtf8(script.readAllStandardError());
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Orvanta ended with status 0"))) << errors.toStdString();
    const QRegularExpressionMatch stopped
        = QRegularExpression(QStringLiteral("local service \\(pid (\\d+)\\) stopped with status 0")).match(errors);
    ASSERT_TRUE(stopped.hasMatch()) << errors.toStdString();
    EXPECT_NE(::kill(stopped.captured(1).toInt(), 0), 0); // gone
}

TEST_F(StartDemoTest, RefusesADemoHomeItCannotSafelyEmpty)
{
    for (const QString &home : { QString(), QStringLiteral("/"), QStringLiteral("//") }) {
        SCOPED_TRACE(home.toStdString());
        QProcess script;
        script.setProcessEnvironment(environment(home));
        script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
        ASSERT_TRUE(script.waitForFinished(30000));
        EXPECT_EQ(script.exitCode(), 2);
        EXPECT_TRUE(script.readAllStandardError().contains("refusing"));
    }
    EXPECT_TRUE(QDir(QStringLiteral("/")).exists(QStringLiteral("etc"))); // nothing emptied
}

} // namespace
} // namespace orvanta::test
