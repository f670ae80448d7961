/*
 * Runs the app against a local service process, which SetUp starts and TearDown stops once the
 * app's syncs have ended. In between, helpers work the real widgets with clicks, keys and drags,
 * and read back either the local stores or the service itself. App timers go by a virtual clock
 * that run and the polling waits move on, while requests take real time, so a fixed run suits
 * animations and a waitFor suits answers. The helpers build on each other: sign-in, then the main
 * window, then a thread in the pane, then a reply in it. Many are void and use ASSERT, so a caller
 * must check for a fatal failure before going on.
 */
#include "EndToEndFixture.h"

#include "contacts/RSBHeaderViewController.h"
#include "contacts/SegmentStripView.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

namespace orvanta::test {

using namespace std::chrono_literals;

namespace {

// Reads lines of the form key=value. The split is at the first equals sign, so "A=b=c" gives A the
// value "b=c". Lines without a key are skipped, a repeated key keeps its last value, and a file
// that can't be opened gives an empty map.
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

} // namespace

// Sends one horizontal wheel event of a swipe to the middle of the list. The timestamp belongs to
// the caller and grows by 40 ms a call, so a series sharing one variable reads as an even
// movement: a dx of 20 each time is half a pixel per millisecond.
void swipeWheel(ThreadTableCellView *cell, Qt::ScrollPhase phase, int dx, qint64 &timestamp)
{
    QWidget *target = cell->scrollView()->viewport();
    const QPoint at(target->width() / 2, target->height() / 2);
    QWheelEvent event(
        at, target->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier, phase, false);
    timestamp += 40;
    event.setTimestamp(ulong(timestamp));
    QCoreApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
}

void EndToEndFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    const QString ready = folder.filePath(QStringLiteral("ready.env"));
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of a free port to the system, so the address is known only once the
    // ready file is written. serviceArguments is read here, so a test class has to fill it before
    // SetUp runs.
    service.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM),
        QStringList { "--port", "0", "--ready-file", ready, "--now", demoNow.toString(Qt::ISODate) }
            + serviceArguments);
    ASSERT_TRUE(service.waitForStarted());
    // Also ends when the process has stopped, so a service that fails at start isn't waited for to
    // the limit.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ready) || service.state() == QProcess::NotRunning; }));
    // Has to come before the delegate is launched, so that the app finds the service's values in
    // its environment.
    for (const auto &[key, value] : readReadyFile(ready))
        qputenv(key.toUtf8().constData(), value.toUtf8());
    ASSERT_FALSE(qEnvironmentVariable("ORVANTA_SERVICE_URL").isEmpty());
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    app::installAppDelegate(&delegate);
}

void EndToEndFixture::TearDown()
{
    // No request may still be out when the user signs out and the service
    // stops: the thread store's pass, the history sync and the commit
    // queue are let end first.
    EXPECT_TRUE(syncsAtRest());
    HistoryPageHandOff::install(stores);
    // A connection attempt still under way has to end before the disconnect.
    EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
    RealTime::sharedInstance().disconnect();
    UserStore::sharedInstance().clear();
    EXPECT_TRUE(waitForAnalyticsIdle());
    // Stopped last, after the sign-out and the analytics, which may still have something to send.
    // It has to end by itself with code 0 within 30 seconds.
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitCode(), 0);
}

// Passes virtual time in steps of 50 ms and rounds the span up: 120 ms takes three steps and moves
// the clock by 150. A span of zero does nothing at all, not even handle events.
void EndToEndFixture::run(std::chrono::milliseconds span)
{
    for (auto t = 0ms; t < span; t += 50ms) {
        // Events are handled before each step, so whatever the last step posts is still waiting
        // when run returns.
        QCoreApplication::processEvents();
        clock.advance(50ms);
    }
}

void EndToEndFixture::launchAndSignInByTyping(const QString &screenshot)
{
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_NO_FATAL_FAILURE(signInByTyping(screenshot));
}

// Needs the delegate launched and nobody signed in, since it starts from the login window. The
// screenshot, if one is named, is taken with both fields filled and before Return sends them.
void EndToEndFixture::signInByTyping(const QString &screenshot)
{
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
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    // The controller is expected to outlast the sign-in; it is its window that goes.
    EXPECT_FALSE(delegate.loginWindowController->window()->isVisible());
}

// Drags the first divider to x, measured across the split view. Handle 0 of a QSplitter is always
// hidden, so 1 is the first that can be gripped.
void EndToEndFixture::dragLeftTo(SplitView *split, int x)
{
    QSplitterHandle *handle = split->handle(1);
    const QPoint grab(SplitView::grabMargin, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    // Mouse positions are in the handle's own coordinates: with the handle at 200, an x of 260
    // becomes 60.
    const QPoint to(x - handle->geometry().x(), grab.y());
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    run(50ms);
}

// Widens or narrows the thread list by its right edge. The list starts at the first divider, so
// with that at 200, a width of 350 and the edge now at 500, the drag ends 50 to the right. Unlike
// dragLeftTo it passes no time afterwards; the caller does that.
void EndToEndFixture::dragThreadListWidth(SplitView *split, int width)
{
    QSplitterHandle *edge = split->handle(2);
    const QPoint grab(SplitView::grabMargin, edge->height() / 2);
    const QPoint wider(split->position(0) + width - edge->geometry().x(), grab.y());
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    QTest::mouseMove(edge, wider);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, wider);
}

// Asks the service and not the local store, so a test can see whether a change has arrived there.
// A failed request or an empty answer gives an empty object, from which serviceBox then makes an
// empty string.
QJsonObject EndToEndFixture::serviceThread(const QString &id)
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v2/threads/") + API::pathSegment(id), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return QJsonObject();
    return answer.values().front()->toObject();
}

QString EndToEndFixture::serviceBox(const QString &id)
{
    return serviceThread(id).value(QStringLiteral("box")).toString();
}

// Goes through the account's inbox at the service page by page and returns the first thread
// wanted. The result is nullopt on a failed request, on an empty page, which marks the end, or
// after ten pages, which keeps a service that never runs out from holding the test.
std::optional<Thread> EndToEndFixture::serviceInboxThread(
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
            // Overwritten for each thread, so after the page it holds the sort value of the last
            // one, from which the next page is asked.
            from = json.toObject().value("sort").toString();
        }
    }
    return std::nullopt;
}

std::optional<Thread> EndToEndFixture::serviceInboxThread(const QString &account, const QString &id)
{
    return serviceInboxThread(account, [&](const Thread &thread) { return thread.id == id; });
}

// True once no store or sync is at work. A commit pass that is still waiting out its delay doesn't
// show as running, so settle is also given that delay and the queues to watch.
bool EndToEndFixture::syncsAtRest()
{
    return settle(clock,
        [] {
            // Asks for the store that exists, if any, so that the check doesn't itself create one
            // when the test ended before sign-in.
            const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
            return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing()
                && !TeamHistorySync::sharedInstance().isSyncing() && !CommitSync::instance().isRunning()
                && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing()
                && !ActivitySync::sharedInstance()->isSyncing();
        },
        durationFromSeconds(CommitSync::passDelay), { Queue::History, Queue::Sync, Queue::Commit, Queue::Contact });
}

void EndToEndFixture::clickSidebarTab(BaseViewController *main, const Tab &tab)
{
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left && left->dataSource());
    TableView *sidebar = left->tableView();
    int row = -1;
    // The row is looked up afresh each round, as it can move while the sidebar fills. It also has
    // to be within the table's rows, since the data source may be ahead of the table.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = int(left->dataSource()->position(tab.identifier()).value_or(-1));
        return row >= 0 && row < sidebar->numberOfRows();
    })) << tab.identifier().toStdString();
    sidebar->scrollRowToVisible(row);
    click(sidebar->viewport(), sidebar->rectOfRow(row).translated(0, -sidebar->verticalScrollBar()->value()).center());
}

// Sets main only at the end, so after a failure on the way it keeps what the caller had in it.
// Waiting for the inbox means that the helpers used next have threads to find.
void EndToEndFixture::openMainWindow(QSize size, BaseViewController *&main)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    delegate.mainWindowController->window()->resize(size);
    run(200ms);
    main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
}

// The row has to be one that holds a thread, as threadRowWhere returns. Its -1 for no match is
// stopped by the first check, before it can be used as an index.
void EndToEndFixture::openThreadInPane(BaseViewController *main, int row)
{
    ASSERT_GE(row, 0);
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    // Taken before the click, so the wait below looks for the thread that was meant even if the
    // rows shift meanwhile.
    const QString id = (*threads->threadsDataSource())[row].threadValue()->id;
    list->scrollRowToVisible(row);
    run(50ms);
    click(list->viewport(), list->rectOfRow(row).translated(0, -list->verticalScrollBar()->value()).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->thread() && pane->thread()->id == id && pane->tableView()->numberOfRows() > 0;
    })) << id.toStdString();
}

void EndToEndFixture::openListedThread(BaseViewController *main, const QString &id)
{
    const int row = listedThreadRow(main, [&](const Thread &thread) { return thread.id == id; });
    ASSERT_GE(row, 0) << id.toStdString() << " is not listed";
    openThreadInPane(main, row);
}

// Looks once, without waiting, and gives -1 if nothing matches or there is no list yet. The loop
// ends at the shorter of the data source and the table, so the row returned can be clicked.
int EndToEndFixture::threadRowWhere(BaseViewController *main, const std::function<bool(const Thread &)> &wanted)
{
    ThreadsViewController *threads = main->threadsViewController();
    const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
    for (qint64 row = 0; listed && row < listed->count() && row < threads->tableView()->numberOfRows(); ++row) {
        const std::optional<Thread> &thread = (*listed)[row].threadValue();
        if (thread && wanted(*thread))
            return int(row);
    }
    return -1;
}

// The waiting form of threadRowWhere. The result of waitFor isn't needed, because found is still
// -1 when time runs out.
int EndToEndFixture::listedThreadRow(BaseViewController *main, const std::function<bool(const Thread &)> &wanted)
{
    int found = -1;
    waitFor([&] {
        run(50ms);
        found = threadRowWhere(main, wanted);
        return found >= 0;
    });
    return found;
}

// The bound is exclusive: with moreThan at 20 the list needs 21 threads. The table must have
// caught up with the pane's count, and firstCellMade further asks that the top row has its view,
// for tests that go on to use that cell.
bool EndToEndFixture::threadListShows(ThreadsViewController *pane, qint64 moreThan, bool firstCellMade)
{
    ThreadsTableView *table = pane->tableView();
    return waitFor([&] {
        clock.advance(20ms);
        return pane->count() > moreThan && table->numberOfRows() == int(pane->count())
            && (!firstCellMade || table->viewAt(0, 0));
    });
}

// Needs a signed-in user. The name has to match exactly, and the first list that has it is
// returned.
std::shared_ptr<List> EndToEndFixture::userList(const QString &name)
{
    for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists())
        if (list->name() == name)
            return list;
    return nullptr;
}

// Finds a listed thread of the google account that has no stored draft, failed ones included, so
// that a reply starts a new one.
int EndToEndFixture::replyableRow(BaseViewController *main, const std::function<bool(const Thread &)> &wanted)
{
    return threadRowWhere(main, [&](const Thread &thread) {
        // The cheap tests come first, because the draft lookup below waits for a fetch for each
        // thread that gets that far.
        if (thread.accountId != QLatin1String("google") || !wanted(thread))
            return false;
        Outcome<std::optional<Draft>> stored;
        stored.subscribe(DraftStore::sharedInstance().fetch(thread.id, { DraftStatus::Draft, DraftStatus::Failed }));
        // The inner optional is empty when the thread has no draft. A fetch that fails rules the
        // thread out.
        return stored.waitForEnd() && !stored.values().empty() && !stored.values().front();
    });
}

// The button is given as a pointer to a getter of the message cell, so the same steps serve reply
// and the cell's other actions. The last message is scrolled to first, since viewAt has to find a
// cell made for it.
void EndToEndFixture::clickInPaneLastRow(
    ThreadDetailViewController *pane, Button *(MessageTableCellView::*button)() const)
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

// Rows without a message cell are passed over, so a pane with no such cells counts as measured;
// the thread has to be open before this is called.
bool EndToEndFixture::paneBodiesMeasured(ThreadDetailViewController *pane)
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

// Brings the pane to a still picture, for screenshots. The message cells are told of the leave one
// by one, in addition to the real pointer being moved out past the window's corner.
void EndToEndFixture::pointerAwayFromPane(QWidget *window, ThreadDetailViewController *pane)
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
    // Wants two agreeing comparisons in a row: grabs A, B, B, B count 0, 1, 2 and end the loop.
    // After five seconds it gives up without failing the test.
    while (agreeing < 2 && painting.elapsed() < 5000) {
        QElapsedTimer moment;
        moment.start();
        // Lets 250 ms of real time pass between grabs, because the virtual clock doesn't govern
        // how fast the pane is painted.
        waitFor([&] { return moment.elapsed() >= 250; });
        const QImage now = pane->view()->grab().toImage();
        agreeing = now == shown ? agreeing + 1 : 0;
        shown = now;
    }
}

// The application world shares the page's DOM but not its script variables. The free function
// needs its namespace written out, as this method hides its name.
QVariant EndToEndFixture::pageValue(QWebEngineView *view, const QString &script)
{
    return test::pageValue(view->page(), script, QWebEngineScript::ApplicationWorld, [this] { run(20ms); });
}

// Searches from the last row up, so the lowest composer is taken, and waits until its page has
// reported content; before that, typing and reading have nothing to work on. Gives nullptr when
// time runs out.
ComposeDraftView *EndToEndFixture::paneComposer(ThreadDetailViewController *pane)
{
    KitTableView *table = pane->tableView();
    ComposeDraftView *found = nullptr;
    if (!waitFor([&] {
            run(50ms);
            // Cleared each round, because the table may have replaced its cells and a pointer from
            // the round before could be stale.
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

// Waits for the page itself to report focus, as keys sent sooner could be lost. The text has to
// turn up in the reported content unchanged and in one piece.
void EndToEndFixture::typeIntoEditor(ComposeDraftView *composer, const QString &text)
{
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->webView()->lastState() && composer->webView()->lastState()->focused;
    }));
    // A web engine view takes its keys through its focus proxy, so they are sent there and not to
    // the view.
    type(composer->webView()->focusProxy(), text);
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().content->contains(text);
    }));
}

// The thread list has to be filled already, since replyableRow doesn't wait. This method returns a
// pointer, so it can't use ASSERT, which needs a void function; it checks HasFatalFailure after
// each step instead.
ComposeDraftView *EndToEndFixture::replyInPane(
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

// One stored inbox thread is enough, so the sync may well be still going on; syncsAtRest is the
// wait for its end.
bool EndToEndFixture::inboxStored()
{
    run(3000ms);
    // Passes start after their draws and retry on the virtual clock.
    return waitFor([&] {
        clock.advance(20ms);
        return ThreadStore::instance().count(MailBox(MailBox::Kind::inbox)) > 0;
    });
}

// The numbers are those of the demo data and are compared exactly, so a change to that data has to
// be made here too. The counts may be reached before the syncs finish, hence the flags as well.
bool EndToEndFixture::demoContactsSynced()
{
    return waitFor([&] {
        clock.advance(50ms);
        return ContactStore::instance().fetch(ContactType::personal).size() == 60
            && ContactGroupStore::instance().count() == 4 && !ContactSync::instance().isFullSyncing()
            && !ContactGroupSync::instance().isFullSyncing();
    });
}

void EndToEndFixture::openPreferencesPane(
    BaseViewController *main, PreferenceCategory category, PreferencesViewController *&preferences, bool settleFirst)
{
    preferences = main->preferencesViewController();
    ASSERT_TRUE(preferences);
    pressKey(main->threadsViewController()->tableView(), Key::comma, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return StateStore::sharedInstance().preferencesShown();
    }));
    if (settleFirst) {
        run(1200ms);
        TooltipViewController::popover().close();
    }
    // General is taken as the pane that preferences open on, so there is nothing to click.
    if (category == PreferenceCategory::General)
        return;
    PreferencesMenuViewController *menu = preferences->menuViewController();
    const std::vector<PreferenceCategory> &categories = menu->categories();
    const auto row = std::find(categories.begin(), categories.end(), category);
    ASSERT_NE(row, categories.end());
    KitTableView *rows = menu->tableView();
    // No scroll offset is taken off here, unlike in the other tables, so the menu has to fit
    // without scrolling.
    click(rows->viewport(), rows->rectOfRow(int(row - categories.begin())).center());
    run(300ms);
}

void EndToEndFixture::openPreferencesPane(QSize size, PreferenceCategory category, BaseViewController *&main,
    PreferencesViewController *&preferences, bool settleFirst)
{
    ASSERT_NO_FATAL_FAILURE(openMainWindow(size, main));
    ASSERT_TRUE(syncsAtRest());
    TooltipViewController::popover().close();
    openPreferencesPane(main, category, preferences, settleFirst);
}

// Needs the main window open already, as after openMainWindow.
void EndToEndFixture::openContactsSection(BaseViewController *&main)
{
    main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    delegate.mainWindowController->window()->resize(1600, 800);
    run(300ms);
    TooltipViewController::popover().close();
    LSBFooterViewController *footer = main->leftSideBarViewController()->lsbFooterViewController();
    ASSERT_TRUE(footer);
    const int contactsItem = 2; // mail, apps, contacts, options
    // A collapsed footer stacks its items in one column, an expanded one sets them in one row, so
    // the item's index is the row in the first case and the column in the second.
    auto *item = dynamic_cast<LSBFooterItemTableCellView *>(footer->collapsed()
            ? footer->tableView()->viewAt(0, contactsItem)
            : footer->tableView()->viewAt(contactsItem, 0));
    ASSERT_TRUE(item);
    click(item->button());
    run(500ms);
    TooltipViewController::popover().close();
    // Gives the right sidebar its initial width, with one pixel left for the divider: in a split
    // 1600 wide, a sidebar of 300 puts it at 1299.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    run(300ms);
}

// Turns the right sidebar to the contact's profile, then opens a thread from that address.
// Addresses are compared in lower case, so the caller may write the email in any case.
void EndToEndFixture::showResourcesOf(BaseViewController *main, const QString &email)
{
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return header->items().size() >= 2;
    }));
    const std::vector<RSBSection> sections = header->items();
    const auto profile = std::find(sections.begin(), sections.end(), RSBSection::contactProfile);
    ASSERT_NE(profile, sections.end());
    click(header->collectionView()->item(int(profile - sections.begin())));
    run(400ms);
    ASSERT_EQ(header->selectedSection(), RSBSection::contactProfile);
    ASSERT_FALSE(sidebar->activityFeedViewController());
    const int row = listedThreadRow(
        main, [&](const Thread &thread) { return extractEmailString(thread.from()) == email.toLower(); });
    ASSERT_GE(row, 0) << "no thread from " << email.toStdString();
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
    // The sidebar's contact and the list's contact are checked separately, because the list shown
    // may still be that of the contact before.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const std::shared_ptr<ResourceDataSource> list = sidebar->dataSource();
        return sidebar->contact() && sidebar->contact()->email == email.toLower() && list
            && list->contact().email == email.toLower() && list->count() > 0;
    })) << email.toStdString();
}

// Exact counts of the demo data, so a draft made by the test before this call would keep it from
// coming true.
bool EndToEndFixture::demoDraftsStored(bool withScheduled)
{
    DraftStore &drafts = DraftStore::sharedInstance();
    return waitFor([&] {
        run(50ms);
        return drafts.count({ DraftStatus::Draft, DraftStatus::Failed }) == 8
            && (!withScheduled || drafts.count({ DraftStatus::Scheduled }) == 3);
    });
}

// True once the draft needs no resolving and the store is idle. The draft is fetched anew each
// time, so passes sees its current state; an empty passes accepts any, and a draft that is gone
// doesn't count.
bool EndToEndFixture::draftGivenToService(const QString &id, const std::function<bool(const Draft &)> &passes)
{
    DraftStore &drafts = DraftStore::sharedInstance();
    return settle(clock,
        [&] {
            const std::optional<Draft> stored = drafts.fetch(id);
            return stored && !stored->needsResolve && !drafts.isRunning() && (!passes || passes(*stored));
        },
        durationFromSeconds(DraftStore::passSpacing), { Queue::Sync });
}

// Hands the draft back through copy because ASSERT needs a void function. On failure copy is left
// as it was.
void EndToEndFixture::readServiceDraft(const QString &id, QJsonObject &copy)
{
    Outcome<std::optional<QJsonValue>> held;
    held.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(id), {}));
    ASSERT_TRUE(held.waitForEnd());
    ASSERT_TRUE(!held.values().empty() && held.values().front());
    copy = held.values().front()->toObject();
}

} // namespace orvanta::test
