// The mail providers' shared loop. One pass's selection over 100,000 stored
// threads of five accounts, 5,000 of them unresolved: from single() to the
// batch handed over (the count that stops at the first, the shown box, the
// fill-up when the box had too few, the ongoing-fetch marks), beside the same
// statements in bare SQLite, rows decoded. Then resolving and saving 1,000
// fetched threads of 5 messages each (resolve() and batchSave() per thread),
// beside Cache::saveBatch of the same resolutions alone, both replacing the
// same stored rows each round. Last the IMAP provider: 2,000 messages
// (400 threads of 5) in passes of 20 threads through a session in memory that
// answers at once (confirm, read, resolve, save), beside Cache::saveBatch of
// the same threads and messages in the same batches; the account also holds
// 20,000 resolved threads of the filled store.
#include "../BenchConfiguration.h"
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "IMAP/IMAPSessionManager.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Providers/IMAPSession.h"
#include "Mail/Providers/MailProvider.h"
#include "Mail/Records/ThreadIMAP.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "User/User.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using namespace orvanta;

// These sizes stay 0 until main() sets them, and fillStore() divides by g_unresolved and then
// takes a remainder by g_threads / g_unresolved. So they must be set before it runs, with at least
// one unresolved thread and no more of them than threads in all. Both pairs of sizes in main()
// give a step of 20: 100,000 / 5,000 and 2,000 / 100.
long g_threads = 0;
long g_unresolved = 0;
long g_resolved = 0;
constexpr int accounts = 5;
// The providers' dependencies return this when they are asked, not when they are built. It is set
// in main() once the store is filled, and must be there before a benchmark starts a pass.
std::shared_ptr<ThreadStore> g_store;

// Counts from a fixed base and not from the clock, so every run stores the same dates: isoDate(60)
// is 2017-07-14T02:41:00.000Z. The text has a fixed width and is in UTC, so its text order is also
// its time order.
QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1500000000 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Index 42 gives the id t00000042 and the message ids t00000042-m0, t00000042-m1 and so on.
// Threads lie 60 seconds apart and their messages one second apart, so threads of up to 60
// messages do not overlap in time and a higher index is a newer thread. The sort date falls one
// second after the last message. Each summary takes the thread's own status.
Thread makeThread(long index, const QString &account, const char *box, const char *status, int messages)
{
    const QString id = QStringLiteral("t%1").arg(index, 8, 10, QLatin1Char('0'));
    QJsonArray summaries;
    for (int m = 0; m < messages; ++m) {
        summaries.append(QJsonObject { { "id", id + "-m" + QString::number(m) }, { "status", status },
            { "internal", isoDate(index * 60 + m) }, { "from", "Ann Lee <ann@example.com>" },
            { "to", QJsonArray { "bob@example.com" } }, { "subject", "Quarterly report" },
            { "rfcId", "<" + id + QString::number(m) + "@mail.example.com>" } });
    }
    return Thread(QJsonObject { { "id", id }, { "account", account }, { "box", box }, { "status", status },
        { "internal", isoDate(index * 60) }, { "sort", isoDate(index * 60 + messages) },
        { "subject", "Quarterly report" }, { "messages", summaries } });
}

// Every twentieth thread unresolved, spread over the accounts and over the
// inbox and the archive.
void fillStore()
{
    std::vector<Thread> batch;
    for (long t = 0; t < g_threads; ++t) {
        // With a step of 20, the unresolved thread is the first of each run of 20, and t / 20
        // gives the whole run to one account. Taking t % accounts instead would put every
        // unresolved thread in acc0, as multiples of 20 are multiples of 5 too. At full size each
        // account gets 1,000 unresolved threads.
        const bool unresolved = t % (g_threads / g_unresolved) == 0;
        batch.push_back(makeThread(t, "acc" + QString::number((t / 20) % accounts), t % 3 == 0 ? "archive" : "inbox",
            unresolved ? "meta" : "resolved", 1));
        // Keeps no more than 5,000 threads in memory at once. The save after the loop takes the
        // remainder: nothing at 100,000 threads, all of them at 2,000.
        if (batch.size() == 5000) {
            Cache::sharedInstance().saveBatch(batch, true);
            batch.clear();
        }
    }
    Cache::sharedInstance().saveBatch(batch, true);
}

// Ends a pass at batch(), which notes how many threads it was given and wakes the benchmark
// instead of fetching them. The resolve benchmarks use the same class without a pass, calling
// resolve() and batchSave() on it directly.
class BenchProvider : public MailProvider {
public:
    explicit BenchProvider(const QString &account)
        : MailProvider(account, QStringLiteral("gmail"), dependencies())
    {
    }
    // Static because the constructor calls it to make an argument for the base class, before this
    // object's own members exist.
    static Dependencies dependencies()
    {
        Dependencies made;
        made.cache = &Cache::sharedInstance();
        made.threadStore = [] { return g_store; };
        return made;
    }
    void batch(const std::vector<Thread> &threads) override
    {
        // The count is written under the mutex that BM_PassSelection waits with, so the waiting
        // thread cannot miss it between testing its condition and going to sleep.
        std::lock_guard lock(mutex);
        handed = threads.size();
        done.notify_all();
    }
    void tryResume() override { }
    // The limit is 20 whatever the flag says, to match the LIMIT 20 of BM_RawSelection; change
    // both together.
    void updateFetchLimit(bool) override { setFetchLimit(20); }
    Observable<QList<Message>> fetchMessages(const Thread &) override
    {
        return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
    }
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override
    {
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    }
    Observable<APIDownload> fetch(const Attachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }

    std::mutex mutex;
    std::condition_variable done;
    // Optional, so that a pass that handed over zero threads can be told from one that has handed
    // over nothing yet.
    std::optional<std::size_t> handed;
};

void BM_PassSelection(benchmark::State &state)
{
    const auto provider = std::make_shared<BenchProvider>(QStringLiteral("acc1"));
    std::size_t handed = 0;
    for (auto _ : state) {
        // batch() here does not mark the pass as finished, so the running flag is cleared by hand
        // before the next single().
        provider->setRunning(false);
        provider->single();
        std::unique_lock lock(provider->mutex);
        // single() is called without the lock, so the batch may arrive before the wait begins and
        // its notification reach nobody. The condition is tested first and finds the count already
        // there. After 30 seconds without a batch the benchmark ends with an error instead of
        // hanging.
        if (!provider->done.wait_for(lock, std::chrono::seconds(30), [&] { return provider->handed.has_value(); })) {
            state.SkipWithError("the pass handed no batch");
            break;
        }
        handed = *provider->handed;
        // Cleared while the lock is still held. A count left here would satisfy the next round's
        // wait at once, and that round would time nothing.
        provider->handed.reset();
    }
    provider->cleanup();
    state.counters["handed"] = double(handed);
}

// The pass's own statements in bare SQL: whether any unresolved thread is
// left (the count stops at the first), the shown box's newest 20, and the
// account's newest only when the box had fewer than 20.
void BM_RawSelection(benchmark::State &state)
{
    const auto entity = EntityRegistry::instance().entity(Thread::entityName());
    const std::string columns = bench::threadColumns();
    // decodeRow() is told to read this many columns, so the number must agree with the column list
    // used in both selects.
    const int count = int(entity->attributes().size());
    constexpr std::size_t limit = 20;
    // The three statements are prepared once, outside the timed loop, so a round pays for stepping
    // and decoding but not for parsing SQL. The joined strings are temporaries, which is enough
    // because SQLite has compiled the text by the time the call returns.
    sqlite3_stmt *counting = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        "SELECT COUNT(*) FROM (SELECT 1 FROM \"Thread\" WHERE status != 'resolved' AND accountId = 'acc1' LIMIT 1)", -1,
        &counting, nullptr);
    sqlite3_stmt *box = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + columns
            + " FROM \"Thread\" WHERE status != 'resolved' AND accountId = 'acc1' AND box = 'inbox' ORDER BY "
              "sortDate DESC LIMIT 20")
            .c_str(),
        -1, &box, nullptr);
    sqlite3_stmt *rest = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + columns
            + " FROM \"Thread\" WHERE status != 'resolved' AND accountId = 'acc1' ORDER BY sortDate DESC LIMIT ?")
            .c_str(),
        -1, &rest, nullptr);
    std::size_t found = 0;
    for (auto _ : state) {
        sqlite3_step(counting);
        const bool any = sqlite3_column_int64(counting, 0) > 0;
        // The value has to be read before the reset. Resetting also ends the statement's read, so
        // that it can be stepped afresh in the next round.
        sqlite3_reset(counting);
        std::vector<std::vector<QVariant>> rows;
        // The order matters: the box is read first, and the second select runs only for what is
        // missing. With 2,000 threads acc1 has 20 unresolved, 13 in the inbox and 7 in the
        // archive, so the second select is bound to 7. With 100,000 the inbox holds 667 and fills
        // the limit alone. With nothing unresolved neither select runs.
        for (sqlite3_stmt *statement : { box, rest }) {
            if (!any || rows.size() >= limit)
                break;
            if (statement == rest)
                sqlite3_bind_int64(rest, 1, qint64(limit - rows.size()));
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.push_back(bench::decodeRow(statement, count));
            // SQLite refuses to bind a value to a statement that has been stepped and not reset,
            // so without this the limit could not be bound in the next round.
            sqlite3_reset(statement);
        }
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    for (sqlite3_stmt *statement : { counting, box, rest })
        sqlite3_finalize(statement);
    state.counters["rows"] = double(found);
}

// A thread as it is stored before resolving, still with the status "meta", together with the full
// messages a fetch would have brought.
struct Fetched {
    Thread thread;
    QList<Message> messages;
};

// Indexes start at g_threads, just past the ids fillStore() used, so these are new rows: t00100000
// is the first at full size. imapThreads() starts at 2 * g_threads, so the two sets stay apart as
// long as g_resolved is no larger than g_threads.
std::vector<Fetched> fetchedThreads()
{
    std::vector<Fetched> made;
    for (long t = 0; t < g_resolved; ++t) {
        Fetched fetched { makeThread(g_threads + t, QStringLiteral("acc0"), "inbox", "meta", 5), {} };
        for (const ThreadMessage &summary : fetched.thread.messages) {
            Message message = Message::fromSummary(summary);
            message.smtpId = summary.rfcId;
            // 54 characters 20 times make a body of 1,080 characters, the same text that
            // memoryIMAPMessage() uses.
            message.body = QStringLiteral("<p>Thanks for the update on the quarterly numbers.</p>").repeated(20);
            fetched.messages.append(message);
        }
        made.push_back(std::move(fetched));
    }
    return made;
}

// What a pass finds before it resolves: the fetched threads stored as
// unresolved and none of their messages, so that every round of either side
// replaces the same rows.
void storeBeforeResolving(const std::vector<Fetched> &fetched)
{
    std::vector<Thread> threads;
    QStringList ids;
    for (const Fetched &each : fetched) {
        threads.push_back(each.thread);
        ids.append(each.thread.id);
    }
    // The whole id list is wrapped in one QVariant because the format has one placeholder. Passing
    // the ids one by one would give it many arguments for a single %@.
    Cache::sharedInstance().delete_(Query { .entity = Message::entityName(),
        .predicate = Predicate::format(QStringLiteral("threadId IN %@"), { QVariant(ids) }) });
    // Writes the threads under their old ids, which turns rows that an earlier round resolved back
    // into "meta".
    Cache::sharedInstance().saveBatch(threads, false);
}

// The rows a resolution saves, to check that both sides save the same ones.
std::size_t rowsOf(const MailProvider::Resolution &resolution)
{
    return resolution.threads.size() + std::size_t(resolution.messages.size());
}

void BM_ResolveAndSave(benchmark::State &state)
{
    const std::vector<Fetched> fetched = fetchedThreads();
    const auto provider = std::make_shared<BenchProvider>(QStringLiteral("acc0"));
    std::size_t saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        storeBeforeResolving(fetched);
        // Set back each round, so the counter holds the rows of one round and not of all rounds
        // together. BM_SaveBatchAlone counts its rows once, and main() compares the two numbers.
        saved = 0;
        state.ResumeTiming();
        for (const Fetched &each : fetched) {
            const MailProvider::Resolution resolution = provider->resolve(each.thread, each.messages);
            saved += rowsOf(resolution);
            provider->batchSave(resolution);
        }
    }
    state.counters["rows_saved"] = double(saved);
    state.SetItemsProcessed(state.iterations() * g_resolved);
}

// The same resolutions, made beforehand from the same stored state, saved
// with Cache::saveBatch alone.
void BM_SaveBatchAlone(benchmark::State &state)
{
    const std::vector<Fetched> fetched = fetchedThreads();
    const auto provider = std::make_shared<BenchProvider>(QStringLiteral("acc0"));
    // Has to come before the resolve() calls below, so that they start from the same stored rows
    // as those in BM_ResolveAndSave.
    storeBeforeResolving(fetched);
    std::vector<std::pair<std::vector<Thread>, std::vector<Message>>> resolved;
    std::size_t saved = 0;
    for (const Fetched &each : fetched) {
        const MailProvider::Resolution resolution = provider->resolve(each.thread, each.messages);
        saved += rowsOf(resolution);
        // The messages are copied from the resolution's list into a vector here, so that the
        // copying stays out of the timed loop.
        resolved.emplace_back(
            resolution.threads, std::vector<Message>(resolution.messages.begin(), resolution.messages.end()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        storeBeforeResolving(fetched);
        state.ResumeTiming();
        // Threads and messages are saved thread by thread, not as one large batch, because the
        // other side also saves after each thread.
        for (const auto &[threads, messages] : resolved) {
            Cache::sharedInstance().saveBatch(threads, false);
            Cache::sharedInstance().saveBatch(messages, false);
        }
    }
    state.counters["rows_saved"] = double(saved);
    state.SetItemsProcessed(state.iterations() * g_resolved);
}

// ---- The IMAP provider.

constexpr int imapMessagesPerThread = 5;
// Counted in threads, though main() sizes it in messages: 2,000 messages / 5 make 400 threads.
long g_imapThreads = 0;

// An IMAP message held in memory.
IMAPMessage memoryIMAPMessage(const QString &rfcId)
{
    // Only the rfcId differs from one message to the next. It is passed back from the stored
    // summary, so an answer carries the identity of the message that was asked for.
    IMAPMessage message;
    message.rfcId = rfcId;
    message.from = QStringLiteral("Ann Lee <ann@example.com>");
    message.to = { QStringLiteral("bob@example.com") };
    message.subject = QStringLiteral("Quarterly report");
    message.preview = QStringLiteral("Thanks for the update on the quarterly numbers.");
    message.body = QStringLiteral("<p>Thanks for the update on the quarterly numbers.</p>").repeated(20);
    return message;
}

// A session whose every place holds a message; each answer comes at once.
class MemoryIMAPSession final : public IMAPSession {
public:
    QString username() const override { return {}; }
    void setUsername(const QString &) override { }
    QString password() const override { return {}; }
    void setPassword(const QString &) override { }
    std::optional<QString> hostname() const override { return std::nullopt; }
    void setHostname(const std::optional<QString> &) override { }
    quint32 port() const override { return 993; }
    void setPort(quint32) override { }
    IMAPConnectionType connectionType() const override { return IMAPConnectionType::tls; }
    void setConnectionType(IMAPConnectionType) override { }
    quint32 maximumConnections() const override { return 2; }
    void setMaximumConnections(quint32) override { }

    Observable<std::optional<IMAPLocationRequest>> fetchFlags(
        const QString &folder, quint32 uid, const ThreadMessage &message) override
    {
        // Answers with the very folder and uid it was asked about, so each message is confirmed at
        // its stored place.
        return SingleEmitObservable(std::optional<IMAPLocationRequest>(IMAPLocationRequest { folder, uid, message }));
    }
    Observable<std::shared_ptr<IMAPMessage>> fetchMessage(
        const QString &, quint32, const ThreadMessage &message) override
    {
        // The message is built during the call, so building it is part of the provider's measured
        // time. BM_IMAPSaveBatchAlone builds its messages before its loop starts.
        return SingleEmitObservable(
            std::make_shared<IMAPMessage>(memoryIMAPMessage(message.rfcId.value_or(QString()))));
    }
    Observable<APIDownload> fetchAttachment(
        const QString &, quint32, const ThreadMessage &, const ThreadMessageAttachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }
    Observable<APIDownload> fetchPart(const QString &, quint32, const QString &, const Attachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }
    void noOperation() override { }
};

class MemoryPool final : public IMAPSessionManager {
public:
    QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const override { return { { "acc2", m_session } }; }
    void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>>) override { }
    void refresh() override { }
    std::shared_ptr<IMAPSession> session(const QString &accountId) const override
    {
        // Only acc2 has a session, and main() gives that account the type "imap". Other ids get a
        // null pointer.
        return accountId == QLatin1String("acc2") ? m_session : nullptr;
    }

private:
    const std::shared_ptr<IMAPSession> m_session = std::make_shared<MemoryIMAPSession>();
};

// The IMAP account's threads, unresolved, each message at its own place.
std::vector<Thread> imapThreads()
{
    std::vector<Thread> made;
    for (long t = 0; t < g_imapThreads; ++t) {
        Thread thread = makeThread(2 * g_threads + t, QStringLiteral("acc2"), "inbox", "meta", imapMessagesPerThread);
        // The uid is raised before it is used, so uids start at 1, as IMAP uids are never 0, and
        // do not repeat in the folder: thread 0 has 1 to 5, thread 1 has 6 to 10.
        quint32 uid = quint32(t * imapMessagesPerThread);
        for (ThreadMessage &summary : thread.messages) {
            ThreadIMAP place;
            place.folder = QStringLiteral("INBOX");
            place.uid = ++uid;
            summary.imap = { place };
        }
        made.push_back(std::move(thread));
    }
    return made;
}

void storeUnresolved(const std::vector<Thread> &threads)
{
    // Has no predicate, so it clears the messages of all accounts, including those the resolve
    // benchmarks saved for acc0.
    Cache::sharedInstance().delete_(Query { .entity = Message::entityName() });
    Cache::sharedInstance().saveBatch(threads, false);
}

void BM_IMAPProvider(benchmark::State &state)
{
    const std::vector<Thread> threads = imapThreads();
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    dependencies.threadStore = [] { return g_store; };
    dependencies.sessionGeneration = [] { return quint64(0); };
    const auto provider = IMAPAccountProvider::create(QStringLiteral("acc2"), dependencies);
    provider->start();
    // Puts back what a round uses up: the stored rows and the marks of ongoing fetches. The limit
    // is set on the MailSync queue, and sync() waits for it, so it is in force before single() is
    // called.
    const auto prepare = [&] {
        storeUnresolved(threads);
        g_store->setOngoingFetches({});
        Queue(Queue::MailSync).queue().sync([&] { provider->setFetchLimit(20); });
    };
    // One single() has to carry the provider through all its passes, 20 of them for 400 threads at
    // 20 each. Sleeping between looks keeps this thread from competing for the processor, at the
    // price of noticing the end some 200 microseconds late.
    const auto passes = [&] {
        provider->single();
        while (provider->isRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    // The account's unresolved threads of the filled store have no IMAP
    // place (each would end in a repair request to the service): they count
    // as read, so every round reads the same 2,000 messages beside the
    // account's 20,000 resolved threads. An untimed first round warms up.
    QStringList stale;
    // Must run before prepare() stores this benchmark's own threads. They too belong to acc2 with
    // the status "meta", and would be marked as resolved without having been read.
    for (const Thread &thread : Cache::sharedInstance().fetchAll<Thread>(
             Query { .entity = Thread::entityName(),
                     .parameters = QueryParameters { { QStringLiteral("accountId"), QStringLiteral("acc2") },
                         { QStringLiteral("status"), QStringLiteral("meta") } } }))
        stale.append(thread.id);
    Cache::sharedInstance().setAttribute(
        Thread::entityName(), stale, QStringLiteral("status"), QStringLiteral("resolved"));
    prepare();
    passes();
    long left = 0;
    // The MailSync queue's own CPU time beside the wall time tells work
    // from waiting.
    double cpu = 0;
    // This clock belongs to the calling thread, so it is read inside blocks on the MailSync queue
    // and not from here. The difference has a meaning only if both blocks run on the same thread.
    // The result is in milliseconds: 2 s and 500,000,000 ns give 2500.
    const auto threadCpu = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        double before = 0;
        Queue(Queue::MailSync).queue().sync([&] { before = threadCpu(); });
        state.ResumeTiming();
        passes();
        // The second reading waits on the queue, so the wall clock is stopped first. It must be
        // running again when the round ends, because the library stops it itself after the last
        // one.
        state.PauseTiming();
        double after = 0;
        Queue(Queue::MailSync).queue().sync([&] { after = threadCpu(); });
        cpu += after - before;
        state.ResumeTiming();
    }
    state.counters["mailsync_cpu_ms"] = cpu / double(state.iterations());
    // prepare() restores the threads before each round, so this sees what the last round left
    // behind. A thread still in "meta" would mean that the item count below includes messages that
    // were not read.
    left = long(Cache::sharedInstance().count(Query { .entity = Thread::entityName(),
        .parameters = QueryParameters { { QStringLiteral("accountId"), QStringLiteral("acc2") },
            { QStringLiteral("status"), QStringLiteral("meta") } } }));
    provider->cleanup();
    if (left != 0)
        state.SkipWithError("threads were left unresolved");
    state.SetItemsProcessed(state.iterations() * g_imapThreads * imapMessagesPerThread);
}

void BM_IMAPSaveBatchAlone(benchmark::State &state)
{
    // Made to match the provider's passes: 400 threads give 20 batches, each with 20 threads and
    // their 100 messages. A last batch with fewer than 20 threads is cut short by std::min.
    std::vector<std::pair<std::vector<Thread>, std::vector<Message>>> batches;
    const std::vector<Thread> threads = imapThreads();
    for (std::size_t first = 0; first < threads.size(); first += 20) {
        std::pair<std::vector<Thread>, std::vector<Message>> batch;
        for (std::size_t t = first; t < std::min(threads.size(), first + 20); ++t) {
            QList<Message> messages;
            for (const ThreadMessage &summary : threads[t].messages) {
                const IMAPMessage fetched = memoryIMAPMessage(summary.rfcId.value_or(QString()));
                // imapThreads() gives every summary exactly one place, so index 0 exists here.
                messages.append(Message::fromIMAPMessage(fetched, summary, summary.imap[0].folder.value_or(QString()),
                    qint64(summary.imap[0].uid.value_or(0))));
            }
            batch.first.push_back(threads[t].patch(messages));
            batch.second.insert(batch.second.end(), messages.begin(), messages.end());
        }
        batches.push_back(std::move(batch));
    }
    for (auto _ : state) {
        for (const auto &[batchThreads, messages] : batches) {
            Cache::sharedInstance().saveBatch(batchThreads, false);
            Cache::sharedInstance().saveBatch(messages, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * g_imapThreads * imapMessagesPerThread);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    // The application's settings too stay out of the user's home.
    const QTemporaryDir configHome;
    // Set before the application object and before CoreManager::configure(), since QSettings works
    // out its folders from this variable when it is first used. Both temporary homes are declared
    // ahead of the application, so they are also removed after it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication application(argc, argv);
    CoreManager::configure(
        std::make_shared<orvanta::bench::BenchConfiguration>(home.path(), std::make_shared<MemoryPool>()));
    g_threads = bench::benchSize(100000, 2000);
    g_unresolved = bench::benchSize(5000, 100);
    g_resolved = bench::benchSize(1000, 20);
    g_imapThreads = bench::benchSize(2000, 100) / imapMessagesPerThread;
    // The user has three of the five accounts that fillStore() writes; acc3 and acc4 are just
    // further rows in the table. Each pair of benchmarks keeps to one account: acc1 for the
    // selection, acc0 for resolving and acc2 for IMAP, so resolving and reading do not use up the
    // threads the selection looks for.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonDocument::fromJson(R"({"id": "u", "accounts": [
        {"id": "acc0", "type": "google", "email": "a0@example.com", "status": "ok"},
        {"id": "acc1", "type": "google", "email": "a1@example.com", "status": "ok"},
        {"id": "acc2", "type": "imap", "email": "a2@example.com", "status": "ok"}]})")
                                                                  .object()));
    fillStore();
    g_store = bench::localThreadStore();
    g_store->setRunning(true);

    bench::medianOf(benchmark::RegisterBenchmark("pass_selection", BM_PassSelection), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("raw_selection", BM_RawSelection), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("resolve_and_save", BM_ResolveAndSave), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("save_batch_alone", BM_SaveBatchAlone), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("imap_provider", BM_IMAPProvider), benchmark::kMillisecond, 5);
    bench::medianOf(
        benchmark::RegisterBenchmark("imap_save_batch_alone", BM_IMAPSaveBatchAlone), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench::Goal;
    // The name must be spelled exactly as it was registered above.
    const auto figure = [&](const char *name) { return reporter.figures[name]; };
    const std::string over = " over " + std::to_string(g_threads) + " threads (" + std::to_string(g_unresolved)
        + " unresolved, " + std::to_string(accounts) + " accounts)";
    const double pass = figure("pass_selection").realTime;
    // The same time is judged twice, against bare SQL and then against a fixed limit. A pass of 6
    // ms beside 4 ms of SQL has the ratio 1.50 and is within 2.00; against 10 ms it has 0.60 and
    // is within 1.00.
    bench::reportFigure("a pass's selection" + over, { pass, "ms" },
        { figure("raw_selection").realTime, "ms (the pass's count and selects in bare SQL, rows decoded)" },
        Goal::atMost, 2.00);
    bench::reportFigure(
        "a pass's selection" + over + ", time", { pass, "ms" }, { 10.0, "ms (the limit)" }, Goal::atMost, 1.00);
    // Both sides must have saved the same rows, or the ratio means nothing.
    const double resolvedRows = figure("resolve_and_save").counters["rows_saved"];
    const double savedRows = figure("save_batch_alone").counters["rows_saved"];
    // Whole numbers of this size are exact in a double, so comparing for equality is sound. A
    // mismatch only prints a warning, and the figure is still reported.
    if (resolvedRows != savedRows)
        std::printf(
            "resolve + batchSave saved %.0f rows, saveBatch alone %.0f: the figure below compares unlike work\n",
            resolvedRows, savedRows);
    // These are rates, where more is better, so the goal is a lower bound: 4,000 threads/s beside
    // 8,000 gives 0.50 and just meets it.
    bench::reportFigure("resolve + batchSave of " + std::to_string(g_resolved) + " fetched threads of 5 messages",
        { figure("resolve_and_save").itemsPerSecond, "threads/s" },
        { figure("save_batch_alone").itemsPerSecond, "threads/s (Cache::saveBatch of the same rows)" }, Goal::atLeast,
        0.50);
    bench::reportFigure("the IMAP provider reading " + std::to_string(g_imapThreads * imapMessagesPerThread)
            + " messages in passes of 20 threads (confirm, read, resolve, save)",
        { figure("imap_provider").itemsPerSecond, "messages/s" },
        { figure("imap_save_batch_alone").itemsPerSecond, "messages/s (Cache::saveBatch of the same rows)" },
        Goal::atLeast, 0.33);
    g_store->dispose();
    return 0;
}
