// The thread list screen offscreen in a window of its own, with its adaptor
// and list model, the real buses, the library on virtual time against the
// service double serving the local service's demo state, and the demo user
// signed in: loading, tabs, the filter, the bus reactions and the search.
#include "threads/ThreadsViewController.h"

#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactPatchLevel.h"
#include "History/HistorySync.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "localservice/DemoSeed.h"
#include "localservice/LocalServiceState.h"
#include "state/MainWindowContent.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"

#include "support/DemoService.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/Settle.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <thread>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Mode = ThreadsDataSourceMode;

// The window's content as the thread list asks it: its sidebar's last tab.
class Host final : public ViewController, public MainWindowContent {
public:
    explicit Host(ThreadsViewController *screen)
        : m_screen(screen)
    {
        m_screen->setParent(this);
    }
    bool showSidebarTabInThreadList() override
    {
        m_screen->showTab(lastSelectedTab);
        return true;
    }
    Tab lastSelectedTab = Tab::allInboxes(0);

protected:
    QWidget *loadView() override
    {
        auto *root = new QWidget;
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_screen->view());
        return root;
    }

private:
    ThreadsViewController *m_screen;
};

Contact storedContact(const QString &email, std::optional<QString> fullName, int daysAgo)
{
    Contact contact;
    contact.id = QStringLiteral("p-") + email;
    contact.email = email;
    contact.type = ContactType::personal;
    contact.patchLevel = patchLevel(ContactType::personal);
    contact.fullName = std::move(fullName);
    contact.lastSent = QDateTime(QDate(2026, 11, 30), QTime(9, 0), Qt::UTC).addDays(-daysAgo);
    return contact;
}

QString queryValue(const HttpRequest &request, const QString &key)
{
    for (const auto &[name, value] : request.query) {
        if (name == key)
            return value;
    }
    return QString();
}

bool hasQueryItem(const HttpRequest &request, const QString &key)
{
    for (const auto &item : request.query) {
        if (item.first == key)
            return true;
    }
    return false;
}

class ThreadsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signIn());
        std::vector<Contact> contacts = { storedContact("solo.person@a.invalid", QStringLiteral("Solo Person"), 1) };
        for (int i = 1; i <= 3; ++i)
            contacts.push_back(storedContact(QStringLiteral("trio%1@a.invalid").arg(i), std::nullopt, i));
        for (int i = 1; i <= 12; ++i)
            contacts.push_back(storedContact(
                QStringLiteral("dozen%1@a.invalid").arg(i, 2, 10, QChar('0')), QStringLiteral("Dozen %1").arg(i), i));
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(contacts));
        StateStore::sharedInstance().setSelectedTab(Tab::allInboxes(0));
        events = StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *changed = action.payload<StateStoreAction::SearchTextChanged>())
                seen << QStringLiteral("searchTextChanged ") + changed->text;
            else if (const auto *chosen = action.payload<StateStoreAction::SearchCellSelected>())
                seen << QStringLiteral("searchCellSelected ") + chosen->query;
            else if (action.kind() == StateStoreAction::Kind::searchBegan)
                seen << QStringLiteral("searchBegan");
            else if (action.kind() == StateStoreAction::Kind::focusThreadsTable)
                seen << QStringLiteral("focusThreadsTable");
        });
    }
    void TearDown() override
    {
        events.dispose();
        // The realtime socket goes first, and what its end sets off (a
        // history catch-up) is answered while the double still stands: no
        // request may be out when the user signs out. A socket closed halfway
        // through its handshake makes Qt complain.
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        run(1500ms);
        EXPECT_TRUE(settle(clock,
            [] {
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing();
            },
            durationFromSeconds(0.1), { Queue::Sync, Queue::History, Queue::MailSearch }));
        window.reset();
        UserStore::sharedInstance().clear();
        StateStore::sharedInstance().setSelectedTab(Tab::allInboxes(0));
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    bool signIn() { return signInDemoUser(); }

    // The screen in its window, shown, its drop-down made and its first page in.
    void open()
    {
        if (!screen)
            screen = new ThreadsViewController(*stores);
        host = new Host(screen);
        window = std::make_unique<BaseWindowController>();
        window->setContentViewController(host);
        window->window()->resize(460, 700);
        showActive(window->window());
        run(400ms);
        ASSERT_TRUE(screen->popover());
        ASSERT_TRUE(settle(clock,
            [&] {
                const std::optional<APIQuery> record = screen->currentMode().apiQuery(
                    [](const QString &id) { return ThreadStore::instance().queries().fetch(id); });
                return record && record->from && screen->count() > 0 && !ThreadStore::instance().isRunning();
            },
            durationFromSeconds(0.1), { Queue::Sync }))
            << "the first page did not come";
        run(100ms);
    }

    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 10ms) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        QCoreApplication::processEvents();
    }

    // Delivered at once, or, behind what other threads posted to the main
    // thread, in this turn of its loop.
    void emit(const StateStoreAction &action)
    {
        StateStore::sharedInstance().emit(action);
        QCoreApplication::processEvents();
    }
    void selectTab(const Tab &tab) { emit(StateStoreAction(StateStoreAction::TabSelected { tab })); }

    // Types into the field key by key, the given time apart, as a user does.
    void typeSlowly(const QString &text, std::chrono::milliseconds apart = 30ms)
    {
        screen->searchField()->setFocus();
        for (const QChar c : text) {
            type(screen->searchField(), QString(c));
            run(apart);
        }
    }
    QStringList takeSeen() { return std::exchange(seen, {}); }
    // Work from another thread waits for the main queue, so the state bus
    // hands this thread's next events on later instead of at once.
    static void holdMainQueue()
    {
        std::thread([] { Scheduler::main().schedule([] {}); }).join();
    }
    SearchViewController *suggestions() const
    {
        return dynamic_cast<SearchViewController *>(screen->popover()->contentViewController());
    }
    // The listings of v2/threads asked for, of one box when given.
    std::vector<HttpRequest> threadListings(const QString &box = {}) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "GET" && request.path == QLatin1String("/service/v2/threads")
                && (box.isEmpty() || queryValue(request, QStringLiteral("box")) == box))
                found.push_back(request);
        }
        return found;
    }
    std::shared_ptr<Account> account(int index) const
    {
        return UserStore::sharedInstance().currentUser()->accounts().at(index);
    }
    std::shared_ptr<List> projects() const
    {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists()) {
            if (list->name() == QLatin1String("Projects"))
                return list;
        }
        return nullptr;
    }

    VirtualClock &clock = VirtualClock::install();
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    std::unique_ptr<BaseWindowController> window;
    ThreadsViewController *screen = nullptr;
    Host *host = nullptr;
    Disposable events;
    QStringList seen;
};

TEST_F(ThreadsScreenTest, LoadingTitlesAllInboxesAndAsksOnceForTheFirstPage)
{
    // The inbox paged once before, as the first sync leaves it.
    Outcome<std::vector<Thread>> paged;
    paged.subscribe(ThreadStore::instance().get(MailBox(MailBox::Kind::inbox)));
    ASSERT_TRUE(paged.waitForEnd());
    const std::size_t before = threadListings(QStringLiteral("inbox")).size();

    screen = new ThreadsViewController(*stores);
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(screen->count(), 0);
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::search);
    EXPECT_TRUE(screen->currentMode().query.isEmpty());
    EXPECT_FALSE(screen->listDataSource());
    EXPECT_EQ(screen->item(0).kind(), ThreadsDataSourceItem::Kind::draft);

    ASSERT_NO_FATAL_FAILURE(open());
    const std::vector<HttpRequest> listings = threadListings(QStringLiteral("inbox"));
    ASSERT_EQ(listings.size(), before + 1);
    const HttpRequest &first = listings.back();
    EXPECT_EQ(queryValue(first, QStringLiteral("box")), QStringLiteral("inbox"));
    EXPECT_FALSE(hasQueryItem(first, QStringLiteral("from")));
    EXPECT_FALSE(hasQueryItem(first, QStringLiteral("account")));
    // The rows are the inbox's, ahead of the load-more row.
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(screen->tableView()->numberOfRows(), int(screen->count()));
    EXPECT_GE(screen->count(), ThreadStore::FetchLimit);
    EXPECT_EQ(screen->item(0).threadValue()->box, Box::inbox);
    EXPECT_EQ(screen->item(screen->count() - 1).kind(), ThreadsDataSourceItem::Kind::loadMore);
    EXPECT_EQ(screen->headerView()->palette().color(QPalette::Window), ColorPalette::white());
    EXPECT_TRUE(screen->tableView()->allowsMultipleSelection());
}

TEST_F(ThreadsScreenTest, TheFirstFetchFailingLeavesTheStoredRows)
{
    // The inbox's first page is stored; then the service fails in each way.
    Outcome<std::vector<Thread>> paged;
    paged.subscribe(ThreadStore::instance().get(MailBox(MailBox::Kind::inbox)));
    ASSERT_TRUE(paged.waitForEnd());
    const qint64 stored = qint64(paged.values().at(0).size());
    const std::vector<HttpReply> failures = { HttpReply::jsonText(500, R"({"error": "down"})"),
        HttpReply::raw(200, "<html>", "text/html"), HttpReply::drop() };
    // Each failure is logged by the service client, and shows nowhere else.
    const ExpectLog logged(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    for (const HttpReply &failure : failures) {
        ServiceExpectation route = service.allow("GET", "/service/v2/threads?box=inbox");
        route.reply(failure);
        screen = new ThreadsViewController(*stores);
        ASSERT_NO_FATAL_FAILURE(open());
        // The request can come late on a busy machine; its answer is
        // handled within the half second after.
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return route.calls() >= 1;
        }));
        run(500ms);
        EXPECT_GE(screen->count(), stored);
        EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
        window.reset();
        screen = nullptr;
    }
}

TEST_F(ThreadsScreenTest, EachTabHasItsTitleAndMode)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const std::shared_ptr<Account> second = account(1);
    const std::shared_ptr<List> list = projects();
    ASSERT_TRUE(list);
    struct Case {
        Tab tab;
        QString title;
        std::optional<Mode> mode; // none: left as it was
    };
    const Case cases[] = {
        { Tab::drafts(0), "Drafts", Mode::of(Mode::Kind::drafts) },
        { Tab::allInboxes(0), "All Inboxes", Mode::mail(MailBox(MailBox::Kind::inbox)) },
        { Tab::inbox(second, 0), second->description().value_or(second->email()),
            Mode::mail(MailBox(MailBox::Kind::inbox, second->id())) },
        { Tab::starred(0), "Starred", Mode::mail(MailBox(MailBox::Kind::starred)) },
        { Tab::followUp(0), "Follow Up", Mode::mail(MailBox(MailBox::Kind::followUp)) },
        { Tab::sendLater(0), "Send Later", Mode::of(Mode::Kind::sendLater) },
        { Tab::readLater(0), "Read Later", Mode::mail(MailBox(MailBox::Kind::readLater)) },
        { Tab::list(list, 0), "Projects", Mode::mail(*Tab::list(list, 0).mailbox()) },
        { Tab::sent(), "Sent", Mode::mail(MailBox(MailBox::Kind::sent)) },
        { Tab::trash(), "Trash", Mode::mail(MailBox(MailBox::Kind::trash)) },
        { Tab::spam(), "Spam", Mode::mail(MailBox(MailBox::Kind::spam)) },
        { Tab::archive(), "Archive", Mode::mail(MailBox(MailBox::Kind::archive)) },
        { Tab::allLists(), "Lists", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        screen->searchField()->setText(QStringLiteral("left over"));
        const Mode before = screen->currentMode();
        screen->showTab(c.tab);
        const Mode expected = c.mode.value_or(before);
        EXPECT_EQ(screen->mailboxTitle(), c.title);
        EXPECT_EQ(screen->titleLabel()->text(), c.title);
        EXPECT_EQ(screen->tab(), c.tab);
        EXPECT_EQ(screen->currentMode().kind, expected.kind);
        EXPECT_EQ(screen->currentMode().mailbox, expected.mailbox);
        EXPECT_TRUE(screen->currentMode().filters.isEmpty());
        EXPECT_TRUE(screen->searchField()->text().isEmpty());
        run(50ms);
    }
    // A tab whose account or list has gone still shows.
    auto goneList = std::make_shared<List>(QStringLiteral("Gone"));
    goneList->setId(QStringLiteral("gone"));
    screen->showTab(Tab::list(goneList, 0));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Gone"));
    selectTab(
        Tab::inbox(std::make_shared<Account>(QJsonObject { { "id", "gone" }, { "email", "gone@gone.invalid" } }), 0));
    run(100ms);
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::mail);
}

TEST_F(ThreadsScreenTest, TheFilterButtonFlipsMailListsOnly)
{
    ASSERT_NO_FATAL_FAILURE(open());
    Button *button = screen->filterButton();
    const auto pressAndCheck = [&](const char *title, QList<ThreadsDataSourceModeFilter> filters) {
        // Another colour first, so the press is seen to set it.
        button->setTitleTextColor(Qt::red);
        click(button);
        EXPECT_EQ(button->text(), QString::fromLatin1(title));
        EXPECT_EQ(screen->currentMode().filters, filters);
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), ColorPalette::gray());
    };
    EXPECT_EQ(button->text(), QStringLiteral("ALL"));
    pressAndCheck("UNREAD", { ThreadsDataSourceModeFilter::unread });
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::inbox));
    pressAndCheck("ALL", {});
    pressAndCheck("UNREAD", { ThreadsDataSourceModeFilter::unread });
    // A selected tab comes unfiltered, and the button says so.
    selectTab(Tab::archive());
    EXPECT_EQ(button->text(), QStringLiteral("ALL"));
    EXPECT_TRUE(screen->currentMode().filters.isEmpty());

    // The sent mailbox has no unread filter, however often pressed.
    selectTab(Tab::sent());
    pressAndCheck("ALL", {});
    pressAndCheck("ALL", {});
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::sent));

    // Drafts and a search keep their mode: only the colour is set.
    for (const Tab &tab : { Tab::drafts(0), Tab::allInboxes(0) }) {
        selectTab(tab);
        if (tab.kind() == Tab::Kind::allInboxes)
            emit(StateStoreAction(StateStoreAction::SearchCellSelected { QStringLiteral("kira") }));
        const Mode before = screen->currentMode();
        pressAndCheck("ALL", before.filters);
        EXPECT_EQ(screen->currentMode().kind, before.kind);
        EXPECT_EQ(screen->currentMode().query, before.query);
    }
}

TEST_F(ThreadsScreenTest, TheBusActionsItHandlesAndThoseItIgnores)
{
    ASSERT_NO_FATAL_FAILURE(open());
    Spinner *indicator = screen->activityIndicator();
    ASSERT_TRUE(screen->item(0).threadValue());
    const Thread selected = *screen->item(0).threadValue();

    // Ignored actions change nothing: title, mode, field, selection, focus.
    screen->tableView()->selectRow(2, false);
    screen->searchField()->setText(QStringLiteral("typed"));
    const std::vector<StateStoreAction> ignored = {
        StateStoreAction(StateStoreAction::NetworkReachable { false }),
        StateStoreAction(StateStoreAction::NetworkReachable { true }),
        StateStoreAction(StateStoreAction::ContactEmailSelected { QStringLiteral("a@b.invalid"), false }),
        StateStoreAction(StateStoreAction::LeftSideBarCollapsed { true }),
        StateStoreAction::plain<StateStoreAction::Kind::windowWillEnterFullScreen>(),
    };
    const std::size_t listings = threadListings().size();
    for (const StateStoreAction &action : ignored) {
        emit(action);
        run(100ms);
        EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
        EXPECT_EQ(screen->currentMode().kind, Mode::Kind::mail);
        EXPECT_EQ(screen->searchField()->text(), QStringLiteral("typed"));
        EXPECT_EQ(screen->tableView()->selectedRowIndexes(), std::set<int> { 2 });
    }
    EXPECT_EQ(threadListings().size(), listings);

    // A new draft clears the selection.
    emit(StateStoreAction(StateStoreAction::ComposeNewDraft { nullptr }));
    EXPECT_TRUE(screen->tableView()->selectedRowIndexes().empty());

    // The interface loaded from the login state shows the tab again.
    screen->setMailboxTitle(QStringLiteral("elsewhere"));
    emit(StateStoreAction(StateStoreAction::LoadUIFromLoginState { false }));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
    EXPECT_TRUE(screen->searchField()->text().isEmpty());

    // The thread store's own finished passes hide the indicator 3 s on;
    // those still pending run out first.
    run(3500ms);
    // A search begun shows the indicator still; its end hides it 3 s later.
    emit(StateStoreAction::plain<StateStoreAction::Kind::searchBegan>());
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::search);
    EXPECT_TRUE(screen->currentMode().query.isEmpty());
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::inbox));
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_FALSE(indicator->isAnimating());
    emit(StateStoreAction::plain<StateStoreAction::Kind::searchEnded>());
    run(2900ms);
    EXPECT_TRUE(indicator->isVisible());
    run(400ms);
    EXPECT_FALSE(indicator->isVisible());

    // A selected thread fades the indicator out.
    indicator->show();
    emit(StateStoreAction(StateStoreAction::ThreadSelected { selected, nullptr }));
    run(300ms);
    EXPECT_FALSE(indicator->isVisible());

    // The table takes the focus when asked, in a window.
    screen->searchField()->setFocus();
    emit(StateStoreAction::plain<StateStoreAction::Kind::focusThreadsTable>());
    EXPECT_TRUE(screen->tableView()->hasFocus());
}

TEST_F(ThreadsScreenTest, TheFirstChoiceOfTheOpenedTabKeepsItsRowsAndLaterOnesLoadThemAgain)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ThreadsTableView *table = screen->tableView();
    const qint64 listed = screen->count();
    const QString first = screen->item(0).threadValue()->id;
    table->selectRow(1, false);
    screen->searchField()->setFocus();

    // The sidebar's first choice as the window appears: the tab the list
    // opened with keeps its rows, selection and all.
    selectTab(Tab::allInboxes(0));
    run(100ms);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_EQ(screen->count(), listed);
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(StateStore::sharedInstance().selectedTab(), Tab::allInboxes(0));
    EXPECT_TRUE(table->hasFocus());

    // Chosen again (a click on the selected tab), the box loads afresh.
    selectTab(Tab::allInboxes(0));
    run(100ms);
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_EQ(screen->count(), listed);
    EXPECT_EQ(screen->item(0).threadValue()->id, first);
}

TEST_F(ThreadsScreenTest, AFirstChoiceOfAnotherTabOrOfTheTabFilteredLoadsItsRows)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The list filtered to its unread threads before the first choice.
    screen->filterButtonPressed();
    run(100ms);
    ASSERT_FALSE(screen->currentMode().filters.isEmpty());
    selectTab(Tab::allInboxes(0));
    run(100ms);
    EXPECT_TRUE(screen->currentMode().filters.isEmpty());
    EXPECT_EQ(screen->filterButton()->text(), QStringLiteral("ALL"));

    // A fresh screen whose first choice is another tab shows that tab.
    window.reset();
    screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(open());
    selectTab(Tab::archive());
    run(100ms);
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::archive));
    EXPECT_EQ(screen->mailboxTitle(), Tab::archive().displayName());
}

TEST_F(ThreadsScreenTest, ANotifiedThreadsRowIsSelectedHalfASecondLater)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ThreadsTableView *table = screen->tableView();
    const Thread fifth = *screen->item(5).threadValue();
    emit(StateStoreAction(StateStoreAction::NotificationSelected { fifth }));
    // Another selection meanwhile does not cancel it.
    table->selectRow(1, false);
    run(400ms);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    run(200ms);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 5 });

    // Another thread of the same date as row 2's is still row 7's thread.
    Thread seventh = *screen->item(7).threadValue();
    seventh.sortDate = screen->item(2).threadValue()->sortDate;
    seventh.internalDate = screen->item(2).threadValue()->internalDate;
    emit(StateStoreAction(StateStoreAction::NotificationSelected { seventh }));
    run(600ms);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 7 });

    // A thread the list does not hold selects nothing.
    Thread absent = fifth;
    absent.id = QStringLiteral("not-listed");
    emit(StateStoreAction(StateStoreAction::NotificationSelected { absent }));
    run(600ms);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 7 });
}

TEST_F(ThreadsScreenTest, TypingSearchesOncePerPauseAndErasingRestoresTheTab)
{
    ASSERT_NO_FATAL_FAILURE(open());
    typeSlowly(QStringLiteral("kir"));
    EXPECT_EQ(takeSeen(),
        (QStringList { "searchBegan", "searchTextChanged k", "searchTextChanged ki", "searchTextChanged kir" }));
    // The last key came 30 ms ago: the list still waits.
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::search);
    EXPECT_TRUE(screen->currentMode().query.isEmpty());
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: kir"));
    run(80ms);
    EXPECT_EQ(screen->currentMode().query, QStringLiteral("kir"));
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::inbox));

    // Erased key by key, faster than the pause and while the main queue
    // holds work from another thread (so the bus hands each change on
    // later): the title follows, then the tab comes back, and the empty text
    // is not announced.
    holdMainQueue();
    pressKey(screen->searchField(), Key::delete_);
    holdMainQueue();
    pressKey(screen->searchField(), Key::delete_);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: k"));
    takeSeen();
    host->lastSelectedTab = Tab::allInboxes(0);
    holdMainQueue();
    pressKey(screen->searchField(), Key::delete_);
    run(200ms);
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    for (const QString &line : takeSeen())
        EXPECT_NE(line, QStringLiteral("searchTextChanged ")) << line.toStdString();
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::mail);
    // The rows' avatar lookups store computed contacts of the senders, so "k"
    // may have kept the drop-down open; it fades out as it closes.
    EXPECT_TRUE(waitFor([&] {
        run(10ms);
        return !screen->popover()->isShown();
    }));
    // Editing ended with the field empty: the indicator goes (shown again by
    // a service search the typing began, until 3 s after its end).
    screen->tableView()->setFocus();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return !screen->activityIndicator()->isVisible();
    }));

    // On one account's inbox the title names the account; drafts keep theirs.
    const std::shared_ptr<Account> first = account(0);
    selectTab(Tab::inbox(first, 0));
    emit(StateStoreAction(StateStoreAction::SearchTextChanged { QStringLiteral("x") }));
    EXPECT_EQ(
        screen->mailboxTitle(), QStringLiteral("Search (%1): x").arg(first->description().value_or(first->email())));
    selectTab(Tab::drafts(0));
    emit(StateStoreAction(StateStoreAction::SearchTextChanged { QStringLiteral("x") }));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Drafts"));
    // A tab shown before the pause leaves the text unsearched.
    selectTab(Tab::allInboxes(0));
    run(200ms);
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::mail);
}

TEST_F(ThreadsScreenTest, TheDropDownsHeightFollowsTheSuggestions)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *query;
        std::size_t contacts;
        int height; // 0: closed
    };
    const Case cases[] = { { "solo", 1, 138 }, { "trio", 3, 218 }, { "dozen", 12, 418 }, { "nobody", 0, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        emit(StateStoreAction(StateStoreAction::SearchTextChanged { QString::fromLatin1(c.query) }));
        run(400ms);
        EXPECT_EQ(suggestions()->contacts().size(), c.contacts);
        EXPECT_EQ(suggestions()->query(), QString::fromLatin1(c.query));
        EXPECT_EQ(screen->popover()->isShown(), c.height > 0);
        if (c.height > 0) {
            EXPECT_EQ(screen->popover()->frame().height(), c.height);
            EXPECT_EQ(suggestions()->tableView()->numberOfRows(), int(c.contacts) + 2);
            EXPECT_EQ(suggestions()->tableView()->selectedRowIndexes(), std::set<int> { 0 });
        }
    }
}

TEST_F(ThreadsScreenTest, NamedContactsAreSuggestedFirstInTheStoresOrder)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Contact> {
        storedContact("mix.a@b.invalid", std::nullopt, 1),
        storedContact("mix.b@b.invalid", QStringLiteral("Mix Bee"), 2),
        storedContact("mix.c@b.invalid", QStringLiteral(""), 3),
        storedContact("mix.d@b.invalid", QStringLiteral("Mix Dee"), 4),
    }));
    ASSERT_NO_FATAL_FAILURE(open());
    emit(StateStoreAction(StateStoreAction::SearchTextChanged { QStringLiteral("mix") }));
    QStringList order;
    for (const SuggestedContact &contact : suggestions()->contacts())
        order << contact.email;
    EXPECT_EQ(order, (QStringList { "mix.b@b.invalid", "mix.d@b.invalid", "mix.a@b.invalid", "mix.c@b.invalid" }));
    run(200ms);
}

TEST_F(ThreadsScreenTest, ArrowsMoveAcrossTheSuggestionsAndStopAtTheEnds)
{
    ASSERT_NO_FATAL_FAILURE(open());
    typeSlowly(QStringLiteral("trio"));
    run(200ms);
    ASSERT_TRUE(screen->popover()->isShown());
    KitTableView *rows = suggestions()->tableView();
    const auto press = [&](Key key) {
        pressKey(screen->searchField(), key);
        return rows->selectedRow();
    };
    EXPECT_EQ(press(Key::up), 0);
    EXPECT_EQ(press(Key::down), 2);
    EXPECT_EQ(press(Key::down), 3);
    EXPECT_EQ(press(Key::down), 4);
    EXPECT_EQ(press(Key::down), 4);
    EXPECT_EQ(press(Key::up), 3);
    EXPECT_EQ(press(Key::up), 2);
    EXPECT_EQ(press(Key::up), 0);
    EXPECT_EQ(rows->selectedRowIndexes(), std::set<int> { 0 });
    // The text is as typed: the arrows moved only the suggestion.
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("trio"));
}

TEST_F(ThreadsScreenTest, ReturnChoosesTheSelectedSuggestionOrTheText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Shown, a contact row selected: its address is the search.
    typeSlowly(QStringLiteral("trio"));
    run(200ms);
    ASSERT_TRUE(screen->popover()->isShown());
    pressKey(screen->searchField(), Key::down);
    takeSeen();
    pressKey(screen->searchField(), Key::return_);
    run(400ms);
    EXPECT_EQ(takeSeen(), (QStringList { "searchCellSelected trio1@a.invalid", "focusThreadsTable" }));
    EXPECT_FALSE(screen->popover()->isShown());
    EXPECT_EQ(screen->currentMode().query, QStringLiteral("trio1@a.invalid"));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: trio1@a.invalid"));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("trio1@a.invalid"));
    EXPECT_TRUE(screen->tableView()->hasFocus());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());

    // Hidden (nobody matches): the text is chosen twice, the table focused once.
    screen->showTab(Tab::allInboxes(0));
    typeSlowly(QStringLiteral("zq"));
    run(200ms);
    ASSERT_FALSE(screen->popover()->isShown());
    takeSeen();
    pressKey(screen->searchField(), Key::return_);
    EXPECT_EQ(takeSeen(), (QStringList { "searchCellSelected zq", "focusThreadsTable", "searchCellSelected zq" }));
    EXPECT_EQ(screen->currentMode().query, QStringLiteral("zq"));
}

TEST_F(ThreadsScreenTest, EscapeAndBackspaceOnAHiddenDropDown)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Backspace confirms the text as it was, then the shorter one follows.
    typeSlowly(QStringLiteral("zqw"));
    run(200ms);
    ASSERT_FALSE(screen->popover()->isShown());
    takeSeen();
    pressKey(screen->searchField(), Key::delete_);
    EXPECT_EQ(takeSeen(), (QStringList { "searchCellSelected zqw", "searchTextChanged zq" }));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("zq"));
    // A second key within the pause confirms "zq" while the bus hands its
    // events on later: the key still takes its character away.
    holdMainQueue();
    pressKey(screen->searchField(), Key::delete_);
    run(20ms);
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("z"));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: z"));
    run(200ms);
    EXPECT_EQ(screen->currentMode().query, QStringLiteral("z"));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("z"));

    // Escape: the table focused, the drop-down closed, the sidebar's tab shown.
    screen->showTab(Tab::allInboxes(0));
    typeSlowly(QStringLiteral("solo"));
    run(200ms);
    ASSERT_TRUE(screen->popover()->isShown());
    host->lastSelectedTab = Tab::archive();
    holdMainQueue();
    pressKey(screen->searchField(), Key::escape);
    run(400ms);
    EXPECT_TRUE(screen->tableView()->hasFocus());
    EXPECT_FALSE(screen->popover()->isShown());
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Archive"));
    EXPECT_EQ(screen->currentMode().mailbox, MailBox(MailBox::Kind::archive));
    EXPECT_TRUE(screen->searchField()->text().isEmpty());

    // A new editing session begins the search again, once.
    takeSeen();
    typeSlowly(QStringLiteral("ab"));
    EXPECT_EQ(takeSeen(), (QStringList { "searchBegan", "searchTextChanged a", "searchTextChanged ab" }));
    run(200ms);
}

TEST_F(ThreadsScreenTest, ASuggestionChosenTwiceSearchesOnceAndTheEmptyOneRestoresTheTab)
{
    ASSERT_NO_FATAL_FAILURE(open());
    emit(StateStoreAction(StateStoreAction::SearchCellSelected { QStringLiteral("kira") }));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: kira"));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("kira"));
    run(300ms);
    // The second finds the search running: nothing is touched again.
    screen->setMailboxTitle(QStringLiteral("kept"));
    screen->searchField()->setText(QStringLiteral("kept"));
    screen->activityIndicator()->stopAnimation();
    emit(StateStoreAction(StateStoreAction::SearchCellSelected { QStringLiteral("kira") }));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("kept"));
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->currentMode().query, QStringLiteral("kira"));

    emit(StateStoreAction(StateStoreAction::SearchCellSelected { QString() }));
    EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(screen->currentMode().kind, Mode::Kind::mail);
    // The service search for "kira" may show it again, until 3 s after its end.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return !screen->activityIndicator()->isVisible();
    }));
}

TEST_F(ThreadsScreenTest, HostileSearchTextStaysPlainAndReachesTheServiceIntact)
{
    std::vector<Contact> crowd;
    for (int i = 0; i < 2000; ++i)
        crowd.push_back(
            storedContact(QStringLiteral("crowd%1@c.invalid").arg(i), QStringLiteral("Crowd %1").arg(i), 1));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(crowd));
    ASSERT_NO_FATAL_FAILURE(open());
    const QString texts[] = {
        QString(10000, QChar('w')),
        QStringLiteral("   "),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"),
        QStringLiteral("e\u0301\u0301\u0301a\u0308"),
        QString::fromUtf8("nul\0here", 8),
        QStringLiteral("<b>bold</b> & <img src=x onerror=alert(1)>"),
        QStringLiteral("a&b=c?d#e%20/f+g"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        emit(StateStoreAction(StateStoreAction::SearchCellSelected { text }));
        EXPECT_EQ(screen->mailboxTitle(), QStringLiteral("Search: ") + text);
        EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Search: ") + text);
        EXPECT_EQ(screen->titleLabel()->textFormat(), Qt::PlainText);
        // However long, the title leaves the window its width.
        EXPECT_EQ(window->window()->width(), 460);
        EXPECT_LT(screen->titleLabel()->width(), 460);
        // The service search starts 0.5 s after the text.
        const auto searched = [&] {
            for (const HttpRequest &request : threadListings()) {
                if (hasQueryItem(request, QStringLiteral("q")) && queryValue(request, QStringLiteral("q")) == text)
                    return !QString::fromUtf8(request.target).contains(QChar(' '));
            }
            return false;
        };
        EXPECT_TRUE(waitFor([&] {
            clock.advance(20ms);
            return searched();
        }));
        emit(StateStoreAction(StateStoreAction::SearchCellSelected { QString() }));
    }
    // Thousands of matches: the drop-down counts at most 8 of them.
    emit(StateStoreAction(StateStoreAction::SearchTextChanged { QStringLiteral("crowd") }));
    run(300ms);
    EXPECT_EQ(suggestions()->contacts().size(), 2000u);
    EXPECT_EQ(screen->popover()->frame().height(), 418);
}

TEST_F(ThreadsScreenTest, ActionsBeforeTheViewLoadedDoNotCrash)
{
    screen = new ThreadsViewController(*stores);
    auto owner = std::unique_ptr<ThreadsViewController>(screen);
    const std::vector<StateStoreAction> actions = {
        StateStoreAction(StateStoreAction::TabSelected { Tab::archive() }),
        StateStoreAction(StateStoreAction::SearchTextChanged { QStringLiteral("x") }),
        StateStoreAction(StateStoreAction::SearchCellSelected { QStringLiteral("x") }),
        StateStoreAction::plain<StateStoreAction::Kind::searchBegan>(),
        StateStoreAction::plain<StateStoreAction::Kind::focusThreadsTable>(),
        StateStoreAction(StateStoreAction::NotificationSelected { Thread(QJsonObject { { "id", "t" } }) }),
    };
    for (const StateStoreAction &action : actions)
        screen->handleStateAction(action);
    EXPECT_FALSE(screen->searchFieldCommand(SearchFieldCommand::moveDown));
    run(700ms);
    owner.reset();
    screen = nullptr;
    run(100ms);
}

} // namespace
} // namespace orvanta::test
