// The calendar store over a scripted backend and the key-value records of a
// real store file: access granted, refused for good, and a request that
// outlives its subscriber; the show/hide switch of each calendar; the
// calendars asked of the backend; the calendar list's order; place search
// from the background pool.
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Calendar/CalendarStore.h"
#include "KeyValue/KeyValueStore.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Answers access as scripted (at once, or when the test says) and records
// the calendars each events() call was given.
class ScriptedCalendarBackend : public CalendarBackend {
public:
    bool grants = true;
    // When set, the completion is kept in heldAnswer and access stays undecided until the test
    // calls it.
    bool holdsAnswer = false;
    std::atomic<int> asked { 0 };
    std::function<void(bool)> heldAnswer;
    std::vector<LocalCalendar> list;
    // One entry for each query. Nullopt means that no filter was given, while an empty list means
    // that no calendar may be searched.
    std::vector<std::optional<std::vector<LocalCalendar>>> queried;

    void requestAccess(std::function<void(bool)> completion) override
    {
        ++asked;
        if (holdsAnswer)
            heldAnswer = std::move(completion);
        else
            completion(grants);
    }
    std::vector<LocalCalendar> calendars() override { return list; }
    std::vector<CalendarItem> events(
        const QDateTime &, const QDateTime &, const std::optional<std::vector<LocalCalendar>> &calendars) override
    {
        queried.push_back(calendars);
        // One fixed item, so that a result that reached the subscriber can be told from an empty
        // one.
        CalendarItem item;
        item.uid = QStringLiteral("item-1");
        return { item };
    }
    std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &) override { return {}; }
};

// A search that ends when the test says, and tells whether it was cancelled.
class ScriptedPlaceSearch : public PlaceSearch {
public:
    // Guards the observer, which is set on a pool thread and used from the test's.
    std::mutex mutex;
    std::optional<Observer<std::optional<PlaceSearchResponse>>> observer;
    // Starts as true, so the check for false passes only if a search really began away from the
    // main thread.
    std::atomic<bool> startedOnMain { true };
    std::atomic<bool> cancelled { false };

    Observable<std::optional<PlaceSearchResponse>> search(const QString &) override
    {
        // The function runs at subscription and not when search() is called, so the thread noted
        // is the one that subscribed.
        return Observable<std::optional<PlaceSearchResponse>>::create(
            [this](const Observer<std::optional<PlaceSearchResponse>> &down) {
                std::lock_guard lock(mutex);
                startedOnMain = QThread::currentThread() == qApp->thread();
                observer = down;
                // Disposal only raises the flag; the scripted search stays open until finish().
                return Disposable::create([this] { cancelled = true; });
            });
    }
    bool started()
    {
        std::lock_guard lock(mutex);
        return observer.has_value();
    }
    // Call it only after started() is true, since the observer is used unchecked. It delivers
    // while holding the mutex, so a subscriber must not call back into this object.
    void finish(const QString &name)
    {
        std::lock_guard lock(mutex);
        observer->onNext(PlaceSearchResponse { { Place { name, name, 1, 2 } } });
        observer->onCompleted();
    }
};

// The id fills the first two fields; the tests compare ids and sort by source.
LocalCalendar calendarNamed(const char *id, const char *source)
{
    return LocalCalendar { QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(source), QString() };
}

class CalendarStoreTest : public testing::Test {
protected:
    // Reads the fixture's members as they are at the call, so a test can replace one and build a
    // new store. There is no API client and no token source, so nothing here may reach Google.
    std::unique_ptr<CalendarStore> makeStore()
    {
        return std::make_unique<CalendarStore>(CalendarStoreDependencies {
            .api = nullptr, .backend = backend, .places = places, .keyValues = &keyValues, .fetchToken = {} });
    }
    // Leaving the argument out passes nullopt, the unfiltered query, and not an empty list.
    Observable<std::vector<CalendarItem>> week(const std::optional<std::vector<LocalCalendar>> &calendars = {})
    {
        return store->eventsForRange(QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC), calendars);
    }

    // The order of these members matters. Clock and configuration come before the cache is opened,
    // and the store comes last because makeStore() needs the three above it. It is also destroyed
    // first, before the records it points at.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    KeyValueStore keyValues { Cache::sharedInstance() };
    std::shared_ptr<ScriptedCalendarBackend> backend = std::make_shared<ScriptedCalendarBackend>();
    std::shared_ptr<ScriptedPlaceSearch> places = std::make_shared<ScriptedPlaceSearch>();
    std::unique_ptr<CalendarStore> store = makeStore();
};

} // namespace

// Building the store asks for nothing. The first range query brings the request for access, and
// the second goes straight to the backend: one request, two queries.
TEST_F(CalendarStoreTest, AccessGrantedOnceServesEveryCall)
{
    EXPECT_EQ(store->status(), AccessStatus::needAccess);
    const auto first = week().blockingWait();
    ASSERT_TRUE(first.completed);
    ASSERT_EQ(first.values.size(), 1u);
    EXPECT_EQ(first.values[0].at(0).uid, "item-1");
    EXPECT_EQ(store->status(), AccessStatus::granted);
    EXPECT_TRUE(week().blockingWait().completed);
    EXPECT_EQ(backend->asked, 1);
    EXPECT_EQ(backend->queried.size(), 2u);
}

// The second call fails from the remembered status without asking again, and a refused call does
// not get as far as the backend.
TEST_F(CalendarStoreTest, RefusalLastsForTheProcess)
{
    backend->grants = false;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const auto result = week().blockingWait();
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->is<AccessError>());
        EXPECT_TRUE(result.values.empty());
    }
    EXPECT_EQ(store->status(), AccessStatus::denied);
    EXPECT_EQ(backend->asked, 1);
    EXPECT_TRUE(backend->queried.empty());
}

TEST_F(CalendarStoreTest, PendingRequestOutlivesItsSubscriber)
{
    backend->holdsAnswer = true;
    bool delivered = false;
    // Both callbacks set the flag, so an error reaching the departed subscriber would be noticed
    // as well.
    const Disposable subscription = week().subscribe(
        [&](const std::vector<CalendarItem> &) { delivered = true; }, [&](const Error &) { delivered = true; });
    ASSERT_TRUE(backend->heldAnswer);
    subscription.dispose();
    // Answered as a platform does: once, letting the completion go.
    std::exchange(backend->heldAnswer, nullptr)(true);
    // The answer still settles the store's status, so a later call need not ask again, but no
    // query is run for a subscriber that has gone.
    EXPECT_EQ(store->status(), AccessStatus::granted);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(backend->queried.empty());
}

TEST_F(CalendarStoreTest, DisplaySwitches)
{
    const LocalCalendar calendar = calendarNamed("5b0e0c4e-0f7d-5d1e-9d7a-2f1f6f3b1a10", "Work");
    // Reads through a new key-value store over the same cache, so it sees what was actually
    // recorded.
    const auto stored = [&] { return KeyValueStore(Cache::sharedInstance()).get(calendar.calendarIdentifier); };
    // Only the exact text "true" counts as shown, so "TRUE" is hidden. Looking at a calendar
    // without a record writes "true"; an existing record is left as it is. The flip then writes
    // "false" over "true" and "true" over anything else.
    struct Case {
        std::optional<QString> before;
        bool shown; // displayStatus before the flip
        const char *afterLook; // the record once looked at
        const char *afterFlip;
    } cases[] = {
        { std::nullopt, true, "true", "false" },
        { QString("true"), true, "true", "false" },
        { QString("false"), false, "false", "true" },
        { QString("TRUE"), false, "TRUE", "true" },
        { QString("x"), false, "x", "true" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.value_or("no record").toStdString());
        // Clears what the row before left behind, since all rows share one calendar.
        ASSERT_TRUE(keyValues.remove(calendar.calendarIdentifier));
        if (c.before)
            keyValues.save(calendar.calendarIdentifier, *c.before);
        // The look has to come before the flip. In the first row it creates the "true" that the
        // flip then turns into "false"; without it the result is the one checked after the loop.
        EXPECT_EQ(store->displayStatus(calendar), c.shown);
        EXPECT_EQ(stored(), c.afterLook);
        store->setDisplayStatus(calendar);
        EXPECT_EQ(stored(), c.afterFlip);
    }
    // A calendar never seen flips to "true", not "false".
    ASSERT_TRUE(keyValues.remove(calendar.calendarIdentifier));
    store->setDisplayStatus(calendar);
    EXPECT_EQ(stored(), "true");
}

TEST_F(CalendarStoreTest, OnlyShownCalendarsAreQueried)
{
    const LocalCalendar work = calendarNamed("cal-work", "Work");
    const LocalCalendar home = calendarNamed("cal-home", "Personal");
    // Hides this calendar. The other one has no record and so counts as shown.
    keyValues.save(home.calendarIdentifier, QStringLiteral("false"));

    ASSERT_TRUE(week(std::vector { work, home }).blockingWait().completed);
    ASSERT_TRUE(week(std::vector { home }).blockingWait().completed);
    ASSERT_TRUE(week().blockingWait().completed);
    ASSERT_EQ(backend->queried.size(), 3u);
    EXPECT_EQ(backend->queried[0], std::vector { work });
    // With its only calendar hidden the filter must stay an empty list. Turned into nullopt, it
    // would become the unfiltered query, as in the next line.
    EXPECT_EQ(backend->queried[1], std::vector<LocalCalendar> {});
    EXPECT_EQ(backend->queried[2], std::nullopt);
}

TEST_F(CalendarStoreTest, CalendarsBySourceDescending)
{
    backend->list = { calendarNamed("a", "On This Computer"), calendarNamed("b", "Personal"),
        calendarNamed("c", "Work"), calendarNamed("d", "Personal") };
    const Observable<std::vector<LocalCalendar>> listed = store->calendars();
    backend->list.clear(); // read at the call, not when subscribed
    const auto result = listed.blockingWait();
    ASSERT_TRUE(result.completed);
    QStringList order;
    for (const LocalCalendar &calendar : result.values.at(0))
        order.append(calendar.calendarIdentifier);
    // Sorted by source name in descending order: Work, Personal, On This Computer. The two from
    // Personal keep the backend's order, so "b" stays before "d".
    EXPECT_EQ(order, QStringList({ "c", "b", "d", "a" }));
    // Listing calendars does not ask for access; that is left to the range query.
    EXPECT_EQ(store->status(), AccessStatus::needAccess);
}

TEST_F(CalendarStoreTest, PlaceSearchRunsOnTheBackgroundPoolToItsEnd)
{
    std::optional<PlaceSearchResponse> found;
    store->location("Harbour").subscribeNext([&](const std::optional<PlaceSearchResponse> &r) { found = r; });
    // The search starts on another thread, so the test waits for its observer before finishing it.
    ASSERT_TRUE(waitFor([&] { return places->started(); }));
    EXPECT_FALSE(places->startedOnMain);
    places->finish("Harbour Hall");
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }));
    EXPECT_EQ(found->places.at(0).name, "Harbour Hall");

    // A subscriber that goes does not stop the search.
    std::atomic<bool> second { false };
    auto stopping = std::make_shared<ScriptedPlaceSearch>();
    // A store keeps the search it was built with, so a new one is made after the swap.
    places = stopping;
    store = makeStore();
    // Dropped at once, perhaps before the pool has begun; the search must start all the same and
    // must not be cancelled.
    store->location("Quay").subscribeNext([&](const std::optional<PlaceSearchResponse> &) { second = true; }).dispose();
    ASSERT_TRUE(waitFor([&] { return stopping->started(); }));
    EXPECT_FALSE(stopping->cancelled);
    stopping->finish("Quay");
    // The search ran to its end, but its result does not reach the subscriber that left.
    EXPECT_FALSE(second);
}
