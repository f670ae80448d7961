// A thread row's actions and its two action pop-overs: real rows in a thread
// table offscreen, the real list picker and read-later chooser in their
// pop-overs, the real dispatcher and commit queue and the real list store
// against the service double (list and batch bodies recorded), the modal
// helper answering alerts, on virtual time.
#include "rows/ThreadTableCellView.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Network/SessionToken.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Observables/Scheduler.h"
#include "User/List.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "controls/Button.h"
#include "controls/DatePicker.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "kit/ControllerFactory.h"
#include "kit/Popover.h"
#include "popovers/LaterViewController.h"
#include "popovers/ListsViewController.h"
#include "state/StateStore.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/Settle.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTest>

#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Builds a resolved thread with a single read message; id "p1" gives message "p1-m0" and subject
// "Subject p1". The default account is acc2, the second of the signed-in user's two, so a commit
// naming acc2 shows that the thread's own account was used and not simply the first one.
Thread rowActionThread(const QString &id, const char *box = "inbox", const char *account = "acc2")
{
    const QJsonArray messages { QJsonObject {
        { "id", id + "-m0" }, { "read", true }, { "internal", "2026-11-30T10:00:00.000Z" } } };
    return Thread(QJsonObject { { "id", id }, { "account", account }, { "box", box }, { "status", "resolved" },
        { "subject", "Subject " + id }, { "internal", "2026-11-30T10:00:00.000Z" },
        { "sort", "2026-11-30T10:00:00.000Z" }, { "messages", messages } });
}

// The row's delegate, logging into the test's one log of events.
struct RowActionsDelegate : ThreadTableCellViewDelegate {
    explicit RowActionsDelegate(QStringList *log)
        : log(log)
    {
    }
    // Logs the id of the thread the cell holds at the moment of the call, which after a reuse is
    // not the one that was swiped. A cell without a thread logs "told " with nothing after it.
    void swipeActionDidFinish(ThreadTableCellView *cell) override
    {
        *log << QStringLiteral("told ") + (cell->thread() ? cell->thread()->id : QString());
    }
    QStringList *log;
};

// Selects how the list route in SetUp answers: the list echoed with an id, a 500, a 200 whose JSON
// breaks off in the middle, or a dropped connection.
enum class ListSaveAnswer { created, failed, garbage, dropped };

class RowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        ASSERT_TRUE(SessionToken::save("session-secret"));
        stores.make();
        signIn(R"({"id": "u", "accounts": [
            {"id": "acc1", "type": "google", "email": "me@example.invalid"},
            {"id": "acc2", "type": "google", "email": "work@example.invalid"}],
            "lists": [{"id": "projects", "name": "Projects"}, {"id": "clients", "name": "Clients"}],
            "preferences": {"swipeLongRight": "list", "swipeShortRight": "later", "swipeShortLeft": "archive",
                            "swipeLongLeft": "trash"}})");
        ControllerFactory::registerViewController(QStringLiteral("ThreadDetail"), QStringLiteral("laterViewController"),
            [] { return new LaterViewController; });
        ControllerFactory::registerViewController(ListsViewController::storyboard(), ListsViewController::identifier(),
            [] { return new ListsViewController(UserStore::sharedInstance()); });
        // The last route given is tried first.
        service.allow("POST", "/service/*").reply(200, "{}");
        // Answers a batch with one code 200 per request in it, so three requests get an array of
        // three entries.
        service.allow("POST", "/service/v2/batch").handle([](const HttpRequest &request) {
            QJsonArray answer;
            const qsizetype parts = request.json.toObject().value("requests").toArray().size();
            for (qsizetype part = 0; part < parts; ++part)
                answer.append(QJsonObject { { "code", 200 } });
            return HttpReply::json(200, answer);
        });
        listRoute = service.allow("POST", "/service/v1/me/lists");
        listRoute->handle([this](const HttpRequest &request) {
            QJsonObject list = request.json.toObject();
            {
                // The body is recorded before an answer is chosen, so failed, garbled and dropped
                // requests count in waitForListRequests too. The lock is the one listBodiesSent
                // takes to copy the bodies.
                std::lock_guard lock(listMutex);
                listBodies.push_back(list);
            }
            switch (listAnswer) {
            case ListSaveAnswer::failed:
                return HttpReply::json(500, QJsonObject { { "error", "down" } });
            case ListSaveAnswer::garbage:
                return HttpReply::raw(200, "{\"id\": [", "application/json");
            case ListSaveAnswer::dropped:
                return HttpReply::drop();
            case ListSaveAnswer::created:
                break;
            }
            // The id comes from the trimmed, lower-case name while the name itself is echoed
            // unchanged: " Trips " comes back with id "new-trips" and still has its spaces.
            list.insert("id", "new-" + list.value("name").toString().trimmed().toLower());
            return HttpReply::json(200, list);
        });
        CommitStore::instance();
        table.resize(420, 600);
        ThreadsDataSourceDelegate::registerCells(*stores, &table);
        // The callbacks read items and mode at the time of the call, so show() can replace the
        // items and reload the table without building a new adaptor.
        adaptor = std::make_shared<ThreadsDataSourceDelegate>(
            *stores, &table, ThreadsDataSourceDelegateType::Default,
            [this](qint64 row) { return items.at(size_t(row)); }, [this] { return mode; },
            [] { return std::shared_ptr<ThreadsDataSource>(); }, [this] { return qint64(items.size()); });
        showActive(&table);
        // Announcements, commits and delegate calls go into the same log, which is what lets the
        // tests compare their order as well as their presence. These arrive through the main
        // scheduler, so a test has to run events before it looks.
        events.add(
            StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                if (const auto *moved = a.payload<StateStoreAction::MovedThreadWithoutSwipe>())
                    log << QStringLiteral("moved without swipe ") + rawValue(moved->action);
            }));
        dispatched = MailDispatcher::sharedInstance().subscribe([this](const MailAction &action) {
            log << QStringLiteral("commit %1 %2").arg(action.commit.identifier, action.commit.resourceId);
        });
    }
    void TearDown() override
    {
        // An open pop-over is closed first, while its row, the table and the signed-in user are
        // still there. A test that failed halfway can leave one open, or leave no row at all.
        if (ThreadTableCellView *cell = cellAt(0); cell && cell->popover())
            cell->popover()->close();
        // Both subscriptions write into the log through this fixture. They end before the waits
        // below, which still process events and could otherwise deliver more entries.
        dispatched.dispose();
        events.dispose();
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        // The commit queue comes to rest before the user and the token are removed, so that no
        // pass started by this test is still running when the session goes.
        EXPECT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
        adaptor.reset();
        signIn(nullptr);
        SessionToken::remove();
    }

    // The row of each thread, stored as the commit queue finds it; the first
    // row's delegate logs.
    ThreadTableCellView *show(const std::vector<Thread> &threads)
    {
        // Puts the threads into both the cache and the table. When no first row appears the
        // expectation fails and null is returned.
        items.clear();
        for (const Thread &thread : threads) {
            EXPECT_NE(Cache::sharedInstance().write(thread), Cache::SaveResult::failed);
            items.push_back(ThreadsDataSourceItem::thread(thread, ThreadsDataSourceItemSort::Internal));
        }
        table.reloadData();
        // The reload takes effect through the event loop; the row views are looked up after that.
        QCoreApplication::processEvents();
        ThreadTableCellView *cell = cellAt(0);
        EXPECT_TRUE(cell);
        if (cell)
            cell->setDelegate(&delegate);
        // Cleared last, so that a test's expected entries start from an empty log even when
        // earlier cases in the same test have logged.
        log.clear();
        return cell;
    }
    // Null when the view at that row is absent or is not a thread cell.
    ThreadTableCellView *cellAt(int row) const { return dynamic_cast<ThreadTableCellView *>(table.viewAt(0, row)); }
    // Moves virtual time in steps of 16 ms, handling events before each step and once more after
    // the last. The span is rounded up to whole steps: 50 ms takes four steps and moves the clock
    // 64 ms, 400 ms takes exactly 25.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // A finished swipe on the action, slid out to the right or the left.
    void swipe(ThreadTableCellView *cell, ThreadAction action)
    {
        // List and read later are the right-hand actions in these tests, and sliding right means a
        // negative content offset: a row 420 wide ends at -420 for list and at 420 for spam. The
        // 400 ms afterwards give the pop-over time to open.
        const bool right = action == ThreadAction::list || action == ThreadAction::readLater;
        cell->finishSwipe(action, right ? -cell->width() : cell->width());
        run(400ms);
    }
    // Null when there is no pop-over, when it is closed, or when it holds another kind of
    // controller. The shown check matters because a row keeps its pop-over object after closing,
    // so a non-null pop-over alone proves nothing.
    template<typename Controller> Controller *shownContent(ThreadTableCellView *cell)
    {
        Popover *popover = cell->popover();
        if (!popover || !popover->isShown())
            return nullptr;
        return dynamic_cast<Controller *>(popover->contentViewController());
    }
    // The identifier of a commit that moves a thread out of the inbox of acc2, so it fits just the
    // threads made with rowActionThread's default box and account.
    QString moveTo(const MailBox &box) const { return "move-inbox-acc2-to-" + box.compareCode(); }
    // Asks the current user afresh on each call, so a list created during the test is found. The
    // name must match exactly, spaces included; null when no list has it.
    std::shared_ptr<List> userList(const QString &name) const
    {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists()) {
            if (list->name() == name)
                return list;
        }
        return nullptr;
    }
    std::vector<QJsonObject> listBodiesSent()
    {
        std::lock_guard lock(listMutex);
        return listBodies;
    }
    // Waits, on virtual time, for the log to hold an entry or for the list
    // requests to reach count.
    bool waitForLog(const QString &entry)
    {
        // Each poll moves the virtual clock by one step, so timers in the code under test go on
        // while real time passes for the service's answer.
        return waitFor([&] {
            run(16ms);
            return log.contains(entry);
        });
    }
    // The count covers the requests since the fixture was set up, not since the last call, so a
    // test that sends several has to raise it each time.
    bool waitForListRequests(size_t count)
    {
        return waitFor([&] {
            run(16ms);
            return listBodiesSent().size() >= count;
        });
    }

    // Declared first because members are initialised in order of declaration: what follows is
    // built with the virtual clock already installed. It starts 26 hours after the dates in
    // rowActionThread.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScreenStores stores;
    // Kept after SetUp so that a test can hold the answer back and release it later.
    std::optional<ServiceExpectation> listRoute;
    ListSaveAnswer listAnswer = ListSaveAnswer::created;
    std::mutex listMutex;
    std::vector<QJsonObject> listBodies;
    ThreadsTableView table;
    std::shared_ptr<ThreadsDataSourceDelegate> adaptor;
    std::vector<ThreadsDataSourceItem> items;
    ThreadsDataSourceMode mode = ThreadsDataSourceMode::mail(MailBox(MailBox::Kind::inbox));
    CompositeDisposable events;
    Disposable dispatched;
    QStringList log;
    RowActionsDelegate delegate { &log };
};

TEST_F(RowActionsTest, WithoutASwipeEachActionCommitsIntoTheThreadsOwnAccountAndIsAnnounced)
{
    // Two days before the virtual now. Without a swipe this date is taken as it is, whereas the
    // chooser in the pop-over refuses one in the past.
    const QDateTime past = clock.currentDateTime().addDays(-2);
    const struct {
        const char *name;
        ThreadAction action;
        const char *box;
        std::optional<QDateTime> date;
        QString list;
        QString commit; // empty: none
    } cases[] = {
        { "inbox", ThreadAction::inbox, "archive", {}, {}, "move-archive-acc2-to-inbox-acc2" },
        { "archive", ThreadAction::archive, "inbox", {}, {}, "move-inbox-acc2-to-archive-acc2" },
        { "delete: into the trash", ThreadAction::delete_, "inbox", {}, {}, "move-inbox-acc2-to-trash-acc2" },
        { "spam", ThreadAction::markAsSpam, "inbox", {}, {}, "move-inbox-acc2-to-spam-acc2" },
        { "list", ThreadAction::list, "inbox", {}, "Projects", "list" },
        { "list without a list", ThreadAction::list, "inbox", {}, {}, {} },
        { "read later, a past date unchecked", ThreadAction::readLater, "inbox", past, {}, "move-inbox-acc2-to-later" },
        { "read later without a date", ThreadAction::readLater, "inbox", {}, {}, {} },
        { "star: nothing moves", ThreadAction::star, "inbox", {}, {}, {} },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per case, w0 to w8, so that a commit entry can be tied to the case that caused
        // it.
        const QString id = QStringLiteral("w%1").arg(n++);
        ThreadTableCellView *cell = show({ rowActionThread(id, c.box) });
        const std::shared_ptr<List> list = c.list.isEmpty() ? nullptr : userList(c.list);
        cell->performWithoutSwipe(c.action, c.date, list);
        run(50ms);
        QStringList expected;
        // "list" is a marker and not an identifier: the real one is built from the user's list
        // object, which the table of cases does not hold.
        if (c.commit == "list")
            expected << QStringLiteral("commit %1 %2").arg(moveTo(MailBox::list(list, QStringLiteral("acc2"))), id);
        else if (!c.commit.isEmpty())
            expected << QStringLiteral("commit %1 %2").arg(c.commit, id);
        // The announcement is expected in every case and after any commit, even where a missing
        // list or date means that nothing moves.
        expected << "moved without swipe " + rawValue(c.action);
        EXPECT_EQ(log, expected);
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
    }

    // A row with no thread does nothing at all.
    std::unique_ptr<ThreadTableCellView> empty(
        ThreadTableCellView::make(*stores, ThreadTableCellView::normalIdentifier()));
    // This cell stands outside the table and was never configured. Events are run before the
    // check, so an announcement still on its way would be caught.
    log.clear();
    empty->performWithoutSwipe(ThreadAction::archive);
    run(50ms);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(RowActionsTest, AfterASwipeThePickersOpenAtTheRowAndAClickElsewhereOnlySlidesBack)
{
    const struct {
        ThreadAction action;
        bool later;
    } cases[] = { { ThreadAction::list, false }, { ThreadAction::readLater, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.action).toStdString());
        ThreadTableCellView *cell = show({ rowActionThread("p1") });
        swipe(cell, c.action);
        // The cast gives both branches of the conditional a common type, since the two controllers
        // are unrelated to each other except through ViewController.
        ViewController *content = c.later ? static_cast<ViewController *>(shownContent<LaterViewController>(cell))
                                          : shownContent<ListsViewController>(cell);
        ASSERT_TRUE(content);
        // Under the row, pointing at it, the row still out in the action's
        // colour; nobody told yet.
        const QRect frame = cell->popover()->frame()->geometry();
        const QRect row(cell->mapTo(cell->window(), QPoint()), cell->size());
        EXPECT_GE(frame.top(), row.bottom());
        EXPECT_EQ(cell->scrollView()->contentX(), -cell->width());
        EXPECT_EQ(cell->popoverThread()->id, "p1");
        EXPECT_TRUE(log.isEmpty());

        // With no choice made, closing must leave the log empty: neither a move nor a finished
        // action is reported.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(5, table.viewport()->height() - 5));
        run(400ms);
        EXPECT_FALSE(cell->popover()->isShown());
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
        EXPECT_FALSE(cell->swipeCompleted());
        // The remembered thread goes with the pop-over, since it is the one a choice would be
        // filed for.
        EXPECT_FALSE(cell->popoverThread());
        EXPECT_TRUE(log.isEmpty());
    }

    // Spam, unsubscribe and compose only tell the list.
    for (ThreadAction action : { ThreadAction::markAsSpam, ThreadAction::unsubscribe, ThreadAction::compose }) {
        SCOPED_TRACE(rawValue(action).toStdString());
        ThreadTableCellView *cell = show({ rowActionThread("q1") });
        swipe(cell, action);
        // Comparing the whole log also rules out a commit: for these actions the row itself moves
        // nothing.
        EXPECT_EQ(log, QStringList { "told q1" });
        EXPECT_FALSE(cell->popover() && cell->popover()->isShown());
    }
}

TEST_F(RowActionsTest, ReadLaterRefusesAPastMomentAndFilesTheThreadAtOneFromNowOn)
{
    ThreadTableCellView *cell = show({ rowActionThread("r1") });
    swipe(cell, ThreadAction::readLater);
    LaterViewController *chooser = shownContent<LaterViewController>(cell);
    ASSERT_TRUE(chooser);

    // A minute ago: "Oops!", answered, and the chooser stays for another.
    const QDateTime now = clock.currentDateTime().toLocalTime();
    chooser->datePicker()->setDate(now.date());
    chooser->timePicker()->setTime(now.time().addSecs(-60));
    bool alerted = false;
    // Set up before the button is pressed, because the alert is modal and is answered inside
    // scheduleButtonPressed, which returns only afterwards.
    onNextModal([&](QWidget *dialog) {
        alerted = true;
        for (auto *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == "Ok")
                button->click();
        }
    });
    chooser->scheduleButtonPressed();
    EXPECT_TRUE(alerted);
    run(100ms);
    EXPECT_TRUE(cell->popover()->isShown());
    EXPECT_EQ(cell->scrollView()->contentX(), -cell->width());
    EXPECT_TRUE(log.isEmpty());

    // Now itself is accepted: the list told, then the move, then the row
    // slides back as the chooser goes.
    cell->readLaterDateWasSelected(clock.currentDateTime());
    run(400ms);
    // The delegate hears of it before the commit here, as with an existing list; a newly created
    // list reverses the two.
    EXPECT_EQ(log, (QStringList { "told r1", "commit move-inbox-acc2-to-later r1" }));
    EXPECT_FALSE(cell->popover()->isShown());
    EXPECT_EQ(cell->scrollView()->contentX(), 0);

    // Tomorrow through the chooser's own button.
    cell = show({ rowActionThread("r2") });
    swipe(cell, ThreadAction::readLater);
    chooser = shownContent<LaterViewController>(cell);
    ASSERT_TRUE(chooser);
    TableView *options = chooser->tableView();
    options->layoutSubtreeIfNeeded();
    // The row after the last of the later objects is the one for a custom date: with five objects
    // in rows 0 to 4, the click goes to row 5.
    QTest::mouseClick(
        options->viewport(), Qt::LeftButton, {}, options->rectOfRow(int(chooser->laterObjects().size())).center());
    run(600ms);
    // Read before the click, because the chooser goes away with its pop-over once the date is
    // accepted.
    const QDateTime scheduled = chooser->customDate();
    QTest::mouseClick(chooser->scheduleButton(), Qt::LeftButton);
    run(400ms);
    EXPECT_EQ(log, (QStringList { "told r2", "commit move-inbox-acc2-to-later r2" }));
    // The commit queue stores the change on its own queue.
    std::optional<Thread> stored;
    // The log shows only that the move was dispatched. Reading the thread back from the cache
    // shows that the box and the date were really stored.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        stored = Cache::sharedInstance().fetchSingle<Thread>(Query { .entity = Thread::entityName(),
            .parameters = QueryParameters { { QStringLiteral("id"), QStringLiteral("r2") } } });
        return stored && stored->box == Box::later;
    }));
    ASSERT_TRUE(stored->when);
    EXPECT_EQ(*stored->when, scheduled);
}

TEST_F(RowActionsTest, AnExistingListTellsThenMovesANewOneIsCreatedThenMovesThenTells)
{
    ThreadTableCellView *cell = show({ rowActionThread("l1") });
    swipe(cell, ThreadAction::list);
    ListsViewController *picker = shownContent<ListsViewController>(cell);
    ASSERT_TRUE(picker);
    // Each keystroke moves the selection down: Up goes back to the list.
    QTest::keyClicks(picker->textField(), "proj");
    QTest::keyClick(picker->textField(), Qt::Key_Up);
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    run(400ms);
    const QString projects = moveTo(MailBox::list(userList("Projects"), QStringLiteral("acc2")));
    EXPECT_EQ(log, (QStringList { "told l1", "commit " + projects + " l1" }));
    EXPECT_FALSE(cell->popover()->isShown());
    EXPECT_EQ(cell->scrollView()->contentX(), 0);

    // A new list: exactly the typed name, no colour; the move once the
    // service has it, and only then the list told.
    cell = show({ rowActionThread("l2") });
    swipe(cell, ThreadAction::list);
    picker = shownContent<ListsViewController>(cell);
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->textField(), " Trips ");
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitForListRequests(1));
    // The name has to reach the service untrimmed, and a colour may be either missing or null.
    const QJsonObject body = listBodiesSent().front();
    EXPECT_EQ(body.value("name").toString(), " Trips ");
    EXPECT_FALSE(body.contains("color") && !body.value("color").isNull());
    // "told l2" is the last entry expected, so once it is there the commit must already stand
    // before it.
    ASSERT_TRUE(waitForLog("told l2"));
    const std::shared_ptr<List> trips = userList(" Trips ");
    ASSERT_TRUE(trips);
    EXPECT_EQ(trips->id(), "new-trips");
    EXPECT_EQ(
        log, (QStringList { "commit " + moveTo(MailBox::list(trips, QStringLiteral("acc2"))) + " l2", "told l2" }));
}

TEST_F(RowActionsTest, AFailedOrGarbledSaveMovesNothingAndTellsNobody)
{
    const struct {
        const char *name;
        ListSaveAnswer answer;
    } cases[] = { { "500", ListSaveAnswer::failed }, { "garbage", ListSaveAnswer::garbage },
        { "no answer", ListSaveAnswer::dropped } };
    // Counts over all the cases, because neither the recorded bodies nor the captured log is
    // emptied between them.
    size_t sent = 0;
    const LogCapture capture;
    // Counts the "was not created" records captured so far. In the second case the wait below
    // therefore ends at two, not at one.
    const auto failuresSeen = [](const LogCapture &logs) {
        size_t count = 0;
        for (const LogRecord &record : logs.inCategory(QStringLiteral("orvanta.system")))
            count += record.message.contains(QStringLiteral("was not created")) ? 1 : 0;
        return count;
    };
    const ExpectLog apiErrors(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ExpectLog notCreated(QStringLiteral("orvanta.system"), QStringLiteral("was not created"));
        listAnswer = c.answer;
        ThreadTableCellView *cell = show({ rowActionThread(QStringLiteral("f-") + c.name) });
        swipe(cell, ThreadAction::list);
        ListsViewController *picker = shownContent<ListsViewController>(cell);
        ASSERT_TRUE(picker);
        QTest::keyClicks(picker->textField(), "Broken");
        QTest::keyClick(picker->textField(), Qt::Key_Return);
        ASSERT_TRUE(waitForListRequests(++sent));
        // The failure reaches the row once the answer is read.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return failuresSeen(capture) == sent;
        }));
        // Half a second more after the failure is logged, so that a late commit or a late call to
        // the delegate would still show up in the checks.
        run(500ms);
        EXPECT_TRUE(log.filter("commit ").isEmpty());
        EXPECT_TRUE(log.filter("told ").isEmpty());
        EXPECT_FALSE(userList("Broken"));
        // The picker went with its choice; the row is back at rest.
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
    }
}

TEST_F(RowActionsTest, AChoiceFilesTheThreadThePopoverWasOpenedForWhenTheRowShowsAnother)
{
    // An existing list chosen after the row was reused under the picker.
    ThreadTableCellView *cell = show({ rowActionThread("m1"), rowActionThread("m2") });
    swipe(cell, ThreadAction::list);
    ListsViewController *picker = shownContent<ListsViewController>(cell);
    ASSERT_TRUE(picker);
    // Does to the row what scrolling would do while the picker is open. The cell now shows m9, but
    // the choice must still be filed for m1.
    cell->prepareForReuse();
    cell->configure(rowActionThread("m9"), true, mode);
    QTest::keyClicks(picker->textField(), "clie");
    QTest::keyClick(picker->textField(), Qt::Key_Up);
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    run(400ms);
    const QString clients = moveTo(MailBox::list(userList("Clients"), QStringLiteral("acc2")));
    // Only commits are compared, as a delegate entry would name the thread the cell shows now.
    EXPECT_EQ(log.filter("commit "), QStringList { "commit " + clients + " m1" });

    // A new list answered only after the row shows another thread.
    listRoute->held();
    cell = show({ rowActionThread("n1") });
    swipe(cell, ThreadAction::list);
    picker = shownContent<ListsViewController>(cell);
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->textField(), "Later on");
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitForListRequests(1));
    cell->prepareForReuse();
    cell->configure(rowActionThread("n9"), true, mode);
    // Emptied after the reuse, so that what is found next was caused by the released answer.
    log.clear();
    listRoute->release();
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !log.filter("commit ").isEmpty();
    }));
    // Leaves time for a second commit to appear; the comparison below then demands exactly one,
    // for n1 and not for n9.
    run(200ms);
    const std::shared_ptr<List> created = userList("Later on");
    ASSERT_TRUE(created);
    EXPECT_EQ(log.filter("commit "), QStringList { "commit " + moveTo(MailBox::list(created, "acc2")) + " n1" });
}

} // namespace
} // namespace orvanta::test
