// Thread query records in the key-value store (a real SQLite file), and the
// test of whether a thread lies inside the pages of its lists loaded so far.
#include "Mail/Stores/APIQueryStore.h"
#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Thread.h"
#include "User/User.h"

#include "support/Fixtures.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// The pivot of the range tests. A seeded from is usually T, and a thread's date lies an hour
// earlier, exactly on it, or an hour later, which covers both sides of the comparison and its
// boundary.
const QDateTime T = utc(2024, 1, 10, 12, 0, 0);
const QDateTime before = T.addSecs(-3600);
const QDateTime after = T.addSecs(3600);

// Derives a record's key from the entity name and the box parameter, the same way for seeding and
// for checking, so the two cannot disagree about the row they mean.
QString idOfBox(const QString &box)
{
    return APIQuery::idFor(Thread::entityName(), { { "box", box } });
}

class APIQueryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VirtualClock::install(utc(2024, 3, 1, 12, 0, 0));
        configuration = TestCoreConfiguration::configure();
    }
    // The session is shared by the whole process, so a user signed in by one test would otherwise
    // decide which lists exist in the next.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }

    // What the SQLite file holds under key, read by an instance with nothing
    // in memory.
    static std::optional<APIQuery> stored(const QString &key)
    {
        // A second KeyValueStore over the same cache is used because the shared one could answer
        // from memory and hide a value that never reached the file.
        return KeyValueStore(Cache::sharedInstance()).get<APIQuery>(key);
    }
    // Counts rows instead of reading a value, which tells a replaced record from a duplicated one
    // and a placeholder from no row at all.
    static qint64 rows(const QString &key)
    {
        return Cache::sharedInstance().count(
            Query { .entity = "KeyValue", .parameters = QueryParameters { { "key", key } } });
    }

    // Saves through the shared query store, the one the tests then question, so its view and the
    // file start out in agreement.
    static void seedRecord(const QString &box, const QDateTime &from, bool done)
    {
        APIQueryStore::instance().save(APIQuery(idOfBox(box), { { "box", box } }, from, done));
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
};

// A thread of account acc1 with the dates the tests compare.
struct ThreadSpec {
    // A spec that names no box describes an archived thread, so the archive record is consulted
    // even in cases about starred or sent threads.
    Box box = Box::archive;
    std::optional<QString> listId = std::nullopt;
    QDateTime internal = T;
    QDateTime sort = T;
    std::optional<QDateTime> lastSent = std::nullopt;
    std::optional<QDateTime> when = std::nullopt;
    bool starred = false;
    bool sent = false;

    Thread make() const
    {
        // The JSON supplies just the ids; the dates and box are then set directly, which keeps the
        // parser's own defaults out of the comparison.
        Thread thread(jsonObject(R"({"id": "t1", "account": "acc1"})"));
        thread.box = box;
        thread.listId = listId;
        thread.internalDate = internal;
        thread.sortDate = sort;
        thread.lastSent = lastSent;
        thread.when = when;
        // Starred and sent are set on a message, not on the thread, so the thread needs at least
        // this one message for those tests to apply to it.
        Thread::Message message(jsonObject(R"({"id": "m1"})"), thread.accountId, thread.id, std::nullopt);
        message.starred = starred;
        message.sent = sent;
        thread.messages.append(message);
        return thread;
    }
};

} // namespace

TEST_F(APIQueryStoreTest, RecordsRoundTripThroughTheStoreFile)
{
    APIQueryStore &store = APIQueryStore::instance();
    const APIQuery paged(idOfBox("inbox"), { { "box", "inbox" } }, T, true);
    store.save(paged);
    EXPECT_EQ(stored(paged.id), paged);
    EXPECT_EQ(store.fetch(paged.id), paged);

    // The copy keeps its id, so the second save has to replace the row: the count stays at 1 while
    // from moves back an hour and done is cleared.
    APIQuery replaced = paged;
    replaced.from = before;
    replaced.done = false;
    store.save(replaced);
    EXPECT_EQ(rows(paged.id), 1);
    EXPECT_EQ(stored(paged.id), replaced);

    // Without from a record cannot page: nothing, and nothing written.
    const APIQuery unpaged(idOfBox("trash"), { { "box", "trash" } });
    // A record without from can be saved and is found in the file, yet fetch reports it as
    // missing. Presence of a row therefore does not mean that paging has started.
    store.save(unpaged);
    EXPECT_EQ(store.fetch(unpaged.id), std::nullopt);
    EXPECT_EQ(stored(unpaged.id), unpaged);

    // The stored record holds before at this point, while the argument carries T with done set.
    // The result has T and done cleared, so from is taken from the argument and done is not.
    store.enablePagination(paged);
    EXPECT_EQ(stored(paged.id), APIQuery(paged.id, paged.parameters, T, false));
}

TEST_F(APIQueryStoreTest, AMissLeavesAnEmptyPlaceholderAndASecondMissWritesNothing)
{
    APIQueryStore &store = APIQueryStore::instance();
    // No record is seeded for this box, so the first fetch is a true miss and has to write the
    // placeholder itself.
    const QString id = idOfBox("starred");
    EXPECT_EQ(store.fetch(id), std::nullopt);
    EXPECT_EQ(stored(id), APIQuery()); // its own id is empty
    EXPECT_EQ(rows(id), 1);

    // Another writer changes the row behind the shared instance's memory; a
    // second miss must not write its placeholder over it.
    KeyValueStore(Cache::sharedInstance()).save(id, APIQuery("other", {}));
    // The foreign record has no from either, so the answer is still nothing. What matters is the
    // next check, that the row kept the other writer's value.
    EXPECT_EQ(store.fetch(id), std::nullopt);
    EXPECT_EQ(stored(id), APIQuery("other", {}));
}

// An expired record or one holding a string is missing too, and makes way for
// the placeholder.
TEST_F(APIQueryStoreTest, ExpiredAndStringRecordsCountAsMissing)
{
    const QString expired = idOfBox("sent");
    const QString text = idOfBox("spam");
    KeyValueStore &values = KeyValueStore::sharedInstance();
    // The expiry lies one second before the current time of TimeSource, so the record has already
    // lapsed when it is fetched, although it has a from and would otherwise page.
    values.save(
        expired, APIQuery(expired, { { "box", "sent" } }, T, false), TimeSource::instance().currentDateTime() - 1s);
    values.save(text, QStringLiteral("not a record"));

    // Both rows must end as the placeholder, which shows that the unusable value was overwritten
    // and not merely skipped.
    for (const QString &id : { expired, text }) {
        EXPECT_EQ(APIQueryStore::instance().fetch(id), std::nullopt);
        EXPECT_EQ(stored(id), APIQuery());
    }
}

// Each case seeds records ({"box": ...}), asks about one thread and checks the
// answer and which records end up with done cleared. Every seeded from stays.
TEST_F(APIQueryStoreTest, PaginationRangeRules)
{
    // Done defaults to true because a cleared flag can be observed only on a record that had it
    // set.
    struct Seed {
        QString box;
        QDateTime from;
        bool done = true;
    };
    // A date must be strictly later than from, and a failed comparison clears done on the record
    // asked. Read later runs the other way: due before from is in range. The box's record
    // overrides the starred answer: with starred from before, archive from T and an internal date
    // of T, starred passes but archive fails, so the answer is false. For an inbox either record
    // suffices, though both are asked. A read later thread without a due date keeps the earlier
    // answer, and its record is reopened only if that answer is false.
    const struct {
        const char *name;
        std::vector<Seed> seeds;
        ThreadSpec thread;
        bool inRange;
        // Boxes whose record has done cleared; every other seeded record
        // keeps done.
        std::vector<QString> reopened;
    } cases[] = {
        { "starred, later than from", { { "starred", T } }, { .internal = after, .starred = true }, true, {} },
        { "starred, equal to from", { { "starred", T } }, { .internal = T, .starred = true }, false, { "starred" } },
        { "starred, earlier than from", { { "starred", T, false } }, { .internal = before, .starred = true }, false,
            {} },
        { "not starred: the starred record is not asked", { { "starred", T } }, { .internal = before }, false, {} },
        { "sent, by last sent", { { "sent", T } }, { .internal = before, .lastSent = after, .sent = true }, true, {} },
        { "follow-up alone", { { "followUp", T } }, { .lastSent = after, .sent = true }, true, {} },
        { "sent without last sent", { { "sent", before }, { "followUp", before } }, { .sent = true }, false, {} },
        { "sent test runs after the starred one passed", { { "starred", T }, { "sent", T } },
            { .internal = after, .lastSent = before, .starred = true, .sent = true }, true, { "sent" } },
        { "inbox replaces the starred answer", { { "starred", T }, { "inbox-acc1", T }, { "inbox", T } },
            { .box = Box::inbox, .internal = after, .sort = before, .starred = true }, false,
            { "inbox-acc1", "inbox" } },
        { "inbox of the account in range, of all accounts not", { { "inbox-acc1", T }, { "inbox", after } },
            { .box = Box::inbox, .sort = after }, true, { "inbox" } },
        { "inbox of all accounts", { { "inbox", T } }, { .box = Box::inbox, .sort = after }, true, {} },
        { "inbox of the account, later", { { "inbox-acc1", T } }, { .box = Box::inbox, .sort = after }, true, {} },
        { "archived starred thread, no archive record", { { "starred", T } }, { .internal = after, .starred = true },
            true, {} },
        { "archived starred thread, archive record not passed", { { "starred", before }, { "archive", T } },
            { .internal = T, .starred = true }, false, { "archive" } },
        { "archive record decides alone", { { "starred", after }, { "archive", before } },
            { .internal = T, .starred = true }, true, { "starred" } },
        { "trash by internal date, not sort date", { { "trash", T } },
            { .box = Box::trash, .internal = before, .sort = after }, false, { "trash" } },
        { "spam", { { "spam", T } }, { .box = Box::spam, .internal = after }, true, {} },
        { "a list", { { "list-L1", T } }, { .box = Box::list, .listId = "L1", .internal = after }, true, {} },
        { "a list the user no longer has reads the archive", { { "list-L9", before }, { "archive", after } },
            { .box = Box::list, .listId = "L9", .internal = T }, false, { "archive" } },
        { "read later, due before from", { { "later", T } }, { .box = Box::later, .when = before }, true, {} },
        { "read later, due at from", { { "later", T } }, { .box = Box::later, .when = T }, false, { "later" } },
        { "read later, due after from", { { "later", T } },
            { .box = Box::later, .internal = after, .sort = after, .when = after }, false, { "later" } },
        { "read later without when keeps the starred answer", { { "starred", T }, { "later", T } },
            { .box = Box::later, .internal = after, .starred = true }, true, {} },
        { "read later without when, nothing else in range", { { "later", T } },
            { .box = Box::later, .internal = after }, false, { "later" } },
    };

    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clearing the shared store keeps records and placeholders of the previous case from
        // deciding this one.
        KeyValueStore::sharedInstance().clear();
        // The user owns list L1 and no other, which is what makes the L9 case fall back to the
        // archive record.
        Session::instance().setCurrentUser(
            std::make_shared<User>(jsonObject(R"({"id": "u1", "lists": [{"id": "L1", "name": "Work"}]})")));
        for (const Seed &seed : entry.seeds)
            seedRecord(seed.box, seed.from, seed.done);

        // The call both answers and writes: records that fail are reopened as a side effect, so it
        // is made once and the records are inspected afterwards.
        EXPECT_EQ(APIQueryStore::instance().inPaginationRange(entry.thread.make()), entry.inRange);

        for (const Seed &seed : entry.seeds) {
            SCOPED_TRACE(seed.box.toStdString());
            // Read from the file, so reopening counts only if it was saved.
            const std::optional<APIQuery> record = stored(idOfBox(seed.box));
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->from, seed.from);
            const bool reopened
                = std::find(entry.reopened.begin(), entry.reopened.end(), seed.box) != entry.reopened.end();
            // A record seeded with done already false stays false whether or not it was asked, so
            // the row with such a seed lists nothing as reopened.
            EXPECT_EQ(record->done, seed.done && !reopened);
        }
    }
}

TEST_F(APIQueryStoreTest, ASentThreadWithoutLastSentStillReadsBothRecords)
{
    // With no last sent date there is nothing to compare, and the answer is false. The
    // placeholders checked next are the trace of two missed fetches, so the missing date does not
    // cut the lookups short.
    EXPECT_FALSE(APIQueryStore::instance().sentPaginationRange(ThreadSpec { .sent = true }.make()));
    EXPECT_EQ(stored(idOfBox("sent")), APIQuery());
    EXPECT_EQ(stored(idOfBox("followUp")), APIQuery());
}

namespace {

// Keeps its records in memory: replacing fetch and save moves every
// operation's storage.
class MemoryQueryStore final : public APIQueryStore {
public:
    std::optional<APIQuery> fetch(const QString &id) override
    {
        // Counted before the lookup, so misses are included and the total shows how many records a
        // test asks for.
        ++fetches;
        const auto found = records.find(id);
        // Treats a record without from as missing, as the SQLite-backed store does, but writes no
        // placeholder on a miss.
        if (found == records.end() || !found->second.from)
            return std::nullopt;
        return found->second;
    }
    // Replaces by id, so a record saved with done cleared takes the place of the seeded one.
    void save(const APIQuery &query) override { records[query.id] = query; }

    std::map<QString, APIQuery> records;
    int fetches = 0;
};

} // namespace

TEST_F(APIQueryStoreTest, ADerivedStoreReplacesTheStorageOfEveryTest)
{
    MemoryQueryStore store;
    const QString starred = idOfBox("starred");
    store.records[starred] = APIQuery(starred, { { "box", "starred" } }, T, true);

    // The starred record has from T and the thread's internal date is an hour earlier, so the test
    // fails and reopens the record through the overridden save.
    EXPECT_FALSE(store.inPaginationRange(ThreadSpec { .internal = before, .starred = true, .sent = true }.make()));
    EXPECT_EQ(store.records[starred], APIQuery(starred, { { "box", "starred" } }, T, false));
    // Sent without a last sent date still costs two fetches, and the default archive box adds the
    // last one after starred.
    EXPECT_EQ(store.fetches, 4); // starred, sent, follow-up, archive
    // The inherited storage would have left placeholders for the three misses, so zero rows proves
    // that neither reading nor saving went past the overrides.
    for (const char *box : { "starred", "sent", "followUp", "archive" })
        EXPECT_EQ(rows(idOfBox(box)), 0) << box;
}
