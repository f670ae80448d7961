// Reads and writes of Cache on a real store file in the test's private home.
#include "StoreTestSupport.h"

#include "support/LogCapture.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QCborValue>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class CacheTest : public ::testing::Test {
protected:
    // Each test starts from empty tables, which is what allows exact counts and complete id lists
    // in the expectations.
    void SetUp() override { clearTestTables(); }

    Cache &cache = Cache::sharedInstance();

    // Counts rows by key and not by distinct id, so duplicates under one id show up as 2 or more.
    qint64 rowsOf(const QString &id)
    {
        return cache.count(Query { .entity = Note::entityName(), .parameters = QueryParameters { { "id", id } } });
    }

    // The id is the key of a Note, so callers that only want to address a row pass an empty title.
    Note titled(const QString &id, const QString &title, qint64 rank = 0)
    {
        Note note = Note::make(id, rank);
        note.title = title;
        return note;
    }
};

TEST_F(CacheTest, SaveReplacesEveryRowOfItsSingleQuery)
{
    // True means that no row was stored under the key before. False covers both a replacement and
    // a failure; the failure tests tell the two apart by the log.
    EXPECT_TRUE(cache.save(titled("a", "first")));
    EXPECT_TRUE(cache.save(titled("b", "other")));
    EXPECT_EQ(rowsOf("a"), 1);

    EXPECT_FALSE(cache.save(titled("a", "second"))); // an update, not a failure
    EXPECT_EQ(rowsOf("a"), 1);
    EXPECT_EQ(cache.fetchSingle<Note>(titled("a", "").singleQuery())->title, "second");

    // Rows that piled up under one key collapse into the one saved.
    cache.saveBatch(std::vector<Note> { titled("a", "dup 1"), titled("a", "dup 2") }, true);
    // One row was already there and the batch added two without deleting first, so three rows now
    // share the key.
    ASSERT_EQ(rowsOf("a"), 3);
    EXPECT_FALSE(cache.save(titled("a", "third")));
    EXPECT_EQ(rowsOf("a"), 1);
    EXPECT_EQ(cache.fetchSingle<Note>(titled("a", "").singleQuery())->title, "third");
    // The other key must come through all these replacements unchanged.
    EXPECT_EQ(cache.fetchSingle<Note>(titled("b", "").singleQuery())->title, "other");
}

TEST_F(CacheTest, SaveReplacesOnlyTheRowMatchingEveryKey)
{
    // A Mark is identified by thread and message together. The second and third marks each share
    // one half of the first one's key, so matching on either half alone would remove too much.
    EXPECT_TRUE(cache.save(Mark("t1", "m1", "one")));
    EXPECT_TRUE(cache.save(Mark("t1", "m2", "two")));
    EXPECT_TRUE(cache.save(Mark("t2", "m1", "three")));
    EXPECT_FALSE(cache.save(Mark("t1", "m1", "one again")));

    // Sorting by label fixes the order for the comparison: "one again", "three", "two".
    const auto all
        = cache.fetchAll<Mark>(Query { .entity = Mark::entityName(), .sort = QuerySort::ascending("label") });
    QStringList labels;
    for (const Mark &mark : all)
        labels << mark.threadId + "/" + mark.messageId + "=" + mark.label;
    EXPECT_EQ(labels, QStringList({ "t1/m1=one again", "t2/m1=three", "t1/m2=two" }));
}

struct BatchCase {
    // Also becomes part of the test's name, so it has to be unique within the suite and made of
    // characters googletest accepts there.
    const char *name;
    QStringList stored; // ids stored before, one row each, titled "old"
    QStringList batch; // ids in the batch, titled "new"
    // When true, the batch is added beside the stored rows; when false, the rows stored under the
    // batch's keys are deleted first.
    bool skipDelete;
    QMap<QString, QStringList> expected; // id -> titles stored after, in storage order
};

// googletest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const BatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheBatchTest : public CacheTest, public ::testing::WithParamInterface<BatchCase> { };

TEST_P(CacheBatchTest, SaveBatchDeletesFirstUnlessSkipped)
{
    const BatchCase &c = GetParam();
    std::vector<Note> before;
    for (const QString &id : c.stored)
        before.push_back(titled(id, "old"));
    // Skips the deletion so that an id listed several times really is stored several times, as
    // "PiledUpRowsCollapse" needs.
    cache.saveBatch(before, true);

    std::vector<Note> batch;
    for (const QString &id : c.batch)
        batch.push_back(titled(id, "new"));
    cache.saveBatch(batch, c.skipDelete);

    // Titles are collected per id in the order they are read, so a kept row's "old" comes before
    // the "new" added after it.
    QMap<QString, QStringList> actual;
    for (const Note &note : cache.fetchAll<Note>(Query { .entity = Note::entityName() }))
        actual[note.id] << note.title;
    EXPECT_EQ(actual, c.expected);
}

// Deletion covers the stored rows of all keys before the first insertion. With "a" stored and a
// batch of two models "a", the old row goes and both new ones stay; deleting before each insertion
// would leave only the last.
INSTANTIATE_TEST_SUITE_P(Batches, CacheBatchTest,
    ::testing::Values(BatchCase { "ReplacesStoredAndAddsNew", { "a", "c" }, { "a", "b" }, false,
                          { { "a", { "new" } }, { "b", { "new" } }, { "c", { "old" } } } },
        BatchCase { "SkipDeleteKeepsStoredRows", { "a" }, { "a", "b" }, true,
            { { "a", { "old", "new" } }, { "b", { "new" } } } },
        BatchCase {
            "TwoModelsUnderOneKeyAreBothInserted", { "a" }, { "a", "a" }, false, { { "a", { "new", "new" } } } },
        BatchCase { "PiledUpRowsCollapse", { "a", "a", "a" }, { "a" }, false, { { "a", { "new" } } } },
        BatchCase { "EmptyBatchChangesNothing", { "a" }, {}, false, { { "a", { "old" } } } },
        BatchCase { "IntoAnEmptyStoreEveryModelIsInserted", {}, { "a", "b", "a" }, false,
            { { "a", { "new", "new" } }, { "b", { "new" } } } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CacheTest, DeleteBatchRemovesEveryRowOfEachModel)
{
    cache.saveBatch(std::vector<Note> { titled("a", "1"), titled("a", "2"), titled("b", "3"), titled("c", "4") }, true);
    // Models are matched by key, so the empty titles do not matter. Both rows of "a" go, and a key
    // without any row does not stop the others.
    cache.deleteBatch(std::vector<Note> { titled("a", ""), titled("b", ""), titled("never stored", "") });
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "c" }));
}

TEST_F(CacheTest, DeleteHonoursConditionOrderAndLimit)
{
    std::vector<Note> notes;
    // Gives n1, n3 and n5 the folder "odd" and n2, n4 and n6 the folder "even".
    for (int rank = 1; rank <= 6; ++rank)
        notes.push_back(Note::make(QString("n%1").arg(rank), rank, rank % 2 ? "odd" : "even"));
    cache.saveBatch(notes);

    // The limit applies after condition and order: of n5, n3 and n1 the first two are deleted and
    // n1 stays.
    EXPECT_TRUE(cache.delete_(Query { .entity = Note::entityName(),
        .predicate = Predicate::format("folder == %@", { "odd" }),
        .sort = QuerySort::descending("rank"),
        .limit = 2 }));
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .sort = QuerySort::ascending("rank") }),
        QStringList({ "n1", "n2", "n4", "n6" }));

    // Matching no row still counts as success; false is kept for a deletion that failed.
    EXPECT_TRUE(
        cache.delete_(Query { .entity = Note::entityName(), .parameters = QueryParameters { { "id", "missing" } } }));
    EXPECT_TRUE(
        cache.delete_(Query { .entity = Note::entityName(), .parameters = QueryParameters { { "folder", "even" } } }));
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "n1" }));
}

// An absent sort reads in the order the rows were stored, and an absent limit reads them all.
struct ReadCase {
    const char *name;
    std::optional<QuerySort> sort;
    std::optional<qint64> limit;
    QStringList expected;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheReadTest : public CacheTest, public ::testing::WithParamInterface<ReadCase> { };

// Ranks 3, 1, 2, 1 stored in this order: the two rank-1 rows tie.
TEST_P(CacheReadTest, FetchAllAndCountFollowSortAndLimit)
{
    const ReadCase &c = GetParam();
    cache.saveBatch(
        std::vector<Note> { Note::make("w", 3), Note::make("x", 1), Note::make("y", 2), Note::make("z", 1) });

    const Query query { .entity = Note::entityName(), .sort = c.sort, .limit = c.limit };
    EXPECT_EQ(noteIds(query), c.expected);
    // The count respects the limit: four rows with a limit of 2 count as 2, not 4.
    EXPECT_EQ(cache.count(query), c.expected.size());
    // The single read takes the first row of the same order, whatever the limit allows beyond it.
    const std::optional<Note> first = cache.fetchSingle<Note>(query);
    ASSERT_TRUE(first.has_value() || c.expected.isEmpty());
    if (first) {
        EXPECT_EQ(first->id, c.expected.front());
    }
}

// Ties follow the direction of the sort. Ascending, the two rows of rank 1 come as x, z in the
// order stored; descending, they come as z, x, so the whole result is the exact reverse.
INSTANTIATE_TEST_SUITE_P(Reads, CacheReadTest,
    ::testing::Values(ReadCase { "StoreOrder", std::nullopt, std::nullopt, { "w", "x", "y", "z" } },
        ReadCase { "LimitZeroMeansNoLimit", std::nullopt, 0, { "w", "x", "y", "z" } },
        ReadCase { "Limit", std::nullopt, 2, { "w", "x" } },
        ReadCase { "LimitAboveRowCount", std::nullopt, 10, { "w", "x", "y", "z" } },
        ReadCase { "AscendingTiesKeepStoreOrder", QuerySort::ascending("rank"), std::nullopt, { "x", "z", "y", "w" } },
        ReadCase { "DescendingTiesNewestFirst", QuerySort::descending("rank"), std::nullopt, { "w", "y", "z", "x" } },
        ReadCase { "NewestByDateWithLimit", QuerySort::descending("created"), 2, { "w", "y" } },
        ReadCase { "SortByText", QuerySort::descending("id"), 3, { "z", "y", "x" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CacheTest, NothingMatchingIsNoFailure)
{
    // A failed read looks just like an empty result to the caller, so the empty log is what shows
    // that nothing went wrong here.
    LogCapture capture;
    const Query query { .entity = Note::entityName(), .parameters = QueryParameters { { "id", "nothing" } } };
    EXPECT_FALSE(cache.fetchSingle<Note>(query).has_value());
    EXPECT_TRUE(cache.fetchAll<Note>(query).empty());
    EXPECT_EQ(cache.count(query), 0);
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(CacheTest, ParametersAreAndedAndAPredicateOverridesThem)
{
    cache.saveBatch(
        std::vector<Note> { Note::make("a", 1, "inbox"), Note::make("b", 2, "inbox"), Note::make("c", 1, "archive") });
    const QString entity = Note::entityName();

    // Both conditions must hold: "b" has the right folder but rank 2, and "c" has rank 1 but the
    // wrong folder. The rank is given as text and still compared with the integer attribute.
    EXPECT_EQ(
        noteIds(Query { .entity = entity, .parameters = QueryParameters { { "folder", "inbox" }, { "rank", "1" } } }),
        QStringList({ "a" }));
    // An empty set of parameters puts no condition on the rows, so it matches everything.
    EXPECT_EQ(noteIds(Query { .entity = entity, .parameters = QueryParameters {} }), QStringList({ "a", "b", "c" }));
    // If the two were combined, no row could be in both folders and the result would be empty;
    // getting "c" shows that the parameters are ignored.
    EXPECT_EQ(noteIds(Query { .entity = entity,
                  .parameters = QueryParameters { { "folder", "inbox" } },
                  .predicate = Predicate::format("folder == %@", { "archive" }) }),
        QStringList({ "c" }));
}

TEST_F(CacheTest, ValuesReadBackAsWritten)
{
    Note note = Note::make("round-trip");
    // Mixes quotes, a backslash, the LIKE wildcards and a character outside the basic plane, so
    // faulty escaping or encoding would change the text.
    note.title = QString::fromUtf8("Zoë “quoted” 'single' \\ % _ 😀");
    // The largest 64-bit integer has no exact double, so a detour through floating point would be
    // noticed.
    note.rank = std::numeric_limits<qint64>::max();
    // The lowest value a 16-bit integer can hold; the test of values that do not fit covers the
    // other side of the range.
    note.priority = -32768;
    note.score = 0.1;
    note.pinned = true;
    note.created = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 987), QTimeZone(3600 * 5));
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // end.
    note.attachment = QByteArray("a\0b\xff", 4);
    note.remark = QString(""); // empty, not absent
    const QDateTime when(QDate(2020, 2, 29), QTime(8, 30, 0, 250), Qt::UTC);
    // "whole" could slip into an integer and "text" looks like a date. Both are here to show that
    // kinds are stored and not guessed from the value.
    note.extra = QVariantMap { { "when", when }, { "count", 3 }, { "ratio", 2.5 }, { "whole", 4.0 }, { "flag", true },
        { "text", "2020-02-29T08:30:00Z" }, { "list", QVariantList { 1, "a", false } } };
    ASSERT_TRUE(cache.save(note));

    const std::optional<Note> read = cache.fetchSingle<Note>(note.singleQuery());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, note.title);
    EXPECT_EQ(read->rank, note.rank);
    EXPECT_EQ(read->priority, -32768);
    EXPECT_EQ(read->score, 0.1);
    EXPECT_TRUE(read->pinned);
    EXPECT_EQ(read->created, note.created);
    EXPECT_EQ(read->created.toMSecsSinceEpoch(), note.created.toMSecsSinceEpoch());
    // An optional left unset reads back as absent, not as some default date.
    EXPECT_FALSE(read->due.has_value());
    EXPECT_EQ(read->attachment, note.attachment);
    ASSERT_TRUE(read->remark.has_value());
    EXPECT_EQ(*read->remark, "");

    // Dates, integers, fractions, Booleans and texts inside a transformable
    // keep their kinds.
    const QVariantMap extra = read->extra.toMap();
    EXPECT_EQ(extra.value("when").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(extra.value("when").toDateTime(), when);
    // The count went in as an int and comes back as a 64-bit integer: integers keep their kind but
    // not their width.
    EXPECT_EQ(extra.value("count").typeId(), QMetaType::LongLong);
    EXPECT_EQ(extra.value("ratio").typeId(), QMetaType::Double);
    EXPECT_EQ(extra.value("whole").typeId(), QMetaType::Double);
    EXPECT_EQ(extra.value("flag").typeId(), QMetaType::Bool);
    EXPECT_EQ(extra.value("text").typeId(), QMetaType::QString);
    EXPECT_EQ(extra.value("list").toList(), (QVariantList { qlonglong(1), "a", false }));

    // The documented forms on disk.
    RawDatabase raw(storePath());
    EXPECT_EQ(
        raw.scalar("SELECT created FROM Note WHERE id = 'round-trip'").toLongLong(), note.created.toMSecsSinceEpoch());
    // The five type names are joined without separators: integer for the date and the Boolean,
    // real for the score, null for the unset date and blob for the transformable.
    EXPECT_EQ(raw.scalar("SELECT typeof(created) || typeof(pinned) || typeof(score) || typeof(due) || typeof(extra) "
                         "FROM Note WHERE id = 'round-trip'")
                  .toString(),
        "integerintegerrealnullblob");
    EXPECT_EQ(raw.scalar("SELECT pinned FROM Note WHERE id = 'round-trip'").toLongLong(), 1);
    // The transformable is stored as CBOR, and a date in it is marked as one. That mark is what
    // lets "when" return as a date while the similar text stays text.
    EXPECT_EQ(QCborValue::fromCbor(raw.scalar("SELECT extra FROM Note WHERE id = 'round-trip'").toByteArray())
                  .toMap()
                  .value(QStringLiteral("when"))
                  .isDateTime(),
        true);
}

TEST_F(CacheTest, ReadValuesAreDetachedFromTheStore)
{
    ASSERT_TRUE(cache.save(titled("a", "stored")));
    std::optional<Note> first = cache.fetchSingle<Note>(titled("a", "").singleQuery());
    const std::optional<Note> second = cache.fetchSingle<Note>(titled("a", "").singleQuery());
    ASSERT_TRUE(first && second);
    // Changes only the value in memory. Neither the copy read earlier nor a new read may see it.
    first->title = "changed in memory";
    EXPECT_EQ(second->title, "stored");
    EXPECT_EQ(cache.fetchSingle<Note>(titled("a", "").singleQuery())->title, "stored");
}

TEST_F(CacheTest, AValueThatDoesNotFitFailsTheWholeWrite)
{
    ASSERT_TRUE(cache.save(titled("a", "old")));
    Note tooBig = titled("b", "new");
    tooBig.priority = 40000; // beyond a 16-bit integer

    {
        ExpectLog expected("orvanta.system", "could not save entity Note");
        // False alone could also mean an update, so the expected log line is what identifies this
        // as a failure.
        EXPECT_FALSE(cache.save(tooBig));
    }
    {
        ExpectLog expected("orvanta.system", "could not save entities - saveBatchNew");
        // The first model would fit by itself. It shares the fate of the second because a batch is
        // written as a whole or not at all.
        cache.saveBatch(std::vector<Note> { titled("a", "replaced"), tooBig });
    }
    // Neither the batch's deletion of "a" nor any insertion reached the store.
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "a" }));
    EXPECT_EQ(cache.fetchSingle<Note>(titled("a", "").singleQuery())->title, "old");
}

TEST_F(CacheTest, FailedSavesAndDeletesLeaveTheStoreAsItWas)
{
    cache.saveBatch(std::vector<Note> { titled("a", "old"), titled("b", "keep") });
    {
        RawDatabase raw(storePath());
        // The triggers are part of the store file, so they also act on Cache's own connection. One
        // refuses to insert the title "boom", the other to delete the title "keep".
        ASSERT_TRUE(raw.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON Note WHEN NEW.title = 'boom' "
                             "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END;"
                             "CREATE TRIGGER refuse_delete BEFORE DELETE ON Note WHEN OLD.title = 'keep' "
                             "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END;"))
            << raw.lastError().toStdString();
    }

    {
        ExpectLog expected("orvanta.system", "could not save entity Note");
        // Saving replaces the stored row, and the new one is refused. The old row is still there
        // afterwards only because its removal is undone together with the failed insertion.
        EXPECT_FALSE(cache.save(titled("a", "boom")));
    }
    EXPECT_EQ(cache.fetchSingle<Note>(titled("a", "").singleQuery())->title, "old");

    {
        ExpectLog expected("orvanta.system", "refused by trigger");
        // Row "a" could be deleted by itself, but the refusal for "b" fails the whole call, so
        // both rows remain.
        EXPECT_FALSE(cache.delete_(Query { .entity = Note::entityName() }));
    }
    {
        ExpectLog expected("orvanta.system", "could not save entities - saveBatchNew");
        cache.deleteBatch(std::vector<Note> { titled("a", ""), titled("b", "") });
    }
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "a", "b" }));

    RawDatabase raw(storePath());
    // The triggers would otherwise stay in the store file and refuse rows in later tests that use
    // it.
    ASSERT_TRUE(raw.exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_delete;"));
}

TEST_F(CacheTest, StoreErrorsDuringReadsAreLoggedAndLookLikeNothingFound)
{
    ASSERT_TRUE(cache.save(titled("a", "stored")));
    RawDatabase raw(storePath());
    // With the table renamed, every read of Note meets an error from the store while the row
    // itself stays intact.
    ASSERT_TRUE(raw.exec("ALTER TABLE Note RENAME TO NoteAway")) << raw.lastError().toStdString();
    const Query query { .entity = Note::entityName() };
    {
        ExpectLog expected("orvanta.system", "Error: ");
        EXPECT_TRUE(cache.fetchAll<Note>(query).empty());
        EXPECT_FALSE(cache.fetchSingle<Note>(query).has_value());
        // One record for each of the two failed reads; the empty results alone would not show that
        // anything had failed.
        EXPECT_EQ(expected.matched(), 2);
    }
    {
        ExpectLog expected("orvanta.system", "could not fetch count for entity Note");
        EXPECT_EQ(cache.count(query), 0);
    }
    ASSERT_TRUE(raw.exec("ALTER TABLE NoteAway RENAME TO Note")) << raw.lastError().toStdString();
    // The row is found again without any reset, so the earlier errors left nothing behind in
    // Cache.
    EXPECT_EQ(cache.count(query), 1);
}

// Replacing deletes many rows per statement: every model of a batch longer
// than one statement's share still loses exactly its own old rows.
TEST_F(CacheTest, LongBatchesReplaceAndDeleteExactlyTheirOwnRows)
{
    QStringList ids;
    for (int i = 0; i < 700; ++i)
        ids << QString("n%1").arg(i);
    // Ids that would break a statement built by pasting text: a quote, a percent sign, letters
    // beyond ASCII and a piece of SQL.
    ids << "it's 100%"
        << "\u00fcn\u00efc\u00f6d\u00e9"
        << ""
        << "a\" OR 1=1 --";
    std::vector<Note> stored;
    for (const QString &id : ids)
        stored.push_back(titled(id, "old"));
    // Gives n5 two old rows, so the replacement has to delete by key and not just one row per
    // model.
    stored.push_back(titled("n5", "old twice")); // piled up under one key
    stored.push_back(titled("keep", "old"));
    cache.saveBatch(stored, true);

    // Everything but n600..n699 and "keep" comes again.
    std::vector<Note> batch;
    QStringList replaced;
    for (const QString &id : ids) {
        // Of the 704 ids this skips n600 to n699, so 604 models come again. The special ids do not
        // start with a plain "n" and are kept in the batch.
        if (id.startsWith('n') && id.mid(1).toInt() >= 600)
            continue;
        batch.push_back(titled(id, "new"));
        replaced << id;
    }
    ASSERT_TRUE(cache.saveBatch(batch));

    QMap<QString, QStringList> titles;
    for (const Note &note : cache.fetchAll<Note>(Query { .entity = Note::entityName() }))
        titles[note.id] << note.title;
    // "keep" is not part of ids, which accounts for the one extra key: 705 in all.
    EXPECT_EQ(titles.size(), ids.size() + 1);
    // A list of exactly one "new" also proves that no old row was left, including the second one
    // of n5.
    for (const QString &id : replaced)
        EXPECT_EQ(titles.value(id), QStringList({ "new" })) << id.toStdString();
    for (int i = 600; i < 700; ++i)
        EXPECT_EQ(titles.value(QString("n%1").arg(i)), QStringList({ "old" })) << i;
    EXPECT_EQ(titles.value("keep"), QStringList({ "old" }));

    // Deleting a long batch removes its rows and only those.
    std::vector<Note> gone;
    for (const QString &id : replaced)
        gone.push_back(titled(id, ""));
    cache.deleteBatch(gone);
    QStringList left = noteIds(Query { .entity = Note::entityName() });
    // Rows come back in the order stored, while the expected names are built in another order, so
    // both lists are sorted as text before they are compared.
    left.sort();
    QStringList expected { "keep" };
    for (int i = 600; i < 700; ++i)
        expected << QString("n%1").arg(i);
    expected.sort();
    EXPECT_EQ(left, expected);
}

// Many values of one key deleted at once behave as each deleted alone: a
// value that does not fit the key is refused and reported, the others go.
TEST_F(CacheTest, DeletingByManyValuesOfOneKeyRefusesOnlyTheValuesThatDoNotFit)
{
    std::vector<Note> notes;
    for (int rank = 1; rank <= 4; ++rank)
        notes.push_back(Note::make(QString("n%1").arg(rank), rank));
    cache.saveBatch(notes);

    ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
    auto &context = *std::get<std::unique_ptr<ManagedObjectContext>>(created);
    qint64 deleted = 0;
    // Ranks 1 and 3 each delete a row, "one" is no integer and is refused, and 9 fits but matches
    // nothing. That makes two deletions and one error from the same call.
    const std::optional<StoreError> error
        = context.deleteMatchingAny(Note::entityName(), "rank", { "1", "one", "3", "9" }, &deleted);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->description.contains("does not fit")) << error->description.toStdString();
    EXPECT_EQ(deleted, 2);
    // The reported error does not spoil the context: the deletions that did work are still pending
    // and are written by this save.
    EXPECT_FALSE(context.save());
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .sort = QuerySort::ascending("rank") }),
        QStringList({ "n2", "n4" }));

    // An unknown key is reported as the single deletion reports it.
    ContextOrError again = CoreDataStackManager::sharedManager().createPrivateQueueContext();
    auto &other = *std::get<std::unique_ptr<ManagedObjectContext>>(again);
    const std::optional<StoreError> unknown
        = other.deleteMatchingAny(Note::entityName(), "colour", { "red", "blue" }, &deleted);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->description.contains("has no attribute \"colour\"")) << unknown->description.toStdString();
    // The variable still held 2 from the call above, so 0 shows that the count is set even when
    // the call is refused.
    EXPECT_EQ(deleted, 0);
}

// A query by parameters deletes as the same condition reads, whatever the
// kind of its attributes; one the store cannot compare is refused.
TEST_F(CacheTest, DeleteByParametersComparesAsTheReadDoes)
{
    // The ranks alternate 1, 0, 1, 0, so the condition on rank 0 picks n2 and n4.
    std::vector<Note> notes;
    for (int rank = 1; rank <= 4; ++rank)
        notes.push_back(Note::make(QString("n%1").arg(rank), rank % 2, "inbox"));
    notes[0].extra = QVariantMap { { "k", 1 } };
    cache.saveBatch(notes);
    const QString entity = Note::entityName();

    // The same query object serves the read and the deletion, so the rows listed first are exactly
    // the ones that must disappear.
    const Query byRank { .entity = entity, .parameters = QueryParameters { { "folder", "inbox" }, { "rank", "0" } } };
    ASSERT_EQ(noteIds(byRank), QStringList({ "n2", "n4" }));
    EXPECT_TRUE(cache.delete_(byRank));
    EXPECT_EQ(noteIds(Query { .entity = entity }), QStringList({ "n1", "n3" }));

    // Three conditions that cannot be compared: a transformable with a text, an integer with a
    // word, and an attribute the entity lacks. Each has to fail the call, not match nothing in
    // silence or match everything.
    for (const auto &[parameters, message] : std::vector<std::pair<QueryParameters, const char *>> {
             { { { "extra", "x" } }, "can only be compared with NULL" }, { { { "rank", "one" } }, "does not fit" },
             { { { "colour", "red" } }, "has no attribute \"colour\"" } }) {
        ExpectLog expected("orvanta.system", message);
        EXPECT_FALSE(cache.delete_(Query { .entity = entity, .parameters = parameters })) << message;
    }
    EXPECT_EQ(noteIds(Query { .entity = entity }), QStringList({ "n1", "n3" }));
}

// The expected number of rows keeps a case from passing merely because the whole-row read and the
// column read both found nothing.
struct ColumnCase {
    const char *name;
    Query query;
    std::size_t rows;
};

void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheColumnTest : public CacheTest, public ::testing::WithParamInterface<ColumnCase> { };

// A column read gives what the whole rows give, row by row in the same order.
TEST_P(CacheColumnTest, ColumnsMatchTheWholeRows)
{
    std::vector<Note> notes;
    for (int rank = 1; rank <= 6; ++rank) {
        // The ranks run 1, 2, 0, 1, 2, 0 and so contain ties, which lets the sorted case compare
        // the order of equal rows as well.
        Note note = Note::make(QString("n%1").arg(rank), rank % 3, rank % 2 ? "odd" : "even");
        note.created = QDateTime(QDate(2024, 3, rank), QTime(9, rank), Qt::UTC);
        if (rank % 2)
            note.due = note.created.addDays(1);
        // Row n4 has no value here and the even rows have no due date, so gaps appear in the
        // middle of a column and would shift later values if they were dropped.
        note.extra = rank == 4 ? QVariant() : QVariant(QVariantMap { { "rank", rank }, { "when", note.created } });
        notes.push_back(note);
    }
    cache.saveBatch(notes);

    const Query &query = GetParam().query;
    const std::vector<Note> rows = cache.fetchAll<Note>(query);
    ASSERT_EQ(rows.size(), GetParam().rows);
    LogCapture capture;
    // The result has one list per requested name, in the order of the names, which is what the
    // fixed indexes 0 to 4 below rely on.
    const std::vector<QVariantList> columns = cache.fetchColumns(query, { "id", "rank", "due", "extra", "created" });
    EXPECT_TRUE(capture.records().empty());
    ASSERT_EQ(columns.size(), 5u);
    for (const QVariantList &column : columns)
        ASSERT_EQ(column.size(), qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Note &row = rows[i];
        EXPECT_EQ(columns[0][qsizetype(i)], QVariant(row.id));
        EXPECT_EQ(columns[1][qsizetype(i)].toLongLong(), row.rank);
        // An absent value is an invalid QVariant in its place in the column, not a missing
        // element.
        EXPECT_EQ(columns[2][qsizetype(i)].isValid(), row.due.has_value()) << row.id.toStdString();
        if (row.due) {
            EXPECT_EQ(columns[2][qsizetype(i)].toDateTime(), *row.due);
        }
        EXPECT_EQ(columns[3][qsizetype(i)], row.extra) << row.id.toStdString();
        EXPECT_EQ(columns[4][qsizetype(i)].toDateTime(), row.created);
    }
}

// "BoundValues" looks at n1, n3 and n5 with ranks 1, 0 and 2, and rank >= 1 leaves two. "IdsIn"
// asks for three ids, of which "x" does not exist, so it also finds two.
INSTANTIATE_TEST_SUITE_P(Reads, CacheColumnTest,
    ::testing::Values(ColumnCase { "EveryRow", Query { .entity = "Note" }, 6 },
        ColumnCase { "BoundValues",
            Query { .entity = "Note", .predicate = Predicate::format("folder == %@ AND rank >= %d", { "odd", 1 }) },
            2 },
        ColumnCase { "IdsIn",
            Query { .entity = "Note",
                .predicate = Predicate::format("id IN %@", { QVariant(QVariantList { "n5", "n2", "x" }) }) },
            2 },
        ColumnCase {
            "Parameters", Query { .entity = "Note", .parameters = QueryParameters { { "folder", "even" } } }, 3 },
        ColumnCase {
            "SortedWithLimit", Query { .entity = "Note", .sort = QuerySort::descending("rank"), .limit = 4 }, 4 },
        ColumnCase {
            "NothingMatches", Query { .entity = "Note", .parameters = QueryParameters { { "id", "none" } } }, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CacheTest, ColumnReadsOfAnEmptyStoreOrAnUnknownNameFindNothing)
{
    LogCapture capture;
    const std::vector<QVariantList> empty
        = cache.fetchColumns(Query { .entity = Note::entityName() }, { "id", "rank" });
    // Two names give two empty lists, not an empty result, so a caller may index the columns
    // without checking for rows.
    EXPECT_EQ(empty, std::vector<QVariantList>(2));
    EXPECT_TRUE(capture.records().empty());

    ASSERT_TRUE(cache.save(titled("a", "stored")));
    {
        ExpectLog expected("orvanta.system", "has no attribute \"colour\"");
        // One unknown name fails the whole read: the "id" column stays empty too, although a row
        // is stored. The number of lists still matches the number of names.
        EXPECT_EQ(cache.fetchColumns(Query { .entity = Note::entityName() }, { "id", "colour" }),
            std::vector<QVariantList>(2));
    }
    {
        ExpectLog expected("orvanta.system", "the entity \"Nothing\" is not in the model");
        EXPECT_EQ(cache.fetchColumns(Query { .entity = "Nothing" }, { "id" }), std::vector<QVariantList>(1));
    }
}

TEST_F(CacheTest, UnknownEntityOrAttributeFailsTheCall)
{
    {
        ExpectLog expected("orvanta.system", "the entity \"Nothing\" is not in the model");
        // The caller gets the same 0 as for an empty table; only the log tells that the entity is
        // unknown.
        EXPECT_EQ(cache.count(Query { .entity = "Nothing" }), 0);
    }
    {
        ExpectLog expected("orvanta.system", "has no attribute \"colour\" to sort by");
        EXPECT_TRUE(cache.fetchAll<Note>(Query { .entity = Note::entityName(), .sort = QuerySort::ascending("colour") })
                        .empty());
    }
}

} // namespace
