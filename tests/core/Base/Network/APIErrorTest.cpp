// Service errors: their texts and categories, how failures are classified,
// and what handleError does about them, over real sockets.
#include "support/Outcome.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/APIErrorReport.h"
#include "Base/Network/MachineReachability.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"
#include "Observables/TimeoutError.h"
#include "User/Account.h"
#include "User/User.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

const QString apiErrorSystemCategory = QStringLiteral("orvanta.system");
const QString serverErrorText = QStringLiteral("Server error, please try again.");
const QString offlineText = QStringLiteral("No internet! Please check your connection and try again!");

// A cause of a later layer with a code of its own, as the IMAP bridge's are.
struct CodedCause {
    int code() const { return 12; }
    ErrorCategory category() const { return ErrorCategory::Retryable; }
    QString description() const { return QStringLiteral("coded"); }
};

struct CaseText {
    APIError error;
    int code;
    QString description;
    QString displayMessage;
    ErrorCategory category;
};

} // namespace

TEST(APIErrorCases, HaveTheirCodesTextsAndCategories)
{
    const CaseText cases[] = {
        { APIError::badRequest(std::nullopt), 0, "Bad Request: nil", "Invalid request, please try again.",
            ErrorCategory::Permanent },
        { APIError::badRequest(QJsonObject { { "a", 1 } }), 0, R"(Bad Request: {"a":1})",
            "Invalid request, please try again.", ErrorCategory::Permanent },
        { APIError::edgeCase("af: invalidurl"), 1, "edgecase: af: invalidurl", serverErrorText,
            ErrorCategory::Permanent },
        { APIError::serverError(), 2, "Server Error", serverErrorText, ErrorCategory::Retryable },
        { APIError::unauthorized(), 3, "Unauthorized", serverErrorText, ErrorCategory::Authentication },
        { APIError::clientError(), 4, "Client Error", serverErrorText, ErrorCategory::Permanent },
        { APIError::reauthenticate(), 5, "Reauthenticate", serverErrorText, ErrorCategory::Authentication },
        { APIError::notFound(), 6, "Not Found", serverErrorText, ErrorCategory::Permanent },
        { APIError::offline(), 7, "Offline", offlineText, ErrorCategory::Offline },
        { APIError::offline(APIError::OfflineReason::timedOut), 7, "Offline", offlineText, ErrorCategory::Retryable },
    };
    for (const CaseText &c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.description(), c.description);
        EXPECT_EQ(c.error.displayMessage(), c.displayMessage);
        EXPECT_EQ(c.error.category(), c.category);

        // As an error of the reactive layer it keeps its category, text and
        // cause, and its code.
        const Error asError(c.error);
        EXPECT_EQ(asError.category(), c.category);
        EXPECT_EQ(asError.description(), c.description);
        ASSERT_TRUE(asError.is<APIError>());
        EXPECT_EQ(*asError.as<APIError>(), c.error);
        EXPECT_EQ(errorCode(asError), c.code);
    }
    EXPECT_EQ(APIError::domain(), QStringLiteral("orvanta_core.APIError"));
    EXPECT_EQ(APIError::offline(APIError::OfflineReason::timedOut), APIError::offline());
    EXPECT_FALSE(APIError::edgeCase("a") == APIError::edgeCase("b"));
    EXPECT_EQ(errorCode(Error(NetworkError { NetworkError::Code::CannotConnectToHost })), -1004);
    EXPECT_EQ(errorCode(Error(TimeoutError { 5s })), 0);
    EXPECT_EQ(errorCode(Error(CodedCause {})), 12);
    EXPECT_EQ(errorCode(Error(ErrorCategory::Offline, "no cause")), 0);
}

TEST(APIErrorCases, BadRequestShowsTheReplysOwnMessage)
{
    struct Case {
        const char *reply;
        QString shown;
    };
    const Case cases[] = {
        { R"({"errors":{"email":"Email is taken"}})", "Email is taken" },
        { R"({"errors":{"a":["x"],"b":3,"c":"Second field"},"description":"d"})", "Second field" },
        { R"({"errors":{"a":["only arrays"]},"description":"Try later"})", "Try later" },
        { R"({"errors":"not an object","description":"Described"})", "Described" },
        { R"({"errors":{"a":["x"]}})", "Invalid request, please try again." },
        { R"({"description":42})", "Invalid request, please try again." },
        { R"({})", "Invalid request, please try again." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        const QJsonObject reply = QJsonDocument::fromJson(c.reply).object();
        EXPECT_EQ(APIError::badRequest(reply).displayMessage(), c.shown);
    }
}

namespace {

struct ReportCase {
    const char *name;
    Error failure;
    std::optional<ReceivedResponse> response;
    std::optional<QJsonObject> reply;
    APIError expected;
    int code;
    QString description;
    QString urlText;
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

const QUrl requestUrl("https://api.orvanta.invalid/v1/me?x=1");
const QUrl answerUrl("https://api.orvanta.invalid/v1/me/moved");
const Error statusFailure(NetworkError { NetworkError::Code::BadServerResponse });
ReceivedResponse answered(int status)
{
    return { status, answerUrl };
}

const ReportCase reportCases[] = {
    { "400 keeps the reply", statusFailure, answered(400), QJsonObject { { "errors", QJsonObject {} } },
        APIError::badRequest(QJsonObject { { "errors", QJsonObject {} } }), 400, "bad request", answerUrl.toString() },
    { "400 without a reply", statusFailure, answered(400), std::nullopt, APIError::badRequest(std::nullopt), 400,
        "bad request", answerUrl.toString() },
    { "401", statusFailure, answered(401), std::nullopt, APIError::unauthorized(), 401, "unauthorized",
        answerUrl.toString() },
    { "403 with the reply's description", statusFailure, answered(403),
        QJsonObject { { "description", "Token revoked" } }, APIError::reauthenticate(), 403, "Token revoked",
        answerUrl.toString() },
    { "404", statusFailure, answered(404), std::nullopt, APIError::notFound(), 404, "not found", answerUrl.toString() },
    { "410", statusFailure, answered(410), std::nullopt, APIError::serverError(), 410, "gone", answerUrl.toString() },
    { "500", statusFailure, answered(500), std::nullopt, APIError::serverError(), 500, "internal server error",
        answerUrl.toString() },
    { "300", statusFailure, answered(300), std::nullopt, APIError::serverError(), 300, "multiple choices",
        answerUrl.toString() },
    { "answer without an address", statusFailure, ReceivedResponse { 502, QUrl() }, std::nullopt,
        APIError::serverError(), 502, "bad gateway", "Unknown" },
    { "timed out after the head", Error(NetworkError { NetworkError::Code::TimedOut }), answered(200), std::nullopt,
        APIError::offline(APIError::OfflineReason::timedOut), 200, "The request timed out.", answerUrl.toString() },
    { "too large after the head", Error(NetworkError { NetworkError::Code::ResponseTooLarge }), answered(200),
        std::nullopt, APIError::serverError(), 200, "The server's answer is larger than allowed.",
        answerUrl.toString() },
    { "a redirect elsewhere", Error(NetworkError { NetworkError::Code::TooManyRedirects }), answered(302), std::nullopt,
        APIError::serverError(), 302, "Too many redirects, or a redirect that is not allowed.", answerUrl.toString() },
    { "an error status cut short", Error(NetworkError { NetworkError::Code::TimedOut }), answered(401), std::nullopt,
        APIError::unauthorized(), 401, "unauthorized", answerUrl.toString() },
    { "no connection", Error(NetworkError { NetworkError::Code::NotConnectedToInternet }), std::nullopt, std::nullopt,
        APIError::offline(), -1009, "The Internet connection appears to be offline.", requestUrl.toString() },
    { "timed out", Error(NetworkError { NetworkError::Code::TimedOut }), std::nullopt, std::nullopt,
        APIError::offline(APIError::OfflineReason::timedOut), -1001, "The request timed out.", requestUrl.toString() },
    { "cannot connect", Error(NetworkError { NetworkError::Code::CannotConnectToHost }), std::nullopt, std::nullopt,
        APIError::serverError(), -1004, "Could not connect to the server.", requestUrl.toString() },
    { "cancelled", Error(NetworkError { NetworkError::Code::Cancelled }), std::nullopt, std::nullopt,
        APIError::serverError(), -999, "The request was cancelled.", requestUrl.toString() },
    { "reauthenticate passed through", Error(APIError::reauthenticate()), std::nullopt, std::nullopt,
        APIError::reauthenticate(), 5, "Reauthenticate", requestUrl.toString() },
    { "any other error", Error(ErrorCategory::Retryable, "disk full"), std::nullopt, std::nullopt,
        APIError::serverError(), 0, "disk full", requestUrl.toString() },
    { "an address that could not be built", Error(NetworkError { NetworkError::Code::BadURL }), std::nullopt,
        std::nullopt, APIError::edgeCase("af: invalidurl"), -1000, "The address of the request is not a valid URL.",
        requestUrl.toString() },
};

class ErrorReport : public testing::TestWithParam<ReportCase> { };

} // namespace

TEST_P(ErrorReport, ClassifiesTheFailure)
{
    const ReportCase &c = GetParam();
    const APIErrorReport report
        = APIErrorReport::make(c.failure, SentRequest { HTTPMethod::get, requestUrl }, c.response, c.reply);
    EXPECT_EQ(report.error, c.expected);
    EXPECT_EQ(report.error.category(), c.expected.category());
    EXPECT_EQ(report.code, c.code);
    EXPECT_EQ(report.description, c.description);
    EXPECT_EQ(report.urlText, c.urlText);
}

INSTANTIATE_TEST_SUITE_P(Failures, ErrorReport, testing::ValuesIn(reportCases));

TEST(ErrorReportTexts, QtNetworkErrorsMapThroughTheTable)
{
    using E = QNetworkReply::NetworkError;
    using C = NetworkError::Code;
    const std::pair<E, C> cases[] = {
        { E::ConnectionRefusedError, C::CannotConnectToHost },
        { E::RemoteHostClosedError, C::NetworkConnectionLost },
        { E::HostNotFoundError, C::CannotFindHost },
        { E::TimeoutError, C::TimedOut },
        { E::OperationCanceledError, C::Cancelled },
        { E::SslHandshakeFailedError, C::SecureConnectionFailed },
        { E::UnknownNetworkError, C::NotConnectedToInternet },
        { E::TemporaryNetworkFailureError, C::NotConnectedToInternet },
        { E::NetworkSessionFailedError, C::NotConnectedToInternet },
        { E::TooManyRedirectsError, C::TooManyRedirects },
        { E::ProxyAuthenticationRequiredError, C::UserAuthenticationRequired },
        { E::ProtocolUnknownError, C::UnsupportedURL },
        { E::ProtocolFailure, C::BadServerResponse },
        { E::UnknownProxyError, C::Unknown },
    };
    for (const auto &[qtError, code] : cases) {
        SCOPED_TRACE(int(qtError));
        EXPECT_EQ(NetworkError::fromReplyError(qtError).code, code);
        EXPECT_FALSE(NetworkError::isStatusError(qtError));
    }
    EXPECT_TRUE(NetworkError::isStatusError(E::ContentNotFoundError));
    EXPECT_TRUE(NetworkError::isStatusError(E::InternalServerError));
}

TEST(ErrorReportTexts, ALookupOrConnectionFailingWhileTheMachineIsUnreachableIsOffline)
{
    using E = QNetworkReply::NetworkError;
    using C = NetworkError::Code;
    using R = ReachabilityStatus;
    struct Case {
        E qtError;
        R reachability;
        C code;
    };
    const Case cases[] = {
        { E::HostNotFoundError, R::notReachable, C::NotConnectedToInternet },
        { E::ConnectionRefusedError, R::notReachable, C::NotConnectedToInternet },
        { E::ProxyNotFoundError, R::notReachable, C::NotConnectedToInternet },
        { E::ProxyConnectionRefusedError, R::notReachable, C::NotConnectedToInternet },
        // Reachable, or nothing known: the failure as it is.
        { E::HostNotFoundError, R::reachableViaEthernetOrWiFi, C::CannotFindHost },
        { E::HostNotFoundError, R::reachableViaCellular, C::CannotFindHost },
        { E::HostNotFoundError, R::unknown, C::CannotFindHost },
        { E::ConnectionRefusedError, R::reachableViaEthernetOrWiFi, C::CannotConnectToHost },
        { E::ConnectionRefusedError, R::unknown, C::CannotConnectToHost },
        // Other failures do not depend on the machine's network.
        { E::TimeoutError, R::notReachable, C::TimedOut },
        { E::RemoteHostClosedError, R::notReachable, C::NetworkConnectionLost },
        { E::SslHandshakeFailedError, R::notReachable, C::SecureConnectionFailed },
        { E::OperationCanceledError, R::notReachable, C::Cancelled },
        { E::InternalServerError, R::notReachable, C::BadServerResponse },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.qtError) << " " << int(c.reachability));
        EXPECT_EQ(NetworkError::fromReplyError(c.qtError, c.reachability).code, c.code);
    }
    // The process's source is read for those failures alone.
    int reads = 0;
    const ReachabilitySource before = replaceReachabilitySource([&reads] {
        ++reads;
        return ReachabilityStatus::notReachable;
    });
    EXPECT_EQ(NetworkError::fromReplyError(E::TimeoutError).code, C::TimedOut);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(NetworkError::fromReplyError(E::HostNotFoundError).code, C::NotConnectedToInternet);
    EXPECT_EQ(reads, 1);
    replaceReachabilitySource(before);
    EXPECT_EQ(NetworkError::fromReplyError(E::HostNotFoundError).code, C::CannotFindHost);
}

TEST(ErrorReportTexts, LogBlockLeavesSecretsOfTheAddressOut)
{
    APIErrorReport report;
    report.method = QStringLiteral("GET");
    report.urlText = QStringLiteral("https://user:pw@host.invalid/v1/me?token=s3cret&x=1#frag");
    report.code = 404;
    report.description = QStringLiteral("not found");
    EXPECT_EQ(report.logBlock(),
        QStringLiteral("\n### ❌ API Error ❌ ########################################"
                       "\n Request Url: GET https://host.invalid/v1/me"
                       "\n Status Code: 404"
                       "\n Description: not found\n"
                       "############################################################"
                       "\nDumping Results:\n"));

    EXPECT_EQ(redactedUrlText(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    EXPECT_EQ(redactedUrlText(QStringLiteral("not a url?token=s3cret")), QStringLiteral("not a url"));
}

namespace {

// The service double with every base exported, a virtual clock, and records
// of what handleError asked of the session.
class Handling : public testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        SessionHooks::installLogout([this] {
            ++logouts;
            return SingleEmitObservable(Empty {});
        });
        SessionHooks::installReauthenticateAccount([this](const QString &id) {
            std::lock_guard lock(mutex);
            reauthenticated << id;
        });
    }

    QStringList reauthenticatedIds()
    {
        std::lock_guard lock(mutex);
        return reauthenticated;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    std::shared_ptr<API> api = API::create();
    std::atomic<int> logouts = 0;
    std::mutex mutex;
    QStringList reauthenticated;
};

struct WireCase {
    const char *name;
    std::function<void(ServiceDouble &)> script;
    APIError expected;
    QString shown;
    QString logged; // part of the error block
};

void PrintTo(const WireCase &c, std::ostream *os)
{
    *os << c.name;
}

ServiceExpectation route(ServiceDouble &service)
{
    return service.allow("GET", "/service/v1/thing");
}

const WireCase wireCases[] = {
    { "400 with errors", [](ServiceDouble &s) { route(s).reply(400, R"({"errors":{"name":"Name is required"}})"); },
        APIError::badRequest(QJsonObject { { "errors", QJsonObject { { "name", "Name is required" } } } }),
        "Name is required", "Status Code: 400" },
    { "400 with a body that is not an object", [](ServiceDouble &s) { route(s).reply(400, "[1]"); },
        APIError::badRequest(std::nullopt), "Invalid request, please try again.", "Description: bad request" },
    { "401 while signed out", [](ServiceDouble &s) { route(s).reply(401); }, APIError::unauthorized(), serverErrorText,
        "Status Code: 401" },
    { "403 without an account", [](ServiceDouble &s) { route(s).reply(403, R"({"description":"Forbidden here"})"); },
        APIError::reauthenticate(), serverErrorText, "Description: Forbidden here" },
    { "404", [](ServiceDouble &s) { route(s).reply(404); }, APIError::notFound(), serverErrorText, "Status Code: 404" },
    { "410", [](ServiceDouble &s) { route(s).reply(410); }, APIError::serverError(), serverErrorText,
        "Status Code: 410" },
    { "500", [](ServiceDouble &s) { route(s).reply(500, R"({"x":1})"); }, APIError::serverError(), serverErrorText,
        "Status Code: 500" },
    { "502", [](ServiceDouble &s) { route(s).reply(502); }, APIError::serverError(), serverErrorText,
        "Status Code: 502" },
    { "300 without a redirect", [](ServiceDouble &s) { route(s).reply(300); }, APIError::serverError(), serverErrorText,
        "Status Code: 300" },
    { "connection dropped before an answer", [](ServiceDouble &s) { route(s).reply(HttpReply::drop()); },
        APIError::serverError(), serverErrorText, "Status Code: -1005" },
    { "connection dropped inside the body",
        [](ServiceDouble &s) { route(s).reply(HttpReply::headersThenDrop(200, 1024, "{\"par")); },
        APIError::serverError(), serverErrorText, "Status Code: 200" },
};

class FailuresOnTheWire : public Handling, public testing::WithParamInterface<WireCase> { };

} // namespace

TEST_P(FailuresOnTheWire, BecomeTheirAPIError)
{
    const WireCase &c = GetParam();
    c.script(service);
    ExpectLog logged(apiErrorSystemCategory, c.logged);

    Outcome<std::optional<QJsonValue>> outcome;
    outcome.subscribe(api->request(HTTPMethod::get, QStringLiteral("v1/thing"), std::nullopt));
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_TRUE(outcome.apiError());
    EXPECT_EQ(*outcome.apiError(), c.expected);
    EXPECT_EQ(outcome.apiError()->displayMessage(), c.shown);
    EXPECT_EQ(outcome.error()->category(), c.expected.category());
    EXPECT_EQ(logouts.load(), 0);
    EXPECT_TRUE(reauthenticatedIds().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailuresOnTheWire, testing::ValuesIn(wireCases));

TEST_F(Handling, AServerThatRefusesConnectionsIsAServerError)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("ORVANTA_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/service/").arg(port).toUtf8());
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Status Code: -1004"));

    Outcome<Empty> outcome;
    outcome.subscribe(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/me")));
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_TRUE(outcome.apiError());
    EXPECT_EQ(*outcome.apiError(), APIError::serverError());
}

TEST_F(Handling, APathThatCannotFormAnAddressIsAnEdgeCaseAndSendsNothing)
{
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Request Url:  Unknown"));
    Outcome<Empty> outcome;
    outcome.subscribe(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/search term")));
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_TRUE(outcome.apiError());
    EXPECT_EQ(*outcome.apiError(), APIError::edgeCase("af: invalidurl"));
    EXPECT_EQ(outcome.apiError()->description(), QStringLiteral("edgecase: af: invalidurl"));
    EXPECT_EQ(outcome.apiError()->displayMessage(), serverErrorText);
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(Handling, QueryValuesNeverReachTheLog)
{
    service.allow("GET", "/service/v1/thing*").reply(500);
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Request Url: GET http://127.0.0.1"));
    LogCapture capture;

    Outcome<Empty> outcome;
    outcome.subscribe(
        api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/thing"), QJsonObject { { "key", "s3cret-value" } }));
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_EQ(service.requests().front().queryItem("key"), QStringLiteral("s3cret-value"));
    EXPECT_FALSE(capture.anyContains(QStringLiteral("s3cret-value")));
    EXPECT_FALSE(outcome.error()->description().contains(QStringLiteral("s3cret-value")));
}

// Which kinds of mailbox are asked about again is the installed hook's
// decision (the user session's tests hold its table); the client hands it
// every mailbox a 403 names, whoever is signed in.
TEST_F(Handling, ForbiddenNamingAMailboxHandsItsIdToTheReauthorisation)
{
    struct Case {
        const char *reply;
        bool asked;
    };
    const Case cases[] = {
        { R"({"account":"g1"})", true },
        { R"({"account":"i1"})", true },
        { R"({"account":"someone-elses"})", true },
        { R"({"account":7})", false },
        { R"({"description":"no account named"})", false },
        { "", false },
    };
    ServiceExpectation forbidden = service.allow("GET", "/service/v1/thing");
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Status Code: 403"));
    for (const bool signedIn : { false, true }) {
        Session::instance().setCurrentUser(signedIn
                ? std::make_shared<User>(QJsonDocument::fromJson(
                    R"({"id": "u", "accounts": [{"id": "g1", "type": "google"}, {"id": "i1", "type": "imap"}]})")
                                             .object())
                : nullptr);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.reply) + (signedIn ? ", signed in" : ", signed out"));
            forbidden.reply(*c.reply ? HttpReply::jsonText(403, c.reply) : HttpReply::empty(403));
            const QStringList before = reauthenticatedIds();

            Outcome<Empty> outcome;
            outcome.subscribe(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/thing")));
            ASSERT_TRUE(outcome.waitForEnd());
            ASSERT_TRUE(outcome.apiError());
            EXPECT_EQ(*outcome.apiError(), APIError::reauthenticate());

            const QStringList asked = reauthenticatedIds().mid(before.size());
            const QString id = QJsonDocument::fromJson(c.reply).object().value("account").toString();
            EXPECT_EQ(asked, c.asked ? QStringList { id } : QStringList {});
        }
    }
    Session::instance().setCurrentUser(nullptr);
}

TEST_F(Handling, WithoutACallbackTheErrorIsStillLoggedAndActedOn)
{
    Session::instance().setCurrentUser(std::make_shared<User>(
        QJsonDocument::fromJson(R"({"id": "u", "accounts": [{"id": "g1", "type": "google"}]})").object()));
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Status Code: 403"));
    api->handleError(Error(NetworkError { NetworkError::Code::BadServerResponse }),
        SentRequest { HTTPMethod::post, QUrl(API::url("v1/me")) }, ReceivedResponse { 403, QUrl(API::url("v1/me")) },
        QJsonObject { { "account", "g1" } }, nullptr);
    EXPECT_EQ(reauthenticatedIds(), QStringList { "g1" });
    EXPECT_EQ(logged.matched(), 1);
}

TEST(SessionHooksAbsent, DoNothingButSaySo)
{
    // The library installs its own sign-out and re-authorisation; emptying
    // the points stands for a process without a user session.
    SessionHooks::installLogout({});
    SessionHooks::installReauthenticateAccount({});
    ExpectLog signOut(apiErrorSystemCategory, QStringLiteral("no user session is installed"));
    SessionHooks::logout();
    SessionHooks::reauthenticateAccount(QStringLiteral("g1"));
    EXPECT_EQ(signOut.matched(), 2);
}

namespace {

void storeToken(const QString &token)
{
    ASSERT_TRUE(SessionToken::save(token));
}

} // namespace

TEST_F(Handling, OnlyTheServicesOwnRefusalOfTheSessionSignsOut)
{
    service.allow("GET", "/*").reply(401, R"({"description":"Session expired"})");
    service.allow("POST", "/*").reply(401);
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Status Code: 401"));
    struct Case {
        const char *name;
        bool signedIn;
        std::function<Observable<Empty>(const API &)> call;
        int logouts;
    };
    const auto drop = [](const auto &stream) { return stream.map([](const auto &) { return Empty {}; }); };
    const Case cases[] = {
        { "service, signed in", true, [](const API &a) { return a.requestEmpty(HTTPMethod::get, "v1/me"); }, 1 },
        { "service, signed out", false, [](const API &a) { return a.requestEmpty(HTTPMethod::get, "v1/me"); }, 0 },
        { "the sign-out itself", true, [](const API &a) { return a.requestEmpty(HTTPMethod::get, "v1/auth/logout"); },
            0 },
        { "form post, signed in", true,
            [drop](const API &a) { return drop(a.requestPostForm("v1/auth/reset", std::nullopt)); }, 1 },
        { "gmail", true, [drop](const API &a) { return drop(a.gmailRequest(HTTPMethod::get, "v1/x", "t", {})); }, 0 },
        { "calendar", true,
            [drop](const API &a) { return drop(a.googleCalendarRequest(HTTPMethod::get, "v3/x", "t", {})); }, 0 },
        { "outlook", true,
            [drop](const API &a) { return drop(a.office365Request(HTTPMethod::get, "v2/x", "t", {}, {})); }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            storeToken(QStringLiteral("tok-401"));
        else
            SessionToken::remove();
        const int before = logouts.load();
        Outcome<Empty> outcome;
        outcome.subscribe(c.call(*api));
        ASSERT_TRUE(outcome.waitForEnd());
        ASSERT_TRUE(outcome.apiError());
        EXPECT_EQ(*outcome.apiError(), APIError::unauthorized());
        EXPECT_EQ(logouts.load() - before, c.logouts);
    }
}

TEST_F(Handling, ManyRefusalsAtOnceStartOneSignOut)
{
    storeToken(QStringLiteral("tok-many"));
    PublishSubject<Empty> signOutEnds;
    SessionHooks::installLogout([this, signOutEnds] {
        ++logouts;
        return signOutEnds.asObservable();
    });
    ServiceExpectation refusals = service.allow("GET", "/service/v1/*").reply(401).held();
    ExpectLog logged(apiErrorSystemCategory, QStringLiteral("Status Code: 401"));

    // Five requests, answered together, each handled on a queue of its own.
    const Queue queues[] = { Queue::Sync, Queue::History, Queue::Contact, Queue::Commit, Queue::Analytics };
    std::vector<std::unique_ptr<Outcome<Empty>>> outcomes;
    for (Queue queue : queues) {
        outcomes.push_back(std::make_unique<Outcome<Empty>>());
        outcomes.back()->subscribe(
            api->requestEmpty(HTTPMethod::get, "v1/" + queue.rawValue(), std::nullopt, Scheduler::serial(queue)));
    }
    ASSERT_TRUE(service.waitForRequests(5));
    refusals.release();
    for (const auto &outcome : outcomes) {
        ASSERT_TRUE(outcome->waitForEnd());
        EXPECT_EQ(*outcome->apiError(), APIError::unauthorized());
    }
    EXPECT_EQ(logouts.load(), 1);

    // Once that sign-out has ended (here it failed and kept the session), a
    // later refusal starts another.
    signOutEnds.onError(Error(APIError::serverError()));
    Outcome<Empty> later;
    later.subscribe(api->requestEmpty(HTTPMethod::get, "v1/me"));
    ASSERT_TRUE(later.waitForEnd());
    EXPECT_EQ(logouts.load(), 2);
}

TEST_F(Handling, TheTokenReachesNoLogAndNoErrorText)
{
    const QString token = QStringLiteral("tok-SECRET-7f3a");
    storeToken(token);
    service.allow("GET", "/service/*").reply(401, R"({"description":"Token rejected"})");
    service.allow("GET", "/google/*").reply(400, R"({"errors":{"q":"Bad query"}})");
    ExpectLog refused(apiErrorSystemCategory, QStringLiteral("Status Code: 401"));
    ExpectLog bad(apiErrorSystemCategory, QStringLiteral("Status Code: 400"));
    LogCapture capture;

    Outcome<Empty> service401;
    service401.subscribe(api->requestEmpty(HTTPMethod::get, "v1/me", QJsonObject { { "q", "x" } }));
    Outcome<std::optional<QJsonValue>> gmail400;
    gmail400.subscribe(api->gmailRequest(HTTPMethod::get, "v1/users/me/messages", token, StringDictionary {}));
    ASSERT_TRUE(service401.waitForEnd());
    ASSERT_TRUE(gmail400.waitForEnd());

    EXPECT_FALSE(capture.anyContains(token));
    for (const std::optional<APIError> &error : { service401.apiError(), gmail400.apiError() }) {
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->description().contains(token));
        EXPECT_FALSE(error->displayMessage().contains(token));
    }
}
