#include "ThreadList/ThreadsDataSource.h"
#include "apps/AppsViewController.h"
#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "compose/DraftRecipientsView.h"
#include "compose/TemplateChooserViewController.h"
#include "contacts/ContactsViewController.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/MenuViewController.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "controls/NotificationTableCellView.h"
#include "controls/PopUpController.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "controls/TextFieldViewController.h"
#include "controls/ThreadActionPresentation.h"
#include "controls/TokenField.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/DockTile.h"
#include "kit/KitTableView.h"
#include "kit/LayoutConstant.h"
#include "kit/LayoutConstraint.h"
#include "kit/MessageBodyPage.h"
#include "kit/NamedImage.h"
#include "kit/OpenLocalFile.h"
#include "kit/Popover.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/PreviewPanel.h"
#include "kit/SegmentedControl.h"
#include "kit/ViewAlpha.h"
#include "mainwindow/ActivityNotificationViewController.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LSBFooterItemTableCellView.h"
#include "mainwindow/LSBFooterViewController.h"
#include "mainwindow/LeftSideBarTableCellView.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/ContactTextField.h"
#include "popovers/GemButton.h"
#include "popovers/HyperlinkViewController.h"
#include "popovers/LaterViewController.h"
#include "popovers/PopoverTableViewController.h"
#include "popovers/SearchViewController.h"
#include "popovers/TextFormatterViewController.h"
#include "popovers/ThreadActionButton.h"
#include "popovers/TooltipViewController.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessagePreviewTableCellViewDelegate.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"
#include "reading/ThreadDetailViewController.h"
#include "rows/RowTextField.h"
#include "rows/ThreadTableCellView.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/LSBMenuViewController.h"
#include "shell/NotificationViewController.h"
#include "shell/OSXCoreConfiguration.h"
#include "shell/WindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/AppPasswordViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/OnboardingViewController.h"
#include "signin/SignUpViewController.h"
#include "signin/TitleViewController.h"
#include "signin/WebViewController.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Activity/ActivityStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/BatchRequest.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/ICalendarFolderBackend.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactSync.h"
#include "Contacts/ContactsDataSource.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftStore.h"
#include "Drafts/ReplyRecipients.h"
#include "History/History.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/StringHelpers.h"
#include "Tabs/TabsDataSource.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/List.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/DemoArrival.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/NotificationServer.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <unistd.h>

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
    // Whether a record named the id as new, updated or deleted (change).
    bool recorded(const QString &change, const QString &id) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            const QStringList &ids
                = change == "new" ? record.new_ : (change == "updated" ? record.updated : record.deleted);
            if (ids.contains(id))
                return true;
        }
        return false;
    }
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
        service.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM),
            QStringList { "--port", "0", "--ready-file", ready } + serviceArguments);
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
        EXPECT_TRUE(syncsAtRest());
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
    // What the service holds of a thread, as the user's session reads it;
    // empty when it has none or the read fails.
    static QJsonObject serviceThread(const QString &id)
    {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v2/threads/") + API::pathSegment(id), {}));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonObject();
        return answer.values().front()->toObject();
    }
    static QString serviceBox(const QString &id) { return serviceThread(id).value(QStringLiteral("box")).toString(); }
    // The first thread of an account's inbox, as the service lists it page by
    // page, that is wanted.
    static std::optional<Thread> serviceInboxThread(
        const QString &account, const std::function<bool(const Thread &)> &wanted)
    {
        std::optional<QString> from;
        for (int page = 0; page < 10; ++page) {
            QJsonObject query { { "box", "inbox" }, { "account", account } };
            if (from)
                query.insert("from", *from);
            Outcome<std::optional<QJsonValue>> answer;
            answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v2/threads"), query));
            if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
                return std::nullopt;
            const QJsonArray threads = answer.values().front()->toArray();
            if (threads.isEmpty())
                return std::nullopt;
            for (const QJsonValue &json : threads) {
                const Thread thread(json.toObject());
                if (wanted(thread))
                    return thread;
                from = json.toObject().value("sort").toString();
            }
        }
        return std::nullopt;
    }
    static std::optional<Thread> serviceInboxThread(const QString &account, const QString &id)
    {
        return serviceInboxThread(account, [&](const Thread &thread) { return thread.id == id; });
    }
    // Lets the thread store's pass, the history sync, the commit queue and
    // the contact syncs end.
    bool syncsAtRest()
    {
        return settle(clock,
            [] {
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing()
                    && !CommitSync::instance().isRunning() && !ContactSync::instance().isFullSyncing()
                    && !ContactGroupSync::instance().isFullSyncing();
            },
            durationFromSeconds(CommitSync::passDelay), { Queue::History, Queue::Sync, Queue::Commit, Queue::Contact });
    }
    // A tab of the sidebar clicked as a user would, once the sidebar lists it.
    void clickSidebarTab(BaseViewController *main, const Tab &tab)
    {
        LeftSideBarViewController *left = main->leftSideBarViewController();
        ASSERT_TRUE(left && left->dataSource());
        TableView *sidebar = left->tableView();
        int row = -1;
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            row = int(left->dataSource()->position(tab.identifier()).value_or(-1));
            return row >= 0 && row < sidebar->numberOfRows();
        }));
        sidebar->scrollRowToVisible(row);
        click(sidebar->viewport(),
            sidebar->rectOfRow(row).translated(0, -sidebar->verticalScrollBar()->value()).center());
    }
    // Signed in by typing, the demo's inbox stored, the window at this size:
    // the main window's content.
    void openMainWindow(QSize size, BaseViewController *&main)
    {
        ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
        ASSERT_TRUE(inboxStored());
        delegate.mainWindowController->window()->resize(size);
        run(200ms);
        main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
        ASSERT_TRUE(main);
    }
    // A click on the thread list's row, then the reading pane until it shows
    // that thread's rows.
    void openThreadInPane(BaseViewController *main, int row)
    {
        ASSERT_GE(row, 0);
        ThreadsViewController *threads = main->threadsViewController();
        ThreadsTableView *list = threads->tableView();
        ThreadDetailViewController *pane = main->threadDetailViewController();
        const QString id = (*threads->threadsDataSource())[row].threadValue()->id;
        list->scrollRowToVisible(row);
        run(50ms);
        click(list->viewport(), list->rectOfRow(row).translated(0, -list->verticalScrollBar()->value()).center());
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            return pane->thread() && pane->thread()->id == id && pane->tableView()->numberOfRows() > 0;
        })) << id.toStdString();
    }
    // The first listed Google thread that passes and has no stored draft;
    // -1 when none.
    static int replyableRow(BaseViewController *main, const std::function<bool(const Thread &)> &wanted)
    {
        ThreadsViewController *threads = main->threadsViewController();
        const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
        for (qint64 row = 0; listed && row < listed->count() && row < threads->tableView()->numberOfRows(); ++row) {
            const std::optional<Thread> &thread = (*listed)[row].threadValue();
            if (!thread || thread->accountId != QLatin1String("google") || !wanted(*thread))
                continue;
            Outcome<std::optional<Draft>> stored;
            stored.subscribe(
                DraftStore::sharedInstance().fetch(thread->id, { DraftStatus::Draft, DraftStatus::Failed }));
            if (stored.waitForEnd() && !stored.values().empty() && !stored.values().front())
                return int(row);
        }
        return -1;
    }
    // One of the reading pane's last message's own buttons, as the user
    // points at the message and clicks.
    void clickInPaneLastRow(ThreadDetailViewController *pane, Button *(MessageTableCellView::*button)() const)
    {
        KitTableView *table = pane->tableView();
        const int last = int(pane->messages.size()) - 1;
        table->scrollRowToVisible(last);
        run(200ms);
        auto *cell = dynamic_cast<MessageTableCellView *>(table->viewAt(0, last));
        ASSERT_TRUE(cell);
        // Its actions show while the pointer is over it.
        enter(cell);
        run(100ms);
        Button *pressed = (cell->*button)();
        ASSERT_TRUE(pressed && pressed->isVisible());
        click(pressed);
    }
    // Whether every full row of the reading pane has its body loaded and
    // measured, on the virtual clock.
    bool paneBodiesMeasured(ThreadDetailViewController *pane)
    {
        KitTableView *table = pane->tableView();
        return waitFor([&] {
            clock.advance(20ms);
            for (int row = 0; row < table->numberOfRows(); ++row) {
                auto *cell = dynamic_cast<MessageTableCellView *>(table->viewAt(0, row));
                if (cell && (!cell->bodyLoaded() || !cell->message()->bodyContentHeight))
                    return false;
            }
            return true;
        });
    }
    // The pointer away from every cell of the reading pane, then the bodies'
    // web views given the real time their renderer needs to paint their
    // measured sizes: painted once two looks a moment apart agree.
    void pointerAwayFromPane(QWidget *window, ThreadDetailViewController *pane)
    {
        KitTableView *table = pane->tableView();
        QCursor::setPos(window->mapToGlobal(QPoint(-40, -40)));
        for (int row = 0; row < table->numberOfRows(); ++row) {
            if (auto *cell = dynamic_cast<MessageTableCellView *>(table->viewAt(0, row)))
                leave(cell);
        }
        run(400ms);
        QImage shown = pane->view()->grab().toImage();
        QElapsedTimer painting;
        painting.start();
        int agreeing = 0;
        while (agreeing < 2 && painting.elapsed() < 5000) {
            QElapsedTimer moment;
            moment.start();
            waitFor([&] { return moment.elapsed() >= 250; });
            const QImage now = pane->view()->grab().toImage();
            agreeing = now == shown ? agreeing + 1 : 0;
            shown = now;
        }
    }
    // What a script evaluates to in a page's own world, once it answered.
    QVariant pageValue(QWebEngineView *view, const QString &script)
    {
        return test::pageValue(view->page(), script, QWebEngineScript::ApplicationWorld, [this] { run(20ms); });
    }
    // The composer in the pane's last compose row, once its page reported.
    ComposeDraftView *paneComposer(ThreadDetailViewController *pane)
    {
        KitTableView *table = pane->tableView();
        ComposeDraftView *found = nullptr;
        if (!waitFor([&] {
                run(50ms);
                found = nullptr;
                for (int row = table->numberOfRows() - 1; row >= 0 && !found; --row) {
                    if (auto *cell = dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, row)))
                        found = cell->composeDraftView();
                }
                return found && found->draft() && found->webView() && found->pageReport().content;
            }))
            return nullptr;
        return found;
    }
    // Reply in the last row of the first replyable thread that passes, opened
    // in the pane: the pane's composer once its page reported, else null.
    ComposeDraftView *replyInPane(
        BaseViewController *main, ThreadDetailViewController *pane, const std::function<bool(const Thread &)> &wanted)
    {
        openThreadInPane(main, replyableRow(main, wanted));
        if (HasFatalFailure())
            return nullptr;
        run(400ms);
        clickInPaneLastRow(pane, &MessageTableCellView::replyButton);
        if (HasFatalFailure())
            return nullptr;
        return paneComposer(pane);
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
    // Further arguments of the local service, set before SetUp.
    QStringList serviceArguments;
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

// After sign-in the first syncs bring the demo's contacts and groups into
// the local store under the keys the library computes; no screen shows them yet.
TEST_F(EndToEndTest, TheFirstSyncsStoreTheDemosContactsAndGroups)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    const auto storedOf = [](ContactType type) {
        std::vector<Contact> found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query {
                 .entity = Contact::entityName(), .parameters = QueryParameters { { "type", rawValue(type) } } }))
            found.push_back(contact);
        return found;
    };
    const auto groups
        = [] { return Cache::sharedInstance().fetchAll<ContactGroup>(Query { .entity = ContactGroup::entityName() }); };
    // Each start comes within 3 s of the sign-in's sync.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return storedOf(ContactType::personal).size() == 60 && groups().size() == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);

    const std::vector<Contact> personal = storedOf(ContactType::personal);
    std::map<QString, Contact> computed;
    for (const Contact &contact : storedOf(ContactType::computed))
        computed.emplace(contact.email, contact);
    int grouped = 0;
    std::optional<Contact> withoutPicture;
    for (const Contact &contact : personal) {
        SCOPED_TRACE(contact.email.toStdString());
        EXPECT_EQ(contact.id, contact.idHash(ContactType::personal)) << "the service's key is the library's";
        EXPECT_FALSE(contact.givenName.isEmpty());
        EXPECT_EQ(contact.fullName, contact.givenName + " " + contact.familyName.value_or(QString()));
        EXPECT_FALSE(contact.phoneNumbers.isEmpty());
        for (const QString &group : contact.groups)
            EXPECT_TRUE(QStringList({ "g1", "g2", "g3", "g4" }).contains(group));
        grouped += contact.groups.isEmpty() ? 0 : 1;
        ASSERT_TRUE(contact.photoUrl);
        if (contact.photoUrl->contains("/v1/avatars/initials/") && !withoutPicture)
            withoutPicture = contact;
        const auto found = computed.find(contact.email);
        ASSERT_NE(found, computed.end()) << "each address has its computed record";
        EXPECT_EQ(found->second.id, contact.id);
        EXPECT_TRUE(found->second.patchLevel.contains(ContactPatchLevel::personal));
    }
    EXPECT_GT(grouped, 0);
    QStringList names;
    for (const ContactGroup &group : groups())
        names << group.name;
    names.sort();
    EXPECT_EQ(names, QStringList({ "Board", "Customers", "Friends", "Suppliers" }));

    // The initials address of a contact without a picture loads from the service.
    ASSERT_TRUE(withoutPicture);
    EXPECT_TRUE(withoutPicture->photoUrl->startsWith(qEnvironmentVariable("ORVANTA_SERVICE_URL")));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(*withoutPicture->photoUrl))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png");
    EXPECT_TRUE(reply->readAll().startsWith("\x89PNG"));
}

// The group and note stores write through the service as the contacts page
// and the contact sidebar will: the service's listings and its history show
// each change. No screen shows groups or notes yet.
TEST_F(EndToEndTest, GroupsAndNotesAreWrittenThroughTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactGroupStore &groups = ContactGroupStore::instance();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return groups.count() == 4 && !ContactGroupSync::instance().isFullSyncing();
    }));
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    const auto listed = [](const QString &path) {
        Outcome<std::vector<QJsonObject>> listing;
        listing.subscribe(
            API::create()->request(HTTPMethod::get, path, std::nullopt).map([](const std::optional<QJsonValue> &value) {
                std::vector<QJsonObject> records;
                for (const QJsonValue &record : value.value_or(QJsonValue()).toArray())
                    records.push_back(record.toObject());
                return records;
            }));
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        for (const QJsonObject &record : listing.values().empty() ? std::vector<QJsonObject>() : listing.values()[0])
            byId[record.value("id").toString()] = record;
        return byId;
    };
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };

    Outcome<ContactGroup> created;
    created.subscribe(groups.save(ContactGroup(QStringLiteral("Partners"))));
    ASSERT_TRUE(finished(created));
    ContactGroup group = created.values().at(0);
    ASSERT_FALSE(group.id.isEmpty());
    group.name = QStringLiteral("Key partners");
    Outcome<ContactGroup> renamed;
    renamed.subscribe(groups.save(group));
    ASSERT_TRUE(finished(renamed));
    drain(Queue::Sync);
    EXPECT_EQ(groups.fetch(group.id)->name, "Key partners");
    EXPECT_EQ(groups.search("key PART").size(), 1u);
    EXPECT_EQ(listed("v1/contactGroups")[group.id].value("name").toString(), "Key partners");

    Outcome<Empty> groupDeleted;
    groupDeleted.subscribe(groups.delete_(group.id));
    ASSERT_TRUE(finished(groupDeleted));
    drain(Queue::Sync);
    EXPECT_FALSE(groups.fetch(group.id));
    EXPECT_FALSE(listed("v1/contactGroups").count(group.id));
    EXPECT_EQ(listed("v1/contactGroups").size(), 4u);

    ContactNoteStore &notes = ContactNoteStore::instance();
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    Outcome<ContactNote> saved;
    saved.subscribe(notes.save(ContactNote(QStringLiteral("<p>Lunch on Friday</p>"), kira, ContactType::personal)));
    ASSERT_TRUE(finished(saved));
    const ContactNote note = saved.values().at(0);
    EXPECT_EQ(note.contact, kira.idHash(ContactType::personal));
    bool fetched = false;
    for (const ContactNote &stored : notes.fetch(kira))
        fetched = fetched || stored.id == note.id;
    EXPECT_TRUE(fetched) << "the contact's notes hold it";
    const QJsonObject servedNote = listed("v1/contactNotes")[note.id];
    EXPECT_EQ(servedNote.value("body").toString(), "<p>Lunch on Friday</p>");
    EXPECT_EQ(servedNote.value("contact").toString(), note.contact);
    EXPECT_EQ(servedNote.value("user").toString(), "demo-user");

    Outcome<Empty> noteDeleted;
    noteDeleted.subscribe(notes.delete_(note.id));
    ASSERT_TRUE(finished(noteDeleted));
    EXPECT_FALSE(notes.fetch(note.id));
    EXPECT_FALSE(listed("v1/contactNotes").count(note.id));

    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            return pages->recorded("new", group.id) && pages->recorded("updated", group.id)
                && pages->recorded("deleted", group.id) && pages->recorded("new", note.id)
                && pages->recorded("deleted", note.id);
        },
        100ms, {}));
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
    QStringList firstPage;
    for (const ThreadsDataSourceItem &item : *list) {
        if (item.threadValue())
            firstPage << item.threadValue()->id;
    }
    ASSERT_EQ(firstPage.size(), last);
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
    // The list grows by the next page, older than the first, under it; the
    // inbox holds more, so the load-more row stays last.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() == qint64(firstPage.size() + ThreadStore::FetchLimit + 1);
    })) << list->count();
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    for (qint64 row = 0; row < list->count() - 1; ++row) {
        const std::optional<Thread> &thread = (*list)[row].threadValue();
        ASSERT_TRUE(thread) << row;
        if (row < firstPage.size())
            EXPECT_EQ(thread->id, firstPage[row]) << row;
        else
            EXPECT_LT(thread->sortDate, *before->from) << row;
    }
    EXPECT_EQ((*list)[list->count() - 1].kind(), ThreadsDataSourceItem::Kind::loadMore);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    table->scrollRowToVisible(last);
    run(100ms);
    auto *paged = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(paged);
    ASSERT_TRUE(paged->thread());
    EXPECT_EQ(paged->thread()->id, (*list)[last].threadValue()->id);
    EXPECT_FALSE(paged->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-next-page"));
    watching.dispose();
}

// The thread list's header after sign-in: all inboxes with their rows, a
// search typed with its contact suggestions, its results, Escape back to the
// tab, and another tab chosen in the sidebar.
TEST_F(EndToEndTest, TheThreadListSearchesAsTypedAndFollowsTheSidebar)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > ThreadStore::FetchLimit / 2 && table->numberOfRows() == int(pane->count());
    }));
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(pane->filterButton()->text(), QStringLiteral("ALL"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::inbox));
    saveScreenshot(window, QStringLiteral("thread-list-inbox"));

    // The demo's contacts are stored by the first contact sync.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return !ContactStore::instance().fetch(QStringLiteral("kira"), std::nullopt).empty();
    }));
    ASSERT_TRUE(pane->popover());
    click(pane->searchField());
    for (const QChar c : QStringLiteral("kira")) {
        type(pane->searchField(), QString(c));
        run(50ms);
    }
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    ASSERT_TRUE(pane->popover()->isShown());
    auto *suggestions = dynamic_cast<SearchViewController *>(pane->popover()->contentViewController());
    ASSERT_TRUE(suggestions);
    QStringList offered;
    for (const SuggestedContact &contact : suggestions->contacts())
        offered << contact.email;
    EXPECT_TRUE(offered.contains(QStringLiteral("kira.novak@tailspin.invalid"))) << offered.join(' ').toStdString();
    EXPECT_EQ(suggestions->tableView()->selectedRowIndexes(), std::set<int> { SearchViewController::queryRow });
    saveScreenshot(window, QStringLiteral("thread-list-search-suggestions"));

    // Return takes the query row: the list shows what the search finds.
    pressKey(pane->searchField(), Key::return_);
    run(400ms);
    EXPECT_FALSE(pane->popover()->isShown());
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::search);
    EXPECT_EQ(pane->currentMode().query, QStringLiteral("kira"));
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return pane->count() > 0 && table->numberOfRows() == int(pane->count());
    }));
    // The service's results come 0.5 s after the text, as realtime frames.
    run(2000ms);
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return table->numberOfRows() == int(pane->count());
    }));
    for (qint64 row = 0; row < pane->count(); ++row) {
        const ThreadsDataSourceItem item = pane->item(row);
        const std::optional<Thread> &thread = item.threadValue();
        ASSERT_TRUE(thread) << row;
        bool mentionsKira = thread->subject.contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        for (const Thread::Message &message : thread->messages)
            mentionsKira = mentionsKira
                || (QStringList { message.from, message.snippet } + message.to + message.cc)
                       .join(' ')
                       .contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        EXPECT_TRUE(mentionsKira) << thread->id.toStdString();
    }
    saveScreenshot(window, QStringLiteral("thread-list-search-results"));

    // Escape in the field goes back to the sidebar's tab.
    click(pane->searchField());
    pressKey(pane->searchField(), Key::escape);
    run(400ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::mail);
    EXPECT_TRUE(table->hasFocus());

    // A click on the sidebar's Archive tab.
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    TableView *sidebar = left->tableView();
    int archive = -1;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        archive = int(tabs->position(Tab::archive().identifier()).value_or(-1));
        return archive >= 0 && archive < sidebar->numberOfRows();
    }));
    click(sidebar->viewport(), sidebar->rectOfRow(archive).center());
    run(300ms);
    EXPECT_EQ(left->lastSelectedTab(), Tab::archive());
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::archive));
}

// After the first syncs the contact store answers lookups as the recipient
// fields and thread rows will, and writes contacts and their groups through
// the service. No screen of its own yet.
TEST_F(EndToEndTest, TheContactStoreFindsMergesAndWritesContacts)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactStore &store = ContactStore::instance();
    const auto kinds = [](const QString &email) {
        QStringList found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(
                 Query { .entity = Contact::entityName(), .parameters = QueryParameters { { "email", email } } }))
            found << rawValue(contact.type);
        found.sort();
        return found;
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.fetch(ContactType::personal).size() == 60 && ContactGroupStore::instance().count() == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();

    const std::vector<Contact> found = store.fetch(QStringLiteral("kir"), std::nullopt);
    QList<Contact> kiras;
    for (const Contact &contact : found) {
        EXPECT_EQ(contact.type, ContactType::computed);
        if (contact.email == "kira.novak@tailspin.invalid")
            kiras << contact;
    }
    ASSERT_EQ(kiras.size(), 1);
    EXPECT_EQ(kiras[0].fullName, "Kira Novak");
    ASSERT_TRUE(kiras[0].photoUrl);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> picture(network.get(QNetworkRequest(QUrl(*kiras[0].photoUrl))));
    ASSERT_TRUE(waitFor([&] { return picture->isFinished(); }));
    EXPECT_EQ(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(picture->readAll().startsWith("\x89PNG"));

    const QString zoe = QStringLiteral("zoe.unknown@example.invalid");
    const Contact sender = store.computed(QStringLiteral("Zoe Unknown <Zoe.Unknown@example.invalid>"));
    EXPECT_EQ(sender.email, zoe);
    EXPECT_EQ(kinds(zoe), QStringList({ "computed", "generated" }));

    const auto listed = [] {
        Outcome<std::optional<QJsonValue>> listing;
        listing.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v2/contacts"), std::nullopt));
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        if (!listing.values().empty()) {
            for (const QJsonValue &record : listing.values()[0].value_or(QJsonValue()).toArray())
                byId[record.toObject().value("id").toString()] = record.toObject();
        }
        return byId;
    };
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };
    const QString key = sender.idHash(ContactType::personal);

    Outcome<Contact> upserted;
    upserted.subscribe(store.upsert(sender));
    ASSERT_TRUE(finished(upserted));
    EXPECT_EQ(upserted.values().at(0).id, key);
    EXPECT_TRUE(listed().count(key));

    const std::optional<ContactGroup> customers = ContactGroupStore::instance().fetch(QStringLiteral("g1"));
    ASSERT_TRUE(customers);
    Outcome<Contact> added;
    added.subscribe(store.addGroup(upserted.values().at(0), *customers));
    ASSERT_TRUE(finished(added));
    EXPECT_EQ(listed()[key].value("groups").toArray(), QJsonArray { "g1" });

    // The history brings the personal record, which the deletion removes.
    ASSERT_TRUE(settle(clock, [&] { return !pages->stores() || kinds(zoe).contains("personal"); }, 100ms, {}));
    ASSERT_TRUE(pages->stores());
    Outcome<Empty> deleted;
    deleted.subscribe(store.delete_(QList<Contact> { sender }));
    ASSERT_TRUE(finished(deleted));
    EXPECT_FALSE(listed().count(key));
    EXPECT_FALSE(kinds(zoe).contains("personal"));
    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            return pages->recorded("new", key) && pages->recorded("updated", key) && pages->recorded("deleted", key);
        },
        100ms, {}));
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

// The mailboxes the service holds for the signed-in user, as it answers "v1/me".
QJsonArray serviceAccounts()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt));
    if (!answer.waitForEnd() || answer.values().empty() || !answer.values().front())
        return {};
    return answer.values().front()->toObject().value(QLatin1String("accounts")).toArray();
}

QJsonObject serviceAccount(const QString &email)
{
    for (const QJsonValue &account : serviceAccounts()) {
        if (account.toObject().value(QLatin1String("email")).toString() == email)
            return account.toObject();
    }
    return {};
}

TEST_F(EndToEndTest, MailboxesAreConnectedFromTheAddAccountMenu)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    const auto mainWindowShown = [&] {
        return delegate.mainWindowController->window()->isVisible()
            && !(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    };
    const auto openChooser = [&]() -> AddAccountViewController * {
        delegate.addAccountMenuItem->trigger();
        LoginWindowController *login = delegate.loginWindowController.get();
        if (!login || !login->window()->isVisible())
            return nullptr;
        showActive(login->window());
        run(400ms);
        return dynamic_cast<AddAccountViewController *>(login->shownScreen());
    };
    const auto chooseRow = [&](AddAccountViewController *chooser, MailProviderType provider) {
        const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), provider);
        const int row = int(found - chooser->providers.begin());
        KitTableView *table = chooser->tableView();
        table->scrollRowToVisible(row);
        click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
        run(600ms);
    };

    // iCloud: the prompt's Continue, then the address and the app password.
    AddAccountViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->titleLabel()->text(), QStringLiteral("Add an Account"));
    saveScreenshot(delegate.loginWindowController->window(), QStringLiteral("provider-chooser"));
    chooseRow(chooser, MailProviderType::icloud);
    LoginWindowController *login = delegate.loginWindowController.get();
    auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(icloud);
    PopoverWindowController *prompt = AppPasswordViewController::popover();
    ASSERT_TRUE(prompt && prompt->isShown());
    click(static_cast<AppPasswordViewController *>(prompt->contentViewController())->continueButton());
    run(300ms);
    EXPECT_FALSE(prompt->isShown());
    showActive(login->window());
    const QString icloudAddress = QStringLiteral("dana.demo@icloud.com");
    click(icloud->emailTextField());
    type(icloud->emailTextField(), icloudAddress);
    click(icloud->passwordTextField());
    type(icloud->passwordTextField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    saveScreenshot(login->window(), QStringLiteral("password-form-icloud"));
    click(icloud->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(icloudAddress).isEmpty(); }));
    const QJsonObject added = serviceAccount(icloudAddress);
    EXPECT_EQ(added.value(QLatin1String("type")).toString(), QStringLiteral("icloud"));
    EXPECT_FALSE(added.contains(QLatin1String("password")));
    ASSERT_TRUE(waitFor(mainWindowShown));

    // Any IMAP server: an address at a domain the database does not know
    // gets the default preset.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooseRow(chooser, MailProviderType::imap);
    login = delegate.loginWindowController.get();
    auto *step = dynamic_cast<EnterEmailViewController *>(login->contentViewController());
    ASSERT_TRUE(step);
    const QString imapAddress = QStringLiteral("pat@mailhost.invalid");
    type(step->emailTextField(), imapAddress);
    click(step->continueButton());
    run(600ms);
    auto *custom = dynamic_cast<AddCustomIMAPAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->imapHostTextField()->text(), QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(custom->imapPortTextField()->text(), QStringLiteral("993"));
    EXPECT_EQ(custom->smtpHostTextField()->text(), QStringLiteral("smtp.mailhost.invalid"));
    EXPECT_EQ(custom->smtpPortTextField()->text(), QStringLiteral("465"));
    click(custom->passwordTextField());
    type(custom->passwordTextField(), QStringLiteral("account-password"));
    click(custom->imapPasswordTextField());
    type(custom->imapPasswordTextField(), QStringLiteral("imap-password"));
    click(custom->smtpPasswordTextField());
    type(custom->smtpPasswordTextField(), QStringLiteral("smtp-password"));
    saveScreenshot(login->window(), QStringLiteral("custom-imap-form"));
    click(custom->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(imapAddress).isEmpty(); }));
    const QJsonObject imap = serviceAccount(imapAddress);
    EXPECT_EQ(imap.value(QLatin1String("type")).toString(), QStringLiteral("imap"));
    EXPECT_EQ(imap.value(QLatin1String("imap")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(imap.value(QLatin1String("smtp")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("smtp.mailhost.invalid"));
    const QByteArray kept = QJsonDocument(serviceAccounts()).toJson();
    for (const char *secret : { "abcd-efgh-ijkl-mnop", "account-password", "imap-password", "smtp-password" })
        EXPECT_FALSE(kept.contains(secret)) << secret;
    ASSERT_TRUE(waitFor(mainWindowShown));
}

TEST_F(EndToEndTest, AMicrosoftMailboxIsAddedOnTheServicesSignInPage)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    const qsizetype accountsBefore = UserStore::sharedInstance().currentUser()->accounts().size();

    // Add Account, then Outlook in the provider chooser.
    ASSERT_TRUE(delegate.addAccountMenuItem && delegate.addAccountMenuItem->isVisible());
    delegate.addAccountMenuItem->trigger();
    ASSERT_TRUE(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    LoginWindowController *login = delegate.loginWindowController.get();
    showActive(login->window());
    run(400ms);
    auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
    ASSERT_TRUE(chooser);
    const auto outlook = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::outlook);
    ASSERT_NE(outlook, chooser->providers.end());
    const int row = int(outlook - chooser->providers.begin());
    KitTableView *table = chooser->tableView();
    table->scrollRowToVisible(row);
    click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
    ASSERT_TRUE(
        waitFor([&] { return delegate.authWindowController && delegate.authWindowController->window()->isVisible(); }));
    QWidget *authWindow = delegate.authWindowController->window();
    EXPECT_EQ(authWindow->windowTitle(), QStringLiteral("Add Microsoft Account"));
    auto *page = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(page && page->webView());
    QWebEngineView *view = page->webView();
    ASSERT_TRUE(waitFor([&] { return view->title() == QStringLiteral("Sign in with Microsoft"); }));

    // Where the page shows its link, as its own script reports it.
    QPoint link(-1, -1);
    ASSERT_TRUE(waitFor([&] {
        view->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('signin')"
                           ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
                const QVariantList at = value.toList();
                if (at.size() == 2)
                    link = QPoint(int(at[0].toDouble()), int(at[1].toDouble()));
            });
        run(50ms);
        return link.x() > 0;
    }));
    run(300ms);
    saveScreenshot(authWindow, QStringLiteral("web-signin-microsoft"));
    ASSERT_TRUE(view->focusProxy());
    click(view->focusProxy(), link);

    // The callback page's values make the mailbox; the window closes.
    ASSERT_TRUE(waitFor([&] { return !authWindow->isVisible(); }));
    std::shared_ptr<Account> added;
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user || user->accounts().size() != accountsBefore + 1)
            return false;
        added = user->accounts().last();
        return true;
    }));
    EXPECT_EQ(added->type(), AccountType::office365);
    EXPECT_TRUE(added->initialSynced());
    // Its mail, copied from the demo's threads, reaches the local store (its
    // dates need not fall in the inbox's first page).
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return ThreadStore::instance().count(MailBox(MailBox::Kind::inbox, added->id())) > 0;
    }));
}

TEST_F(EndToEndTest, AnArchiveIsReportedOverTheThreadListAndItsUndoReachesTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    UndoPopUpController *toast = main->undoPopUpController();
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->containerView(), main->threadsViewController()->view());

    // The first syncs over: a change they dispatch right after the move
    // would take its report's place, as it does for a user.
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    // The thread list archives its first thread, as its rows will.
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread thread = inbox.front();
    ThreadActionPresentation::perform(ThreadAction::archive, thread);
    run(600ms); // reported after 0.25 s, faded in over 0.2 s
    ASSERT_TRUE(toast->popover()->isShown());
    EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("Moved to Archive"));
    saveScreenshot(window, QStringLiteral("undo-toast-archive"));

    // The move reaches the service; Undo, pressed while the toast shows,
    // brings the thread back to the inbox there.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("archive");
    })) << serviceBox(thread.id).toStdString();
    ASSERT_TRUE(toast->popover()->isShown());
    click(toast->undoButton());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("inbox");
    })) << serviceBox(thread.id).toStdString();
    EXPECT_FALSE(toast->popover()->isShown());

    // A sent message is reported over the reading pane.
    UndoPopUpController *sent = main->threadDetailViewController()->undoPopUpController();
    ASSERT_TRUE(sent);
    auto message = std::make_shared<Message>();
    message->id = QStringLiteral("sent-1");
    message->to = QStringList { QStringLiteral("\"Ann Lee\" <ann@example.invalid>"),
        QStringLiteral("Bob Stone <bob@example.invalid>") };
    message->cancelBy = TimeSource::instance().currentDateTime().addSecs(20);
    StateStore::sharedInstance().emit(StateStoreAction::UndoShow { message });
    run(400ms);
    ASSERT_TRUE(sent->popover()->isShown());
    EXPECT_EQ(sent->messageLabel()->text(), QStringLiteral("Your message to Ann Lee & Bob Stone has been sent!"));
    saveScreenshot(window, QStringLiteral("undo-toast-send"));
    run(20000ms);
    EXPECT_FALSE(sent->popover()->isShown());
}

// What a message cell will be to its read-only strip: a press downloads the
// file through the message store and feeds the tile its progress; once the
// tile is done a press opens the file.
class DownloadingTiles final : public AttachmentCollectionViewItemDelegate {
public:
    explicit DownloadingTiles(bool editable)
        : m_editable(editable)
    {
    }
    ~DownloadingTiles() override { m_downloads.dispose(); }
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *) override
    {
        if (m_editable) {
            removed.push_back(item->attachment());
            return;
        }
        if (item->url()) {
            kit::openLocalFile(item->url()->toLocalFile());
            return;
        }
        const QPointer<AttachmentCollectionViewItem> tile = item;
        m_downloads.add(MessageStore::instance()
                            .fetchWithProgress(item->attachment())
                            .observeOn(Scheduler::main())
                            .subscribe(
                                [tile](const APIDownload &event) {
                                    if (!tile)
                                        return;
                                    if (event.kind() == APIDownload::Kind::progress) {
                                        tile->showDownloadProgress(event.fraction());
                                        return;
                                    }
                                    // Not written: a failure, never an older file.
                                    if (!event.url()) {
                                        tile->showDownloadProgress(std::nullopt);
                                        return;
                                    }
                                    tile->setUrl(event.url());
                                    tile->showDownloadProgress(1.0);
                                },
                                [tile](const Error &) {
                                    if (tile)
                                        tile->showDownloadProgress(std::nullopt);
                                }));
    }
    bool attachmentCollectionViewItemIsEditable() const override { return m_editable; }

    std::vector<std::shared_ptr<Attachment>> removed;

private:
    bool m_editable;
    CompositeDisposable m_downloads;
};

TEST_F(EndToEndTest, AThreadsFilesShowAsTilesAndRowsThatDownloadPreviewAndOpen)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    std::vector<QUrl> opened;
    kit::setLocalFileOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    QString google;
    for (const auto &account : user->accounts()) {
        if (account->type() == AccountType::google)
            google = account->id();
    }
    ASSERT_FALSE(google.isEmpty());

    // The demo's Gmail-style inbox threads with the brief and the plan, as
    // the service lists them page by page.
    const auto withFile = [&](const QString &name) {
        return serviceInboxThread(google, [&](const Thread &thread) {
            for (const ThreadMessage &message : thread.messages) {
                for (const ThreadMessageAttachment &file : message.attachments) {
                    if (file.filename == name)
                        return true;
                }
            }
            return false;
        });
    };
    const auto filesOf = [&](const Thread &thread, const QString &name) {
        Outcome<QList<Message>> messages;
        messages.subscribe(MessageStore::instance().fetch(thread));
        EXPECT_TRUE(messages.waitForEnd());
        QList<std::shared_ptr<Attachment>> files;
        for (const QList<Message> &list : messages.values()) {
            for (const Message &message : list) {
                for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
                    if (attachment->name == name)
                        files.append(attachment);
                }
            }
        }
        return files;
    };
    const std::optional<Thread> briefThread = withFile(QStringLiteral("project-brief.pdf"));
    const std::optional<Thread> planThread = withFile(QStringLiteral("site-plan.png"));
    ASSERT_TRUE(briefThread && planThread);
    const QList<std::shared_ptr<Attachment>> briefs = filesOf(*briefThread, QStringLiteral("project-brief.pdf"));
    const QList<std::shared_ptr<Attachment>> plans = filesOf(*planThread, QStringLiteral("site-plan.png"));
    ASSERT_EQ(briefs.size(), 1);
    ASSERT_EQ(plans.size(), 1);
    const std::shared_ptr<Attachment> brief = briefs.front();
    const std::shared_ptr<Attachment> plan = plans.front();
    // Whatever came with the message goes, so the download is the service's.
    QFile::remove(brief->expectedFilePath());
    QFile::remove(plan->expectedFilePath());

    // A window over the main window, as the reading pane and the contact's
    // files will show them: the read-only strip, the editable one and rows.
    QWidget *mainWindow = delegate.mainWindowController->window();
    QWidget files(mainWindow, Qt::Window);
    files.setWindowTitle(QStringLiteral("Files"));
    auto *column = new QVBoxLayout(&files);
    DownloadingTiles readOnly(false);
    DownloadingTiles editable(true);
    auto *strip = new AttachmentCollectionView(&files);
    strip->setAttachmentCollectionViewItemDelegate(&readOnly);
    strip->setContent({ brief, plan });
    strip->setFixedHeight(50);
    column->addWidget(strip);
    auto *composing = new AttachmentCollectionView(&files);
    composing->setAttachmentCollectionViewItemDelegate(&editable);
    composing->setContent({ brief, plan });
    composing->setFixedHeight(50);
    column->addWidget(composing);
    auto *briefRow = new AttachmentTableCellView(&files);
    briefRow->configure(brief);
    auto *planRow = new AttachmentTableCellView(&files);
    planRow->configure(plan);
    for (AttachmentTableCellView *row : { briefRow, planRow }) {
        row->setFixedHeight(50);
        column->addWidget(row);
    }
    column->addStretch();
    files.resize(560, 300);
    showActive(&files);
    run(200ms);
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->nameTextField()->fullText(), QStringLiteral("project-brief.pdf"));

    // Hovered, the tile says what a click does. The pointer is put there too,
    // as views take hover from it again after a relayout.
    const auto pointAt = [](QWidget *widget) {
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
        enter(widget);
    };
    pointAt(tile->backgroundView());
    run(50ms);
    EXPECT_TRUE(tile->clickToPreviewLabel()->isVisible());
    saveScreenshot(&files, QStringLiteral("attachment-tiles-read-only"));

    // Its button downloads the brief through the local service; the tile
    // offers to open it once the bar is full.
    pointAt(tile->downloadButton());
    click(tile->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return tile->downloadButton()->text() == QLatin1String("Open") && tile->url();
    }));
    EXPECT_EQ(*tile->url(), QUrl::fromLocalFile(brief->expectedFilePath()));
    run(150ms); // the bar's last step
    leave(tile->downloadButton());
    enter(tile->downloadButton());
    EXPECT_EQ(tile->clickToPreviewLabel()->text(), QStringLiteral("Click to Open"));
    QFile stored(brief->expectedFilePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("%PDF-"));
    EXPECT_EQ(stored.size(), brief->fileSize);
    saveScreenshot(&files, QStringLiteral("attachment-tiles-done"));
    click(tile->downloadButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(brief->expectedFilePath()));

    // Its preview shows the brief.
    click(tile->previewButton());
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->content(), kit::PreviewPanel::Content::pdf);
    EXPECT_EQ(panel->pdfDocument()->pageCount(), 1);
    panel->resize(520, 640);
    // The pages render on threads of their own: until the page is drawn.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        const QImage shot = panel->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4)
                dark += qGray(shot.pixel(x, y)) < 128;
        }
        return dark > 20;
    }));
    saveScreenshot(panel, QStringLiteral("attachment-preview-pdf"));
    panel->close();

    // The composer's strip removes rather than downloads.
    auto *removable = dynamic_cast<AttachmentCollectionViewItem *>(composing->itemAt(1));
    ASSERT_TRUE(removable);
    EXPECT_FALSE(removable->previewButton()->isEnabled());
    leave(tile->downloadButton());
    leave(tile->backgroundView());
    pointAt(removable->backgroundView());
    saveScreenshot(&files, QStringLiteral("attachment-tiles-editable"));
    click(removable->downloadButton());
    ASSERT_EQ(editable.removed.size(), 1u);
    EXPECT_EQ(editable.removed[0], plan);

    // A row fetches the plan into Downloads itself and opens it there.
    const QString downloads = CoreManager::sharedConfiguration()->downloadsDirectory();
    const QString saved = QDir(downloads).filePath(QStringLiteral("site-plan.png"));
    EXPECT_FALSE(QFile::exists(saved));
    click(planRow->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return planRow->completedProgressImage()->isVisible() && opened.size() == 2;
    }));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(saved));
    QImage picture(saved);
    EXPECT_EQ(picture.size(), QSize(240, 160));
    EXPECT_FALSE(planRow->progressIndicator()->isVisible());
    run(300ms);
    saveScreenshot(&files, QStringLiteral("attachment-rows"));
    kit::setLocalFileOpener({});
}

// The participants header over the demo's mail to a crowd: a Gmail-style and
// an IMAP-style thread's messages fetched through the message store, the last
// one's header in a window of the reading pane's width, as a message row will
// host it; the sender's picture from the synced contacts. Reaching it by a
// click on a thread comes with the rows that host it.
TEST_F(EndToEndTest, TheParticipantsHeaderShowsADemoCrowdAndOpensACopiedContact)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return ContactStore::instance().fetch(ContactType::personal).size() == 60
            && !ContactSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    delegate.mainWindowController->window()->resize(1000, 700);
    run(300ms);
    const int paneWidth = std::max(320, main->threadDetailViewController()->view()->width());

    // The first thread to a crowd, of each account, in the thread pane's
    // first page of the inbox.
    const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() > 1 && (*list)[list->count() - 1].kind() == ThreadsDataSourceItem::Kind::loadMore;
    }));
    const auto crowdThread = [&](const QString &account) -> std::optional<Thread> {
        for (const ThreadsDataSourceItem &item : *list) {
            const std::optional<Thread> &thread = item.threadValue();
            if (thread && thread->accountId == account && !thread->messages.isEmpty()
                && thread->messages.last().to.size() >= 3)
                return thread;
        }
        return std::nullopt;
    };
    // The thread's last message, read from its mailbox by the message store.
    const auto lastMessage = [&](const Thread &thread) -> std::optional<Message> {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(thread.messages.last()));
        EXPECT_TRUE(fetched.waitForEnd());
        EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
        if (fetched.values().empty() || !fetched.values().front())
            return std::nullopt;
        return fetched.values().front()->message;
    };
    // White, as the message row behind it.
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *header = new MessageParticipantsView;
    layout->addWidget(header);
    layout->addStretch();
    window.resize(paneWidth, MessageParticipantsView::headerHeight + 12);
    showActive(&window);
    const auto settled = [&] {
        return waitFor(
            [&] { return header->avatarLookupsPending() == 0 && ImageLoader::shared().loadsInFlight() == 0; });
    };

    // IMAP-style: the recipients as the mail server has them.
    const std::optional<Thread> imap = crowdThread(QStringLiteral("imap"));
    ASSERT_TRUE(imap);
    const std::optional<Message> imapMessage = lastMessage(*imap);
    ASSERT_TRUE(imapMessage);
    EXPECT_EQ(imapMessage->to.size(), 4);
    EXPECT_EQ(imapMessage->cc.size(), 2);
    header->configure(*imapMessage);
    EXPECT_TRUE(header->toLabel()->text().contains(QStringLiteral(", Me and 4 others")))
        << header->toLabel()->text().toStdString();
    ASSERT_TRUE(settled());

    // Gmail-style, shown collapsed and then with its participants.
    const std::optional<Thread> gmail = crowdThread(QStringLiteral("google"));
    ASSERT_TRUE(gmail);
    const std::optional<Message> message = lastMessage(*gmail);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->cc.size(), 2);
    header->prepareForReuse();
    header->configure(*message);
    header->setRecipientTokens(message->to, message->cc, message->bcc);
    const Contact sender = ContactStore::instance().computed(message->from);
    ASSERT_TRUE(sender.photoUrl);
    EXPECT_TRUE(sender.photoUrl->contains(QStringLiteral("/img/avatar/")))
        << sender.photoUrl->toStdString() << " for " << message->from.toStdString() << ", thread "
        << gmail->id.toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(header->avatarImageView()->imageUrl(), sender.photoUrl);
    EXPECT_NE(header->avatarImageView()->image().toImage(), header->avatarImageView()->placeholderImage().toImage());
    EXPECT_EQ(header->fromLabel()->text(), extractNameFromEmailString(message->from));
    EXPECT_TRUE(header->toLabel()->text().contains(QStringLiteral(", Me and 4 others")));
    run(100ms);
    saveScreenshot(&window, QStringLiteral("participants-header-collapsed"));

    // The host cell's part: its flag follows the disclosure button's clicks.
    QObject::connect(header, &MessageParticipantsView::disclosureClicked, header,
        [header] { header->showParticipants(!header->participantsShown()); });
    click(header->disclosureButton());
    ASSERT_TRUE(header->participantsShown());
    window.resize(paneWidth, header->sizeHint().height() + 12);
    run(100ms);
    EXPECT_TRUE(header->ccTokenField()->isVisible());
    EXPECT_EQ(header->ccTokenField()->tokens(), message->cc);
    EXPECT_EQ(header->height(),
        MessageParticipantsView::headerHeight + 22 + header->toTokenField()->height() + header->ccTokenField()->height()
            + header->bccTokenField()->height());
    saveScreenshot(&window, QStringLiteral("participants-header-shown"));

    // A click on a copied recipient opens that contact.
    std::vector<std::pair<QString, bool>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
            opened.emplace_back(selected->email, selected->force);
    });
    click(header->ccTokenField(), header->ccTokenField()->tokenRect(1).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::pair(message->cc[1], true));
    watching.dispose();
    run(300ms);
}

// The run command's script, offscreen, in a demo home of the test's own.
// The left sidebar after sign-in: the tabs with the store's counts, a click
// choosing Archive, and the collapse key narrowing it to pictures.
TEST_F(EndToEndTest, TheSidebarListsTheTabsWithTheirCountsAndCollapsesToPictures)
{
    // Every collapsed row in view above the stacked footer.
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 960), main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    ASSERT_EQ(accounts.size(), 2);

    // The rows as a person reads them, and the store's own counts beside them.
    const auto shownTitles = [&] {
        QStringList titles;
        for (const TabsDataSourceItem &item : *tabs)
            titles << item.tab.displayName();
        return titles;
    };
    const QStringList expected { "All Inboxes", Tab::inbox(accounts[0], 0).displayName(),
        Tab::inbox(accounts[1], 0).displayName(), "Read Later", "Starred", "Archive", "Trash", "Spam", "Sent",
        "Send Later", "Follow Up", "Drafts", "Lists", "Clients", "Projects" };
    const auto countOf = [&](Tab::Kind kind) -> std::optional<qint64> {
        for (const TabsDataSourceItem &item : *tabs) {
            if (item.tab.kind() == kind)
                return item.tab.count();
        }
        return std::nullopt;
    };
    // The tabs that count every thread of their box, beside the store.
    const auto countsMatchTheStore = [&] {
        for (const auto &[kind, box] : { std::pair(Tab::Kind::starred, MailBox::Kind::starred),
                 std::pair(Tab::Kind::readLater, MailBox::Kind::readLater),
                 std::pair(Tab::Kind::followUp, MailBox::Kind::followUp) }) {
            if (countOf(kind) != ThreadStore::instance().count(MailBox(box)))
                return false;
        }
        return countOf(Tab::Kind::allInboxes).value_or(0) > 0;
    };
    const auto shownRowsMatchTheList = [&] {
        KitTableView *table = left->tableView();
        for (int row = 0; row < int(tabs->count()); ++row) {
            auto *cell = dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, row));
            const Tab &tab = (*tabs)[row].tab;
            const qint64 count = tab.count().value_or(0);
            if (!cell || cell->title() != tab.displayName() || cell->countLabel()->isHidden() == (count > 0)
                || (count > 0 && cell->countLabel()->text() != QString::number(count)))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return shownTitles() == expected;
    })) << shownTitles().join(", ").toStdString();
    // The demo's boxes reach the store, and the tabs count them as they come,
    // with no rebuild of the list.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return ThreadStore::instance().count(MailBox(MailBox::Kind::starred)) > 0
            && ThreadStore::instance().count(MailBox(MailBox::Kind::readLater)) > 0;
    }));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return countsMatchTheStore() && shownRowsMatchTheList();
    })) << "read later "
        << countOf(Tab::Kind::readLater).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::readLater)) << ", follow up "
        << countOf(Tab::Kind::followUp).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::followUp));
    // Each change of layout rebuilds the list: collapsed and expanded again.
    KitTableView *table = left->tableView();
    const auto collapseKey = [&] { pressKey(table, Key::backApostrophe, { KeyModifier::alt }); };
    collapseKey();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return left->state() == LeftSideBarState::collapsed && tabs->mode() == TabsDataSourceMode::collapsed;
    }));
    collapseKey();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        // Both layouts end with the lists hidden under "Lists".
        return left->state() == LeftSideBarState::expanded
            && shownTitles() == expected.mid(0, expected.indexOf("Lists") + 1) && countsMatchTheStore()
            && shownRowsMatchTheList();
    })) << "starred "
        << countOf(Tab::Kind::starred).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::starred));

    // A click on Archive chooses it.
    const auto rowOf = [&](const Tab &tab) { return int(tabs->position(tab.identifier()).value_or(-1)); };
    const int archive = rowOf(Tab::archive());
    ASSERT_GE(archive, 0);
    std::optional<Tab> announced;
    const Disposable listening = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::TabSelected>())
            announced = selected->tab;
    });
    click(table->viewport(), table->rectOfRow(archive).center());
    run(300ms);
    EXPECT_EQ(announced, Tab::archive());
    EXPECT_EQ(left->lastSelectedTab(), Tab::archive());
    EXPECT_EQ(table->selectedRow(), archive);
    saveScreenshot(window, QStringLiteral("left-sidebar-expanded"));

    // The collapse key, typed in the table: narrow rows, each inbox with its
    // account's picture once loaded.
    collapseKey();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return left->state() == LeftSideBarState::collapsed && tabs->mode() == TabsDataSourceMode::collapsed
            && rowOf(Tab::allInboxes(0)) == 0 && !tabs->position(Tab::spam().identifier()) && countsMatchTheStore()
            && shownRowsMatchTheList();
    }));
    EXPECT_EQ(main->splitView()->position(0), app::leftSideBarCollapsedWidth);
    const auto picturesShown = [&] {
        for (const std::shared_ptr<Account> &account : accounts) {
            auto *cell = dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, rowOf(Tab::inbox(account, 0))));
            if (!cell || cell->mailboxIcon()->isHidden() || cell->mailboxIcon()->imageUrl() != account->photoUrl()
                || cell->mailboxIcon()->image().cacheKey() == kit::namedImage("InboxIcon").cacheKey())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return picturesShown();
    }));
    EXPECT_EQ(table->rectOfRow(0).height(), 50);
    EXPECT_EQ(table->selectedRow(), rowOf(Tab::archive()));
    run(500ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-collapsed"));
    listening.dispose();
}

TEST_F(EndToEndTest, TheSidebarFooterSwitchesTheSectionsOpensTheMenuAndStacksWhenCollapsed)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 760);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    LeftSideBarViewController *left = main->leftSideBarViewController();
    LSBFooterViewController *footer = left->lsbFooterViewController();
    ASSERT_TRUE(footer);

    // The first sync of both mailboxes, on the status line.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return left->activityMessageLabel()->text() == QStringLiteral("Syncing Accounts");
    }));
    run(300ms);
    EXPECT_EQ(left->activityContainerView()->height(), 30);
    EXPECT_TRUE(left->progressIndicator()->isAnimating());
    saveScreenshot(window, QStringLiteral("left-sidebar-status-syncing"));

    const std::vector<LSBFooterItem> items { LSBFooterItem::mail, LSBFooterItem::apps, LSBFooterItem::contacts,
        LSBFooterItem::options };
    const auto cellOf = [&](LSBFooterItem item) {
        const int position = int(std::find(items.begin(), items.end(), item) - items.begin());
        KitTableView *table = footer->tableView();
        return dynamic_cast<LSBFooterItemTableCellView *>(
            footer->collapsed() ? table->viewAt(0, position) : table->viewAt(position, 0));
    };
    // The user's own picture on Options.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        LSBFooterItemTableCellView *options = cellOf(LSBFooterItem::options);
        return options && !options->imageView()->image().isNull();
    }));
    TooltipViewController::popover().close();

    SplitView *split = main->splitView();
    const auto choose = [&](LSBFooterItem item) {
        LSBFooterItemTableCellView *cell = cellOf(item);
        ASSERT_TRUE(cell);
        click(cell->button());
        run(500ms);
    };
    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::contacts));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("CONTACTS"));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->contactsViewController()->view());
    EXPECT_EQ(footer->selectedItem(), LSBFooterItem::contacts);
    saveScreenshot(window, QStringLiteral("left-sidebar-footer-expanded"));

    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::apps));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("VURADADU"));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->appsViewController()->view());

    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::mail));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("MAIL"));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->threadDetailViewController()->view());

    // Options opens the footer menu above it.
    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::options));
    PopoverWindowController &menus = MenuViewController::popoverWindowController();
    EXPECT_TRUE(menus.isShown());
    EXPECT_TRUE(dynamic_cast<LSBMenuViewController *>(menus.contentViewController()));
    menus.closeNow();
    run(100ms);

    // The collapse key stacks the items in the narrow sidebar.
    pressKey(left->tableView(), Key::backApostrophe, { KeyModifier::alt });
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return footer->collapsed() && footer->tableView()->columnCount() == 1 && left->footerView()->height() == 200
            && left->footerView()->width() == app::leftSideBarCollapsedWidth;
    }));
    EXPECT_EQ(cellOf(LSBFooterItem::options)->item(), LSBFooterItem::options);
    run(500ms);
    // The Vuradadu tip came three seconds after the window; out of the way.
    EXPECT_TRUE(OnboardingTip(OnboardingTip::Kind::Vuradadu).isShown());
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-footer-collapsed"));
}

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

// As root the web engine refuses its sandbox and ends the program at its first
// web view, so the script, often run as root on a fresh machine, turns it off
// there, and only there.
TEST_F(StartDemoTest, TheWebEngineRunsWithoutItsSandboxOnlyForRoot)
{
    QProcessEnvironment env = environment(folder.filePath(QStringLiteral("demo home")));
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")); // this test program sets it for itself
    env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral("/usr/bin/env"));
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const QStringList programEnvironment = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(programEnvironment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")), ::geteuid() == 0);
    EXPECT_TRUE(programEnvironment.contains(QStringLiteral("ORVANTA_KEYCHAIN=memory")));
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

// The contacts section's page after demo sign-in: every demo contact, a
// group chosen from the pop-up, and the demo's address book imported through
// the file dialog, whose people arrive from the service into the new group.
// The sidebar's footer switches sections with the state bus's event, which
// is sent here as the footer sends it.
TEST_F(EndToEndTest, TheContactsPageListsNarrowsByGroupAndImportsAnAddressBook)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return Cache::sharedInstance().count(Query { .entity = Contact::entityName(),
                   .parameters = QueryParameters { { "type", rawValue(ContactType::personal) } } })
            == 60
            && Cache::sharedInstance().count(Query { .entity = ContactGroup::entityName() }) == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1100, 720);
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    ContactsViewController *page = main->contactsViewController();
    // The rows in view have their pictures from the service.
    const auto picturesShown = [&] {
        const QList<ImageView *> pictures = page->tableView()->viewport()->findChildren<ImageView *>();
        return !pictures.isEmpty() && std::all_of(pictures.begin(), pictures.end(), [](const ImageView *picture) {
            return !picture->isVisibleTo(picture->window()) || !picture->image().isNull();
        });
    };
    ASSERT_TRUE(waitFor([&] { return page->view()->isVisible() && page->dataSource()->count() == 60; }))
        << page->dataSource()->count();
    EXPECT_EQ(page->resultsNumberLabel()->text(), "60");
    EXPECT_EQ(page->groupPopUp()->count(), 5) << "All Contacts and the four groups";
    EXPECT_TRUE(waitFor(picturesShown));
    run(200ms);
    saveScreenshot(window, QStringLiteral("contacts-page-all"));

    const int customers = page->groupPopUp()->findText(QStringLiteral("Customers"), Qt::MatchStartsWith);
    ASSERT_GT(customers, 0);
    // Chosen from the pop-up's list, as a click on its row does.
    page->groupPopUp()->setCurrentIndex(customers);
    std::vector<Contact> expected;
    for (const ContactGroup &group : ContactGroupStore::instance().search(QString())) {
        if (group.name == "Customers")
            expected = ContactStore::instance().fetch(group, ContactType::personal);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(waitFor([&] { return page->dataSource()->count() == qint64(expected.size()); }));
    EXPECT_EQ(page->modeLabel()->text(), "Customers");
    EXPECT_EQ(page->groupPopUp()->currentText(), QStringLiteral("Customers (%1)").arg(expected.size()));
    for (const Contact &contact : expected)
        EXPECT_TRUE(page->dataSource()->position(contact.email)) << contact.email.toStdString();
    EXPECT_TRUE(waitFor(picturesShown));
    run(200ms);
    saveScreenshot(window, QStringLiteral("contacts-page-group"));

    // The demo's address book: twelve cards, one without an address and one
    // with three, so thirteen addresses.
    const QString book = folder.filePath(QStringLiteral("addressbook.vcf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_ADDRESS_BOOK), book));
    bool dialogSeen = false;
    onNextModal([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(files);
        dialogSeen = true;
        EXPECT_EQ(files->windowTitle(), "Import Contacts");
        files->selectFile(book);
        QMetaObject::invokeMethod(files, "accept");
    });
    click(page->importContactsButton());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return page->importContactsButton()->isEnabled() && page->dataSource()->count() == 13;
    })) << page->dataSource()->count();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(page->modeLabel()->text().endsWith(
        "Address Book " + TimeSource::instance().currentDateTime().date().toString("MM/dd")));
    EXPECT_TRUE(page->dataSource()->position(QStringLiteral("zofia.kowalczyk@vistula.invalid")))
        << "addresses lower-cased";
    EXPECT_TRUE(page->dataSource()->position(QStringLiteral("haruto@sailing.invalid")));
    EXPECT_EQ(page->resultsNumberLabel()->text(), "13");
    EXPECT_TRUE(page->groupPopUp()->currentText().endsWith(" (13)")) << page->groupPopUp()->currentText().toStdString();
    EXPECT_TRUE(waitFor(picturesShown));
    run(200ms);
    saveScreenshot(window, QStringLiteral("contacts-page-imported"));
}

TEST_F(EndToEndTest, TheCalendarStoreReadsTheDemoCalendarsAndSearchesPlacesAtTheService)
{
    // The demo's calendar folder, as scripts/start-demo.sh lays it out.
    const QString calendars = ICalendarFolderBackend::standardFolder();
    for (const char *file : { "Work/Team.ics", "Personal/Home.ics" }) {
        const QString target = calendars + "/" + file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_CALENDARS "/") + file, target)) << file;
    }
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());

    CalendarStore &store = CalendarStore::instance();
    const auto listed = store.calendars().blockingWait();
    ASSERT_TRUE(listed.completed);
    QStringList titles;
    for (const LocalCalendar &calendar : listed.values.at(0))
        titles.append(calendar.sourceTitle + "/" + calendar.title);
    EXPECT_EQ(titles, QStringList({ "Work/Team", "Personal/Home" }));

    // This week of the user's own calendar, Monday to Monday.
    const QDate today = QDate::currentDate();
    const QDateTime monday(today.addDays(1 - today.dayOfWeek()), QTime(0, 0), Qt::LocalTime);
    const auto week = store.eventsForRange(monday, monday.addDays(7)).blockingWait();
    ASSERT_TRUE(week.completed);
    EXPECT_EQ(store.status(), AccessStatus::granted);
    const std::vector<CalendarItem> &items = week.values.at(0);
    const auto meeting
        = std::find_if(items.begin(), items.end(), [](const CalendarItem &item) { return item.title == "Team sync"; });
    ASSERT_NE(meeting, items.end());
    EXPECT_EQ(meeting->start.toTimeZone(QTimeZone("Europe/Berlin")).time(), QTime(10, 0));
    EXPECT_TRUE(std::any_of(meeting->attendees.begin(), meeting->attendees.end(), [](const CalendarAttendee &attendee) {
        return attendee.isCurrentUser;
    })) << "the demo user is one of the attendees";
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const CalendarItem &item) { return item.allDay; }));

    const auto places = store.location("harbour").blockingWait();
    ASSERT_TRUE(places.completed) << (places.error ? places.error->description().toStdString() : "");
    ASSERT_TRUE(places.values.at(0));
    QStringList names;
    for (const Place &place : places.values.at(0)->places)
        names.append(place.name);
    EXPECT_EQ(names, QStringList({ "Harbour Conference Centre", "Harbour Café" }));
}

// A table of this process that drags the items it is handed, its drag run
// without the platform's loop so the drop arrives while it is on.
class EndToEndDragSource final : public KitTableView, public TableDataSource {
public:
    std::vector<PasteboardItem> rows;
    std::function<void(QDrag *)> during;

    EndToEndDragSource() { setDataSource(this); }
    int numberOfRows(KitTableView *) override { return int(rows.size()); }
    std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *, int row) override
    {
        return rows.at(size_t(row));
    }

protected:
    void execDrag(QDrag *drag) override
    {
        if (during)
            during(drag);
    }
};

TEST_F(EndToEndTest, TheSidebarFilesDroppedRowsAndEditsTheListsThroughTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    KitTableView *table = left->tableView();
    const auto rowOf = [&](const Tab &tab) { return int(tabs->position(tab.identifier()).value_or(-1)); };
    const auto cellOf = [&](const Tab &tab) {
        const int row = rowOf(tab);
        return row < 0 ? nullptr : dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, row));
    };
    const auto userList = [](const QString &name) -> std::shared_ptr<List> {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists())
            if (list->name() == name)
                return list;
        return nullptr;
    };
    // The service's own lists, asked as the client asks for the user.
    const auto serviceLists = [] {
        Outcome<std::optional<QJsonValue>> me;
        me.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt));
        QStringList names;
        if (!me.waitForEnd() || me.values().empty() || !me.values().front())
            return names;
        for (const QJsonValue &list : me.values().front()->toObject().value("lists").toArray())
            names << list.toObject().value("name").toString();
        return names;
    };

    // Two inbox rows of pane 1, as its adaptor writes them, dragged onto
    // Trash: both go there at the service.
    ThreadsTableView *threads = main->threadsViewController()->tableView();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return threads->numberOfRows() >= 2;
    }));
    std::unique_ptr<QMimeData> written(threads->mimeDataForRows({ 0, 1 }));
    ASSERT_TRUE(written);
    EndToEndDragSource source;
    source.rows = KitTableView::pasteboardItems(written.get());
    ASSERT_EQ(source.rows.size(), 2u);
    QStringList dragged;
    for (const PasteboardItem &item : source.rows)
        dragged << QJsonDocument::fromJson(item.value(ThreadsDataSourceDelegate::threadType()))
                       .object()
                       .value("id")
                       .toString();
    const QPoint trash = table->rectOfRow(rowOf(Tab::trash())).center();
    bool dropped = false;
    source.during = [&](QDrag *drag) {
        QDragEnterEvent enter(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        dropped = drop.isAccepted();
    };
    source.reloadData();
    source.beginDraggingRows({ 0, 1 });
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(waitFor([&] {
        run(200ms);
        for (const QString &id : dragged) {
            Outcome<std::optional<QJsonValue>> thread;
            thread.subscribe(API::create()->request(HTTPMethod::get, "v2/threads/" + id, std::nullopt));
            if (!thread.waitForEnd() || thread.values().empty() || !thread.values().front()
                || thread.values().front()->toObject().value("box") != "trash")
                return false;
        }
        return true;
    })) << dragged.join(", ").toStdString();

    // A click on "Lists" hides the lists, another shows them; hovering
    // shows each row's button.
    const auto projectsShown = [&] { return cellOf(Tab::list(userList("Projects"), 0)) != nullptr; };
    for (int round = 0; round < 2; ++round) {
        const bool shown = projectsShown();
        click(table->viewport(), table->rectOfRow(rowOf(Tab::allLists())).center());
        ASSERT_TRUE(waitFor([&] {
            run(100ms);
            return projectsShown() != shown;
        }));
    }
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return cellOf(Tab::list(userList("Projects"), 0)) != nullptr;
    }));
    LeftSideBarTableCellView *lists = cellOf(Tab::allLists());
    ASSERT_TRUE(lists);
    enter(lists);
    run(300ms);
    EXPECT_TRUE(lists->newListButton()->isVisible());
    leave(lists);
    LeftSideBarTableCellView *projects = cellOf(Tab::list(userList("Projects"), 0));
    enter(projects);
    run(300ms);
    ASSERT_TRUE(projects->optionsButton()->isVisible());

    // Its options menu, then Rename: typed in place, sent with Return.
    click(projects->optionsButton());
    run(300ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items(), QStringList({ "New List in \"Projects\"", "Rename List", "Delete List" }));
    saveScreenshot(window, QStringLiteral("left-sidebar-list-menu"));
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(1).center());
    run(300ms);
    QLineEdit *title = projects->mailboxTitle();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return title->hasFocus();
    }));
    title->selectAll();
    type(title, QStringLiteral("Ventures"));
    ASSERT_EQ(title->text(), "Ventures");
    run(100ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-list-rename"));
    const std::shared_ptr<User> beforeRename = UserStore::sharedInstance().currentUser();
    // Its sublist follows it; the demo's other lists stay.
    const QStringList renamedLists { "Ventures", "Ventures/2026", "Clients", "Clients/Work" };
    pressKey(title, Key::return_);
    // The row shows the user as the service has it again, refreshed after
    // its notice: the next action starts on rows laid out for good.
    const auto rowCaughtUp = [&](const QString &name) {
        LeftSideBarTableCellView *cell = userList(name) ? cellOf(Tab::list(userList(name), 0)) : nullptr;
        return cell && cell->tabList() == userList(name) && cell->title() == userList(name)->displayName();
    };
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceLists() == renamedLists && UserStore::sharedInstance().currentUser() != beforeRename
            && rowCaughtUp("Ventures");
    })) << serviceLists().join(", ").toStdString();
    run(500ms);

    // A nested list from the menu, shown with its parent's disclosure.
    LeftSideBarTableCellView *ventures = cellOf(Tab::list(userList("Ventures"), 0));
    enter(ventures);
    run(300ms);
    click(ventures->optionsButton());
    run(300ms);
    menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(0).center());
    run(300ms);
    // The field on screen, whichever row shows Ventures by now (a refresh of
    // the user may have laid the rows out again).
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *edit = qobject_cast<QLineEdit *>(widget);
            if (edit && edit->isVisible() && edit->placeholderText() == "Enter new List name...")
                field = edit;
        }
        return field != nullptr;
    }));
    // Typed once the field has the keyboard, as a person waits to see it.
    click(field);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return field->hasFocus();
    }));
    type(field, QStringLiteral("Acme"));
    ASSERT_EQ(field->text(), "Acme");
    const std::shared_ptr<User> beforeCreate = UserStore::sharedInstance().currentUser();
    pressKey(field, Key::return_);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        ventures = cellOf(Tab::list(userList("Ventures"), 0));
        return serviceLists().contains("Ventures/Acme") && UserStore::sharedInstance().currentUser() != beforeCreate
            && rowCaughtUp("Ventures") && ventures && !ventures->leftDisclosureButton()->isHidden();
    })) << serviceLists().join(", ").toStdString()
        << " / shown: " << (ventures ? ventures->title().toStdString() : "");
    LeftSideBarTableCellView *acme = nullptr;
    const auto acmeShown = [&] {
        acme = rowCaughtUp("Ventures/Acme") ? cellOf(Tab::list(userList("Ventures/Acme"), 0)) : nullptr;
        return acme != nullptr;
    };
    run(500ms);
    if (!acmeShown()) {
        click(cellOf(Tab::list(userList("Ventures"), 0))->leftDisclosureButton());
        ASSERT_TRUE(waitFor([&] {
            run(100ms);
            return acmeShown();
        })) << "shown: "
            << tabs->count();
    }
    EXPECT_EQ(acme->title(), "Acme");

    // Deleted after the confirmation.
    enter(acme);
    run(300ms);
    click(acme->optionsButton());
    run(300ms);
    menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    clickInNextModal(QStringLiteral("Delete"));
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(2).center());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceLists() == renamedLists && !userList("Ventures/Acme");
    })) << serviceLists().join(", ").toStdString();

    // The new-message button: the Mail section first, then a draft.
    std::vector<int> order;
    const Disposable listening = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *section = action.payload<StateStoreAction::LsbFooterItemSelected>())
            order.push_back(section->item == LSBFooterItem::mail ? 1 : 0);
        else if (action.payload<StateStoreAction::ComposeNewDraft>())
            order.push_back(2);
    });
    click(left->newMessageButton());
    run(300ms);
    listening.dispose();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

// The thread list's rows after the demo sign-in, as a user sees them: the
// inbox's first rows with their texts, an unread one in DemiBold with its dot
// and a starred one; the Sent tab's rows naming the recipients and a tracked
// row with its opens; the inbox again in compact rows.
// What the Sent list holds, for a failure: each thread's account, tracking and stored state.
std::string sentListDescription(ThreadsViewController *pane, ThreadsTableView *table)
{
    const MailBox sent(MailBox::Kind::sent);
    ThreadStore &store = ThreadStore::instance();
    const std::optional<APIQuery> record = store.queries().fetch(ThreadStore::queryId(sent));
    QStringList lines { QStringLiteral("rows %1 of %2; sent threads stored %3, with those waiting for content %4; "
                                       "paging record %5 from %6 done %7; resolved in the cache %8")
                            .arg(table->numberOfRows())
                            .arg(pane->count())
                            .arg(store.count(sent))
                            .arg(store.count(sent, std::nullopt, true))
                            .arg(record ? record->id : QStringLiteral("none"))
                            .arg(record && record->from ? record->from->toString(Qt::ISODateWithMs) : QString())
                            .arg(record && record->done)
                            .arg(store.fetchCache(sent).size()) };
    Outcome<std::vector<Thread>> fetched;
    fetched.subscribe(store.fetch(sent));
    fetched.waitForEnd();
    for (const std::vector<Thread> &threads : fetched.values()) {
        lines.append(QStringLiteral("fetch gives %1").arg(threads.size()));
        for (const Thread &thread : threads)
            lines.append(QStringLiteral("  %1 lastSent %2 sortDate %3 box %4 belongs %5")
                             .arg(thread.id, thread.lastSent ? thread.lastSent->toString(Qt::ISODate) : QString(),
                                 thread.sortDate.toString(Qt::ISODate), QString::number(int(thread.box)))
                             .arg(thread.belongs(pane->currentMode())));
    }
    for (qint64 at = 0; at < pane->count(); ++at) {
        const std::optional<Thread> thread = pane->item(at).threadValue();
        if (!thread) {
            lines.append(pane->item(at).identifier());
            continue;
        }
        const std::optional<Thread> stored = ThreadStore::instance().fetchThread(thread->id);
        lines.append(QStringLiteral("%1 %2 tracked %3 tracks %4 status %5 stored tracks %6")
                         .arg(thread->id, thread->accountId)
                         .arg(thread->tracked())
                         .arg(thread->tracks())
                         .arg(int(thread->status))
                         .arg(stored ? QString::number(stored->tracks()) : QStringLiteral("none")));
    }
    return lines.join(u'\n').toStdString();
}

TEST_F(EndToEndTest, TheThreadListRowsShowTheirTextsAndMarksInBothLayouts)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    run(200ms);
    // The thread list made wider by its edge, as a user does to read the rows.
    SplitView *split = main->splitView();
    QSplitterHandle *edge = split->handle(2);
    const QPoint grab(SplitView::grabMargin, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    const QPoint wider(split->position(0) + 400 - edge->geometry().x(), grab.y());
    QTest::mouseMove(edge, wider);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, wider);
    run(100ms);
    EXPECT_EQ(split->position(1) - split->position(0), 400);
    const auto rowsShown = [&] {
        return waitFor([&] {
            clock.advance(20ms);
            return pane->count() > 3 && table->numberOfRows() == int(pane->count()) && table->viewAt(0, 0);
        });
    };
    const auto visibleRows = [&] {
        std::vector<ThreadTableCellView *> cells;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
            if (cell && cell->isVisible() && cell->geometry().bottom() <= table->viewport()->height() + 110)
                cells.push_back(cell);
        }
        return cells;
    };
    // The rows' avatar lookups answered, their pictures loaded, and the rows
    // of the last batch faded in.
    const auto picturesIn = [&] {
        return waitFor([&] {
            run(50ms);
            for (ThreadTableCellView *cell : visibleRows())
                if (cell->avatarLookupsPending() > 0 || kit::alpha(cell->parentWidget()) < 1)
                    return false;
            return ImageLoader::shared().loadsInFlight() == 0;
        });
    };
    ASSERT_TRUE(rowsShown());
    run(300ms);
    ASSERT_TRUE(picturesIn());

    std::vector<ThreadTableCellView *> shown = visibleRows();
    ASSERT_GE(shown.size(), 5u);
    ThreadTableCellView *unread = nullptr;
    ThreadTableCellView *starred = nullptr;
    bool noSubject = false;
    for (ThreadTableCellView *cell : shown) {
        ASSERT_TRUE(cell->thread());
        EXPECT_EQ(KitTableView::identifier(cell), ThreadTableCellView::normalIdentifier());
        EXPECT_FALSE(cell->participantsLabel()->text().isEmpty());
        EXPECT_FALSE(cell->subjectLabel()->text().isEmpty());
        EXPECT_FALSE(cell->timestampLabel()->text().isEmpty());
        if (!cell->thread()->read() && !cell->unreadIcon()->isHidden() && !unread)
            unread = cell;
        if (!cell->starView()->isHidden() && !starred)
            starred = cell;
        noSubject = noSubject || cell->subjectText() == QStringLiteral("(No Subject)");
    }
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->subjectLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(unread->participantsLabel()->font().weight(), QFont::DemiBold);
    ASSERT_TRUE(starred);
    EXPECT_TRUE(starred->thread()->starred());
    EXPECT_TRUE(noSubject);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-rows"));

    // The Sent tab, from the sidebar.
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    TableView *sidebar = left->tableView();
    const auto clickTab = [&](const Tab &tab) {
        int at = -1;
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            at = int(tabs->position(tab.identifier()).value_or(-1));
            return at >= 0 && at < sidebar->numberOfRows();
        }));
        sidebar->scrollRowToVisible(at);
        click(
            sidebar->viewport(), sidebar->rectOfRow(at).translated(0, -sidebar->verticalScrollBar()->value()).center());
        run(300ms);
    };
    clickTab(Tab::sent());
    ASSERT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::sent));
    // The service's page holds the tracked threads.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        if (table->numberOfRows() != int(pane->count()))
            return false;
        for (qint64 at = 0; at < pane->count(); ++at) {
            const std::optional<Thread> thread = pane->item(at).threadValue();
            if (thread && thread->tracked() && thread->tracks() == 3)
                return true;
        }
        return false;
    })) << sentListDescription(pane, table);
    run(300ms);
    ASSERT_TRUE(picturesIn());
    ThreadTableCellView *threeOpens = nullptr;
    int toSomeone = 0;
    for (ThreadTableCellView *cell : visibleRows()) {
        toSomeone += cell->participantsLabel()->fullText().startsWith(QStringLiteral("Me to "));
        if (!cell->trackView()->isHidden() && cell->trackLabel()->text() == QStringLiteral("3"))
            threeOpens = cell;
    }
    EXPECT_GE(toSomeone, 2);
    ASSERT_TRUE(threeOpens);
    EXPECT_EQ(
        threeOpens->trackIcon()->pixmap().cacheKey(), kit::namedImage(QStringLiteral("TrackIcon-Blue")).cacheKey());
    saveScreenshot(pane->view(), QStringLiteral("thread-list-sent"));

    // Compact rows, back in the inbox.
    Preferences::setDisplayMode(DisplayMode::Compact);
    clickTab(Tab::allInboxes(0));
    ASSERT_TRUE(rowsShown());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        const std::vector<ThreadTableCellView *> cells = visibleRows();
        return !cells.empty() && cells.front()->isCompact()
            && cells.front()->height() == ThreadTableCellView::compactHeight;
    }));
    run(500ms);
    ASSERT_TRUE(picturesIn());
    for (ThreadTableCellView *cell : visibleRows()) {
        EXPECT_TRUE(cell->isCompact());
        EXPECT_EQ(cell->avatarImageView(), nullptr);
        EXPECT_FALSE(cell->subjectLabel()->text().isEmpty());
    }
    saveScreenshot(pane->view(), QStringLiteral("thread-list-rows-compact"));
    Preferences::setDisplayMode(DisplayMode::Expanded);
    run(300ms);
}

// The desktop of the test: a session bus of its own with a notification
// server and a launcher listening; the local service lands a new mail 1 s
// after the demo user connects.
class DesktopEndToEndTest : public EndToEndTest {
protected:
    DesktopEndToEndTest() { serviceArguments = { "--demo-arrival", "1" }; }
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(notificationServer.isRegistered());
        ASSERT_TRUE(launcher.isListening());
        EndToEndTest::SetUp();
    }

    PrivateSessionBus bus;
    RecordingNotificationServer notificationServer { bus,
        { QStringLiteral("actions"), QStringLiteral("body-markup") } };
    LauncherListener launcher { bus };
};

TEST_F(DesktopEndToEndTest, ANewMailIsNotifiedItsClickOpensItAndTheLauncherCountsTheInbox)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    std::vector<Thread> selected;
    Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *notification = action.payload<StateStoreAction::NotificationSelected>())
            selected.push_back(notification->thread);
    });

    // The arrival reaches the desktop, and its thread the local store.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return !notificationServer.notified.empty();
    }));
    const RecordingNotificationServer::Notified shown = notificationServer.notified.front();
    EXPECT_EQ(shown.summary, QStringLiteral("Kira Novak"));
    EXPECT_TRUE(shown.body.startsWith(QString(localservice::DemoArrival::subject)));
    EXPECT_EQ(shown.hints.value("desktop-entry").toString(), QStringLiteral("orvanta"));
    const auto arrived = [] {
        for (const Thread &thread : ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox))) {
            if (thread.subject == QString(localservice::DemoArrival::subject))
                return std::optional(thread);
        }
        return std::optional<Thread>();
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return arrived().has_value();
    }));
    // Looked for among the unread: once opened, the list marks it read.
    const QString arrivedId = arrived()->id;

    // Once the list shows it, a click on the notification brings the mail
    // section forward with that thread open.
    const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
    ASSERT_TRUE(list);
    const auto arrivedRow = [&]() -> std::optional<int> {
        for (qint64 i = 0; i < list->count(); ++i) {
            if ((*list)[i].threadValue() && (*list)[i].threadValue()->id == arrivedId)
                return int(i);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return arrivedRow().has_value();
    }));
    notificationServer.invokeAction(shown.id);
    ASSERT_TRUE(waitFor([&] { return !selected.empty(); }));
    EXPECT_EQ(selected.front().id, arrivedId);
    run(1500ms);
    EXPECT_EQ(StateStore::sharedInstance().selectedLeftSideBarSection(), LSBFooterItem::mail);
    ASSERT_TRUE(arrivedRow());
    EXPECT_EQ(main->threadsViewController()->tableView()->selectedRowIndexes(), std::set<int> { *arrivedRow() });
    // Left open past the read delay, it is marked read.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const std::optional<Thread> opened = ThreadStore::instance().fetchThread(arrivedId);
        return opened && opened->read();
    }));
    // The reopen closed the entry it came from.
    ASSERT_TRUE(waitFor([&] { return !notificationServer.closed.empty(); }));
    EXPECT_EQ(notificationServer.closed.front(), shown.id);
    watching.dispose();

    // Once the syncs rest, the launcher shows the inbox count (all threads).
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    const qint64 inbox = ThreadStore::instance().count(MailBox(MailBox::Kind::inbox));
    ASSERT_GT(inbox, 0);
    EXPECT_EQ(DockTile::sharedInstance().badgeLabel(), QString::number(inbox));
    ASSERT_TRUE(waitFor([&] {
        return !launcher.updates.empty() && launcher.updates.back().properties.value("count").toLongLong() == inbox;
    }));
    EXPECT_TRUE(launcher.updates.back().properties.value("count-visible").toBool());

    // New tracking activity is counted in the window's corner.
    ActivityNotificationViewController *activity = main->activityNotificationViewController();
    for (int i = 0; i < 3; ++i)
        ActivityStore::sharedInstance().emit(ActivityStoreAction::created(Activity()));
    run(100ms);
    EXPECT_TRUE(activity->view()->isVisible());
    EXPECT_EQ(activity->textField()->text(), QStringLiteral("3"));
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("activity-popup-count"));
}

TEST_F(EndToEndTest, ANewUserWithAFirstMailboxIsGreetedByTheOnboardingPopover)
{
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.loginWindowController);
    LoginWindowController *login = delegate.loginWindowController.get();
    showActive(login->window());
    click(login->titleViewController()->getStartedButton());
    run(600ms);
    SignUpViewController *form = login->signUpViewController();
    ASSERT_TRUE(form);
    ASSERT_EQ(login->shownScreen(), form);
    const QString email = QStringLiteral("first.steps@orvanta.invalid");
    click(form->emailTextField());
    type(form->emailTextField(), email);
    click(form->confirmEmailTextField());
    type(form->confirmEmailTextField(), email);
    click(form->passwordTextField());
    type(form->passwordTextField(), QStringLiteral("a-long-password"));
    click(form->signUpButton());

    // Without a mailbox the provider chooser comes; iCloud is picked.
    ASSERT_TRUE(waitFor([&] {
        return delegate.loginWindowController && delegate.loginWindowController.get() != login
            && delegate.loginWindowController->window()->isVisible();
    }));
    login = delegate.loginWindowController.get();
    showActive(login->window());
    run(400ms);
    auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
    ASSERT_TRUE(chooser);
    const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::icloud);
    ASSERT_NE(found, chooser->providers.end());
    const int row = int(found - chooser->providers.begin());
    KitTableView *table = chooser->tableView();
    table->scrollRowToVisible(row);
    click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
    run(600ms);
    auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(icloud);
    PopoverWindowController *prompt = AppPasswordViewController::popover();
    ASSERT_TRUE(prompt && prompt->isShown());
    click(static_cast<AppPasswordViewController *>(prompt->contentViewController())->continueButton());
    run(300ms);
    showActive(login->window());
    click(icloud->emailTextField());
    type(icloud->emailTextField(), QStringLiteral("first.steps@icloud.com"));
    click(icloud->passwordTextField());
    type(icloud->passwordTextField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    click(icloud->addAccountButton());

    // The main window opens, dimmed, under the pop-over; its video is placed
    // once the content has faded in.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible()
            && OnboardingViewController::popover()->isShown();
    }));
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 900);
    run(2500ms);
    auto *onboarding
        = dynamic_cast<OnboardingViewController *>(OnboardingViewController::popover()->contentViewController());
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(StateStore::sharedInstance().inOnboarding());
    ASSERT_TRUE(onboarding->webView());
    EXPECT_EQ(onboarding->webView()->parentWidget(), onboarding->onboardingWebView());
    // The intro page of the service is shown.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return onboarding->webView()
            && onboarding->webView()->title() == QStringLiteral("Orvanta: know when it is read");
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("onboarding-popover"));

    // The Close command given over it closes the main window, pop-over and
    // all; reopening the program brings both back.
    showActive(window);
    delegate.closeMenuItemSelected();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(OnboardingViewController::popover()->isShown());

    // Skip marks the step done on the service.
    click(onboarding->skipButton());
    run(1000ms);
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());
    ASSERT_TRUE(waitFor([&] {
        Outcome<std::optional<QJsonValue>> flags;
        flags.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me/onboarding"), std::nullopt));
        return flags.waitForEnd() && !flags.values().empty() && flags.values().front()
            && flags.values().front()->toObject().value("sendMessage").toBool();
    }));
}

// The contact sidebar's resources table, as that sidebar will host it in its
// pane: the cells registered, the adaptor over the four callbacks onto its
// list, the list made with the adaptor as its delegate, the bus's note
// heights handed on.
struct ContactResourcesPane {
    explicit ContactResourcesPane(QWidget *pane)
    {
        table = new KitTableView(pane);
        pane->layout()->addWidget(table);
        table->registerCell(ResourceDataSourceDelegate::threadCell(),
            [] { return ThreadTableCellView::make(ThreadTableCellView::compactIdentifier()); });
        table->registerCell(ResourceDataSourceDelegate::attachmentCell(), [] { return new AttachmentTableCellView; });
        table->registerCell(
            ResourceDataSourceDelegate::collapsedNoteCell(), [] { return new NotePreviewTableCellView; });
        table->registerCell(ResourceDataSourceDelegate::expandedNoteCell(), [] { return new NoteTableCellView; });
        table->registerCell(
            ResourceDataSourceDelegate::notificationCell(), [] { return new NotificationTableCellView; });
        table->registerCell(ResourceDataSourceDelegate::loadMoreCell(), [] { return new LoadMoreTableCellView; });
        adaptor = std::make_shared<ResourceDataSourceDelegate>(
            table, [this](qint64 row) { return (*list)[row]; }, [this] { return list->mode(); },
            [this] { return list; }, [this] { return list ? list->count() : 0; });
        list = ResourceDataSource::create(ResourceDataSourceMode::none, adaptor);
        heights
            = StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                  if (const auto *reported = a.payload<StateStoreAction::ContactNoteHeight>();
                      reported && reported->note)
                      adaptor->updateNoteHeight(*reported->note, reported->height);
              });
    }
    ~ContactResourcesPane()
    {
        heights.dispose();
        list->cleanup();
        adaptor.reset();
        list.reset();
        delete table;
    }
    int rowOf(const QString &identifier) const { return int(list->position(identifier).value_or(-1)); }
    QPoint centreOf(int row) const
    {
        return table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center();
    }

    KitTableView *table = nullptr;
    std::shared_ptr<ResourceDataSourceDelegate> adaptor;
    std::shared_ptr<ResourceDataSource> list;
    Disposable heights;
};

// After the first contact and note syncs, one contact's threads and notes in
// the contact sidebar's pane: a click opens a note in place, a click on a
// thread switches the sidebar to mail and shows the thread.
TEST_F(EndToEndTest, AContactsThreadsAndNotesListInTheSidebarTableAndOpenOnAClick)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !ContactSync::instance().isFullSyncing() && !ContactNoteStore::instance().fetch(kira).empty();
    }));
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    ASSERT_TRUE(sidebar);
    sidebar->configureEmptyWithNoContactSelected(false);
    ContactResourcesPane pane(sidebar->view());
    // The sidebar at its first width.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    pane.list->configure(kira, ResourceDataSourceMode::all);

    const auto kinds = [&] {
        std::map<ResourceDataSourceItem::Case, int> found;
        for (const ResourceDataSourceItem &item : *pane.list)
            ++found[item.kind()];
        return found;
    };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto found = kinds();
        return found.count(ResourceDataSourceItem::Case::thread)
            && found.count(ResourceDataSourceItem::Case::contactNote)
            && pane.table->numberOfRows() == int(pane.list->count());
    }));
    run(300ms);
    for (const ResourceDataSourceItem &item : *pane.list) {
        if (const Thread *thread = item.threadValue()) {
            EXPECT_TRUE(ResourceDataSource::involves(*thread, kira.email)) << thread->id.toStdString();
        }
    }

    // Her note, as she has it on the service, opens where it is listed.
    const QString noteRow = QStringLiteral("contactNote-n1");
    const int note = pane.rowOf(noteRow);
    ASSERT_GE(note, 0);
    pane.table->scrollRowToVisible(note);
    run(100ms);
    auto *preview = dynamic_cast<NotePreviewTableCellView *>(pane.table->viewAt(0, note));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->previewLabel()->fullText(), QStringLiteral("Prefers calls before 10."));
    click(pane.table->viewport(), pane.centreOf(note));
    run(300ms);
    auto *opened = dynamic_cast<NoteTableCellView *>(pane.table->viewAt(0, note));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->bodyLabel()->text(), QStringLiteral("Prefers calls before 10."));
    EXPECT_EQ(pane.table->rectOfRow(note).height(), 120);
    EXPECT_EQ(pane.table->selectedRowIndexes(), std::set<int> { note });
    // A height the note's cell reports reaches its row through the bus.
    StateStore::sharedInstance().emit(StateStoreAction::ContactNoteHeight {
        std::make_shared<ContactNote>(*(*pane.list)[note].contactNoteValue()), 100 });
    run(100ms);
    EXPECT_EQ(pane.table->rectOfRow(note).height(), 140);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("contact-resources-table"));

    // A thread of hers: the sidebar goes to mail, the thread is shown.
    QStringList seen;
    const Disposable watching
        = StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([&](const StateStoreAction &a) {
              if (const auto *footer = a.payload<StateStoreAction::LsbFooterItemSelected>())
                  seen << QStringLiteral("footer %1").arg(footer->item == LSBFooterItem::mail ? "mail" : "other");
              else if (const auto *shown = a.payload<StateStoreAction::InteractionSelected>())
                  seen << QStringLiteral("interactionSelected %1").arg(shown->thread.id);
          });
    int threadRow = -1;
    for (qint64 row = 0; row < pane.list->count() && threadRow < 0; ++row)
        threadRow = (*pane.list)[row].kind() == ResourceDataSourceItem::Case::thread ? int(row) : -1;
    ASSERT_GE(threadRow, 0);
    const QString threadId = (*pane.list)[threadRow].threadValue()->id;
    pane.table->scrollRowToVisible(threadRow);
    run(100ms);
    click(pane.table->viewport(), pane.centreOf(threadRow));
    run(300ms);
    watching.dispose();
    EXPECT_EQ(seen, (QStringList { "footer mail", "interactionSelected " + threadId }));
    EXPECT_EQ(pane.table->selectedRowIndexes(), std::set<int> { threadRow });
}

// Two fingers sideways over an inbox row, as a touchpad sends it: the strip
// the content leaves shows the action a release would perform, and the
// release carries it out through the commit queue to the service.
TEST_F(EndToEndTest, AnInboxRowSwipedLeftIsArchivedAndSwipedFurtherIsTrashed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    UndoPopUpController *toast = main->undoPopUpController();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > 3 && table->numberOfRows() == int(pane->count()) && table->viewAt(0, 0);
    }));
    // The first syncs over: a change they dispatch would take the move's report.
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    qint64 timestamp = 100000;
    const auto wheel = [&](ThreadTableCellView *cell, Qt::ScrollPhase phase, int dx) {
        QWidget *target = cell->scrollView()->viewport();
        const QPoint at(target->width() / 2, target->height() / 2);
        QWheelEvent event(
            at, target->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier, phase, false);
        timestamp += 40;
        event.setTimestamp(ulong(timestamp));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    // Fingers down, then moving left until the content has gone far enough.
    const auto swipeLeftTo = [&](ThreadTableCellView *cell, int atLeast) {
        wheel(cell, Qt::ScrollBegin, 0);
        for (int step = 0; step < 60 && cell->scrollView()->contentX() < atLeast; ++step)
            wheel(cell, Qt::ScrollUpdate, -24);
    };
    const auto firstRow = [&] { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0)); };

    ThreadTableCellView *row = firstRow();
    ASSERT_TRUE(row && row->thread());
    const QString archived = row->thread()->id;
    swipeLeftTo(row, 100);
    ASSERT_GE(row->scrollView()->contentX(), 100);
    ASSERT_LT(row->scrollView()->contentX(), 160);
    EXPECT_TRUE(row->rightSwipeBackgroundView()->isVisible());
    EXPECT_EQ(row->rightSwipeBackgroundView()->backgroundColor(), ColorPalette::mint());
    EXPECT_EQ(
        row->rightThreadActionIcon()->pixmap().cacheKey(), kit::namedImage(QStringLiteral("ArchiveIcon")).cacheKey());
    saveScreenshot(window, QStringLiteral("thread-list-swipe-archive"));

    // Let go: the row slides out, leaves the list, and the move is reported.
    wheel(row, Qt::ScrollEnd, 0);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (qint64 at = 0; at < pane->count(); ++at) {
            const std::optional<Thread> thread = pane->item(at).threadValue();
            if (thread && thread->id == archived)
                return false;
        }
        return true;
    })) << "the archived thread stayed on the list";
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return toast->popover()->isShown() && toast->messageLabel()->text() == QStringLiteral("Moved to Archive");
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("thread-list-swipe-archived"));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(archived) == QLatin1String("archive");
    })) << serviceBox(archived).toStdString();

    // Further on the next row: into the trash.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        ThreadTableCellView *next = firstRow();
        return next && next->thread() && next->thread()->id != archived && !next->isSliding()
            && next->scrollView()->contentX() == 0;
    }));
    row = firstRow();
    const QString trashed = row->thread()->id;
    swipeLeftTo(row, 170);
    ASSERT_GE(row->scrollView()->contentX(), 170);
    EXPECT_EQ(row->rightSwipeBackgroundView()->backgroundColor(), ColorPalette::coral());
    wheel(row, Qt::ScrollEnd, 0);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(trashed) == QLatin1String("trash");
    })) << serviceBox(trashed).toStdString();
}

// The Drafts and Send later tabs after the demo sign-in, as a user opens
// them: the demo's drafts with their snippets (a reply's without its quote,
// the failed one marked), an edit made at the service brought in by its
// frame; then the send-later drafts, soonest first, with their "Send at"
// texts.
TEST_F(EndToEndTest, TheDraftsAndSendLaterTabsListTheDemosDrafts)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    TableView *sidebar = left->tableView();
    // The thread list made wider by its edge, to read the rows.
    SplitView *split = main->splitView();
    QSplitterHandle *edge = split->handle(2);
    const QPoint grab(SplitView::grabMargin, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    const QPoint wider(split->position(0) + 420 - edge->geometry().x(), grab.y());
    QTest::mouseMove(edge, wider);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, wider);
    run(100ms);
    const auto clickDraftTab = [&](const Tab &tab) {
        int at = -1;
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            at = int(tabs->position(tab.identifier()).value_or(-1));
            return at >= 0 && at < sidebar->numberOfRows();
        }));
        sidebar->scrollRowToVisible(at);
        click(
            sidebar->viewport(), sidebar->rectOfRow(at).translated(0, -sidebar->verticalScrollBar()->value()).center());
        run(300ms);
    };
    const auto draftCells = [&] {
        std::vector<ThreadTableCellView *> cells;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
            if (cell && cell->item() && cell->item()->draftValue())
                cells.push_back(cell);
        }
        return cells;
    };
    const auto rowsOfDrafts = [&](int count) {
        const bool shown = waitFor([&] {
            run(50ms);
            if (pane->count() != count || table->numberOfRows() != count)
                return false;
            for (qint64 at = 0; at < count; ++at) {
                if (!pane->item(at).draftValue())
                    return false;
            }
            // Rows below the pane's bottom have no cell yet.
            return int(draftCells().size()) >= std::min(count, 5);
        });
        if (!shown)
            ADD_FAILURE() << "rows: " << pane->count() << " in the list, " << table->numberOfRows() << " in the table, "
                          << draftCells().size() << " of drafts";
        return shown;
    };
    // The demo's drafts come with the first syncs.
    DraftStore &drafts = DraftStore::sharedInstance();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return drafts.count({ DraftStatus::Draft, DraftStatus::Failed }) == 8
            && drafts.count({ DraftStatus::Scheduled }) == 3;
    }));
    ASSERT_TRUE(syncsAtRest());

    clickDraftTab(Tab::drafts(0));
    ASSERT_TRUE(rowsOfDrafts(8));
    bool reply = false;
    int failed = 0;
    for (ThreadTableCellView *cell : draftCells()) {
        const Draft &draft = *cell->item()->draftValue();
        EXPECT_FALSE(draft.snippet().isEmpty()) << draft.id.toStdString();
        EXPECT_EQ(cell->previewLabel()->fullText(), draft.snippet());
        EXPECT_TRUE(cell->participantsLabel()->fullText().startsWith(QStringLiteral("Draft to ")));
        if (draft.threadId) {
            reply = true;
            ASSERT_TRUE(draft.history);
            EXPECT_FALSE(draft.snippet().contains(QStringLiteral("wrote:")));
        }
        failed += cell->readLaterLabel()->fullText() == QStringLiteral("Failed To Send");
    }
    EXPECT_TRUE(reply);
    EXPECT_EQ(failed, 1);

    // An edit made at the service: its frame brings it to the row.
    const Draft edited = *draftCells().at(1)->item()->draftValue();
    Outcome<std::optional<QJsonValue>> patched;
    patched.subscribe(
        API::create()->request(HTTPMethod::patch, QStringLiteral("v1/drafts/") + API::pathSegment(edited.id),
            QJsonObject { { "subject", "Edited at the service" } }));
    ASSERT_TRUE(patched.waitForEnd());
    ASSERT_TRUE(settle(clock,
        [&] {
            for (ThreadTableCellView *cell : draftCells()) {
                if (cell->item()->draftValue()->id == edited.id)
                    return cell->subjectLabel()->fullText() == QStringLiteral("Edited at the service");
            }
            return false;
        },
        100ms, { Queue::Sync }));
    ASSERT_TRUE(rowsOfDrafts(8));
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts"));

    clickDraftTab(Tab::sendLater(0));
    ASSERT_TRUE(rowsOfDrafts(3));
    std::optional<QDateTime> previous;
    for (ThreadTableCellView *cell : draftCells()) {
        const Draft &draft = *cell->item()->draftValue();
        EXPECT_EQ(draft.status, DraftStatus::Scheduled);
        ASSERT_TRUE(draft.scheduledDate);
        if (previous) {
            EXPECT_LT(*previous, *draft.scheduledDate) << "soonest first";
        }
        previous = draft.scheduledDate;
        EXPECT_TRUE(cell->readLaterLabel()->fullText().startsWith(QStringLiteral("🕒 Send at ")))
            << cell->readLaterLabel()->fullText().toStdString();
    }
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-send-later"));
}

// Keeps the heights the cells report on their messages and lays the cells
// out again, as the reading pane does.
class RichThreadCells final : public MessageTableCellViewDelegate {
public:
    std::function<void()> relayout;

    void messageTableCellViewCollapseCellClicked(MessageTableCellView *) override { }
    void messageTableCellViewDidUpdateHeight(MessageTableCellView *, bool, bool) override { }
    void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent) override
    {
        Message &message = *cell->message();
        const bool first = !message.bodyContentHeight;
        (forFullContent ? message.fullContentHeight : message.bodyContentHeight) = height;
        if (first && !forFullContent)
            cell->configure(cell->message(), this, cell->shouldShowParticipants(), cell->shouldShowMessageHistory());
        else
            cell->setWebViewContainerHeight(height);
        if (relayout)
            relayout();
    }
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *, Button *) override { }
};

TEST_F(EndToEndTest, TheRichDemoThreadShowsInMessageCellsAndItsTrackerIsNeverAsked)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    const int paneWidth = std::max(480, main->threadDetailViewController()->view()->width());
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->preferences());
    EXPECT_TRUE(user->preferences()->settings().blockTrackingPixels);

    // The rich thread of an account, as the service lists the inbox, read
    // from its mailbox, oldest first.
    const auto richMessages = [&](const QString &account, const QString &id) {
        const std::optional<Thread> rich = serviceInboxThread(account, id);
        QList<Message> messages;
        EXPECT_TRUE(rich) << id.toStdString();
        if (!rich)
            return messages;
        for (const ThreadMessage &meta : rich->messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(meta));
            EXPECT_TRUE(fetched.waitForEnd());
            EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
            if (!fetched.values().empty() && fetched.values().front())
                messages += fetched.values().front()->message;
        }
        std::sort(messages.begin(), messages.end(), [](const Message &a, const Message &b) { return a.date < b.date; });
        return messages;
    };
    // The IMAP-style one as the mail server has it: the HTML part as the
    // body, the pictures and the PDF as files, the tracker taken out.
    const QList<Message> imap = richMessages(QStringLiteral("imap"), QStringLiteral("richthread00000000000002"));
    ASSERT_EQ(imap.size(), 3);
    EXPECT_TRUE(imap.last().body && imap.last().body->contains(QStringLiteral("Good catch")));
    EXPECT_TRUE(imap.last().blockedPixel);
    QStringList imapFiles;
    for (const std::shared_ptr<Attachment> &file : imap.last().attachments)
        imapFiles << file->name + QLatin1Char('/') + file->contentId.value_or(QString());
    for (const char *file :
        { "entrance.png/entrance@demo.orvanta.invalid", "entrance-plan.png/", "entrance-brief.pdf/" })
        EXPECT_TRUE(imapFiles.contains(QLatin1String(file))) << file << ": " << imapFiles.join(' ').toStdString();

    QList<Message> messages = richMessages(QStringLiteral("google"), QStringLiteral("richthread00000000000001"));
    ASSERT_EQ(messages.size(), 3);
    ASSERT_TRUE(messages.last().blockedPixel);
    EXPECT_TRUE(messages.last().history);
    // The pane's part: the files on disk before the bodies show them.
    for (const Message &message : messages) {
        Outcome<QList<std::shared_ptr<Attachment>>> files;
        files.subscribe(MessageStore::instance().fetchAttachments(message));
        ASSERT_TRUE(files.waitForEnd());
        EXPECT_FALSE(files.error());
    }

    // The three messages in cells, in a window of the pane's width.
    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf5));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    RichThreadCells cells;
    std::vector<MessageTableCellView *> rows;
    cells.relayout = [&] {
        int y = 0;
        for (MessageTableCellView *row : rows) {
            const int height = row->fittingHeight(paneWidth);
            row->setGeometry(0, y, paneWidth, height);
            y += height;
        }
        window.resize(paneWidth, std::max(y, 100));
    };
    for (qsizetype i = 0; i < messages.size(); ++i) {
        auto *row = new MessageTableCellView(&window);
        row->setGeometry(0, 0, paneWidth, 300);
        rows.push_back(row);
    }
    showActive(&window);
    for (int i = 0; i < int(rows.size()); ++i)
        rows[size_t(i)]->configure(std::make_shared<Message>(messages[i]), &cells, false, i == 0);
    cells.relayout();
    MessageTableCellView *last = rows.back();
    QStringList refused;
    const auto watchRefusals = [&] {
        QObject::connect(
            last->webView()->bodyPage(), &MessageBodyPage::refused, [&](const QUrl &url) { refused << url.path(); });
    };
    watchRefusals();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        for (MessageTableCellView *row : rows) {
            if (!row->message()->bodyContentHeight || !row->bodyLoaded())
                return false;
        }
        return true;
    }));
    watchRefusals();
    // Every picture of the last message has loaded or failed.
    const auto evaluate = [&](const QString &script) { return pageValue(last->webView(), script); };
    ASSERT_TRUE(waitFor([&] {
        return evaluate(QStringLiteral("Array.from(document.images).every(function(i){return i.complete;})")).toBool();
    }));
    const QString loaded = evaluate(QStringLiteral("Array.from(document.images).map(function(i){"
                                                   "return i.alt+'='+(i.naturalWidth>0);}).join(' ')"))
                               .toString();
    EXPECT_EQ(loaded.toStdString(), "entrance=true site visit=true =true");
    // The tracker's one pixel was taken out; what names its host again never
    // left the view (the page refused it, so no request was made).
    const QString &body = *last->message()->body;
    EXPECT_FALSE(body.contains(QStringLiteral("open.gif")));
    ASSERT_TRUE(body.contains(QStringLiteral("css-beacon.png")));
    EXPECT_TRUE(waitFor([&] {
        for (const char *beacon : { "css-beacon.png", "table-beacon.png" }) {
            if (body.contains(QLatin1String(beacon))
                && !refused.contains(QStringLiteral("/service/v1/img/demo/") + QLatin1String(beacon)))
                return false;
        }
        return true;
    })) << refused.join(' ').toStdString();
    EXPECT_TRUE(last->trackingBlockedView()->isVisible());
    EXPECT_EQ(last->attachmentCollectionView()->content().size(), 2); // the plan and the brief
    // The late measure sizes each body to its whole document.
    run(1200ms);
    for (MessageTableCellView *row : rows) {
        const QVariant whole = pageValue(row->webView(), QStringLiteral("document.documentElement.offsetHeight"));
        ASSERT_TRUE(whole.isValid());
        EXPECT_TRUE(waitFor([&] { return row->webViewContainerHeight() >= whole.toDouble(); }))
            << row->webViewContainerHeight() << " " << whole.toDouble();
    }
    // The pointer away from every cell: no actions shown.
    QCursor::setPos(window.mapToGlobal(QPoint(-40, -40)));
    for (MessageTableCellView *row : rows)
        leave(row);
    run(600ms);
    for (MessageTableCellView *row : rows)
        EXPECT_FALSE(row->replyActionsContainerView()->isVisible());
    saveScreenshot(&window, QStringLiteral("message-cell-rich"));

    QCursor::setPos(last->mapToGlobal(QPoint(paneWidth / 2, 30)));
    enter(last, QPoint(paneWidth / 2, 30));
    run(500ms);
    EXPECT_TRUE(last->replyActionsContainerView()->isVisible());
    saveScreenshot(&window, QStringLiteral("message-cell-hover"));
}

// Fingers on a row's swipe view moving slowly right until its content has
// gone that far, and let go: past 160 points the long action, from 70 the
// short one. Each wheel event is stamped 40 ms after the last.
void swipeRowRight(ThreadTableCellView *cell, int past, qint64 &timestamp)
{
    const auto wheel = [&](Qt::ScrollPhase phase, int dx) {
        QWidget *target = cell->scrollView()->viewport();
        const QPoint at(target->width() / 2, target->height() / 2);
        QWheelEvent event(
            at, target->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier, phase, false);
        timestamp += 40;
        event.setTimestamp(ulong(timestamp));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    wheel(Qt::ScrollBegin, 0);
    for (int step = 0; step < 120 && -cell->scrollView()->contentX() < past; ++step)
        wheel(Qt::ScrollUpdate, 8);
    wheel(Qt::ScrollEnd, 0);
}

TEST_F(EndToEndTest, AnInboxRowSwipedRightFilesItInAPickedOrNewListOrReadsItLater)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > 4 && table->numberOfRows() == int(pane->count()) && table->viewAt(0, 0);
    }));
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    const auto userList = [](const QString &name) -> std::shared_ptr<List> {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists())
            if (list->name() == name)
                return list;
        return nullptr;
    };
    qint64 timestamp = 200000;
    const auto swipeRight = [&](ThreadTableCellView *cell, int past) { swipeRowRight(cell, past, timestamp); };
    const auto restingRow = [&](const QStringList &gone) -> ThreadTableCellView * {
        ThreadTableCellView *found = nullptr;
        waitFor([&] {
            run(50ms);
            auto *row = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
            if (row && row->thread() && !gone.contains(row->thread()->id) && !row->isSliding()
                && row->scrollView()->contentX() == 0)
                found = row;
            return found != nullptr;
        });
        return found;
    };
    const auto shownPicker = [&](ThreadTableCellView *row) -> ListsViewController * {
        ListsViewController *picker = nullptr;
        waitFor([&] {
            run(50ms);
            Popover *popover = row->popover();
            picker = popover && popover->isShown()
                ? dynamic_cast<ListsViewController *>(popover->contentViewController())
                : nullptr;
            return picker != nullptr;
        });
        return picker;
    };

    // A long swipe right: the list picker under the row, the demo lists
    // indented by level.
    ThreadTableCellView *row = restingRow({});
    ASSERT_TRUE(row);
    const QString toTrips = row->thread()->id;
    swipeRight(row, 175);
    ListsViewController *picker = shownPicker(row);
    ASSERT_TRUE(picker) << "no list picker after a long swipe right: the row at " << row->scrollView()->contentX();
    TableView *lists = picker->tableView();
    QStringList shown;
    for (int at = 0; at < lists->numberOfRows(); ++at) {
        if (auto *cell = dynamic_cast<ElidedLabel *>(lists->viewAt(0, at)))
            shown << cell->fullText();
    }
    EXPECT_EQ(shown, (QStringList { "   Clients", "      Work", "   Projects", "      2026" }));
    run(200ms);
    saveScreenshot(window, QStringLiteral("thread-list-list-picker"));

    // "Trips" and Return: made at the service, the thread filed there.
    QTest::keyClicks(picker->textField(), QStringLiteral("Trips"));
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return userList(QStringLiteral("Trips")) != nullptr;
    })) << "the new list never came back from the service";
    const QString tripsId = userList(QStringLiteral("Trips"))->id();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(toTrips);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == tripsId;
    })) << QJsonDocument(serviceThread(toTrips)).toJson().toStdString();

    // Another row into Projects, picked with the pointer.
    row = restingRow({ toTrips });
    ASSERT_TRUE(row);
    const QString toProjects = row->thread()->id;
    swipeRight(row, 175);
    picker = shownPicker(row);
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->textField(), QStringLiteral("proj"));
    lists = picker->tableView();
    lists->layoutSubtreeIfNeeded();
    QTest::mouseClick(lists->viewport(), Qt::LeftButton, {}, lists->rectOfRow(0).center());
    const QString projectsId = userList(QStringLiteral("Projects"))->id();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(toProjects);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == projectsId;
    })) << QJsonDocument(serviceThread(toProjects)).toJson().toStdString();

    // A short swipe right: the read-later chooser; tomorrow at ten, scheduled.
    row = restingRow({ toTrips, toProjects });
    ASSERT_TRUE(row);
    const QString later = row->thread()->id;
    swipeRight(row, 110);
    LaterViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        Popover *popover = row->popover();
        chooser = popover && popover->isShown() ? dynamic_cast<LaterViewController *>(popover->contentViewController())
                                                : nullptr;
        return chooser != nullptr;
    })) << "no read-later chooser after a short swipe right";
    TableView *options = chooser->tableView();
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(int(chooser->laterObjects().size())).center());
    run(600ms);
    chooser->timePicker()->setTime(QTime(10, 0));
    run(200ms);
    saveScreenshot(window, QStringLiteral("thread-list-later-picker"));
    const QDateTime when = chooser->customDate();
    EXPECT_EQ(when.toLocalTime().date(), clock.currentDateTime().toLocalTime().date().addDays(1));
    QTest::mouseClick(chooser->scheduleButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceThread(later).value("box").toString() == QLatin1String("later");
    })) << QJsonDocument(serviceThread(later)).toJson().toStdString();
}

class RichThreadPreviewClicks final : public MessagePreviewTableCellViewDelegate {
public:
    int clicks = 0;
    void messagePreviewCellClicked(MessagePreviewTableCellView *) override { ++clicks; }
};

TEST_F(EndToEndTest, ReadMessagesShowAsFadedRowsAndTheLastCellSharesAndDownloads)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    const int paneWidth = std::max(480, main->threadDetailViewController()->view()->width());
    QStringList opened;
    kit::setLocalFileOpener([&](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    });

    // The google rich thread as the service lists it, read from the mailbox.
    const std::optional<Thread> rich = serviceInboxThread("google", "richthread00000000000001");
    ASSERT_TRUE(rich);
    QList<Message> messages;
    for (const ThreadMessage &meta : rich->messages) {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(meta));
        ASSERT_TRUE(fetched.waitForEnd());
        if (!fetched.values().empty() && fetched.values().front())
            messages += fetched.values().front()->message;
    }
    std::sort(messages.begin(), messages.end(), [](const Message &a, const Message &b) { return a.date < b.date; });
    ASSERT_EQ(messages.size(), 3);

    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf5));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    RichThreadPreviewClicks previews;
    RichThreadCells cells;
    std::vector<MessagePreviewTableCellView *> collapsed;
    for (int i = 0; i < 2; ++i) {
        auto *row = new MessagePreviewTableCellView(&window);
        row->setGeometry(
            0, i * MessagePreviewTableCellView::rowHeight, paneWidth, MessagePreviewTableCellView::rowHeight);
        row->configure(messages[i], &previews);
        collapsed.push_back(row);
    }
    auto *last = new MessageTableCellView(&window);
    const int top = 2 * MessagePreviewTableCellView::rowHeight;
    cells.relayout = [&] {
        const int height = last->fittingHeight(paneWidth);
        last->setGeometry(0, top, paneWidth, height);
        window.resize(paneWidth, top + height);
    };
    last->setGeometry(0, top, paneWidth, 300);
    showActive(&window);
    last->configure(std::make_shared<Message>(messages[2]), &cells, false, false);
    cells.relayout();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return last->message()->bodyContentHeight && last->bodyLoaded() && collapsed[0]->pendingLookups() == 0
            && collapsed[1]->pendingLookups() == 0 && ImageLoader::shared().loadsInFlight() == 0;
    }));
    run(1200ms);
    click(collapsed[0]->previewLabel());
    EXPECT_EQ(previews.clicks, 1);
    saveScreenshot(&window, QStringLiteral("message-preview-rows"));

    // A tile downloads into Downloads and opens on the next press.
    AttachmentCollectionView *strip = last->attachmentCollectionView();
    ASSERT_GT(strip->itemCount(), 0);
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(tile);
    tile->downloadButton()->click();
    ASSERT_TRUE(waitFor([&] { return tile->url().has_value(); }));
    const QString downloads = CoreManager::sharedConfiguration()->downloadsDirectory();
    EXPECT_EQ(QFileInfo(tile->url()->toLocalFile()).absolutePath().toStdString(),
        QDir(downloads).absolutePath().toStdString());
    EXPECT_TRUE(QFileInfo(tile->url()->toLocalFile()).size() > 0);
    EXPECT_TRUE(opened.isEmpty());
    tile->downloadButton()->click();
    EXPECT_EQ(opened.join(' ').toStdString(), tile->url()->toLocalFile().toStdString());

    // Share: the service's link on the clipboard and its card over the main window.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    last->shareButton()->click();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() != "before"; }));
    const QUrl link(QGuiApplication::clipboard()->text());
    EXPECT_TRUE(link.scheme() == "http" || link.scheme() == "https") << link.toString().toStdString();
    PopUpController &card = PopUpController::sharedInstance();
    ASSERT_TRUE(card.popover());
    EXPECT_EQ(card.titleLabel()->text(), "Share Link Copied!");
    run(300ms);
    saveScreenshot(main->view()->window(), QStringLiteral("message-cell-share-popup"));
    card.close();

    // The sender of a collapsed row opens its address popover.
    click(collapsed[1]->fromLabel());
    run(400ms);
    ASSERT_TRUE(collapsed[1]->fromLabel()->popover());
    EXPECT_EQ(previews.clicks, 1);
    saveScreenshot(collapsed[1]->fromLabel()->popover()->window(), QStringLiteral("address-popover"));
    kit::setLocalFileOpener({});
}

TEST_F(EndToEndTest, SelectedThreadsAreArchivedByKeyUndoneAndDeletedForGoodFromTheTrash)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > 6 && table->numberOfRows() == int(pane->count());
    }));
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    const auto cellOf = [&](int row) { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)); };
    ASSERT_TRUE(cellOf(1) && cellOf(3));
    QStringList archived;
    for (int row = 1; row <= 3; ++row)
        archived << pane->item(row).threadValue()->id;
    const QString next = pane->item(4).threadValue()->id;

    // A click and a Shift-click select three rows; Return archives them.
    click(cellOf(1));
    run(100ms);
    click(cellOf(3), QPoint(-1, -1), Qt::LeftButton, Qt::ShiftModifier);
    run(100ms);
    ASSERT_EQ(table->selectedRowIndexes(), (std::set<int> { 1, 2, 3 }));
    pressKey(table, Key::return_);
    run(100ms);
    EXPECT_TRUE(cellOf(1) && cellOf(1)->isSliding());
    QStringList selectedThreads;
    const Disposable openedThreads = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
            selectedThreads << selected->thread.id;
    });
    run(500ms);
    EXPECT_EQ(pane->item(table->selectedRow()).threadValue()->id, next);
    EXPECT_TRUE(selectedThreads.contains(next));
    for (const QString &id : archived) {
        EXPECT_TRUE(waitFor([&] {
            run(100ms);
            return serviceBox(id) == QLatin1String("archive");
        })) << id.toStdString()
            << " " << serviceBox(id).toStdString();
    }
    // The rows have left; the next thread is selected and open.
    ASSERT_TRUE(syncsAtRest());
    run(1000ms);
    EXPECT_EQ(pane->item(table->selectedRow()).threadValue()->id, next);
    saveScreenshot(window, QStringLiteral("thread-list-after-archive"));

    // Ctrl+Z on the table brings the last moved thread back.
    ASSERT_TRUE(syncsAtRest());
    table->setFocus();
    pressKey(table, Key::z, { KeyModifier::command });
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return std::ranges::count_if(archived, [](const QString &id) { return serviceBox(id) == "inbox"; }) == 1;
    }));

    // In the trash, Delete asks first; "OK" deletes the thread at the service.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::trash()));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->currentMode().mailbox == MailBox(MailBox::Kind::trash) && pane->count() > 0
            && table->numberOfRows() == int(pane->count()) && cellOf(0);
    }));
    ASSERT_TRUE(syncsAtRest());
    run(300ms);
    const QString doomed = pane->item(0).threadValue()->id;
    click(cellOf(0));
    run(1000ms);
    QString asked;
    answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) {
        asked = box->text();
        saveScreenshot(window, QStringLiteral("thread-list-delete-confirm"));
        saveScreenshot(box, QStringLiteral("thread-list-delete-confirm-alert"));
    });
    pressKey(table, Key::extendedDelete);
    // The key reaches the list on a later turn, and the alert with it.
    EXPECT_TRUE(waitFor([&] {
        run(20ms);
        return !asked.isEmpty();
    }));
    EXPECT_EQ(asked, QStringLiteral("Permanently delete this thread?"));
    // Gone: the service answers the read with 404, which its client logs.
    const ExpectLog notFound(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceThread(doomed).isEmpty();
    })) << serviceBox(doomed).toStdString();
}

TEST_F(EndToEndTest, TheReadingPaneShowsADemoThreadsRowsAndCollapsesAndExpandsThemByClicks)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    // All Inboxes clicked in the sidebar, now that the inbox is stored.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::allInboxes(0)));
    run(800ms);

    // Right of the thread list, in its start state: nothing selected.
    QWidget *list = main->threadsViewController()->view();
    EXPECT_TRUE(pane->view()->isVisible());
    EXPECT_GE(pane->view()->mapTo(window, QPoint(0, 0)).x(), list->mapTo(window, QPoint(list->width(), 0)).x());
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_EQ(pane->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(pane->thread());
    saveScreenshot(window, QStringLiteral("reading-pane-start"));

    KitTableView *table = pane->tableView();
    const auto full = [&](int row) { return dynamic_cast<MessageTableCellView *>(table->viewAt(0, row)); };
    const auto collapsed = [&](int row) { return dynamic_cast<MessagePreviewTableCellView *>(table->viewAt(0, row)); };
    const auto measured = [&] { return paneBodiesMeasured(pane); };
    // The thread's messages one by one through the message store, oldest
    // first, their files on disk, shown as the pane shows a loaded thread.
    const auto showInPane = [&](const Thread &thread) {
        std::vector<std::shared_ptr<Message>> messages;
        for (const ThreadMessage &summary : thread.messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(summary));
            EXPECT_TRUE(fetched.waitForEnd());
            EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
            const auto values = fetched.values();
            if (values.empty() || !values.front())
                continue;
            Outcome<QList<std::shared_ptr<Attachment>>> files;
            files.subscribe(MessageStore::instance().fetchAttachments(values.front()->message));
            EXPECT_TRUE(files.waitForEnd());
            messages.push_back(std::make_shared<Message>(values.front()->message));
        }
        std::sort(messages.begin(), messages.end(), [](const auto &a, const auto &b) { return a->date < b->date; });
        EXPECT_EQ(messages.size(), size_t(thread.messages.size()));
        pane->showThread(thread);
        pane->setThread(thread);
        pane->messages = std::move(messages);
        pane->showParticipantsRows.clear();
        pane->showMessageHistoryRows.clear();
        pane->identifyMessagePreviewRows();
        table->reloadData();
        run(100ms);
    };
    const auto collapseByClick = [&](int row) {
        MessageTableCellView *cell = full(row);
        ASSERT_TRUE(cell);
        const std::optional<QPoint> bare = uncoveredPoint(cell->messageParticipantsView());
        ASSERT_TRUE(bare) << "the header has no bare spot";
        click(cell->messageParticipantsView(), *bare);
        run(100ms);
    };
    const auto expandByClick = [&](int row) {
        ASSERT_TRUE(collapsed(row));
        click(collapsed(row)->previewLabel());
        run(100ms);
    };
    const auto shoot = [&](const QString &name) {
        // The late measure of each body, then the pointer away from every
        // cell: no reply actions shown.
        ASSERT_TRUE(measured());
        run(1200ms);
        QCursor::setPos(window->mapToGlobal(QPoint(-40, -40)));
        for (int row = 0; row < table->numberOfRows(); ++row) {
            if (MessageTableCellView *cell = full(row))
                leave(cell);
        }
        run(400ms);
        saveScreenshot(window, name);
    };
    const int collapsedHeight = int(ThreadDetailViewController::collapsedRowHeight);

    // The IMAP-style thread: its mailbox has every message unread, so all
    // are full; the first folds by a click on its header and opens again by
    // a click; the last stays full.
    const std::optional<Thread> imap = serviceInboxThread("imap", "richthread00000000000002");
    ASSERT_TRUE(imap);
    ASSERT_EQ(imap->messages.size(), 3);
    ASSERT_NO_FATAL_FAILURE(showInPane(*imap));
    ASSERT_EQ(table->numberOfRows(), 3);
    std::vector<int> expected;
    for (int row = 0; row < 2; ++row) {
        if (imap->messages[row].read)
            expected.push_back(row);
    }
    EXPECT_EQ(pane->showMessagePreviewRows, expected);
    if (collapsed(0)) {
        ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    }
    ASSERT_NO_FATAL_FAILURE(collapseByClick(0));
    ASSERT_TRUE(collapsed(0));
    EXPECT_EQ(table->rectOfRow(0).height(), collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    ASSERT_TRUE(full(0));
    EXPECT_GT(table->rectOfRow(0).height(), collapsedHeight);
    table->scrollRowToVisible(2);
    MessageTableCellView *last = full(2);
    ASSERT_NO_FATAL_FAILURE(collapseByClick(2));
    EXPECT_EQ(full(2), last);
    table->verticalScrollBar()->setValue(0);
    run(100ms);

    // The Gmail-style thread: its read messages but the last show collapsed.
    // Both open by clicks and the first folds again by its header; once the
    // bodies are measured the first opens at the height it kept.
    const std::optional<Thread> gmail = serviceInboxThread("google", "richthread00000000000001");
    ASSERT_TRUE(gmail);
    ASSERT_EQ(gmail->messages.size(), 3);
    ASSERT_TRUE(gmail->messages[0].read && gmail->messages[1].read);
    ASSERT_NO_FATAL_FAILURE(showInPane(*gmail));
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0, 1 }));
    ASSERT_TRUE(collapsed(0) && collapsed(1) && full(2));
    EXPECT_EQ(table->rectOfRow(1).height(), collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    ASSERT_NO_FATAL_FAILURE(expandByClick(1));
    ASSERT_TRUE(full(0) && full(1));
    EXPECT_TRUE(pane->showMessagePreviewRows.empty());
    ASSERT_TRUE(measured());
    EXPECT_TRUE(pane->messages[0]->bodyContentHeight && pane->messages[1]->bodyContentHeight);
    const int measuredHeight = table->rectOfRow(0).height();
    EXPECT_GT(measuredHeight, collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(collapseByClick(0));
    ASSERT_TRUE(collapsed(0));
    EXPECT_EQ(table->rectOfRow(0).height(), collapsedHeight);
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0 }));
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("reading-pane-rows")));
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    EXPECT_EQ(table->rectOfRow(0).height(), measuredHeight);
}

// A click on a thread shows it in the reading pane, as the list, the
// message store and the pane hand it on: the five-message thread with its
// unread message centred, the rich thread with its bodies, pictures, files
// and blocked tracker, a list's thread with its list, a thread without
// subject; the sidebar's new message opens a draft there, and the Drafts tab
// empties the pane. The IMAP-style pictures come from the mail server as the
// parts the service lists.
TEST_F(EndToEndTest, AClickedThreadShowsInTheReadingPaneAndTheDraftsTabEmptiesIt)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(pane && threads && left);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const auto full = [&](int row) { return dynamic_cast<MessageTableCellView *>(table->viewAt(0, row)); };
    const auto collapsed = [&](int row) { return dynamic_cast<MessagePreviewTableCellView *>(table->viewAt(0, row)); };

    const auto clickTab = [&](const Tab &tab) {
        TableView *sidebar = left->tableView();
        int at = -1;
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            at = int(left->dataSource()->position(tab.identifier()).value_or(-1));
            return at >= 0 && at < sidebar->numberOfRows();
        })) << tab.identifier().toStdString();
        sidebar->scrollRowToVisible(at);
        click(
            sidebar->viewport(), sidebar->rectOfRow(at).translated(0, -sidebar->verticalScrollBar()->value()).center());
        run(400ms);
    };
    // The row of the first thread of the list that passes, once listed.
    const auto rowWhere = [&](const std::function<bool(const Thread &)> &wanted) {
        int found = -1;
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
            for (qint64 row = 0; listed && row < listed->count() && row < list->numberOfRows(); ++row) {
                const std::optional<Thread> &thread = (*listed)[row].threadValue();
                if (thread && wanted(*thread)) {
                    found = int(row);
                    return true;
                }
            }
            return false;
        }));
        return found;
    };
    const auto open = [&](int row) { openThreadInPane(main, row); };
    const auto measured = [&] { return paneBodiesMeasured(pane); };
    const auto pointerAway = [&] { pointerAwayFromPane(window, pane); };

    // The inbox is full and nothing is selected: the no-selection text.
    run(600ms);
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());

    // The walk-through: its read messages but the last fold, the unread
    // third stays full and is centred at once.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.id == "readingthread00000000001"; })));
    ASSERT_EQ(table->numberOfRows(), 5);
    for (const std::shared_ptr<Message> &message : pane->messages)
        EXPECT_TRUE(message->body && message->body->contains(QStringLiteral("<p>"))) << message->id.toStdString();
    EXPECT_EQ(pane->subjectLabel()->fullText(), QStringLiteral("Site walk-through"));
    EXPECT_FALSE(pane->participantsLabel()->fullText().isEmpty());
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0, 1, 3 }));
    EXPECT_TRUE(collapsed(0) && collapsed(1) && full(2) && collapsed(3) && full(4));
    const QRect unread = table->rectOfRow(2);
    QScrollBar *bar = table->verticalScrollBar();
    EXPECT_EQ(bar->value(),
        std::clamp(unread.y() + (unread.height() - table->viewport()->height()) / 2, bar->minimum(), bar->maximum()));
    EXPECT_FALSE(pane->noSelectionLabel()->isVisible());
    EXPECT_TRUE(pane->inboxButton()->isSelected());
    EXPECT_TRUE(pane->replySegmentedControl()->isVisible());
    run(600ms);
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_EQ(pane->headerViewTopConstraint()->constant(), 0);
    EXPECT_TRUE(pane->subjectLabel()->isVisible());
    // The late measure of each body, then the pointer away from the cells.
    ASSERT_TRUE(measured());
    run(1200ms);
    pointerAway();
    saveScreenshot(window, QStringLiteral("reading-pane-thread"));

    // The rich thread from its mailbox: every body, its files on disk, the
    // pictures in the last body and its tiles, the blocked tracker.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.id == "richthread00000000000001"; })));
    ASSERT_EQ(table->numberOfRows(), 3);
    ASSERT_TRUE(measured());
    for (const std::shared_ptr<Message> &message : pane->messages) {
        EXPECT_TRUE(message->body && !message->body->isEmpty());
        for (const std::shared_ptr<Attachment> &file : message->attachments)
            EXPECT_TRUE(waitFor([&] {
                run(50ms);
                return file->saved();
            })) << file->name.toStdString();
    }
    // The last message from its header on.
    bar->setValue(table->rectOfRow(2).top());
    run(200ms);
    MessageTableCellView *last = full(2);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->trackingBlockedView()->isVisible());
    EXPECT_EQ(last->attachmentCollectionView()->content().size(), 2); // the plan and the brief
    EXPECT_FALSE(last->messageParticipantsView()->isHidden());
    EXPECT_TRUE(waitFor([&] {
        return pageValue(last->webView(),
            QStringLiteral("Array.from(document.images).every(function(i){return i.complete && i.naturalWidth>0;})"))
            .toBool();
    }));
    run(1200ms);
    pointerAway();
    saveScreenshot(window, QStringLiteral("reading-pane-rich-thread"));

    // A thread without subject.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.subject.isEmpty(); })));
    EXPECT_EQ(pane->subjectLabel()->fullText(), QStringLiteral("(No Subject)"));
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), 0);

    // The sidebar's new message opens a draft alone in the pane, saved at
    // the service, the header out.
    const qsizetype draftsBefore = [] {
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        return drafts.waitForEnd() && !drafts.values().empty() && drafts.values().front()
            ? drafts.values().front()->toArray().size()
            : qsizetype(-1);
    }();
    const int paneWidth = pane->view()->width();
    click(left->newMessageButton());
    run(400ms);
    EXPECT_EQ(pane->view()->width(), paneWidth);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(table->numberOfRows(), 1);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)));
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    EXPECT_LT(pane->headerViewTopConstraint()->constant(), 0);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        return drafts.waitForEnd() && !drafts.values().empty() && drafts.values().front()
            && drafts.values().front()->toArray().size() == draftsBefore + 1;
    }));

    // A thread of the Projects list shows the list's name under the
    // participants.
    std::shared_ptr<List> projects;
    for (const std::shared_ptr<List> &each : UserStore::sharedInstance().currentUser()->lists())
        if (each->name() == QStringLiteral("Projects"))
            projects = each;
    ASSERT_TRUE(projects);
    ASSERT_NO_FATAL_FAILURE(clickTab(Tab::list(projects, 0)));
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &) { return true; })));
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_EQ(pane->listLabel()->fullText(), QStringLiteral("Projects"));
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), ThreadDetailViewController::listRowHeight);
    EXPECT_TRUE(pane->listButton()->isSelected());

    // The Drafts tab: nothing shown.
    ASSERT_NO_FATAL_FAILURE(clickTab(Tab::drafts(0)));
    run(800ms);
    EXPECT_FALSE(pane->thread());
    EXPECT_EQ(table->numberOfRows(), 0);
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    saveScreenshot(window, QStringLiteral("reading-pane-no-selection"));

    // The IMAP-style files, asked of the mail server by the part numbers the
    // service lists, reach the disk.
    for (const char *id : { "readingthread00000000003", "richthread00000000000002" }) {
        SCOPED_TRACE(id);
        const std::optional<Thread> imap = ThreadStore::instance().fetchThread(QLatin1String(id));
        ASSERT_TRUE(imap);
        for (const ThreadMessage &summary : imap->messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(summary));
            ASSERT_TRUE(fetched.waitForEnd());
            ASSERT_TRUE(!fetched.values().empty() && fetched.values().front());
            Outcome<QList<std::shared_ptr<Attachment>>> files;
            files.subscribe(MessageStore::instance().fetchAttachments(fetched.values().front()->message));
            ASSERT_TRUE(files.waitForEnd());
            EXPECT_FALSE(files.error()) << (files.error() ? files.error()->description().toStdString() : "");
            // The values are a copy: kept for the loop.
            const auto fetchedMessages = fetched.values();
            for (const std::shared_ptr<Attachment> &file : fetchedMessages.front()->message.attachments)
                EXPECT_TRUE(file->saved()) << file->name.toStdString();
        }
    }
}

TEST_F(EndToEndTest, AReplyToADemoMessageIsSavedListedAmongTheDraftsAndReachesTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return list->count() > 1 && (*list)[0].threadValue();
    }));
    // The newest inbox thread's last message, read from its mailbox, as the
    // reading pane shows it.
    const Thread thread = *(*list)[0].threadValue();
    ASSERT_FALSE(thread.messages.isEmpty());
    Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
    fetched.subscribe(MessageStore::instance().fetch(thread.messages.last()));
    ASSERT_TRUE(fetched.waitForEnd());
    ASSERT_TRUE(!fetched.values().empty() && fetched.values().front());
    const Message message = fetched.values().front()->message;
    DraftStore &drafts = DraftStore::sharedInstance();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return drafts.count({ DraftStatus::Draft, DraftStatus::Failed }) == 8;
    }));
    ASSERT_TRUE(syncsAtRest());

    // The reply the reading pane makes, typed into and saved as the composer
    // will: stored at once.
    auto reply = std::make_shared<Draft>(MessageNewDraftOptions::reply(message), std::nullopt, nullptr);
    ASSERT_TRUE(reply->threadId);
    ASSERT_TRUE(reply->history);
    reply->body = QStringLiteral("<p>Thanks, Thursday works for me.</p>") + reply->body;
    drafts.save(*reply);
    ASSERT_TRUE(drafts.fetch(reply->id));
    EXPECT_EQ(drafts.count({ DraftStatus::Draft, DraftStatus::Failed }), 9);

    // A click on the Drafts tab lists it with the others, in a list made
    // wider by its edge to read the rows.
    QSplitterHandle *edge = main->splitView()->handle(2);
    const QPoint grab(SplitView::grabMargin, edge->height() / 2);
    const QPoint wider(main->splitView()->position(0) + 420 - edge->geometry().x(), grab.y());
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    QTest::mouseMove(edge, wider);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, wider);
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ThreadsTableView *table = pane->tableView();
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < table->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == reply->id)
                row = cell;
        }
        return pane->count() == 9 && row;
    }));
    EXPECT_TRUE(row->participantsLabel()->fullText().startsWith(QStringLiteral("Draft to ")));
    EXPECT_EQ(row->subjectLabel()->fullText(), message.subject);
    EXPECT_TRUE(row->previewLabel()->fullText().startsWith(QStringLiteral("Thanks, Thursday works for me.")))
        << row->previewLabel()->fullText().toStdString();
    EXPECT_FALSE(row->previewLabel()->fullText().contains(QStringLiteral("wrote:")));
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts-reply"));

    // The worker has given it to the service: in its thread, with the quote.
    ASSERT_TRUE(settle(clock,
        [&] {
            const std::optional<Draft> stored = drafts.fetch(reply->id);
            return stored && !stored->needsResolve && !drafts.isRunning();
        },
        durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(
        API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(reply->id), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    const QJsonObject onService = held.values().front()->toObject();
    EXPECT_EQ(onService.value(QStringLiteral("threadV2")).toString(), thread.id);
    EXPECT_EQ(onService.value(QStringLiteral("subject")).toString(), message.subject);
    const QString body = onService.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral("<p>Thanks, Thursday works for me.</p>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<div class=\"gmail_extra\">")));
    EXPECT_TRUE(body.contains(QStringLiteral(" wrote:")));
    EXPECT_TRUE(body.endsWith(*reply->history));
}

TEST_F(EndToEndTest, ADemoDraftSelectedInDraftsIsDiscardedByKeyOnceConfirmed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    const auto cellOf = [&](int row) { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)); };
    // The demo's drafts come with the first syncs.
    DraftStore &drafts = DraftStore::sharedInstance();
    const QList<DraftStatus> unsent { DraftStatus::Draft, DraftStatus::Failed };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return drafts.count(unsent) == 8;
    }));
    ASSERT_TRUE(syncsAtRest());
    // What the service holds of a draft; empty once it has none (its client
    // logs the 404).
    const auto serviceDraft = [](const QString &id) {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(id), {}));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonObject();
        return answer.values().front()->toObject();
    };

    // Drafts, through the sidebar.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->currentMode().kind == ThreadsDataSourceMode::Kind::drafts && pane->count() == 8
            && table->numberOfRows() == 8 && cellOf(1);
    }));
    run(300ms);
    const Draft doomed = *pane->item(1).draftValue();
    ASSERT_FALSE(serviceDraft(doomed.id).isEmpty());

    // A click selects the draft; Delete asks, and "OK" discards it.
    click(cellOf(1));
    run(300ms);
    ASSERT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    QStringList asked;
    answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) {
        asked << box->text() << box->informativeText();
        saveScreenshot(window, QStringLiteral("thread-list-discard-confirm"));
        saveScreenshot(box, QStringLiteral("thread-list-discard-confirm-alert"));
    });
    pressKey(table, Key::extendedDelete);
    EXPECT_TRUE(waitFor([&] {
        run(20ms);
        return !asked.isEmpty();
    }));
    EXPECT_EQ(asked,
        (QStringList { QStringLiteral("Delete This Draft"),
            QStringLiteral(
                "This will remove the selected draft. This action is not reversible. Is this ok with you?") }));

    // Gone from the list, from the store and at the service.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return pane->count() == 7 && table->numberOfRows() == 7;
    }));
    for (qint64 row = 0; row < pane->count(); ++row) {
        ASSERT_TRUE(pane->item(row).draftValue());
        EXPECT_NE(pane->item(row).draftValue()->id, doomed.id);
    }
    EXPECT_EQ(drafts.count(unsent), 7);
    const ExpectLog notFound(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    EXPECT_TRUE(serviceDraft(doomed.id).isEmpty());
    ASSERT_TRUE(syncsAtRest());
}

TEST_F(EndToEndTest, ASelectedThreadsBodiesShowInTheBodyViewAndAnEditorFormatsAndLinks)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *mainWindow = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > 2 && table->numberOfRows() == int(pane->count());
    }));
    run(300ms);

    // A demo thread selected as a user selects it; its bodies in message
    // cells, each body through the body view, in the reading pane's place.
    std::optional<Thread> selected;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *chosen = action.payload<StateStoreAction::ThreadSelected>())
            selected = chosen->thread;
    });
    click(table->viewport(), table->rectOfRow(0).center());
    ASSERT_TRUE(waitFor([&] { return selected.has_value(); }));
    QList<Message> messages;
    for (const ThreadMessage &meta : selected->messages) {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(meta));
        ASSERT_TRUE(fetched.waitForEnd());
        if (!fetched.values().empty() && fetched.values().front())
            messages += fetched.values().front()->message;
    }
    ASSERT_FALSE(messages.isEmpty());
    main->threadDetailViewController()->showThread(*selected);
    QWidget *readingPane = main->threadDetailViewController()->view();
    RichThreadCells cells;
    auto *cell = new MessageTableCellView(readingPane);
    cells.relayout = [&] {
        cell->setGeometry(
            0, 0, readingPane->width(), std::min(readingPane->height(), cell->fittingHeight(readingPane->width())));
    };
    cell->setGeometry(0, 0, readingPane->width(), readingPane->height());
    cell->show();
    cell->raise();
    cell->configure(std::make_shared<Message>(messages.last()), &cells, false, false);
    cells.relayout();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return cell->bodyLoaded() && cell->message()->bodyContentHeight;
    }));
    ASSERT_NE(cell->webView(), nullptr);
    EXPECT_FALSE(cell->webView()->isEditingForm());
    run(600ms);
    saveScreenshot(mainWindow, QStringLiteral("body-view-reading-pane"));

    // An editor as the composer makes it, in a window over the main window.
    QWidget editorWindow;
    editorWindow.setWindowTitle(QStringLiteral("New Message"));
    editorWindow.resize(720, 360);
    QPalette white = editorWindow.palette();
    white.setColor(QPalette::Window, Qt::white);
    editorWindow.setPalette(white);
    editorWindow.setAutoFillBackground(true);
    auto *container = new QWidget(&editorWindow);
    container->setGeometry(0, 0, 720, 360);
    struct Follower : MessageWebViewEditingDelegate {
        void webViewDidFinishLoad(MessageWebView *) override { loaded = true; }
        void webViewDidChangeSelection(MessageWebView *view) override
        {
            if (auto *strip = dynamic_cast<TextFormatterViewController *>(view->formatter()))
                strip->updateSelections();
        }
        bool loaded = false;
    } follower;
    MessageWebView::Options options;
    options.html = QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" contenteditable=\"true\"></div>"
                                  "</body></html>");
    options.width = 720;
    options.container = container;
    options.padding = MessageWebView::defaultPadding;
    options.javascriptEnabled = true;
    options.textFormattingEnabled = true;
    options.editingDelegate = &follower;
    auto *editor = new MessageWebView(options);
    auto *strip = new TextFormatterViewController(editor);
    showActive(&editorWindow);
    ASSERT_TRUE(waitFor([&] { return follower.loaded; }));
    strip->showFormattingButton(true);
    // The demo user has not seen the strip's hint: the first click shows it.
    if (strip->formattingButton()->gem()) {
        click(strip->formattingButton());
        run(300ms);
        pressKey(&editorWindow, Key::escape);
        run(500ms);
    }
    click(strip->formattingButton());
    for (int frame = 0; frame < 60; ++frame) {
        QCoreApplication::processEvents();
        clock.advance(16ms);
    }
    ASSERT_FALSE(strip->view()->isHidden());
    editor->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return editor->focusProxy() && editor->focusProxy()->hasFocus(); }));
    const auto content = [&] {
        return pageValue(editor, QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    };
    ASSERT_TRUE(waitFor([&] { return editor->lastState() && editor->lastState()->focused; }));
    type(editor->focusProxy(), QStringLiteral("Meeting notes for Friday"));
    ASSERT_TRUE(waitFor([&] { return content().contains(QStringLiteral("Meeting notes for Friday")); }));
    pressKey(editor->focusProxy(), Key::a, { KeyModifier::command });
    // Keys and commands reach the page on separate channels: the selection first.
    ASSERT_TRUE(waitFor([&] {
        return pageValue(editor, QStringLiteral("window.getSelection().toString()")).toString()
            == u"Meeting notes for Friday";
    }));
    pressKey(editor->focusProxy(), Key::b, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return content().contains(QStringLiteral("<b>Meeting notes for Friday</b>")); }))
        << content().toStdString();
    ASSERT_TRUE(waitFor([&] { return strip->shownState() && strip->shownState()->bold; }));
    const QImage bold = strip->boldButton()->icon().pixmap(20, 20).toImage();
    bool blue = false;
    for (int y = 0; y < bold.height() && !blue; ++y)
        for (int x = 0; x < bold.width() && !blue; ++x)
            blue = bold.pixelColor(x, y).alpha() > 200 && bold.pixelColor(x, y).rgb() == ColorPalette::blue().rgb();
    EXPECT_TRUE(blue);
    run(300ms);
    saveScreenshot(&editorWindow, QStringLiteral("body-editor-formatting"));

    pressKey(editor->focusProxy(), Key::k, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return strip->editingPopover() && strip->editingPopover()->isShown(); }));
    auto *link = dynamic_cast<HyperlinkViewController *>(strip->editingPopover()->contentViewController());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->url().isEmpty());
    run(300ms);
    ASSERT_TRUE(waitFor([&] { return link->textField()->hasFocus(); }));
    type(link->textField(), QStringLiteral("orvanta.invalid/agenda"));
    run(300ms);
    saveScreenshot(&editorWindow, QStringLiteral("body-editor-link-editor"));
    pressKey(link->textField(), Key::return_);
    EXPECT_TRUE(waitFor([&] {
        return content().contains(QStringLiteral("<a href=\"http://orvanta.invalid/agenda\">"));
    })) << content().toStdString();
    run(500ms);
    EXPECT_FALSE(strip->editingPopover()->isShown());
    editor->cleanup();
    delete editor;
}

TEST_F(EndToEndTest, AFileAttachedToADemoDraftReachesTheServiceAndShowsOnItsRow)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    DraftStore &drafts = DraftStore::sharedInstance();
    const QList<DraftStatus> unsent { DraftStatus::Draft, DraftStatus::Failed };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return drafts.count(unsent) == 8;
    }));
    ASSERT_TRUE(syncsAtRest());
    // A demo draft without files yet.
    Outcome<std::vector<Draft>> listed;
    listed.subscribe(drafts.fetch(unsent));
    ASSERT_TRUE(listed.waitForEnd() && listed.values().size() == 1);
    const std::vector<Draft> demoDrafts = listed.values().front();
    std::optional<Draft> draft;
    for (const Draft &each : demoDrafts) {
        if (each.attachments.isEmpty() && !draft)
            draft = each;
    }
    ASSERT_TRUE(draft);

    // A file of the user's, attached through the queue as the composer will.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("agenda.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. Budget\n2. Hiring\n");
    }
    AttachmentCommitStore &attachments = AttachmentCommitStore::sharedInstance();
    const AttachmentCommit commit(*draft, QUrl::fromLocalFile(path).toString());
    attachments.addAttachment(commit, *draft, QUrl::fromLocalFile(path), QStringLiteral("agenda.txt"));
    EXPECT_EQ(attachments.fetchUnresolvedCommits(draft->id).size(), 1u);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const std::optional<Draft> stored = drafts.fetch(draft->id);
        return attachments.fetchUnresolvedCommits(draft->id).empty() && stored && stored->attachments.size() == 1;
    }));

    // The service's draft holds it, with the file's size.
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(
        API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(draft->id), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    const QJsonArray onService = held.values().front()->toObject().value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(onService.size(), 1);
    EXPECT_EQ(onService.at(0).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("agenda.txt"));
    EXPECT_EQ(onService.at(0).toObject().value(QStringLiteral("length")).toInt(), 20);

    // A click on the Drafts tab: its row shows the attachment icon.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < table->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == draft->id)
                row = cell;
        }
        return pane->currentMode().kind == ThreadsDataSourceMode::Kind::drafts && row;
    }));
    table->scrollRowToVisible(table->rowForView(row));
    run(300ms);
    EXPECT_TRUE(row->attachmentIcon() && row->attachmentIcon()->isVisibleTo(row));
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts-attachment"));
    ASSERT_TRUE(syncsAtRest());
}

// What the composer will be told by its follow-up pop-over.
class LaterEndToEndFollowUps final : public LaterViewControllerDelegate {
public:
    void followUpDateWasSelected(const QDateTime &) override { calls << "date"; }
    void followUpDateUnscheduled() override { calls << "unscheduled"; }
    QStringList calls;
};

TEST_F(EndToEndTest, ARowsReadLaterOptionsFileTheThreadAndTheComposersPopoversOpenOverTheWindow)
{
    // The user's calendar before the first date.
    const UserCalendar calendar("en_US", "UTC");
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > 4 && table->numberOfRows() == int(pane->count()) && table->viewAt(0, 0);
    }));
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    // A short swipe right on the first row: the read-later options under it.
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
        return row && row->thread() && !row->isSliding() && row->scrollView()->contentX() == 0;
    }));
    const QString later = row->thread()->id;
    qint64 timestamp = 900000;
    swipeRowRight(row, 110, timestamp);
    LaterViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        Popover *popover = row->popover();
        chooser = popover && popover->isShown() ? dynamic_cast<LaterViewController *>(popover->contentViewController())
                                                : nullptr;
        return chooser != nullptr;
    })) << "no read-later pop-over after a short swipe right";
    QStringList titles;
    for (const LaterObject &object : chooser->laterObjects())
        titles << object.name;
    EXPECT_EQ(
        titles.mid(0, 4), (QStringList { "Later Today", "This Evening", "Tomorrow Morning", "Tomorrow Evening" }));
    EXPECT_EQ(titles.size(), 7);
    TableView *options = chooser->tableView();
    EXPECT_EQ(options->numberOfRows(), titles.size() + 1);
    EXPECT_EQ(chooser->headerLabel()->text(), "Read Later");
    run(300ms);
    saveScreenshot(window, QStringLiteral("later-popover-read"));

    // "Pick a Date & Time": the panel under the rows.
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(int(titles.size())).center());
    run(700ms);
    EXPECT_EQ(chooser->headerLabel()->text(), "Pick a Date & Time");
    EXPECT_TRUE(chooser->datePickerView()->isVisible());
    EXPECT_TRUE(chooser->scheduleButton()->text().startsWith("Read at "));
    saveScreenshot(window, QStringLiteral("later-popover-pick-date"));

    // "Tomorrow Morning": filed for then at the service, and out of the inbox.
    const QDateTime tomorrowMorning = chooser->laterObjects()[2].date;
    EXPECT_EQ(tomorrowMorning.toUTC().time(), QTime(8, 0));
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(2).center());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(later) == QLatin1String("later");
    })) << QJsonDocument(serviceThread(later)).toJson().toStdString();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        for (int at = 0; at < table->numberOfRows(); ++at) {
            auto *shown = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, at));
            if (shown && shown->thread() && shown->thread()->id == later)
                return false;
        }
        return true;
    })) << "the thread stayed in the inbox";
    EXPECT_FALSE(row->popover() && row->popover()->isShown());
    ASSERT_TRUE(syncsAtRest());

    // The composer's follow-up pop-over for a draft with a reminder, made and
    // shown as the composer will.
    LaterEndToEndFollowUps followUps;
    Popover followUp;
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(
        QStringLiteral("ThreadDetail"), QStringLiteral("laterViewController")));
    auto *reminder = dynamic_cast<LaterViewController *>(made.get());
    ASSERT_TRUE(reminder);
    reminder->setDelegate(&followUps);
    reminder->setLaterType(LaterType::followUp(tomorrowMorning));
    followUp.setContentViewController(made.release());
    followUp.setBehavior(Popover::Behavior::transient);
    followUp.show(window, QRect(window->width() / 2 - 60, 120, 120, 24), Popover::Edge::bottom);
    run(300ms);
    EXPECT_EQ(reminder->headerLabel()->text(), "Remind me if no one replies...");
    TableView *reminders = reminder->tableView();
    reminders->layoutSubtreeIfNeeded();
    const int removeRow = reminders->numberOfRows() - 1;
    auto *removeCell = reminders->viewAt(0, removeRow);
    ASSERT_TRUE(removeCell && removeCell->findChild<QLabel *>());
    EXPECT_EQ(removeCell->findChild<QLabel *>()->text(), "Remove Reminder");
    saveScreenshot(window, QStringLiteral("later-popover-follow-up"));
    click(reminders->viewport(), reminders->rectOfRow(removeRow).center());
    EXPECT_EQ(followUps.calls, QStringList { "unscheduled" });
    followUp.close();
    reminder->setDelegate(nullptr);

    // The template chooser over the main window, as the composer opens it:
    // the demo's templates, "meet" and Return.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        for (const MessageTemplate &stored : MessageTemplateStore::sharedInstance().fetchAll())
            if (stored.name == QLatin1String("Meeting request"))
                return true;
        return false;
    })) << "the demo's templates never reached the store";
    QStringList chosen;
    window->activateWindow();
    TemplateChooserViewController::show([&](const MessageTemplate &picked) { chosen << picked.name; });
    run(400ms);
    auto *templates = dynamic_cast<TemplateChooserViewController *>(
        TemplateChooserViewController::popover().contentViewController());
    ASSERT_TRUE(templates);
    ASSERT_TRUE(TemplateChooserViewController::popover().isShown());
    EXPECT_EQ(templates->searchTextField()->placeholderText(),
        QStringLiteral("Search %1 Templates").arg(templates->allTemplates().size()));
    type(templates->searchTextField(), QStringLiteral("meet"));
    run(300ms);
    ASSERT_EQ(templates->filteredTemplates().size(), 1u);
    MessageWebView *preview = templates->messageTemplateVC()->bodyView();
    ASSERT_TRUE(preview);
    QString previewText;
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        preview->page()->toPlainText([&](const QString &text) { previewText = text; });
        return previewText.contains(QLatin1String("30 minutes"));
    })) << previewText.toStdString();
    run(300ms);
    saveScreenshot(window, QStringLiteral("template-chooser-search"));
    pressKey(templates->searchTextField(), Key::return_);
    EXPECT_EQ(chosen, QStringList { "Meeting request" });
    run(500ms);
    EXPECT_FALSE(TemplateChooserViewController::popover().isShown());
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a demo thread's last row opens the inline reply at the end, to the
// sender, and the local service gets it; Reply All on a crowd thread answers
// everyone but the user; a star set from the list by its key shows in the
// pane; Forward leaves one forward draft.
TEST_F(EndToEndTest, RepliesFromAThreadsLastRowOpenTheInlineReplyAndAStarFromTheListShowsInThePane)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const QString own = UserStore::sharedInstance().currentUser()->accountForId(QStringLiteral("google"))->email();

    // A listed thread opened, and the pane's look for its stored draft over.
    const auto openRow = [&](int row) {
        ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
        run(400ms);
    };
    // The first listed Google thread that passes and has no stored draft.
    const auto rowWhere = [&](const std::function<bool(const Thread &)> &wanted) { return replyableRow(main, wanted); };
    // The last message's own buttons, as the user points at it and clicks.
    const auto clickInLastRow
        = [&](Button *(MessageTableCellView::*button)() const) { clickInPaneLastRow(pane, button); };
    const auto settled = [&] {
        EXPECT_TRUE(paneBodiesMeasured(pane));
        pointerAwayFromPane(window, pane);
    };
    // The inline row, once the draft store has the new reply.
    const auto inlineRow = [&]() -> ComposeDraftView * {
        if (!waitFor([&] {
                run(50ms);
                return pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
                    && dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
            }))
            return nullptr;
        auto *cell = dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
        return cell ? cell->composeDraftView() : nullptr;
    };

    // Reply on a thread with one correspondent: the inline row comes last,
    // to the last message's sender, the reply control hidden.
    ASSERT_NO_FATAL_FAILURE(
        openRow(rowWhere([](const Thread &t) { return t.to().size() == 1 && t.cc().isEmpty() && !t.sent(); })));
    ASSERT_FALSE(pane->draftMessage);
    const QString repliedThread = pane->thread()->id;
    const std::shared_ptr<Message> answered = pane->messages.back();
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::replyButton));
    ComposeDraftView *compose = inlineRow();
    ASSERT_TRUE(compose);
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    EXPECT_EQ(reply->threadId, std::optional(repliedThread));
    EXPECT_EQ(reply->to, QStringList { answered->from });
    EXPECT_EQ(compose->recipientsView()->toTokenField()->tokens(), QStringList { answered->from });
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    settled();
    saveScreenshot(window, QStringLiteral("reading-pane-inline-reply"));

    // The local service holds the saved reply, in its thread.
    const QString replyId = reply->id;
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(replyId), {}));
        return held.waitForEnd() && !held.values().empty() && held.values().front()
            && held.values().front()->toObject().value(QStringLiteral("threadV2")).toString() == repliedThread;
    }));

    // Reply All on a crowd thread: the sender and the other To but the user
    // (written there in other letter case), its Cc.
    const int crowdRow = rowWhere([](const Thread &t) { return t.to().size() >= 3 && t.cc().size() >= 2; });
    ASSERT_NO_FATAL_FAILURE(openRow(crowdRow));
    const QString crowdThread = pane->thread()->id;
    const std::shared_ptr<Message> crowd = pane->messages.back();
    ASSERT_GE(crowd->to.size(), 3);
    QStringList expectedTo { crowd->from };
    for (const QString &address : crowd->to) {
        if (extractEmailString(address) != extractEmailString(own)
            && extractEmailString(address) != extractEmailString(crowd->from))
            expectedTo << address;
    }
    ASSERT_EQ(expectedTo.size(), crowd->to.size());
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::replyAllButton));
    compose = inlineRow();
    ASSERT_TRUE(compose);
    EXPECT_EQ(pane->draftMessage->to, expectedTo);
    EXPECT_EQ(pane->draftMessage->cc, crowd->cc);
    EXPECT_EQ(compose->recipientsView()->toTokenField()->tokens(), expectedTo);
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    settled();
    saveScreenshot(window, QStringLiteral("reading-pane-reply-all"));

    // Star the thread from the list, by its key: the pane's star follows.
    ASSERT_TRUE(threads->threadsDataSource());
    const bool wasStarred = pane->starButton()->isSelected();
    for (bool starred : { !wasStarred, true }) {
        if (starred == pane->starButton()->isSelected())
            continue;
        list->setFocus();
        pressKey(list, Key::l, { KeyModifier::command, KeyModifier::shift });
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return pane->starButton()->isSelected() == starred;
        })) << starred;
    }
    EXPECT_TRUE(pane->starButton()->isSelected());
    EXPECT_EQ(pane->thread()->id, crowdThread);
    // The inline reply all stays where it was.
    EXPECT_EQ(table->numberOfRows(), int(pane->messages.size()) + 1);

    // Forward in the last message's row: the pane holds the forward alone,
    // and the service gets one forward of it.
    const QString forwardSubject = QStringLiteral("Fwd: ") + crowd->subject;
    const auto forwardsAtTheService = [&] {
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        if (!drafts.waitForEnd() || drafts.values().empty() || !drafts.values().front())
            return -1;
        const QJsonArray all = drafts.values().front()->toArray();
        return int(std::count_if(all.begin(), all.end(), [&](const QJsonValue &draft) {
            return draft.toObject().value(QStringLiteral("subject")).toString() == forwardSubject;
        }));
    };
    ASSERT_EQ(forwardsAtTheService(), 0);
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::forwardButton));
    run(400ms);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->subject, forwardSubject);
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_EQ(table->numberOfRows(), 1);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return forwardsAtTheService() == 1;
    }));
    run(2000ms);
    EXPECT_EQ(forwardsAtTheService(), 1);
}

// The reading pane's action bar over the demo: a newsletter unsubscribed from
// (its thread then trashed, as the preference says), and another thread filed
// into a list picked under the list button.
class ReadingPaneActionsEndToEndTest : public EndToEndTest {
protected:
    // Clicks the listed thread's row; the pane then shows its messages.
    void openListedThread(BaseViewController *main, const QString &id)
    {
        ThreadsViewController *threads = main->threadsViewController();
        ThreadsTableView *list = threads->tableView();
        ThreadDetailViewController *pane = main->threadDetailViewController();
        int row = -1;
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
            for (qint64 at = 0; listed && at < listed->count() && at < list->numberOfRows(); ++at) {
                const std::optional<Thread> &thread = (*listed)[at].threadValue();
                if (thread && thread->id == id)
                    row = int(at);
            }
            return row >= 0;
        })) << id.toStdString()
            << " is not listed";
        list->scrollRowToVisible(row);
        run(50ms);
        click(list->viewport(), list->rectOfRow(row).translated(0, -list->verticalScrollBar()->value()).center());
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            return pane->thread() && pane->thread()->id == id && pane->tableView()->numberOfRows() > 0;
        })) << id.toStdString();
    }
    // The usage events the service keeps.
    static QStringList serviceEvents()
    {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/analytics/track"), {}));
        QStringList names;
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return names;
        for (const QJsonValue &event : answer.values().front()->toArray())
            names << event.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
};

TEST_F(ReadingPaneActionsEndToEndTest, ANewsletterIsUnsubscribedAndTrashedAndAThreadFiledIntoAPickedList)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());
    Preferences::unsubscribeBehavior(UnsubscribeBehavior::trash);
    ASSERT_TRUE(waitFor(
        [] { return Preferences::sharedPreferences()->settings().unsubscribeBehavior == UnsubscribeBehavior::trash; }));
    OpenedLinks links({ "http", "https", "mailto" });

    // The Gmail-style newsletter: Unsubscribe shows in the bar.
    const QString newsletter = QStringLiteral("readingthread00000000005");
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, newsletter));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        auto *cell = dynamic_cast<MessageTableCellView *>(pane->tableView()->viewAt(0, 0));
        return pane->unsubscribeButton()->isVisible() && cell && cell->bodyLoaded();
    }));
    // The body's renderer given the real time it needs to paint.
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("reading-pane-newsletter"));

    // The button's first press shows its onboarding tip, which a click
    // elsewhere closes; the next press unsubscribes.
    ThreadActionButton *unsubscribe = pane->unsubscribeButton();
    if (unsubscribe->gem() && unsubscribe->gem()->isVisible()) {
        click(unsubscribe);
        run(300ms);
        click(pane->subjectLabel());
        run(300ms);
    }
    click(unsubscribe);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !links.opened.empty();
    })) << "unsubscribe link: "
        << pane->messages.front()->unsubscribeUrl.value_or("none").toStdString();
    EXPECT_EQ(
        links.opened.front(), QUrl(QStringLiteral("http://news.harbour.invalid/unsubscribe?list=harbour&member=demo")));
    EXPECT_TRUE(waitFor([] { return serviceEvents().contains(QStringLiteral("Unsubscribed")); }))
        << serviceEvents().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(newsletter) == QLatin1String("trash");
    })) << serviceBox(newsletter).toStdString();

    // Another thread into Projects, picked under the list button.
    const QString walk = QStringLiteral("readingthread00000000001");
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, walk));
    run(300ms);
    click(pane->listButton());
    ListsViewController *picker = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        picker = pane->popover && pane->popover->isShown()
            ? dynamic_cast<ListsViewController *>(pane->popover->contentViewController())
            : nullptr;
        return picker != nullptr;
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("reading-pane-list-picker"));
    TableView *lists = picker->tableView();
    lists->layoutSubtreeIfNeeded();
    int projectsRow = -1;
    const std::vector<std::shared_ptr<List>> shown = picker->lists();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->name() == QLatin1String("Projects"))
            projectsRow = int(i);
    }
    ASSERT_GE(projectsRow, 0);
    QTest::mouseClick(lists->viewport(), Qt::LeftButton, {}, lists->rectOfRow(projectsRow).center());
    const QString projectsId = shown[size_t(projectsRow)]->id();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(walk);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == projectsId;
    })) << QJsonDocument(serviceThread(walk)).toJson().toStdString();
    EXPECT_FALSE(pane->popover && pane->popover->isShown());
    ASSERT_TRUE(syncsAtRest());
}

// Reply All in a demo crowd thread: the inline composer's header folds into
// the sender and the names; a click opens its rows; the From list offers the
// two mailboxes and the alias. The sidebar's new message shows it open.
TEST_F(EndToEndTest, AReplysHeaderFoldsIntoOneLineOpensOnAClickAndListsTheThreeSenders)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(pane && threads && left);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // A Google crowd thread without a stored draft, opened from the list.
    int row = -1;
    {
        const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
        for (qint64 at = 0; row < 0 && listed && at < listed->count() && at < list->numberOfRows(); ++at) {
            const std::optional<Thread> &thread = (*listed)[at].threadValue();
            if (!thread || thread->accountId != QLatin1String("google") || thread->to().size() < 3
                || thread->cc().size() < 2)
                continue;
            Outcome<std::optional<Draft>> stored;
            stored.subscribe(
                DraftStore::sharedInstance().fetch(thread->id, { DraftStatus::Draft, DraftStatus::Failed }));
            if (stored.waitForEnd() && !stored.values().empty() && !stored.values().front())
                row = int(at);
        }
    }
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
    run(400ms);
    ASSERT_FALSE(pane->draftMessage);

    // Reply All from the last message's own button, as the user points at it.
    const int lastMessage = int(pane->messages.size()) - 1;
    table->scrollRowToVisible(lastMessage);
    run(200ms);
    auto *last = dynamic_cast<MessageTableCellView *>(table->viewAt(0, lastMessage));
    ASSERT_TRUE(last);
    enter(last);
    run(100ms);
    ASSERT_TRUE(last->replyAllButton() && last->replyAllButton()->isVisible());
    click(last->replyAllButton());
    ComposeDraftTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
            ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1))
            : nullptr;
        return cell && cell->composeDraftView();
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    ASSERT_TRUE(reply->threadId);
    DraftRecipientsView *header = cell->composeDraftView()->recipientsView();
    table->scrollToEnd();
    run(600ms);
    EXPECT_TRUE(paneBodiesMeasured(pane));
    pointerAwayFromPane(window, pane);

    // Folded: the sender, " to " and the names, on the one line shown.
    EXPECT_FALSE(header->expanded());
    EXPECT_TRUE(header->summaryPane()->isVisible());
    EXPECT_FALSE(header->toPane()->isVisible());
    EXPECT_FALSE(header->fromPane()->isVisible());
    // The account of the reply is known: the subject folds away too.
    EXPECT_EQ(header->draftAccountId(), std::optional(QStringLiteral("google")));
    EXPECT_FALSE(header->subjectPane()->isVisible());
    QStringList names;
    for (const QString &recipient : reply->to + reply->cc + reply->bcc)
        names << extractNameFromEmailString(recipient);
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(header->summaryLabel()->fullText(), reply->from + QStringLiteral(" to ") + orvanta::list(names, 3));
    EXPECT_TRUE(header->summaryLabel()->fullText().endsWith(QStringLiteral(" others")));
    saveScreenshot(window, QStringLiteral("composer-header-summary"));

    // A click on the line opens every row.
    click(header->summaryButton());
    run(300ms);
    EXPECT_TRUE(header->expanded());
    EXPECT_FALSE(header->summaryPane()->isVisible());
    for (QWidget *shown : { static_cast<QWidget *>(header->fromPane()), static_cast<QWidget *>(header->toPane()),
             static_cast<QWidget *>(header->ccPane()), static_cast<QWidget *>(header->subjectPane()) })
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_EQ(header->toTokenField()->tokens(), reply->to);
    EXPECT_EQ(header->ccTokenField()->tokens(), reply->cc);
    EXPECT_EQ(header->subjectTextField()->text(), reply->subject);
    EXPECT_EQ(header->fromButton()->text(), reply->from);
    EXPECT_TRUE(header->toTokenField()->hasFocus());
    EXPECT_EQ(header->ccButton()->width(), 0);
    // The Gmail-style mailbox copies what it sends to its automatic Bcc: that
    // row shows with it, and its button goes.
    EXPECT_EQ(reply->bcc, QStringList { QStringLiteral("dana.records@orvanta-demo.invalid") });
    EXPECT_TRUE(header->bccPane()->isVisible());
    EXPECT_EQ(header->bccTokenField()->tokens(), reply->bcc);
    EXPECT_EQ(header->bccButton()->width(), 0);
    table->scrollToEnd();
    run(600ms);
    saveScreenshot(window, QStringLiteral("composer-header-expanded"));

    // The From list: the two mailboxes, then the alias.
    click(header->fromButton());
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *senders = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(senders);
    const QStringList demoSenders { QStringLiteral("dana.demo@gmail.invalid"),
        QStringLiteral("dana@mail.orvanta.invalid"), QStringLiteral("dana@orvanta-demo.invalid") };
    EXPECT_EQ(header->fromEmails(), demoSenders);
    KitTableView *rows = senders->tableView();
    ASSERT_EQ(rows->numberOfRows(), 3);
    EXPECT_EQ(senders->selectedIndex(), std::optional(int(demoSenders.indexOf(reply->from))));
    saveScreenshot(window, QStringLiteral("composer-from-list"));
    // Choosing the alias sends from it.
    click(rows->viewport(), rows->rectOfRow(2).center());
    run(500ms);
    EXPECT_EQ(header->fromButton()->text(), demoSenders.at(2));
    EXPECT_FALSE(header->popover()->isShown());

    // The sidebar's new message shows the header open, without a Cc row.
    click(left->newMessageButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        cell = table->numberOfRows() == 1 ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)) : nullptr;
        return cell && cell->composeDraftView() && cell->composeDraftView()->draft()
            && !cell->composeDraftView()->draft()->threadId;
    }));
    header = cell->composeDraftView()->recipientsView();
    EXPECT_TRUE(header->expanded());
    EXPECT_FALSE(header->summaryPane()->isVisible());
    EXPECT_TRUE(header->toPane()->isVisible());
    EXPECT_TRUE(header->subjectPane()->isVisible());
    EXPECT_FALSE(header->ccPane()->isVisible());
    EXPECT_EQ(header->ccButton()->width(), 30);
    EXPECT_FALSE(header->draftAccountId());
    EXPECT_TRUE(header->fromButton()->isEnabled());
}

TEST_F(EndToEndTest, AReplyFromTheReadingPaneSentThroughTheStoreShowsInItsThreadAndASendLaterDraftIsListed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return listed && listed->count() > 1 && (*listed)[0].threadValue();
    }));
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    DraftStore &drafts = DraftStore::sharedInstance();

    // A Google thread of one correspondent without a stored draft, in the
    // reading pane.
    ASSERT_NO_FATAL_FAILURE(
        openThreadInPane(main, replyableRow(main, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); })));
    run(400ms);
    const Thread thread = *pane->thread();
    const std::size_t messagesBefore = pane->messages.size();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();

    // Reply in the last message's row: the inline reply comes.
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1;
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    ASSERT_EQ(reply->threadId, thread.id);

    // Written, saved and sent through the store as the composer will.
    // Held by the subscription too, which outlives the test when it stops
    // early.
    const auto heard = std::make_shared<QStringList>();
    QStringList &events = *heard;
    const Disposable listening
        = drafts.observeOn(Scheduler::main()).subscribeNext([heard](const DraftStore::StoreAction &action) {
              QStringList &events = *heard;
              if (const DraftStoreAction *own = action.action()) {
                  if (own->kind() == DraftStoreAction::Case::sent)
                      events << QStringLiteral("sent");
                  else if (own->kind() == DraftStoreAction::Case::scheduled)
                      events << QStringLiteral("scheduled");
                  else if (own->kind() == DraftStoreAction::Case::sendingError)
                      events << QStringLiteral("sendingError ") + own->error()->description();
              }
          });
    reply->body = QStringLiteral("<p>Thanks, Thursday at ten works for me.</p>") + reply->body;
    drafts.save(*reply);
    const auto resolved = [&](const QString &id) {
        return settle(clock,
            [&] {
                const std::optional<Draft> stored = drafts.fetch(id);
                return stored && !stored->needsResolve && !drafts.isRunning();
            },
            durationFromSeconds(DraftStore::passSpacing), { Queue::Sync });
    };
    ASSERT_TRUE(resolved(reply->id));
    drafts.send(*reply, std::nullopt, false, true);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !events.isEmpty();
    }));
    EXPECT_EQ(events, QStringList { QStringLiteral("sent") });

    // The service holds it as the thread's last message, sent by the user.
    QJsonArray onService;
    ASSERT_TRUE(settle(clock,
        [&] {
            onService = serviceThread(thread.id).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        100ms, { Queue::Sync }));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(onService.last()
                    .toObject()
                    .value(QStringLiteral("snippet"))
                    .toString()
                    .startsWith(QStringLiteral("Thanks, Thursday at ten works for me.")));
    // It is no longer among the drafts.
    const std::vector<Draft> left = drafts.fetch({ DraftStatus::Draft }).blockingWait().values.front();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const Draft &draft) { return draft.id == reply->id; }));

    // The pane shows the sent message last, the inline reply gone.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == messagesBefore + 1 && pane->messages.back()->sent
            && table->numberOfRows() == int(pane->messages.size());
    })) << pane->messages.size()
        << " " << table->numberOfRows();
    EXPECT_TRUE(paneBodiesMeasured(pane));
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-sent-reply"));

    // A new message sent for tomorrow: listed in the Send later tab.
    Draft later(
        MessageNewDraftOptions::newThread(), QStringList { QStringLiteral("kira.novak@tailspin.invalid") }, nullptr);
    later.subject = QStringLiteral("Plans for the site visit");
    later.body = QStringLiteral("<p>Here are the plans for Thursday.</p>") + later.body;
    drafts.save(later);
    ASSERT_TRUE(resolved(later.id));
    Draft scheduling = *drafts.fetch(later.id);
    events.clear();
    // The local service keeps the system's time, which the day must follow.
    drafts.send(scheduling, QDateTime::currentDateTimeUtc().addDays(1));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !events.isEmpty();
    }));
    EXPECT_EQ(events, QStringList { QStringLiteral("scheduled") });
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::sendLater(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < list->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == later.id)
                row = cell;
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->subjectLabel()->fullText(), later.subject);
    const std::vector<Draft> scheduled = drafts.fetch({ DraftStatus::Scheduled }).blockingWait().values.front();
    EXPECT_TRUE(std::any_of(scheduled.begin(), scheduled.end(), [&](const Draft &draft) {
        return draft.id == later.id && draft.status == DraftStatus::Scheduled && draft.scheduledDate;
    }));
    run(600ms);
    saveScreenshot(window, QStringLiteral("thread-list-send-later-scheduled"));
    listening.dispose();
}

TEST_F(EndToEndTest, AReplysToFieldSuggestsDemoContactsAndAddsTheCustomersGroup)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    // The demo's contacts and groups, synced after sign-in.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return ContactStore::instance().fetch(ContactType::personal).size() == 60
            && ContactGroupStore::instance().count() == 4 && !ContactSync::instance().isFullSyncing();
    }));
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // Reply in a one-correspondent thread's last row.
    ASSERT_NO_FATAL_FAILURE(
        openThreadInPane(main, replyableRow(main, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); })));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
            ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1))
            : nullptr;
        return cell && cell->composeDraftView();
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    const QStringList repliedTo = reply->to;
    ASSERT_FALSE(repliedTo.isEmpty());
    DraftRecipientsView *header = cell->composeDraftView()->recipientsView();
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);

    // The folded header opens; "kir" in To lists both Kiras.
    click(header->summaryButton());
    run(300ms);
    TokenField *to = header->toTokenField();
    ASSERT_TRUE(to->isVisible());
    click(to);
    type(to, QStringLiteral("kir"));
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *suggestions = dynamic_cast<ContactsSuggestionViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(suggestions);
    QStringList names;
    for (const ContactItem &item : suggestions->items())
        names << (item.contact() ? item.contact()->fullName : QString());
    names.sort();
    EXPECT_EQ(names, (QStringList { "Kira Murphy", "Kira Novak" }));
    EXPECT_EQ(suggestions->tableView()->selectedRow(), 0);
    const SuggestedContact first = *suggestions->items().front().contact();
    saveScreenshot(window, QStringLiteral("composer-contact-suggestions"));

    // Return adds the highlighted one as "Name <address>".
    QTest::keyClick(to, Qt::Key_Return);
    run(400ms);
    const QString kiraToken = first.fullName + QStringLiteral(" <") + first.email + QLatin1Char('>');
    EXPECT_EQ(to->tokens(), repliedTo + QStringList { kiraToken });
    EXPECT_FALSE(header->popover()->isShown());

    // "cust" offers the group Customers; its choice adds its members, folds
    // the header and focuses the subject.
    type(to, QStringLiteral("cust"));
    run(400ms);
    ASSERT_TRUE(header->popover()->isShown());
    ASSERT_FALSE(suggestions->items().empty());
    ASSERT_TRUE(suggestions->items().front().group());
    EXPECT_EQ(suggestions->items().front().group()->name, QStringLiteral("Customers"));
    const std::vector<Contact> customers = ContactStore::instance().fetch(*suggestions->items().front().group());
    ASSERT_GE(customers.size(), 5u);
    QTest::keyClick(to, Qt::Key_Return);
    run(600ms);
    const QStringList tokens = to->tokens();
    EXPECT_EQ(tokens.mid(0, repliedTo.size()), repliedTo);
    for (const Contact &member : customers) {
        const QString token = *member.fullName + QStringLiteral(" <") + member.email + QLatin1Char('>');
        EXPECT_EQ(tokens.count(token), 1) << token.toStdString();
    }
    EXPECT_EQ(tokens.size(), repliedTo.size() + qsizetype(customers.size()));
    EXPECT_FALSE(header->expanded());
    EXPECT_TRUE(header->summaryPane()->isVisible());
    EXPECT_TRUE(header->summaryLabel()->fullText().contains(QStringLiteral(" others")));
    // The subject took the focus; folded with the reply's account known, its
    // row hides and the focus moves on, out of the header.
    EXPECT_FALSE(header->subjectPane()->isVisible());
    EXPECT_FALSE(header->isAncestorOf(QApplication::focusWidget()));
    saveScreenshot(window, QStringLiteral("composer-group-added"));

    // Saved from the header's fields, the service's draft holds the tokens.
    DraftStore &drafts = DraftStore::sharedInstance();
    reply->to = to->tokens();
    drafts.save(*reply);
    ASSERT_TRUE(settle(clock,
        [&] {
            const std::optional<Draft> stored = drafts.fetch(reply->id);
            return stored && !stored->needsResolve && !drafts.isRunning();
        },
        durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(
        API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(reply->id), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    const QJsonObject onService = held.values().front()->toObject();
    QStringList heldTo;
    for (const QJsonValue &value : onService.value(QStringLiteral("to")).toArray())
        heldTo << value.toString();
    EXPECT_EQ(heldTo, tokens) << QJsonDocument(onService).toJson().left(2000).toStdString();
}

TEST_F(EndToEndTest, TheComposerShowsAReplyInlineAScheduledAndAFailedDraftAndOpensInAWindow)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const auto inEditor
        = [&](ComposeDraftView *composer, const QString &script) { return pageValue(composer->webView(), script); };
    // A draft row of the list, clicked as the user does.
    const auto openDraftRow = [&](const std::function<bool(const Draft &)> &wanted) {
        int found = -1;
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            found = -1;
            for (int r = 0; r < list->numberOfRows() && found < 0; ++r) {
                auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
                if (cell && cell->item() && cell->item()->draftValue() && wanted(*cell->item()->draftValue()))
                    found = r;
            }
            return found >= 0;
        }));
        list->scrollRowToVisible(found);
        run(50ms);
        click(list->viewport(), list->rectOfRow(found).translated(0, -list->verticalScrollBar()->value()).center());
    };

    // Reply in a demo thread: the inline composer, the quoted mail behind
    // the "..." link.
    ComposeDraftView *composer
        = replyInPane(main, pane, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); });
    ASSERT_TRUE(composer);
    EXPECT_FALSE(composer->newWindow());
    EXPECT_FALSE(composer->popOutButton()->isHidden());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send"));
    ASSERT_TRUE(composer->draft()->history);
    EXPECT_EQ(
        inEditor(composer, QStringLiteral("document.querySelectorAll('a[href=\"showHistory\"]').length")).toInt(), 1);
    EXPECT_EQ(inEditor(composer, QStringLiteral("document.getElementById('ov-history') === null")).toBool(), true);
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-reply-inline"));

    // The first draft of the tab with that status, in the pane's composer.
    const auto openDraftOf = [&](const Tab &tab, DraftStatus status) {
        ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, tab));
        ASSERT_NO_FATAL_FAILURE(openDraftRow([status](const Draft &d) { return d.status == status; }));
        ASSERT_TRUE(waitFor([&] {
            composer = paneComposer(pane);
            return composer && composer->draft()->status == status;
        }));
    };

    // The Send later tab's draft in the pane: "Send Now" and its time.
    ASSERT_NO_FATAL_FAILURE(openDraftOf(Tab::sendLater(0), DraftStatus::Scheduled));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send Now"));
    EXPECT_TRUE(static_cast<ElidedLabel *>(composer->sendLaterLabel())
                    ->fullText()
                    .startsWith(QStringLiteral("Scheduled to send ")));
    EXPECT_EQ(composer->reminderViewTrailingConstraint()->priority(), 1.0f);
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-scheduled-draft"));

    // The Drafts tab's failed draft: "Retry Send", its error, locked.
    ASSERT_NO_FATAL_FAILURE(openDraftOf(Tab::drafts(0), DraftStatus::Failed));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Retry Send"));
    EXPECT_TRUE(composer->errorView()->isVisible());
    EXPECT_EQ(static_cast<ElidedLabel *>(composer->errorLabel())->fullText(),
        QStringLiteral("The recipient's server refused the message: mailbox unavailable"));
    EXPECT_FALSE(composer->attachmentButton()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        return inEditor(
                   composer, QStringLiteral("document.getElementById('ov-content').getAttribute('contentEditable')"))
                   .toString()
            == QStringLiteral("false");
    }));
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-failed-draft"));

    // Ctrl+Shift+N: the composer in a window of its own.
    list->setFocus();
    pressKey(list, Key::n, { KeyModifier::command, KeyModifier::shift });
    ComposeDraftWindowController *compose = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->composeDraftView()->webView()
            && compose->composeDraftView()->pageReport().content;
    }));
    EXPECT_TRUE(compose->window()->isVisible());
    EXPECT_TRUE(compose->composeDraftView()->newWindow());
    EXPECT_TRUE(compose->composeDraftView()->popOutButton()->isHidden());
    compose->close();
}

// The Gmail-style invitation to an event only Google Calendar holds: the
// card under the header shows its name and time; Accept sends the reply,
// which the service's event then holds, and the thread goes to the archive.
TEST_F(ReadingPaneActionsEndToEndTest, AnInvitationsCardShowsItsEventAndAcceptArchivesTheThread)
{
    // The demo's calendar folder, as scripts/start-demo.sh lays it out.
    for (const char *file : { "Work/Team.ics", "Personal/Home.ics" }) {
        const QString target = ICalendarFolderBackend::standardFolder() + "/" + file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_CALENDARS "/") + file, target)) << file;
    }
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());

    const QString invitation = QStringLiteral("invitethread000000000002");
    const QString uid = QStringLiteral("demo-invitation-budget-check-in@orvanta.invalid");
    // The Google Calendar's copy of the event, read with the mailbox's token.
    const auto serviceEvent = [&uid] {
        Outcome<QString> token;
        token.subscribe(UserStore::sharedInstance().fetchToken(QStringLiteral("google")));
        if (!token.waitForEnd() || token.values().size() != 1)
            return QJsonObject();
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->googleCalendarRequest(HTTPMethod::get,
            QStringLiteral("v3/calendars/primary/events"), token.values().front(), QJsonObject { { "iCalUID", uid } }));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonObject();
        return answer.values().front()->toObject().value("items").toArray().first().toObject();
    };
    const auto selfReply = [](const QJsonObject &event) {
        for (const QJsonValue &attendee : event.value("attendees").toArray()) {
            if (attendee.toObject().value("self").toBool())
                return attendee.toObject().value("responseStatus").toString();
        }
        return QString();
    };
    ASSERT_EQ(selfReply(serviceEvent()), "needsAction");
    CalendarInviteViewController *card = pane->calendarInviteViewController();

    // The invitation to an event of the local calendar shows that event; a
    // reply to the user's own meeting shows no card.
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("invitethread000000000001")));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent();
    })) << "no card for the local calendar's event";
    EXPECT_EQ(card->nameLabel()->text(), "Quarterly review");
    EXPECT_TRUE(card->timeLabel()->text().endsWith("(1h 30m)")) << card->timeLabel()->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("invitethread000000000003")));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->attachment() && card->attachment()->name == QLatin1String("reply.ics")
            && card->attachment()->saved();
    }));
    run(500ms);
    EXPECT_EQ(card->view()->height(), 0);
    EXPECT_FALSE(card->calendarEvent());

    ASSERT_NO_FATAL_FAILURE(openListedThread(main, invitation));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent();
    })) << "no card for the invitation";
    EXPECT_EQ(card->nameLabel()->text(), "Budget check-in");
    EXPECT_EQ(card->timeLabel()->text(), card->calendarEvent()->timestamp());
    EXPECT_TRUE(card->timeLabel()->text().endsWith("(45m)")) << card->timeLabel()->text().toStdString();
    // The messages start below the card.
    EXPECT_GE(pane->tableView()->geometry().top(), card->view()->geometry().bottom());
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("invitation-card-event"));

    // The reply goes out, and the archive takes the thread out of the list.
    click(card->replyButton(CalendarEventStatus::accepted));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return selfReply(serviceEvent()) == QLatin1String("accepted");
    }));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(invitation) == QLatin1String("archive");
    })) << serviceBox(invitation).toStdString();
    ASSERT_TRUE(syncsAtRest());

    // In the archive the card shows the reply given.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::archive()));
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, invitation));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent()
            && card->replyButton(CalendarEventStatus::accepted)->text() == QLatin1String("Accepted");
    })) << card->messageLabel()->text().toStdString();
    EXPECT_EQ(card->replyButton(CalendarEventStatus::declined)->text(), "Decline");
    painting.restart();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("invitation-card-accepted"));
    ASSERT_TRUE(syncsAtRest());
}

// A thread of the IMAP-style account opened from the inbox while the first
// sync runs: the service lists it as read elsewhere and nothing of it is
// stored, so the reading pane reads its messages from the mail server and
// shows them all; opened again after another thread, it shows them as stored.
TEST_F(EndToEndTest, AnImapAccountThreadOpensWithItsMessagesFromTheMailServer)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *threads = main->threadsViewController();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    const auto firstRowOf = [&](const QString &account) {
        const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
        for (qint64 row = 0; listed && row < listed->count() && row < threads->tableView()->numberOfRows(); ++row) {
            const std::optional<Thread> &thread = (*listed)[row].threadValue();
            if (thread && thread->accountId == account)
                return int(row);
        }
        return -1;
    };
    int row = -1;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = firstRowOf(QStringLiteral("imap"));
        return row >= 0;
    }));
    const Thread listed = *(*threads->threadsDataSource())[row].threadValue();
    ASSERT_FALSE(listed.messages.isEmpty());
    EXPECT_FALSE(MessageStore::instance().hasStoredMessages(listed.id));

    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == size_t(listed.messages.size());
    })) << pane->messages.size()
        << " of " << listed.messages.size();
    for (const std::shared_ptr<Message> &message : pane->messages) {
        EXPECT_EQ(message->threadId, listed.id);
        EXPECT_EQ(message->accountId, QStringLiteral("imap"));
        EXPECT_TRUE(message->body && !message->body->trimmed().isEmpty()) << message->id.toStdString();
    }
    EXPECT_TRUE(MessageStore::instance().hasStoredMessages(listed.id));
    run(600ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("imap-thread-in-pane"));

    // Another thread, then this one again: its messages as stored.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, firstRowOf(QStringLiteral("google"))));
    const int again = firstRowOf(QStringLiteral("imap"));
    ASSERT_GE(again, 0);
    ASSERT_EQ((*threads->threadsDataSource())[again].threadValue()->id, listed.id);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, again));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == size_t(listed.messages.size());
    }));
    EXPECT_EQ(pane->thread()->id, listed.id);
}

// Reply in a Gmail-style demo thread, then the composer's calendar button:
// an invitation typed into the form and saved shows as a card in the body
// with the icon blue; two proposed times then replace it, and the service's
// copy of the draft holds them.
TEST_F(EndToEndTest, TheComposersCalendarButtonPutsAnInvitationThenProposedTimesIntoAReply)
{
    const UserCalendar calendar("en_US", "UTC");
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const auto iconIs = [](ComposeDraftView *composer, const QString &name) {
        return composer->calendarInviteButton()->icon().pixmap(20).toImage()
            == QIcon(kit::namedImage(name)).pixmap(20).toImage();
    };
    // The calendar button clicked and a row of its menu: the calendar shown.
    const auto openCalendar = [&](ComposeDraftView *composer, int row, const char *screenshot) {
        click(composer->calendarInviteButton());
        run(100ms);
        MenuViewController *menu = MenuViewController::current();
        EXPECT_TRUE(menu && MenuViewController::popover().isShown());
        if (!menu)
            return static_cast<CalendarViewController *>(nullptr);
        if (screenshot) {
            run(300ms);
            saveScreenshot(window, QString::fromLatin1(screenshot));
        }
        click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(row).center());
        run(400ms);
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown && shown->isShown() ? dynamic_cast<CalendarViewController *>(shown->contentViewController())
                                         : nullptr;
    };

    ComposeDraftView *composer
        = replyInPane(main, pane, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); });
    ASSERT_TRUE(composer);
    const QString draftId = composer->draft()->id;
    EXPECT_TRUE(composer->calendarInviteButton()->isEnabled());
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Gray-20")));
    table->scrollToEnd();
    run(400ms);
    pointerAwayFromPane(window, pane);

    // The menu, then the invitation's form: a name typed, Save.
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Send a calendar invite", "Propose times to meet" }));
    CalendarViewController *form = openCalendar(composer, 0, "composer-calendar-menu");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->nameField());
    EXPECT_TRUE(form->option().isNew());
    EXPECT_EQ(form->option().invite()->recipients.size(), composer->draft()->to.size() + composer->draft()->cc.size());
    form->nameField()->setFocus(Qt::MouseFocusReason);
    type(form->nameField(), QStringLiteral("Project kick-off"));
    form->locationField()->setFocus(Qt::MouseFocusReason);
    type(form->locationField(), QStringLiteral("Room 4"));
    // Two days after the demo's mail.
    const QDateTime meeting(QDate(2026, 12, 22), QTime(10, 0), Qt::LocalTime);
    form->startPicker()->setDateTime(meeting);
    form->endPicker()->setDateTime(meeting.addSecs(45 * 60));
    run(300ms);
    saveScreenshot(window, QStringLiteral("composer-calendar-invite-form"));
    click(form->saveButton());
    run(500ms);
    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().calendarInvite;
    })) << "no card in the page";
    ASSERT_TRUE(composer->draft()->calendarInvite);
    EXPECT_EQ(composer->draft()->calendarInvite->name, QStringLiteral("Project kick-off"));
    EXPECT_EQ(composer->draft()->calendarInvite->start, meeting);
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Blue-20")));
    EXPECT_FALSE(composer->recipientsView()->expanded());
    table->scrollToEnd();
    run(1000ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-calendar-invite-card"));

    // Proposed times: two slots, Done; they take the card's place.
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Edit Calendar Invite", "Propose times to meet" }));
    CalendarViewController *times = openCalendar(composer, 1, nullptr);
    ASSERT_TRUE(times);
    click(times->addSlotButton());
    click(times->addSlotButton());
    ASSERT_EQ(times->slotCount(), 2);
    times->slotPicker(0)->setDateTime(meeting);
    times->slotPicker(1)->setDateTime(meeting.addDays(1).addSecs(4 * 3600));
    click(times->doneButton());
    run(500ms);
    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().calendarAvailability && !composer->pageReport().calendarInvite;
    })) << "no offered times in the page";
    EXPECT_FALSE(composer->draft()->calendarInvite);
    EXPECT_EQ(composer->availabilities().size(), 2u);
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Blue-20")));
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Send a calendar invite", "Edit times to meet" }));
    table->scrollToEnd();
    run(1000ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-offered-times"));
    // The same reply with its proposed times.
    saveScreenshot(window, QStringLiteral("composer-proposed-times"));

    // The service's copy of the draft holds the times and no card.
    DraftStore &drafts = DraftStore::sharedInstance();
    ASSERT_TRUE(settle(clock,
        [&] {
            const std::optional<Draft> stored = drafts.fetch(draftId);
            return stored && !stored->needsResolve && !drafts.isRunning();
        },
        durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(
        API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(draftId), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    const QString body = held.values().front()->toObject().value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("class=\"ov-calendar-availability\""))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("ov-calendar-invite"))) << body.toStdString();
    EXPECT_EQ(body.count(QStringLiteral("ov-calendar-availability-range")), 2);
    ASSERT_TRUE(syncsAtRest());
}

// The compose window: a reply in a demo thread popped out into a window of
// its own, Reply All in the pane re-addressing that window's draft, the
// template chooser from the keyboard, the demo template's placeholders walked
// with Tab and typed over, then Ctrl+Return in the body.
TEST_F(EndToEndTest, AReplyPoppedOutTakesReplyAllAndATemplatesPlaceholdersWalkedWithTab)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        for (const MessageTemplate &stored : MessageTemplateStore::sharedInstance().fetchAll())
            if (stored.name == QLatin1String("Project update"))
                return true;
        return false;
    })) << "the demo's templates never reached the store";

    // Reply in a thread whose last message has more than one recipient.
    ComposeDraftView *inlineComposer = replyInPane(main, pane, [](const Thread &t) { return !t.sent(); });
    ASSERT_TRUE(inlineComposer);
    const std::shared_ptr<Draft> reply = inlineComposer->draft();
    ASSERT_TRUE(reply->threadId);

    // Pop it out.
    click(inlineComposer->popOutButton());
    ComposeDraftWindowController *compose = nullptr;
    const auto windowShowsReply = [&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->draft() && compose->draft()->id == reply->id
            && compose->composeDraftView()->pageReport().content;
    };
    ASSERT_TRUE(waitFor(windowShowsReply));
    // The pane's composer let the draft go.
    EXPECT_FALSE(inlineComposer->draft());
    ComposeDraftView *composer = compose->composeDraftView();
    QWidget *composeWindow = compose->window();
    EXPECT_EQ(ComposeDraftWindowController::sharedInstance().get(), compose);
    EXPECT_EQ(composeWindow->windowTitle(), reply->subject);
    EXPECT_TRUE(composer->popOutButton()->isHidden());
    showActive(composeWindow);
    run(600ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-popped-out"));

    // Reply All in the pane goes into the window: To the sender (or the
    // message's To when the user sent it), Cc the rest without the user.
    const Message &last = *pane->messages.back();
    const QSet<QString> own = ownAddresses(last);
    const QStringList expectedTo = replyRecipients(last, false).to;
    QSet<QString> inTo;
    for (const QString &address : expectedTo)
        inTo.insert(extractEmailString(address));
    QStringList expectedCc;
    for (const QStringList *list : { &last.to, &last.cc }) {
        for (const QString &address : *list) {
            if (!own.contains(extractEmailString(address)) && !inTo.contains(extractEmailString(address)))
                expectedCc << address;
        }
    }
    delegate.mainWindowController->window()->activateWindow();
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyAllButton));
    run(300ms);
    EXPECT_EQ(compose->draft(), composer->draft());
    EXPECT_EQ(composer->draft()->id, reply->id);
    EXPECT_EQ(composer->draft()->to, expectedTo);
    EXPECT_EQ(composer->draft()->cc, expectedCc);
    EXPECT_EQ(composer->draft()->history, last.gmailQuoteForReply());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content.has_value();
    }));

    // Ctrl+Shift+O in the body: the chooser over the demo templates.
    showActive(composeWindow);
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    }));
    pressKey(composeWindow, Key::o, { KeyModifier::command, KeyModifier::shift });
    PopoverWindowController &chooserPopover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown() && !chooser->filteredTemplates().empty();
    }));
    run(400ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-template-chooser"));

    // The demo's "Project update": "{{project}}" in its subject, two
    // placeholders in its body.
    type(chooser->searchTextField(), QStringLiteral("Project update"));
    run(300ms);
    ASSERT_EQ(chooser->filteredTemplates().size(), 1u);
    pressKey(chooser->searchTextField(), Key::return_);
    run(300ms);
    EXPECT_FALSE(chooserPopover.isShown());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 2 && composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    })) << "placeholders "
        << composer->pageReport().variables << ", first responder " << composer->webView()->isFirstResponder()
        << ", focus "
        << (composeWindow->focusWidget() ? composeWindow->focusWidget()->metaObject()->className() : "none")
        << ", active " << composeWindow->isActiveWindow();
    EXPECT_EQ(composer->draft()->template_, std::optional(QStringLiteral("tpl-update")));
    QLineEdit *subject = composer->recipientsView()->subjectTextField();

    // Tab: the subject's placeholder when it has one (a reply keeps its own
    // subject), else the body's first; typed over; then the next.
    if (subject->text().contains(QLatin1String("{{"))) {
        pressKey(composeWindow, Key::tab);
        run(100ms);
        EXPECT_EQ(subject->selectedText(), QStringLiteral("{{project}}"));
        type(composeWindow, QStringLiteral("Orvanta"));
        composer->makeEditorFirstResponder();
        run(200ms);
    }
    pressKey(composeWindow, Key::tab);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 1;
    }));
    EXPECT_FALSE(subject->hasFocus());
    type(composeWindow, QStringLiteral("Ada"));
    // The typed keys reach the page on their own way: the next Tab after them.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content && composer->pageReport().content->contains(QLatin1String("Hi Ada"));
    })) << composer->pageReport().content.value_or(QString()).toStdString();
    pressKey(composeWindow, Key::tab);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 0;
    }));
    type(composeWindow, QStringLiteral("on track"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content && composer->pageReport().content->contains(QLatin1String("Hi Ada"))
            && composer->pageReport().content->contains(QLatin1String("on track"));
    })) << composer->pageReport().content.value_or(QString()).toStdString();
    run(600ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-placeholder"));

    // Ctrl+Return in the body: the window's command reaches its composer's
    // send, once.
    int sends = 0;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe([&](const HotkeyStoreAction &action) {
        if (action.kind() == HotkeyStoreAction::Kind::send)
            ++sends;
    }));
    const QString replyId = reply->id;
    const QString threadId = *reply->threadId;
    const qsizetype onServiceBefore = serviceThread(threadId).value(QStringLiteral("messages")).toArray().size();
    QPointer<QWidget> closing(composeWindow);
    pressKey(composeWindow, Key::return_, { KeyModifier::command });
    run(300ms);
    EXPECT_EQ(sends, 1);
    // The window goes once the service took the message (after its undo
    // window), and the thread on the service holds it.
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            return !closing || !closing->isVisible();
        },
        60s));
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());
    QJsonArray onService;
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            onService = serviceThread(threadId).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        60s));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(
        onService.last().toObject().value(QStringLiteral("snippet")).toString().contains(QLatin1String("on track")));
    // The chooser's preview and the window's page go before the profile.
    chooserPopover.setContentViewController(nullptr);
    delegate.composeDraftWindowController.reset();
    // What the closed window set off (the pane's look at the draft) is
    // answered before the service goes.
    run(1500ms);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run(50ms);
    }
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !DraftStore::sharedInstance().isRunning();
    }));
}

// A reply typed into from the reading pane: "* " starts a list, a second
// after the pause the draft is saved and the status line says so, and the
// service holds the list; another address in the From list brings its own
// signature (with its picture) and takes the Gmail-style mailbox's
// automatic Bcc away.
TEST_F(EndToEndTest, AReplyTypedIntoIsSavedWithItsListAndAnotherSenderSwapsTheSignature)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    ASSERT_NO_FATAL_FAILURE(
        openThreadInPane(main, replyableRow(main, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); })));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftView *composer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        auto *cell = dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
        composer = cell ? cell->composeDraftView() : nullptr;
        return composer && composer->webView() && composer->pageReport().content && !composer->isNew();
    }));
    // Its id; the store's events hand the composer fresh copies of the draft,
    // so its state is read from the composer each time.
    const std::shared_ptr<Draft> reply = composer->draft();
    ASSERT_TRUE(reply && reply->threadId);
    EXPECT_EQ(composer->draft()->accountId, std::optional(QStringLiteral("google")));
    const auto inEditor = [&](const QString &script) {
        QVariant value;
        bool done = false;
        composer->webView()->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant &result) {
                value = result;
                done = true;
            });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return value;
    };
    const auto signatureText = [&] {
        return inEditor(QStringLiteral("(function(){var s=document.getElementById('osignature');"
                                       "return s ? s.textContent : '';})()"))
            .toString();
    };
    // The reply's own mailbox signs it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return signatureText().contains(QStringLiteral("Product lead, Orvanta Demo"));
    }));
    table->scrollToEnd();
    run(400ms);

    // The caret is in the editor (a reply): typed as a user types.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto &state = composer->webView()->lastState();
        return state && state->focused;
    }));
    const auto typeKeys = [&](const QString &keys) {
        for (const QChar key : keys) {
            const qsizetype before = composer->pageReport().content->size();
            type(composer->webView()->focusProxy(), QString(key));
            EXPECT_TRUE(waitFor([&] { return composer->pageReport().content->size() != before; }));
        }
    };
    typeKeys(QStringLiteral("* one"));
    pressKey(composer->webView()->focusProxy(), Key::return_);
    run(100ms);
    typeKeys(QStringLiteral("two"));
    EXPECT_EQ(inEditor(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#ov-content ul li'),"
                                      " function (li) { return li.textContent; }).join('|')"))
                  .toString(),
        QStringLiteral("one|two"));
    // Nothing is saved before the pause; a second after it the draft is,
    // and the status line tells.
    QLabel *status = composer->statusLabel();
    run(900ms);
    EXPECT_EQ(static_cast<ElidedLabel *>(status)->fullText(), QStringLiteral("Saving..."));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !status->isHidden() && static_cast<ElidedLabel *>(status)->fullText() == QStringLiteral("Saved!");
    }));
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<li>one</li><li>two</li>")))
        << composer->draft()->body.toStdString();
    table->scrollToEnd();
    run(100ms);
    pointerAwayFromPane(window, pane);
    EXPECT_EQ(static_cast<ElidedLabel *>(status)->fullText(), QStringLiteral("Saved!"));
    saveScreenshot(window, QStringLiteral("composer-autosave-saved"));

    // The service's copy of the draft holds the list.
    DraftStore &drafts = DraftStore::sharedInstance();
    const auto serviceBody = [&]() -> QString {
        EXPECT_TRUE(settle(clock,
            [&] {
                const std::optional<Draft> stored = drafts.fetch(reply->id);
                return stored && !stored->needsResolve && !drafts.isRunning();
            },
            durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(reply->id), {}));
        if (!held.waitForEnd() || held.values().empty() || !held.values().front())
            return {};
        return held.values().front()->toObject().value(QStringLiteral("body")).toString();
    };
    const QString saved = serviceBody();
    EXPECT_TRUE(saved.contains(QStringLiteral("<ul><li>one</li><li>two</li></ul>"))) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("ov-lp-close-buttons")));

    // The From list, opened from the unfolded header: the IMAP mailbox.
    DraftRecipientsView *header = composer->recipientsView();
    if (!header->expanded()) {
        click(header->summaryButton());
        run(300ms);
    }
    ASSERT_TRUE(header->expanded());
    EXPECT_EQ(composer->draft()->bcc, QStringList { QStringLiteral("dana.records@orvanta-demo.invalid") });
    click(header->fromButton());
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *senders = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(senders);
    const int imapRow = int(header->fromEmails().indexOf(QStringLiteral("dana@mail.orvanta.invalid")));
    ASSERT_GE(imapRow, 0);
    KitTableView *rows = senders->tableView();
    click(rows->viewport(), rows->rectOfRow(imapRow).center());
    run(500ms);
    EXPECT_EQ(composer->draft()->accountId, std::optional(QStringLiteral("imap")));
    EXPECT_EQ(composer->draft()->from, QStringLiteral("dana@mail.orvanta.invalid"));
    // The automatic copy was the old mailbox's.
    EXPECT_TRUE(composer->draft()->bcc.isEmpty()) << composer->draft()->bcc.join(',').toStdString();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return signatureText().contains(QStringLiteral("Orvanta Demo, Porthaven"));
    }));
    EXPECT_FALSE(signatureText().contains(QStringLiteral("Product lead")));
    // Its picture from the draft's own folder, shown.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return inEditor(QStringLiteral("(function(){var i=document.querySelector('#osignature img');"
                                       "return !!i && i.getAttribute('src') === 'signatures/sig-imap-logo'"
                                       " && i.complete && i.naturalWidth > 0;})()"))
            .toBool();
    }));
    // The list stays above it.
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<li>one</li><li>two</li>")));
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-signature-swapped"));

    // Saved with the new signature at the service too.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBody().contains(QStringLiteral("Orvanta Demo, Porthaven"));
    }));
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a demo thread, drop a PDF and a picture onto the editor: the
// picture shows inline, the PDF as a tile once uploaded; then a demo page's
// address pasted becomes a filled link preview. The service's copy of the
// draft lists both files and holds the preview.
TEST_F(EndToEndTest, FilesDroppedIntoAReplyAreUploadedAndAPastedAddressBecomesAPreview)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    ComposeDraftView *composer
        = replyInPane(main, pane, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); });
    ASSERT_TRUE(composer);
    const QString draftId = composer->draft()->id;

    // A PDF and a picture from a folder of the user's, dropped together.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x6f, 0x9e));
    ASSERT_TRUE(picture.save(files.filePath(QStringLiteral("harbour.png")), "PNG"));
    {
        QFile pdf(files.filePath(QStringLiteral("plans.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% The entrance plans\n");
    }
    composer->makeEditorFirstResponder();
    run(200ms);
    {
        QMimeData dragged;
        dragged.setUrls({ QUrl::fromLocalFile(files.filePath(QStringLiteral("plans.pdf"))),
            QUrl::fromLocalFile(files.filePath(QStringLiteral("harbour.png"))) });
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(composer->webView()->performDragOperation(&drop));
    }
    // The tile once the PDF is uploaded; the picture inline, from the
    // service once its upload is done.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto &content = composer->attachmentCollectionView()->content();
        return content.size() == 1 && content.first()->name == QLatin1String("plans.pdf");
    })) << "no tile";
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(composer->webView(),
            QStringLiteral(
                "(function(){var i=document.querySelector('#ov-content img.ov-inline');"
                "return !!i && /^https?:/.test(i.getAttribute('src')) && i.complete && i.naturalWidth > 0;})()"))
            .toBool();
    })) << "no uploaded picture in the body";
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-attachments"));

    // A demo page's address pasted with the keys: the filled preview.
    const QString address = qEnvironmentVariable("ORVANTA_SERVICE_URL") + QStringLiteral("demo/pages/harbour-walk");
    pageValue(composer->webView(),
        QStringLiteral("(function(){var c=document.getElementById('ov-content');var r=document.createRange();"
                       "r.setStart(c,0);var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
    QGuiApplication::clipboard()->setText(address);
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == address; }));
    pressKey(composer->webView()->focusProxy(), Key::v, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(composer->webView(),
            QStringLiteral("(function(){var b=document.querySelector('[id^=\"ov-lp-id-\"] .ov-preview-div');"
                           "return !!b && b.textContent.indexOf('Harbour Walk') >= 0;})()"))
            .toBool();
    })) << "no filled preview";
    run(1500ms);
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-link-preview"));

    // The service's copy: both files, and the preview in the body.
    DraftStore &drafts = DraftStore::sharedInstance();
    ASSERT_TRUE(settle(clock,
        [&] {
            const std::optional<Draft> stored = drafts.fetch(draftId);
            return stored && !stored->needsResolve && !drafts.isRunning()
                && stored->body.contains(QStringLiteral("ov-preview-div"));
        },
        durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(
        API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(draftId), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    const QJsonObject stored = held.values().front()->toObject();
    QStringList names;
    for (const QJsonValue &file : stored.value(QStringLiteral("attachments")).toArray())
        names << file.toObject().value(QStringLiteral("filename")).toString();
    names.sort();
    EXPECT_EQ(names, QStringList({ "harbour.png", "plans.pdf" }));
    const QString body = stored.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("ov-preview-div"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("ov-inline-id-"))) << body.toStdString();
    ASSERT_TRUE(syncsAtRest());
}

TEST_F(EndToEndTest, AReplyTypedAndSentFromTheComposerReachesItsThreadAndAPickedDateListsANewMessageToSendLater)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // Reply in a demo thread, typed into the editor.
    ASSERT_NO_FATAL_FAILURE(
        openThreadInPane(main, replyableRow(main, [](const Thread &t) { return t.to().size() == 1 && !t.sent(); })));
    run(400ms);
    const Thread thread = *pane->thread();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftView *composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->webView()->lastState() && composer->webView()->lastState()->focused;
    }));
    const QString typed = QStringLiteral("Thanks, Thursday at ten works for me.");
    type(composer->webView()->focusProxy(), typed);
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().content->contains(typed);
    }));

    // Send: the composer locks; the service holds the message for its undo
    // window, then the thread has it.
    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->sending();
    }));
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    QJsonArray onService;
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            // Each request lets the service release the sends that fell due.
            onService = serviceThread(thread.id).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        60s));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("snippet")).toString().contains(typed));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !pane->messages.empty() && pane->messages.back()->sent
            && table->numberOfRows() == int(pane->messages.size());
    }));
    ASSERT_TRUE(syncsAtRest());
    EXPECT_TRUE(paneBodiesMeasured(pane));
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-sent-reply"));

    // A new message: its send-later button opens the later pop-over.
    click(main->leftSideBarViewController()->newMessageButton());
    ComposeDraftView *fresh = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        auto *cell
            = table->numberOfRows() == 1 ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)) : nullptr;
        fresh = cell ? cell->composeDraftView() : nullptr;
        return fresh && fresh->draft() && !fresh->draft()->threadId && fresh->pageReport().content;
    }));
    const std::shared_ptr<Draft> later = fresh->draft();
    fresh->recipientsView()->toTokenField()->setTokens({ QStringLiteral("kira.novak@tailspin.invalid") });
    fresh->recipientsView()->subjectTextField()->setFocus();
    type(fresh->recipientsView()->subjectTextField(), QStringLiteral("Plans for the site visit"));
    run(1500ms);
    click(fresh->sendLaterButton());
    LaterViewController *picker = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        picker = fresh->sendLaterPopover()
            ? dynamic_cast<LaterViewController *>(fresh->sendLaterPopover()->contentViewController())
            : nullptr;
        return picker != nullptr;
    }));
    run(600ms);
    EXPECT_TRUE(fresh->sendLaterPopover()->isShown());
    EXPECT_EQ(picker->laterType(), LaterType::send());
    saveScreenshot(window, QStringLiteral("composer-send-later-popover"));

    // A date picked in the day-and-time panel, two days on by the service's
    // clock (the system's): the Send later tab lists the draft.
    TableView *options = picker->tableView();
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(int(picker->laterObjects().size())).center());
    run(600ms);
    ASSERT_TRUE(picker->datePickerView()->isVisible());
    picker->datePicker()->setDate(QDate::currentDate().addDays(2));
    picker->timePicker()->setTime(QTime(9, 0));
    click(picker->scheduleButton());
    run(200ms);
    EXPECT_FALSE(fresh->sendLaterPopover()->isShown());
    // The store's sending event locks the composer until the service took
    // the schedule.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return fresh->draft() && fresh->draft()->status == DraftStatus::Scheduled;
    }));
    EXPECT_TRUE(fresh->enabled());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(later->id), {}));
        return held.waitForEnd() && !held.values().empty() && held.values().front()
            && held.values().front()->toObject().value(QStringLiteral("status")) == QStringLiteral("scheduled");
    }));
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::sendLater(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < list->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == later->id)
                row = cell;
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->subjectLabel()->fullText(), QStringLiteral("Plans for the site visit"));
    run(600ms);
    saveScreenshot(window, QStringLiteral("thread-list-send-later"));
    ASSERT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
