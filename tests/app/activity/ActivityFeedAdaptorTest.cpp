// The activity feed's table adaptor over a kit table offscreen and a real
// activity list over the store file (a real activity store), the real thread
// store asking the service double for what it has not stored, the real buses
// and the virtual clock. The test registers the feed's cells, as the feed
// screen does.
#include "activity/ActivityFeedDataSourceDelegate.h"
#include "activity/NoActivityTableCellView.h"

#include "Activity/Activity.h"
#include "Activity/ActivityDataSource.h"
#include "Base/Store/Cache.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Session/UserStore.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "kit/Popover.h"
#include "popovers/TooltipViewController.h"
#include "state/StateStore.h"

#include "support/IdleActivityStore.h"
#include "support/LogCapture.h"
#include "support/ServiceExpectation.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Item = ActivityDataSourceItem;
using Mode = ActivityDataSourceMode;

// A sent thread with one message, all its dates at the given hour: feedThreadJson("remote", 7) is
// dated 2026-11-02T07:00:00Z and holds the message "remote-m". The hour must be 0 to 23, or QTime
// is invalid and the dates come out empty.
QJsonObject feedThreadJson(const QString &id, int hour)
{
    const QString date = QDateTime(QDate(2026, 11, 2), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate);
    const QJsonObject message { { "id", id + "-m" }, { "internal", date }, { "from", "Me <me@example.com>" },
        { "to", QJsonArray { "Kira <kira@tailspin.invalid>" } }, { "subject", "About " + id } };
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "sent" }, { "status", "resolved" },
        { "subject", "About " + id }, { "internal", date }, { "sort", date }, { "lastSent", date },
        { "messages", QJsonArray { message } } };
}

// Ages count back from noon, so 0 is the newest and 3 means 11:57. The feed lists newest first,
// which makes the smallest age row 0. A threadId of nullopt means no thread at all, while an empty
// string is a thread id that happens to be blank; the tests use both.
Activity feedActivity(const QString &id, std::optional<QString> threadId, int minutesAgo,
    const QString &recipient = QStringLiteral("someone"))
{
    Activity activity;
    activity.id = id;
    activity.type = ActivityType::read;
    activity.recipient = recipient;
    // Has to come before the move below, which leaves the parameter's string moved from.
    activity.subject = QStringLiteral("About ") + threadId.value_or(QStringLiteral("nothing"));
    activity.threadId = std::move(threadId);
    activity.date = QDateTime(QDate(2026, 11, 2), QTime(12, 0), Qt::UTC).addSecs(-60 * minutesAgo);
    activity.updatedDate = activity.date;
    return activity;
}

// Holds the three parts the feed screen would own: table, adaptor and list. The adaptor's
// callbacks read the list member each time they run, so a test may swap or clear the list under a
// living adaptor.
class ActivityFeedAdaptorTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        stores.make();
        signIn(R"({"id": "u1", "accounts": []})");
        // Without an onboarding record no tip is offered, so tests that are not about the tip get
        // neither its popover nor its PATCH.
        UserStore::setOnboarding(std::nullopt);
        StateStore::sharedInstance().setInOnboarding(false);
        service.allow("POST", "/service/*").reply(200, "{}");
        // The service keeps the flags sent and answers with them.
        service.allow("PATCH", "/service/v1/me/onboarding").handle([](const HttpRequest &request) {
            return HttpReply::jsonText(200, request.body);
        });
        // The ids cover the outcomes of a fetch: remote and later answer with a thread, missing
        // with a 404, and garbled with a 200 whose body is not JSON.
        service.allow("GET", "/service/v2/threads/remote").reply(200, feedThreadJson("remote", 7));
        service.allow("GET", "/service/v2/threads/later").reply(200, feedThreadJson("later", 8));
        service.allow("GET", "/service/v2/threads/missing").reply(404, R"({"error": "not found"})");
        service.allow("GET", "/service/v2/threads/garbled").reply(HttpReply::raw(200, "<html>not json", "text/html"));
        // Held: answered only when the test lets it go.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { Thread(feedThreadJson("t1", 12)) }));

        // Writes each relevant action as one line, so a test can compare order and content
        // together. A thread selected by a sender other than the adaptor gets the suffix " other"
        // and so fails a comparison with "threadSelected t1".
        events.add(
            StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                if (const auto *p = a.payload<StateStoreAction::ThreadSelected>())
                    seen << QStringLiteral("threadSelected %1%2")
                                .arg(p->thread.id, p->sender == adaptorSeen ? QString() : QStringLiteral(" other"));
                else if (const auto *p = a.payload<StateStoreAction::LsbFooterItemSelected>())
                    seen << QStringLiteral("footer %1").arg(p->item == LSBFooterItem::mail ? "mail" : "other");
            }));
    }
    // Takes things down in the order they depend on each other: the subscriber that writes to
    // seen, the adaptor, then the list once its load has ended, and the table last. The onboarding
    // record is static state and would otherwise reach the next test.
    void TearDown() override
    {
        events.dispose();
        adaptor.reset();
        if (list) {
            list->cleanup();
            EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
        }
        list.reset();
        table.reset();
        UserStore::setOnboarding(std::nullopt);
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    void stored(const std::vector<Activity> &activities) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(activities)); }
    // The table and its adaptor over a feed list, as the feed screen builds
    // them; waits for the first page's rows.
    void open(qint64 expectedRows)
    {
        table = std::make_unique<KitTableView>();
        table->resize(400, 800);
        const LibraryStores &own = *stores;
        table->registerCell(ActivityFeedDataSourceDelegate::notificationCell(),
            [&own] { return new NotificationTableCellView(own.contactStore()); });
        table->registerCell(ActivityFeedDataSourceDelegate::loadMoreCell(), [] { return new LoadMoreTableCellView; });
        table->registerCell(ActivityFeedDataSourceDelegate::emptyStateCell(),
            [&own] { return new NoActivityTableCellView(own.stateStore()); });
        // Made before the list exists, so the callbacks must cope with a null list: the count is
        // then 0, and no row is asked for.
        adaptor = std::make_shared<ActivityFeedDataSourceDelegate>(
            stores->threadStore(), stores->userStore(), stores->stateStore(), table.get(),
            [this](qint64 row) { return (*list)[row]; }, [this] { return list; },
            [this] { return list ? list->count() : 0; });
        adaptorSeen = adaptor.get();
        showActive(table.get());
        // The callbacks read the list once it is made: its empty row comes
        // in the making, its pages later.
        list = ActivityDataSource::create(Mode::feed({}), {}, { .activities = activities.get() });
        list->setDelegate(adaptor);
        // The list got its first row before it had a delegate, so the table is told to read the
        // rows afresh.
        table->reloadData();
        // Waits for the table as well as the list, since the table's row count follows by way of
        // the delegate. The expected count includes the load-more row: three activities make 4
        // rows, while an empty feed has the empty row alone and makes 1.
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return !list->isLoading() && list->count() == expectedRows && table->numberOfRows() == expectedRows;
        })) << list->count();
        QCoreApplication::processEvents();
    }
    // Activities are found as "activity-" plus their id and the load-more row as "loadMore"; an
    // absent row gives -1.
    int rowOf(const QString &identifier) const { return int(list->position(identifier).value_or(-1)); }
    // Asks the adaptor directly, without a click. The answer is optional, and an unset one equals
    // neither true nor false, so comparing with either also proves that the adaptor decided.
    std::optional<bool> select(int row) { return adaptor->shouldSelectRow(table.get(), row); }
    // Compares with the path as requested, so an id with a slash must be given in its encoded
    // form, "a%2Fb".
    int threadRequests(const QString &id) const
    {
        int asked = 0;
        for (const HttpRequest &request : service.requests())
            asked += request.path == "/service/v2/threads/" + id ? 1 : 0;
        return asked;
    }
    int onboardingPatches() const
    {
        int sent = 0;
        for (const HttpRequest &request : service.requests())
            sent += request.method == "PATCH" && request.path == "/service/v1/me/onboarding" ? 1 : 0;
        return sent;
    }
    // Moves the virtual clock in 50 ms steps and delivers events after each, so that work queued
    // by one timer can start the next. A span that is not a multiple is rounded up: 120 ms runs
    // three steps, 150 ms.
    void run(std::chrono::milliseconds span)
    {
        for (auto passed = 0ms; passed < span; passed += 50ms) {
            clock.advance(50ms);
            QCoreApplication::processEvents();
        }
    }

    ScreenStores stores;
    // The list gets only a raw pointer to this store, so the fixture keeps it alive for as long as
    // the list.
    std::shared_ptr<ActivityStore> activities = idleActivityStore();
    std::unique_ptr<KitTableView> table;
    std::shared_ptr<ActivityFeedDataSourceDelegate> adaptor;
    // Kept only to compare with an action's sender and never dereferenced, so it may outlast the
    // adaptor.
    const QObject *adaptorSeen = nullptr;
    std::shared_ptr<ActivityDataSource> list;
    QStringList seen;
    CompositeDisposable events;
};

} // namespace

TEST_F(ActivityFeedAdaptorTest, TheLoneEmptyRowIsTallWhiteWithoutHoverAndRefused)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    ASSERT_EQ((*list)[0].kind(), Item::Case::empty);
    EXPECT_EQ(table->rectOfRow(0).height(), 274);
    EXPECT_TRUE(dynamic_cast<NoActivityTableCellView *>(table->viewAt(0, 0)));
    auto *row = dynamic_cast<TableRowView *>(table->rowViewAt(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->selectedColor(), QColor(Qt::white));
    EXPECT_FALSE(row->mouseoverColor().isValid());
    EXPECT_EQ(select(0), false);
    // Rows past the count are refused and read nothing.
    EXPECT_EQ(select(1), false);
    EXPECT_EQ(select(5), false);
    EXPECT_EQ(select(-1), false);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ActivityFeedAdaptorTest, ActivityAndLoadMoreRowsHaveTheirHeightsCellsAndColours)
{
    std::vector<Activity> feed;
    // Each activity has its own thread, t1 to t3, so none fold together and the three rows plus
    // load-more make 4.
    for (int i = 0; i < 3; ++i)
        feed.push_back(feedActivity(QStringLiteral("a%1").arg(i), QStringLiteral("t%1").arg(i + 1), i));
    stored(feed);
    ASSERT_NO_FATAL_FAILURE(open(4));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->rectOfRow(row).height(), 56);
        auto *view = dynamic_cast<TableRowView *>(table->rowViewAt(row));
        ASSERT_TRUE(view);
        // The selected colour is the hover colour at half opacity, so both are derived from the
        // one palette entry.
        QColor half = ColorPalette::translucentMist();
        half.setAlphaF(0.5);
        EXPECT_EQ(view->selectedColor(), half);
        EXPECT_EQ(view->mouseoverColor(), ColorPalette::translucentMist());
    }
    auto *first = dynamic_cast<NotificationTableCellView *>(table->viewAt(0, 0));
    ASSERT_TRUE(first && first->activity());
    EXPECT_EQ(first->activity()->id, "a0");
    EXPECT_TRUE(first->timeAgo()) << "the feed tells ages";
    EXPECT_EQ(first->nameLabel()->fullText(), "Your message About t1");
    EXPECT_TRUE(dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, 3)));
}

// With L for paginationLimit, L + 5 activities are stored. The first page shows L of them and the
// load-more row, L + 1 rows; the second adds the other 5, L + 6 rows, with load-more at index L +
// 5. The third page is empty, so the load-more row goes and L + 5 rows remain.
TEST_F(ActivityFeedAdaptorTest, LoadMoreSpinsAndLoadsTheNextPageThenGoesWhenItBringsNothing)
{
    std::vector<Activity> feed;
    // Neighbours on other threads, so the list folds none of them together.
    for (int i = 0; i < ActivityStore::paginationLimit + 5; ++i)
        feed.push_back(
            feedActivity(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("t%1").arg(i % 2), i));
    stored(feed);
    ASSERT_NO_FATAL_FAILURE(open(ActivityStore::paginationLimit + 1));
    const int more = rowOf("loadMore");
    ASSERT_EQ(more, ActivityStore::paginationLimit);
    // Scrolled into view first, because the test needs the row's real cell to see its spinner.
    table->scrollRowToVisible(more);
    QCoreApplication::processEvents();
    auto *cell = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, more));
    ASSERT_TRUE(cell);
    EXPECT_EQ(select(more), true);
    EXPECT_TRUE(cell->activityIndicator()->isVisible()) << "the spinner turns";
    // The next page brings the rest and the load-more row moves down.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return !list->isLoading() && list->count() == ActivityStore::paginationLimit + 6;
    }));
    EXPECT_EQ(rowOf("loadMore"), ActivityStore::paginationLimit + 5);
    // A page that brings nothing takes the row away.
    EXPECT_EQ(select(rowOf("loadMore")), true);
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return !list->isLoading() && rowOf("loadMore") < 0;
    }));
    EXPECT_EQ(table->numberOfRows(), ActivityStore::paginationLimit + 5);

    // Without a list (the screen cleaned up) the row only spins.
    list->cleanup();
    // Taken out of the member so that the fixture's own callbacks see no list either, and put back
    // at the end so that TearDown can wait for it.
    const std::shared_ptr<ActivityDataSource> kept = std::exchange(list, nullptr);
    // Has no table and no list, and a row callback that answers load-more for any index, so
    // accepting the row must not depend on either of them.
    auto bare = std::make_shared<ActivityFeedDataSourceDelegate>(
        stores->threadStore(), stores->userStore(), stores->stateStore(), nullptr,
        [](qint64) { return Item::loadMore(); }, [] { return std::shared_ptr<ActivityDataSource>(); },
        [] { return qint64(1); });
    EXPECT_EQ(bare->shouldSelectRow(nullptr, 0), true);
    list = kept;
}

// Four activities and the load-more row make 5 rows. Both ways of having no thread, nullopt and an
// empty id, are refused; a stored thread opens without a request, and an unstored one opens once
// the service has answered.
TEST_F(ActivityFeedAdaptorTest, AnActivityOpensItsThreadStoredAtOnceOrFromTheService)
{
    stored({ feedActivity("stored", QStringLiteral("t1"), 1), feedActivity("remote", QStringLiteral("remote"), 2),
        feedActivity("none", std::nullopt, 3), feedActivity("blank", QString(), 4) });
    ASSERT_NO_FATAL_FAILURE(open(5));

    // Without a thread: nothing is selected or opened.
    EXPECT_EQ(select(rowOf("activity-none")), false);
    EXPECT_EQ(select(rowOf("activity-blank")), false);
    // Gives a wrongly started opening time to show up before seen is checked.
    run(200ms);
    EXPECT_TRUE(seen.isEmpty());

    EXPECT_EQ(select(rowOf("activity-stored")), true);
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "threadSelected t1" }));
    EXPECT_EQ(threadRequests("t1"), 0);

    seen.clear();
    EXPECT_EQ(select(rowOf("activity-remote")), true);
    EXPECT_TRUE(seen.isEmpty()) << "selected at once, opened on the reply";
    // The reply needs events and the virtual clock to get through, so each poll moves the clock on
    // as well.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return seen.size() >= 2;
    }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "threadSelected remote" }));
    EXPECT_EQ(threadRequests("remote"), 1);
}

TEST_F(ActivityFeedAdaptorTest, AFailedFetchOpensNothing)
{
    stored({ feedActivity("missing", QStringLiteral("missing"), 1),
        feedActivity("garbled", QStringLiteral("garbled"), 2), feedActivity("slashed", QStringLiteral("a/b"), 3) });
    // The slash in "a/b" must travel as %2F; left as it is, it would split the id into two path
    // segments and miss this route.
    service.allow("GET", "/service/v2/threads/a%2Fb").reply(404, R"({"error": "not found"})");
    ASSERT_NO_FATAL_FAILURE(open(4));
    ExpectLog warned(QStringLiteral("orvanta.system"), QString());
    for (const char *id : { "missing", "garbled", "slashed" }) {
        SCOPED_TRACE(id);
        const int asked = service.requestCount();
        // The row is accepted before the outcome of the fetch is known, so even a fetch that fails
        // answers true here.
        EXPECT_EQ(select(rowOf(QStringLiteral("activity-") + id)), true);
        // Waits until the request has reached the service before running on, so the 500 ms below
        // cover the handling of the reply and not the sending.
        ASSERT_TRUE(waitFor([&] {
            clock.advance(50ms);
            return service.requestCount() > asked;
        }));
        run(500ms);
    }
    EXPECT_EQ(threadRequests("a%2Fb"), 1) << "the id encoded";
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ActivityFeedAdaptorTest, OfTwoQuickClicksOnlyTheSecondOpens)
{
    // The first thread's answer is held until after the second's.
    ServiceExpectation slow = service.allow("GET", "/service/v2/threads/slow");
    slow.reply(200, feedThreadJson("slow", 6)).held();
    stored({ feedActivity("slow", QStringLiteral("slow"), 1), feedActivity("later", QStringLiteral("later"), 2) });
    ASSERT_NO_FATAL_FAILURE(open(3));
    EXPECT_EQ(select(rowOf("activity-slow")), true);
    // The first request must be out before the second click, or the test would not show a late
    // reply being ignored.
    ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
    EXPECT_EQ(select(rowOf("activity-later")), true);
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return seen.size() >= 2;
    }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "threadSelected later" }));
    // Only now does the first reply arrive, after the later thread has opened; the second that
    // follows gives it time to open something by mistake.
    slow.release();
    run(1000ms);
    EXPECT_EQ(seen, (QStringList { "footer mail", "threadSelected later" })) << "the first reply opens nothing";
}

TEST_F(ActivityFeedAdaptorTest, TheFeedsTipIsOfferedOnceBesideTheFirstRow)
{
    UserStore::setOnboarding(Onboarding());
    stored({ feedActivity("a1", QStringLiteral("t1"), 1) });
    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_TRUE(UserStore::onboarding());
    EXPECT_TRUE(UserStore::onboarding()->activityFeed) << "set at the insertion";
    // The flag is set locally at the insertion, but its PATCH goes out later, so the clock is
    // moved on until the service has seen it.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return onboardingPatches() == 1;
    }));
    // Gives an empty request if no PATCH is found; its body parses to no object, and the flag
    // check below then fails.
    const HttpRequest patch = [&] {
        for (const HttpRequest &request : service.requests())
            if (request.method == "PATCH")
                return request;
        return HttpRequest();
    }();
    EXPECT_TRUE(QJsonDocument::fromJson(patch.body).object().value("activityFeed").toBool());
    run(1500ms);
    EXPECT_FALSE(TooltipViewController::popover().isShown()) << "not before two seconds";
    // 1500 and 700 ms make 2200 ms, past the two-second delay, on top of the steps the wait for
    // the PATCH took.
    run(700ms);
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return TooltipViewController::popover().isShown();
    }));
    // The tip records itself as shown as well; later insertions offer
    // nothing again.
    run(500ms);
    // Counted after the tip has recorded itself, so a later difference can only come from a new
    // offer.
    const int sent = onboardingPatches();
    // Newer and on another thread, so it gets a row of its own: two activities and the load-more
    // row make 3.
    stored({ feedActivity("a2", QStringLiteral("t3"), 0) });
    list->set(Mode::feed({}));
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && list->count() == 3; }));
    run(3000ms);
    EXPECT_EQ(onboardingPatches(), sent) << "nothing offered again";
}

// Takes away one condition at a time: an activity row, an onboarding record, the end of
// onboarding. In none of the cases may the flag be set, a PATCH be sent or the tip appear.
TEST_F(ActivityFeedAdaptorTest, TheTipWaitsForARecordARowAndTheEndOfOnboarding)
{
    struct Case {
        const char *name;
        std::optional<Onboarding> record;
        bool inOnboarding;
        bool activities;
    };
    const Case cases[] = {
        { "only the empty row", Onboarding(), false, false },
        { "no record yet", std::nullopt, false, true },
        { "in onboarding", Onboarding(), true, true },
    };
    // The store keeps its activities from one case to the next, so the expected rows grow: 1 for
    // the empty row, then 2, then 3 with the load-more row.
    qint64 activityRows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserStore::setOnboarding(c.record);
        StateStore::sharedInstance().setInOnboarding(c.inOnboarding);
        if (c.activities) {
            stored({ feedActivity(QStringLiteral("a-") + c.name, QStringLiteral("t-") + c.name, 1) });
            ++activityRows;
        }
        // The activities and the load-more row, or the empty row alone.
        ASSERT_NO_FATAL_FAILURE(open(activityRows ? activityRows + 1 : 1));
        // Longer than the tip's two-second delay, so a tip that was wrongly scheduled would be up
        // by now.
        run(2500ms);
        EXPECT_EQ(onboardingPatches(), 0);
        EXPECT_FALSE(UserStore::onboarding() && UserStore::onboarding()->activityFeed);
        EXPECT_FALSE(TooltipViewController::popover().isShown());
        // Each case builds its table, adaptor and list anew, because the tip is offered at an
        // insertion and a list kept from the last case would already have its rows.
        list->cleanup();
        adaptor.reset();
        list.reset();
        table.reset();
    }
    StateStore::sharedInstance().setInOnboarding(false);
}

} // namespace orvanta::test
