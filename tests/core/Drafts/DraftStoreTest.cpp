// The draft store's local save and its queries of the stored drafts, and the
// dates a draft keeps, on a real SQLite file; the store's resolve worker is
// not started here (DraftResolveTest).
#include "Drafts/DraftStore.h"

#include "Base/Store/Predicate.h"

#include "support/Fixtures.h"
#include "support/IdleDraftStore.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Tests put drafts in the shared cache or save them through the store, then read back the rows,
// the query results and the published events. Members are built in declaration order, so the
// virtual clock is in place before the store exists. Destruction runs the other way: the fixture
// lets go of the store before the event list and mutex that its subscriber writes to.
class DraftStoreTest : public ::testing::Test {
protected:
    void SetUp() override { configuration = TestCoreConfiguration::configure(); }

    // Hours fall on fixed days: created and updated on 1 March 2024, scheduled on 2 March. So
    // draft("late", Scheduled, 3, 18) was changed on the 1st at 03:00 and is due on the 2nd at
    // 18:00. All of these lie before the fixture's clock, which stands at noon on 5 March.
    static Draft draft(const QString &id, DraftStatus status, int updatedHour, std::optional<int> scheduledHour = {})
    {
        Draft draft;
        draft.id = id;
        draft.status = status;
        draft.createdDate = utc(2024, 3, 1, 1, 0, 0);
        draft.updatedDate = utc(2024, 3, 1, updatedHour, 0, 0);
        if (scheduledHour)
            draft.scheduledDate = utc(2024, 3, 2, *scheduledHour, 0, 0);
        return draft;
    }

    static QStringList ids(const std::vector<Draft> &drafts)
    {
        QStringList result;
        for (const Draft &draft : drafts)
            result << draft.id;
        return result;
    }

    // A stream that ends without a value gives "(nothing)", which differs from an empty list. A
    // test expecting QStringList() therefore proves that an empty result was really emitted.
    QStringList fetched(const QList<DraftStatus> &statuses)
    {
        Outcome<std::vector<Draft>> outcome;
        outcome.subscribe(store.fetch(statuses));
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome.values().empty() ? QStringList { "(nothing)" } : ids(outcome.values().front());
    }

    // What the store published, as "created d1", "saveStatus saved d1"...
    QStringList published() const
    {
        std::lock_guard lock(eventsMutex);
        return events;
    }
    // Only what is published after this call is recorded. The subscriber captures the fixture, so
    // the subscription is tied to the store's own lifetime bag.
    void listen()
    {
        store
            .subscribeNext([this](const DraftStore::StoreAction &action) {
                using Case = DraftStore::StoreAction::Case;
                QString line;
                switch (action.kind()) {
                case Case::created:
                    line = "created " + action.model()->id;
                    break;
                case Case::updated:
                    line = "updated " + action.model()->id;
                    break;
                case Case::deleted:
                    line = "deleted " + action.model()->id;
                    break;
                case Case::completed:
                    // A completed action carries the store's own action rather than a model. One
                    // of another kind than saveStatus leaves the line empty, but it is still
                    // appended, so an unexpected completion shows up in the comparison.
                    if (const DraftStoreAction *own = action.action();
                        own->kind() == DraftStoreAction::Case::saveStatus)
                        line = QStringLiteral("saveStatus %1 %2")
                                   .arg(*own->status() == DraftSaveStatus::saved ? "saved" : "error", own->draft()->id);
                    break;
                case Case::cleared:
                    line = "cleared";
                    break;
                }
                // The line is built before the lock is taken; the mutex guards the list alone,
                // which published() copies under the same lock.
                std::lock_guard lock(eventsMutex);
                events << line;
            })
            .addTo(store.forever());
    }
    // Reads the cache directly, past the store under test, so a check on the result does not
    // depend on the store's own queries.
    static std::optional<Draft> stored(const QString &id)
    {
        return Cache::sharedInstance().fetchSingle<Draft>(
            Query { .entity = Draft::entityName(), .parameters = QueryParameters { { "id", id } } });
    }
    // Turns an optional draft into a list of one id or none, so that a single fetch can be
    // compared like a list.
    static QStringList ids(const std::optional<Draft> &draft)
    {
        return draft ? QStringList { draft->id } : QStringList();
    }
    // Expects exactly one value and then the end of the stream. The expectations do not stop the
    // test, so a stream without values must return a default T here instead of reading the front
    // of an empty vector.
    template<class T> static T yielded(const Observable<T> &stream)
    {
        Outcome<T> outcome;
        outcome.subscribe(stream);
        EXPECT_TRUE(outcome.waitForEnd());
        EXPECT_EQ(outcome.values().size(), 1u);
        return outcome.values().empty() ? T() : outcome.values().front();
    }

    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 5, 12, 0, 0));
    // Mutable because published() is const and still has to lock it.
    mutable std::mutex eventsMutex;
    QStringList events;
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<DraftStore> draftStore = idleDraftStore();
    DraftStore &store = *draftStore;
};

} // namespace

TEST_F(DraftStoreTest, StoredDraftsByStatusInTheOrderOfTheirList)
{
    // "sending" has a status that none of the queries below ask for, so it must stay out of their
    // lists and counts.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> {
        draft("old", DraftStatus::Draft, 2),
        draft("new", DraftStatus::Draft, 9),
        draft("failed", DraftStatus::Failed, 5),
        draft("late", DraftStatus::Scheduled, 3, 18),
        draft("soon", DraftStatus::Scheduled, 8, 7),
        draft("sending", DraftStatus::Sending, 4),
    }));
    const QList<DraftStatus> drafts { DraftStatus::Draft, DraftStatus::Failed };
    // The order follows the updated hours 9, 5 and 2, across both statuses together and not one
    // status after the other.
    EXPECT_EQ(fetched(drafts), QStringList({ "new", "failed", "old" })) << "last changed first";
    EXPECT_EQ(fetched({ DraftStatus::Scheduled }), QStringList({ "soon", "late" })) << "to be sent first";
    EXPECT_EQ(fetched({}), QStringList());
    EXPECT_EQ(store.count(drafts), 3);
    EXPECT_EQ(store.count({ DraftStatus::Scheduled }), 2);
    EXPECT_EQ(store.count({ DraftStatus::Unknown }), 0);
}

TEST_F(DraftStoreTest, DatesComeFromTheServiceAndSurviveTheStore)
{
    const Draft fresh;
    EXPECT_EQ(fresh.createdDate, clock.currentDateTime());
    EXPECT_EQ(fresh.updatedDate, clock.currentDateTime());
    EXPECT_FALSE(fresh.scheduledDate);

    // Three spellings of a date: with milliseconds, with an offset, and with whole seconds. The
    // offset is applied, so 09:30 at +01:00 is read as 08:30 UTC.
    const Draft read(jsonObject(R"({"id": "d1", "created": "2024-02-01T08:00:00.000Z",
        "updated": "2024-02-02T09:30:00+01:00", "scheduled": "2024-02-03T10:00:00Z"})"));
    EXPECT_EQ(read.createdDate, utc(2024, 2, 1, 8, 0, 0));
    EXPECT_EQ(read.updatedDate, utc(2024, 2, 2, 8, 30, 0));
    EXPECT_EQ(read.scheduledDate, utc(2024, 2, 3, 10, 0, 0));
    // The fallbacks differ by field: a created date that cannot be parsed becomes the current
    // time, while a scheduled value that is a number leaves the draft without a schedule.
    const Draft unreadable(jsonObject(R"({"id": "d2", "created": "yesterday", "scheduled": 5})"));
    EXPECT_EQ(unreadable.createdDate, clock.currentDateTime());
    EXPECT_FALSE(unreadable.scheduledDate);

    ASSERT_TRUE(Cache::sharedInstance().save(read));
    const std::optional<Draft> stored = Cache::sharedInstance().fetchSingle<Draft>(read.singleQuery());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->createdDate, read.createdDate);
    EXPECT_EQ(stored->updatedDate, read.updatedDate);
    EXPECT_EQ(stored->scheduledDate, read.scheduledDate);
}

TEST_F(DraftStoreTest, ASaveIsStoredAtOnceAndSaysWhatItDid)
{
    // Three reference times: the clock's noon on 5 March, the caller's older stamp of 1 March
    // 09:00, and a stamp one hour ahead of the clock. An ordinary save ends with now, or with
    // ahead plus a millisecond if the stored copy is ahead; a sending save keeps the older stamp.
    const QDateTime now = clock.currentDateTime();
    const QDateTime before = utc(2024, 3, 1, 9, 0, 0);
    const QDateTime ahead = now.addSecs(3600);
    const struct {
        const char *name;
        std::optional<Draft> stored; // before the save
        bool sending;
        QStringList events;
        QString subject; // stored afterwards
        bool needsResolve;
        QDateTime updated;
    } cases[] = {
        { "a first save", std::nullopt, false, { "saveStatus saved d", "created d" }, "New", true, now },
        { "a second save", draft("d", DraftStatus::Draft, 2), false, { "saveStatus saved d", "updated d" }, "New", true,
            now },
        // Stamped by a service clock ahead of ours: the user's save still
        // wins, stamped just after it.
        { "over a copy stamped ahead of this clock",
            [&] {
                // The stored copy says 13:00 while the clock says 12:00. Stamping the save with
                // the clock would make it look older than the copy, so 13:00:00.001 is expected.
                Draft copy = draft("d", DraftStatus::Draft, 2);
                copy.updatedDate = ahead;
                return copy;
            }(),
            false, { "saveStatus saved d", "updated d" }, "New", true, ahead.addMSecs(1) },
        { "sending: no status; the mark and the dates stay", std::nullopt, true, { "created d" }, "New", false,
            before },
        { "sending over a copy changed later: the copy stays",
            [&] {
                // This copy is stamped 09:00:01, one second after the draft being sent. The
                // sending save must neither replace it nor announce anything, which is why the
                // expected subject is "Stored" and the event list is empty.
                Draft later = draft("d", DraftStatus::Draft, 2);
                later.subject = "Stored";
                later.updatedDate = before.addSecs(1);
                return later;
            }(),
            true, {}, "Stored", false, before.addSecs(1) },
    };
    listen();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases use the id "d", so the previous row has to go first. The events are
        // cleared only after this and the preparing save, so that just those of the save under
        // test are compared.
        Cache::sharedInstance().delete_(Query { .entity = Draft::entityName() });
        if (c.stored) {
            ASSERT_TRUE(Cache::sharedInstance().save(*c.stored));
        }
        {
            std::lock_guard lock(eventsMutex);
            events.clear();
        }
        // The same input for every case, with updatedDate and resolveDate both at the older time.
        // A different value found afterwards was therefore set by the store, or belongs to the
        // copy it kept.
        Draft saved = draft("d", DraftStatus::Draft, 1);
        saved.subject = "New";
        saved.updatedDate = before;
        saved.resolveDate = before;
        store.save(saved, c.sending);
        // Read right after save() with no wait, so the events must be published before the call
        // returns. Their order counts too: the save status comes before created or updated.
        EXPECT_EQ(published(), c.events);
        const std::optional<Draft> after = stored("d");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->subject, c.subject);
        EXPECT_EQ(after->needsResolve, c.needsResolve);
        EXPECT_EQ(after->updatedDate, c.updated);
        // Without events the row is still the prepared copy, which never had this resolveDate, so
        // there is nothing to compare. Otherwise a sending save keeps the caller's date and an
        // ordinary one sets it to now.
        if (!c.events.isEmpty()) {
            EXPECT_EQ(after->resolveDate, c.sending ? before : now);
        }
        // The caller's instance is the one changed.
        EXPECT_EQ(saved.needsResolve, c.needsResolve);
    }
}

TEST_F(DraftStoreTest, ASaveCleansTheBodyAndADraftTheServiceHasStopsBeingNew)
{
    // The copy under the same id, not marked as new, is what makes the save below clear isNew.
    ASSERT_TRUE(Cache::sharedInstance().save(draft("known", DraftStatus::Draft, 2)));
    Draft known = draft("known", DraftStatus::Draft, 3);
    known.isNew = true;
    known.calendarInvite = DraftCalendarInvite();
    // Only the close buttons inside the card are to be removed; the card's own div and its text
    // stay.
    known.body = "<p>Hi</p><div class=\"ov-lp\"><div class=\"ov-lp-close-buttons\">x</div>card</div>";
    store.save(known);
    EXPECT_FALSE(known.isNew);
    EXPECT_FALSE(known.calendarInvite) << "its card is not in the body";
    EXPECT_EQ(known.body, "<p>Hi</p><div class=\"ov-lp\">card</div>");
    EXPECT_FALSE(stored("known")->isNew);
    EXPECT_EQ(stored("known")->body, known.body);

    Draft fresh = draft("fresh", DraftStatus::Draft, 3);
    fresh.isNew = true;
    // Saved twice on purpose: the second save finds the row left by the first. That row came from
    // a draft still marked new, so finding it must not end the mark.
    store.save(fresh);
    store.save(fresh);
    EXPECT_TRUE(fresh.isNew) << "not known to the service yet";
}

TEST_F(DraftStoreTest, AThreadsDraftsAndCountsByStatus)
{
    Draft first = draft("first", DraftStatus::Draft, 2);
    first.threadId = "t1";
    Draft second = draft("second", DraftStatus::Failed, 3);
    second.threadId = "t1";
    Draft scheduled = draft("later", DraftStatus::Scheduled, 4, 9);
    scheduled.threadId = "t1";
    Draft elsewhere = draft("elsewhere", DraftStatus::Draft, 5);
    elsewhere.threadId = "t2";
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> { first, second, scheduled, elsewhere }));
    const QList<DraftStatus> open { DraftStatus::Draft, DraftStatus::Failed };

    // Two drafts of the thread match and the single fetch may give either, so the check accepts
    // both ids.
    const std::optional<Draft> one = yielded(store.fetch(QStringLiteral("t1"), open));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->id == "first" || one->id == "second") << one->id.toStdString();
    QStringList both;
    for (const Draft &found : yielded(store.fetchDrafts(QStringLiteral("t1"), open)))
        both << found.id;
    // Sorted because this test does not fix the order in which a thread's drafts arrive.
    both.sort();
    EXPECT_EQ(both, QStringList({ "first", "second" }));
    EXPECT_EQ(ids(yielded(store.fetch(QStringLiteral("t1"), { DraftStatus::Scheduled }))), QStringList { "later" });
    EXPECT_EQ(ids(yielded(store.fetch(QStringLiteral("t3"), open))), QStringList());
    // No status is no match, not any status.
    EXPECT_EQ(ids(yielded(store.fetch(QStringLiteral("t1"), {}))), QStringList());
    EXPECT_TRUE(yielded(store.fetchDrafts(QStringLiteral("t1"), {})).empty());
    EXPECT_EQ(store.count({}), 0);
    // Counting has no thread filter: "first", "second" and "elsewhere" make three, and the
    // scheduled draft is left out.
    EXPECT_EQ(store.count(open), 3);
    EXPECT_EQ(store.count({ DraftStatus::Failed }), 1);

    // Read at the call: every subscriber gets what was stored then.
    const Observable<std::vector<Draft>> listed = store.fetchDrafts(QStringLiteral("t2"), open);
    // Saved after the stream was made but before anyone subscribes. Both subscriptions to the
    // earlier stream must still give one draft, and only a new call sees two.
    Draft added = draft("added", DraftStatus::Draft, 6);
    added.threadId = "t2";
    ASSERT_TRUE(Cache::sharedInstance().save(added));
    EXPECT_EQ(yielded(listed).size(), 1u);
    EXPECT_EQ(yielded(listed).size(), 1u);
    EXPECT_EQ(yielded(store.fetchDrafts(QStringLiteral("t2"), open)).size(), 2u);
}
