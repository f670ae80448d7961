// Thread values in the local store: Cache::saveBatch of 10,000 and 100,000
// threads of three message summaries beside raw prepared inserts of the same
// rows encoded beforehand, and the 50 newest threads of a box and account as
// Thread values beside the bare query with its rows decoded, on the same
// schema in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RawThreads.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"

#include <benchmark/benchmark.h>

#include <QCborValue>
#include <QJsonArray>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>

using namespace orvanta;

namespace {

// Counts from a fixed base and in UTC, so the result depends on neither the clock nor the local
// time zone. The text has a fixed width, so sorting it as text also sorts it by time.
QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1672531200 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Builds the threads through their JSON constructor from a fixed seed, so the saved and the raw
// rows come from the same values in each run.
std::vector<Thread> generate(long n)
{
    std::mt19937 random(7);
    // inbox is listed twice, so about a third of the threads land there. With three accounts, one
    // inbox and account pair gets about a ninth: some 11,000 of 100,000 or 220 of 2,000, enough
    // for the query of 50.
    const char *const boxes[] = { "inbox", "inbox", "archive", "later", "list", "trash" };
    std::vector<Thread> threads;
    threads.reserve(std::size_t(n));
    for (long t = 0; t < n; ++t) {
        const qint64 start = qint64(random() % (365 * 86400));
        QJsonArray messages;
        for (int m = 0; m < 3; ++m) {
            // The middle message alone gets an attachment; the other two carry an empty array.
            QJsonArray attachments;
            if (m == 1)
                attachments.append(QJsonObject { { "id", QStringLiteral("a%1").arg(t) }, { "filename", "report.pdf" },
                    { "mime", "application/pdf" }, { "length", 123456 }, { "encoding", "base64" },
                    { "updated", isoDate(start) } });
            // Messages are 600 seconds apart, so the third is at start + 1200, the same time the
            // thread uses for sort and lastSent. The uid t * 3 + m never repeats: thread 4 gets
            // 12, 13 and 14.
            messages.append(QJsonObject { { "id", QStringLiteral("m%1-%2").arg(t).arg(m) }, { "read", m < 2 },
                { "internal", isoDate(start + m * 600) }, { "sent", m == 2 }, { "tracks", 1 }, { "tracked", m == 2 },
                { "snippet", "Thanks for the numbers, the report is attached and the meeting stays on Monday" },
                { "from", "Ann Lee <ann@example.com>" }, { "to", QJsonArray { "Bob Stone <bob@example.com>" } },
                { "cc", QJsonArray { "carla@example.com" } }, { "attachments", attachments },
                { "subject", "Re: Quarterly report" }, { "status", "resolved" },
                { "rfcId", QStringLiteral("<m%1-%2@mail.example.com>").arg(t).arg(m) },
                { "imap", QJsonArray { QJsonObject { { "folder", "INBOX" }, { "uid", qint64(t * 3 + m) } } } } });
        }
        const QString box = QString::fromLatin1(boxes[random() % std::size(boxes)]);
        // The number is written in hex and padded to 22 digits, which gives ids of 24 characters.
        // For t = 255 that is 5f, twenty zeros and ff.
        QJsonObject json { { "id", QStringLiteral("5f%1").arg(t, 22, 16, QLatin1Char('0')) },
            { "account", QStringLiteral("acc%1").arg(random() % 3) }, { "box", box }, { "status", "resolved" },
            { "internal", isoDate(start) }, { "sort", isoDate(start + 1200) }, { "subject", "Quarterly report" },
            { "messages", messages }, { "lastSent", isoDate(start + 1200) } };
        if (box == "list")
            json.insert("list", QStringLiteral("L%1").arg(random() % 5));
        // About one thread in five has this object; in the others the key is absent.
        if (random() % 5 == 0)
            json.insert("waiting", QJsonObject { { "when", isoDate(start + 86400) }, { "whenRelative", 1 } });
        threads.emplace_back(json);
    }
    return threads;
}

// Keeps one generated set per size, so the save, raw and query benchmarks share it. The returned
// reference stays valid when another size is added, because std::map doesn't move its entries.
const std::vector<Thread> &threads(long n)
{
    static std::map<long, std::vector<Thread>> cache;
    auto &entry = cache[n];
    if (entry.empty())
        entry = generate(n);
    return entry;
}

QString g_folder;
// Number of threads the two query benchmarks expect. They are registered without an argument, so
// main sets it here before they run.
long g_queryRows = 0;

void BM_ThreadSaveBatch(benchmark::State &state)
{
    const auto &rows = threads(state.range(0));
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting with the timer paused keeps each round a save into an empty table.
        cache.delete_(Query { .entity = Thread::entityName() });
        state.ResumeTiming();
        cache.saveBatch(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (cache.count(Query { .entity = Thread::entityName() }) != state.range(0))
        state.SkipWithError("the batch did not store every thread");
}

void BM_RawThreadInsert(benchmark::State &state)
{
    // Encoding happens before the loop, so the raw figure covers the inserts alone, while
    // saveBatch starts from Thread values within the measured time.
    std::vector<bench::RawThreads::Row> encoded;
    for (const Thread &thread : threads(state.range(0)))
        encoded.push_back(bench::RawThreads::encode(thread));
    bench::RawThreads raw(g_folder + "/raw-threads.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"Thread\"");
        state.ResumeTiming();
        raw.insertAll(encoded);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ThreadNewest50(benchmark::State &state)
{
    Cache &cache = Cache::sharedInstance();
    // The large save run leaves the right number of threads behind, so this refills only when the
    // benchmark runs alone or after another size.
    if (cache.count(Query { .entity = Thread::entityName() }) != g_queryRows) {
        cache.delete_(Query { .entity = Thread::entityName() });
        cache.saveBatch(threads(g_queryRows), true);
    }
    const MailBox box(MailBox::Kind::inbox, QStringLiteral("acc1"));
    // Box and sort come from MailBox, as does the account filter. The added status condition drops
    // none of the generated threads, since they are all "resolved".
    const Query query { .entity = Thread::entityName(),
        .predicate = Predicate::andPredicate({ box.predicate(), Predicate::format("status != %@", { "meta" }) }),
        .sort = box.querySort(),
        .limit = 50 };
    for (auto _ : state) {
        std::vector<Thread> rows = cache.fetchAll<Thread>(query);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 50)
            state.SkipWithError("expected 50 threads");
    }
}

void BM_RawThreadNewest50(benchmark::State &state)
{
    std::vector<bench::RawThreads::Row> encoded;
    for (const Thread &thread : threads(g_queryRows))
        encoded.push_back(bench::RawThreads::encode(thread));
    bench::RawThreads raw(g_folder + "/raw-threads.sqlite");
    // The insert benchmark writes to the same file, so its rows have to go first or the newest 50
    // would contain duplicates.
    raw.exec("DELETE FROM \"Thread\"");
    raw.insertAll(encoded);
    for (auto _ : state) {
        auto rows = raw.newest(QStringLiteral("inbox"), QStringLiteral("acc1"));
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 50)
            state.SkipWithError("expected 50 rows");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    g_folder = home.path();

    const long small = bench::benchSize(10000, 500);
    const long large = bench::benchSize(100000, 2000);
    g_queryRows = large;
    // Small comes before large, and the queries are registered last. In the default run order the
    // store therefore already holds the large set when the cached query starts.
    for (long n : { small, large }) {
        bench::medianOf(
            benchmark::RegisterBenchmark("thread_saveBatch", BM_ThreadSaveBatch)->Arg(n), benchmark::kMillisecond);
        bench::medianOf(
            benchmark::RegisterBenchmark("raw_thread_insert", BM_RawThreadInsert)->Arg(n), benchmark::kMillisecond);
    }
    bench::medianOf(benchmark::RegisterBenchmark("thread_newest50", BM_ThreadNewest50), benchmark::kMicrosecond, 9);
    bench::medianOf(
        benchmark::RegisterBenchmark("raw_thread_newest50", BM_RawThreadNewest50), benchmark::kMicrosecond, 9);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (long n : { small, large }) {
        // The library appends the argument to the registered name, as in thread_saveBatch/10000,
        // so the lookup has to build the same key.
        const std::string suffix = "/" + std::to_string(n);
        bench::reportFigure("saveBatch of " + std::to_string(n) + " Thread values (3 message summaries each)",
            { reporter.figures["thread_saveBatch" + suffix].itemsPerSecond, "threads/s" },
            { reporter.figures["raw_thread_insert" + suffix].itemsPerSecond, "rows/s (raw pre-encoded inserts)" },
            bench::Goal::atLeast, 0.40);
    }
    // These two were registered without an argument, so their names have no suffix.
    const double cacheQuery = reporter.figures["thread_newest50"].realTime;
    const double rawQuery = reporter.figures["raw_thread_newest50"].realTime;
    bench::reportFigure("50 newest of a box and account as Thread values", { cacheQuery, "us" },
        { rawQuery, "us (the bare query with row decode)" }, bench::Goal::atMost, 3.00);
    return 0;
}
