// One running mail search against the service double (its thread listing
// and its realtime websocket) and a real store file, on virtual time: local
// matches at every text, one service search per pause in typing, and the
// realtime results picked up by their tag.
#include "Mail/Stores/MailSearch.h"

#include "Base/Dispatch/Queue.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Mail/Providers/MailProvider.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

#include <condition_variable>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// The minutes count back from 10:00 UTC, so a larger number makes an older thread: 5 gives 09:55.
// Thread and message share that date and the subject, and the one message is named after the
// thread, "t1-m" for "t1".
QJsonObject mailSearchThreadJson(
    const QString &id, const QString &subject, const char *status = "resolved", int minutes = 0)
{
    const QString date
        = QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC).addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" }, { "status", status },
        { "subject", subject }, { "internal", date }, { "sort", date },
        { "messages",
            QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", date }, { "from", "ann@example.com" },
                { "subject", subject } } } } };
}

// Keeps the order of the threads, so a comparison with these ids also checks the order in which
// they were shown.
QStringList mailSearchIds(const std::vector<Thread> &threads)
{
    QStringList result;
    for (const Thread &thread : threads)
        result.append(thread.id);
    return result;
}

// A provider that only counts the passes the message store starts.
class CountingProvider : public MailProvider {
public:
    // The account id is fixed to "acc1", the one account SetUp signs in with, whatever account the
    // factory is asked for.
    CountingProvider()
        : MailProvider(QStringLiteral("acc1"), QStringLiteral("imap"), Dependencies())
    {
    }
    void batch(const std::vector<Thread> &) override { }
    void tryResume() override { }
    void updateFetchLimit(bool) override { }
    // Leaves the running state alone and only counts. The counter is atomic, so a test can read it
    // while a pass runs on another thread.
    void run() override { ++runs; }
    void toggle(bool running) override { setRunning(running); }
    void cleanup() override { }
    Observable<QList<Message>> fetchMessages(const Thread &) override { return SingleEmitObservable(QList<Message>()); }
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override
    {
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    }
    Observable<APIDownload> fetch(const Attachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }
    Resolution resolve(const Thread &, const QList<Message> &) override { return {}; }
    void batchSave(const Resolution &) override { }
    std::atomic<int> runs { 0 };
};

// The search sits between three observed streams: the thread store's batches show its local
// results, its own actions the service's results, and the realtime events tell when a push has
// arrived. The callbacks fill the vectors under the mutex, and the tests read copies.
class MailSearchTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "imap", "email": "me@example.com"}]})");
        // The id is built from the same entity name and box parameter as the record itself, so a
        // lookup by that id finds a query that matches it.
        for (const QString code : { "later", "inbox", "starred", "followUp" }) {
            APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }),
                { { "box", code } }, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        }
        provider = std::make_shared<CountingProvider>();
        // The message store is a shared instance that outlives the test, and this factory captures
        // the fixture, which is why TearDown puts an empty one in its place.
        MessageStore::instance().setProviderFactory([this](const std::shared_ptr<Account> &) { return provider; });
        // A thread store of the test's own, on the shared cache, so what store() saves there is
        // what the search reads.
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = {},
        });
        // Other actions of the store are skipped, so the size of localBatches is the number of
        // local searches that were shown.
        threadEvents = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            if (action.kind() != ThreadStore::StoreAction::Case::batch)
                return;
            std::lock_guard lock(mutex);
            localBatches.push_back(action.models());
        });
        // Nothing connects here. Until connectRealtime() has run, the search asks the service
        // without the realtime flag and takes its threads straight from the reply.
        realtime = RealTime::create(std::make_unique<ScriptedReachabilityMonitor>(ReachabilityStatus::unknown));
        // The search gets a bare pointer to the realtime object, which the fixture owns, so the
        // search has to be gone before that object is.
        search = MailSearch::create(MailSearch::Dependencies {
            .threads = threads, .realtime = realtime.get(), .messageStore = &MessageStore::instance() });
        searchEvents = search->subscribe([this](const MailSearchAction &action) {
            std::lock_guard lock(mutex);
            serviceBatches.push_back(action.threads());
        });
        // Counts the results of any tag, readable or not, so that pushResults() can also wait for
        // those the search is going to drop.
        realtimeEvents = realtime->subscribe([this](const RealTimeEvent &event) {
            if (event.kind() == RealTimeEvent::Case::searchResult)
                ++resultsReceived;
        });
    }
    void TearDown() override
    {
        // The subscriptions go first because their callbacks use the fixture's members. The search
        // follows, and only then the realtime object it points to.
        searchEvents.dispose();
        threadEvents.dispose();
        realtimeEvents.dispose();
        search.reset();
        threads->dispose();
        realtime.reset();
        MessageStore::instance().setProviderFactory({});
        MessageStore::instance().removeAllProviders();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // Waits for both ends: the double has to see the socket and the client has to consider itself
    // connected. The tests that call this expect their next service search to carry realtime=true.
    void connectRealtime()
    {
        realtime->connect();
        ASSERT_TRUE(service.realtime().waitForConnections(1));
        ASSERT_TRUE(waitFor([&] { return realtime->isConnected(); }));
    }
    // Saves straight into the cache, past the thread store, so preparing data adds no entry to
    // localBatches.
    void store(const QJsonObject &json) { ASSERT_TRUE(Cache::sharedInstance().save(Thread(json))); }
    // Writes the text and waits until its local search has run.
    void type(const QString &text)
    {
        search->setQuery(text);
        ASSERT_TRUE(drain(Queue::MailSearch));
    }
    // Pushes results and waits until the search has handled them.
    void pushResults(const std::vector<QJsonObject> &payloads)
    {
        // The counter runs on through the whole test, so a later call has to compare with where it
        // started: after eight earlier results, one more is awaited as 9.
        const int before = resultsReceived.load();
        for (const QJsonObject &payload : payloads)
            service.realtime().push(QStringLiteral("SearchResult"), payload);
        ASSERT_TRUE(waitFor([&] { return resultsReceived.load() == before + int(payloads.size()); }));
        // The count only tells that the events were delivered. The work they put on the search
        // queue may still be waiting, so the queue is drained as well.
        ASSERT_TRUE(drain(Queue::MailSearch));
    }
    static QJsonObject result(const QString &tag, const QJsonObject &thread)
    {
        return QJsonObject { { "tag", tag }, { "thread", thread } };
    }

    // Returns a copy made under the lock, so a test can go through it while further batches
    // arrive.
    std::vector<std::vector<Thread>> local()
    {
        std::lock_guard lock(mutex);
        return localBatches;
    }
    std::vector<std::vector<Thread>> published()
    {
        std::lock_guard lock(mutex);
        return serviceBatches;
    }
    // The path is compared without its query, so the searches count whatever their text or
    // realtime flag.
    int searchRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == "/service/v2/threads" ? 1 : 0;
        return count;
    }

    std::shared_ptr<CountingProvider> provider;
    std::shared_ptr<ThreadStore> threads;
    std::unique_ptr<RealTime> realtime;
    std::shared_ptr<MailSearch> search;
    Disposable threadEvents;
    Disposable searchEvents;
    Disposable realtimeEvents;
    std::atomic<int> resultsReceived { 0 };
    // Guards the two vectors of batches below, which the callbacks extend while the test reads
    // them.
    std::mutex mutex;
    std::vector<std::vector<Thread>> localBatches;
    std::vector<std::vector<Thread>> serviceBatches;
};

} // namespace

TEST_F(MailSearchTest, TheEmptyTextStartsNothing)
{
    store(mailSearchThreadJson("t1", "Budget"));
    type(QString());
    // One second is twice the pause of 500 ms, so a service search that had been scheduled would
    // have gone out by now.
    clock.advance(1s);
    ASSERT_TRUE(drain(Queue::MailSearch));
    EXPECT_TRUE(local().empty());
    EXPECT_EQ(searchRequests(), 0);

    // Emptied within the pause, the text starts no service search either.
    type(QStringLiteral("bud"));
    type(QString());
    clock.advance(1s);
    ASSERT_TRUE(drain(Queue::MailSearch));
    // The one batch belongs to "bud", whose local search had run before the text was emptied.
    // Neither empty text adds one.
    EXPECT_EQ(local().size(), 1u);
    EXPECT_EQ(searchRequests(), 0);
}

TEST_F(MailSearchTest, EveryTextSearchesLocallyAndOnePauseAsksTheServiceInItsOrder)
{
    store(mailSearchThreadJson("budget", "Budget 2024", "resolved", 1));
    // Taken before the first search, as the state without lastQuery that the write-back is
    // compared with below.
    Thread before = *threads->fetchThread("budget");
    store(mailSearchThreadJson("other", "Lunch", "resolved", 2));

    type(QStringLiteral("bu"));
    // The steps of 200 ms stay under the pause, and each new text starts it again. By "budg", 400
    // ms have gone by with three local searches and no service search.
    clock.advance(200ms);
    type(QStringLiteral("bud"));
    clock.advance(200ms);
    type(QStringLiteral("budg"));
    ASSERT_EQ(local().size(), 3u);
    EXPECT_EQ(mailSearchIds(local()[2]), QStringList { "budget" });
    EXPECT_EQ(local()[2][0].lastQuery, QStringLiteral("budg"));

    // The write-back changes lastQuery and nothing else.
    Thread after = *threads->fetchThread("budget");
    EXPECT_EQ(after.lastQuery, QStringLiteral("budg"));
    // With lastQuery taken out again, equal JSON proves that no other field was touched.
    after.lastQuery.reset();
    EXPECT_EQ(after.json(), before.json());
    EXPECT_FALSE(threads->fetchThread("other")->lastQuery.has_value());

    // This is 800 ms after the first text but only 400 ms after the last, so a pause measured from
    // the first text would show up here as a request.
    clock.advance(400ms); // 0.4 s after the last text
    ASSERT_TRUE(drain(Queue::MailSearch));
    EXPECT_EQ(searchRequests(), 0);

    service.expect("GET", "/service/v2/threads").handle([](const HttpRequest &request) {
        EXPECT_EQ(request.queryItem("q"), "budg");
        EXPECT_FALSE(request.hasQueryItem("realtime"));
        // The dates would put "budget" first (10:00), then "s2" (09:55) and "s1" (09:51). The
        // reply lists them otherwise, so the check below can tell the service's order from a
        // sorted one.
        return HttpReply::json(200,
            QJsonArray { mailSearchThreadJson("s2", "Budget B", "meta", 5), mailSearchThreadJson("budget", "x"),
                mailSearchThreadJson("s1", "Budget A", "meta", 9) });
    });
    service.allow("POST", "/service/*").reply(200, "[]");
    // Completes the 500 ms since "budg", and the one service search goes out with that text.
    clock.advance(100ms);
    ASSERT_TRUE(waitFor([&] { return !published().empty(); }));
    EXPECT_EQ(mailSearchIds(published()[0]), (QStringList { "s2", "budget", "s1" }));
    // The service's copy had the subject "x". For a thread that is already stored, the stored
    // version is shown.
    EXPECT_EQ(published()[0][1].subject, "Budget 2024");
    EXPECT_EQ(searchRequests(), 1);
}

TEST_F(MailSearchTest, ALocalResultForATextTypedOverIsNeitherWrittenNorShown)
{
    // "abx" matches only the first text, "abcde" both. A lastQuery on "abx" would therefore give
    // away that the outdated search had written its result.
    store(mailSearchThreadJson("abx", "abx"));
    store(mailSearchThreadJson("abc", "abcde"));
    // Hold the search queue so both texts are written before either search reads.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    // The task holds references to locals of this test, so the queue has to be drained before the
    // test returns.
    Queue(Queue::MailSearch).queue().async([&] {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
    });
    // Calls setQuery() directly because type() drains the queue, which cannot finish while the
    // gate is closed.
    search->setQuery(QStringLiteral("ab"));
    search->setQuery(QStringLiteral("abc"));
    {
        // The flag changes under the lock the waiting task uses, so the change cannot slip in
        // between its check and its sleep, which would lose the wake-up.
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(drain(Queue::MailSearch));
    ASSERT_EQ(local().size(), 1u);
    EXPECT_EQ(mailSearchIds(local()[0]), QStringList { "abc" });
    EXPECT_FALSE(threads->fetchThread("abx")->lastQuery.has_value());
    EXPECT_EQ(threads->fetchThread("abc")->lastQuery, QStringLiteral("abc"));
}

TEST_F(MailSearchTest, RealtimeResultsAreTakenForTheCurrentTextsTagAlone)
{
    ASSERT_NO_FATAL_FAILURE(connectRealtime());
    store(mailSearchThreadJson("resolved", "Plan A"));
    store(mailSearchThreadJson("unresolved", "Plan B", "meta"));
    const Thread unresolvedBefore = *threads->fetchThread("unresolved");

    // With the websocket connected the reply carries only a tag. The threads come later as pushes
    // bearing that tag.
    service.expect("GET", "/service/v2/threads").handle([](const HttpRequest &request) {
        EXPECT_EQ(request.queryItem("realtime"), "true");
        EXPECT_EQ(request.queryItem("q"), "plan");
        return HttpReply::jsonText(200, R"({"tag": "T1"})");
    });
    type(QStringLiteral("plan"));
    clock.advance(500ms);
    // The tag has to be known before anything is pushed: results for an unknown tag are held or
    // dropped, not taken at once.
    ASSERT_TRUE(waitFor([&] { return search->tags().value("T1") == "plan"; }));
    EXPECT_TRUE(published().empty());

    // Typing may have started passes already, so only the difference from here on is checked.
    const int passes = provider->runs.load();
    // Eight results arrive and three are taken. The pushed copy of "unresolved" says resolved
    // while the stored one says "meta", so the test also shows that the stored status decides what
    // is shown.
    ASSERT_NO_FATAL_FAILURE(pushResults({
        result("T1", mailSearchThreadJson("resolved", "Service copy")),
        result("T1", mailSearchThreadJson("unresolved", "Service copy")),
        result("T1", mailSearchThreadJson("new", "Plan C", "meta")),
        // Not this search's, or unreadable: dropped.
        result("elsewhere", mailSearchThreadJson("foreign", "Plan D")),
        QJsonObject { { "tag", "T1" } },
        QJsonObject { { "thread", mailSearchThreadJson("untagged", "Plan E") } },
        QJsonObject { { "tag", 7 }, { "thread", mailSearchThreadJson("numbered", "Plan F") } },
        result("T1", QJsonObject { { "subject", "no id" } }),
    }));

    // Only the stored, resolved thread is shown, as stored.
    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(mailSearchIds(published()[0]), QStringList { "resolved" });
    EXPECT_EQ(published()[0][0].subject, "Plan A");
    EXPECT_EQ(published()[0][0].lastQuery, QStringLiteral("plan"));
    Thread unresolvedAfter = *threads->fetchThread("unresolved");
    EXPECT_EQ(unresolvedAfter.lastQuery, QStringLiteral("plan"));
    unresolvedAfter.lastQuery.reset();
    EXPECT_EQ(unresolvedAfter.json(), unresolvedBefore.json());
    ASSERT_TRUE(threads->fetchThread("new").has_value());
    EXPECT_EQ(threads->fetchThread("new")->lastQuery, QStringLiteral("plan"));
    for (const char *dropped : { "foreign", "untagged", "numbered" })
        EXPECT_FALSE(threads->fetchThread(dropped).has_value()) << dropped;
    // The two stored at the start and "new". None of the five dropped results left a thread
    // behind.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 3);
    // One message store pass per result taken.
    EXPECT_EQ(provider->runs.load() - passes, 3);

    // Results of the earlier text, and any once the text is empty, are dropped.
    service.expect("GET", "/service/v2/threads").reply(200, R"({"tag": "T2"})");
    type(QStringLiteral("planning"));
    clock.advance(500ms);
    // Waits for the new tag so that the T1 result below meets a search that already belongs to
    // "planning".
    ASSERT_TRUE(waitFor([&] { return search->tags().contains("T2"); }));
    ASSERT_NO_FATAL_FAILURE(pushResults({ result("T1", mailSearchThreadJson("resolved", "x")) }));
    type(QString());
    ASSERT_NO_FATAL_FAILURE(pushResults({ result("T2", mailSearchThreadJson("resolved", "x")) }));
    EXPECT_EQ(published().size(), 1u);
    // Taking either late result would have changed this to a later text or published a second
    // batch.
    EXPECT_EQ(threads->fetchThread("resolved")->lastQuery, QStringLiteral("plan"));
}

TEST_F(MailSearchTest, ResultsPushedBeforeTheirTagsReplyAreHeldForIt)
{
    ASSERT_NO_FATAL_FAILURE(connectRealtime());
    store(mailSearchThreadJson("resolved", "Plan A"));
    // The reply is prepared but kept back until release(), which leaves room for the pushes to
    // arrive first.
    ServiceExpectation reply = service.expect("GET", "/service/v2/threads").reply(200, R"({"tag": "T9"})").held();
    type(QStringLiteral("plan"));
    clock.advance(500ms);
    // The request has reached the service, so the search is now waiting for a tag it does not know
    // yet.
    ASSERT_TRUE(service.waitForRequests(1));

    // The service's results overtake its reply; a flood stays within the bound.
    std::vector<QJsonObject> early { result("T9", mailSearchThreadJson("resolved", "x")),
        result("T8", mailSearchThreadJson("lost", "x")) };
    // With the two above, 522 results are pushed against a bound of 500. The first 498 of the
    // loop, n0 to n497, fit, and the last 22 are dropped.
    for (std::size_t i = 0; i < MailSearch::maxHeldResults + 20; ++i)
        early.push_back(result("T9", mailSearchThreadJson(QStringLiteral("n%1").arg(i), "Plan", "meta")));
    ASSERT_NO_FATAL_FAILURE(pushResults(early));
    EXPECT_TRUE(published().empty());
    // Held results are not written to the store either, since it is not yet known whose they are.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 1);

    reply.release();
    ASSERT_TRUE(waitFor([&] { return !published().empty(); }));
    ASSERT_TRUE(drain(Queue::MailSearch));
    EXPECT_EQ(mailSearchIds(published()[0]), QStringList { "resolved" });
    EXPECT_FALSE(threads->fetchThread("lost").has_value());
    // The first 500 held: the resolved thread, the lost one and 498 new ones.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 1 + qint64(MailSearch::maxHeldResults) - 2);
    EXPECT_TRUE(threads->fetchThread("n497").has_value());
    EXPECT_FALSE(threads->fetchThread("n498").has_value());
}

TEST_F(MailSearchTest, AFailingServiceSearchLeavesTheSearchUsable)
{
    service.allow("POST", "/service/*").reply(200, "[]");
    service.expect("GET", "/service/v2/threads").reply(400, R"({"error": "bad"})");
    {
        // The log entry is the sign that the failure has been dealt with, as nothing is published
        // for it. Waiting for it keeps the second search from overlapping the first.
        ExpectLog failed("orvanta.system", "400");
        type(QStringLiteral("first"));
        clock.advance(500ms);
        ASSERT_TRUE(waitFor([&] { return failed.matched() > 0; }));
    }
    EXPECT_TRUE(published().empty());
    service.expect("GET", "/service/v2/threads")
        .reply(200, QJsonValue(QJsonArray { mailSearchThreadJson("t", "second") }));
    // This text also replaces the failed one, so the answer shows that the pause and the request
    // still work after an error.
    type(QStringLiteral("second"));
    clock.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return !published().empty(); }));
    EXPECT_EQ(mailSearchIds(published()[0]), QStringList { "t" });
}

TEST_F(MailSearchTest, FinishedSearchesAreLetGoAndARunningOneIsCancelled)
{
    store(mailSearchThreadJson("budget", "Budget review of the quarter"));
    service.allow("POST", "/service/*").reply(200, "[]");
    // Every keystroke's local search finishes, and so do the service searches
    // of the pauses in between.
    const QString typed = QStringLiteral("budget review of the quarter");
    // The text has 28 characters, so the lengths 10 and 20 each wait out a pause and ask the
    // service. The clock stands still for the other 26, whose pauses are cut off by the next text.
    for (qsizetype length = 1; length <= typed.size(); ++length) {
        if (length % 10 == 0) {
            service.expect("GET", "/service/v2/threads").reply(200, QJsonValue(QJsonArray()));
            type(typed.left(length));
            clock.advance(500ms);
            ASSERT_TRUE(waitFor([&] { return searchRequests() == length / 10; }));
        } else {
            type(typed.left(length));
        }
    }
    // The service's answers are empty lists, and they are published all the same: two batches
    // without threads.
    ASSERT_TRUE(waitFor([&] { return published().size() == 2; }));
    EXPECT_EQ(local().size(), std::size_t(typed.size()));
    // Waited for rather than read once, because a search may be let go only after its result has
    // been seen.
    EXPECT_TRUE(waitFor([&] { return search->runningSearchCount() == 0; })) << search->runningSearchCount();

    // A service search left running is held until cancel() ends it: its
    // answer is never shown.
    ServiceExpectation held = service.expect("GET", "/service/v2/threads")
                                  .reply(200, QJsonValue(QJsonArray { mailSearchThreadJson("late", "Budget late") }))
                                  .held();
    type(QStringLiteral("budget plans"));
    clock.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return searchRequests() == 3; }));
    // Lets the local search for this text end, so that the one still counted below is the service
    // search alone.
    ASSERT_TRUE(drain(Queue::MailSearch));
    EXPECT_EQ(search->runningSearchCount(), 1u);
    search->cancel();
    EXPECT_EQ(search->runningSearchCount(), 0u);
    // Released only after cancel(), so the answer can arrive while nobody is waiting for it any
    // more.
    held.release();

    // The next search's answer comes after the cancelled one's would have.
    service.expect("GET", "/service/v2/threads")
        .reply(200, QJsonValue(QJsonArray { mailSearchThreadJson("next", "Budget next") }));
    type(QStringLiteral("budget plan"));
    clock.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return published().size() == 3; }));
    // Index 2 follows the two empty batches from above. If "late" had been shown, it would stand
    // here instead.
    EXPECT_EQ(mailSearchIds(published()[2]), QStringList { "next" });
    EXPECT_TRUE(waitFor([&] { return search->runningSearchCount() == 0; }));
}
