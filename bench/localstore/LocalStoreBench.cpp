// The local store on thread-shaped rows (25 columns, 4 indexes, a 1 KB text
// column): Cache batch saves beside raw SQLite prepared inserts, and the 50
// newest rows of a box as model values beside the bare query with row decode,
// all on the same schema in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"

#include <benchmark/benchmark.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

using namespace orvanta;

namespace {

// Declared before the registration on purpose: statics of one file are constructed in the order
// they stand, and the registration reads this name before main starts. The raw schema and the raw
// statements spell the same name out.
const QString entity = QStringLiteral("BenchThread");

// The 25 attributes and 4 indexes must match rawSchema below, or the two sides would no longer do
// the same work. A new column also needs its place in rawColumns, the insert's placeholders, both
// conversions of BenchThread, generate, and the binding and reading in RawStore.
const EntityRegistration registration(EntityDescription(entity,
    {
        { "id", AttributeType::String },
        { "accountId", AttributeType::String },
        { "box", AttributeType::String },
        { "status", AttributeType::String },
        { "listId", AttributeType::String },
        { "subject", AttributeType::String },
        { "participantsString", AttributeType::String },
        { "snippet", AttributeType::String },
        { "body", AttributeType::String },
        { "lastQuery", AttributeType::String },
        { "apiId", AttributeType::String },
        { "rfcId", AttributeType::String },
        { "read", AttributeType::Boolean },
        { "sent", AttributeType::Boolean },
        { "starred", AttributeType::Boolean },
        { "hasAttachments", AttributeType::Boolean },
        { "count", AttributeType::Integer32 },
        { "version", AttributeType::Integer64 },
        { "score", AttributeType::Double },
        { "internalDate", AttributeType::Date },
        { "sortDate", AttributeType::Date },
        { "when", AttributeType::Date },
        { "lastSent", AttributeType::Date },
        { "participants", AttributeType::Transformable },
        { "waiting", AttributeType::Transformable },
    },
    {
        { { "id" } },
        { { "accountId", "box", "sortDate" } },
        { { "box", "sortDate" } },
        { { "listId" } },
    }));

// The same table and indexes, written out by hand for the raw reference.
const char *rawSchema = R"sql(
CREATE TABLE "BenchThread" ("id" TEXT, "accountId" TEXT, "box" TEXT, "status" TEXT, "listId" TEXT,
  "subject" TEXT, "participantsString" TEXT, "snippet" TEXT, "body" TEXT, "lastQuery" TEXT, "apiId" TEXT,
  "rfcId" TEXT, "read" INTEGER, "sent" INTEGER, "starred" INTEGER, "hasAttachments" INTEGER, "count" INTEGER,
  "version" INTEGER, "score" REAL, "internalDate" INTEGER, "sortDate" INTEGER, "when" INTEGER, "lastSent" INTEGER,
  "participants" BLOB, "waiting" BLOB);
CREATE INDEX "BenchThread(id)" ON "BenchThread"("id");
CREATE INDEX "BenchThread(accountId,box,sortDate)" ON "BenchThread"("accountId", "box", "sortDate");
CREATE INDEX "BenchThread(box,sortDate)" ON "BenchThread"("box", "sortDate");
CREATE INDEX "BenchThread(listId)" ON "BenchThread"("listId");
)sql";

// The order here is a contract: insertAll binds its parameters and newest reads its columns by
// position in this list. The names are quoted because "when" is an SQL keyword.
const char *rawColumns = R"sql("id", "accountId", "box", "status", "listId", "subject", "participantsString", "snippet",
  "body", "lastQuery", "apiId", "rfcId", "read", "sent", "starred", "hasAttachments", "count", "version", "score",
  "internalDate", "sortDate", "when", "lastSent", "participants", "waiting")sql";

// One row as a plain value, used by both sides. It converts from and to a ManagedObject for the
// store, while RawStore binds and fills the same fields directly, so both end up with the same
// model in hand.
struct BenchThread {
    QString id, accountId, box, status, listId, subject, participantsString, snippet, body, lastQuery, apiId, rfcId;
    bool read = false, sent = false, starred = false, hasAttachments = false;
    int count = 0;
    qint64 version = 0;
    double score = 0;
    QDateTime internalDate, sortDate, when, lastSent;
    QVariantList participants;
    QVariantMap waiting;

    // Needs to be spelled out because the constructor below suppresses the implicit one; generate
    // and RawStore::newest start from an empty value.
    BenchThread() = default;

    // A null QVariant converts to an empty string, an invalid date or an empty map. What
    // managedObject stored as null therefore comes back as the empty value it was made from.
    explicit BenchThread(const ManagedObject &o)
        : id(o.value("id").toString())
        , accountId(o.value("accountId").toString())
        , box(o.value("box").toString())
        , status(o.value("status").toString())
        , listId(o.value("listId").toString())
        , subject(o.value("subject").toString())
        , participantsString(o.value("participantsString").toString())
        , snippet(o.value("snippet").toString())
        , body(o.value("body").toString())
        , lastQuery(o.value("lastQuery").toString())
        , apiId(o.value("apiId").toString())
        , rfcId(o.value("rfcId").toString())
        , read(o.value("read").toBool())
        , sent(o.value("sent").toBool())
        , starred(o.value("starred").toBool())
        , hasAttachments(o.value("hasAttachments").toBool())
        , count(o.value("count").toInt())
        , version(o.value("version").toLongLong())
        , score(o.value("score").toDouble())
        , internalDate(o.value("internalDate").toDateTime())
        , sortDate(o.value("sortDate").toDateTime())
        , when(o.value("when").toDateTime())
        , lastSent(o.value("lastSent").toDateTime())
        , participants(o.value("participants").toList())
        , waiting(o.value("waiting").toMap())
    {
    }

    static QString entityName() { return entity; }
    // Names this one row by its id, which generate keeps unique by putting the row's index into
    // it.
    Query singleQuery() const { return Query { .entity = entity, .parameters = QueryParameters { { "id", id } } }; }

    ManagedObject &managedObject(ManagedObjectContext &context) const
    {
        ManagedObject &o = context.insertNewObject(entity);
        o.setValue("id", id);
        o.setValue("accountId", accountId);
        o.setValue("box", box);
        o.setValue("status", status);
        // An empty listId is stored as null and not as an empty string, as RawStore does for the
        // same column. lastQuery and waiting are treated alike, so that both tables hold the same
        // data.
        o.setValue("listId", listId.isEmpty() ? QVariant() : QVariant(listId));
        o.setValue("subject", subject);
        o.setValue("participantsString", participantsString);
        o.setValue("snippet", snippet);
        o.setValue("body", body);
        o.setValue("lastQuery", lastQuery.isEmpty() ? QVariant() : QVariant(lastQuery));
        o.setValue("apiId", apiId);
        o.setValue("rfcId", rfcId);
        o.setValue("read", read);
        o.setValue("sent", sent);
        o.setValue("starred", starred);
        o.setValue("hasAttachments", hasAttachments);
        o.setValue("count", count);
        o.setValue("version", version);
        o.setValue("score", score);
        o.setValue("internalDate", internalDate);
        o.setValue("sortDate", sortDate);
        o.setValue("when", when);
        o.setValue("lastSent", lastSent);
        o.setValue("participants", participants);
        o.setValue("waiting", waiting.isEmpty() ? QVariant() : QVariant(waiting));
        return o;
    }
};

// The fixed seed makes the rows the same on each run, and the draws for a row do not depend on n.
// The rows of a small batch are therefore the first rows of a larger one.
std::vector<BenchThread> generate(long n)
{
    std::mt19937 random(42);
    const QStringList words = QString("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
                                      "incididunt ut labore et dolore magna aliqua invoice meeting report schedule")
                                  .split(' ');
    const auto word = [&] { return words[int(random() % words.size())]; };
    // Adds whole words until the length is reached, then cuts to it exactly, perhaps in mid-word.
    // A subject is thus 60 characters and a body 1024, which keeps the row size even.
    const auto text = [&](int length) {
        QString s;
        while (s.size() < length)
            s += word() + ' ';
        s.truncate(length);
        return s;
    };
    const QStringList boxes = { "inbox", "archive", "later", "list", "trash", "spam" };
    // A fixed date in UTC, so the stored milliseconds do not depend on the machine's time zone or
    // clock.
    const QDateTime base(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);

    std::vector<BenchThread> threads;
    threads.reserve(std::size_t(n));
    for (long i = 0; i < n; ++i) {
        BenchThread t;
        t.id = QString("thread-%1-%2").arg(i).arg(random() % 100000);
        t.accountId = QString("account-%1").arg(random() % 3);
        // Six boxes drawn evenly put about a sixth of the rows in the inbox: some 333 of 2,000,
        // well above the 50 that the newest-rows queries expect.
        t.box = boxes[int(random() % boxes.size())];
        t.status = "meta";
        // Only rows in the "list" box get a list, one of twenty; the others carry an empty string,
        // which is stored as null.
        t.listId = t.box == "list" ? QString("list-%1").arg(random() % 20) : QString();
        t.subject = text(60);
        t.participants = { QString("%1 <%1@example.com>").arg(word()), QString("%1 <%1@example.org>").arg(word()) };
        t.participantsString = t.participants[0].toString() + ", " + t.participants[1].toString();
        t.snippet = text(140);
        t.body = text(1024);
        t.apiId = QString("api-%1").arg(i);
        t.rfcId = QString("<%1@mail.example.com>").arg(random());
        t.read = random() % 2;
        t.sent = random() % 5 == 0;
        t.starred = random() % 10 == 0;
        t.hasAttachments = random() % 4 == 0;
        t.count = int(1 + random() % 12);
        t.version = qint64(random());
        t.score = double(random() % 1000) / 7.0;
        // Spreads the rows over the 365 days from the base. The sort date then falls less than an
        // hour after the internal date.
        t.internalDate = base.addSecs(qint64(random() % (365 * 24 * 3600)));
        t.sortDate = t.internalDate.addSecs(qint64(random() % 3600));
        // About seven rows in eight get an invalid date here, which is stored as null, so null
        // dates are part of the load as well. lastSent is likewise left invalid on rows that were
        // not sent.
        t.when = random() % 8 == 0 ? t.sortDate.addDays(2) : QDateTime();
        t.lastSent = t.sent ? t.sortDate : QDateTime();
        // About one row in six has a waiting map; in the others it stays empty and is stored as
        // null.
        if (random() % 6 == 0)
            t.waiting = QVariantMap { { "type", "noReply" }, { "when", t.sortDate.addDays(3) }, { "whenRelative", 3 } };
        threads.push_back(std::move(t));
    }
    return threads;
}

// The raw reference: one handle, one transaction, one prepared statement.
class RawStore : public bench::RawDatabase {
    static constexpr std::size_t deleteChunkSize = 256;

    // Builds "... IN (?,?,...)" with one placeholder for each of deleteChunkSize ids. It is static
    // because the constructor calls it while the members are still being set up.
    static std::string deleteChunk()
    {
        std::string sql = "DELETE FROM \"BenchThread\" WHERE \"id\" IN (";
        for (std::size_t i = 0; i < deleteChunkSize; ++i)
            sql += i ? ",?" : "?";
        return sql + ")";
    }

public:
    // The base class comes first and is handed the schema, since SQLite can compile these
    // statements only against a table that exists. The 25 placeholders stand for the 25 names in
    // rawColumns.
    explicit RawStore(const QString &path)
        : RawDatabase(path, rawSchema)
        , m_insert(prepare(std::string("INSERT INTO \"BenchThread\" (") + rawColumns
              + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))
        , m_newest(prepare(std::string("SELECT ") + rawColumns
              + " FROM \"BenchThread\" WHERE \"box\" = ? ORDER BY \"sortDate\" DESC LIMIT ?"))
        , m_delete(prepare(deleteChunk()))
    {
    }

    // With replace, the rows' earlier rows are deleted by id first, as the
    // store does: deleteChunkSize ids a statement, the last padded with NULLs.
    void insertAll(const std::vector<BenchThread> &threads, bool replace = false)
    {
        // One transaction holds the deletes and the inserts, so there is one commit for the whole
        // batch instead of one a row. IMMEDIATE takes the write lock at the start rather than at
        // the first write.
        exec("BEGIN IMMEDIATE");
        if (replace) {
            // Keeps the encoded ids alive until the statement has run: with SQLITE_STATIC, SQLite
            // holds just the pointer and makes no copy.
            std::vector<QByteArray> ids;
            ids.reserve(deleteChunkSize);
            // 500 rows take two statements: the first deletes 256 ids, the second the other 244
            // and has 12 placeholders left over.
            for (std::size_t start = 0; start < threads.size(); start += deleteChunkSize) {
                ids.clear();
                for (std::size_t i = 0; i < deleteChunkSize; ++i) {
                    if (start + i < threads.size()) {
                        ids.push_back(threads[start + i].id.toUtf8());
                        sqlite3_bind_text(
                            m_delete, int(i) + 1, ids.back().constData(), int(ids.back().size()), SQLITE_STATIC);
                    } else {
                        // A NULL in the IN list matches no row. The spare places must be bound
                        // anew, because sqlite3_reset keeps the bindings and they would still
                        // point at the ids of the chunk before.
                        sqlite3_bind_null(m_delete, int(i) + 1);
                    }
                }
                sqlite3_step(m_delete);
                sqlite3_reset(m_delete);
            }
        }
        for (const BenchThread &t : threads) {
            // Counts the parameters, which SQLite numbers from 1. The helpers below raise it
            // before they bind, also when they bind NULL, so a skipped value cannot shift the ones
            // after it.
            int i = 0;
            const auto text = [&](const QString &s, bool nullWhenEmpty = false) {
                ++i;
                if (nullWhenEmpty && s.isEmpty()) {
                    sqlite3_bind_null(m_insert, i);
                    return;
                }
                const QByteArray utf8 = s.toUtf8();
                // The bytes die when the helper returns, before the statement runs, so SQLite is
                // told to take its own copy.
                sqlite3_bind_text(m_insert, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            };
            const auto date = [&](const QDateTime &d) {
                ++i;
                // Dates go in as milliseconds since 1970 in an integer column, which newest turns
                // back into UTC dates. An invalid date becomes NULL.
                if (d.isValid())
                    sqlite3_bind_int64(m_insert, i, d.toMSecsSinceEpoch());
                else
                    sqlite3_bind_null(m_insert, i);
            };
            const auto cbor = [&](const QVariant &v, bool present) {
                ++i;
                if (!present) {
                    sqlite3_bind_null(m_insert, i);
                    return;
                }
                // Lists and maps are stored as CBOR bytes in a blob, and newest decodes them the
                // same way back.
                const QByteArray bytes = QCborValue::fromVariant(v).toCbor();
                sqlite3_bind_blob(m_insert, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            };
            // The calls from here to waiting follow rawColumns one by one. Two swapped calls of
            // the same type would raise no error and simply put the values in each other's
            // columns.
            text(t.id);
            text(t.accountId);
            text(t.box);
            text(t.status);
            text(t.listId, true);
            text(t.subject);
            text(t.participantsString);
            text(t.snippet);
            text(t.body);
            text(t.lastQuery, true);
            text(t.apiId);
            text(t.rfcId);
            sqlite3_bind_int(m_insert, ++i, t.read);
            sqlite3_bind_int(m_insert, ++i, t.sent);
            sqlite3_bind_int(m_insert, ++i, t.starred);
            sqlite3_bind_int(m_insert, ++i, t.hasAttachments);
            sqlite3_bind_int(m_insert, ++i, t.count);
            sqlite3_bind_int64(m_insert, ++i, t.version);
            sqlite3_bind_double(m_insert, ++i, t.score);
            date(t.internalDate);
            date(t.sortDate);
            date(t.when);
            date(t.lastSent);
            cbor(t.participants, true);
            cbor(t.waiting, !t.waiting.isEmpty());
            sqlite3_step(m_insert);
            // The reset makes the statement ready for the next row. The old bindings survive it,
            // which does no harm as all 25 are bound again.
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
    }

    // The bare query with each row decoded into the model.
    std::vector<BenchThread> newest(const QString &box, int limit)
    {
        std::vector<BenchThread> rows;
        const QByteArray boxUtf8 = box.toUtf8();
        // The box can be bound without a copy because boxUtf8 outlives the loop that steps through
        // the rows.
        sqlite3_bind_text(m_newest, 1, boxUtf8.constData(), int(boxUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int(m_newest, 2, limit);
        while (sqlite3_step(m_newest) == SQLITE_ROW) {
            BenchThread &t = rows.emplace_back();
            // Result columns are numbered from 0, unlike the parameters. The helpers advance c
            // themselves, so the reads below must keep to the order of rawColumns.
            int c = 0;
            const auto text = [&] {
                const int column = c++;
                // A NULL column gives a null pointer and a length of 0, from which fromUtf8 makes
                // an empty string. That is how listId and lastQuery come back when they were
                // stored as NULL.
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_newest, column)),
                    sqlite3_column_bytes(m_newest, column));
            };
            const auto date = [&] {
                const int column = c++;
                // The type is asked first because sqlite3_column_int64 turns NULL into 0, which
                // would read as the first of January 1970.
                return sqlite3_column_type(m_newest, column) == SQLITE_NULL
                    ? QDateTime()
                    : QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_newest, column), Qt::UTC);
            };
            const auto cbor = [&] {
                const int column = c++;
                // The bytes are copied out, as SQLite's pointer holds only until the next step. A
                // NULL blob gives no bytes, and the value decoded from them ends as an empty map.
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(m_newest, column)),
                    sqlite3_column_bytes(m_newest, column));
                return QCborValue::fromCbor(bytes).toVariant();
            };
            t.id = text();
            t.accountId = text();
            t.box = text();
            t.status = text();
            t.listId = text();
            t.subject = text();
            t.participantsString = text();
            t.snippet = text();
            t.body = text();
            t.lastQuery = text();
            t.apiId = text();
            t.rfcId = text();
            t.read = sqlite3_column_int(m_newest, c++);
            t.sent = sqlite3_column_int(m_newest, c++);
            t.starred = sqlite3_column_int(m_newest, c++);
            t.hasAttachments = sqlite3_column_int(m_newest, c++);
            t.count = sqlite3_column_int(m_newest, c++);
            t.version = sqlite3_column_int64(m_newest, c++);
            t.score = sqlite3_column_double(m_newest, c++);
            t.internalDate = date();
            t.sortDate = date();
            t.when = date();
            t.lastSent = date();
            t.participants = cbor().toList();
            t.waiting = cbor().toMap();
        }
        // Ends the read and readies the statement for the next call, which binds its own box and
        // limit before it steps.
        sqlite3_reset(m_newest);
        return rows;
    }

private:
    sqlite3_stmt *m_insert;
    sqlite3_stmt *m_newest;
    sqlite3_stmt *m_delete;
};

QString g_folder;

// Rows are generated once for a size and then shared by the benchmarks that use it, which fetch
// them before their timed loops. A std::map does not move its entries, so a returned reference
// stays good when another size is added.
const std::vector<BenchThread> &threads(long n)
{
    static std::map<long, std::vector<BenchThread>> cache;
    auto &entry = cache[n];
    if (entry.empty())
        entry = generate(n);
    return entry;
}

void clearCacheTable()
{
    Cache::sharedInstance().delete_(Query { .entity = entity });
}

// The second argument chooses the case. 0 saves into an empty table with the deletion step on, 1
// saves into an empty table with it skipped, and 2 saves over a table that already holds the same
// rows.
void BM_CacheSaveBatch(benchmark::State &state)
{
    const auto &rows = threads(state.range(0));
    const bool skipDelete = state.range(1) == 1;
    const bool replacing = state.range(1) == 2;
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        // Emptying and refilling the table stay off the clock, so each pass starts from the same
        // state and only the save below is timed.
        state.PauseTiming();
        clearCacheTable();
        // The table has just been emptied, so this untimed fill can skip the deletion.
        if (replacing)
            cache.saveBatch(rows, true);
        state.ResumeTiming();
        cache.saveBatch(rows, skipDelete);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Checked once after the loop. A replacing save that failed to remove the earlier rows would
    // leave twice the number, and its rate would then belong to other work.
    if (cache.count(Query { .entity = entity }) != state.range(0))
        state.SkipWithError("the batch did not store every row");
}

// Takes the same numbers as BM_CacheSaveBatch for its second argument, so that the pairs line up
// in the report. main registers 0 and 2 here, for a plain insert and a delete followed by an
// insert.
void BM_RawInsert(benchmark::State &state)
{
    const auto &rows = threads(state.range(0));
    const bool replacing = state.range(1) == 2;
    RawStore raw(g_folder + "/raw.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"BenchThread\"");
        if (replacing)
            raw.insertAll(rows);
        state.ResumeTiming();
        raw.insertAll(rows, replacing);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The larger batch size, set by main before the benchmarks run. The query benchmarks and the quick
// check take no arguments and read it from here.
long g_queryRows = 0;

void BM_CacheNewest50(benchmark::State &state)
{
    Cache &cache = Cache::sharedInstance();
    // After a full run of the saves the table already holds this many rows and is used as it is.
    // If a filter on the command line left the saves out, the count differs and the table is
    // filled here, before the timing.
    if (cache.count(Query { .entity = entity }) != g_queryRows) {
        clearCacheTable();
        cache.saveBatch(threads(g_queryRows), true);
    }
    const Query query { .entity = entity,
        .predicate = Predicate::format("box == %@", { "inbox" }),
        .sort = QuerySort::descending("sortDate"),
        .limit = 50 };
    for (auto _ : state) {
        std::vector<BenchThread> rows = cache.fetchAll<BenchThread>(query);
        // Keeps the compiler from dropping the fetch as a result that nobody uses.
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 50)
            state.SkipWithError("expected 50 rows");
    }
}

void BM_RawNewest50(benchmark::State &state)
{
    RawStore raw(g_folder + "/raw.sqlite");
    raw.exec("DELETE FROM \"BenchThread\"");
    // Fills the raw table before the loop with the same rows that the store holds, so both queries
    // search equal data.
    raw.insertAll(threads(g_queryRows));
    for (auto _ : state) {
        std::vector<BenchThread> rows = raw.newest("inbox", 50);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 50)
            state.SkipWithError("expected 50 rows");
    }
}

// The check the store runs once per process at its first use, on the
// library's own file holding the largest batch.
void BM_QuickCheck(benchmark::State &state)
{
    Cache &cache = Cache::sharedInstance();
    if (cache.count(Query { .entity = entity }) != g_queryRows) {
        clearCacheTable();
        cache.saveBatch(threads(g_queryRows), true);
    }
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the store");
        // SQLite usually hands out a handle even when opening fails, so it has to be closed on
        // this path too; closing a null handle does nothing.
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
        // If preparing failed, the statement is null: the step then returns an error instead of a
        // row, ok becomes false, and finalizing null does nothing.
        const bool ok = sqlite3_step(statement) == SQLITE_ROW
            && std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) == "ok";
        sqlite3_finalize(statement);
        if (!ok)
            state.SkipWithError("the check found damage");
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    // The store goes into a temporary folder, never into the user's data.
    const bench::TemporaryDataHome home;
    g_folder = home.path();

    const long small = bench::benchSize(10000, 500);
    const long large = bench::benchSize(100000, 2000);
    g_queryRows = large;

    // The small size is registered before the large one, so in a full run the saves end with the
    // large batch in the store and the queries after them need not load it again.
    for (long n : { small, large }) {
        // The two arguments become part of the benchmark's name: the large plain save is
        // "cache_saveBatch/100000/0" at 100,000 rows. The lookups below build their keys to the
        // same pattern.
        bench::medianOf(benchmark::RegisterBenchmark("cache_saveBatch", BM_CacheSaveBatch)->Args({ n, 0 }),
            benchmark::kMillisecond);
        bench::medianOf(benchmark::RegisterBenchmark("cache_saveBatch_skipDelete", BM_CacheSaveBatch)->Args({ n, 1 }),
            benchmark::kMillisecond);
        bench::medianOf(benchmark::RegisterBenchmark("cache_saveBatch_replacing", BM_CacheSaveBatch)->Args({ n, 2 }),
            benchmark::kMillisecond);
        bench::medianOf(
            benchmark::RegisterBenchmark("raw_insert", BM_RawInsert)->Args({ n, 0 }), benchmark::kMillisecond);
        bench::medianOf(
            benchmark::RegisterBenchmark("raw_replace", BM_RawInsert)->Args({ n, 2 }), benchmark::kMillisecond);
    }
    // The machine may be busy: every figure is the median of repeated runs.
    const std::pair<const char *, void (*)(benchmark::State &)> queries[]
        = { { "cache_newest50", BM_CacheNewest50 }, { "raw_newest50", BM_RawNewest50 } };
    for (const auto &[name, function] : queries) {
        bench::medianOf(benchmark::RegisterBenchmark(name, function), benchmark::kMicrosecond, 9);
    }
    bench::medianOf(benchmark::RegisterBenchmark("store_quick_check", BM_QuickCheck), benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto figure = [&](const std::string &name) { return reporter.figures[name]; };
    const auto rate = [&](const std::string &name) { return figure(name).itemsPerSecond; };
    using bench::Goal;
    // The save into an empty table beside the raw inserts; the replacing save
    // beside the raw chunked delete and insert of the same rows. The save that
    // skips deletion has no goal of its own: its rows show it.
    for (long n : { small, large }) {
        const std::string rows = std::to_string(n) + " thread rows (25 columns, 4 indexes, 1 KB text)";
        // Joined with the name and the case number this gives the key of a figure, such as
        // "raw_replace/10000/2".
        const std::string suffix = "/" + std::to_string(n) + "/";
        bench::reportFigure("saveBatch of " + rows, { rate("cache_saveBatch" + suffix + "0"), "rows/s" },
            { rate("raw_insert" + suffix + "0"), "rows/s (raw prepared inserts)" }, Goal::atLeast, 0.90);
        bench::reportFigure("replacing saveBatch of " + rows,
            { rate("cache_saveBatch_replacing" + suffix + "2"), "rows/s" },
            { rate("raw_replace" + suffix + "2"), "rows/s (raw delete by 256 ids a statement, then insert)" },
            Goal::atLeast, 1.00);
    }
    // Here the figures are times, so lower is better and the goal is an upper bound. The saves
    // above report rows per second and have a lower bound.
    bench::reportFigure("50 newest of a box of " + std::to_string(large) + " rows as values",
        { figure("cache_newest50").realTime, "us" },
        { figure("raw_newest50").realTime, "us (the bare query with row decode)" }, Goal::atMost, 1.20);
    return 0;
}
