// The service double's HTTP side, driven by a real client over loopback.
#include "HttpTestClient.h"

#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

using namespace orvanta::test;

namespace {

// The script sets up an expectation that is already registered; the other fields are what the
// client must then receive, an empty contentType meaning that no such header came.
struct ReplyCase {
    const char *name;
    std::function<void(ServiceExpectation &)> script;
    int status;
    QByteArray body;
    QByteArray contentType;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has to stand before replyCases: both are set up at start-up in the order of their definition,
// and the table copies this text as an expected body.
const QByteArray multipart = "--batch_X\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 200 OK\r\n"
                             "Content-Type: application/json\r\n\r\n{\"id\":1}\r\n--batch_X--\r\n";

// The cases also fix the defaults: objects, values and plain text given to reply() go out as
// application/json, a status alone has no body or type, and an expectation without a script
// answers an empty 200. withHeader() replaces a header of the same name whatever its case, so
// content-type takes the place of the JSON type.
const ReplyCase replyCases[] = {
    { "json object",
        [](ServiceExpectation &e) {
            e.reply(200, QJsonObject { { "id", "u1" } });
        },
        200, R"({"id":"u1"})", "application/json" },
    { "json text", [](ServiceExpectation &e) { e.reply(201, R"([{"code": 200}])"); }, 201, R"([{"code": 200}])",
        "application/json" },
    { "json string value", [](ServiceExpectation &e) { e.reply(200, QJsonValue("plain")); }, 200, R"("plain")",
        "application/json" },
    { "error status with json", [](ServiceExpectation &e) { e.reply(400, R"({"errors":{"a":"bad"}})"); }, 400,
        R"({"errors":{"a":"bad"}})", "application/json" },
    { "status only", [](ServiceExpectation &e) { e.reply(404); }, 404, "", "" },
    { "no content", [](ServiceExpectation &e) { e.reply(HttpReply::empty(204)); }, 204, "", "" },
    { "unscripted", [](ServiceExpectation &) {}, 200, "", "" },
    { "multipart batch",
        [](ServiceExpectation &e) { e.reply(HttpReply::raw(200, multipart, "multipart/mixed; boundary=batch_X")); },
        200, multipart, "multipart/mixed; boundary=batch_X" },
    { "extra header replaces content type",
        [](ServiceExpectation &e) {
            e.reply(
                HttpReply::json(200, QJsonArray {}).withHeader("content-type", "text/plain").withHeader("X-Id", "7"));
        },
        200, "[]", "text/plain" },
};

class ScriptedReply : public testing::TestWithParam<ReplyCase> { };

} // namespace

TEST_P(ScriptedReply, ReachesTheClientAsScripted)
{
    const ReplyCase &c = GetParam();
    ServiceDouble service;
    // The expectation is a handle on the registered route: what the script sets through it after
    // registration still takes effect, and calls() later reads the count of that route.
    ServiceExpectation expectation = service.expect("GET", "/service/v1/me");
    c.script(expectation);

    HttpTestClient client;
    const auto reply = client.fetch("GET", service.url("/service/v1/me"));
    ASSERT_TRUE(reply->isFinished());
    // Below status 400 the client must report no error. From 400 up the error is compared with
    // itself, so any value passes and the status check below decides.
    EXPECT_EQ(reply->error(), c.status < 400 ? QNetworkReply::NoError : reply->error());
    EXPECT_EQ(HttpTestClient::status(reply.get()), c.status);
    EXPECT_EQ(reply->readAll(), c.body);
    EXPECT_EQ(reply->rawHeader("Content-Type"), c.contentType);
    EXPECT_EQ(expectation.calls(), 1);
}

// Just the spaces are replaced, so a case name may hold only letters, digits and spaces to make a
// valid test name: "json text" becomes json_text.
INSTANTIATE_TEST_SUITE_P(Replies, ScriptedReply, testing::ValuesIn(replyCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// Two requests with different bodies show the record in order of arrival, numbered from 1. The
// path leaves out the query while target keeps it, and the body stays as it was sent.
TEST(ServiceDoubleHttp, RecordsEveryPartOfEachRequest)
{
    ServiceDouble service;
    service.expect("POST", "/service/v2/batch?x=1").reply(200, "[]");
    service.expect("POST", "/service/v1/auth/reset").reply(200, "{}");

    HttpTestClient client;
    const QByteArray json = R"({"requests":[{"id":"c1"}]})";
    client.fetch("POST", service.url("/service/v2/batch?x=1"), json,
        { { "Authorization", "ZQ secret-token" }, { "Content-Type", "application/json" } });
    client.fetch("POST", service.url("/service/v1/auth/reset"), "email=a%40b.c&x=1",
        { { "Content-Type", "application/x-www-form-urlencoded" } });

    const std::vector<HttpRequest> requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    const HttpRequest &batch = requests[0];
    EXPECT_EQ(batch.method, "POST");
    EXPECT_EQ(batch.path, "/service/v2/batch");
    EXPECT_EQ(batch.target, "/service/v2/batch?x=1");
    EXPECT_EQ(batch.queryItem("x"), "1");
    EXPECT_EQ(batch.header("authorization"), "ZQ secret-token");
    EXPECT_EQ(batch.header("Content-Type"), "application/json");
    EXPECT_EQ(batch.body, json);
    EXPECT_EQ(batch.json["requests"][0]["id"].toString(), "c1");
    EXPECT_EQ(batch.sequence, 1);

    const HttpRequest &reset = requests[1];
    EXPECT_FALSE(reset.hasHeader("Authorization"));
    EXPECT_EQ(reset.body, "email=a%40b.c&x=1");
    // Form data is not JSON, so json is Undefined while the body keeps its escapes: %40 is not
    // turned into an at sign.
    EXPECT_TRUE(reset.json.isUndefined());
    EXPECT_EQ(reset.sequence, 2);
    // The client kept its connection open for the second request.
    EXPECT_EQ(reset.connection, batch.connection);
}

// Each route echoes its own path, so an answer from the wrong route would show in the body. The
// expectations are added one at a time, just before the request that uses them up.
TEST(ServiceDoubleHttp, AnswersEveryBaseUnderItsPrefix)
{
    ServiceDouble service;
    struct Case {
        ServiceDouble::Base base;
        QString relative;
        QString path;
    };
    const Case cases[] = {
        { ServiceDouble::Base::Service, "v1/me", "/service/v1/me" },
        { ServiceDouble::Base::StagingService, "v1/me", "/staging-service/v1/me" },
        { ServiceDouble::Base::Gmail, "v1/users/me/messages/m1", "/google/gmail/v1/users/me/messages/m1" },
        { ServiceDouble::Base::Gmail, "../batch", "/google/batch" },
        { ServiceDouble::Base::GoogleCalendar, "v3/calendars/primary/events/e1",
            "/google/calendar/v3/calendars/primary/events/e1" },
        { ServiceDouble::Base::Outlook, "beta/$batch", "/outlook/api/beta/$batch" },
        { ServiceDouble::Base::AppsWeb, "integrations", "/apps-web/integrations" },
        { ServiceDouble::Base::Geocoder, "search", "/geocoder/search" },
    };
    HttpTestClient client;
    for (const Case &c : cases) {
        service.expect("POST", c.path).reply(200, QJsonObject { { "path", c.path } });
        // The relative part is resolved by the URL rules, which is why a base must end in a slash:
        // v1/me is appended to /service/, while ../batch climbs out of /google/gmail/ and gives
        // /google/batch. Without the slash the last segment of the base would be replaced.
        const auto reply = client.fetch("POST", service.baseUrl(c.base).resolved(QUrl(c.relative)));
        EXPECT_EQ(QJsonDocument::fromJson(reply->readAll())["path"].toString(), c.path);
    }
    // True only if each of the expected routes above was called as often as asked.
    EXPECT_TRUE(service.verify());
}

TEST(ServiceDoubleHttp, ExportsEveryBaseAndRestoresTheEnvironment)
{
    // One variable is set and another unset beforehand, to see both ways of restoring: the old
    // value comes back, and a variable that did not exist is removed again and not left empty.
    qputenv("ORVANTA_SERVICE_URL", "https://service.invalid/");
    qunsetenv("ORVANTA_GMAIL_URL");
    {
        // The block ends the double's life before the checks after it, since its destructor is
        // what puts the environment back.
        ServiceDouble service;
        service.exportEnvironment();
        const QString port = QString::number(service.port());
        EXPECT_EQ(qEnvironmentVariable("ORVANTA_SERVICE_URL"), "http://127.0.0.1:" + port + "/service/");
        EXPECT_EQ(qEnvironmentVariable("ORVANTA_REALTIME_URL"), "ws://127.0.0.1:" + port + "/realtime/");
        EXPECT_EQ(
            qEnvironmentVariable("ORVANTA_STAGING_REALTIME_URL"), "ws://127.0.0.1:" + port + "/staging-realtime/");
        EXPECT_EQ(qEnvironmentVariable("ORVANTA_OUTLOOK_URL"), "http://127.0.0.1:" + port + "/outlook/api/");
        // The loop covers the bases not spelled out above and ties each variable to baseUrl(), so
        // a base added to allBases is checked without a change here.
        for (ServiceDouble::Base base : ServiceDouble::allBases) {
            const QByteArray name = ServiceDouble::environmentVariable(base);
            EXPECT_TRUE(name.startsWith("ORVANTA_") && name.endsWith("_URL")) << name.toStdString();
            EXPECT_EQ(qgetenv(name.constData()), service.baseUrl(base).toEncoded()) << name.toStdString();
            EXPECT_TRUE(service.baseUrl(base).path().endsWith('/')) << name.toStdString();
        }
    }
    EXPECT_EQ(qgetenv("ORVANTA_SERVICE_URL"), "https://service.invalid/");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANTA_GMAIL_URL"));
}

TEST(ServiceDoubleHttp, AnswersWhileTheTestThreadIsBlocked)
{
    ServiceDouble service;
    service.expect("GET", "/service/v1/me").reply(200, R"({"id":"u1"})");
    const QUrl url = service.url("/service/v1/me");

    // A client on a work thread, as the library's queues have; the main
    // thread blocks in wait() and runs no event loop meanwhile.
    QByteArray body;
    // The manager, the loop and the reply are made inside the thread because Qt objects belong to
    // the thread that creates them and get their events from its loop. finished is connected
    // before exec(), so the loop cannot miss it and run on.
    QThread *worker = QThread::create([&] {
        QNetworkAccessManager manager;
        QEventLoop loop;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        body = reply->readAll();
    });
    worker->start();
    // The deadline turns a double that needs the main thread's event loop into a failure instead
    // of a hang. Once wait() has seen the thread end, body can be read here without a lock.
    ASSERT_TRUE(worker->wait(QDeadlineTimer(eventDeadline)));
    delete worker;
    EXPECT_EQ(body, R"({"id":"u1"})");
}

// Expected routes come first, in the order they were added and each until its count is used up;
// then the allowed route added last wins over the earlier one and does not run out. Of five
// requests the first gets "first", the next two "second" by times(2), and the last two "test
// default".
TEST(ServiceDoubleHttp, ExpectedRoutesAnswerInTurnBeforeAllowedOnes)
{
    ServiceDouble service;
    service.allow("GET", "/service/v3/history").reply(200, R"(["fixture default"])");
    service.allow("GET", "/service/v3/history").reply(200, R"(["test default"])");
    service.expect("GET", "/service/v3/history").reply(503, R"(["first"])");
    service.expect("GET", "/service/v3/history").reply(200, R"(["second"])").times(2);

    HttpTestClient client;
    QStringList answers;
    for (int i = 0; i < 5; ++i) {
        const auto reply = client.fetch("GET", service.url("/service/v3/history"));
        answers.append(QJsonDocument::fromJson(reply->readAll()).array().first().toString());
    }
    EXPECT_EQ(answers, QStringList({ "first", "second", "second", "test default", "test default" }));
}

TEST(ServiceDoubleHttp, HandlerKeepsStateAcrossRequests)
{
    ServiceDouble service;
    // The handler runs on the double's thread only; it owns its records.
    auto drafts = std::make_shared<QJsonArray>();
    // The three handlers share one array through the captured pointer, which keeps it alive as
    // long as a handler exists. Ids come from the size before the append, so the first draft is d1
    // and the second d2.
    service.allow("POST", "/service/v1/drafts").handle([drafts](const HttpRequest &request) {
        QJsonObject draft = request.json.toObject();
        draft["id"] = QStringLiteral("d%1").arg(drafts->size() + 1);
        drafts->append(draft);
        return HttpReply::json(201, draft);
    });
    service.allow("GET", "/service/v1/drafts").handle([drafts](const HttpRequest &) {
        return HttpReply::json(200, *drafts);
    });
    // The star matches the id, so this route takes /service/v1/drafts/d2 while the list route
    // above takes the path without an id. An id not in the array gets the handler's own 404, which
    // is an answer and not an unexpected request.
    service.allow("GET", "/service/v1/drafts/*").handle([drafts](const HttpRequest &request) {
        for (const QJsonValue &draft : std::as_const(*drafts)) {
            if ("/service/v1/drafts/" + draft["id"].toString() == request.path)
                return HttpReply::json(200, draft);
        }
        return HttpReply::json(404, QJsonObject { { "description", "no such draft" } });
    });

    HttpTestClient client;
    const auto created = client.fetch("POST", service.url("/service/v1/drafts"), R"({"subject":"Hi"})");
    EXPECT_EQ(HttpTestClient::status(created.get()), 201);
    EXPECT_EQ(QJsonDocument::fromJson(created->readAll())["id"].toString(), "d1");
    client.fetch("POST", service.url("/service/v1/drafts"), R"({"subject":"Again"})");

    const auto list = client.fetch("GET", service.url("/service/v1/drafts"));
    const QJsonArray listed = QJsonDocument::fromJson(list->readAll()).array();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1]["subject"].toString(), "Again");

    const auto one = client.fetch("GET", service.url("/service/v1/drafts/d2"));
    EXPECT_EQ(QJsonDocument::fromJson(one->readAll())["subject"].toString(), "Again");
    const auto missing = client.fetch("GET", service.url("/service/v1/drafts/d9"));
    EXPECT_EQ(HttpTestClient::status(missing.get()), 404);
    EXPECT_EQ(missing->error(), QNetworkReply::ContentNotFoundError);
}

TEST(ServiceDoubleHttp, UnexpectedRequestIsAnsweredWith500AndFailsTheTest)
{
    ServiceDouble service;
    service.expect("GET", "/service/v1/me").reply(200, "{}");
    HttpTestClient client;
    std::unique_ptr<QNetworkReply> reply;
    // This form also catches failures raised on other threads, where the plain one sees only the
    // test's own. It wants exactly one failure containing the text. The reply is declared outside
    // the macro because it is still needed afterwards.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        reply = client.fetch("PATCH", service.url("/service/v1/me?x=1"), R"({"name":"n"})"),
        R"(Unexpected request to the service double: PATCH /service/v1/me?x=1 with body {"name":"n"}; still expected: GET /service/v1/me)");
    EXPECT_EQ(HttpTestClient::status(reply.get()), 500);
    EXPECT_EQ(service.requestCount(), 1); // recorded all the same

    // The PATCH did not use up the expectation, as its method differs, so this GET is still
    // answered normally.
    client.fetch("GET", service.url("/service/v1/me"));
    // Once its one call is taken, a second is unexpected too.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(client.fetch("GET", service.url("/service/v1/me")),
        "Unexpected request to the service double: GET /service/v1/me");
}

TEST(ServiceDoubleHttp, MissingCallsFailTheTestOnce)
{
    // The double is destroyed at the end of the block, inside the checked statement, so the
    // failure its destructor reports is caught here. The macro wants exactly one failure, so a
    // report on the allowed route would break the test.
    EXPECT_NONFATAL_FAILURE(
        {
            ServiceDouble service;
            service.expect("GET", "/service/v1/me");
            service.allow("GET", "/service/v3/history"); // may go uncalled
        },
        "Expected request never came to the service double: GET /service/v1/me (called 0 of 1 times)");

    // One of two calls is made, then verify() runs twice and the destructor once. Since exactly
    // one failure is accepted, a repeated report would fail the test.
    EXPECT_NONFATAL_FAILURE(
        {
            ServiceDouble service;
            service.expect("POST", "/service/v2/batch").times(2);
            HttpTestClient client;
            client.fetch("POST", service.url("/service/v2/batch"));
            EXPECT_FALSE(service.verify());
            EXPECT_FALSE(service.verify()); // reported above, not again, nor by the destructor
        },
        "POST /service/v2/batch (called 1 of 2 times)");
}

TEST(ServiceDoubleHttp, HeldReplyWaitsForRelease)
{
    ServiceDouble service;
    // Being held applies to all three calls: the first two are to wait for release(), and the
    // third comes after it.
    ServiceExpectation me = service.expect("GET", "/service/v1/me").reply(200, R"({"id":"u1"})").held().times(3);

    HttpTestClient client;
    const auto first = client.send("GET", service.url("/service/v1/me"));
    const auto second = client.send("GET", service.url("/service/v1/me"));
    // Waits until the double has both requests; without this the checks below would pass merely
    // because nothing had arrived yet. calls() counts on arrival, so it is 2 before any answer.
    ASSERT_TRUE(service.waitForRequests(2));
    // Received, not answered: nothing is on its way to the client.
    EXPECT_FALSE(first->isFinished());
    EXPECT_FALSE(second->isFinished());
    EXPECT_EQ(me.calls(), 2);

    me.release();
    ASSERT_TRUE(HttpTestClient::finish(first.get()));
    ASSERT_TRUE(HttpTestClient::finish(second.get()));
    EXPECT_EQ(first->readAll(), R"({"id":"u1"})");
    EXPECT_EQ(second->readAll(), R"({"id":"u1"})");

    // The release lasts: the third call is answered without another release(), or this fetch would
    // not get its body.
    const auto later = client.fetch("GET", service.url("/service/v1/me"));
    EXPECT_EQ(later->readAll(), R"({"id":"u1"})");
}

TEST(ServiceDoubleHttp, ClientGivingUpOnAHeldReplyIsRecorded)
{
    ServiceDouble service;
    service.expect("GET", "/service/v1/me").held(); // never released
    HttpTestClient client;
    const auto reply = client.send("GET", service.url("/service/v1/me"));
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(service.abandonedCount(), 0);

    // abort() finishes the reply on the client's side at once, so its error can be read on the
    // next line. The double learns of it only when the closed connection reaches it, hence the
    // wait for the count.
    reply->abort(); // as a client's own time-out does
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
}

TEST(ServiceDoubleHttp, BrokenConnectionsReachTheClientAsErrors)
{
    struct Case {
        const char *name;
        HttpReply reply;
        QNetworkReply::NetworkError error;
        int status;
    };
    // Status 0 means that the connection closed before a status line. Once headers have come, the
    // client knows the 200 even though the reply still ends in RemoteHostClosedError, so a test
    // has to check the error as well as the status.
    const Case cases[] = {
        { "dropped", HttpReply::drop(), QNetworkReply::RemoteHostClosedError, 0 },
        { "headers then dropped", HttpReply::headersThenDrop(200, 100, "{\"par"), QNetworkReply::RemoteHostClosedError,
            200 },
        { "headers only", HttpReply::headersThenDrop(200), QNetworkReply::RemoteHostClosedError, 200 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own double and client, so no connection or request count carries over
        // from the case before.
        ServiceDouble service;
        // The client may retry a request whose connection closed unanswered.
        service.allow("GET", "/service/v1/me").reply(c.reply);
        HttpTestClient client;
        const auto reply = client.fetch("GET", service.url("/service/v1/me"));
        ASSERT_TRUE(reply->isFinished());
        EXPECT_EQ(reply->error(), c.error);
        EXPECT_EQ(HttpTestClient::status(reply.get()), c.status);
        // At least one, not exactly one, since a retry by the client is recorded too.
        EXPECT_GE(service.requestCount(), 1);

        // The double goes on serving new connections.
        service.expect("GET", "/service/v1/ok").reply(200, "{}");
        EXPECT_EQ(client.fetch("GET", service.url("/service/v1/ok"))->error(), QNetworkReply::NoError);
    }
}
