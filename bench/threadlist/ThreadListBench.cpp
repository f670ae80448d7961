// The first load of a mailbox's thread list: 5,000 stored threads of an
// account's inbox, from set() until the list holds every row (one batch,
// sorted in the rows' order), beside the thread store's local fetch of the
// same box alone in the same run. Then a box of 100,000 stored threads whose
// paged range covers them all, some of its newest with 10,000-character
// subjects, 500 participants and right-to-left text: from set() until the
// first screenful (the rows a 1000-pixel table of compact rows shows) is in,
// beside the bare query of those rows with each row decoded; and the memory
// the list holds once the whole box is in, beside the bytes of the rows'
// columns in the store.
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Lists/DataSourceDelegate.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/PublishSubject.h"
#include "ThreadList/ThreadsDataSource.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

using namespace orvanta;

long g_count = 0;
std::shared_ptr<ThreadStore> g_store;
const MailBox g_box(MailBox::Kind::inbox, QStringLiteral("acc1"));

// The lists follow a draft store whose engine never runs a pass nor hears
// the realtime channel: the process-wide one would connect to the service.
DraftStore *idleDrafts()
{
    static const std::shared_ptr<DraftStore> drafts = DraftStore::make(DraftStore::Dependencies {
        .api = API::create(),
        .sync = APISync<Draft>::create<DraftSync>(APISyncDependencies {
            .api = API::create(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .realtime = PublishSubject<RealTimeEvent>().asObservable(),
            .userHistory = {},
            .teamHistory = {},
            .hasSignedInUser = [] { return false; },
            .userTeam = [] { return std::optional<QString>(); },
            .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
        }),
        .cache = &Cache::sharedInstance(),
        .networkStore = nullptr,
        .storedTemplate = {},
        .resolveDeletedTemplateAttachments = {},
        .attachments = {},
        .storedThread = {},
    });
    return drafts.get();
}

// Counts the reports, as a table would take them.
class CountingDelegate : public DataSourceDelegate {
public:
    void dataSourceWithInserted(const std::vector<qint64> &positions) override { inserted += positions.size(); }
    void dataSourceWithUpdated(const std::vector<qint64> &) override { }
    void dataSourceWithRemoved(const std::vector<qint64> &) override { }
    std::size_t inserted = 0;
};

void fillBox()
{
    std::mt19937 random(20240501);
    std::vector<Thread> threads;
    for (long i = 0; i < g_count; ++i) {
        const QDateTime internal = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random() % 10000000), Qt::UTC);
        const QString id = QStringLiteral("t%1").arg(i);
        Thread thread(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" }, { "status", "resolved" },
            { "apiId", "api-" + id }, { "internal", internal.toString(Qt::ISODateWithMs) },
            { "sort", internal.addSecs(qint64(random() % 86400)).toString(Qt::ISODateWithMs) },
            { "messages",
                QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", internal.toString(Qt::ISODateWithMs) },
                    { "from", "Ann Lee <ann@example.com>" }, { "to", QJsonArray { "me@example.com" } },
                    { "snippet", "Thanks for the update on the quarterly numbers" } } } } });
        threads.push_back(std::move(thread));
    }
    Cache::sharedInstance().saveBatch(threads, true);
    // Paged to its end: the list asks the service for nothing.
    APIQueryStore::instance().save(
        APIQuery(ThreadStore::queryId(g_box), {}, QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC), true));
}

long g_bigCount = 0;
const MailBox g_bigBox(MailBox::Kind::inbox, QStringLiteral("acc5"));
// Compact rows are 80 pixels high: a 1000-pixel table shows 13 of them.
const int g_screenful = int(std::ceil(1000.0 / 80));

// The big box: threads of one to three messages; among the newest, one in
// three has a 10,000-character subject, 500 participants, or Hebrew and
// Arabic text beside Latin.
void fillBigBox()
{
    std::mt19937 random(20261228);
    const QString bidi = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd report \u0645\u0631\u062d\u0628\u0627 2026 ");
    std::vector<Thread> threads;
    threads.reserve(std::size_t(g_bigCount));
    for (long i = 0; i < g_bigCount; ++i) {
        // The newest first: sort dates fall with the index.
        const qint64 seconds = 1700000000 - qint64(i) * 60 - qint64(random() % 30);
        const QDateTime internal = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        const QString id = QStringLiteral("big%1").arg(i);
        const bool newest = i < 3 * g_screenful;
        QString subject = QStringLiteral("Quarterly numbers %1").arg(i);
        QJsonArray to { "me@example.com", QStringLiteral("dev%1@example.com").arg(random() % 50) };
        QString snippet = QStringLiteral("Thanks for the update on the quarterly numbers, see the attached report");
        if (newest && i % 3 == 0)
            subject = QString(10000, QLatin1Char('x')).replace(0, 20, QStringLiteral("Long subject %1 ").arg(i));
        if (newest && i % 3 == 1) {
            for (int p = 0; p < 500; ++p)
                to.append(QStringLiteral("Person %1 <person%1@example.com>").arg(p));
        }
        if (newest && i % 3 == 2) {
            subject = bidi.repeated(4);
            snippet = bidi.repeated(8);
        }
        QJsonArray messages;
        const int count = 1 + int(random() % 3);
        for (int m = 0; m < count; ++m) {
            messages.append(QJsonObject { { "id", id + "-m" + QString::number(m) },
                { "internal", internal.addSecs(m - count).toString(Qt::ISODateWithMs) },
                { "from", "Ann Lee <ann@example.com>" }, { "to", to }, { "subject", subject }, { "snippet", snippet },
                { "read", m + 1 < count } });
        }
        threads.emplace_back(QJsonObject { { "id", id }, { "account", "acc5" }, { "box", "inbox" },
            { "status", "resolved" }, { "apiId", "api-" + id }, { "internal", internal.toString(Qt::ISODateWithMs) },
            { "sort", internal.toString(Qt::ISODateWithMs) }, { "subject", subject }, { "messages", messages } });
    }
    Cache::sharedInstance().saveBatch(threads, true);
    APIQueryStore::instance().save(
        APIQuery(ThreadStore::queryId(g_bigBox), {}, QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC), true));
}

// The big box's rows in the page's order, the first `limit` of them (0: all).
sqlite3_stmt *bigBoxStatement(int limit)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + bench::threadColumns()
            + " FROM \"Thread\" WHERE box = 'inbox' AND accountId = 'acc5' AND status != 'meta' AND sortDate >= "
              "1500000000000 ORDER BY sortDate DESC"
            + (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string()))
            .c_str(),
        -1, &statement, nullptr);
    return statement;
}

std::shared_ptr<ThreadsDataSource> makeList(const std::shared_ptr<DataSourceDelegate> &delegate)
{
    const auto list = ThreadsDataSource::create(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), delegate,
        false, { .threads = g_store, .drafts = idleDrafts(), .search = nullptr });
    list->setFirstBatch(g_screenful);
    return list;
}

void BM_BigBoxFirstScreen(benchmark::State &state)
{
    const auto delegate = std::make_shared<CountingDelegate>();
    const auto list = makeList(delegate);
    for (auto _ : state) {
        // Opened from an empty list: emptying the last round's is not timed.
        state.PauseTiming();
        list->set(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none));
        // The last round's 100,000 rows go back to the allocator's free
        // lists, which its next large request would otherwise sort out in
        // the timed part (0.25-0.4 s): that is the emptying's cost.
        malloc_trim(0);
        state.ResumeTiming();
        list->set(ThreadsDataSourceMode::mail(g_bigBox));
        while (list->count() < g_screenful)
            QCoreApplication::processEvents();
        state.PauseTiming();
        // The rest of the box comes in before the next round, up to the
        // load's last batch: no read of this round still runs in the next.
        while (list->isLoadingRest())
            QCoreApplication::processEvents();
        if (list->count() != g_bigCount)
            state.SkipWithError("the list lacks rows");
        state.ResumeTiming();
    }
}

void BM_BigBoxScreenQuery(benchmark::State &state)
{
    const int columns = int(EntityRegistry::instance().entity(Thread::entityName())->attributes().size());
    sqlite3_stmt *statement = bigBoxStatement(g_screenful);
    for (auto _ : state) {
        std::vector<std::vector<QVariant>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(bench::decodeRow(statement, columns));
        sqlite3_reset(statement);
        if (rows.size() != std::size_t(g_screenful))
            state.SkipWithError("the bare query lacks rows");
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(statement);
}

// Bytes in use on the heap, after the pool's threads have let go of theirs.
double heapInUse()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

struct BigBoxMemory {
    double list = 0;
    double columns = 0;
};

BigBoxMemory measureBigBoxMemory()
{
    BigBoxMemory memory;
    const int columns = int(EntityRegistry::instance().entity(Thread::entityName())->attributes().size());
    sqlite3_stmt *statement = bigBoxStatement(0);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            memory.columns
                += sqlite3_column_type(statement, c) == SQLITE_INTEGER ? 8 : sqlite3_column_bytes(statement, c);
    }
    sqlite3_finalize(statement);

    const auto delegate = std::make_shared<CountingDelegate>();
    const auto list = makeList(delegate);
    const double before = heapInUse();
    list->set(ThreadsDataSourceMode::mail(g_bigBox));
    while (list->count() < g_bigCount)
        QCoreApplication::processEvents();
    // The background read has handed over its last batch; its end follows.
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents();
    memory.list = heapInUse() - before;
    return memory;
}

void BM_ListFirstLoad(benchmark::State &state)
{
    const auto delegate = std::make_shared<CountingDelegate>();
    const auto list = ThreadsDataSource::create(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), delegate,
        false, { .threads = g_store, .drafts = idleDrafts(), .search = nullptr });
    for (auto _ : state) {
        list->set(ThreadsDataSourceMode::mail(g_box));
        while (list->count() < g_count)
            QCoreApplication::processEvents();
        if (list->count() != g_count)
            state.SkipWithError("the list lacks rows");
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

void BM_StoreFetch(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<Thread> page;
        g_store->fetch(g_box).subscribe([&page](const std::vector<Thread> &threads) { page = threads; });
        if (page.size() != std::size_t(g_count))
            state.SkipWithError("the page lacks threads of the box");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    QCoreApplication application(argc, argv);
    g_count = bench::benchSize(5000, 200);
    g_bigCount = bench::benchSize(100000, 2000);
    fillBox();
    fillBigBox();
    g_store = bench::localThreadStore();
    bench::medianOf(benchmark::RegisterBenchmark("list_first_load", BM_ListFirstLoad), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("store_fetch", BM_StoreFetch), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("big_box_first_screen", BM_BigBoxFirstScreen)->Iterations(3),
        benchmark::kMicrosecond, 3);
    bench::medianOf(
        benchmark::RegisterBenchmark("big_box_screen_query", BM_BigBoxScreenQuery), benchmark::kMicrosecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The list places the store's page in one batch: placing costs at most
    // what the fetch itself costs.
    bench::reportFigure("first load of a thread list over " + std::to_string(g_count) + " stored threads",
        { reporter.figures["list_first_load"].realTime, "ms" },
        { reporter.figures["store_fetch"].realTime, "ms (the thread store's fetch of that box)" }, bench::Goal::atMost,
        2.00);
    const std::string big = std::to_string(g_bigCount) + " stored threads";
    bench::reportFigure("first screenful (" + std::to_string(g_screenful) + " rows) of a thread list over " + big,
        { reporter.figures["big_box_first_screen"].realTime, "us" },
        { reporter.figures["big_box_screen_query"].realTime, "us (the bare query of those rows, decoded)" },
        bench::Goal::atMost, 2.00);
    const BigBoxMemory memory = measureBigBoxMemory();
    bench::reportFigure("memory a thread list holds for " + big, { memory.list / 1e6, "MB" },
        { memory.columns / 1e6, "MB (the bytes of the rows' columns in the store)" }, bench::Goal::atMost, 3.00);
    g_store->dispose();
    return 0;
}
