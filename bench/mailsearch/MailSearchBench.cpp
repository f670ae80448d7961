// One keystroke of a mail search over 100,000 stored threads of which
// 20,000 match: the local read and the write-back of lastQuery until the
// thread store publishes the matches, beside the bare SQLite select of the
// same rows (decoded) and one UPDATE of their lastQuery in one transaction.
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailSearch.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using namespace orvanta;

long g_size = 0;
// Lower case on purpose of the match: the subjects say "Invoice", and SQLite's LIKE ignores case
// for ASCII letters.
const QString g_text = QStringLiteral("invoice");
// Both are globals because the benchmark functions take no arguments of their own. main creates
// them after the fill and releases them before it returns.
std::shared_ptr<ThreadStore> g_store;
std::shared_ptr<MailSearch> g_search;

QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1500000000 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// One thread in five carries the searched word in its subject.
void fill()
{
    std::vector<Thread> threads;
    threads.reserve(std::size_t(g_size));
    // Thread t is dated t minutes after the base and its two messages are a second apart, so the
    // sort dates are distinct. The word appears in the subjects alone: thread 10 is "Invoice 10
    // for March", thread 11 is "Lunch plans".
    for (long t = 0; t < g_size; ++t) {
        const QString subject
            = t % 5 == 0 ? QStringLiteral("Invoice %1 for March").arg(t) : QStringLiteral("Lunch plans");
        QJsonArray messages;
        for (int m = 0; m < 2; ++m) {
            messages.append(QJsonObject { { "id", QStringLiteral("m%1-%2").arg(t).arg(m) },
                { "internal", isoDate(qint64(t) * 60 + m) },
                { "from", QStringLiteral("ann%1@example.com").arg(t % 40) },
                { "to", QJsonArray { QStringLiteral("bob%1@example.com").arg(t % 30) } }, { "subject", subject },
                { "snippet", "See the figures attached" }, { "status", "resolved" } });
        }
        threads.emplace_back(QJsonObject { { "id", QStringLiteral("t%1").arg(t) }, { "account", "acc1" },
            { "box", "inbox" }, { "internal", isoDate(qint64(t) * 60) }, { "sort", isoDate(qint64(t) * 60) },
            { "subject", subject }, { "status", "resolved" }, { "messages", messages } });
    }
    Cache::sharedInstance().saveBatch(threads, true);
}

void BM_Keystroke(benchmark::State &state)
{
    // Guards found and done, which the subscriber writes when the store publishes, possibly on
    // another thread than the one waiting below.
    std::mutex mutex;
    std::condition_variable published;
    std::size_t found = 0;
    bool done = false;
    const Disposable events = g_store->subscribe([&](const ThreadStore::StoreAction &action) {
        // Other kinds of action are ignored, so the wait below ends only with a published batch.
        if (action.kind() != ThreadStore::StoreAction::Case::batch)
            return;
        std::lock_guard lock(mutex);
        found = action.models().size();
        done = true;
        published.notify_all();
    });
    for (auto _ : state) {
        {
            // The flag is cleared before the query is set, or a quick answer could be wiped out
            // and the wait would never end. The lock is released first too, so the subscriber can
            // take it even if it is called from within setQuery.
            std::lock_guard lock(mutex);
            done = false;
        }
        g_search->setQuery(g_text);
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping, so a batch that arrived earlier is noticed,
            // and a spurious wakeup goes back to waiting.
            published.wait(lock, [&] { return done; });
        }
        // Cleared, the text starts no service search when the pause ends.
        g_search->setQuery(QString());
    }
    // The subscriber refers to the local mutex, condition and counters, so it must be detached
    // before they go out of scope.
    events.dispose();
    // fill marks the multiples of five, so the size should divide by five. With 1,000 threads both
    // sides give 200, but 1,001 would match 201 against an expected 200.
    if (found != std::size_t(g_size / 5))
        state.SkipWithError("the search found other threads");
    state.counters["found"] = double(found);
}

void BM_RawKeystroke(benchmark::State &state)
{
    const auto entity = EntityRegistry::instance().entity(Thread::entityName());
    const std::string columns = bench::threadColumns();
    sqlite3_stmt *select = nullptr;
    // The pattern is written as ?1 in three places, so a single bind serves subject, participants
    // and lastQuery.
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + columns
            + " FROM \"Thread\" WHERE (subject LIKE ?1 OR participantsString LIKE ?1 OR lastQuery LIKE ?1) AND box != "
              "'spam' ORDER BY internalDate DESC")
            .c_str(),
        -1, &select, nullptr);
    sqlite3_stmt *update = nullptr;
    // The ids arrive as one JSON array that json_each unfolds into rows. One prepared statement
    // thus handles 200 or 20,000 matches without a parameter per id.
    sqlite3_prepare_v2(bench::rawStore(),
        "UPDATE \"Thread\" SET lastQuery = ?1 WHERE id IN (SELECT value FROM json_each(?2))", -1, &update, nullptr);
    // Built outside the loop because SQLITE_STATIC makes SQLite read these bytes in place at each
    // step.
    const QByteArray pattern = "%" + g_text.toUtf8() + "%";
    const QByteArray text = g_text.toUtf8();
    const int count = int(entity->attributes().size());
    std::size_t found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(select, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        std::vector<std::vector<QVariant>> rows;
        QJsonArray ids;
        while (sqlite3_step(select) == SQLITE_ROW) {
            rows.push_back(bench::decodeRow(select, count));
            // The first decoded value is used as the id, so the column list must begin with it.
            ids.append(rows.back().front().toString());
        }
        // Reset lets the pattern be bound again in the next round. The first update writes the
        // word to lastQuery, but those rows already match by subject, so the count stays the same.
        sqlite3_reset(select);
        const QByteArray idText = QJsonDocument(ids).toJson(QJsonDocument::Compact);
        sqlite3_exec(bench::rawStore(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 2, idText.constData(), int(idText.size()), SQLITE_STATIC);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(bench::rawStore(), "COMMIT", nullptr, nullptr, nullptr);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    if (found != std::size_t(g_size / 5))
        state.SkipWithError("the bare select found other rows");
    state.counters["found"] = double(found);
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application object and after the stores are
    // released at the end.
    const bench::TemporaryDataHome home;
    QCoreApplication application(argc, argv);
    g_size = bench::benchSize(100000, 1000);
    // Needs g_size, and runs before the thread store is created so that the rows are already
    // there.
    fill();
    g_store = bench::localThreadStore();
    // Without a realtime connection and a message store, the search works on the local threads
    // alone.
    g_search = MailSearch::create(
        MailSearch::Dependencies { .threads = g_store, .realtime = nullptr, .messageStore = nullptr });
    bench::medianOf(benchmark::RegisterBenchmark("mailsearch_keystroke", BM_Keystroke), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("raw_select_update", BM_RawKeystroke), benchmark::kMillisecond, 3);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double search = reporter.figures["mailsearch_keystroke"].realTime;
    const double raw = reporter.figures["raw_select_update"].realTime;
    bench::reportFigure(
        "one keystroke over " + std::to_string(g_size) + " stored threads, " + std::to_string(g_size / 5) + " matching",
        { search, "ms" }, { raw, "ms (the bare select with row decode and one UPDATE)" }, bench::Goal::atMost, 2.00);
    // The search was given the thread store, so it goes first. As globals, both would otherwise
    // outlive the application object and the temporary folder, which end with main.
    g_search.reset();
    g_store.reset();
    return 0;
}
