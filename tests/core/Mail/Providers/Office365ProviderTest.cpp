// The Office 365 provider against the service double's Outlook and token
// routes, with a real store file, a thread store of the test's own and
// virtual time: what a pass sends, how each kind of answer joins the
// threads, pacing and back-off, cleanup, and the single fetches.
#include "Mail/Providers/Office365Provider.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Providers/Office365BatchRequest.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/ServerConfig.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Serves both as the route the tests answer and as the path by which batches() counts passes.
const QString batchPath = QStringLiteral("/outlook/api/beta/$batch");
// Names the mailbox account "o1", so a token asked for under another account id would not match
// this route.
const QString tokenPath = QStringLiteral("/service/v1/me/accounts/o1/token");

// Makes an unresolved thread, status "meta", with message summaries but no bodies. The minute (0
// to 59) sets its dates, and the tests expect the later thread first: A at 59 before B at 58.
// Without an apiId the thread has no conversation to ask for.
QJsonObject office365ThreadJson(
    const QString &id, std::optional<QString> apiId, const QStringList &messages, int minute)
{
    const QString date = QDateTime(QDate(2024, 3, 1), QTime(9, minute), Qt::UTC).toString(Qt::ISODateWithMs);
    QJsonArray summaries;
    for (const QString &message : messages)
        summaries.append(QJsonObject { { "id", message }, { "internal", date }, { "account", "o1" } });
    QJsonObject json { { "id", id }, { "account", "o1" }, { "box", "inbox" }, { "status", "meta" },
        { "internal", date }, { "sort", date }, { "lastSent", date }, { "messages", summaries } };
    if (apiId)
        json.insert("apiId", *apiId);
    return json;
}

// A message as Outlook returns it. Body and InternetMessageId are derived from the id, so messages
// with different ids differ in content as well.
QJsonObject office365Resource(const QString &id, const QString &conversation, const QString &subject = "Hello")
{
    return QJsonObject { { "Id", id }, { "ConversationId", conversation }, { "Subject", subject },
        { "Body", QJsonObject { { "ContentType", "Text" }, { "Content", "Body of " + id } } },
        { "From",
            QJsonObject { { "EmailAddress", QJsonObject { { "Name", "Ann" }, { "Address", "ann@x.example" } } } } },
        { "InternetMessageId", "<" + id + "@x.example>" } };
}

// With no resources this yields {"value":[]}, a valid answer that found nothing, which the
// provider must treat differently from an unreadable one.
QByteArray list(const QList<QJsonObject> &resources)
{
    QJsonArray value;
    for (const QJsonObject &r : resources)
        value.append(r);
    return QJsonDocument(QJsonObject { { "value", value } }).toJson(QJsonDocument::Compact);
}

struct Office365ReplyPart {
    int status;
    QByteArray body; // JSON, or anything for an unreadable part
};

// Must name the same boundary as the delimiters written by the function below.
const QByteArray office365ProviderAnswerType = "multipart/mixed; boundary=batchresponse_9";

// The outer status is 200 whatever the parts hold, so a 401 or 429 in a part can be noticed only
// by reading that part. A part is labelled JSON even when its body is not, which is how the
// unreadable case is made.
HttpReply office365ProviderAnswer(const QList<Office365ReplyPart> &parts)
{
    QByteArray body;
    for (const Office365ReplyPart &part : parts) {
        body += "--batchresponse_9\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n"
                "HTTP/1.1 "
            + QByteArray::number(part.status) + " X\r\nContent-Type: application/json\r\n\r\n" + part.body + "\r\n";
    }
    body += "--batchresponse_9--\r\n";
    return HttpReply::raw(200, body, office365ProviderAnswerType);
}

// Joins a real store file, a thread store and a provider to the service double. Tests put threads
// in the store, run the provider, then look at the requests sent, the rows stored and the time of
// the next scheduled work. That time is virtual and moves when a test advances the clock.
class Office365ProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        // Standing answers for the token and repair routes, which a pass may call as a side
        // effect. Batches are left to the tests, which register an answer for the ones they want.
        service.allow("POST", tokenPath).reply(200, R"({"token": "eyJ0.o1-secret", "ttl": 3600})");
        service.allow("POST", "/service/v2/threads/*").reply(200, "{}");
        // The alias has no token route here; requests for its messages must use the mailbox "o1".
        signIn(R"({"id": "u", "accounts": [
            {"id": "o1", "type": "microsoft", "email": "me@o365.example", "status": "ok"},
            {"id": "alias1", "type": "alias", "email": "other@o365.example", "status": "ok"}]})");
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = {},
        });
        threads->setRunning(true); // its own pass would page the service
        // Records the ids of threads the store announces one by one. The lock pairs with
        // savedThreads(), which copies the list for the test.
        events = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            if (action.kind() == ThreadStore::StoreAction::Case::single) {
                std::lock_guard lock(mutex);
                singles.append(action.model()->id);
            }
        });
        // Comes last because make() hands the thread store created above to the provider.
        provider = make();
    }
    // The provider goes first, so that it can't start work on a thread store already disposed of.
    // The subscription captures this fixture and must end before the fixture does.
    void TearDown() override
    {
        provider->cleanup();
        events.dispose();
        threads->dispose();
        signIn(nullptr);
    }

    // Returns a started provider but neither stores it nor cleans up the one before. A test that
    // replaces the fixture's provider calls cleanup() on the old one first, and a test with an
    // extra provider cleans that up itself.
    std::shared_ptr<Office365Provider> make()
    {
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        // Captures the shared pointer by value, so the store lives as long as the provider may ask
        // for it.
        dependencies.threadStore = [store = threads] { return store; };
        dependencies.realtime = nullptr;
        dependencies.networkStore = &networkStore;
        dependencies.sessionGeneration = [this] { return generation.load(); };
        // Records the request to clear a token and does nothing else, so a test can check that it
        // was made and for which account.
        dependencies.clearToken = [this](const Account &account) {
            std::lock_guard lock(mutex);
            clearedTokens.append(account.id());
        };
        // Goes through the real user store, so the token comes from the service double's token
        // route and carries the text the log checks search for.
        dependencies.fetchToken = [](const QString &id) { return UserStore::sharedInstance().fetchToken(id); };
        auto made = Office365Provider::create("o1", dependencies);
        made->start();
        return made;
    }

    // The assertion needs a function returning void, and on failure it leaves this helper but not
    // the calling test.
    static void store(const std::vector<QJsonObject> &json)
    {
        std::vector<Thread> stored;
        for (const QJsonObject &thread : json)
            stored.emplace_back(thread);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(stored));
    }
    // Reads the store itself rather than the thread store's memory. An empty result means the
    // thread was deleted, which is how tests recognise one given up for repair.
    static std::optional<Thread> stored(const QString &id)
    {
        return Cache::sharedInstance().fetchSingle<Thread>(
            Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", id } } });
    }
    static std::vector<Message> messages()
    {
        return Cache::sharedInstance().fetchAll<Message>(Query { .entity = Message::entityName() });
    }
    // Thread ids in the order their repairs were requested. In "/service/v2/threads/C" the leading
    // slash makes section 0 empty, so section 4 is "C". The list grows over the whole test, so
    // loops compare against an earlier copy.
    QStringList repairs() const
    {
        QStringList ids;
        for (const HttpRequest &request : service.requests()) {
            if (request.path.startsWith("/service/v2/threads/"))
                ids.append(request.path.section('/', 4, 4));
        }
        return ids;
    }
    // Counts since the start of the test, including batches that are still unanswered, since a
    // request is recorded on arrival.
    int batches() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == batchPath ? 1 : 0;
        return count;
    }
    QStringList savedThreads()
    {
        std::lock_guard lock(mutex);
        return singles;
    }
    // Starts a pass and waits until its batch has been answered and handled,
    // which ends in scheduling what comes next: due in this many seconds.
    void passUntilNextDue(double seconds)
    {
        // The due time is compared with a small tolerance because it comes from floating point
        // seconds. Draining the queue afterwards lets work already queued there finish before the
        // caller reads the store.
        provider->run();
        ASSERT_TRUE(waitFor([&] { return std::abs(nextDue() - seconds) < 1e-6; })) << "next due in " << nextDue();
        ASSERT_TRUE(drain(Queue::MailSync));
    }
    // Seconds until the earliest scheduled work, or -1 with none: a sentinel
    // far from every due time, so a wait for work due now (0) never mistakes
    // the moment before the provider schedules it for the work itself.
    double nextDue() const
    {
        // Relative to virtual now, so the value stays put until a test advances the clock.
        const std::optional<Duration> in = clock.nextDueIn();
        return in ? std::chrono::duration<double>(*in).count() : -1.0;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    RemoteLogCapture remote;
    // The provider's dependencies hold a plain pointer to this. Members are destroyed in reverse
    // order, so it must be declared before the provider to outlive it.
    NetworkStore networkStore { nullptr };
    std::atomic<quint64> generation { 1 };
    std::shared_ptr<ThreadStore> threads;
    std::shared_ptr<Office365Provider> provider;
    Disposable events;
    // Guards the two lists below, which are filled from callbacks.
    std::mutex mutex;
    QStringList singles;
    QStringList clearedTokens;
};

} // namespace

// Follows one pass from the stored threads to the end of fetching. A and B go into one batch,
// while C, having no conversation id, is deleted and handed to the service for repair.
TEST_F(Office365ProviderTest, APassResolvesEachConversationAndRepairsTheThreadsItCouldNotAskFor)
{
    store({ office365ThreadJson("A", "cA", { "mA1", "mA2", "mA3" }, 59),
        office365ThreadJson("B", "cB", { "mB1", "mB2" }, 58), office365ThreadJson("C", std::nullopt, { "mC1" }, 57) });
    // The parts stand in the order of the conversations in the request, cA and then cB.
    service.expect("POST", batchPath)
        .reply(office365ProviderAnswer({ { 200,
                                             list({ office365Resource("mA1", "cA"), office365Resource("mA2", "cA"),
                                                 office365Resource("mA3", "cA") }) },
            { 200, list({ office365Resource("mB1", "cB"), office365Resource("mB2", "cB") }) } }));
    // With no configuration the delay between passes is one second. Virtual time stood still
    // during the answer, so the whole second remains.
    passUntilNextDue(1.0); // the answer took no time

    const std::vector<HttpRequest> requests = service.requests();
    const auto batch
        = std::find_if(requests.begin(), requests.end(), [](const HttpRequest &r) { return r.path == batchPath; });
    ASSERT_NE(batch, requests.end());
    EXPECT_EQ(batch->body, Office365BatchRequest::body({ "cA", "cB" }, 10)); // C has no conversation to ask for
    EXPECT_EQ(batch->header("Authorization"), "Bearer eyJ0.o1-secret");
    EXPECT_EQ(batch->header("X-AnchorMailbox"), "me@o365.example");

    // The repair is sent apart from the batch, so it has to be waited for. Comparing the full list
    // also shows that A and B were not repaired.
    ASSERT_TRUE(waitFor([&] { return repairs() == QStringList { "C" }; }));
    EXPECT_EQ(stored("A")->status, ThreadStatus::resolved);
    EXPECT_EQ(stored("B")->status, ThreadStatus::resolved);
    EXPECT_FALSE(stored("C"));
    // Three messages of A and two of B; C's message was never fetched.
    EXPECT_EQ(messages().size(), 5u);
    EXPECT_EQ(savedThreads(), QStringList({ "A", "B" }));
    // The second pass finds no unresolved thread, so it sends no batch and the provider stops
    // running.
    clock.advance(1.0);
    ASSERT_TRUE(waitFor([&] { return !provider->isRunning(); })); // nothing left to fetch
    EXPECT_EQ(batches(), 1);
    EXPECT_FALSE(remote.anyContains("o1-secret"));
}

// Three fates are possible for a thread: resolved with its messages, repaired and deleted, or kept
// unresolved for a later pass. The rows show which answers lead to which, and whether the next
// pass comes after the usual second or after the five-second back-off.
TEST_F(Office365ProviderTest, EachKindOfAnswerJoinsOrKeepsTheThreads)
{
    const QByteArray listA = list({ office365Resource("mA1", "cA") });
    struct Case {
        const char *name;
        QList<Office365ReplyPart> parts;
        QStringList resolved;
        QStringList repaired; // and deleted
        QStringList kept; // still unresolved, not repaired
        double nextDue; // the next pass, or the back-off
        const char *logCode = nullptr; // a logged error object's "code"
        bool tokenCleared = false;
        const char *subjectB = nullptr;
    };
    // A part that is merely empty, wrong or not found costs its own thread a repair. A 503 or
    // unreadable part keeps B for later and backs off, yet A is still saved. A 401 or 429 part
    // fails the whole batch, so A stays unresolved although its own part was good.
    const Case cases[] = {
        { "both answered", { { 200, listA }, { 200, list({ office365Resource("mB1", "cB") }) } }, { "A", "B" }, {}, {},
            1.0 },
        { "two lists of one conversation: the later one",
            { { 200, list({ office365Resource("mB1", "cB", "old") }) }, { 200, listA },
                { 200, list({ office365Resource("mB1", "cB", "new") }) } },
            { "A", "B" }, {}, {}, 1.0, nullptr, false, "new" },
        { "an empty list", { { 200, listA }, { 200, list({}) } }, { "A" }, { "B" }, {}, 1.0 },
        { "no ConversationId first",
            { { 200, listA }, { 200, list({ QJsonObject { { "Id", "mB1" } }, office365Resource("mB1", "cB") }) } },
            { "A" }, { "B" }, {}, 1.0 },
        { "a conversation not asked for", { { 200, listA }, { 200, list({ office365Resource("mZ1", "cZ") }) } },
            { "A" }, { "B" }, {}, 1.0 },
        { "an error object", { { 200, listA }, { 404, R"({"error":{"code":"ErrorItemNotFound","message":"gone"}})" } },
            { "A" }, { "B" }, {}, 1.0, "ErrorItemNotFound" },
        { "an error object with a numeric code", { { 200, listA }, { 404, R"({"error":{"code":404}})" } }, { "A" },
            { "B" }, {}, 1.0, "" },
        { "a server failure part: back off", { { 200, listA }, { 503, R"({"error":{"code":"Busy"}})" } }, { "A" }, {},
            { "B" }, 5.0, "Busy" },
        { "an unreadable part: back off", { { 200, listA }, { 200, "<html>not json" } }, { "A" }, {}, { "B" }, 5.0 },
        { "a refused token: the batch fails, the token goes", { { 200, listA }, { 401, R"({"error":{}})" } }, {}, {},
            { "A", "B" }, 1.0, nullptr, true },
        { "rate limited: the batch fails and backs off", { { 200, listA }, { 429, R"({"error":{}})" } }, {}, {},
            { "A", "B" }, 5.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one store file, so threads, messages and the record of ongoing fetches are
        // emptied to give each row the same start.
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = Message::entityName() }));
        threads->setOngoingFetches({});
        store({ office365ThreadJson("A", "cA", { "mA1" }, 59), office365ThreadJson("B", "cB", { "mB1" }, 58) });
        // A fresh provider: its back-off and retry state start over, and what
        // the last one scheduled falls due and finds it cleaned up.
        provider->cleanup();
        // Longer than the longest back-off of 300 seconds, so nothing scheduled by the old
        // provider is left to be mistaken for the new one's next pass.
        clock.advance(301.0);
        provider = make();
        // Requests and logs pile up over the loop; these two marks let the checks below look at
        // what this row added.
        const QStringList repairsBefore = repairs();
        const size_t logsBefore = remote.logsWithMessage("Failed to retrieve API provider response for thread").size();
        service.expect("POST", batchPath).reply(office365ProviderAnswer(c.parts));
        passUntilNextDue(c.nextDue);

        for (const QString &id : c.resolved) {
            ASSERT_TRUE(stored(id)) << id.toStdString();
            EXPECT_EQ(stored(id)->status, ThreadStatus::resolved) << id.toStdString();
        }
        // Kept threads must still be in the store with status "meta", so that a later pass can
        // pick them up again.
        for (const QString &id : c.kept) {
            ASSERT_TRUE(stored(id)) << id.toStdString();
            EXPECT_EQ(stored(id)->status, ThreadStatus::meta) << id.toStdString();
        }
        for (const QString &id : c.repaired)
            EXPECT_FALSE(stored(id)) << id.toStdString();
        // Waits for the number first, then compares the ids, because repairs may reach the service
        // after the pass has scheduled its successor.
        ASSERT_TRUE(waitFor([&] { return repairs().size() == repairsBefore.size() + c.repaired.size(); }));
        EXPECT_EQ(repairs().mid(repairsBefore.size()), c.repaired);
        // With two lists for one conversation the subject tells which was stored: "new" from the
        // third part, not "old" from the first.
        if (c.subjectB) {
            const std::vector<Message> saved = messages();
            const auto b = std::find_if(saved.begin(), saved.end(), [](const Message &m) { return m.id == "mB1"; });
            ASSERT_NE(b, saved.end());
            EXPECT_EQ(b->subject, c.subjectB);
        }
        const std::vector<QJsonObject> logs
            = remote.logsWithMessage("Failed to retrieve API provider response for thread");
        // Establishes that a new entry exists before logs.back() is read as this row's. Rows
        // without a logCode must add none, even when they back off or fail the batch.
        ASSERT_EQ(logs.size() - logsBefore, c.logCode ? 1u : 0u);
        if (c.logCode) {
            const QJsonObject properties = logs.back().value("properties").toObject();
            // toString() gives an empty string for a value that is not a string, which is what the
            // numeric code row expects.
            EXPECT_EQ(properties.value("code").toString(), c.logCode);
            EXPECT_EQ(properties.value("type").toString(), "microsoft");
            EXPECT_EQ(logs.back().value("account").toString(), "o1");
        }
        EXPECT_EQ(clearedTokens.contains("o1"), c.tokenCleared);
        // Emptied so that a token cleared in this row does not count for the next.
        clearedTokens.clear();
    }
}

// The delay runs from the start of the batch, so time spent waiting for the answer is taken off
// it: 1 - 0.3 leaves 0.7 seconds. An answer that takes as long as the delay or longer leaves 0,
// never a negative wait.
TEST_F(Office365ProviderTest, PassesArePacedFromTheBatchStartAndTheResolutionsEnd)
{
    struct Case {
        const char *name;
        int fetchDelay;
        double answerTakes;
        double nextPassIn; // after the resolution
    };
    const Case cases[] = {
        { "quick answer", 1, 0.3, 0.7 },
        { "slow answer", 1, 4.0, 0.0 },
        { "configured delay", 3, 0.3, 2.7 },
        { "answer as long as the delay", 3, 3.0, 0.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        config.microsoftFetchDelay = c.fetchDelay;
        config.microsoftBatchFetchSize = 1; // one thread a pass, so a second pass has work
        // Saved before make(), and the two checks after it confirm that the new provider took both
        // values.
        KeyValueStore::sharedInstance().save(ServerConfig::key(), config);
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
        store({ office365ThreadJson("A", "cA", { "mA1" }, 59), office365ThreadJson("B", "cB", { "mB1" }, 58) });
        provider->cleanup();
        clock.advance(301.0);
        provider = make();
        EXPECT_EQ(provider->fetchDelay(), c.fetchDelay);
        EXPECT_EQ(provider->fetchLimit(), 1);

        const int before = batches();
        ServiceExpectation first = service.expect("POST", batchPath);
        // The answer is held back so that virtual time can pass while the request is open. With a
        // limit of one thread, the pass asks for A, the later of the two.
        first.held().reply(office365ProviderAnswer({ { 200, list({ office365Resource("mA1", "cA") }) } }));
        provider->run();
        // The batch must have reached the service before the clock moves; otherwise the advance
        // could fall before the batch's start and not count towards the delay.
        ASSERT_TRUE(waitFor([&] { return batches() == before + 1; }));
        clock.advance(c.answerTakes);
        first.release();
        ASSERT_TRUE(waitFor([&] { return stored("A") && stored("A")->status == ThreadStatus::resolved; }));
        ASSERT_TRUE(waitFor([&] { return std::abs(nextDue() - c.nextPassIn) < 1e-6; })) << nextDue();

        // Registered before the clock moves again, so the second pass finds its answer waiting.
        service.expect("POST", batchPath)
            .reply(office365ProviderAnswer({ { 200, list({ office365Resource("mB1", "cB") }) } }));
        if (c.nextPassIn > 0) {
            // Stops a millisecond short to show that the pass does not come early, then takes the
            // last step. For the 0.7 second row that is 0.699 and then 0.001.
            clock.advance(c.nextPassIn - 0.001);
            ASSERT_TRUE(drain(Queue::MailSync));
            EXPECT_EQ(batches(), before + 1);
            clock.advance(0.001);
        } else {
            // Moves no time but lets the clock run work that is already due.
            clock.advance(0.0);
        }
        ASSERT_TRUE(waitFor([&] { return batches() == before + 2; }));
        ASSERT_TRUE(waitFor([&] { return stored("B") && stored("B")->status == ThreadStatus::resolved; }));
    }
}

// The waits grow as 5, 25 and 125; the next would be 625 and is capped at 300. Here the whole
// request fails with a 503, not a part within it.
TEST_F(Office365ProviderTest, ServerFailuresBackOffFivefoldUpToFiveMinutesAndACleanBatchResets)
{
    store({ office365ThreadJson("A", "cA", { "mA1" }, 59) });
    // Five failures: one for the first run and one for each of the four waits in the loop.
    service.expect("POST", batchPath).times(5).reply(HttpReply::empty(503));
    provider->run();
    ASSERT_TRUE(waitFor([&] { return batches() == 1; }));
    for (const double wait : { 5.0, 25.0, 125.0, 300.0 }) {
        SCOPED_TRACE(wait);
        const int before = batches();
        // The wait must be scheduled before the clock moves, since it counts from the failure.
        ASSERT_TRUE(waitFor([&] { return std::abs(nextDue() - wait) < 1e-6; })) << nextDue();
        clock.advance(wait - 0.001);
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(batches(), before);
        clock.advance(0.001);
        ASSERT_TRUE(waitFor([&] { return batches() == before + 1; }));
    }
    // The fifth failure leaves the wait at the cap instead of raising it further.
    ASSERT_TRUE(waitFor([&] { return std::abs(nextDue() - 300.0) < 1e-6; }));
    EXPECT_DOUBLE_EQ(provider->timeToRetry(), 300.0);
    // Confirms that the five failures have been used up before the good answer is registered for
    // the same route.
    ASSERT_TRUE(service.verify());
    service.expect("POST", batchPath)
        .reply(office365ProviderAnswer({ { 200, list({ office365Resource("mA1", "cA") }) } }));
    clock.advance(300.0);
    ASSERT_TRUE(waitFor([&] { return stored("A") && stored("A")->status == ThreadStatus::resolved; }));
    // The thread can be seen as resolved before the batch is fully handled, so the queue is
    // drained before the reset is read.
    ASSERT_TRUE(drain(Queue::MailSync));
    // Back to the base of 1, from which a new failure would again give 1 x 5 = 5 seconds.
    EXPECT_DOUBLE_EQ(provider->timeToRetry(), 1.0);
}

// Cleans up while the request is open, then lets the answer go out, and checks that neither the
// store nor the thread store's subscribers hear of it.
TEST_F(Office365ProviderTest, CleanupCancelsTheBatchSoALateAnswerWritesNothing)
{
    store({ office365ThreadJson("A", "cA", { "mA1" }, 59) });
    ServiceExpectation held = service.expect("POST", batchPath);
    held.held().reply(office365ProviderAnswer({ { 200, list({ office365Resource("mA1", "cA") }) } }));
    provider->run();
    ASSERT_TRUE(waitFor([&] { return batches() == 1; }));
    provider->cleanup();
    // Waits until the service sees the connection given up, which shows that the request itself
    // was cancelled and its answer not merely ignored.
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    held.release();
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(stored("A")->status, ThreadStatus::meta);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(savedThreads().isEmpty());
    // Past the longest back-off, to show that the cancelled batch left no retry or next pass
    // behind.
    clock.advance(301.0);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(batches(), 1);
}

// The number of threads in a batch is held between 1 and 20, so 50 becomes 20 and 0 becomes 1. The
// message limit is raised from 0 to 1, but 25 passes unchanged.
TEST_F(Office365ProviderTest, LimitsComeFromTheServerConfigurationWithinWhatOutlookTakes)
{
    struct Case {
        const char *name;
        std::optional<ServerConfig> config;
        int fetchLimit;
        int messageFetchLimit;
        int fetchDelay;
    };
    ServerConfig large;
    large.microsoftBatchFetchSize = 50;
    large.microsoftMessageLimit = 25;
    large.microsoftFetchDelay = 3;
    // The fetch delay is left at its default here, and the last row expects that to be 1.
    ServerConfig none;
    none.microsoftBatchFetchSize = 0;
    none.microsoftMessageLimit = 0;
    const Case cases[] = {
        { "no configuration", std::nullopt, 20, 10, 1 },
        { "more than a batch takes", large, 20, 25, 3 },
        { "zeros count as one", none, 1, 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The saved configuration outlasts a row, so a row without one removes it explicitly.
        if (c.config)
            KeyValueStore::sharedInstance().save(ServerConfig::key(), *c.config);
        else
            KeyValueStore::sharedInstance().remove(ServerConfig::key());
        const auto made = make();
        EXPECT_EQ(made->fetchLimit(), c.fetchLimit);
        EXPECT_EQ(made->messageFetchLimit(), c.messageFetchLimit);
        EXPECT_EQ(made->fetchDelay(), c.fetchDelay);
        made->cleanup();
    }
}

// Uses the application's own factory rather than make(), to show that an account of type
// "microsoft" leads to this provider. The cast gives null for another kind of provider.
TEST_F(Office365ProviderTest, IsTheMakerOfTheOffice365Kind)
{
    const Account account(jsonObject(R"({"id": "o1", "type": "microsoft", "email": "me@o365.example"})"));
    const std::shared_ptr<MailProvider> made = MailProviderFactory::instance().make(account);
    ASSERT_TRUE(std::dynamic_pointer_cast<Office365Provider>(made));
    EXPECT_EQ(made->accountId(), "o1");
    EXPECT_EQ(made->providerName(), "microsoft");
    made->cleanup();
}

// A fetch that finds no message still succeeds: it delivers one empty value and no error. Only the
// refused request is logged remotely; a body that is an array or missing counts quietly as no
// message.
TEST_F(Office365ProviderTest, AMessageFetchYieldsTheMessageOrNoneAndLogsOnlyFailures)
{
    // The summary belongs to an alias of the mailbox: the token is still the mailbox's.
    const ThreadMessage summary(
        jsonObject(R"({"id": "AAMk/1+=", "internal": "2024-03-01T09:00:00.000Z"})"), "alias1", "T1", QString("cA"));
    struct Case {
        const char *name;
        HttpReply reply;
        bool message;
        bool logged;
    };
    const Case cases[] = {
        { "a message", HttpReply::json(200, office365Resource("AAMk/1+=", "cA", "Quarterly")), true, false },
        { "not found",
            HttpReply::json(404, QJsonObject { { "error", QJsonObject { { "code", "ErrorItemNotFound" } } } }), false,
            true },
        { "an array", HttpReply::raw(200, "[]", "application/json"), false, false },
        { "no body", HttpReply::empty(200), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logsBefore = remote.logsWithMessage("Failed to retrieve message").size();
        std::optional<ExpectLog> refusal; // the client's own record of a refused request
        // Present just for the row with a refused request, and gone at the end of the iteration,
        // so it does not cover the other rows.
        if (c.logged)
            refusal.emplace("orvanta.system", "");
        // The id "AAMk/1+=" must stay one path segment, so "/", "+" and "=" are sent as %2F, %2B
        // and %3D.
        service.expect("GET", "/outlook/api/v2.0/me/messages/AAMk%2F1%2B%3D").reply(c.reply);
        Outcome<std::optional<Message>> outcome;
        outcome.subscribe(provider->fetch(summary));
        ASSERT_TRUE(outcome.waitForEnd());
        EXPECT_FALSE(outcome.error());
        // Exactly one value is required even when there is no message; the inner optional tells
        // the two apart.
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_EQ(outcome.values().front().has_value(), c.message);
        if (c.message) {
            EXPECT_EQ(outcome.values().front()->id, "AAMk/1+=");
            EXPECT_EQ(outcome.values().front()->subject, "Quarterly");
        }
        const HttpRequest request = service.requests().back();
        EXPECT_EQ(request.queryItem("$expand"),
            "attachments($select=Microsoft.OutlookServices.FileAttachment/ContentId,id,name,size,"
            "lastmodifieddatetime,isinline,contenttype)");
        EXPECT_EQ(request.header("Authorization"), "Bearer eyJ0.o1-secret");
        EXPECT_EQ(request.header("X-AnchorMailbox"), "me@o365.example");
        const std::vector<QJsonObject> logs = remote.logsWithMessage("Failed to retrieve message");
        ASSERT_EQ(logs.size() - logsBefore, c.logged ? 1u : 0u);
        if (c.logged) {
            const QJsonObject properties = logs.back().value("properties").toObject();
            EXPECT_EQ(properties.value("code").toInt(), APIError::notFound().code()); // the client's error for a 404
            EXPECT_EQ(logs.back().value("account").toString(), "o1");
        }
    }
    // Looks through every request of the test, since a token asked for under the alias could have
    // come before the message request.
    for (const HttpRequest &request : service.requests())
        EXPECT_NE(request.path, "/service/v1/me/accounts/alias1/token");
    EXPECT_FALSE(remote.anyContains("o1-secret"));
}

// The answer may hold more than the thread does. A resource without an id and one the thread
// doesn't list, mX, are left out. The rest keep the answer's order, m2 before m1, and the thread's
// doubled m2 yields a single message.
TEST_F(Office365ProviderTest, AConversationFetchKeepsTheThreadsMessagesInTheAnswersOrder)
{
    const Thread thread(office365ThreadJson("T1", "c'A&B+C", { "m1", "m2", "m2" }, 59));
    struct Case {
        const char *name;
        HttpReply reply;
        std::optional<QStringList> ids; // none: fails with clientError
    };
    // The third row spells the key "values", so "value" is absent. That is a failure, unlike an
    // empty list, which is a valid result with no messages.
    const Case cases[] = {
        { "the thread's messages, in the answer's order",
            HttpReply::raw(200,
                list({ office365Resource("m2", "c'A&B+C"), QJsonObject { { "Subject", "no id" } },
                    office365Resource("mX", "c'A&B+C"), office365Resource("m1", "c'A&B+C") }),
                "application/json"),
            QStringList { "m2", "m1" } },
        { "an empty list", HttpReply::raw(200, R"({"value": []})", "application/json"), QStringList() },
        { "no value", HttpReply::raw(200, R"({"values": []})", "application/json"), std::nullopt },
        { "value not a list of objects", HttpReply::raw(200, R"({"value": [1]})", "application/json"), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logsBefore = remote.logsWithMessage("Failed to retrieve messages for thread").size();
        service.expect("GET", "/outlook/api/v2.0/me/messages").reply(c.reply);
        Outcome<QList<Message>> outcome;
        outcome.subscribe(provider->fetchMessages(thread));
        ASSERT_TRUE(outcome.waitForEnd());
        const HttpRequest request = service.requests().back();
        // The query item is read here in decoded form: the quote is doubled, and "&" and "+" are
        // still part of the one value.
        EXPECT_EQ(request.queryItem("$filter"), "ConversationId eq 'c''A&B+C'");
        // The message limit that applies when no configuration is saved.
        EXPECT_EQ(request.queryItem("$top"), "10");
        const std::vector<QJsonObject> logs = remote.logsWithMessage("Failed to retrieve messages for thread");
        if (!c.ids) {
            ASSERT_TRUE(outcome.error());
            ASSERT_TRUE(outcome.error()->is<APIError>());
            EXPECT_EQ(outcome.error()->as<APIError>()->kind(), APIError::Case::clientError);
            ASSERT_EQ(logs.size() - logsBefore, 1u);
            // The log names the conversation id under "thread", not the thread's own id "T1".
            EXPECT_EQ(logs.back().value("properties").toObject().value("thread").toString(), "c'A&B+C");
            continue;
        }
        // An empty list or skipped resources are not worth a log entry; the count must not have
        // moved.
        EXPECT_EQ(logs.size(), logsBefore);
        ASSERT_EQ(outcome.values().size(), 1u);
        const std::vector<QList<Message>> values = outcome.values();
        QStringList ids;
        for (const Message &message : values.front())
            ids.append(message.id);
        EXPECT_EQ(ids, *c.ids);
    }
}

// Three requests that lack something needed to address them: a thread without a conversation, an
// attachment without a message, and a mailbox no longer signed in. Each ends in a clientError.
TEST_F(Office365ProviderTest, FetchesThatCannotBeAskedForFailAtOnceAndSendNothing)
{
    const int before = service.requestCount();
    const Thread withoutConversation(office365ThreadJson("T1", std::nullopt, { "m1" }, 59));
    const auto messages = provider->fetchMessages(withoutConversation).blockingWait();
    ASSERT_TRUE(messages.error);
    EXPECT_EQ(messages.error->as<APIError>()->kind(), APIError::Case::clientError);

    Attachment withoutMessage(jsonObject(R"({"id": "att1"})"));
    const auto download = provider->fetch(withoutMessage).blockingWait();
    ASSERT_TRUE(download.error);
    EXPECT_EQ(download.error->as<APIError>()->kind(), APIError::Case::clientError);

    // Signs in again without accounts while the provider still stands for "o1", so it must look
    // the account up at the time of the fetch.
    signIn(R"({"id": "u", "accounts": []})");
    Attachment ofAGoneMailbox(jsonObject(R"({"id": "att1", "messageId": "m1"})"));
    const auto gone = provider->fetch(ofAGoneMailbox).blockingWait();
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->as<APIError>()->kind(), APIError::Case::clientError);

    // The count covers every route of the service double, so this also shows that no token was
    // asked for.
    EXPECT_EQ(service.requestCount(), before);
    // Failures found before sending are returned to the caller but not logged remotely, unlike
    // those that come back from the service.
    EXPECT_TRUE(remote.logsWithMessage("Failed to retrieve messages for thread").empty());
    EXPECT_TRUE(remote.logsWithMessage("Failed to retrieve attachment").empty());
}

// The service returns the contents as base64 inside JSON, and the fetch hands over the decoded
// bytes: "aGVsbG8=" becomes "hello".
TEST_F(Office365ProviderTest, AnAttachmentComesDecodedFromItsMessagesPath)
{
    struct Case {
        const char *name;
        HttpReply reply;
        std::optional<QByteArray> bytes; // none: fails and is logged
        bool refused = false;
    };
    // "*" is not in the base64 alphabet, so the second row must fail as a whole rather than decode
    // the letters in between.
    const Case cases[] = {
        { "base64 contents", HttpReply::raw(200, R"({"ContentBytes": "aGVsbG8="})", "application/json"),
            QByteArray("hello") },
        { "contents that are not base64", HttpReply::raw(200, R"({"ContentBytes": "*not*"})", "application/json"),
            std::nullopt },
        { "gone", HttpReply::empty(404), std::nullopt, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logsBefore = remote.logsWithMessage("Failed to retrieve attachment").size();
        std::optional<ExpectLog> refusal;
        if (c.refused)
            refusal.emplace("orvanta.system", "");
        // Both ids are encoded as path segments. A bare "?" in "a?1" would start the query, and a
        // bare "/" in "m/1" would add a segment.
        service.expect("GET", "/outlook/api/v2.0/me/messages/m%2F1/attachments/a%3F1").reply(c.reply);
        Attachment attachment(jsonObject(R"({"id": "a?1", "messageId": "m/1"})"));
        Outcome<APIDownload> outcome;
        outcome.subscribe(provider->fetch(attachment));
        ASSERT_TRUE(outcome.waitForEnd());
        EXPECT_EQ(service.requests().back().header("X-AnchorMailbox"), "me@o365.example");
        const size_t logged = remote.logsWithMessage("Failed to retrieve attachment").size() - logsBefore;
        if (c.bytes) {
            ASSERT_FALSE(outcome.error());
            ASSERT_FALSE(outcome.values().empty());
            // Takes the last value delivered, as the check above asks for at least one and not for
            // exactly one.
            EXPECT_EQ(outcome.values().back().data(), *c.bytes);
            EXPECT_EQ(logged, 0u);
        } else {
            ASSERT_TRUE(outcome.error());
            ASSERT_TRUE(outcome.error()->is<APIError>());
            if (!c.refused) { // the answer came, but not its bytes
                EXPECT_EQ(outcome.error()->as<APIError>()->kind(), APIError::Case::serverError);
            }
            // Both kinds of failure are logged once, whether the service refused the request or
            // its answer could not be decoded.
            EXPECT_EQ(logged, 1u);
        }
    }
}
