// Requests to the Gmail, Google Calendar and Outlook web interfaces.
#include "support/Outcome.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionHooks.h"
#include "User/User.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// Sends requests through the API's Gmail, Google Calendar and Outlook calls to the service double
// and compares what arrives there with a table. Each row holds a call and the method, target, body
// and mailbox header it must produce, and one parameterised test runs them all. Two further tests
// cover what differs between the providers: how long a request may wait, and whether a failed
// reply reaches the error handling.
const QString providerRequestSystemCategory = QStringLiteral("orvanta.system");

class Providers : public testing::Test {
protected:
    void SetUp() override { service.exportEnvironment(); }

    // The clock, the configuration and the double are set up before the API object, which is built
    // last.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    std::shared_ptr<API> api = API::create();
};

struct ProviderCase {
    const char *name;
    // Takes the API as an argument because the table is built before any fixture, and so before
    // any API object, exists.
    std::function<Observable<std::optional<QJsonValue>>(const API &)> call;
    QByteArray method;
    QString target;
    QByteArray body;
    QByteArray anchorMailbox; // null: no such header
};

// GoogleTest finds this by its name and uses it to print a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const ProviderCase &c, std::ostream *os)
{
    *os << c.name;
}

// The expected target has maxResults before q, with the colon as %3A and the spaces as %20.
const StringDictionary labelQuery { { "q", "in:inbox is:unread" }, { "maxResults", "10" } };

const ProviderCase providerCases[] = {
    { "gmail get",
        [](const API &api) { return api.gmailRequest(HTTPMethod::get, "v1/users/me/messages", "tok-g", labelQuery); },
        "GET", "/google/gmail/v1/users/me/messages?maxResults=10&q=in%3Ainbox%20is%3Aunread", "", {} },
    { "gmail post sends a form",
        [](const API &api) {
            // Gmail parameters leave as a form body, addLabelIds=L1, while the calendar and
            // Outlook calls below put theirs into a JSON object.
            return api.gmailRequest(HTTPMethod::post, "v1/users/me/messages/m1/modify", "tok-g",
                StringDictionary { { "addLabelIds", "L1" } });
        },
        "POST", "/google/gmail/v1/users/me/messages/m1/modify", "addLabelIds=L1", {} },
    { "calendar get",
        [](const API &api) {
            // The same JSON parameter type serves both methods: for a GET the number 5 becomes
            // maxResults=5 in the query and the body stays empty.
            return api.googleCalendarRequest(
                HTTPMethod::get, "v3/calendars/primary/events", "tok-c", QJsonObject { { "maxResults", 5 } });
        },
        "GET", "/google/calendar/v3/calendars/primary/events?maxResults=5", "", {} },
    { "calendar post sends json",
        [](const API &api) {
            return api.googleCalendarRequest(
                HTTPMethod::post, "v3/calendars/primary/events", "tok-c", QJsonObject { { "summary", "Lunch" } });
        },
        "POST", "/google/calendar/v3/calendars/primary/events", R"({"summary":"Lunch"})", {} },
    { "outlook with a mailbox",
        [](const API &api) {
            // The mailbox goes into the X-AnchorMailbox header, and the value "true" stays a
            // string in the JSON body.
            return api.office365Request(HTTPMethod::patch, "v2.0/me/messages/m1", "tok-o", QString("ann@example.com"),
                StringDictionary { { "IsRead", "true" } });
        },
        "PATCH", "/outlook/api/v2.0/me/messages/m1", R"({"IsRead":"true"})", "ann@example.com" },
    { "outlook without a mailbox",
        [](const API &api) {
            // The dollar sign of the parameter name is escaped too, so $top arrives as %24top.
            return api.office365Request(
                HTTPMethod::get, "v2.0/me/mailfolders", "tok-o", std::nullopt, StringDictionary { { "$top", "2" } });
        },
        "GET", "/outlook/api/v2.0/me/mailfolders?%24top=2", "", {} },
};

class ProviderRequests : public Providers, public testing::WithParamInterface<ProviderCase> { };

} // namespace

TEST_P(ProviderRequests, CarryTheTokenAndAnswerOnTheMailSyncQueue)
{
    const ProviderCase &c = GetParam();
    // The wildcard takes whatever path is sent, so a wrong target shows up in the comparison below
    // with both values.
    service.expect(c.method, QStringLiteral("/*")).reply(200, R"({"id":"r1"})");

    Outcome<std::optional<QJsonValue>> outcome;
    outcome.subscribe(c.call(*api)); // on the main thread
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_TRUE(outcome.completed());
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(outcome.values().front(), QJsonValue(QJsonObject { { "id", "r1" } }));
    // The subscription was made on the main thread, so this shows that the answer is moved to the
    // queue's thread.
    EXPECT_EQ(outcome.thread(), Queue(Queue::MailSync).queue().thread());

    const HttpRequest sent = service.requests().front();
    EXPECT_EQ(QString::fromLatin1(sent.target), c.target);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    const QByteArray token = sent.header("Authorization");
    EXPECT_TRUE(token.startsWith("Bearer tok-")) << token.constData();
    EXPECT_EQ(sent.header("X-AnchorMailbox"), c.anchorMailbox);
    // Qt treats a null and an empty byte array as equal, so the comparison above would also accept
    // an empty header; its absence needs this check.
    EXPECT_EQ(sent.hasHeader("X-AnchorMailbox"), !c.anchorMailbox.isNull());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ProviderRequests, testing::ValuesIn(providerCases));

TEST_F(Providers, OutlookWaitsAsLongAsTheSharedSessionNotTheClientsSetting)
{
    // Neither request is ever answered, so only the advancing clock can end them.
    service.allow("GET", "/google/gmail/v1/slow").held();
    service.allow("GET", "/outlook/api/v1/slow").held();
    ExpectLog logged(providerRequestSystemCategory, QStringLiteral("Status Code: -1001"));

    Outcome<std::optional<QJsonValue>> gmail;
    Outcome<std::optional<QJsonValue>> outlook;
    gmail.subscribe(api->gmailRequest(HTTPMethod::get, "v1/slow", "t", std::nullopt));
    outlook.subscribe(api->office365Request(HTTPMethod::get, "v1/slow", "t", std::nullopt, std::nullopt));
    // Both requests must be under way before the clock moves, so that both have waited equally
    // long.
    ASSERT_TRUE(service.waitForRequests(2));

    clock.advance(API::defaultRequestTimeout);
    ASSERT_TRUE(gmail.waitForEnd());
    ASSERT_TRUE(gmail.apiError());
    EXPECT_EQ(*gmail.apiError(), APIError::offline());
    EXPECT_FALSE(outlook.ended());

    // Advancing by the difference brings the total wait to exactly the shared session's time-out.
    clock.advance(API::sharedSessionTimeout - API::defaultRequestTimeout);
    ASSERT_TRUE(outlook.waitForEnd());
    ASSERT_TRUE(outlook.apiError());
    EXPECT_EQ(*outlook.apiError(), APIError::offline());
}

TEST_F(Providers, CalendarFailuresHandNoReplyToErrorHandling)
{
    // The user owns account g1, the one named in the refusal below, so a request to sign in again
    // refers to a known account.
    Session::instance().setCurrentUser(std::make_shared<User>(
        QJsonDocument::fromJson(R"({"id": "u", "accounts": [{"id": "g1", "type": "google"}]})").object()));
    QStringList asked;
    std::mutex mutex;
    // The hook may run on another thread than the test, so the list of ids is guarded by a mutex.
    SessionHooks::installReauthenticateAccount([&](const QString &id) {
        std::lock_guard lock(mutex);
        asked << id;
    });
    // One route answers both the calendar and the Gmail request, so any difference in the outcome
    // comes from the client.
    service.allow("GET", "/google/*").reply(403, R"({"account":"g1","description":"Insufficient scope"})");
    ExpectLog logged(providerRequestSystemCategory, QStringLiteral("Status Code: 403"));
    LogCapture capture;

    Outcome<std::optional<QJsonValue>> calendar;
    calendar.subscribe(api->googleCalendarRequest(HTTPMethod::get, "v3/calendars", "t", std::nullopt));
    ASSERT_TRUE(calendar.waitForEnd());
    ASSERT_TRUE(calendar.apiError());
    // The status alone still leads to the reauthenticate error; what is lost is the description in
    // the log and the account passed to the hook.
    EXPECT_EQ(*calendar.apiError(), APIError::reauthenticate());
    EXPECT_FALSE(capture.contains(QStringLiteral("Insufficient scope")));
    {
        // The lock is released before the Gmail request starts, because the hook takes the same
        // mutex and would otherwise block.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(asked.isEmpty());
    }

    // The counterpart: the same refusal through Gmail is logged and reaches the hook, so the
    // silence above is not caused by the setup.
    Outcome<std::optional<QJsonValue>> gmail;
    gmail.subscribe(api->gmailRequest(HTTPMethod::get, "v1/users/me/labels", "t", std::nullopt));
    ASSERT_TRUE(gmail.waitForEnd());
    EXPECT_TRUE(capture.contains(QStringLiteral("Description: Insufficient scope")));
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, QStringList { "g1" });
}
