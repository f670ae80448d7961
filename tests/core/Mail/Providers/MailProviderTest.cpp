// The loop every mail provider shares: which threads a pass picks, what a
// failed batch leads to, the saving step, the telemetry the service asks for
// and the fetch limit. With a provider of the test's own whose batch records
// what it was given, a real store file, a thread store of the test's own and
// virtual time.
#include "Mail/Providers/MailProvider.h"

#include "Base/Network/APIError.h"
#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Mail/Providers/ProviderFetchLimit.h"
#include "Mail/Records/MailSyncHistory.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Account.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <sqlite3.h>

#include <condition_variable>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The message passed with each failed batch, and the key by which the tests count its log records.
const QString failed = QStringLiteral("Batch thread request failed");

// A provider whose batch records the threads it was handed.
class PassProvider : public MailProvider {
public:
    PassProvider(QString accountId, Dependencies dependencies)
        : MailProvider(std::move(accountId), QStringLiteral("gmail"), std::move(dependencies))
    {
    }

    // Only notes the ids, joined by commas in the order given. It neither ends the loop nor asks
    // for the next pass, so the provider stays running until the test reports an error or toggles
    // it off.
    void batch(const std::vector<Thread> &threads) override
    {
        QStringList ids;
        for (const Thread &thread : threads)
            ids.append(thread.id);
        // Batches are handed over on the sync queue while the test reads the list from its own
        // thread.
        std::lock_guard lock(mutex);
        batches.append(ids.join(','));
    }
    // Resuming goes through the shared back-off with its exact wait, so the tests can foretell
    // when the next pass comes.
    void tryResume() override { backOff(BackOffWait::exact); }
    void updateFetchLimit(bool force) override
    {
        setFetchLimit(ProviderFetchLimit::current(ProviderFetchLimit::Size::google, fetchLimit(), force));
    }
    // This and the two fetches below end at once with a client error. The loop under test hands
    // threads to batch() and needs no result from them.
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
    // Patches the thread with the messages and passes the messages on unchanged.
    Resolution resolve(const Thread &thread, const QList<Message> &messages) override
    {
        return Resolution { { thread.patch(messages) }, messages };
    }
    // Lets a test report that a batch went through, which ends the row of failures that the waits
    // depend on.
    void cleanSuccess() { noteCleanBatch(); }

    // Gives a copy taken under the lock, so the caller can compare it while further batches come
    // in.
    QStringList recorded()
    {
        std::lock_guard lock(mutex);
        return batches;
    }

    std::mutex mutex;
    QStringList batches;
};

// The minute sets all the dates of the thread within the hour from 9:00, and so its place in
// newest-first order. It must stay within 0 to 59, or the time is invalid. The thread gets one
// message, named after it with "-m".
QJsonObject providerThreadJson(
    const QString &id, const QString &account, const char *box, const char *status, int minute)
{
    const QString date = QDateTime(QDate(2024, 3, 1), QTime(9, minute), Qt::UTC).toString(Qt::ISODateWithMs);
    return QJsonObject { { "id", id }, { "account", account }, { "box", box }, { "status", status },
        { "internal", date }, { "sort", date }, { "lastSent", date },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", date } } } } };
}

class MailProviderTest : public testing::Test {
protected:
    // The order matters: the user is signed in before the stores are built on the accounts, and
    // the provider comes last because make() hands it the thread store.
    void SetUp() override
    {
        random = &ScriptedRandom::install(ScriptedRandom::Fallback::Seeded);
        // The message store makes no provider of its own: the test's are the only ones.
        MessageStore::instance().setProviderFactory(
            [](const std::shared_ptr<Account> &) -> std::shared_ptr<MailProvider> { return nullptr; });
        // Two working accounts of different types, and "bad", whose status asks for a new sign-in.
        signIn(R"({"id": "u", "accounts": [
            {"id": "g1", "type": "google", "email": "me@gmail.example", "status": "ok"},
            {"id": "c1", "type": "icloud", "email": "me@icloud.example", "status": "ok"},
            {"id": "bad", "type": "google", "email": "old@gmail.example", "status": "invalid"}]})");
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = {},
        });
        // Its own pass would page mailboxes from the service: held off.
        threads->setRunning(true);
        // Sorts the store's events into two lists: the ends of actions, and the threads announced
        // singly. Other kinds are ignored.
        events = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            std::lock_guard lock(eventsMutex);
            if (action.kind() == ThreadStore::StoreAction::Case::completed)
                completions.push_back(*action.action());
            else if (action.kind() == ThreadStore::StoreAction::Case::single)
                singles.append(action.model()->id);
        });
        provider = make("g1");
    }
    // The provider stops first, because it works with the thread store that is disposed after it.
    void TearDown() override
    {
        provider->cleanup();
        events.dispose();
        threads->dispose();
        signIn(nullptr);
    }

    // Builds a provider wired to the fixture's parts and starts it. A test that makes one of its
    // own has to call cleanup() on it, as TearDown does so only for the shared one.
    std::shared_ptr<PassProvider> make(const QString &accountId)
    {
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        // The lambda holds its own reference to the store, so the store lives at least as long as
        // the provider that keeps it.
        dependencies.threadStore = [store = threads] { return store; };
        dependencies.realtime = &realtime;
        dependencies.networkStore = &networkStore;
        // Read anew at each call, so a test can raise the number in the middle of a batch and make
        // its outcome belong to an earlier session.
        dependencies.sessionGeneration = [this] { return generation.load(); };
        // This repair and the one below are only written down, so the tests see which one an error
        // leads to without a real sign-in.
        dependencies.clearToken = [this](const Account &account) {
            std::lock_guard lock(eventsMutex);
            repairs.append("clearToken " + account.id());
        };
        dependencies.reauthenticateAccount = [this](const QString &id) {
            std::lock_guard lock(eventsMutex);
            repairs.append("reauthenticate " + id);
        };
        auto made = std::make_shared<PassProvider>(accountId, dependencies);
        made->start();
        return made;
    }

    // Stores threads of g1: inbox i0 (newest) .. i<n-1>, archive a0 .. a<m-1>
    // older than all of them, and a resolved and another account's thread.
    static void storeThreads(int inbox, int archive)
    {
        // With minutes counted down from 59 for the inbox and from 20 for the archive, 39 inbox
        // threads are the most that stay newer than the archive, and 21 archive threads the most
        // that keep a valid minute.
        std::vector<Thread> stored;
        for (int i = 0; i < inbox; ++i)
            stored.emplace_back(providerThreadJson("i" + QString::number(i), "g1", "inbox", "meta", 59 - i));
        for (int i = 0; i < archive; ++i)
            stored.emplace_back(providerThreadJson("a" + QString::number(i), "g1", "archive", "stale", 20 - i));
        // Both extra threads are as new as i0. A pass that overlooked the status or the account
        // would pick them among the first.
        stored.emplace_back(providerThreadJson("done", "g1", "inbox", "resolved", 59));
        stored.emplace_back(providerThreadJson("theirs", "c1", "inbox", "meta", 59));
        // A failed assertion leaves only this function, not the calling test, which then goes on
        // with whatever is stored.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(stored));
    }

    // Runs one pass to its end (a batch or the end of the loop).
    QStringList pass(const std::shared_ptr<PassProvider> &which)
    {
        // The recorded list grows over the life of the provider, so only what was added after this
        // point is returned. An empty result means that the loop ended without a batch.
        const qsizetype before = which->recorded().size();
        which->single();
        // single() only schedules the pass; it has run once the queue is empty.
        EXPECT_TRUE(drain(Queue::MailSync));
        const QStringList batches = which->recorded();
        return batches.mid(before);
    }

    std::vector<ThreadStoreAction> completed()
    {
        std::lock_guard lock(eventsMutex);
        return completions;
    }
    QStringList repaired()
    {
        std::lock_guard lock(eventsMutex);
        return repairs;
    }

    // Members are set up in the order they are declared, so virtual time is in place before the
    // parts below it are built.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;
    std::unique_ptr<RealTime> realtimeOwned = RealTime::create(nullptr);
    RealTime &realtime = *realtimeOwned;
    NetworkStore networkStore { nullptr };
    ScriptedRandom *random = nullptr;
    // Atomic, because the provider may read it on its queue while a test changes it.
    std::atomic<quint64> generation { 1 };
    std::shared_ptr<ThreadStore> threads;
    std::shared_ptr<PassProvider> provider;
    Disposable events;
    // Guards the three lists below, which are filled by callbacks.
    std::mutex eventsMutex;
    std::vector<ThreadStoreAction> completions;
    QStringList singles;
    QStringList repairs;
};

TEST_F(MailProviderTest, APassPicksThePriorityThreadAloneElseTheShownBoxThenTheRest)
{
    struct Case {
        const char *name;
        int inbox;
        int archive;
        int fetchLimit;
        std::optional<QString> priority;
        MailBox::Kind box;
        const char *batch; // none: the loop ends
        bool priorityKept;
    };
    // Traced for "the rest fills up": the limit is 4, the archive gives a0, a1 and a2, and the one
    // place left goes to the newest thread of the account, i0. For "the rest repeats the box" i0
    // and i1 leave two places, but the two newest are again i0 and i1, so the batch stays at two.
    const Case cases[] = {
        { "nothing unresolved", 0, 0, 20, std::nullopt, MailBox::Kind::inbox, nullptr, false },
        { "the priority thread alone", 3, 2, 20, "a1", MailBox::Kind::inbox, "a1", false },
        { "another account's priority thread", 2, 1, 20, "theirs", MailBox::Kind::inbox, "i0,i1,a0", true },
        { "a resolved priority thread", 1, 0, 20, "done", MailBox::Kind::inbox, "i0", true },
        { "the box fills the limit", 5, 3, 3, std::nullopt, MailBox::Kind::inbox, "i0,i1,i2", false },
        { "the rest fills up", 2, 3, 4, std::nullopt, MailBox::Kind::archive, "a0,a1,a2,i0", false },
        // The rest's newest are the box's: taken once, so fewer than the limit.
        { "the rest repeats the box", 2, 3, 4, std::nullopt, MailBox::Kind::inbox, "i0,i1", false },
        { "another box shown", 2, 2, 3, std::nullopt, MailBox::Kind::archive, "a0,a1,i0", false },
        { "a limit below 1 counts as 1", 3, 0, 0, std::nullopt, MailBox::Kind::inbox, "i0", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Threads of the case before would otherwise be picked again.
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
        storeThreads(c.inbox, c.archive);
        // The marks are cleared too, because the whole map is compared below.
        threads->setOngoingFetches({});
        threads->setPriorityBox(MailBox(c.box, QStringLiteral("g1")));
        provider->setFetchLimit(c.fetchLimit);
        if (c.priority)
            threads->setPriorityThreadId(c.priority);
        else
            threads->setPriorityThreadId(std::nullopt);

        const QStringList batches = pass(provider);
        // Without a batch nothing is left to report back, so the loop must have stopped by itself.
        if (!c.batch) {
            EXPECT_TRUE(batches.isEmpty());
            EXPECT_FALSE(provider->isRunning());
            continue;
        }
        EXPECT_EQ(batches, QStringList({ c.batch }));
        EXPECT_TRUE(provider->isRunning()); // until the batch says otherwise
        // A priority thread that was taken is cleared, so the next pass returns to the shown box.
        // One that could not be taken, being resolved or of another account, stays set.
        EXPECT_EQ(threads->priorityThreadId(), c.priorityKept ? c.priority : std::nullopt);
        // Every thread handed over is marked as fetched, but the priority
        // thread taken alone.
        QMap<QString, bool> expected;
        // True only when the priority thread was taken alone. The map is then expected to be
        // empty.
        if (!(c.priority && !c.priorityKept)) {
            for (const QString &id : QString(c.batch).split(','))
                expected.insert(id, false);
        }
        EXPECT_EQ(threads->ongoingFetches(), expected);
        // Makes the provider idle again. A pass starts only from that state, so without this the
        // next case would record nothing.
        provider->toggle(false);
    }
}

// The first part leaves a batch open on purpose, since the provider counts as running until a
// batch reports back.
TEST_F(MailProviderTest, PassesStartOnlyWhenIdleAndForAWorkingAccountOfTheUser)
{
    storeThreads(2, 0);
    ASSERT_EQ(pass(provider), QStringList({ "i0,i1" }));
    // Mid-batch, run() starts nothing.
    provider->run();
    ASSERT_TRUE(drain(Queue::MailSync));
    // Still the one batch from before: a second would fetch the same threads twice.
    EXPECT_EQ(provider->recorded().size(), 1);

    // An account that needs signing in again, or is not the user's, reads
    // nothing; the loop ends with syncFinished at start and end.
    for (const char *account : { "bad", "stranger" }) {
        SCOPED_TRACE(account);
        const auto other = make(account);
        // Completions of earlier passes are in the list as well, so the two for this account are
        // counted from here.
        const size_t before = completed().size();
        EXPECT_TRUE(pass(other).isEmpty());
        EXPECT_FALSE(other->isRunning());
        // One event comes at the start and one at the end, so whoever shows the progress of the
        // sync also hears of a pass that read nothing.
        EXPECT_EQ(completed().size(), before + 2);
        other->cleanup();
    }
}

TEST_F(MailProviderTest, CleanupCancelsAPassNotYetRun)
{
    storeThreads(2, 0);
    // Keep the queue busy so the pass is scheduled but not run.
    std::mutex mutex;
    // The flag says whether the block may go on. Waiting with a condition covers both a wake-up
    // without cause and a release that comes before the wait has begun.
    std::condition_variable released;
    bool open = false;
    // This block holds the queue, so the pass that single() schedules cannot run before the
    // provider is switched off and cleaned up.
    Queue(Queue::MailSync).queue().async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return open; });
    });
    provider->single();
    provider->toggle(false);
    provider->cleanup();
    {
        // Set under the mutex, so the change cannot fall between the block's check of the flag and
        // its wait, where the wake-up would be lost.
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    ASSERT_TRUE(drain(Queue::MailSync));
    // The cancelled pass must not run once the queue is free: its provider has already been
    // cleaned up.
    EXPECT_TRUE(provider->recorded().isEmpty());
    EXPECT_FALSE(provider->isRunning());
}

TEST_F(MailProviderTest, BatchSaveStoresThreadsThenMessagesAndAnnouncesEachThread)
{
    // Both messages belong to t1. Thread t2 has none and is saved and announced all the same.
    Message first;
    first.id = "m1";
    first.threadId = "t1";
    first.accountId = "g1";
    Message second = first;
    second.id = "m2";
    provider->batchSave(MailProvider::Resolution { { Thread(providerThreadJson("t1", "g1", "inbox", "resolved", 1)),
                                                       Thread(providerThreadJson("t2", "g1", "inbox", "resolved", 2)) },
        { first, second } });
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 2);
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Message" }), 2);
    // One announcement for each thread, in the order of the resolution, and none for the messages.
    EXPECT_EQ(singles, QStringList({ "t1", "t2" }));

    // Messages alone: saved, nothing announced.
    Message third = first;
    third.id = "m3";
    provider->batchSave(MailProvider::Resolution { {}, { third } });
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Message" }), 3);
    // The count stays at two: announcements follow from the saved threads, and this resolution has
    // none.
    EXPECT_EQ(singles.size(), 2);
}

TEST_F(MailProviderTest, ThreadsTheStoreRefusesAreNotAnnounced)
{
    // The trigger below can be created only once its table exists, so the store is used first.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0); // the tables exist
    sqlite3 *db = nullptr;
    // A second connection to the same store file, used only to plant the trigger.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(CoreDataStackManager::sharedManager().storeURL().toLocalFile()), &db),
        SQLITE_OK);
    // The trigger aborts each insert into the Thread table and leaves the Message table alone. It
    // is stored in the database, so it still applies after this connection is closed.
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TRIGGER refuse_thread BEFORE INSERT ON \"Thread\" "
                  "BEGIN SELECT RAISE(ABORT, 'the disk refuses'); END;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    Message fetched;
    fetched.id = "m1";
    fetched.threadId = "t1";
    fetched.accountId = "g1";
    {
        // The refused save is expected to write this log entry, and only within this block.
        ExpectLog refused("orvanta.system", "could not save entities");
        provider->batchSave(MailProvider::Resolution {
            { Thread(providerThreadJson("t1", "g1", "inbox", "resolved", 1)) }, { fetched } });
    }
    // The message is saved although its thread was refused: one failed step does not stop the
    // other.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Message" }), 1);
    // An announced thread would send listeners to the store for something it does not hold, so the
    // list must be empty.
    std::lock_guard lock(eventsMutex);
    EXPECT_TRUE(singles.isEmpty());
}

TEST_F(MailProviderTest, AFailedBatchIsLoggedRepairedAndRetriedAsItsErrorAsks)
{
    struct Case {
        const char *name;
        QString account;
        Error error;
        bool logged;
        int next; // milliseconds until the next pass; < 0: none
        const char *repair;
        int fetchLimit; // after, from 20
        bool poorConnection;
    };
    // A wait of 700 comes from the 0.7 s passed with the error, the quick retry; 5000 is the first
    // step of the back-off. Being offline plans no pass at all. The same refusal, 401, leads to a
    // cleared token for the Google account and to a new sign-in for the iCloud one. A timeout
    // halves the limit from 20 to 10 and reports a poor connection.
    const Case cases[] = {
        { "offline", "g1", APIError::offline(), false, -1, nullptr, 20, false },
        { "server error", "g1", APIError::serverError(), false, 5000, nullptr, 20, false },
        { "not connected", "g1", NetworkError { NetworkError::Code::NotConnectedToInternet }, false, 700, nullptr, 20,
            false },
        { "refused Gmail token", "g1", HTTPStatusError { 401 }, true, 700, "clearToken g1", 20, false },
        { "refused iCloud login", "c1", HTTPStatusError { 401 }, true, 700, "reauthenticate c1", 20, false },
        { "rate limited", "g1", HTTPStatusError { 429 }, true, 5000, nullptr, 20, false },
        { "unavailable", "g1", HTTPStatusError { 503 }, true, 5000, nullptr, 20, false },
        { "timed out", "g1", NetworkError { NetworkError::Code::TimedOut }, true, 700, nullptr, 10, true },
        { "forbidden", "g1", HTTPStatusError { 403 }, true, 700, nullptr, 20, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
        // The thread belongs to the account of the case, because a pass reads only its own
        // account's threads. It stays unresolved, so the retry finds it again.
        std::vector<Thread> stored { Thread(providerThreadJson("t-" + c.account, c.account, "inbox", "meta", 1)) };
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(stored));
        // A new provider for each case, so that a quick retry already spent or a longer wait does
        // not carry over to the next.
        const auto failing = make(c.account);
        failing->setFetchLimit(20);
        std::atomic<int> poor = 0;
        const Disposable watch = networkStore.subscribe([&](const NetworkStoreAction &action) {
            if (action.kind == NetworkStoreAction::Kind::poorConnection)
                ++poor;
        });
        // Records and repairs pile up over the cases, so each case looks only at what it added.
        const size_t logsBefore = remote.logsWithMessage(failed).size();
        const qsizetype repairsBefore = repaired().size();

        // An error is the outcome of a batch, so one has to be under way first.
        ASSERT_EQ(pass(failing).size(), 1);
        failing->handleBatchError(failed, c.error, 0.7);
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(remote.logsWithMessage(failed).size() - logsBefore, c.logged ? 1u : 0u);
        EXPECT_EQ(repaired().mid(repairsBefore), c.repair ? QStringList({ c.repair }) : QStringList());
        EXPECT_EQ(failing->fetchLimit(), c.fetchLimit);
        EXPECT_EQ(poor.load(), c.poorConnection ? 1 : 0);
        // Ten minutes of virtual time pass without another batch, well beyond any wait in the
        // table.
        if (c.next < 0) {
            EXPECT_FALSE(failing->isRunning());
            clock.advance(600.0);
            ASSERT_TRUE(drain(Queue::MailSync));
            EXPECT_EQ(failing->recorded().size(), 1);
        } else {
            EXPECT_TRUE(failing->isRunning());
            // Checked 50 ms before the time is up and again at the time itself, so a retry that
            // comes too early fails as well as one that is missing.
            clock.advance(std::chrono::milliseconds(c.next - 50));
            ASSERT_TRUE(drain(Queue::MailSync));
            EXPECT_EQ(failing->recorded().size(), 1);
            clock.advance(std::chrono::milliseconds(50));
            ASSERT_TRUE(waitFor([&] { return failing->recorded().size() == 2; }));
        }
        watch.dispose();
        failing->cleanup();
    }
    EXPECT_FALSE(remote.anyContains("session-secret"));
}

TEST_F(MailProviderTest, AQuickRetryIsGivenOnceUntilABatchGoesThrough)
{
    storeThreads(1, 0);
    // Reports one failure and checks that the next pass comes at the expected time, not 50 ms
    // earlier. It ends with a new batch under way, so it can be called again directly.
    const auto failOnce = [&](int expectedWait) {
        const qsizetype before = provider->recorded().size();
        provider->handleBatchError(failed, HTTPStatusError { 403 }, 0.5);
        ASSERT_TRUE(drain(Queue::MailSync));
        clock.advance(std::chrono::milliseconds(expectedWait - 50));
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(provider->recorded().size(), before);
        clock.advance(std::chrono::milliseconds(50));
        ASSERT_TRUE(waitFor([&] { return provider->recorded().size() == before + 1; }));
    };
    ASSERT_EQ(pass(provider).size(), 1);
    // The first failure gets the 0.5 s it was passed. The next two are backed off by 5 s and then
    // 25 s, although they pass the same 0.5.
    failOnce(500);
    failOnce(5000); // logged again, but backed off
    failOnce(25000);
    EXPECT_EQ(remote.logsWithMessage(failed).size(), 3u);
    // Run on the provider's own queue, where its passes run too. After it the quick retry is
    // available again, so the next wait is back to 500 ms.
    Queue(Queue::MailSync).queue().sync([&] { provider->cleanSuccess(); });
    failOnce(500);

    // An outcome of a batch begun before the user signed out changes nothing.
    const quint64 before = generation.load();
    // The failure below carries the earlier number and no longer matches the current one. The
    // count stays at four, the records of the four failures before it.
    ++generation;
    provider->handleBatchError(failed, HTTPStatusError { 403 }, 0.5, before);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(remote.logsWithMessage(failed).size(), 4u);
}

TEST_F(MailProviderTest, BackOffWaitsGrowFiveFoldUpTo300Seconds)
{
    storeThreads(1, 0);
    ASSERT_EQ(pass(provider).size(), 1);
    // Each wait is five times the one before: 5, 25, 125. The next would be 625 and is held at
    // 300, where it stays.
    for (const double wait : { 5.0, 25.0, 125.0, 300.0, 300.0 }) {
        SCOPED_TRACE(wait);
        const qsizetype before = provider->recorded().size();
        // The 0.2 s passed here play no part: an unavailable server is backed off from the first
        // failure on.
        provider->handleBatchError(failed, HTTPStatusError { 503 }, 0.2);
        ASSERT_TRUE(drain(Queue::MailSync));
        clock.advance(wait - 0.5);
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(provider->recorded().size(), before);
        clock.advance(0.5);
        ASSERT_TRUE(waitFor([&] { return provider->recorded().size() == before + 1; }));
        // Read after the retry has started: the wait just used is kept, as the next one is worked
        // out from it.
        EXPECT_EQ(provider->timeToRetry(), wait);
    }
}

TEST_F(MailProviderTest, TelemetryRequestsAreAnsweredWithTheQueuedCountUntilCleanup)
{
    storeThreads(3, 2);
    // The next random draw gives 30, which becomes a delay of 30 s before the record is written.
    random->push(30);
    realtime.emit(RealTimeEvent(RealTimeEvent::Case::telemetryRequested));
    realtime.emit(RealTimeEvent(RealTimeEvent::Case::historyUpdated)); // not asked
    // The count is taken on this queue, so it has to be empty before the threads are deleted.
    // Otherwise the record could say 0.
    ASSERT_TRUE(drain(Queue::Analytics));
    // Counted when asked, written after the drawn delay.
    ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
    // At 29 s nothing may be written yet. The one second more below completes the 30.
    clock.advance(29.0);
    ASSERT_TRUE(drain(Queue::Analytics));
    EXPECT_TRUE(remote.telemetry().empty());
    clock.advance(1.0);
    ASSERT_TRUE(waitFor([&] { return remote.telemetry().size() == 1; }));
    const QJsonObject record = remote.telemetry().front();
    // The provider was created with the name "gmail", yet its record carries "google".
    EXPECT_EQ(record.value("name"), "client.google.sync.queued");
    // Three inbox and two archive threads. The resolved one and the one of the other account are
    // not counted.
    EXPECT_EQ(record.value("value"), 5);
    EXPECT_EQ(record.value("account"), "g1");
    // The delay is drawn below 120, which spreads the answers of many clients over two minutes.
    EXPECT_EQ(random->bounds().back(), 120u);

    provider->cleanup();
    realtime.emit(RealTimeEvent(RealTimeEvent::Case::telemetryRequested));
    ASSERT_TRUE(drain(Queue::Analytics));
    // 200 s is longer than any delay that can be drawn, so a record still planned after cleanup
    // would have been written by now.
    clock.advance(200.0);
    ASSERT_TRUE(drain(Queue::Analytics));
    EXPECT_EQ(remote.telemetry().size(), 1u);

    EXPECT_EQ(MailProvider::telemetryName("microsoft"), "client.microsoft.sync.queued");
    EXPECT_EQ(MailProvider::telemetryName("imap"), "client.imap.sync.queued");
    // An unknown name leaves the middle part empty, hence the two dots in a row.
    EXPECT_EQ(MailProvider::telemetryName("other"), "client..sync.queued");
}

TEST(ProviderFetchLimit, PhonesStartSmallAndGrowDesktopsTakeTheConfiguredSize)
{
    using R = ReachabilityStatus;
    struct Case {
        const char *name;
        ProviderFetchLimit::Inputs inputs;
        int expected;
    };
    // The inputs are the configured size, the current limit, whether this is the start, the device
    // and the connection. After a batch the limit doubles up to a cap: 4 becomes 8 on a desktop,
    // and 16 becomes 20, not 32, on a phone on Wi-Fi. On cellular the cap is half the configured
    // size, so 16 becomes 10, but at least 1.
    const Case cases[] = {
        { "desktop at start", { 20, 20, true, DeviceType::Desktop, R::reachableViaEthernetOrWiFi }, 20 },
        { "desktop after a batch", { 20, 4, false, DeviceType::Desktop, R::reachableViaCellular }, 8 },
        { "phone on Wi-Fi at start", { 20, 20, true, DeviceType::Mobile, R::reachableViaEthernetOrWiFi }, 2 },
        { "tablet on Wi-Fi after a batch", { 20, 2, false, DeviceType::Tablet, R::reachableViaEthernetOrWiFi }, 4 },
        { "phone on Wi-Fi at the configured size", { 20, 16, false, DeviceType::Mobile, R::reachableViaEthernetOrWiFi },
            20 },
        { "phone on cellular", { 20, 16, false, DeviceType::Mobile, R::reachableViaCellular }, 10 },
        { "phone on cellular at start", { 20, 20, true, DeviceType::Mobile, R::reachableViaCellular }, 2 },
        { "phone on cellular, size 1", { 1, 1, false, DeviceType::Mobile, R::reachableViaCellular }, 1 },
        { "phone offline counts as desktop", { 20, 20, true, DeviceType::Mobile, R::notReachable }, 20 },
        { "no monitor", { 20, 20, true, DeviceType::Mobile, std::nullopt }, 20 },
        { "no device", { 20, 3, false, std::nullopt, R::reachableViaCellular }, 6 },
        { "configured 0 counts as 1", { 0, 20, true, DeviceType::Desktop, std::nullopt }, 1 },
        { "configured negative after a batch", { -5, 1, false, std::nullopt, std::nullopt }, 1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProviderFetchLimit::compute(c.inputs), c.expected) << c.name;
}

TEST(MailSyncHistory, ReadsOnlyValuesOfTheirKindAndWritesFourKeys)
{
    // Missing keys give an empty id, 0 and no boxes, not an error.
    const MailSyncHistory empty(QJsonObject {});
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.historyId, 0);
    EXPECT_TRUE(empty.boxes.isEmpty());

    // Each value has the wrong kind, and none is converted: the text "7" does not become 7. In
    // boxes a single number is enough to drop the whole map, the valid inbox entry included.
    const MailSyncHistory wrong(QJsonObject { { "id", 5 }, { "historyId", "7" },
        { "boxes", QJsonObject { { "inbox", "1" }, { "sent", 2 } } }, { "updatedDate", "2024-01-01" } });
    EXPECT_EQ(wrong.id, "");
    EXPECT_EQ(wrong.historyId, 0);
    EXPECT_TRUE(wrong.boxes.isEmpty());

    const QJsonObject full { { "id", "h1" }, { "accountId", "g1" }, { "historyId", 42 },
        { "boxes", QJsonObject { { "inbox", "100" } } } };
    const MailSyncHistory history(full);
    EXPECT_EQ(history.json(), full);
    // What is written can be read back without loss, so a stored history survives any number of
    // rounds.
    EXPECT_EQ(MailSyncHistory(history.json()).json(), full);
}

} // namespace
