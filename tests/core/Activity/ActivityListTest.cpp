// The activity feed's list over a real store file and a real activity store
// whose engine's actions come from a thread of the test's, watched by the
// recording delegate on the main loop.
#include "Activity/ActivityDataSource.h"
#include "Base/Dispatch/Dispatch.h"
#include "Base/Store/Cache.h"

#include "support/IdleActivityStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Item = ActivityDataSourceItem;
using Mode = ActivityDataSourceMode;
using Filter = ActivityDataSourceFilter;
using Recorder = RecordingDataSourceDelegate<ActivityDataSource>;

const QDateTime listNoon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// The date is counted in minutes from listNoon, negative ones lying before it. The thread is made
// from the id, so two listed activities agree as duplicates only where a test gives them the same
// thread.
Activity listed(const QString &id, int minute, ActivityType type = ActivityType::read,
    std::optional<QString> recipient = std::nullopt, std::optional<QString> subject = std::nullopt)
{
    Activity activity;
    activity.id = id;
    activity.date = listNoon.addSecs(60 * minute);
    activity.updatedDate = activity.date;
    activity.type = type;
    activity.threadId = QStringLiteral("thread-") + id;
    activity.recipient = std::move(recipient);
    activity.subject = std::move(subject);
    return activity;
}

TEST(ActivityListItemTest, ItemsAreKeyedAndOrderedNewestFirstWithLoadMoreLast)
{
    VirtualClock::install(listNoon.addDays(1));
    // Two and three hours before noon, that is 10:00 and 09:00, so "ten" is the newer of the two.
    const Item ten = Item::activity(listed("ten", -120));
    const Item nine = Item::activity(listed("nine", -180));
    EXPECT_EQ(Item::activity(listed("", 0)).identifier(), "activity-");
    EXPECT_EQ(ten.identifier(), "activity-ten");
    EXPECT_EQ(Item::loadMore().identifier(), "loadMore");
    EXPECT_EQ(Item::empty().identifier(), "empty");

    // Starts out of order, with the two special rows between the activities, so the sort has to
    // move them to the two ends.
    std::vector<Item> rows { Item::loadMore(), nine, Item::empty(), ten };
    std::sort(rows.begin(), rows.end());
    QStringList order;
    for (const Item &row : rows)
        order << row.identifier();
    EXPECT_EQ(order, (QStringList { "empty", "activity-ten", "activity-nine", "loadMore" }));

    // Same date, but another id and kind. Comparison goes by date alone, so the two count as equal
    // and neither sorts before the other; only the identifier tells such rows apart.
    const Item twin = Item::activity(listed("twin", -120, ActivityType::link));
    EXPECT_TRUE(ten == twin);
    EXPECT_FALSE(ten < twin);
    EXPECT_FALSE(twin < ten);
    EXPECT_TRUE(ten <= twin && ten >= twin);
    // The newer sorts first.
    EXPECT_TRUE(ten < nine && nine > ten && ten != nine);
    // A load-more row does not even equal another load-more row, so a search by == cannot find it;
    // its identifier can. The empty row does equal its like.
    EXPECT_FALSE(Item::loadMore() == Item::loadMore());
    EXPECT_FALSE(Item::loadMore() < Item::loadMore());
    EXPECT_TRUE(Item::empty() == Item::empty());
    EXPECT_FALSE(Item::empty() == ten);
}

TEST(ActivityListItemTest, TheListsOwnTestFoldsTextAndAdmitsKinds)
{
    struct Case {
        const char *name;
        Mode mode;
        Activity activity;
        bool shown;
    };
    // Without filters an unknown kind is shown, but one filter is enough to hide it. Filter::open
    // stands for ActivityType::read, and several filters admit the kinds of each. Text and kind
    // must both pass: the last row holds "abc" but is no link. An absent recipient lets the
    // activity through even though its subject "plans" lacks the text.
    const Case cases[] = {
        { "feed, no filter, unknown", Mode::feed({}), listed("a", 0, ActivityType::unknown), true },
        { "none, unknown", Mode::none(), listed("a", 0, ActivityType::unknown), true },
        { "a filter hides unknown", Mode::feed({ Filter::open }), listed("a", 0, ActivityType::unknown), false },
        { "open admits read", Mode::feed({ Filter::open }), listed("a", 0, ActivityType::read), true },
        { "open and link admit link", Mode::feed({ Filter::open, Filter::link }), listed("a", 0, ActivityType::link),
            true },
        { "both fields lack it", Mode::search("abc", {}), listed("a", 0, ActivityType::read, "x@y", "plans"), false },
        { "the recipient holds it", Mode::search("abc", {}), listed("a", 0, ActivityType::read, "abc@y", "plans"),
            true },
        { "no recipient", Mode::search("abc", {}), listed("a", 0, ActivityType::read, std::nullopt, "plans"), true },
        { "ABC in the recipient", Mode::search("abc", {}), listed("a", 0, ActivityType::read, "ABC@y", "plans"), true },
        { "accents in the subject", Mode::search("acme", {}), listed("a", 0, ActivityType::read, "x@y", "Ácmé plans"),
            true },
        { "text and a kind", Mode::search("abc", { Filter::link }),
            listed("a", 0, ActivityType::read, "abc@y", "plans"), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActivityDataSource::shouldShow(Item::activity(c.activity), c.mode), c.shown) << c.name;
    // The kind filter applies to activities only; the load-more row passes it.
    EXPECT_TRUE(ActivityDataSource::shouldShow(Item::loadMore(), Mode::feed({ Filter::open })));
}

class ActivityListTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (list) {
            list->cleanup();
            // Loads still out end before the store goes.
            EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
        }
    }

    // Writes straight to the file, past the engine and the store's actions. A list already made
    // has to be switched, or sent an action, before it shows these rows.
    void stored(const std::vector<Activity> &activities) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(activities)); }
    void make(const Mode &mode)
    {
        // The list gets a bare pointer to the store, so the fixture must keep the store alive for
        // as long as a load may use it; TearDown waits for that.
        list = ActivityDataSource::create(mode, {}, { .activities = store.get() });
        // Watching comes before the delegate is set, so the mirror has the list's first row
        // without a report: the first test finds "empty" there while no reports are recorded.
        recorder->watch(list);
        list->setDelegate(recorder);
    }
    // Covers loads only. Rows that come from store events are outside isLoading, so the tests wait
    // for those by looking at rows().
    bool settled()
    {
        return waitFor([&] { return !list->isLoading(); });
    }
    // Reads the recorder's mirror, not the list itself, so what is compared is what a delegate was
    // told; a wrong or missing report shows up as wrong rows.
    QStringList rows() const
    {
        QStringList shown;
        for (const Item &row : recorder->mirror())
            shown << row.identifier();
        return shown;
    }
    // Runs what was posted to the main thread so far.
    void drainMain()
    {
        // Used where a test expects nothing to happen: there is no row to wait for, so the test
        // waits until a block of its own, queued behind the rest, has run.
        bool ran = false;
        orvanta::main([&] { ran = true; });
        ASSERT_TRUE(waitFor([&] { return ran; }));
    }
    // The engine's action from a thread of the test's, as the engine's queue would.
    void fromEngine(const APISyncAction<Activity> &action)
    {
        // The join ends the emission before the caller goes on, which also keeps the referenced
        // action alive for the thread.
        std::thread([&] { engine->emit(action); }).join();
    }

    VirtualClock &clock = VirtualClock::install(listNoon.addDays(1));
    std::shared_ptr<ActivitySync> engine = idleActivityEngine();
    std::shared_ptr<ActivityStore> store = activityStoreOver(engine);
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Declared last, so the fixture lets go of it first, before the recorder and the store it
    // works with.
    std::shared_ptr<ActivityDataSource> list;
};

TEST_F(ActivityListTest, TheEmptyRowWaitsForAPageAndTheLoadMoreRowForTheLastOne)
{
    // Nothing stored: the empty row stays.
    make(Mode::feed({}));
    EXPECT_EQ(rows(), QStringList { "empty" });
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), QStringList { "empty" });
    EXPECT_TRUE(recorder->reports().empty());

    // A switch to a mode with a page: its rows and the load-more row.
    stored({ listed("a", 2), listed("b", 1) });
    // Setting the mode it already has still reloads, which is how the two rows just written get
    // in.
    list->set(Mode::feed({}));
    ASSERT_TRUE(settled());
    // Two rows are far fewer than a full page, yet the load-more row comes: a short page is not
    // taken as the last one.
    EXPECT_EQ(rows(), (QStringList { "activity-a", "activity-b", "loadMore" }));
    EXPECT_EQ(list->lastItemDate(), listNoon.addSecs(60));

    // A next page without anything new ends paging; another changes nothing.
    recorder->takeReports();
    list->nextPage();
    list->nextPage(); // one at a time
    EXPECT_TRUE(list->isLoading());
    ASSERT_TRUE(settled());
    // The next page starts at the date of "b" and includes it, so it brings "b" again and nothing
    // new. That ends paging, and the one report is the removal of the load-more row at index 2.
    EXPECT_EQ(rows(), (QStringList { "activity-a", "activity-b" }));
    EXPECT_EQ(recorder->takeReports(), (std::vector<ListReport> { { ReportKind::Removed, { 2 } } }));
    list->nextPage();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(recorder->reports().empty());

    // A switch whose page is empty leaves no rows at all.
    list->set(Mode::feed({ Filter::attachment }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), QStringList());
}

TEST_F(ActivityListTest, PagingListsEveryActivityOnceThoughThreeShareTheHundredthsDate)
{
    // The dates fall by a minute with each index, so "a000" is the newest and the index is the
    // place in the list.
    std::vector<Activity> many;
    for (int i = 0; i < 150; ++i)
        many.push_back(listed(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), 1000 - i));
    // The 99th to the 101st newest share one date.
    for (int i = 98; i <= 100; ++i)
        many[std::size_t(i)].date = many[99].date;
    // The shared date covers indices 98 to 100, and a page of 100 ends after index 99, so the cut
    // falls inside the group. A next page that began strictly before the last date would lose the
    // one left over.
    stored(many);
    make(Mode::feed({}));
    ASSERT_TRUE(settled());
    // A page of 100 and the load-more row.
    ASSERT_EQ(rows().size(), 101);
    list->nextPage();
    ASSERT_TRUE(settled());
    const QStringList shown = rows();
    // The second page repeats the two rows of the shared date already listed and adds the 50 left:
    // 100 + 50 + 1 = 151. The set of the same size below shows that the repeats were dropped.
    ASSERT_EQ(shown.size(), 151) << "every activity and the load-more row";
    EXPECT_EQ(shown.last(), "loadMore");
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 151);
    // The bound is now the oldest date, so the page holds only the row already there; with nothing
    // new, the load-more row goes and 150 stay.
    list->nextPage();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows().size(), 150);
    EXPECT_FALSE(rows().contains("loadMore"));
}

TEST_F(ActivityListTest, StoreEventsAtOrAfterThePaginationPointComeInOnceARun)
{
    using Action = APISyncAction<Activity>;
    // The store's first run is over: no reload comes between.
    fromEngine(Action::newBatch({}));
    stored({ listed("a", 10), listed("b", 5) });
    make(Mode::feed({}));
    ASSERT_TRUE(settled());
    // The pagination point is the oldest listed date, that of "b", 5 minutes or 300 seconds after
    // noon.
    ASSERT_EQ(list->lastItemDate(), listNoon.addSecs(300));

    fromEngine(Action::new_(listed("atPoint", 5)));
    // One millisecond before the point. It belongs to a later page, so the list leaves it out,
    // while "atPoint", dated exactly at the point, comes in.
    store->emit(ActivityStoreAction::created([] {
        Activity before = listed("before", 5);
        before.date = before.date.addMSecs(-1);
        return before;
    }()));
    ASSERT_TRUE(waitFor([&] { return rows().contains("activity-atPoint"); }));
    EXPECT_FALSE(rows().contains("activity-before"));

    // Two that agree in a row: the first alone; another recipient comes in.
    Activity first = listed("first", 20, ActivityType::read, "ann@x.org");
    Activity second = listed("second", 21, ActivityType::read, "ann@x.org");
    // The ids gave these different threads; with one thread, "first" and "second" agree in kind,
    // thread and recipient too. The one that arrived first stays although the other is a minute
    // newer, whereas the store's own filter keeps the newest of a run.
    second.threadId = first.threadId;
    Activity third = listed("third", 22, ActivityType::read, "bob@x.org");
    third.threadId = first.threadId;
    for (const Activity &activity : { first, second, third })
        store->emit(ActivityStoreAction::created(activity));
    // "third" was sent last, so once it is listed "second" has had its turn and its absence means
    // it was turned away.
    ASSERT_TRUE(waitFor([&] { return rows().contains("activity-third"); }));
    EXPECT_TRUE(rows().contains("activity-first"));
    EXPECT_FALSE(rows().contains("activity-second"));

    // Deletions and clearing leave the rows.
    const QStringList before = rows();
    store->emit(ActivityStoreAction::deleted(listed("a", 10)));
    store->emit(ActivityStoreAction::cleared());
    // The deletion and the clearing leave nothing to wait for, so this last activity marks that
    // both have been passed. One row more than before means neither took a row away.
    store->emit(ActivityStoreAction::created(listed("last", 30, ActivityType::link, "zed@x.org")));
    ASSERT_TRUE(waitFor([&] { return rows().contains("activity-last"); }));
    EXPECT_TRUE(rows().contains("activity-a"));
    EXPECT_EQ(rows().size(), before.size() + 1);
}

TEST_F(ActivityListTest, AFirstBatchReloadsAShortListAsTheFeedOfItsKinds)
{
    // A search that nothing stored can match, with a kind filter, so it can be seen which of the
    // two outlives the reload.
    make(Mode::search("nobody", { Filter::link }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), QStringList { "empty" });
    // Nothing stored: nothing happens.
    store->emit(ActivityStoreAction::completed(ActivityAction::firstBatch));
    drainMain();
    // With no stored activity the signal does not even change the mode; the search stays.
    EXPECT_EQ(list->mode().kind(), Mode::Kind::search);

    stored({ listed("read", 3), listed("link", 2, ActivityType::link, "x@y", "plans") });
    store->emit(ActivityStoreAction::completed(ActivityAction::firstBatch));
    // The reload turns the search into a feed: the text "nobody" is dropped and the link filter
    // kept. So "link" appears although it lacks the text, and "read" stays hidden by its kind.
    ASSERT_TRUE(waitFor([&] { return list->mode().kind() == Mode::Kind::feed; }));
    EXPECT_EQ(list->mode().filters(), std::vector<Filter> { Filter::link });
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), (QStringList { "activity-link", "loadMore" }));

    // Ten rows or more: nothing.
    std::vector<Activity> links;
    // Twelve more links make 13 with the one stored before, and 14 rows with the load-more row,
    // which is past the limit of ten below which the signal reloads.
    for (int i = 0; i < 12; ++i)
        links.push_back(listed(QStringLiteral("l%1").arg(i), 100 + i, ActivityType::link));
    stored(links);
    list->set(Mode::feed({ Filter::link }));
    ASSERT_TRUE(settled());
    ASSERT_GE(rows().size(), 10);
    // Clears what the switch reported, so a report found below can only come from the signal.
    recorder->takeReports();
    store->emit(ActivityStoreAction::completed(ActivityAction::firstBatch));
    drainMain();
    EXPECT_TRUE(recorder->reports().empty());
}

TEST_F(ActivityListTest, AStalePageIsDroppedAndNothingIsReportedAfterCleanup)
{
    stored({ listed("read", 3), listed("link", 2, ActivityType::link) });
    make(Mode::feed({}));
    // Switched before the first page landed: only the second mode's page.
    list->set(Mode::feed({ Filter::link }));
    // Many loads are now started in a row, and each switch makes the earlier ones stale. The link
    // must still be listed once, and "read", which the first mode would show, not at all.
    for (int i = 0; i < 50; ++i)
        list->set(Mode::feed({ Filter::link }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), (QStringList { "activity-link", "loadMore" }));

    list->set(Mode::feed({}));
    // Cleanup comes while the switch's load may still be out. Reports made up to here are thrown
    // away; the load's end and the new activity must add none.
    list->cleanup();
    recorder->takeReports();
    store->emit(ActivityStoreAction::created(listed("late", 50)));
    // Loading still comes to an end after cleanup, which TearDown relies on too.
    ASSERT_TRUE(settled());
    drainMain();
    EXPECT_TRUE(recorder->reports().empty());
    EXPECT_FALSE(list->delegate());
}

TEST_F(ActivityListTest, BurstsFromSeveralThreadsListEachActivityOnce)
{
    stored({ listed("old", 1) });
    make(Mode::feed({}));
    ASSERT_TRUE(settled());
    const auto burst = [&](int from) {
        for (int i = 0; i < 300; ++i) {
            // Every third id comes twice, from two threads.
            const int n = i % 3 == 0 ? i : from + i;
            store->emit(ActivityStoreAction::created(listed(QStringLiteral("b%1").arg(n), 100 + n)));
        }
    };
    std::thread one(burst, 1000);
    std::thread two(burst, 2000);
    one.join();
    two.join();
    // Of 300 rounds, 100 give ids common to both threads and 200 give ids of one thread, so 100 +
    // 400 = 500 activities. The wait adds 2 for "old" and the load-more row.
    const int unique = 100 + 2 * 200;
    ASSERT_TRUE(waitFor([&] { return rows().size() == 2 + unique; }));
    const QStringList shown = rows();
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    EXPECT_EQ(shown.count("loadMore"), 1);
    EXPECT_EQ(shown.last(), "loadMore");

    // Ended during a burst: nothing more reaches the delegate.
    std::thread late([&] {
        for (int i = 0; i < 300; ++i)
            store->emit(ActivityStoreAction::created(listed(QStringLiteral("late%1").arg(i), 5000 + i)));
    });
    list->cleanup();
    // Taken after cleanup, so reports made before it do not count. The thread is then joined
    // before the main queue is drained; the other way round, something posted late could be
    // missed.
    recorder->takeReports();
    late.join();
    drainMain();
    EXPECT_TRUE(recorder->reports().empty());
}

} // namespace
