// Batch delivery against the loopback service double, on virtual time.
#include "CommitTestSupport.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Network/SessionToken.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Observables/SingleEmitObservable.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <deque>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

namespace {

const QString systemCategory = QStringLiteral("orvanta.system");
const QString batchPath = QStringLiteral("/service/v2/batch");

// The real service client; counts the requests the worker asked for, at once
// on its queue (so a drain shows a pass that must not have run yet, before its
// request reaches the service), and the answers it has finished handling, so
// a test knows when a batch is settled.
class ObservedAPI : public ForwardingAPI {
public:
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        ++m_asked;
        const auto inner = ForwardingAPI::request(method, url, parameters, queue);
        auto *handled = &m_handled;
        return Observable<std::optional<QJsonValue>>::create(
            [inner, handled](const Observer<std::optional<QJsonValue>> &down) {
                return inner.subscribe(
                    [down, handled](const std::optional<QJsonValue> &value) {
                        down.onNext(value);
                        ++*handled;
                    },
                    [down, handled](const Error &error) {
                        down.onError(error);
                        ++*handled;
                    },
                    [down] { down.onCompleted(); });
            });
    }

    int asked() const { return m_asked.load(); }
    int handled() const { return m_handled.load(); }

private:
    mutable std::atomic<int> m_asked = 0;
    mutable std::atomic<int> m_handled = 0;
};

// The answers of the batch endpoint, one per request in order, and the
// batches that came (their "requests" lists).
class BatchScript {
public:
    using Answer = std::function<HttpReply(const QJsonArray &requests)>;

    void push(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    // Every element answered with this code.
    void pushCodes(int code)
    {
        push([code](const QJsonArray &requests) {
            QJsonArray answer;
            for (qsizetype i = 0; i < requests.size(); ++i)
                answer.append(QJsonObject { { "code", code }, { "body", QJsonObject {} } });
            return HttpReply::json(200, answer);
        });
    }
    void pushCodes(const std::vector<int> &codes)
    {
        push([codes](const QJsonArray &) { return codeReply(codes); });
    }

    static HttpReply codeReply(const std::vector<int> &codes)
    {
        QJsonArray answer;
        for (int code : codes)
            answer.append(QJsonObject { { "code", code } });
        return HttpReply::json(200, answer);
    }

    HttpReply answer(const HttpRequest &request)
    {
        std::lock_guard lock(m_mutex);
        const QJsonArray requests = request.json.toObject().value("requests").toArray();
        m_batches.push_back(requests);
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unscripted batch of " << requests.size() << " elements";
            return HttpReply::empty(500);
        }
        Answer next = std::move(m_answers.front());
        m_answers.pop_front();
        return next(requests);
    }

    std::vector<QJsonArray> batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<Answer> m_answers;
    std::vector<QJsonArray> m_batches;
};

QStringList urls(const QJsonArray &requests)
{
    QStringList result;
    for (const QJsonValue &element : requests)
        result << element.toObject().value("url").toString();
    return result;
}

QJsonObject bodyOf(const QJsonValue &element)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(element.toObject().value("body").toString().toLatin1()))
        .object();
}

QStringList threadUrls(const std::vector<Commit> &commits)
{
    QStringList result;
    for (const Commit &commit : commits)
        result << QLatin1Char('/') + commit.url;
    return result;
}

class CommitSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        service.allow("POST", batchPath).handle([this](const HttpRequest &request) { return script.answer(request); });
    }

    void TearDown() override
    {
        close();
        ASSERT_TRUE(drain(Queue::Commit));
    }

    // A commit store and its worker over the store file, as a process makes
    // them at start.
    void open()
    {
        auto slot = std::make_shared<std::weak_ptr<CommitSync>>();
        store = CommitStore::create(CommitStore::Dependencies {
            .dispatcher = &dispatcher,
            .cache = &cache,
            .stores = { { "threads", threads } },
            .validAccountsPredicate = {},
            .worker = [slot] { return slot->lock(); },
            .writesFailing = {},
        });
        api = std::make_shared<ObservedAPI>();
        sync = CommitSync::create(CommitSync::Dependencies {
            .store = store,
            .api = api,
            .hasSignedInUser = [this] { return signedIn.load(); },
        });
        *slot = sync;
    }

    // What the end of the process leaves: only the store file.
    void close()
    {
        if (sync)
            sync->dispose();
        if (store)
            store->dispose();
        ASSERT_TRUE(drain(Queue::Commit));
        sync.reset();
        store.reset();
    }

    void announce(const std::vector<Commit> &commits)
    {
        for (const Commit &commit : commits)
            dispatcher.emit(MailAction::newCommit(commit));
        ASSERT_TRUE(drain(Queue::Commit));
        // The store wakes the worker once the thread store has answered,
        // which can come after the drain: a test that advances the clock
        // before the pass's wait is set would wait for nothing.
        ASSERT_TRUE(waitFor([&] { return running(); }));
    }

    // Lets the pass's wait run out (of which waited seconds have passed),
    // then waits until the worker has handled the answer to its batch and the
    // Commit queue has done what followed.
    void pass(double waited = 0)
    {
        const int before = api->handled();
        clock.advance(CommitSync::passDelay - waited);
        ASSERT_TRUE(waitFor([&] { return api->handled() > before; }));
        ASSERT_TRUE(drain(Queue::Commit));
        ASSERT_TRUE(drain(Queue::Commit)); // what a rollback's reception queued
    }

    bool running()
    {
        bool value = false;
        Queue(Queue::Commit).queue().sync([&] { value = sync->isRunning(); });
        return value;
    }

    double timeToRetry()
    {
        double value = 0;
        Queue(Queue::Commit).queue().sync([&] { value = sync->timeToRetry(); });
        return value;
    }

    std::optional<Commit> stored(const Commit &commit) { return cache.fetchSingle<Commit>(commit.singleQuery()); }
    CommitStatus statusOf(const Commit &commit) { return stored(commit)->status; }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    ServiceDouble service;
    BatchScript script;
    Cache &cache = Cache::sharedInstance();
    MailDispatcher dispatcher;
    std::shared_ptr<RecordingStore> threads = std::make_shared<RecordingStore>();
    std::atomic<bool> signedIn = true;
    std::shared_ptr<ObservedAPI> api;
    std::shared_ptr<CommitStore> store;
    std::shared_ptr<CommitSync> sync;
};

} // namespace

TEST_F(CommitSyncTest, PassesOfTwentyOnePerThreadOneAndAHalfSecondsApart)
{
    open();
    std::vector<Commit> first;
    for (int i = 0; i < 25; ++i)
        first.push_back(moveCommit(QStringLiteral("t%1").arg(i), "inbox", "archive"));
    const Commit backToInbox = moveCommit("t0", "archive", "inbox"); // same thread, same millisecond
    std::vector<Commit> all = first;
    all.push_back(backToInbox);
    announce(all);
    script.pushCodes(200);
    script.pushCodes(200);

    clock.advance(CommitSync::passDelay - 0.01);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(api->asked(), 0) << "the pass still waits";
    EXPECT_EQ(service.requestCount(), 0);
    pass(CommitSync::passDelay - 0.01);

    ASSERT_EQ(script.batches().size(), 1u);
    const QJsonArray batch1 = script.batches()[0];
    EXPECT_EQ(urls(batch1), threadUrls(std::vector<Commit>(first.begin(), first.begin() + 20)));
    EXPECT_EQ(batch1[0].toObject().value("method").toString(), "PATCH");
    EXPECT_EQ(bodyOf(batch1[0]), (QJsonObject { { "box", "archive" } }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(statusOf(first[i]), CommitStatus::Complete) << i;
    EXPECT_EQ(statusOf(backToInbox), CommitStatus::Ready);
    EXPECT_TRUE(running());

    // The next pass follows the answer after its wait, with the rest and the
    // thread's second move, in the order they were made.
    clock.advance(CommitSync::passDelay - 0.01);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(api->asked(), 1) << "the next pass still waits";
    EXPECT_EQ(service.requestCount(), 1);
    pass(CommitSync::passDelay - 0.01);
    ASSERT_EQ(script.batches().size(), 2u);
    const QJsonArray batch2 = script.batches()[1];
    std::vector<Commit> rest(first.begin() + 20, first.end());
    rest.push_back(backToInbox);
    EXPECT_EQ(urls(batch2), threadUrls(rest));
    EXPECT_EQ(bodyOf(batch2[5]), (QJsonObject { { "box", "inbox" } }));
    EXPECT_EQ(statusOf(backToInbox), CommitStatus::Complete);

    // The pass after that finds nothing and the worker rests.
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    clock.advance(3600.0);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(api->asked(), 2);
    EXPECT_EQ(service.requestCount(), 2);
    EXPECT_EQ(timeToRetry(), CommitSync::initialTimeToRetry);
    EXPECT_EQ(CommitStore::batchLimit, 20);
}

TEST_F(CommitSyncTest, EachElementIsSettledByItsOwnCode)
{
    open();
    const std::vector<int> codes { 200, 400, 401, 403, 404, 409, 503, 0 };
    std::vector<Commit> commits;
    for (int code : codes)
        commits.push_back(moveCommit(QStringLiteral("t%1").arg(code), "inbox", "archive"));
    announce(commits);
    script.pushCodes(codes);
    random.push(50); // the back-off's wait

    pass();
    EXPECT_EQ(statusOf(commits[0]), CommitStatus::Complete);
    for (int rejected : { 1, 2 }) {
        // Rejected: kept as an error, and the local change rolled back.
        const Commit rollback = commits[rejected].reversed(CommitStatus::Error);
        EXPECT_EQ(*stored(commits[rejected]), rollback);
        const std::vector<Commit> applied = threads->executed();
        EXPECT_NE(std::find(applied.begin(), applied.end(), rollback), applied.end()) << codes[rejected];
        EXPECT_EQ(rollback.params, (QJsonObject { { "box", "inbox" } }));
    }
    EXPECT_EQ(*stored(commits[3]), commits[3]);
    EXPECT_FALSE(stored(commits[4])); // the service does not know it
    for (int waiting : { 5, 6, 7 })
        EXPECT_EQ(*stored(commits[waiting]), commits[waiting]) << codes[waiting];
    EXPECT_EQ(threads->executed().size(), commits.size() + 2);
    EXPECT_EQ(timeToRetry(), 60);
    EXPECT_EQ(random.bounds(), std::vector<quint32> { 60 });

    // The rollbacks woke the worker: the waiting commits go out after the
    // usual wait, not after the back-off.
    script.pushCodes(200);
    pass();
    ASSERT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(urls(script.batches()[1]), threadUrls({ commits[3], commits[5], commits[6], commits[7] }));
    for (int waiting : { 3, 5, 6, 7 })
        EXPECT_EQ(statusOf(commits[waiting]), CommitStatus::Complete) << codes[waiting];
    EXPECT_EQ(statusOf(commits[1]), CommitStatus::Error); // never sent again
}

TEST_F(CommitSyncTest, TransientFailuresKeepEveryChangeAndBackOff)
{
    open();
    const std::vector<Commit> commits { moveCommit("t1", "inbox", "archive"), moveCommit("t2", "inbox", "trash"),
        threadCommit("t3", "thread-read", QJsonObject { { "read", true } }) };
    announce(commits);

    const auto status = [](int code) { return [code](const QJsonArray &) { return HttpReply::empty(code); }; };
    const struct {
        const char *name;
        BatchScript::Answer answer;
        QString logged; // what the system log says, when something does
    } cases[] = {
        { "500", status(500), "Status Code: 500" },
        { "503 with a body",
            [](const QJsonArray &) {
                return HttpReply::json(503, QJsonObject { { "description", "busy" } });
            },
            "Status Code: 503" },
        { "429", status(429), "Status Code: 429" },
        { "404 for the batch", status(404), "Status Code: 404" },
        { "403 for the batch", status(403), "Status Code: 403" },
        { "connection dropped", [](const QJsonArray &) { return HttpReply::drop(); }, "API Error" },
        { "not JSON", [](const QJsonArray &) { return HttpReply::raw(200, "<html>busy</html>", "text/html"); },
            "not a JSON list" },
        { "fewer answers",
            [](const QJsonArray &) {
                return BatchScript::codeReply({ 200, 200 });
            },
            "2 elements for 3 requests" },
        { "more answers",
            [](const QJsonArray &) {
                return BatchScript::codeReply({ 200, 200, 200, 200 });
            },
            "4 elements for 3 requests" },
        { "codes outside the table",
            [](const QJsonArray &) {
                return BatchScript::codeReply({ 409, 302, 0 });
            },
            {} },
        { "server errors per element",
            [](const QJsonArray &) {
                return BatchScript::codeReply({ 500, 502, 429 });
            },
            {} },
    };
    const double bounds[] = { 60, 120, 240, 300, 300, 300, 300, 300, 300, 300, 300 };
    int round = 0;
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<ExpectLog> logged;
        if (!entry.logged.isEmpty())
            logged.emplace(systemCategory, entry.logged);
        script.push(entry.answer);
        random.push(7);
        const std::size_t batchesBefore = script.batches().size();
        pass();
        // One batch a pass, a dropped one too: the service may have applied it.
        EXPECT_EQ(script.batches().size(), batchesBefore + 1);
        for (const Commit &commit : commits)
            EXPECT_EQ(*stored(commit), commit); // still ready, unchanged
        EXPECT_EQ(threads->executed().size(), commits.size()); // nothing rolled back
        EXPECT_FALSE(running());
        EXPECT_EQ(timeToRetry(), bounds[round]);
        EXPECT_EQ(random.bounds().back(), quint32(bounds[round]));

        // Not every 1.5 seconds: the worker waits for the drawn 7 seconds,
        // then starts its pass (which begins with its own wait).
        const std::size_t sent = script.batches().size();
        clock.advance(6.9);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_EQ(script.batches().size(), sent);
        EXPECT_FALSE(running());
        clock.advance(0.1);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_TRUE(running());
        ++round;
    }

    // When the service is back, every change arrives.
    script.pushCodes(200);
    pass();
    for (const Commit &commit : commits)
        EXPECT_EQ(statusOf(commit), CommitStatus::Complete);
    for (const QJsonArray &batch : script.batches())
        EXPECT_EQ(urls(batch), threadUrls(commits));
}

TEST_F(CommitSyncTest, ARequestThatTimesOutKeepsItsCommitsReady)
{
    open();
    const Commit commit = moveCommit("t1", "inbox", "archive");
    announce({ commit });
    ServiceExpectation slow = service.expect("POST", batchPath).reply(BatchScript::codeReply({ 200 })).held();
    random.push(0);
    {
        ExpectLog logged(systemCategory, "API Error");
        const int before = api->handled();
        clock.advance(CommitSync::passDelay);
        ASSERT_TRUE(service.waitForRequests(1));
        // The client's note of its upload is posted to the commit queue before
        // the bytes leave; taken after the clock moves, it would be stamped late
        // and put the idle time-out past this test's 35 seconds.
        ASSERT_TRUE(drain(Queue::Commit));
        clock.advance(35.0);
        ASSERT_TRUE(waitFor([&] { return api->handled() > before; }));
        ASSERT_TRUE(drain(Queue::Commit));
    }
    EXPECT_EQ(*stored(commit), commit);
    EXPECT_EQ(timeToRetry(), 60);
    slow.release();

    script.pushCodes(200);
    clock.advance(0.0); // the drawn wait of no seconds
    ASSERT_TRUE(drain(Queue::Commit));
    pass();
    EXPECT_EQ(statusOf(commit), CommitStatus::Complete);
}

TEST_F(CommitSyncTest, ABatchRefusedAsAWholeRollsEveryChangeBack)
{
    // Signed in: the service client signs out when the service refuses the
    // session.
    std::atomic<int> logouts = 0;
    SessionHooks::installLogout([&logouts] {
        ++logouts;
        return SingleEmitObservable(Empty {});
    });
    ASSERT_TRUE(SessionToken::save("session-token"));
    open();
    const struct {
        int status;
        double timeToRetry;
    } cases[] = { { 400, 30 }, { 401, 60 } };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.status);
        const std::vector<Commit> commits { moveCommit(QStringLiteral("a%1").arg(entry.status), "inbox", "archive"),
            moveCommit(QStringLiteral("b%1").arg(entry.status), "later", "inbox") };
        const std::size_t appliedBefore = threads->executed().size();
        announce(commits);
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: %1").arg(entry.status));
        const int code = entry.status;
        script.push([code](const QJsonArray &) { return HttpReply::empty(code); });
        if (entry.timeToRetry > CommitSync::initialTimeToRetry)
            random.push(50);
        pass();
        for (const Commit &commit : commits)
            EXPECT_EQ(*stored(commit), commit.reversed(CommitStatus::Error));
        const std::vector<Commit> applied = threads->executed();
        ASSERT_EQ(applied.size(), appliedBefore + 4);
        EXPECT_EQ(applied[appliedBefore + 2], commits[0].reversed(CommitStatus::Error));
        EXPECT_EQ(applied[appliedBefore + 3], commits[1].reversed(CommitStatus::Error));
        EXPECT_EQ(timeToRetry(), entry.timeToRetry);
        EXPECT_EQ(logouts.load(), entry.status == 401 ? 1 : 0);

        // Rejected commits are never sent again: the next pass finds nothing.
        clock.advance(CommitSync::passDelay);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_FALSE(running());
    }
    EXPECT_EQ(script.batches().size(), 2u);
}

TEST_F(CommitSyncTest, ARestartDuringADeliveryDeliversEverythingThatWasReady)
{
    open();
    const std::vector<Commit> sent { moveCommit("t1", "inbox", "archive"), moveCommit("t2", "inbox", "later") };
    announce(sent);
    {
        ExpectLog logged(systemCategory, "Status Code: 500");
        script.push([](const QJsonArray &) { return HttpReply::empty(500); });
        random.push(20); // a retry due in 20 seconds
        pass();
    }
    // A new commit wakes the worker before its retry; that batch is in flight
    // when the process ends.
    ServiceExpectation lost = service.expect("POST", batchPath).reply(BatchScript::codeReply({ 200, 200, 200 })).held();
    const Commit star = threadCommit("t3", "thread-star", QJsonObject { { "starred", true } });
    announce({ star });
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(service.waitForRequests(2));

    // Only the store file remains.
    const std::shared_ptr<ObservedAPI> oldAPI = api;
    const int oldAsked = oldAPI->asked();
    close();
    ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([] {}));
    for (const Commit &commit : { sent[0], sent[1], star })
        EXPECT_EQ(*stored(commit), commit);

    // The next process starts its syncs.
    open();
    script.pushCodes(200);
    sync->start();
    ASSERT_TRUE(drain(Queue::Commit));
    pass();
    ASSERT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(urls(script.batches()[1]), threadUrls({ sent[0], sent[1], star }));
    for (const Commit &commit : { sent[0], sent[1], star })
        EXPECT_EQ(statusOf(commit), CommitStatus::Complete);

    // Neither the answer to the abandoned request nor the old worker's retry
    // does anything more.
    lost.release();
    clock.advance(30.0);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    EXPECT_EQ(oldAPI->asked(), oldAsked);
    EXPECT_EQ(api->asked(), 1);
    EXPECT_EQ(service.requestCount(), 3);
    for (const Commit &commit : { sent[0], sent[1], star })
        EXPECT_EQ(statusOf(commit), CommitStatus::Complete);
}

TEST_F(CommitSyncTest, AnUndoDuringTheFlightIsDeliveredAfterIt)
{
    open();
    const Commit archive = moveCommit("t1", "inbox", "archive");
    announce({ archive });
    ServiceExpectation flight = service.expect("POST", batchPath).reply(BatchScript::codeReply({ 200 })).held();
    const int before = api->handled();
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(service.waitForRequests(1));

    store->tryUndo(MailBox(Kind::inbox).compareCode());
    ASSERT_TRUE(drain(Queue::Commit));
    const Commit reversal = archive.reversed(CommitStatus::Ready);
    EXPECT_EQ(*stored(archive), reversal);

    flight.release();
    ASSERT_TRUE(waitFor([&] { return api->handled() > before; }));
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(*stored(archive), reversal); // the delivered archive does not cover the undo

    script.pushCodes(200);
    pass();
    ASSERT_EQ(script.batches().size(), 1u);
    EXPECT_EQ(bodyOf(script.batches()[0][0]), (QJsonObject { { "box", "inbox" } }));
    EXPECT_EQ(statusOf(archive), CommitStatus::Complete);
}

TEST_F(CommitSyncTest, StartWaitsForASignedInUserButANewCommitAlwaysWakesTheWorker)
{
    const Commit leftOver = moveCommit("t1", "inbox", "archive");
    ASSERT_TRUE(cache.save(leftOver)); // from an earlier run
    signedIn = false;
    open();
    sync->start();
    clock.advance(60.0);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    EXPECT_EQ(api->asked(), 0);
    EXPECT_EQ(service.requestCount(), 0);

    const Commit fresh = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    announce({ fresh });
    script.pushCodes(200);
    pass();
    ASSERT_EQ(script.batches().size(), 1u);
    EXPECT_EQ(urls(script.batches()[0]), threadUrls({ leftOver, fresh }));
    clock.advance(CommitSync::passDelay); // the chain's last, empty pass
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());

    // Signed in, start() begins a pass of its own.
    const Commit another = threadCommit("t3", "thread-star");
    ASSERT_TRUE(cache.save(another));
    signedIn = true;
    sync->start();
    ASSERT_TRUE(drain(Queue::Commit));
    script.pushCodes(200);
    pass();
    ASSERT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(urls(script.batches()[1]), threadUrls({ another }));
}

TEST_F(CommitSyncTest, AWorkerThatIsDisposedStartsNoFurtherPass)
{
    open();
    const Commit commit = moveCommit("t1", "inbox", "archive");
    announce({ commit });
    {
        ExpectLog logged(systemCategory, "Status Code: 502");
        script.push([](const QJsonArray &) { return HttpReply::empty(502); });
        random.push(20);
        pass();
    }
    EXPECT_FALSE(running()); // waiting for its retry
    sync->dispose();
    sync->run();
    clock.advance(60.0);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    EXPECT_EQ(api->asked(), 1);
    EXPECT_EQ(service.requestCount(), 1);
    EXPECT_EQ(*stored(commit), commit);
}

// A retry scheduled in the ending session, and the back-off it grew, are
// gone with it: the worker stays idle until the next session starts it.
TEST_F(CommitSyncTest, TheEndOfASessionDropsTheRetryItScheduled)
{
    open();
    const Commit commit = moveCommit("t1", "inbox", "archive");
    announce({ commit });
    {
        ExpectLog logged(systemCategory, "Status Code: 503");
        script.push([](const QJsonArray &) { return HttpReply::empty(503); });
        random.push(20);
        pass();
    }
    ASSERT_FALSE(running()); // waiting for its retry
    ASSERT_EQ(timeToRetry(), 2 * CommitSync::initialTimeToRetry);
    sync->endSession();
    EXPECT_EQ(timeToRetry(), CommitSync::initialTimeToRetry);

    clock.advance(CommitSync::maxTimeToRetry + CommitSync::passDelay);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    EXPECT_EQ(script.batches().size(), 1u);

    // The next session's start is what sends again.
    script.pushCodes(200);
    sync->start();
    ASSERT_TRUE(waitFor([&] { return running(); }));
    pass();
    ASSERT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(statusOf(commit), CommitStatus::Complete);
}

TEST(CommitSingletons, TheProcessWideQueueDeliversWhatTheDispatcherAnnounces)
{
    VirtualClock &clock = VirtualClock::install();
    const auto configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    service.exportEnvironment();
    BatchScript script;
    service.allow("POST", batchPath).handle([&script](const HttpRequest &request) { return script.answer(request); });
    script.pushCodes(200);
    Cache &cache = Cache::sharedInstance();

    const Commit leftOver = moveCommit("t1", "inbox", "archive"); // from an earlier run
    ASSERT_TRUE(cache.save(leftOver));
    CommitStore::instance(); // before the first announcement, as the application does
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u1" } })); // signed in
    CommitSync::instance().start();
    const Commit read = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    MailDispatcher::sharedInstance().emit(MailAction::newCommit(read));
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_TRUE(CommitStore::instance().isRunning());
    EXPECT_EQ(std::get<qint64>(CommitStore::instance().remainingCount()), 2);

    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(waitFor([&] { return std::get<qint64>(CommitStore::instance().remainingCount()) == 0; }));
    ASSERT_EQ(script.batches().size(), 1u);
    EXPECT_EQ(urls(script.batches()[0]), threadUrls({ leftOver, read }));
    EXPECT_EQ(cache.fetchSingle<Commit>(read.singleQuery())->status, CommitStatus::Complete);
}

// A user signs out with changes still queued: one waiting for its pass, one
// held in memory because the store file refused it. Neither goes out under
// the next user, whose own change still does, alone.
TEST(CommitSingletons, ASignedOutUsersChangesNeverGoOutUnderTheNextUser)
{
    VirtualClock &clock = VirtualClock::install();
    const auto configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    service.exportEnvironment();
    service.allow("POST", "/service/v1/analytics/track");
    BatchScript script;
    service.allow("POST", batchPath).handle([&script](const HttpRequest &request) { return script.answer(request); });
    CommitStore &store = CommitStore::instance();
    const auto signIn = [](const char *token, const QJsonObject &user) {
        ASSERT_TRUE(SessionToken::save(QString::fromLatin1(token)));
        Session::instance().setCurrentUser(std::make_shared<User>(user));
    };
    ASSERT_NO_FATAL_FAILURE(signIn("tok-ann",
        QJsonObject { { "id", "u1" },
            { "accounts",
                QJsonArray { QJsonObject { { "id", "acc1" }, { "type", "google" }, { "status", "ok" } } } } }));
    CommitSync::instance().start();

    Commit waiting = moveCommit("ann-1", "inbox", "archive");
    MailDispatcher::sharedInstance().emit(MailAction::newCommit(waiting));
    ASSERT_TRUE(drain(Queue::Commit));
    onStoreFile(refuseCommitWrites());
    Commit held = threadCommit("ann-2", "thread-read", QJsonObject { { "read", true } });
    {
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("does not take changes"));
        ExpectLog notSaved(QStringLiteral("orvanta.system"), QStringLiteral("could not save"));
        MailDispatcher::sharedInstance().emit(MailAction::newCommit(held));
        ASSERT_TRUE(drain(Queue::Commit));
        ASSERT_TRUE(store.writesFailing());
        EXPECT_TRUE(CommitSync::instance().isRunning()); // the pass waits for its burst
        UserStore::sharedInstance().clear(); // what a sign-out ends with
    }
    EXPECT_FALSE(store.writesFailing());

    ASSERT_NO_FATAL_FAILURE(signIn("tok-bo", QJsonObject { { "id", "u2" } }));
    CommitSync::instance().start();
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_TRUE(script.batches().empty());
    EXPECT_EQ(std::get<qint64>(store.remainingCount()), 0);

    script.pushCodes(200);
    const Commit own = threadCommit("bo-1", "thread-star", QJsonObject { { "starred", true } });
    MailDispatcher::sharedInstance().emit(MailAction::newCommit(own));
    ASSERT_TRUE(drain(Queue::Commit));
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(waitFor([&] { return std::get<qint64>(store.remainingCount()) == 0 && !script.batches().empty(); }));
    ASSERT_EQ(script.batches().size(), 1u);
    EXPECT_EQ(urls(script.batches()[0]), threadUrls({ own }));
    for (const HttpRequest &request : service.requests()) {
        if (request.path == batchPath) {
            EXPECT_EQ(request.header("Authorization"), "ZQ tok-bo");
        }
    }
}

TEST_F(CommitSyncTest, ACommitAnsweredTenTimesWithoutBeingSettledIsSetAside)
{
    open();
    const Commit stuck = moveCommit("t1", "inbox", "archive");
    announce({ stuck });

    // One round: the batch is answered, the worker backs off for the drawn
    // 0 seconds, and its next pass starts.
    const auto round = [&](int code) {
        script.pushCodes(code);
        random.push(0);
        pass();
        clock.advance(0.0);
        ASSERT_TRUE(drain(Queue::Commit));
    };
    // Server errors say nothing about the commit and never count.
    for (int i = 0; i < 12; ++i)
        round(503);
    EXPECT_EQ(*stored(stuck), stuck);
    for (int i = 0; i < 9; ++i)
        round(429);
    EXPECT_EQ(*stored(stuck), stuck);
    {
        ExpectLog setAside(systemCategory, "was answered 10 times without being settled; it is set aside");
        round(429);
        EXPECT_EQ(setAside.matched(), 1);
    }
    EXPECT_EQ(statusOf(stuck), CommitStatus::Error);
    EXPECT_EQ(threads->executed().size(), 1u); // set aside, not rolled back

    // The commits behind it go out.
    const Commit next = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    announce({ next });
    script.pushCodes(200);
    pass();
    EXPECT_EQ(urls(script.batches().back()), threadUrls({ next }));
    EXPECT_EQ(statusOf(next), CommitStatus::Complete);
}

TEST_F(CommitSyncTest, FoldedMovesAreSavedTogetherWithTheMoveThatTookThem)
{
    open();
    Commit first = threadCommit(
        "t1", "move-inbox-to-archive", QJsonObject { { "box", "archive" } }, QJsonObject { { "box", "inbox" } });
    first.canUndo = true;
    Commit second = threadCommit("t1", "move-archive-to-trash",
        QJsonObject { { "box", "trash" }, { "undoBox", "archive" } }, QJsonObject { { "box", "archive" } });
    second.canUndo = true;
    announce({ first, second });

    // The first move's record cannot be rewritten, as when the process ends
    // between two writes: the fold must reach the file whole or not at all.
    onStoreFile(refuseCommitWrites(first.id));
    {
        ExpectLog refused(systemCategory, "Error: ");
        script.pushCodes(200);
        pass();
        ASSERT_EQ(script.batches().size(), 1u);
        EXPECT_EQ(bodyOf(script.batches()[0][0]).value("box"), "trash");
        // Nothing of the fold reached the file.
        EXPECT_EQ(*stored(first), first);
        EXPECT_EQ(*stored(second), second);
        close();
    }
    onStoreFile(acceptCommitWrites());
    ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([] {}));

    // The next process folds again and sends the last move, not the first.
    open();
    script.pushCodes(200);
    sync->start();
    ASSERT_TRUE(drain(Queue::Commit));
    pass();
    ASSERT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(bodyOf(script.batches()[1][0]).value("box"), "trash");
    EXPECT_EQ(statusOf(first), CommitStatus::Complete);
    EXPECT_EQ(statusOf(second), CommitStatus::Complete);
}

TEST_F(CommitSyncTest, ADeliveredCommitTheStoreCannotMarkIsNeverSentAgain)
{
    open();
    const Commit delivered = moveCommit("t1", "inbox", "archive");
    announce({ delivered });
    onStoreFile(refuseCommitWrites(delivered.id));
    const Commit next = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    {
        ExpectLog refused(systemCategory, "Error: ");
        script.pushCodes(200);
        pass();
        // The following pass finds nothing left to send.
        clock.advance(CommitSync::passDelay);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_FALSE(running());
        EXPECT_EQ(script.batches().size(), 1u);

        announce({ next });
        script.pushCodes(200);
        pass();
        ASSERT_EQ(script.batches().size(), 2u);
        EXPECT_EQ(urls(script.batches()[1]), threadUrls({ next }));
    }
    // Once the store takes writes again, the delivery is recorded.
    onStoreFile(acceptCommitWrites());
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(statusOf(delivered), CommitStatus::Complete);
    EXPECT_EQ(statusOf(next), CommitStatus::Complete);
}

namespace {

// Takes the commits' status index out of the store file's schema, so that the
// library's writes pass it by, and puts it back as it was left: its entries
// are then those of the rows before the writes, as an index page that missed
// them keeps them. The store's check at start, which does not compare indexes
// with their rows, finds nothing wrong with such a file.
class StatusIndexOutOfStep {
public:
    StatusIndexOutOfStep()
    {
        m_entry = change("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_schema WHERE name = ?");
    }
    void putBack() { change("INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES (?, ?, ?, ?, ?)"); }

private:
    static constexpr const char *indexName = "Commit(status,created)";

    // Runs the statement on the schema (reading the entry first and deleting
    // it when it is read), then has every connection read the schema again.
    QStringList change(const char *sql)
    {
        const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(
            sqlite3_exec(db, "PRAGMA writable_schema = ON; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QStringList read;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const bool reading = m_entry.isEmpty();
        if (reading) {
            sqlite3_bind_text(statement, 1, indexName, -1, SQLITE_STATIC);
        } else {
            for (int i = 0; i < m_entry.size(); ++i) {
                const QByteArray value = m_entry[i].toUtf8();
                if (i == 3)
                    sqlite3_bind_int64(statement, i + 1, value.toLongLong());
                else
                    sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(statement);
        if (reading && rc == SQLITE_ROW) {
            for (int i = 0; i < 5; ++i)
                read << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        } else {
            EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
        if (reading) {
            EXPECT_EQ(read.size(), 5) << "no index " << indexName;
            const QByteArray remove = QByteArray("DELETE FROM sqlite_schema WHERE name = '") + indexName + "'";
            EXPECT_EQ(sqlite3_exec(db, remove.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &statement, nullptr);
        sqlite3_step(statement);
        const qint64 version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        const QByteArray bump = "PRAGMA schema_version = " + QByteArray::number(version + 1) + "; COMMIT";
        EXPECT_EQ(sqlite3_exec(db, bump.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        return read;
    }

    QStringList m_entry;
};

} // namespace

TEST_F(CommitSyncTest, ADeliveredCommitThatTheStatusIndexStillListsAsReadyIsNeverSentAgain)
{
    open();
    const Commit delivered = moveCommit("t1", "inbox", "archive");
    announce({ delivered });
    // The delivery is recorded on the commit's row, by id, but not in the
    // status index, which still lists it as ready.
    StatusIndexOutOfStep index;
    script.pushCodes(200);
    pass();
    EXPECT_EQ(statusOf(delivered), CommitStatus::Complete);
    clock.advance(CommitSync::passDelay); // the chain's last, empty pass
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_FALSE(running());
    index.putBack();

    const Commit next = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    for (int i = 0; i < 5; ++i)
        script.pushCodes(200); // answers for passes that must not come
    {
        ExpectLog setAside(systemCategory, QStringLiteral("the commit %1 (move-inbox-to-archive)").arg(delivered.id));
        announce({ next });
        pass();
        ASSERT_EQ(script.batches().size(), 2u);
        EXPECT_EQ(urls(script.batches()[1]), threadUrls({ next }));
        // The pass after that finds nothing: the worker rests.
        clock.advance(CommitSync::passDelay);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_FALSE(running());
        EXPECT_EQ(setAside.matched(), 1); // once, not at every pass
    }
    EXPECT_EQ(statusOf(delivered), CommitStatus::Complete);
    EXPECT_EQ(statusOf(next), CommitStatus::Complete);

    // The next process finds it in the index again, and does not send it.
    close();
    open();
    {
        ExpectLog setAside(systemCategory, QStringLiteral("the commit %1 (move-inbox-to-archive)").arg(delivered.id));
        sync->start();
        ASSERT_TRUE(drain(Queue::Commit));
        clock.advance(CommitSync::passDelay);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_FALSE(running());
    }
    clock.advance(3600.0);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(script.batches().size(), 2u);
    EXPECT_EQ(service.requestCount(), 2);
    int sends = 0;
    for (const QJsonArray &batch : script.batches())
        sends += int(urls(batch).count(QLatin1Char('/') + delivered.url));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(statusOf(delivered), CommitStatus::Complete);

    // Undone, it is ready again under the same id, and its reversal goes out.
    {
        ExpectLog damaged(systemCategory, "Error: ");
        store->tryUndo(MailBox(Kind::inbox).compareCode());
        ASSERT_TRUE(drain(Queue::Commit));
        ASSERT_TRUE(waitFor([&] { return running(); }));
        script.pushCodes(200);
        pass();
    }
    ASSERT_EQ(script.batches().size(), 3u);
    EXPECT_EQ(urls(script.batches()[2]), threadUrls({ delivered }));
    EXPECT_EQ(bodyOf(script.batches()[2][0]), (QJsonObject { { "box", "inbox" } }));
}

TEST_F(CommitSyncTest, ABatchWhoseRecordsWentDuringTheFlightDoesNotHoldTheQueueBack)
{
    open();
    const Commit archive = moveCommit("t1", "inbox", "archive");
    const Commit trash = moveCommit("t2", "inbox", "trash");
    announce({ archive, trash });
    ServiceExpectation flight = service.expect("POST", batchPath).reply(BatchScript::codeReply({ 200, 200 })).held();
    const int before = api->handled();
    clock.advance(CommitSync::passDelay);
    ASSERT_TRUE(service.waitForRequests(1));

    // A sign-out wipes the store file while the batch is out.
    cache.clear(CacheClearType::nuke());
    ASSERT_FALSE(stored(archive));
    flight.release();
    ASSERT_TRUE(waitFor([&] { return api->handled() > before; }));
    ASSERT_TRUE(drain(Queue::Commit));

    // No warning (LogCapture fails the test on one), no back-off: the next
    // pass follows at once and sends a change made since.
    EXPECT_EQ(timeToRetry(), CommitSync::initialTimeToRetry);
    EXPECT_TRUE(running());
    const Commit next = moveCommit("t1", "archive", "inbox");
    announce({ next });
    script.pushCodes(200);
    pass();
    ASSERT_EQ(script.batches().size(), 1u);
    EXPECT_EQ(urls(script.batches()[0]), threadUrls({ next }));
    EXPECT_FALSE(stored(archive));
    EXPECT_EQ(statusOf(next), CommitStatus::Complete);
}
