// The Gmail account's provider against the service double's Gmail routes and
// token route, with a real store file and virtual time: which ids a batch
// asks for, what each kind of answer leaves in the store, the pacing and the
// back-off, the single fetches with hostile ids, the attachment cache file,
// the header names a message resource is read by, and hostile addresses.
#include "Mail/Providers/GmailProvider.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Records/GmailHeader.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include "support/HostileAddresses.h"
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

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString token = QStringLiteral("ya29.secret-token");
// The tests find remote log records by these texts, so they must equal the provider's messages
// exactly. runBatch() also waits on this one to notice a failed batch.
const QString batchFailed = QStringLiteral("Batch thread request failed");
const QString notResolved = QStringLiteral("Could not resolve threads");

// An error with some other cause gives false, because as() yields null for it.
bool isCase(const Error &error, APIError::Case kind)
{
    const APIError *cause = error.as<APIError>();
    return cause && cause->kind() == kind;
}

// Uses "-" and "_" in place of "+" and "/", as Gmail encodes bodies and attachments. Qt keeps the
// "=" padding unless told otherwise, so the provider meets padded data here.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// A thread of g1 whose summaries are given as "id" (unfetched) or "id+"
// (fetched).
Thread gmailThread(const QString &id, std::optional<QString> apiId, const QStringList &summaries)
{
    QJsonArray messages;
    int minute = 0;
    for (const QString &summary : summaries) {
        // The trailing "+" is a mark for the test and is cut from the id: "m1+" becomes id m1 with
        // status "resolved", while "m2" stays m2 with status "meta". select() tells fetched from
        // unfetched summaries by this difference.
        const bool fetched = summary.endsWith('+');
        messages.append(
            QJsonObject { { "id", fetched ? summary.chopped(1) : summary }, { "status", fetched ? "resolved" : "meta" },
                { "internal", QString("2024-03-01T09:%1:00.000Z").arg(minute++, 2, 10, QChar('0')) },
                { "rfcId", "<" + summary + "@example.com>" } });
    }
    QJsonObject json { { "id", id }, { "account", "g1" }, { "box", "inbox" }, { "status", "meta" },
        { "internal", "2024-03-01T09:00:00.000Z" }, { "sort", "2024-03-01T09:00:00.000Z" }, { "messages", messages } };
    // Without an apiId the key is left out altogether, which makes a thread that cannot be asked
    // for by its Gmail id.
    if (apiId)
        json.insert("apiId", *apiId);
    return Thread(json);
}

// A Gmail message resource with a subject and an HTML body, and files named
// as given.
QJsonObject gmailResource(const QString &id, const QString &threadId, const QStringList &files = {})
{
    // The HTML body comes first and the files follow. Each file is typed text/calendar whatever
    // its name ends in, and its attachment id is "att-" plus the name, so invite.ics is fetched as
    // att-invite.ics.
    QJsonArray parts { QJsonObject { { "mimeType", "text/html" },
        { "body", QJsonObject { { "data", base64Url("<p>Hello from " + id.toUtf8() + "</p>") } } } } };
    for (const QString &file : files)
        parts.append(QJsonObject { { "mimeType", "text/calendar" }, { "filename", file },
            { "body", QJsonObject { { "attachmentId", "att-" + file }, { "size", 5 } } } });
    return QJsonObject { { "id", id }, { "threadId", threadId },
        { "payload",
            QJsonObject { { "mimeType", "multipart/mixed" },
                { "headers",
                    QJsonArray { QJsonObject { { "name", "Subject" }, { "value", "Fetched " + id } },
                        QJsonObject { { "name", "Message-ID" }, { "value", "<" + id + "@example.com>" } } } },
                { "body", QJsonObject { { "size", 0 } } }, { "parts", parts } } } };
}

// A message resource whose address headers are a case's Gmail values.
QJsonObject addressedResource(const QString &id, const QString &threadId, const HostileAddressCase &c)
{
    QJsonObject message = gmailResource(id, threadId);
    QJsonObject payload = message.value("payload").toObject();
    QJsonArray headers = payload.value("headers").toArray();
    // Whether a header is added is decided by the case's IMAP text, but the value written is its
    // Gmail text. An empty field adds no header at all, so the message is then read with that
    // header missing.
    for (const auto &[name, field] : { std::pair { "From", &c.from }, { "To", &c.to }, { "Cc", &c.cc } }) {
        if (!field->imap.isEmpty())
            headers.append(QJsonObject { { "name", name }, { "value", field->gmail } });
    }
    // QJsonObject and QJsonArray are values, and the ones above are copies, so the changes have to
    // be put back from the inside out: headers into the payload, then the payload into the
    // message.
    payload.insert("headers", headers);
    message.insert("payload", payload);
    return message;
}

QJsonObject threadResource(const QString &apiId, const QList<QJsonObject> &messages)
{
    QJsonArray array;
    for (const QJsonObject &message : messages)
        array.append(message);
    return QJsonObject { { "id", apiId }, { "messages", array } };
}

QJsonObject gmailError(int code)
{
    return QJsonObject { { "error",
        QJsonObject { { "code", code }, { "message", "failed " + QString::number(code) } } } };
}

// A multipart answer, one embedded response per part; a part given as text
// is sent as it is.
struct GmailReplyPart {
    int status;
    QByteArray body;
    // Two ways to make a part: from an object, written as compact JSON, or from raw bytes, which
    // lets a test send JSON that is cut off or otherwise odd.
    GmailReplyPart(int status, const QJsonObject &object)
        : status(status)
        , body(QJsonDocument(object).toJson(QJsonDocument::Compact))
    {
    }
    GmailReplyPart(int status, QByteArray text)
        : status(status)
        , body(std::move(text))
    {
    }
};

// The outer answer is 200 whatever the parts say, as in a real batch, so failures show up only in
// the embedded status lines. An empty list leaves the closing delimiter alone: a valid answer in
// which nothing was answered.
HttpReply multipart(const std::vector<GmailReplyPart> &parts)
{
    QByteArray body;
    for (const GmailReplyPart &part : parts)
        body += "--batch_g\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 " + QByteArray::number(part.status)
            + " X\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + part.body + "\r\n";
    body += "--batch_g--\r\n";
    return HttpReply::raw(200, body, "multipart/mixed; boundary=batch_g");
}

class GmailProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, since the sign-in, the API and the provider made below take the
        // service's address from the environment.
        service.exportEnvironment();
        // al1 is an alias whose "account" names g1. Just g1 has a token route below, so a token
        // asked for in the alias's name would find none.
        signIn(R"({"id": "u", "accounts": [
            {"id": "g1", "type": "google", "email": "me@gmail.example", "status": "ok"},
            {"id": "al1", "type": "alias", "account": "g1", "email": "sales@example.com", "status": "ok"}]})");
        service.allow("POST", "/service/v1/me/accounts/g1/token").handle([](const HttpRequest &) {
            return HttpReply::json(200, QJsonObject { { "token", token }, { "ttl", 3600 } });
        });
        // Accepts the posts made to threads, among them the repair requests that repaired() later
        // picks out of the request list.
        service.allow("POST", "/service/v2/threads/*").reply(200, "{}");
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
        // A completed action is how the end of a pass shows from outside; the pacing test counts
        // these to see when the next pass ran.
        events = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            if (action.kind() == ThreadStore::StoreAction::Case::completed)
                ++syncFinished;
        });
        // The provider reports that the connection is not poor when it has dealt with an answer.
        // Counting those reports tells the tests that an answer was handled, even one whose parts
        // failed.
        network = networkStore.subscribe([this](const NetworkStoreAction &action) {
            if (action.kind == NetworkStoreAction::Kind::poorConnection && !action.value)
                ++answersHandled;
        });
        provider = make();
        // The lambda reads the provider member when it is called, not when it is set, so a test
        // that replaces the provider with make() has the message store use the new one.
        MessageStore::instance().setProviderFactory([this](const std::shared_ptr<Account> &) { return provider; });
    }
    void TearDown() override
    {
        // The provider is stopped first, while the stores and subscriptions it works with still
        // exist. The message store is one shared instance and its factory holds this fixture's
        // pointer, so it has to be cleared before the fixture goes away.
        provider->cleanup();
        MessageStore::instance().setProviderFactory({});
        events.dispose();
        network.dispose();
        threads->dispose();
        signIn(nullptr);
    }

    // Builds a provider over the fixture's stores, with its token coming from the real user store
    // and so from the token route. Tests call it again for a provider without the back-off and
    // counters of the last one; the old one should be cleaned up first, because both would work on
    // the same account.
    std::shared_ptr<GmailProvider> make()
    {
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        dependencies.threadStore = [store = threads] { return store; };
        dependencies.networkStore = &networkStore;
        dependencies.sessionGeneration = [] { return quint64(1); };
        dependencies.clearToken = [this](const Account &account) {
            // The call may come from a queue's thread, so the list is guarded while it grows.
            std::lock_guard lock(mutex);
            clearedTokens.append(account.id());
        };
        dependencies.fetchToken
            = [](const QString &accountId) { return UserStore::sharedInstance().fetchToken(accountId); };
        const std::shared_ptr<GmailProvider> made = GmailProvider::create("g1", dependencies);
        made->start();
        return made;
    }

    // Hands the threads to a batch on the provider's queue and waits until
    // its answer has been handled, or its failure logged.
    void runBatch(const std::vector<Thread> &batch)
    {
        // Both counts are taken before the batch is queued. Taken afterwards, a quick answer could
        // already be included and the wait would never see a change.
        const int handled = answersHandled.load();
        const size_t failures = remote.logsWithMessage(batchFailed).size();
        // Provider and batch are captured by value, so the queued work keeps both alive even if
        // the wait below gives up first.
        Queue(Queue::MailSync).queue().async([provider = provider, batch] { provider->batch(batch); });
        // Two ways out are needed: an answer that was dealt with raises the first count, while a
        // batch that fails as a whole is recognised by its log record.
        ASSERT_TRUE(waitFor(
            [&] { return answersHandled.load() > handled || remote.logsWithMessage(batchFailed).size() > failures; }));
        // The signal can come before the rest of the work on the queue is done, so the queue is
        // drained before the caller looks at the store.
        ASSERT_TRUE(drain(Queue::MailSync));
    }

    std::optional<Thread> stored(const QString &id)
    {
        return Cache::sharedInstance().fetchSingle<Thread>(
            Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", id } } });
    }
    // Sorted, so that comparisons do not depend on the order in which rows were saved or are
    // returned.
    QStringList storedMessages()
    {
        QStringList ids;
        for (const Message &message :
            Cache::sharedInstance().fetchAll<Message>(Query { .entity = Message::entityName() }))
            ids.append(message.id);
        ids.sort();
        return ids;
    }
    // The thread id is the path's last segment but one: ".../threads/d1/repair" gives d1. The ids
    // stay in the order the requests arrived, and those of earlier batches are included, so a
    // caller must skip what it has already seen.
    QStringList repaired()
    {
        QStringList ids;
        for (const HttpRequest &request : service.requests()) {
            if (request.path.endsWith("/repair"))
                ids.append(request.path.section('/', -2, -2));
        }
        return ids;
    }
    // Gives the codes of all records with this message since the capture began. A record without a
    // code reads as 0, the default of toInteger().
    QList<qint64> codesLogged(const QString &message)
    {
        QList<qint64> codes;
        for (const QJsonObject &log : remote.logsWithMessage(message))
            codes.append(log.value("properties").toObject().value("code").toInteger());
        return codes;
    }
    double timeToRetry()
    {
        double seconds = 0;
        // Read on the queue that runs the batches, so the value is not taken in the middle of one.
        Queue(Queue::MailSync).queue().sync([&] { seconds = provider->timeToRetry(); });
        return seconds;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    RemoteLogCapture remote;
    NetworkStore networkStore { nullptr };
    std::shared_ptr<ThreadStore> threads;
    std::shared_ptr<GmailProvider> provider;
    Disposable events;
    Disposable network;
    // Atomic because the subscriptions raise these while the test's own thread reads them.
    std::atomic<int> syncFinished { 0 };
    std::atomic<int> answersHandled { 0 };
    std::mutex mutex;
    QStringList clearedTokens;
};

} // namespace

// select() walks the threads in order and spends one unit of the limit per id, be it a message id
// or a thread id. The result keeps apart the threads that belong to the batch and those actually
// asked for, which matters when a thread has no Gmail id.
TEST(GmailProviderSelection, ABatchSpendsItsIdBudgetInTheThreadsOrder)
{
    struct Case {
        const char *name;
        std::vector<Thread> threads;
        int limit;
        QStringList threadIds;
        QStringList messageIds;
        QStringList batch;
        QStringList asked;
    };
    // In the first row the limit is 3: m1 and m3 are fetched already, so m2, m4 and m5 use it up,
    // and m6, m8 and the whole of t2 wait. In the third, t1 belongs to the batch but is not in
    // asked, and it costs nothing. In the fourth, m2 and m3 cost two and A2 the last one, so t3 is
    // left out of both.
    const Case cases[] = {
        { "partly fetched threads give their unfetched ids as far as they fit",
            { gmailThread("t1", "A1", { "m1+", "m2", "m3+", "m4", "m5", "m6", "m7+", "m8" }),
                gmailThread("t2", "A2", { "n1" }) },
            3, {}, { "m2", "m4", "m5" }, { "t1" }, { "t1" } },
        { "all or nothing fetched goes by the thread id",
            { gmailThread("t1", "A1", { "m1", "m2" }), gmailThread("t2", "A2", { "n1+" }),
                gmailThread("t3", "A3", { "o1" }) },
            20, { "A1", "A2", "A3" }, {}, { "t1", "t2", "t3" }, { "t1", "t2", "t3" } },
        { "no Gmail thread id gives nothing but belongs",
            { gmailThread("t1", std::nullopt, { "m1" }), gmailThread("t2", "A2", { "n1" }) }, 20, { "A2" }, {},
            { "t1", "t2" }, { "t2" } },
        { "message ids and thread ids share the budget",
            { gmailThread("t1", "A1", { "m1+", "m2", "m3" }), gmailThread("t2", "A2", { "n1" }),
                gmailThread("t3", "A3", { "o1" }) },
            3, { "A2" }, { "m2", "m3" }, { "t1", "t2" }, { "t1", "t2" } },
        { "a budget of zero or less takes nothing", { gmailThread("t1", "A1", { "m1" }) }, 0, {}, {}, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GmailProvider::Selection selection = GmailProvider::select(c.threads, c.limit);
        EXPECT_EQ(selection.threadIds, c.threadIds);
        EXPECT_EQ(selection.messageIds, c.messageIds);
        QStringList batch;
        for (const Thread &member : selection.threads)
            batch.append(member.id);
        EXPECT_EQ(batch, c.batch);
        // Compared as a set, because the order of the asked ids carries no meaning.
        EXPECT_EQ(selection.asked, QSet<QString>(c.asked.begin(), c.asked.end()));
    }
}

TEST_F(GmailProviderTest, EachAnswerLeavesItsRowsRepairsAndLogs)
{
    struct Case {
        const char *name;
        std::vector<Thread> batch;
        std::vector<GmailReplyPart> answer;
        QStringList resolved; // threads stored resolved
        QStringList kept; // threads stored as they were
        QStringList removed; // threads sent for repair and gone
        QStringList messages; // all messages stored once the case ran
        QList<qint64> unresolvedCodes; // "Could not resolve threads"
        QList<qint64> failureCodes; // "Batch thread request failed"
        // Seconds until the next pass as the provider holds them after the batch: 1 after an
        // answer read whole and after a refused token, 5 when a part met a server error, could not
        // be read or was rate limited.
        double timeToRetry;
    };
    // The rows share one store and must run in this order, since messages lists what all rows so
    // far have saved. In the second row b1m1 counts as fetched, so b1m2 and b1m3 alone are asked
    // for and stored. In the server error row f1 is saved, f2 stays for a later pass because its
    // part failed with 503, and f3, which has no Gmail id, still goes for repair.
    const Case cases[] = {
        { "a whole thread", { gmailThread("a1", "GA1", { "a1m1", "a1m2" }) },
            { { 200, threadResource("GA1", { gmailResource("a1m1", "GA1"), gmailResource("a1m2", "GA1") }) } },
            { "a1" }, {}, {}, { "a1m1", "a1m2" }, {}, {}, 1 },
        { "the missing messages of a thread by their ids", { gmailThread("b1", "GB1", { "b1m1+", "b1m2", "b1m3" }) },
            { { 200, gmailResource("b1m3", "GB1") }, { 200, gmailResource("b1m2", "GB1") } }, { "b1" }, {}, {},
            { "a1m1", "a1m2", "b1m2", "b1m3" }, {}, {}, 1 },
        // Gmail names a thread by its first message: that message's id is
        // the thread's.
        { "a thread's first message asked for by id", { gmailThread("c1", "c1m1", { "c1m1", "c1m2+" }) },
            { { 200, gmailResource("c1m1", "c1m1") } }, { "c1" }, {}, {}, { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1" },
            {}, {}, 1 },
        { "a thread that is gone, and one that could not be asked for",
            { gmailThread("d1", "GD1", { "d1m1" }), gmailThread("d2", std::nullopt, { "d2m1" }) },
            { { 404, gmailError(404) } }, {}, {}, { "d1", "d2" }, { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1" }, { 404 },
            {}, 1 },
        { "an error object without code or message", { gmailThread("e1", "GE1", { "e1m1" }) },
            { { 400, QByteArray(R"({"error": {"status": "odd"}})") } }, {}, {}, { "e1" },
            { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1" }, { 0 }, {}, 1 },
        // Not read whole: what came is saved, the rest waits for a later pass
        // and the provider backs off.
        { "a server error for one part",
            { gmailThread("f1", "GF1", { "f1m1" }), gmailThread("f2", "GF2", { "f2m1" }),
                gmailThread("f3", std::nullopt, { "x" }) },
            { { 200, threadResource("GF1", { gmailResource("f1m1", "GF1") }) }, { 503, gmailError(503) } }, { "f1" },
            { "f2" }, { "f3" }, { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1", "f1m1" }, { 503 }, {}, 5 },
        { "a part that cannot be read",
            { gmailThread("g1t", "GG1", { "g1m1" }), gmailThread("g2t", "GG2", { "g2m1" }) },
            { { 200, threadResource("GG1", { gmailResource("g1m1", "GG1") }) }, { 200, QByteArray("{\"id\": tru") } },
            { "g1t" }, { "g2t" }, {}, { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1", "f1m1", "g1m1" }, {}, {}, 5 },
        // The rate limit before a refused token, a refused token before a
        // server error: the whole batch fails and nothing is resolved.
        { "rate limited", { gmailThread("h1", "GH1", { "h1m1" }), gmailThread("h2", "GH2", { "h2m1" }) },
            { { 401, gmailError(401) }, { 429, gmailError(429) } }, {}, { "h1", "h2" }, {},
            { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1", "f1m1", "g1m1" }, {}, { 429 }, 5 },
        { "a refused token", { gmailThread("i1", "GI1", { "i1m1" }), gmailThread("i2", "GI2", { "i2m1" }) },
            { { 503, gmailError(503) }, { 200, threadResource("GI2", { gmailResource("i2m1", "GI2") }) },
                { 401, gmailError(401) } },
            {}, { "i1", "i2" }, {}, { "a1m1", "a1m2", "b1m2", "b1m3", "c1m1", "f1m1", "g1m1" }, {}, { 401 }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider for each row, so that the back-off reached in one row does not change the
        // timeToRetry expected in the next.
        provider->cleanup();
        provider = make();
        // The threads must be in the store beforehand: the kept rows are checked to be unchanged
        // there, and the removed ones to have gone.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(c.batch));
        // The log capture and the request list keep growing over the rows. These earlier sizes let
        // mid() below pick out what this row added.
        const size_t unresolvedBefore = remote.logsWithMessage(notResolved).size();
        const size_t failedBefore = remote.logsWithMessage(batchFailed).size();
        const QStringList repairedBefore = repaired();
        service.expect("POST", "/google/batch").reply(multipart(c.answer));

        runBatch(c.batch);

        for (const QString &id : c.resolved) {
            const std::optional<Thread> row = stored(id);
            ASSERT_TRUE(row) << id.toStdString();
            EXPECT_EQ(row->status, ThreadStatus::resolved) << id.toStdString();
        }
        for (const QString &id : c.kept) {
            const std::optional<Thread> row = stored(id);
            ASSERT_TRUE(row) << id.toStdString();
            EXPECT_EQ(row->status, ThreadStatus::meta) << id.toStdString();
        }
        // A thread counts as removed only when its row is gone here and a repair request for it
        // was sent, which is checked next.
        for (const QString &id : c.removed)
            EXPECT_FALSE(stored(id)) << id.toStdString();
        // Repair requests are sent apart from the batch and may arrive after runBatch() returns,
        // so their number is waited for before their ids and order are compared.
        ASSERT_TRUE(waitFor([&] { return repaired().size() == repairedBefore.size() + c.removed.size(); }));
        EXPECT_EQ(repaired().mid(repairedBefore.size()), c.removed);
        EXPECT_EQ(storedMessages(), c.messages);
        EXPECT_EQ(codesLogged(notResolved).mid(qsizetype(unresolvedBefore)), c.unresolvedCodes);
        EXPECT_EQ(codesLogged(batchFailed).mid(qsizetype(failedBefore)), c.failureCodes);
        // runBatch() drained the queue, so this is the delay after the whole batch was handled.
        EXPECT_EQ(timeToRetry(), c.timeToRetry);
    }
    // The batch carried the token; no record did.
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer " + token.toLatin1());
    EXPECT_FALSE(remote.anyContains(token));
    // One entry after all rows: the row with a 401 as its worst answer cleared the token. The rate
    // limited row held a 401 as well, but its 429 was judged first and left the token alone.
    EXPECT_EQ(clearedTokens, QStringList { "g1" });
}

// Control characters end no name or address, and a value that is not one
// whole address is kept whole as text: what the store holds is what the same
// header gives over IMAP.
TEST_F(GmailProviderTest, HostileAddressesAreStoredWholeAndNeverCut)
{
    const QList<HostileAddressCase> cases = hostileAddressCases();
    QStringList summaries;
    QList<QJsonObject> messages;
    // Case i becomes message "h" plus i, so one thread and one answer carry all the cases, and a
    // failure below can be traced to its case by the index.
    for (int i = 0; i < cases.size(); ++i) {
        summaries.append(QString("h%1").arg(i));
        messages.append(addressedResource(summaries.last(), "GH", cases[i]));
    }
    // None of the summaries is marked as fetched, so the batch asks for the thread by its id, and
    // a single thread resource is the fitting answer.
    const std::vector<Thread> batch { gmailThread("h", "GH", summaries) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(batch));
    service.expect("POST", "/google/batch").reply(multipart({ { 200, threadResource("GH", messages) } }));

    runBatch(batch);

    for (int i = 0; i < cases.size(); ++i) {
        const HostileAddressCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::optional<Message> message = Cache::sharedInstance().fetchSingle<Message>(
            Query { .entity = Message::entityName(), .parameters = QueryParameters { { "id", summaries[i] } } });
        // A missing message ends the test here, before the optional is dereferenced below.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->from, c.expectedFrom);
        EXPECT_EQ(message->to, c.expectedTo);
        EXPECT_EQ(message->cc, c.expectedCc);
    }
}

TEST_F(GmailProviderTest, CleanPassesComeASecondApartAndServerErrorsBackOffFivefold)
{
    // A clean batch that took 0.3 s: the next pass 0.7 s later.
    const std::vector<Thread> batch { gmailThread("t1", "GT1", { "m1" }) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(batch));
    // The answer is held back until release(), which lets the test move the virtual clock while
    // the request is still under way.
    ServiceExpectation slow = service.expect("POST", "/google/batch")
                                  .reply(multipart({ { 200, threadResource("GT1", { gmailResource("m1", "GT1") }) } }))
                                  .held();
    Queue(Queue::MailSync).queue().async([provider = provider, batch] { provider->batch(batch); });
    ASSERT_TRUE(service.waitForRequests(2)); // the token, then the batch
    // The clock moves while the answer is held, so the provider measures a pass of 0.3 s. Passes
    // start one second apart, which leaves 1 - 0.3 = 0.7 s to wait.
    clock.advance(0.3);
    const int handled = answersHandled.load();
    slow.release();
    ASSERT_TRUE(waitFor([&] { return answersHandled.load() > handled; }));
    ASSERT_TRUE(drain(Queue::MailSync));
    const int before = syncFinished.load();
    // At 0.69 s nothing may have run yet; the further 0.01 s reaches the 0.7 s exactly. Draining
    // the queue in between makes sure that a pass started too early would have been counted.
    clock.advance(0.69);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(syncFinished.load(), before);
    clock.advance(0.01);
    ASSERT_TRUE(waitFor([&] { return syncFinished.load() > before; })); // single() announces itself

    // Server errors in a row: 5, 25, 125, then 300 s, each waited in full.
    provider->cleanup();
    provider = make();
    const std::vector<Thread> failing { gmailThread("t2", "GT2", { "n1" }) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(failing));
    // allow() serves the same answer to each of the retries that follow, where expect() is used
    // elsewhere for a single one.
    service.allow("POST", "/google/batch").reply(multipart({ { 503, gmailError(503) } }));
    // Counts batch requests alone, because token requests stand in the same list.
    const auto batches = [&] {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == "/google/batch" ? 1 : 0;
        return count;
    };
    runBatch(failing);
    // Each wait is followed by a pass of its own, which meets the error again.
    for (const double wait : { 5.0, 25.0, 125.0, 300.0 }) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(timeToRetry(), wait);
        const int sent = batches();
        const int handled = answersHandled.load();
        // Stops 0.01 s short of the delay and checks that no batch was sent, then goes the rest of
        // the way. This pins the delay from both sides, and the count of exactly one more batch
        // rules out a double start.
        clock.advance(wait - 0.01);
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(batches(), sent);
        clock.advance(0.01);
        ASSERT_TRUE(waitFor([&] { return answersHandled.load() > handled; }));
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(batches(), sent + 1);
    }
    // A fifth failure in a row leaves the delay at its ceiling.
    EXPECT_EQ(timeToRetry(), 300);
    // The thread asked for and not answered stays for a later pass.
    EXPECT_TRUE(stored("t2"));
}

TEST_F(GmailProviderTest, CalendarInvitationsAreFetchedAtOnceAndSpendTheNextBudget)
{
    const std::vector<Thread> batch { gmailThread("t1", "GT1", { "m1" }) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(batch));
    // All three files are typed text/calendar by gmailResource(), yet a route is set up for
    // invite.ics alone and one fetched invitation is expected. The other two differ from it in the
    // case of the name and in the extension.
    service.expect("POST", "/google/batch")
        .reply(multipart({ { 200,
            threadResource("GT1", { gmailResource("m1", "GT1", { "invite.ics", "INVITE.ICS", "photo.jpg" }) }) } }));
    service.expect("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att-invite.ics")
        .reply(200, QJsonObject { { "size", 5 }, { "data", base64Url("BEGIN") } });
    runBatch(batch);
    // The invitation is downloaded after the batch itself was handled, so the count is polled,
    // each time on the provider's queue.
    ASSERT_TRUE(waitFor([&] {
        int count = 0;
        Queue(Queue::MailSync).queue().sync([&] { count = provider->calendarInvitesFetched(); });
        return count == 1;
    }));
    // The message id and the file name are all that is set here, and they are enough to arrive at
    // the path the provider wrote to.
    Attachment invite;
    invite.messageId = "m1";
    invite.name = "invite.ics";
    QFile file(invite.expectedFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "BEGIN");

    // With a limit of 3 the next batch asks for two ids.
    Queue(Queue::MailSync).queue().sync([&] { provider->setFetchLimit(3); });
    const std::vector<Thread> next { gmailThread("u1", "GU1", { "x" }), gmailThread("u2", "GU2", { "y" }),
        gmailThread("u3", "GU3", { "z" }) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(next));
    // An answer without parts: it was read whole and had nothing for u1 or u2, so both count as
    // unresolved, unlike threads whose part failed with a server error.
    service.expect("POST", "/google/batch").reply(multipart({}));
    runBatch(next);
    HttpRequest request;
    // The loop keeps overwriting the variable, so the last batch request is the one left, and not
    // that of the invitation.
    for (const HttpRequest &each : service.requests()) {
        if (each.path == "/google/batch")
            request = each;
    }
    EXPECT_EQ(request.body.count("GET /gmail/v1/users/me/threads/"), 2);
    EXPECT_FALSE(request.body.contains("GU3"));
    // The thread beyond the budget was not part of the batch: still there.
    EXPECT_TRUE(stored("u3"));
    // The two asked for and not answered go for repair; their requests end
    // before the service does.
    ASSERT_TRUE(waitFor([&] { return repaired().size() == 2; }));
    EXPECT_EQ(repaired(), (QStringList { "u1", "u2" }));
    int left = -1;
    Queue(Queue::MailSync).queue().sync([&] { left = provider->calendarInvitesFetched(); });
    // The count is spent once: the batch that was cut short by it sets it back to zero, and the
    // one after that has the full limit again.
    EXPECT_EQ(left, 0);
}

TEST_F(GmailProviderTest, SingleFetchesEncodeIdsLogFailuresAndNeverTheToken)
{
    // Holds the characters that would end a path segment, start a query or break the request line.
    // They have to reach the service as %2F, %3F and %0A, still in one segment.
    const QString hostile = QStringLiteral("a/b?c\nd");
    const ThreadMessage summary(QJsonObject { { "id", hostile } }, "g1", "t1", QString("GT1"));
    service.expect("GET", "/google/gmail/v1/users/me/messages/a%2Fb%3Fc%0Ad")
        .reply(200, gmailResource(hostile, "GT1"))
        .times(1);
    Outcome<std::optional<Message>> message;
    message.subscribe(provider->fetch(summary));
    ASSERT_TRUE(message.waitForEnd());
    ASSERT_EQ(message.values().size(), 1u);
    ASSERT_TRUE(message.values()[0]);
    // The subject contains the id unencoded, so the encoding was for the address alone and did not
    // leak into the message.
    EXPECT_EQ(message.values()[0]->subject, "Fetched " + hostile);

    struct Case {
        const char *name;
        HttpReply reply;
        bool absent; // else: failed and logged
    };
    // The first two replies succeed but hold no message object: the stream completes with one
    // empty value and logs nothing. A 404 is a real failure, which ends in an error and is logged.
    const Case answers[] = {
        { "an empty body", HttpReply::raw(200, "", "application/json"), true },
        { "an array", HttpReply::json(200, QJsonArray { 1 }), true },
        { "not found", HttpReply::json(404, gmailError(404)), false },
    };
    for (const Case &c : answers) {
        SCOPED_TRACE(c.name);
        const size_t logged = remote.logsWithMessage("Message fetch failed").size();
        service.expect("GET", "/google/gmail/v1/users/me/messages/m2").reply(c.reply);
        // An optional, so that the local log is expected only for the failing reply; once made,
        // the expectation lasts to the end of the round.
        std::optional<ExpectLog> reported;
        if (!c.absent)
            reported.emplace("orvanta.system", "Status Code: 404");
        Outcome<std::optional<Message>> outcome;
        outcome.subscribe(provider->fetch(ThreadMessage(QJsonObject { { "id", "m2" } }, "g1", "t1", QString("GT1"))));
        ASSERT_TRUE(outcome.waitForEnd());
        if (c.absent) {
            ASSERT_EQ(outcome.values().size(), 1u);
            EXPECT_FALSE(outcome.values()[0]);
            EXPECT_FALSE(outcome.error());
            EXPECT_EQ(remote.logsWithMessage("Message fetch failed").size(), logged);
        } else {
            ASSERT_TRUE(outcome.error());
            const auto logs = remote.logsWithMessage("Message fetch failed");
            ASSERT_EQ(logs.size(), logged + 1);
            EXPECT_EQ(logs.back().value("account"), "g1");
            const QJsonObject properties = logs.back().value("properties").toObject();
            EXPECT_EQ(properties.value("type"), "gmail");
            // The remote record must carry the same code as the error handed to the caller, so
            // that the two can be matched.
            EXPECT_EQ(properties.value("code").toInteger(), errorCode(*outcome.error()));
            EXPECT_FALSE(properties.value("error").toString().isEmpty());
        }
    }

    // A thread's messages, in the answer's order, only those of its summaries.
    Thread ofTwo = gmailThread("t1", "GT1/x", { "A", "B" });
    // Its id is a number, not a string, so it cannot be matched to a summary and is passed over
    // without failing the rest. Z has a proper id but is not among the thread's summaries. B and A
    // remain, in the answer's order and not that of the summaries.
    QJsonObject numbered = gmailResource("C", "GT1/x");
    numbered.insert("id", 7);
    service.expect("GET", "/google/gmail/v1/users/me/threads/GT1%2Fx")
        .reply(200,
            threadResource("GT1/x",
                { gmailResource("B", "GT1/x"), numbered, gmailResource("Z", "GT1/x"), gmailResource("A", "GT1/x") }));
    const auto messages = provider->fetchMessages(ofTwo).blockingWait();
    ASSERT_EQ(messages.values.size(), 1u);
    QStringList order;
    for (const Message &each : messages.values[0])
        order.append(each.id);
    EXPECT_EQ(order, QStringList({ "B", "A" }));

    // No Gmail thread id: refused at once, nothing sent, nothing logged.
    const int requests = service.requestCount();
    const auto unasked = provider->fetchMessages(gmailThread("t2", std::nullopt, { "A" })).blockingWait();
    ASSERT_TRUE(unasked.error);
    // A thread without a Gmail id is the caller's error, so it is refused before a token or a
    // message is asked for; the unchanged request count shows this.
    EXPECT_TRUE(isCase(*unasked.error, APIError::Case::clientError));
    EXPECT_EQ(service.requestCount(), requests);
    EXPECT_TRUE(remote.logsWithMessage("Messages fetch for thread failed").empty());
    // No "messages": refused and logged.
    service.expect("GET", "/google/gmail/v1/users/me/threads/GT3").reply(200, QJsonObject { { "id", "GT3" } });
    const auto empty = provider->fetchMessages(gmailThread("t3", "GT3", { "A" })).blockingWait();
    ASSERT_TRUE(empty.error);
    EXPECT_TRUE(isCase(*empty.error, APIError::Case::clientError));
    // One record in all: the answer without "messages" is logged, the refusal before it was not.
    EXPECT_EQ(remote.logsWithMessage("Messages fetch for thread failed").size(), 1u);

    EXPECT_FALSE(remote.anyContains(token));
}

TEST_F(GmailProviderTest, AttachmentsComeWithTheMailboxsTokenAlsoForAnAlias)
{
    // The alias's item is read with g1's token: only g1's token route is there.
    Attachment file;
    file.id = "att/1";
    file.messageId = "m1";
    // The attachment belongs to the alias. Its "account" field leads to g1, whose token is the one
    // to ask for.
    file.accountId = "al1";
    file.name = "report.pdf";
    service.expect("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att%2F1")
        .reply(200, QJsonObject { { "size", 3 }, { "data", base64Url("\xff\xfe\x01") } });
    const auto download = provider->fetch(file).blockingWait();
    ASSERT_FALSE(download.error);
    ASSERT_FALSE(download.values.empty());
    // The stream may yield progress before the contents, so the last value is the one that must be
    // the result.
    EXPECT_EQ(download.values.back().kind(), APIDownload::Kind::result);
    // These bytes are not valid UTF-8, and in base64url they begin with "__", which plain base64
    // would write as "//". They come through whole only if the right alphabet is used and the data
    // is never treated as text.
    EXPECT_EQ(download.values.back().data(), QByteArray("\xff\xfe\x01"));
    EXPECT_EQ(service.requests().at(0).path, "/service/v1/me/accounts/g1/token");

    // Contents that are not base64url: a clean error, logged.
    service.expect("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att2")
        .reply(200, QJsonObject { { "data", "not*base64!" } });
    Attachment broken = file;
    broken.id = "att2";
    const auto refused = provider->fetch(broken).blockingWait();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(remote.logsWithMessage("Attachment fetch failed").size(), 1u);

    // Without a message or an account: refused at once, unlogged.
    for (const bool noMessage : { true, false }) {
        Attachment partial = file;
        (noMessage ? partial.messageId : partial.accountId) = std::nullopt;
        const auto failed = provider->fetch(partial).blockingWait();
        ASSERT_TRUE(failed.error);
        EXPECT_TRUE(isCase(*failed.error, APIError::Case::serverError));
    }
    // Still the one record from the contents that could not be decoded; neither refusal added to
    // it.
    EXPECT_EQ(remote.logsWithMessage("Attachment fetch failed").size(), 1u);
    EXPECT_FALSE(remote.anyContains(token));
}

TEST_F(GmailProviderTest, TheCacheFileIsWrittenOnceAndARefusedWriteFails)
{
    Attachment file;
    file.id = "att-1";
    file.messageId = "m1";
    file.accountId = "g1";
    file.name = "notes.txt";
    service.expect("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att-1")
        .reply(200, QJsonObject { { "data", base64Url("hello") } });
    const auto written = provider->saveGmailAttachmentToCache(file).blockingWait();
    ASSERT_FALSE(written.error) << written.error->description().toStdString();
    // The stream yields the attachment's id, not its path or bytes; the contents are read from the
    // file below.
    EXPECT_EQ(written.values, std::vector<QString> { "att-1" });
    QFile cached(file.expectedFilePath());
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), "hello");

    // There already: nothing is asked for.
    const int requests = service.requestCount();
    // A file already at the expected path is enough: the same id comes back and the request count
    // does not move. The service has just one answer prepared for this attachment.
    EXPECT_EQ(provider->saveGmailAttachmentToCache(file).blockingWait().values, std::vector<QString> { "att-1" });
    EXPECT_EQ(service.requestCount(), requests);

    // A plain file where the message's folder goes: the write fails, the
    // stream says so without naming a path, and nothing else is written.
    Attachment blocked = file;
    // Another message id gives another folder beside the first one, whose making by the earlier
    // save also created their common parent.
    blocked.messageId = "m2";
    const QString folder = QFileInfo(blocked.expectedFilePath()).absolutePath();
    // Opening for writing creates an empty file under the folder's name, so the directory cannot
    // be made there.
    QFile plain(folder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    service.expect("GET", "/google/gmail/v1/users/me/messages/m2/attachments/att-1")
        .reply(200, QJsonObject { { "data", base64Url("hello") } });
    // Both local messages are expected, one for the folder and one for the file; the expectations
    // have to exist before the save that sets them off.
    const ExpectLog noFolder("orvanta.system", "Failed to create directory");
    const ExpectLog noFile("orvanta.system", "Failed to save attachment");
    const auto refused = provider->saveGmailAttachmentToCache(blocked).blockingWait();
    ASSERT_TRUE(refused.error);
    // A failed write has its own case, apart from the clientError and serverError that refused
    // requests give.
    EXPECT_TRUE(isCase(*refused.error, APIError::Case::edgeCase));
    EXPECT_FALSE(refused.error->description().contains(folder));
    EXPECT_TRUE(refused.values.empty());
    EXPECT_TRUE(QFileInfo(folder).isFile());
    // The parent may hold the first message's folder and the plain file and nothing more, so no
    // partial or temporary file was left behind; hidden entries are listed for that reason. The
    // expected order relies on QDir sorting by name.
    EXPECT_EQ(QDir(QFileInfo(folder).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ QFileInfo(file.expectedFilePath()).dir().dirName(), QFileInfo(folder).fileName() }));
}

// Two parts of one message under one file name, each with bytes of its own:
// every way of opening one gives its bytes, also from the record read back
// from the store file, and a refetch with the downloads again leaves one file
// each.
TEST_F(GmailProviderTest, SameNamedPartsOfAMessageEachOpenTheirOwnBytes)
{
    // Two different texts, so a file or a cached answer that was mixed up between the parts would
    // show at once.
    const QList<QByteArray> bytes { "first report", "second report" };
    QJsonObject twins = gmailResource("m1", "GT1");
    QJsonObject payload = twins.value("payload").toObject();
    QJsonArray parts = payload.value("parts").toArray();
    // The parts share a name and type and differ in their attachment id, which is all the provider
    // has to tell them apart by.
    for (const char *id : { "att-first", "att-second" })
        parts.append(QJsonObject { { "mimeType", "application/pdf" }, { "filename", "report.pdf" },
            { "body", QJsonObject { { "attachmentId", id }, { "size", 12 } } } });
    payload.insert("parts", parts);
    twins.insert("payload", payload);
    // allow() is used for the batch and both downloads, since the two rounds and the repeated
    // fetches below ask for them several times.
    service.allow("POST", "/google/batch").reply(multipart({ { 200, threadResource("GT1", { twins }) } }));
    service.allow("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att-first")
        .reply(200, QJsonObject { { "data", base64Url(bytes[0]) } });
    service.allow("GET", "/google/gmail/v1/users/me/messages/m1/attachments/att-second")
        .reply(200, QJsonObject { { "data", base64Url(bytes[1]) } });
    const std::vector<Thread> batch { gmailThread("t1", "GT1", { "m1" }) };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(batch));
    MessageStore &store = MessageStore::instance();
    // Reads the message from the store each time, so the paths below come from the saved record
    // and not from objects still in memory.
    const auto storedMessage = [] {
        return Cache::sharedInstance().fetchSingle<Message>(
            Query { .entity = Message::entityName(), .parameters = QueryParameters { { "id", "m1" } } });
    };
    // A file that cannot be opened gives a text that differs from both contents, so it cannot pass
    // for either of them.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };

    // The batch still holds the thread with m1 unfetched, so the second round asks for it again
    // and saves over the record and the files of the first.
    for (const char *run : { "first", "refetched" }) {
        SCOPED_TRACE(run);
        runBatch(batch);
        const std::optional<Message> message = storedMessage();
        ASSERT_TRUE(message);
        ASSERT_EQ(message->attachments.size(), 2);
        // Both downloaded at once, as a message's files are.
        const auto all = store.fetchAttachments(*message).blockingWait();
        ASSERT_FALSE(all.error) << all.error->description().toStdString();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::shared_ptr<Attachment> &attachment = message->attachments[i];
            EXPECT_EQ(contents(attachment->expectedFilePath()), bytes[i]);
            const auto opened = store.fetchWithProgress(attachment).blockingWait();
            ASSERT_FALSE(opened.values.empty());
            EXPECT_EQ(opened.values.back().data(), bytes[i]);
            // Downloaded again over the file there, and through the cache
            // writer: still its own file, no copy beside it.
            ASSERT_FALSE(store.fetchProvider(attachment).blockingWait().error);
            ASSERT_FALSE(provider->saveGmailAttachmentToCache(*attachment).blockingWait().error);
            EXPECT_EQ(contents(attachment->expectedFilePath()), bytes[i]);
        }
        EXPECT_NE(message->attachments[0]->expectedFilePath(), message->attachments[1]->expectedFilePath());
        const QDir folder = QFileInfo(message->attachments[0]->expectedFilePath()).dir();
        // Exactly two files after each round: one keeps the plain name and the other gets a
        // number. "report (1).pdf" sorts first because a space comes before a dot. A third entry
        // would mean that a repeated download had left a copy.
        EXPECT_EQ(
            folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({ "report (1).pdf", "report.pdf" }));
    }
}

TEST_F(GmailProviderTest, IsTheMakerOfGmailAccountsOnceInstalled)
{
    const Account account(jsonObject(R"({"id": "g1", "type": "google", "email": "me@gmail.example"})"));
    GmailProvider::installMaker();
    const std::shared_ptr<MailProvider> made = MailProviderFactory::instance().make(account);
    // The cast checks the actual class, since the factory hands out the base type. It also gives
    // null for a null pointer, so a missing maker fails here and not at the calls below.
    ASSERT_TRUE(std::dynamic_pointer_cast<GmailProvider>(made));
    EXPECT_EQ(made->providerName(), "gmail");
    EXPECT_EQ(made->accountId(), "g1");
    EXPECT_EQ(made->fetchLimit(), 20); // a desktop takes the configured size at once
    made->cleanup();
}

// Two lookups with opposite rules: the raw one takes the exact spelling used on the wire, the
// other takes names already in lower case and does not lower them itself. So "Reply-To" is found
// by the first alone and "reply-to" by the second alone, and a caller has to lower a name before
// using the second.
TEST(GmailHeaderNames, RawValuesMatchExactlyAndLowerCaseNamesByTheirLowerCase)
{
    const struct {
        const char *name;
        std::optional<GmailHeader> raw;
        std::optional<GmailHeader> lowercase;
    } cases[] = {
        { "Reply-To", GmailHeader::ReplyTo, std::nullopt },
        { "reply-to", std::nullopt, GmailHeader::ReplyTo },
        { "Message-ID", GmailHeader::MessageID, std::nullopt },
        { "message-id", std::nullopt, GmailHeader::MessageID },
        { "x-orvanta-zq", std::nullopt, GmailHeader::TrackingId },
        { "X-Orvanta-Id", GmailHeader::OrvantaId, std::nullopt },
        { "subject", std::nullopt, GmailHeader::Subject },
        { "list-unsubscribe", std::nullopt, GmailHeader::ListUnsubscribe },
        { "X-Mailer", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        // The names serve as labels in a failure message; the last one is empty, and both lookups
        // must answer it with nothing instead of some default header.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gmailHeaderFromRawValue(QString::fromUtf8(c.name)), c.raw);
        EXPECT_EQ(gmailHeaderFromLowercaseString(QString::fromUtf8(c.name)), c.lowercase);
    }
    // The way back from a value gives the wire spelling. It is spelled out for these two because
    // Delivered-To is not in the table, and TrackingId is there only in lower case.
    EXPECT_EQ(rawValue(GmailHeader::DeliveredTo), "Delivered-To");
    EXPECT_EQ(rawValue(GmailHeader::TrackingId), "X-Orvanta-Zq");
}
