// A full rebuild of the sidebar's tab list for a user with 4 accounts and 50
// nested lists over 100,000 stored threads, from set() to the last report,
// beside the same counts as bare SQLite COUNT queries on the same file.
#include "../BenchConfiguration.h"
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Lists/DataSourceDelegate.h"
#include "Base/Network/Session.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Tabs/TabsDataSource.h"
#include "User/User.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace orvanta;

constexpr int accountCount = 4;
constexpr int topLevelLists = 10;
// Each top-level list has two children with one child each: 50 lists.
const char *const listShape[] = { "", "/Clients", "/Clients/Old", "/Projects", "/Projects/2017" };

long g_threads = 0;
// Set in main once the store is filled, before a benchmark runs, and disposed there at the end.
std::shared_ptr<ThreadStore> g_store;
// Fixed rows, one inbox per account and the top-level lists.
const qint64 g_rows = 11 + accountCount + topLevelLists;

// Only adds up the positions reported, so taking the reports costs the measured rebuild next to
// nothing.
class CountingDelegate : public DataSourceDelegate {
public:
    void dataSourceWithInserted(const std::vector<qint64> &positions) override { reports += positions.size(); }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override { reports += positions.size(); }
    void dataSourceWithRemoved(const std::vector<qint64> &) override { }
    std::size_t reports = 0;
};

// Gives acc0 to acc3. RawCounts spells the same four out in its SQL, so a change here or to
// accountCount has to be made there too.
QString accountId(int i)
{
    return QStringLiteral("acc%1").arg(i);
}

// The shape is an index into listShape, with 0 for the top-level list itself: topic 3 and shape 2
// give l3-2, the list named Topic 3/Clients/Old.
QString listId(int topic, int shape)
{
    return QStringLiteral("l%1-%2").arg(topic).arg(shape);
}

void signInUser()
{
    QJsonArray accounts;
    for (int i = 0; i < accountCount; ++i)
        accounts.append(QJsonObject {
            { "id", accountId(i) }, { "type", "google" }, { "email", QStringLiteral("me%1@example.com").arg(i) } });
    QJsonArray lists;
    for (int topic = 0; topic < topLevelLists; ++topic) {
        // Five is the length of listShape; the loops of RawCounts and the draws in fillStore rely
        // on the same number.
        for (int shape = 0; shape < 5; ++shape)
            lists.append(QJsonObject {
                { "id", listId(topic, shape) }, { "name", QStringLiteral("Topic %1").arg(topic) + listShape[shape] } });
    }
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" }, { "accounts", accounts },
        { "lists", lists }, { "preferences", QJsonObject { { "leftSidebarCount", "unread" } } } }));
}

void fillStore()
{
    // A fixed seed, so each run of the same build stores the same threads. An added or dropped
    // draw changes all that follow it.
    std::mt19937 random(20241218);
    std::vector<Thread> threads;
    threads.reserve(std::size_t(g_threads));
    // A box's share is how often it stands here: of 12 threads about 4 go to the inbox, 3 to the
    // archive, 2 to lists and 1 each to later, trash and spam.
    const char *const boxes[] = { "inbox", "inbox", "inbox", "inbox", "archive", "archive", "archive", "later", "list",
        "list", "trash", "spam" };
    for (long i = 0; i < g_threads; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        const QString box = QString::fromLatin1(boxes[random() % std::size(boxes)]);
        const QString internal = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random() % 10000000), Qt::UTC)
                                     .toString(Qt::ISODateWithMs);
        // About one thread in twenty gets the status meta, which the raw counts leave out of the
        // inbox, later, starred and waiting figures.
        QJsonObject json { { "id", id }, { "account", accountId(int(random() % accountCount)) }, { "box", box },
            { "status", random() % 20 == 0 ? "meta" : "resolved" }, { "apiId", "api-" + id }, { "internal", internal },
            { "sort", internal },
            { "messages",
                QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", internal },
                    { "from", "Ann Lee <ann@example.com>" }, { "read", random() % 2 == 0 },
                    { "starred", random() % 20 == 0 } } } } };
        // Only threads in the list box name a list. At 100,000 threads that is about 16,700 over
        // 50 lists, some 330 each.
        if (box == QLatin1String("list"))
            json.insert("list", listId(int(random() % topLevelLists), int(random() % 5)));
        if (random() % 30 == 0)
            json.insert("waiting", QJsonObject { { "when", internal }, { "type", "NoReply" } });
        threads.emplace_back(json);
    }
    Cache::sharedInstance().saveBatch(threads, true);
}

void BM_Rebuild(benchmark::State &state)
{
    const auto delegate = std::make_shared<CountingDelegate>();
    const auto list = TabsDataSource::create(
        TabsDataSourceMode::expanded, delegate, { .threads = g_store, .drafts = nullptr, .lists = nullptr });
    for (auto _ : state) {
        list->set(TabsDataSourceMode::expanded);
        // The list rows come in the last block.
        // Sleeps until the posted rows come; the timer only wakes the loop
        // for the deadline.
        QElapsedTimer waited;
        waited.start();
        QTimer wake;
        // Waiting for more events sleeps until one arrives, so with no wake-up every 100 ms the
        // 60-second limit might not be looked at again.
        wake.start(100);
        while (list->count() < g_rows && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The wait ends at 25 rows or more, or at the deadline, so this catches both too few and
        // too many.
        if (list->count() != g_rows) {
            std::fprintf(stderr, "%lld rows, %lld expected\n", list->count(), g_rows);
            state.SkipWithError("the list has other rows than expected");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * g_rows);
}

// The same counts, each one bare prepared COUNT on the same file.
class RawCounts {
public:
    // Prepares 20 statements: 5 for the inboxes, 3 for later, starred and waiting, 2 for drafts
    // and 10 for the lists. Parsing and planning the SQL thus stay out of the timed run.
    RawCounts()
    {
        sqlite3 *db = bench::rawStore();
        const std::string accounts = "(\"accountId\" = 'acc0' OR \"accountId\" = 'acc1' OR \"accountId\" = 'acc2' OR "
                                     "\"accountId\" = 'acc3')";
        // IS NOT keeps a row whose status is NULL, where an ordinary inequality would yield NULL
        // and drop it.
        const std::string live = " AND \"status\" IS NOT 'meta'";
        const std::string count = "SELECT COUNT(*) FROM \"Thread\" WHERE ";
        add(db, count + "\"read\" = 0 AND \"box\" = 'inbox' AND " + accounts + live);
        for (int i = 0; i < accountCount; ++i)
            add(db,
                count + "\"read\" = 0 AND \"box\" = 'inbox' AND \"accountId\" = '" + accountId(i).toStdString() + "'"
                    + live);
        add(db, count + "\"box\" = 'later' AND " + accounts + live);
        add(db, count + "\"starred\" = 1 AND " + accounts + live);
        add(db, count + "\"waiting\" IS NOT NULL AND " + accounts + live);
        add(db, "SELECT COUNT(*) FROM \"Draft\" WHERE \"status\" = 'Scheduled'");
        add(db, "SELECT COUNT(*) FROM \"Draft\" WHERE \"status\" = 'Draft' OR \"status\" = 'Failed'");
        // One count per top-level list, taking in its four nested ones: for topic 0 the chain is
        // l0-1 to l0-4, each followed by OR, then l0-0 to close it.
        for (int topic = 0; topic < topLevelLists; ++topic) {
            std::string ids;
            for (int shape = 1; shape < 5; ++shape)
                ids += "\"listId\" = '" + listId(topic, shape).toStdString() + "' OR ";
            add(db, count + "\"read\" = 0 AND (" + ids + "\"listId\" = '" + listId(topic, 0).toStdString() + "')");
        }
    }
    ~RawCounts()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
    }
    qint64 run()
    {
        qint64 total = 0;
        for (sqlite3_stmt *statement : m_statements) {
            // A COUNT without grouping gives exactly one row, so a single step is enough; the
            // reset lets the statement run again in the next round.
            if (sqlite3_step(statement) == SQLITE_ROW)
                total += sqlite3_column_int64(statement, 0);
            sqlite3_reset(statement);
        }
        return total;
    }
    std::size_t size() const { return m_statements.size(); }

private:
    // A statement that fails to prepare is printed and left out, and the run goes on with fewer
    // counts.
    void add(sqlite3 *db, const std::string &sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "cannot prepare %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        else
            m_statements.push_back(statement);
    }
    std::vector<sqlite3_stmt *> m_statements;
};

void BM_RawCounts(benchmark::State &state)
{
    RawCounts counts;
    for (auto _ : state)
        benchmark::DoNotOptimize(counts.run());
    // Counted in the list's 25 rows, not in the 20 statements, so the rate compares with that of
    // BM_Rebuild.
    state.SetItemsProcessed(state.iterations() * g_rows);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first, so that the application, the cache and the store are set up after it, and is
    // destroyed last.
    const bench::TemporaryDataHome home;
    // The settings too, so the user's own are never touched.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QCoreApplication application(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());
    // Must be set before fillStore, which reads it.
    g_threads = bench::benchSize(100000, 2000);
    signInUser();
    fillStore();
    g_store = bench::localThreadStore();
    bench::medianOf(benchmark::RegisterBenchmark("tabs_rebuild", BM_Rebuild), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("raw_counts", BM_RawCounts), benchmark::kMillisecond, 3);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Real time, because the rebuild sleeps in the event loop while it waits, which CPU time would
    // not show.
    const double rebuild = reporter.figures["tabs_rebuild"].realTime;
    const double raw = reporter.figures["raw_counts"].realTime;
    bench::reportFigure("full rebuild of the tabs' counts over " + std::to_string(g_threads) + " threads",
        { rebuild, "ms" }, { raw, "ms (the bare counts)" }, bench::Goal::atMost, 2.00);
    g_store->dispose();
    return 0;
}
