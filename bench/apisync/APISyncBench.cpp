// Synced records applied through a full pass of the engine into the resource
// store (pages of 100, as the service sends them), in records per second,
// beside raw SQLite writing the same rows page by page (delete by id, insert,
// one transaction per page) on the same schema.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Sync/APIStore.h"
#include "Base/Sync/APISync.h"
#include "Observables/SingleEmitObservable.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>

using namespace orvanta;

namespace {

constexpr int pageSize = 100;

const EntityRegistration registration(EntityDescription(QStringLiteral("BenchRecord"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("title"), AttributeType::String },
        { QStringLiteral("body"), AttributeType::String },
        { QStringLiteral("teamId"), AttributeType::String },
        { QStringLiteral("needsResolve"), AttributeType::Boolean },
    },
    { { { QStringLiteral("id") } } }));

const char *rawSchema = R"sql(
CREATE TABLE "BenchRecord" ("id" TEXT, "updatedDate" INTEGER, "title" TEXT, "body" TEXT, "teamId" TEXT,
  "needsResolve" INTEGER);
CREATE INDEX "BenchRecord(id)" ON "BenchRecord"("id");
)sql";

// Shaped like a template or a draft: a title and a body of about 1 KB.
struct BenchRecord {
    QString id;
    QDateTime updatedDate;
    bool isNew = false;
    QString title;
    QString body;
    QString teamId;
    bool needsResolve = false;

    BenchRecord() = default;
    explicit BenchRecord(const QJsonObject &json)
        : id(json.value(QLatin1StringView("id")).toString())
        , title(json.value(QLatin1StringView("title")).toString())
        , body(json.value(QLatin1StringView("body")).toString())
    {
    }
    explicit BenchRecord(const ManagedObject &o)
        : id(o.value("id").toString())
        , updatedDate(o.value("updatedDate").toDateTime())
        , title(o.value("title").toString())
        , body(o.value("body").toString())
        , teamId(o.value("teamId").toString())
        , needsResolve(o.value("needsResolve").toBool())
    {
    }
    QJsonObject json() const { return { { "id", id }, { "title", title }, { "body", body } }; }

    static QString entityName() { return QStringLiteral("BenchRecord"); }
    Query singleQuery() const
    {
        return Query { .entity = entityName(), .parameters = QueryParameters { { "id", id } } };
    }
    ManagedObject &managedObject(ManagedObjectContext &context) const
    {
        ManagedObject &o = context.insertNewObject(entityName());
        o.setValue("id", id);
        o.setValue("updatedDate", updatedDate);
        o.setValue("title", title);
        o.setValue("body", body);
        o.setValue("teamId", teamId.isEmpty() ? QVariant() : QVariant(teamId));
        o.setValue("needsResolve", needsResolve);
        return o;
    }
};

// Newest first, one second apart.
std::vector<BenchRecord> generate(long n)
{
    std::mt19937 random(7);
    const QStringList words
        = QString("dear team please find the schedule for next week attached thanks regards meeting review").split(' ');
    const auto text = [&](int length) {
        QString s;
        while (s.size() < length)
            s += words[int(random() % words.size())] + ' ';
        s.truncate(length);
        return s;
    };
    const QDateTime newest(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    std::vector<BenchRecord> records(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        BenchRecord &r = records[std::size_t(i)];
        r.id = QString("record-%1").arg(i);
        r.updatedDate = newest.addSecs(-i);
        r.title = text(60);
        r.body = text(1024);
    }
    return records;
}

// An engine whose listing pages through records in memory, as the service
// would: "from" inclusive, newest first, pageSize at most.
class BenchSync : public APISync<BenchRecord> {
public:
    explicit BenchSync(const std::vector<BenchRecord> &records)
        : APISync(APISyncDependencies::standard())
        , m_records(records)
    {
    }

    QString resourceName() const override { return QStringLiteral("benchRecords"); }

    Observable<QList<BenchRecord>> list(const std::optional<QJsonObject> &, const std::optional<QDateTime> &from,
        const std::optional<QDateTime> &to) const override
    {
        auto begin = m_records.begin();
        if (from) {
            begin = std::lower_bound(m_records.begin(), m_records.end(), *from,
                [](const BenchRecord &r, const QDateTime &date) { return r.updatedDate > date; });
        }
        QList<BenchRecord> page;
        for (auto it = begin; it != m_records.end() && page.size() < pageSize; ++it) {
            if (to && it->updatedDate <= *to)
                break;
            page.append(*it);
        }
        return SingleEmitObservable(page).observeOn(Scheduler::serial(syncQueue()));
    }

private:
    const std::vector<BenchRecord> &m_records;
};

enum class BenchEvent { none };

class BenchStore : public APIStore<BenchRecord, BenchEvent> {
public:
    explicit BenchStore(std::shared_ptr<APISync<BenchRecord>> sync)
        : APIStore(std::move(sync),
            ModelStoreDependencies { .api = nullptr, .cache = &Cache::sharedInstance(), .currentTeam = {} })
    {
    }
};

const std::vector<BenchRecord> &records(long n)
{
    static std::map<long, std::vector<BenchRecord>> cache;
    auto &entry = cache[n];
    if (entry.empty())
        entry = generate(n);
    return entry;
}

void BM_EngineIntoStore(benchmark::State &state)
{
    const long n = state.range(0);
    auto engine = APISync<BenchRecord>::create<BenchSync>(records(n));
    auto store = BenchStore::create<BenchStore>(engine);
    std::mutex mutex;
    std::condition_variable done;
    int completed = 0;
    engine
        ->subscribeNext([&](const APISyncAction<BenchRecord> &action) {
            if (action.kind() != APISyncAction<BenchRecord>::Case::completedFull)
                return;
            std::lock_guard lock(mutex);
            ++completed;
            done.notify_all();
        })
        .addTo(engine->forever());
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u1" } }));
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        cache.delete_(Query { .entity = BenchRecord::entityName() });
        const int before = completed;
        state.ResumeTiming();
        engine->sync(true);
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return completed > before; });
    }
    state.SetItemsProcessed(state.iterations() * n);
    if (store->count() != n)
        state.SkipWithError("the pass did not store every record");
    Session::instance().setCurrentUser(nullptr);
}

class RawStore : public bench::RawDatabase {
public:
    explicit RawStore(const QString &path)
        : RawDatabase(path, rawSchema)
        , m_insert(prepare("INSERT INTO \"BenchRecord\" (\"id\", \"updatedDate\", \"title\", \"body\", \"teamId\", "
                           "\"needsResolve\") VALUES (?,?,?,?,?,?)"))
        , m_delete(prepare("DELETE FROM \"BenchRecord\" WHERE \"id\" = ?"))
    {
    }

    // One transaction per page: each row's earlier rows deleted by id, then inserted.
    void writePage(const BenchRecord *begin, const BenchRecord *end)
    {
        exec("BEGIN IMMEDIATE");
        for (const BenchRecord *r = begin; r != end; ++r) {
            const QByteArray id = r->id.toUtf8();
            sqlite3_bind_text(m_delete, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_step(m_delete);
            sqlite3_reset(m_delete);
        }
        for (const BenchRecord *r = begin; r != end; ++r) {
            const QByteArray id = r->id.toUtf8();
            const QByteArray title = r->title.toUtf8();
            const QByteArray body = r->body.toUtf8();
            sqlite3_bind_text(m_insert, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 2, r->updatedDate.toMSecsSinceEpoch());
            sqlite3_bind_text(m_insert, 3, title.constData(), int(title.size()), SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 4, body.constData(), int(body.size()), SQLITE_STATIC);
            sqlite3_bind_null(m_insert, 5);
            sqlite3_bind_int(m_insert, 6, r->needsResolve);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
    }

private:
    sqlite3_stmt *m_insert;
    sqlite3_stmt *m_delete;
};

QString g_folder;

void BM_RawPages(benchmark::State &state)
{
    const long n = state.range(0);
    const std::vector<BenchRecord> &rows = records(n);
    RawStore raw(g_folder + "/raw.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"BenchRecord\"");
        state.ResumeTiming();
        for (long start = 0; start < n; start += pageSize) {
            const long end = std::min(n, start + pageSize);
            raw.writePage(rows.data() + start, rows.data() + end);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

int main(int argc, char **argv)
{
    // The store and its key-value records go into a temporary folder.
    const bench::TemporaryDataHome home;
    g_folder = home.path();
    QCoreApplication app(argc, argv);

    const long n = bench::benchSize(10000, 500);
    bench::medianOf(
        benchmark::RegisterBenchmark("engine_into_store", BM_EngineIntoStore)->Arg(n), benchmark::kMillisecond);
    bench::medianOf(benchmark::RegisterBenchmark("raw_pages", BM_RawPages)->Arg(n), benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string args = "/" + std::to_string(n);
    const double engine = reporter.figures["engine_into_store" + args].itemsPerSecond;
    const double raw = reporter.figures["raw_pages" + args].itemsPerSecond;
    bench::reportFigure(
        "full pass of " + std::to_string(n) + " records into the store, pages of " + std::to_string(pageSize),
        { engine, "records/s" }, { raw, "records/s (raw page writes)" }, bench::Goal::atLeast, 0.60);
    return 0;
}
