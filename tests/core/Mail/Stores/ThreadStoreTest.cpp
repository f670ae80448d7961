// The thread store against the service double, on virtual time, with a real
// store file, the signed-in user fixture and a mail provider of the test's
// own: mailbox pages and their paging records, threads by id, local queries
// and counts, the background pass and its retries, and the map of ongoing
// fetches.
#include "Mail/Stores/ThreadStore.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/ResourceType.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "History/HistorySync.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Providers/MailProvider.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"

#include <QFile>
#include <QJsonArray>
#include <QUrlQuery>
#include <future>
#include <mutex>

#include <sqlite3.h>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A thread with no subject or sender. sort, internal and lastSent share one date, so a page read
// for any of these mailboxes can take its next start from it; a test that wants no start removes
// lastSent.
QJsonObject storedThreadJson(
    const QString &id, const QString &sort, const char *box = "inbox", const char *status = "resolved")
{
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", box }, { "status", status },
        { "internal", sort }, { "sort", sort }, { "lastSent", sort },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", sort } } } } };
}

// n threads, newest first, one minute apart from 2024-02-01T10:00Z back.
QJsonArray page(int n, const QString &prefix = QStringLiteral("t"))
{
    QJsonArray threads;
    const QDateTime newest(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC);
    // Thread i is i minutes older than the first. page(20) therefore runs from t0 at 10:00 to t19
    // at 09:41, which is where the next page has to start.
    for (int i = 0; i < n; ++i)
        threads.append(
            storedThreadJson(prefix + QString::number(i), newest.addSecs(-60 * i).toString(Qt::ISODateWithMs)));
    return threads;
}

// A provider that serves scripted messages and records what the store asks.
class RecordingProvider : public IMAPProvider {
public:
    RecordingProvider()
        : IMAPProvider(QStringLiteral("acc1"), QStringLiteral("imap"), Dependencies())
    {
    }
    // The thread store never starts a batch itself.
    void batch(const std::vector<Thread> &) override { ADD_FAILURE() << "batch() called"; }
    void tryResume() override { }
    void updateFetchLimit(bool) override { }
    // The lock is needed because the store hands threads over later, on the MailSync queue, while
    // the test's own thread reads the list.
    void clientAssist(const std::vector<Thread> &threads) override
    {
        std::lock_guard lock(mutex);
        assisted.push_back(threads);
    }
    void run() override { ++runs; }
    void toggle(bool running) override
    {
        setRunning(running);
        toggles.push_back(running);
    }
    void cleanup() override { ++cleanups; }
    // onFetch runs after the store has asked and before it gets the messages, so a test can change
    // the store's state in the middle of a fetch.
    Observable<QList<Message>> fetchMessages(const Thread &thread) override
    {
        fetched.push_back(thread);
        if (onFetch)
            onFetch();
        return SingleEmitObservable(messages);
    }
    // Single messages and attachments are not served here: a caller gets a clientError at once
    // rather than a stream that stays open.
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override
    {
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    }
    Observable<APIDownload> fetch(const Attachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }
    // Patches the thread with the fetched messages, as a stand-alone merge without any account or
    // network. The result's subject can therefore show that the provider's messages were used.
    Resolution resolve(const Thread &thread, const QList<Message> &fetchedMessages) override
    {
        Resolution resolution;
        resolution.threads.push_back(thread.patch(fetchedMessages));
        resolution.messages = fetchedMessages;
        return resolution;
    }
    // Saves the threads only; the fetched messages are not written, so tests must not look for
    // them in the cache.
    void batchSave(const Resolution &resolution) override { Cache::sharedInstance().saveBatch(resolution.threads); }
    void setRunningForTest(bool running) { setRunning(running); }

    QList<Message> messages;
    std::function<void()> onFetch;
    std::vector<Thread> fetched;
    std::vector<bool> toggles;
    // Atomic, so run() can raise it and a test can read it without taking the mutex.
    std::atomic<int> runs { 0 };
    int cleanups = 0;
    // Guards assisted only; the other records are written without it.
    std::mutex mutex;
    std::vector<std::vector<Thread>> assisted;
};

class ThreadStoreTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        // Installed before the store is made, so what it draws, such as the delay before a retry,
        // comes from a seeded source and not from chance.
        random = &ScriptedRandom::install(ScriptedRandom::Fallback::Seeded);
        // The list L1 becomes the fifth standing mailbox, "list-L1", after the four that exist
        // without any list.
        signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "imap", "email": "me@example.com"}],
            "lists": [{"id": "L1", "name": "Work"}]})");
        provider = std::make_shared<RecordingProvider>();
        // Whatever account is asked for, the factory returns the same provider, so the test can
        // read there all that the store asked of it. It is set before the store is made, so no
        // other provider can be created first.
        MessageStore::instance().setProviderFactory([this](const std::shared_ptr<Account> &) { return provider; });
        // Made without a realtime client. A test that needs notices disposes of this store and
        // makes another one with a client.
        store = makeStore(nullptr);
        events = store->subscribe([this](const ThreadStore::StoreAction &action) {
            std::lock_guard lock(eventsMutex);
            actions.push_back(action);
        });
    }

    // Realtime notices reach only a store that follows the shared client.
    static std::shared_ptr<ThreadStore> makeStore(RealTime *realtime)
    {
        // The merge of newer copies is handed in as a callback: for a list of threads the store
        // calls HistorySync, which works on that same store and on the pending commits.
        return ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = realtime,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve
            = [](ThreadStore &threads,
                  const std::vector<Thread> &list) { HistorySync::resolve(list, threads, CommitStore::instance()); },
        });
    }
    void TearDown() override
    {
        events.dispose();
        store->dispose();
        // The factory is cleared before the providers are removed. It captures this fixture, so if
        // it stayed, a later request for a provider would call into a fixture that is gone.
        MessageStore::instance().setProviderFactory({});
        MessageStore::instance().removeAllProviders();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    template<class T> Outcome<T> &await(const Observable<T> &stream, Outcome<T> &outcome)
    {
        outcome.subscribe(stream);
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome;
    }

    std::vector<ThreadStoreAction> completions()
    {
        std::lock_guard lock(eventsMutex);
        std::vector<ThreadStoreAction> result;
        for (const auto &action : actions) {
            // Only completions have an action to read. Batches and updates are passed over, so
            // their number does not disturb the checks on order.
            if (action.kind() == ThreadStore::StoreAction::Case::completed)
                result.push_back(*action.action());
        }
        return result;
    }

    static QStringList ids(const std::vector<Thread> &threads)
    {
        QStringList result;
        for (const Thread &thread : threads)
            result.append(thread.id);
        return result;
    }

    // The record as stored, from or no from.
    static std::optional<APIQuery> record(const MailBox &box)
    {
        // Reads the key-value store directly and not through APIQueryStore, so the tests check
        // what was really written.
        std::optional<APIQuery> stored = KeyValueStore::sharedInstance().get<APIQuery>(ThreadStore::queryId(box));
        if (stored && stored->id.isEmpty())
            return std::nullopt; // the placeholder of a record never written
        return stored;
    }

    // Every standing mailbox paged already, so no pass reads one.
    static void pageStandingMailboxes()
    {
        for (const QString code : { "later", "inbox", "starred", "followUp", "list-L1" }) {
            // The saved start is what marks a mailbox as paged. "list-L1" has to match the list in
            // the signed-in user's data, or a pass would still read that mailbox.
            APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }),
                { { "box", code } }, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        }
    }

    ScriptedRandom *random = nullptr;
    std::shared_ptr<RecordingProvider> provider;
    std::shared_ptr<ThreadStore> store;
    Disposable events;
    std::mutex eventsMutex;
    std::vector<ThreadStore::StoreAction> actions;
};

} // namespace

TEST_F(ThreadStoreTest, PagesRouteAndAdvanceTheirRecords)
{
    pageStandingMailboxes();
    const MailBox inbox(MailBox::Kind::inbox, QStringLiteral("acc1"));
    // One thread of the page is stored already, in another form.
    Thread known(storedThreadJson("t3", "2024-02-01T09:57:00.000Z"));
    // The page brings a thread of the same id and date but without a subject, so this subject
    // tells the stored copy from the service's.
    known.subject = QStringLiteral("Stored copy");
    ASSERT_TRUE(Cache::sharedInstance().save(known));

    service.allow("POST", "/service/*").reply(200, "[]");
    // The mailbox is known as "inbox-acc1" in its record, but the request has to split it into the
    // box and the account.
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1").reply(200, QJsonValue(page(20)));
    Outcome<std::vector<Thread>> first;
    await(store->get(inbox), first);
    ASSERT_EQ(first.values().size(), 1u);
    // The stream returns only the thread that was stored before. The 19 new ones are saved and
    // published as a batch, so a caller that needs them has to subscribe to the store.
    EXPECT_EQ(ids(first.values()[0]), QStringList { "t3" });
    EXPECT_EQ(first.values()[0][0].subject, "Stored copy");
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 20);
    std::optional<APIQuery> stored = record(inbox);
    ASSERT_TRUE(stored.has_value());
    // The start is the date of the page's oldest thread: t19, at 10:00 less 19 minutes, is 09:41.
    EXPECT_EQ(stored->from, QDateTime(QDate(2024, 2, 1), QTime(9, 41), Qt::UTC));
    // A page of 20 is full, so more may follow. The page of 19 further down is short and closes
    // the record.
    EXPECT_FALSE(stored->done);
    EXPECT_EQ(stored->parameters.value("box").toString(), "inbox-acc1");

    // The new threads that came resolved are published as one batch, in
    // the page's order; the known one is not, nor one still to be read.
    const auto batches = [this] {
        std::lock_guard lock(eventsMutex);
        std::vector<QStringList> published;
        for (const ThreadStore::StoreAction &action : actions) {
            if (action.kind() == ThreadStore::StoreAction::Case::batch)
                published.push_back(ids(action.models()));
        }
        return published;
    };
    // Every thread of the page but t3, which was already stored. All of them came as resolved, so
    // none is held back for another reason.
    QStringList arrived;
    for (int i = 0; i < 20; ++i) {
        if (i != 3)
            arrived << QStringLiteral("t%1").arg(i);
    }
    EXPECT_EQ(batches(), std::vector<QStringList> { arrived });

    // 19 threads: the last page.
    QJsonArray older = page(19, "older");
    QJsonObject unread = older.at(1).toObject();
    // This thread is new, but its content has still to be read. It is saved with the page and kept
    // out of the batch, which leaves 18 of the 19.
    unread.insert("status", "meta");
    older.replace(1, unread);
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=2024-02-01T09:41:00.000Z")
        .reply(200, QJsonValue(older));
    Outcome<std::vector<Thread>> second;
    await(store->get(inbox, QStringLiteral("2024-02-01T09:41:00.000Z")), second);
    stored = record(inbox);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->done);
    ASSERT_EQ(batches().size(), 2u);
    EXPECT_EQ(batches().back().size(), 18);
    EXPECT_FALSE(batches().back().contains("older1"));
    EXPECT_EQ(batches().back().first(), "older0");

    // An empty page keeps the start and marks the record done.
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1").reply(200, "[]");
    Outcome<std::vector<Thread>> third;
    await(store->get(inbox), third);
    // stored still holds the record from the second page, so this shows that the empty answer did
    // not move the start.
    EXPECT_EQ(record(inbox)->from, stored->from);
    EXPECT_TRUE(record(inbox)->done);

    // An empty first page of a box never paged: done from now.
    const MailBox archive(MailBox::Kind::archive, QStringLiteral("acc1"));
    service.expect("GET", "/service/v2/threads?box=archive&account=acc1").reply(200, "[]");
    Outcome<std::vector<Thread>> empty;
    await(store->get(archive), empty);
    ASSERT_TRUE(record(archive).has_value());
    // With no thread to take a date from, the start is the current time. The comparison can be
    // exact because the test's clock stands still.
    EXPECT_EQ(record(archive)->from, clock.currentDateTime());
    EXPECT_TRUE(record(archive)->done);
    const auto syncBegan = completions();
    // Each of the four pages begins one pass, and the two empty ones count as well.
    EXPECT_EQ(std::count(syncBegan.begin(), syncBegan.end(), ThreadStoreAction::syncBegan), 4);
}

TEST_F(ThreadStoreTest, FollowUpPagesSendTheWaitingTypeAndAWrongReplyChangesNothing)
{
    const MailBox followUp(MailBox::Kind::followUp);
    service.allow("POST", "/service/*").reply(200, "[]");
    service.expect("GET", "/service/v2/threads").handle([](const HttpRequest &request) {
        // Looks at the raw target and not at the decoded parameter, so that the encoding of the
        // brackets is checked too.
        EXPECT_TRUE(request.target.contains("waiting%5Btype%5D=noReply")) << request.target.constData();
        EXPECT_EQ(request.queryItem("sent"), "true");
        return HttpReply::jsonText(200, R"({"not": "an array"})");
    });
    Outcome<std::vector<Thread>> outcome;
    await(store->get(followUp), outcome);
    ASSERT_TRUE(outcome.error().has_value());
    EXPECT_TRUE(outcome.error()->is<APIError>());
    // A reply of the wrong shape must leave no trace. A record written here would make the mailbox
    // look paged although none of its threads was read.
    EXPECT_FALSE(record(followUp).has_value());
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0);
    EXPECT_TRUE(completions().empty()); // no pass started
}

TEST_F(ThreadStoreTest, BatchRefreshPublishesResolvedThreadsAndDeletesTheMissing)
{
    for (const char *id : { "a", "b", "c" })
        ASSERT_TRUE(
            Cache::sharedInstance().save(Thread(storedThreadJson(id, "2024-01-01T00:00:00.000Z", "inbox", "meta"))));
    service.expect("POST", "/service/v2/threads/batch").handle([](const HttpRequest &request) {
        // The ids have to arrive in the order in which the caller gave them.
        EXPECT_EQ(request.json.toObject().value("ids").toArray(), QJsonArray({ "a", "b", "c" }));
        // Only b comes back, as meta and in the archive. The published copy must say resolved all
        // the same, while the stored row keeps its inbox; a and c are missing from the answer and
        // are deleted.
        QJsonObject b = storedThreadJson("b", "2024-01-02T00:00:00.000Z", "archive", "meta");
        return HttpReply::json(200, QJsonArray { b });
    });
    Outcome<std::vector<Thread>> outcome;
    await(store->get(QStringList { "a", "b", "c" }), outcome);
    ASSERT_EQ(outcome.values().size(), 1u);
    ASSERT_EQ(outcome.values()[0].size(), 1u);
    EXPECT_EQ(outcome.values()[0][0].status, ThreadStatus::resolved);
    {
        std::lock_guard lock(eventsMutex);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.front().kind(), ThreadStore::StoreAction::Case::batch);
        EXPECT_EQ(ids(actions.front().models()), QStringList { "b" });
    }
    EXPECT_FALSE(store->fetchThread("a").has_value());
    EXPECT_FALSE(store->fetchThread("c").has_value());
    ASSERT_TRUE(store->fetchThread("b").has_value());
    EXPECT_EQ(store->fetchThread("b")->box, Box::inbox); // the row itself is left as it was
}

TEST_F(ThreadStoreTest, LocalQueriesAndCountsPerKindOfBox)
{
    std::vector<Thread> threads;
    threads.emplace_back(storedThreadJson("new", "2024-02-01T10:00:00.000Z"));
    threads.emplace_back(storedThreadJson("old", "2024-01-01T10:00:00.000Z"));
    threads.emplace_back(storedThreadJson("meta", "2024-02-01T11:00:00.000Z", "inbox", "meta"));
    threads.emplace_back(storedThreadJson("spam-meta", "2024-02-01T11:00:00.000Z", "spam", "meta"));
    // One thread with every flag set serves several boxes: it is found as starred, as sent, as a
    // read thread in the archive and as waiting.
    Thread waiting(storedThreadJson("waiting", "2024-02-01T09:00:00.000Z", "archive"));
    waiting.waiting = ThreadWaiting(clock.currentDateTime());
    waiting.messages[0].read = true;
    waiting.messages[0].starred = true;
    waiting.messages[0].sent = true;
    threads.push_back(waiting);
    Thread later(storedThreadJson("later", "2024-03-01T09:00:00.000Z", "later"));
    later.waiting = ThreadWaiting(clock.currentDateTime());
    later.when = later.sortDate;
    threads.push_back(later);
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(threads));
    const auto paged = [](const MailBox &box, const QDateTime &from) {
        // Writes only the start of the paged range. fetch() returns the local threads within that
        // range and needs no request when there is one.
        APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(box), {}, from));
    };
    const QDateTime january15(QDate(2024, 1, 15), QTime(0, 0), Qt::UTC);
    const MailBox inbox(MailBox::Kind::inbox, QStringLiteral("acc1"));
    paged(inbox, january15);
    // This start is a year later, in January 2025, and so after every thread here. The starred
    // thread must still be found, since starred threads are not limited by date.
    paged(MailBox(MailBox::Kind::starred), january15.addYears(1));
    paged(MailBox(MailBox::Kind::sent), january15);
    // "later" is due on 1 March, before this start, and is still returned. In the inbox it is the
    // threads before the start that are left out.
    paged(MailBox(MailBox::Kind::readLater), QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC));

    // A stream without a value gives "no value" and not an empty list, so a local read that failed
    // cannot pass for an empty mailbox.
    const auto local = [&](const MailBox &box, ThreadStore::Filters filters = {}) {
        Outcome<std::vector<Thread>> outcome;
        await(store->fetch(box, filters), outcome);
        return outcome.values().empty() ? QStringList { "no value" } : ids(outcome.values()[0]);
    };
    // No request reaches the double: every box below has a paged range.
    EXPECT_EQ(local(inbox), QStringList { "new" });
    EXPECT_EQ(local(inbox, { ThreadsDataSourceModeFilter::unread }), QStringList { "new" });
    EXPECT_EQ(local(MailBox(MailBox::Kind::starred)), QStringList { "waiting" }); // whatever its date
    EXPECT_EQ(local(MailBox(MailBox::Kind::sent)), QStringList { "waiting" });
    EXPECT_EQ(local(MailBox(MailBox::Kind::readLater)), QStringList { "later" });

    // Counts do not look at the paged range: "old" counts here although the local page leaves it
    // out. Asking for meta threads as well makes it 3.
    EXPECT_EQ(store->count(inbox), 2);
    EXPECT_EQ(store->count(inbox, std::nullopt, true), 3);
    EXPECT_EQ(store->count(inbox, false), 2);
    EXPECT_EQ(store->count(MailBox(MailBox::Kind::archive), true), 1);
    // Both "waiting" and "later" have a waiting value, but the count is 1, so having one is not
    // enough to be counted.
    EXPECT_EQ(store->waitingCount(), 1);
    // Emptiness as the counts have it, meta threads left out unless asked.
    EXPECT_FALSE(store->isEmpty(inbox));
    EXPECT_FALSE(store->isEmpty(MailBox(MailBox::Kind::inbox)));
    EXPECT_TRUE(store->isEmpty(MailBox(MailBox::Kind::inbox, QStringLiteral("acc2"))));
    // The one spam thread is meta: the box is empty by default and not empty once meta threads are
    // asked for.
    EXPECT_TRUE(store->isEmpty(MailBox(MailBox::Kind::spam)));
    EXPECT_FALSE(store->isEmpty(MailBox(MailBox::Kind::spam), true));
    EXPECT_FALSE(store->isEmpty(MailBox(MailBox::Kind::archive)));
    // Like the counts, the cached list goes beyond the paged range and includes "old".
    EXPECT_EQ(ids(store->fetchCache(inbox)), (QStringList { "new", "old" }));
    EXPECT_TRUE(store->fetchCache(inbox, true).empty());
    EXPECT_EQ(service.requestCount(), 0);

    // Each local page went to the IMAP provider, later, on the MailSync
    // queue: only resolved threads without an apiId.
    ASSERT_TRUE(drain(Queue::MailSync));
    // The first list handed over belongs to the first local read above, the one of the inbox.
    std::lock_guard lock(provider->mutex);
    ASSERT_FALSE(provider->assisted.empty());
    EXPECT_EQ(ids(provider->assisted.front()), QStringList { "new" });
}

TEST_F(ThreadStoreTest, PassesPageTheStandingMailboxesInOrderAndGoIdle)
{
    // Read later first, then inbox, starred, follow-up and the user's list;
    // the follow-up page leaves no start (its thread has no lastSent) and is
    // read only once.
    // Appended on the server's thread, read here.
    std::mutex orderMutex;
    QStringList boxes;
    const auto order = [&] {
        std::lock_guard lock(orderMutex);
        return boxes;
    };
    service.allow("POST", "/service/*").reply(200, "[]");
    service.allow("GET", "/service/v2/threads").handle([&](const HttpRequest &request) {
        std::lock_guard lock(orderMutex);
        // Only some mailboxes are asked for by box. Starred has a parameter of its own, and a
        // request with neither is taken as follow-up. The user's list is sent as "list", not as
        // the "list-L1" of its record.
        boxes.append(request.queryItem("box").isEmpty()
                ? (request.queryItem("starred").isEmpty() ? "followUp" : "starred")
                : request.queryItem("box"));
        // The ids differ from request to request, so each answer brings a new thread. One thread
        // is less than a full page, so one read finishes a mailbox.
        QJsonObject thread = storedThreadJson("x" + QString::number(boxes.size()), "2024-02-01T10:00:00.000Z");
        if (!request.queryItem("waiting[type]").isEmpty())
            thread.remove("lastSent");
        return HttpReply::json(200, QJsonArray { thread });
    });
    store->run();
    // Five pages are expected and eight rounds allowed, so a store that never goes idle fails at
    // the checks below and does not loop for ever.
    for (int pass = 0; pass < 8 && store->isRunning(); ++pass) {
        ASSERT_TRUE(waitFor([&] { return order().size() > pass || !store->isRunning(); }));
        // The server has the request; the next page is due 0.1 s after this
        // one began, once the answer is read: the clock moves only then.
        ASSERT_TRUE(waitFor([&] {
            // Only a timer due within 0.1 s can be the next page; a later one, such as a request's
            // deadline, must not end the wait. Moving the clock too early would let the step pass
            // before the next page is scheduled.
            const std::optional<Duration> next = clock.nextDueIn();
            return !store->isRunning() || (next && *next <= durationFromSeconds(0.1));
        })) << order().join(',').toStdString();
        // Drained on both sides of the step: first so that work already queued is done before time
        // moves, then so that what the timer queued has run before the next round looks.
        ASSERT_TRUE(drain(Queue::Sync));
        clock.advance(0.1);
        ASSERT_TRUE(drain(Queue::Sync));
    }
    ASSERT_TRUE(waitFor([&] { return !store->isRunning(); }));
    EXPECT_EQ(order(), (QStringList { "later", "inbox", "starred", "followUp", "list" }));
    EXPECT_EQ(store->heldSubscriptions(), 0);
    EXPECT_GE(provider->runs.load(), 1); // run() started the provider's pass too

    // reset() forgets that follow-up was read once: it is read again.
    store->reset();
    // The other mailboxes have their records, so the one new request is for follow-up. It comes
    // without a step of the clock, since the first page of a pass does not wait.
    ASSERT_TRUE(waitFor([&] { return order().size() == 6; }));
    EXPECT_EQ(order().last(), "followUp");
    EXPECT_EQ(provider->toggles, std::vector<bool> { false });
    EXPECT_EQ(provider->cleanups, 1);
    const auto events = completions();
    const auto cleared = std::find(events.begin(), events.end(), ThreadStoreAction::cleared);
    // Checked before use, as is the one after it: reading past the end of the list would crash the
    // test instead of failing it. The new pass has to follow directly on the clearing.
    ASSERT_NE(cleared, events.end());
    ASSERT_NE(cleared + 1, events.end());
    EXPECT_EQ(*(cleared + 1), ThreadStoreAction::syncBegan);
}

TEST_F(ThreadStoreTest, AThousandPassesLeaveNoSubscriptionHeld)
{
    // A store that runs for months holds only the subscriptions still
    // running, whichever of the pass and its subscriber finishes first. With
    // every standing mailbox paged a pass reads nothing, so each is cheap.
    pageStandingMailboxes();
    constexpr int passes = 1000;
    int mostHeld = 0;
    int stillRunning = 0;
    for (int pass = 0; pass < passes; ++pass) {
        store->run();
        // The pass ends on the Sync queue, in the block after which this runs.
        Queue(Queue::Sync).queue().sync([&] {
            // Writing to the test's locals is safe in this block, because sync() returns only
            // after it has run.
            mostHeld = std::max(mostHeld, store->heldSubscriptions());
            stillRunning += store->isRunning() ? 1 : 0;
        });
    }
    EXPECT_EQ(mostHeld, 0);
    EXPECT_EQ(stillRunning, 0);
    EXPECT_EQ(store->heldSubscriptions(), 0);
    const auto events = completions();
    EXPECT_EQ(std::count(events.begin(), events.end(), ThreadStoreAction::syncBegan), passes);
    // The provider gets its own run for each pass, even when the store has no mailbox to read.
    EXPECT_EQ(provider->runs.load(), passes);
}

TEST_F(ThreadStoreTest, FailedPassesRetryWithinBoundsThatOnlyGrow)
{
    ExpectLog failures("orvanta.system", QStringLiteral("Status Code: 500"));
    // Allowed and not expected, as the number of requests depends on how many retries the loop
    // lets through.
    service.allow("GET", "/service/v2/threads").reply(500, R"({"message": "down"})");
    std::vector<double> bounds;
    store->run();
    for (int failure = 0; failure < 6; ++failure) {
        // The bound starts at 5 and doubles with each failure: 10, 20, 40, 80, 160. The sixth
        // would be 320 and is held at 300. Waiting for a value above the previous one tells a new
        // failure from the one before.
        const double previous = bounds.empty() ? 5.0 : bounds.back();
        // The bound is stored just before the retry is scheduled, on the
        // worker's thread: wait for both.
        ASSERT_TRUE(waitFor([&] { return store->timeToRetry() > previous && clock.nextDueIn().has_value(); }));
        bounds.push_back(store->timeToRetry());
        if (bounds.back() >= 300)
            break; // no request left in flight when the test ends
        // The retry is the one timer left: the clock moves exactly to it, so
        // no request deadline can fall inside the step.
        const std::optional<Duration> due = clock.nextDueIn();
        ASSERT_TRUE(due.has_value());
        // The bound is not the delay itself: the retry falls somewhere below it.
        EXPECT_LT(std::chrono::duration<double>(*due).count(), bounds.back());
        clock.advance(*due);
        ASSERT_TRUE(drain(Queue::Sync));
    }
    EXPECT_EQ(bounds, (std::vector<double> { 10, 20, 40, 80, 160, 300 }));
}

TEST_F(ThreadStoreTest, SingleReadResolvesTheThreadThroughItsProvider)
{
    service.allow("POST", "/service/*").reply(200, "[]");
    // The service's copy is still meta, so the store has to get the messages from the account's
    // provider before it can give a resolved thread.
    service.expect("GET", "/service/v2/threads/t1")
        .reply(200, QJsonValue(storedThreadJson("t1", "2024-02-01T10:00:00.000Z", "inbox", "meta")));
    Message content;
    content.id = QStringLiteral("t1-m");
    content.subject = QStringLiteral("Fetched");
    content.accountId = QStringLiteral("acc1");
    content.date = QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC);
    provider->messages = { content };
    // A newer copy overtook the fetch before the messages came: resolved all the same.
    provider->onFetch = [this] { store->setOngoingFetch("t1", true); };
    Outcome<Thread> outcome;
    await(store->get(QStringLiteral("t1")), outcome);
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(outcome.values()[0].subject, "Fetched");
    EXPECT_EQ(outcome.values()[0].status, ThreadStatus::resolved);
    // The default is true, so a missing entry would fail here: the entry has to be present and
    // false.
    EXPECT_EQ(store->ongoingFetches().value("t1", true), false);
    ASSERT_TRUE(store->fetchThread("t1").has_value());
    EXPECT_EQ(store->fetchThread("t1")->status, ThreadStatus::resolved);

    // Without a provider for the account: the service's copy.
    service.expect("GET", "/service/v2/threads/t2")
        .reply(200, QJsonValue(storedThreadJson("t2", "2024-02-01T10:00:00.000Z")));
    MessageStore::instance().setProviderFactory(
        [](const std::shared_ptr<Account> &) -> std::shared_ptr<MailProvider> { return nullptr; });
    // The new factory has no effect on a provider that was already made for acc1, so the existing
    // ones have to be removed as well.
    MessageStore::instance().removeAllProviders();
    Outcome<Thread> bare;
    await(store->get(QStringLiteral("t2")), bare);
    ASSERT_EQ(bare.values().size(), 1u);
    EXPECT_EQ(bare.values()[0].id, "t2");
}

TEST_F(ThreadStoreTest, ANotificationReadsItsThreadUnderOnePathSegment)
{
    service.allow("POST", "/service/*").reply(200, "[]");
    // Each of these characters would change the address if sent as it is: "/" adds a segment, "?"
    // starts the query and "#" the fragment. Encoded, the id stays one segment, and the ".." in it
    // cannot climb up the path.
    const QString thread = QStringLiteral("a/../b?x#y");
    service.expect("GET", "/service/v2/threads/a%2F..%2Fb%3Fx%23y")
        .reply(200, QJsonValue(storedThreadJson(thread, "2024-02-01T10:00:00.000Z")));
    service.allow("GET", "/service/v2/threads").reply(200, "[]");
    pageStandingMailboxes();
    // A client of the test's own on the double's websocket, followed by the store.
    const std::unique_ptr<RealTime> realtime = RealTime::create(
        std::make_unique<ScriptedReachabilityMonitor>(ReachabilityStatus::reachableViaEthernetOrWiFi));
    // The store from SetUp follows no realtime client, so it is replaced. The old subscription and
    // store are disposed of first, which leaves one store to react to the notices.
    events.dispose();
    store->dispose();
    store = makeStore(realtime.get());
    events = store->subscribe([this](const ThreadStore::StoreAction &action) {
        std::lock_guard lock(eventsMutex);
        actions.push_back(action);
    });
    // Both ends are waited for, because a notice pushed before the client is connected would reach
    // nobody.
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return realtime->isConnected(); }));

    // A notice without a thread reads nothing; the next one reads its thread
    // and runs the store.
    ASSERT_EQ(service.realtime().push(QStringLiteral("Notification"), QJsonObject { { "title", "No thread" } }), 1);
    ASSERT_EQ(service.realtime().push(QStringLiteral("Notification"),
                  QJsonObject { { "title", "Hi" }, { "body", "text" }, { "thread", thread } }),
        1);
    ASSERT_TRUE(waitFor([&] {
        const auto events = completions();
        return std::count(events.begin(), events.end(), ThreadStoreAction::syncBegan) >= 1;
    }));
    // The encoded path was expected exactly, so this fails if the thread was asked for under
    // another address.
    EXPECT_TRUE(service.verify());
    ASSERT_TRUE(store->fetchThread(thread).has_value());
    int reads = 0;
    // The slash at the end of the prefix leaves out the mailbox pages, which are asked for at the
    // path without it. One read in all shows that the notice without a thread caused none.
    for (const HttpRequest &request : service.requests())
        reads += request.method == "GET" && request.path.startsWith(QLatin1String("/service/v2/threads/"));
    EXPECT_EQ(reads, 1);
    // The store has to let go of the client first: it was given a plain pointer, and the client is
    // destroyed when this function returns. TearDown disposes of both again, so disposing twice
    // has to be harmless.
    events.dispose();
    store->dispose();
    realtime->disconnect();
}

TEST_F(ThreadStoreTest, OngoingFetchChangesFromManyThreadsAreNeverLost)
{
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker) {
        workers.emplace_back([this, worker] {
            for (int i = 0; i < 200; ++i) {
                // The ids differ between workers, so each thread knows the result of its own
                // calls, whatever the others do to the map at the same time.
                const QString id = QStringLiteral("w%1-%2").arg(worker).arg(i);
                EXPECT_TRUE(store->insertOngoingFetchIfAbsent(id, false));
                EXPECT_FALSE(store->insertOngoingFetchIfAbsent(id, true));
                EXPECT_TRUE(store->setOngoingFetchIfPresent(id, true));
                // Every odd id is removed, so each worker leaves 100 of its 200 entries and the
                // map ends with 800. A lost insertion or removal would change that number.
                if (i % 2)
                    store->removeOngoingFetch(id);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const QMap<QString, bool> fetches = store->ongoingFetches();
    EXPECT_EQ(fetches.size(), 8 * 100);
    EXPECT_TRUE(std::all_of(fetches.begin(), fetches.end(), [](bool value) { return value; }));
    // Setting a value only if present must not create the entry, and it reports by its result that
    // there was none.
    EXPECT_FALSE(store->setOngoingFetchIfPresent("absent", true));
    EXPECT_FALSE(store->ongoingFetches().contains("absent"));
}

TEST_F(ThreadStoreTest, MergingANewerCopyKeepsPendingCommitsAndMarksOnlyExistingFetches)
{
    service.allow("POST", "/service/*").reply(200, "[]");
    service.allow("GET", "/service/v2/threads").reply(200, "[]");
    pageStandingMailboxes();
    Thread stored(storedThreadJson("t1", "2024-02-01T10:00:00.000Z"));
    Thread other(storedThreadJson("t2", "2024-02-01T10:00:00.000Z"));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { stored, other }));
    // The user archived t1; the commit waits for delivery.
    Commit archive;
    archive.method = HTTPMethod::patch;
    archive.resourceType = ResourceType::Thread;
    archive.resourceId = QStringLiteral("t1");
    archive.params = QJsonObject { { "box", "archive" } };
    // Saved as a commit that is still pending, so the move exists only here: the stored thread
    // itself is still in the inbox.
    ASSERT_TRUE(Cache::sharedInstance().save(archive));
    // Only t1 has a fetch going on. The merge has to set its mark to true and must not give t2
    // one.
    store->setOngoingFetch("t1", false);

    // Newer copies: t1 still in the inbox with its message now read; t2 read too.
    QJsonObject newer1 = storedThreadJson("t1", "2024-02-02T10:00:00.000Z");
    QJsonObject newer2 = storedThreadJson("t2", "2024-02-02T10:00:00.000Z");
    for (QJsonObject *newer : { &newer1, &newer2 }) {
        // The JSON values are copies, so the changed message goes back into the list and the list
        // back into the thread; without that the newer copies would stay unread.
        QJsonArray messages = newer->value("messages").toArray();
        QJsonObject message = messages[0].toObject();
        message.insert("read", true);
        messages[0] = message;
        newer->insert("messages", messages);
    }
    HistorySync::resolve({ Thread(newer1), Thread(newer2) }, *store, CommitStore::instance());

    const std::optional<Thread> merged = store->fetchThread("t1");
    ASSERT_TRUE(merged.has_value());
    // The result is put together from both sides: the box comes from the pending commit, the date
    // and the read state from the newer copy.
    EXPECT_EQ(merged->box, Box::archive); // the pending move is laid over the newer copy
    EXPECT_EQ(merged->sortDate, QDateTime(QDate(2024, 2, 2), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(merged->read());
    const QMap<QString, bool> fetches = store->ongoingFetches();
    // The default is false, so only an entry that was really set to true passes.
    EXPECT_EQ(fetches.value("t1", false), true);
    EXPECT_FALSE(fetches.contains("t2")); // never added
    std::lock_guard lock(eventsMutex);
    QStringList updated;
    for (const auto &action : actions) {
        if (action.kind() == ThreadStore::StoreAction::Case::updated)
            updated.append(action.model()->id);
    }
    // One update for each thread, in the order of the list given, whether or not the thread had a
    // commit or a fetch.
    EXPECT_EQ(updated, (QStringList { "t1", "t2" }));
}

TEST_F(ThreadStoreTest, APageWhoseNewThreadsAreRefusedLeavesItsRecord)
{
    pageStandingMailboxes();
    const MailBox archive(MailBox::Kind::archive);
    // With no thread stored, all of the page's threads are new and have to be inserted, which is
    // what the trigger below refuses.
    ASSERT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0);
    {
        sqlite3 *db = nullptr;
        // A second connection to the same store file. The trigger is kept in the file itself, so
        // it applies to the cache's own connection after this one is closed.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(CoreDataStackManager::sharedManager().storeURL().toLocalFile()), &db),
            SQLITE_OK);
        // ABORT makes each insertion fail with the text "refused", which is also the text expected
        // in the log.
        ASSERT_EQ(sqlite3_exec(db,
                      "CREATE TRIGGER refuse BEFORE INSERT ON \"Thread\" BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    ExpectLog refused("orvanta.system", QStringLiteral("refused"));
    service.allow("POST", "/service/*").reply(200, "[]");
    service.expect("GET", "/service/v2/threads?box=archive").reply(200, QJsonValue(page(20)));
    Outcome<std::vector<Thread>> outcome;
    await(store->get(archive), outcome);
    // The refused save does not come out as an error: the stream still gives one value, which is
    // empty because no thread was known before.
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_TRUE(outcome.values()[0].empty());
    // Not advanced: the next read asks for the same page again.
    EXPECT_FALSE(record(archive).has_value());
}

TEST_F(ThreadStoreTest, APassStillQueuedWhenTheUserSignsOutSendsNothing)
{
    service.allow("GET", "/service/v2/threads").reply(200, "[]");
    // The sync queue is held while the pass is started and the user signs out.
    std::promise<void> release;
    // Blocks the queue that passes run on until release is set. The pass can then be started but
    // cannot reach its first request before the sign-out.
    Queue(Queue::Sync).queue().async([held = release.get_future().share()] { held.wait(); });
    store->run();
    // The store counts as running from the call to run(), before its work on the queue has begun.
    EXPECT_TRUE(store->isRunning());
    signIn(nullptr);
    // Only now may the queued pass go on. It has to notice that the user is gone, end without a
    // request and leave the store idle.
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !store->isRunning(); }));
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(ThreadStoreTest, APageOfAnEndedSessionStoresNothingAndSignedOutNoPageIsAskedFor)
{
    pageStandingMailboxes();
    service.allow("POST", "/service/*").reply(200, "[]");
    const MailBox archive(MailBox::Kind::archive);
    // The sign-out (or a reset) comes while the page is on its way.
    for (const bool reset : { false, true }) {
        SCOPED_TRACE(reset);
        // The answer is held back until release(), so the session can be ended while the request
        // is really on its way.
        ServiceExpectation answer
            = service.expect("GET", "/service/v2/threads?box=archive").reply(200, QJsonValue(page(20))).held();
        // Requests of the first round are still counted in the second, so the wait is for one more
        // than before and not for a fixed number.
        const int before = service.requestCount();
        Outcome<std::vector<Thread>> outcome;
        // Subscribed without waiting for the end, which cannot come while the answer is held.
        outcome.subscribe(store->get(archive));
        // The request must have reached the service first. Dropping the pages earlier would test a
        // page that was never asked for.
        ASSERT_TRUE(service.waitForRequests(before + 1));
        if (reset)
            store->reset();
        else
            store->dropPagesInFlight();
        answer.release();
        ASSERT_TRUE(outcome.waitForEnd());
        ASSERT_EQ(outcome.values().size(), 1u);
        // The caller still gets an end and one empty value, not an error. The 20 threads of the
        // late answer must reach neither the cache nor the paging record.
        EXPECT_TRUE(outcome.values()[0].empty());
        EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0);
        EXPECT_FALSE(record(archive).has_value());
    }

    // Signed out, a page is empty at once: the service would refuse it.
    const int asked = service.requestCount();
    signIn(nullptr);
    Outcome<std::vector<Thread>> signedOut;
    await(store->get(archive), signedOut);
    ASSERT_EQ(signedOut.values().size(), 1u);
    EXPECT_TRUE(signedOut.values()[0].empty());
    // Lets work that is still queued run before the count, so a request sent late would be seen.
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), asked);
}

TEST_F(ThreadStoreTest, SignedOutARunStartsNoPassButStillSaysSo)
{
    signIn(nullptr);
    store->run();
    store->reset();
    EXPECT_FALSE(store->isRunning());
    const auto events = completions();
    // run() announces one syncBegan; reset() adds cleared and then a second one. Subscribers
    // waiting for these see the same sequence as when signed in, although no pass starts.
    EXPECT_EQ(events,
        (std::vector<ThreadStoreAction> {
            ThreadStoreAction::syncBegan, ThreadStoreAction::cleared, ThreadStoreAction::syncBegan }));
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), 0);
}
