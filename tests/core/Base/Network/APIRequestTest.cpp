// The service client's request forms against the loopback service double:
// what goes on the wire, what comes back, on which thread, and when.
#include "support/Outcome.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/SystemLog.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// Log category in which the refusal and time-out tests expect the client's messages.
const QString apiRequestSystemCategory = QStringLiteral("orvanta.system");

// Smallest model that requestObject and requestArray can build: a type constructed from a
// QJsonObject. A missing or non-string id becomes an empty string instead of a failure, so the
// "Server Error" outcomes in the table below do not come from this constructor.
struct Named {
    explicit Named(const QJsonObject &json)
        : id(json.value(QLatin1String("id")).toString())
    {
    }
    QString id;
};

class APIRequest : public testing::Test {
protected:
    // The client member is already constructed when this runs. Its requests still reach the double
    // because the service address is looked up later than API::create().
    void SetUp() override { service.exportEnvironment(); }

    // Members are initialised in this order and destroyed in reverse: the clock and configuration
    // stand before the client exists, and the fixture lets go of the client before the double it
    // talks to goes away.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    std::shared_ptr<API> api = API::create();
};

// The outcome of one request form on one scripted body, as text: the value,
// "nil", "empty", or "!" and the error's description.
QString render(const std::optional<QJsonValue> &value)
{
    if (!value)
        return QStringLiteral("nil");
    // Only objects and arrays are expected here. A scalar would fall through to toArray(), which
    // yields an empty array, and print as "[]", the same text as a real empty array.
    if (value->isObject())
        return QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact));
}
QString render(const std::optional<QByteArray> &value)
{
    // A missing body and a present but empty one stay apart: the first prints "nil", the second an
    // empty string.
    return value ? QString::fromUtf8(*value) : QStringLiteral("nil");
}
QString render(const Empty &)
{
    return QStringLiteral("empty");
}
QString render(const Named &value)
{
    return value.id;
}
// Joins the ids in stream order, so models a and b print as "[a,b]". No models print as "[]",
// which is also how render shows an empty JSON array from request().
QString render(const std::vector<Named> &values)
{
    QStringList ids;
    for (const Named &value : values)
        ids << value.id;
    return QStringLiteral("[%1]").arg(ids.join(QLatin1Char(',')));
}

// Subscribes, blocks until the stream ends and folds the result into one comparable string. Since
// subscribing is what sends, a call on a service stream stands for one request. A render overload
// for a Qt or standard type has to be declared above this template: argument-dependent lookup does
// not search the unnamed namespace for such types.
template<class T> QString outcomeOf(const Observable<T> &stream)
{
    const BlockingResult<T> result = stream.blockingWait();
    // An error wins over the checks below, so values emitted ahead of it do not show in the text.
    if (result.error)
        return QLatin1Char('!') + result.error->description();
    if (!result.completed)
        return QStringLiteral("(no end)");
    // The request forms are held to exactly one value. None or several is reported as a count,
    // which matches no expected text, and this also guards the front() below.
    if (result.values.size() != 1)
        return QStringLiteral("(%1 values)").arg(result.values.size());
    return render(result.values.front());
}

// One scripted reply with the outcome it must give in each of the five forms.
struct BodyCase {
    const char *name;
    HttpReply reply;
    // request, requestData, requestEmpty, requestObject, requestArray
    QStringList expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// BodyCase. Without it, a failing parameter is printed as raw bytes.
void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.name;
}

// The rows show how strict each form is. request() gives nil for whatever is not an object or
// array, even the valid JSON 42, while requestData() hands over the same reply as bytes.
// requestEmpty() ignores the body. requestObject() and requestArray() fail on the wrong shape, and
// one string among the objects fails the whole array instead of being skipped.
const BodyCase bodyCases[] = {
    { "no content", HttpReply::empty(204), { "nil", "nil", "empty", "!Server Error", "!Server Error" } },
    { "object", HttpReply::jsonText(200, R"({"id":"u1"})"),
        { R"({"id":"u1"})", R"({"id":"u1"})", "empty", "u1", "!Server Error" } },
    { "array of objects", HttpReply::jsonText(200, R"([{"id":"a"},{"id":"b"}])"),
        { R"([{"id":"a"},{"id":"b"}])", R"([{"id":"a"},{"id":"b"}])", "empty", "!Server Error", "[a,b]" } },
    { "empty array", HttpReply::jsonText(200, "[]"), { "[]", "[]", "empty", "!Server Error", "[]" } },
    { "array holding a string", HttpReply::jsonText(201, R"([{"id":"a"},"b"])"),
        { R"([{"id":"a"},"b"])", R"([{"id":"a"},"b"])", "empty", "!Server Error", "!Server Error" } },
    { "text that is not json", HttpReply::raw(200, "not json", "text/plain"),
        { "nil", "not json", "empty", "!Server Error", "!Server Error" } },
    { "bare json scalar", HttpReply::jsonText(200, "42"), { "nil", "42", "empty", "!Server Error", "!Server Error" } },
};

// Takes the fixture from APIRequest and adds GetParam(). WithParamInterface is used because
// TestWithParam would bring in a second testing::Test base.
class RequestForms : public APIRequest, public testing::WithParamInterface<BodyCase> { };

} // namespace

TEST_P(RequestForms, YieldWhatTheirBodyHolds)
{
    const BodyCase &c = GetParam();
    // One reply for each of the five forms below; a further form needs this count raised and
    // another column in every row of bodyCases.
    service.expect("GET", "/service/v1/thing").reply(c.reply).times(5);
    const QString path = QStringLiteral("v1/thing");

    // A braced list is evaluated left to right, so the position of a form here is its column in
    // expected. Reordering one means reordering the other.
    const QStringList outcomes = {
        outcomeOf(api->request(HTTPMethod::get, path, std::nullopt)),
        outcomeOf(api->requestData(HTTPMethod::get, path, std::nullopt)),
        outcomeOf(api->requestEmpty(HTTPMethod::get, path)),
        outcomeOf(api->requestObject<Named>(HTTPMethod::get, path)),
        outcomeOf(api->requestArray<Named>(HTTPMethod::get, path)),
    };
    EXPECT_EQ(outcomes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, RequestForms, testing::ValuesIn(bodyCases));

namespace {

// One call of requestEmpty() and the request it must put on the wire.
struct EncodingCase {
    const char *name;
    HTTPMethod method;
    QString path;
    // nullopt means that the call passes no parameters at all.
    std::optional<QJsonObject> parameters;
    QString expectedTarget; // as sent, path and query
    QByteArray expectedBody; // compact JSON, or empty for none
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Covers each kind of value the query encoder meets, with keys deliberately out of order. As a
// query, true becomes flag=1, the array repeats ids[] for x and y, and the nested object becomes
// range[from]=1, with the brackets percent-encoded. It must stay above encodingCases, which copies
// it during static initialisation.
const QJsonObject mixed { { "q", "a b&c=d" }, { "limit", 50 }, { "ratio", 0.5 }, { "flag", true },
    { "ids", QJsonArray { "x", "y" } }, { "range", QJsonObject { { "from", 1 } } } };

// GET moves parameters into the query, where a space becomes %20 and not "+", and joins them with
// "&" to a query the path already has. The other methods shown, DELETE included, send them as JSON
// and leave the target alone.
const EncodingCase encodingCases[] = {
    { "get without parameters", HTTPMethod::get, "v1/me", std::nullopt, "/service/v1/me", "" },
    { "get puts parameters into the query, sorted and encoded", HTTPMethod::get, "v1/search", mixed,
        "/service/v1/search?flag=1&ids%5B%5D=x&ids%5B%5D=y&limit=50&q=a%20b%26c%3Dd&range%5Bfrom%5D=1&ratio=0.5", "" },
    { "get keeps a query already in the path", HTTPMethod::get, "v1/auth/login?deviceType=mac",
        QJsonObject { { "next", "/x" } }, "/service/v1/auth/login?deviceType=mac&next=%2Fx", "" },
    { "post puts parameters into a json body", HTTPMethod::post, "v1/logs", QJsonObject { { "message", "hi" } },
        "/service/v1/logs", R"({"message":"hi"})" },
    { "delete with parameters sends them as json", HTTPMethod::delete_, "v1/me/devices/d1",
        QJsonObject { { "force", true } }, "/service/v1/me/devices/d1", R"({"force":true})" },
    { "patch without parameters sends no body", HTTPMethod::patch, "v1/me", std::nullopt, "/service/v1/me", "" },
};

class ParameterEncoding : public APIRequest, public testing::WithParamInterface<EncodingCase> { };

} // namespace

TEST_P(ParameterEncoding, FollowsTheMethod)
{
    const EncodingCase &c = GetParam();
    // The wildcard accepts whatever path is sent under the service base, so a wrongly encoded
    // target shows up as a readable difference in the comparison below.
    service.allow(rawValue(c.method), QStringLiteral("/service/*")).reply(204);

    EXPECT_EQ(outcomeOf(api->requestEmpty(c.method, c.path, c.parameters)), QStringLiteral("empty"));

    // Has to be fatal: front() on an empty list is undefined.
    ASSERT_EQ(service.requestCount(), 1);
    const HttpRequest sent = service.requests().front();
    EXPECT_EQ(sent.method, rawValue(c.method));
    EXPECT_EQ(QString::fromLatin1(sent.target), c.expectedTarget);
    EXPECT_EQ(sent.body, c.expectedBody);
    // An empty expectedBody also stands for no content type, so a request without a body must not
    // claim to carry JSON.
    EXPECT_EQ(sent.header("Content-Type"), c.expectedBody.isEmpty() ? QByteArray() : QByteArray("application/json"));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
}

INSTANTIATE_TEST_SUITE_P(Methods, ParameterEncoding, testing::ValuesIn(encodingCases));

TEST_F(APIRequest, FormPostSendsAnEncodedFormAndNoSessionHeader)
{
    service.expect("POST", "/service/v1/auth/reset").reply(200, R"({"ok":true})");

    // The "+" in the address is the telling character. Form decoding reads a bare "+" as a space,
    // so it has to travel as %2B, while the real space in the note travels as %20.
    const StringDictionary form { { "email", "ann+1@example.com" }, { "note", "a b" } };
    EXPECT_EQ(outcomeOf(api->requestPostForm(QStringLiteral("v1/auth/reset"), form)), QStringLiteral(R"({"ok":true})"));

    const HttpRequest sent = service.requests().front();
    EXPECT_EQ(sent.body, QByteArray("email=ann%2B1%40example.com&note=a%20b"));
    // Compares the start only, which leaves room for a parameter such as a charset after the media
    // type.
    EXPECT_TRUE(sent.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
}

TEST_F(APIRequest, CarriesTheSessionTokenOnlyWhileOneIsStored)
{
    // These are allowances without a count because each route is hit three times, once for each
    // session state below.
    service.allow("GET", "/service/v1/me").reply(200, R"({"id":"u1"})");
    service.allow("POST", "/service/v1/files").reply(200, "{}");
    service.allow("PATCH", "/service/v1/me").reply(204);
    service.allow("POST", "/service/v1/auth/reset").reply(204);
    // A request form, the call that sends it and blocks for its outcome, and whether it is meant
    // to carry the token.
    struct Form {
        const char *name;
        std::function<QString()> send;
        bool carriesToken;
    };
    const Form forms[] = {
        { "request", [&] { return outcomeOf(api->request(HTTPMethod::get, "v1/me", std::nullopt)); }, true },
        { "requestData",
            [&] {
                return outcomeOf(api->requestData(HTTPMethod::post, "v1/files", QJsonObject { { "a", 1 } }));
            },
            true },
        { "requestEmpty", [&] { return outcomeOf(api->requestEmpty(HTTPMethod::patch, "v1/me")); }, true },
        { "requestPostForm",
            [&] {
                // The form post goes out without the header even while a token is stored, unlike
                // the other three forms.
                return outcomeOf(api->requestPostForm("v1/auth/reset", StringDictionary { { "email", "a@b.c" } }));
            },
            false },
    };
    // The token is written straight to the store, so the client, created before any of this, has
    // to find it there by itself.
    KeyValueStore &keyValues = KeyValueStore::sharedInstance();
    const QString key(SessionToken::keychainKey);
    // Signed out, signed in, then signed out again: the token is read anew
    // for every request.
    const std::optional<QString> sessions[] = { std::nullopt, QStringLiteral("tok-123"), std::nullopt };
    for (const std::optional<QString> &token : sessions) {
        if (token)
            ASSERT_TRUE(keyValues.saveKeychain(key, *token));
        else
            keyValues.removeKeychain(key);
        for (const Form &form : forms) {
            SCOPED_TRACE(std::string(form.name) + (token ? " with a token" : " without a token"));
            // The double's record grows across all rounds. Comparing with the count before the
            // call proves that this form sent exactly one request, which makes back() the right
            // one to inspect.
            const int before = service.requestCount();
            // The successful outcomes differ from form to form, so this rules out errors without
            // comparing the value.
            EXPECT_FALSE(form.send().startsWith(QLatin1Char('!')));
            ASSERT_EQ(service.requestCount(), before + 1);
            const HttpRequest sent = service.requests().back();
            if (token && form.carriesToken)
                EXPECT_EQ(sent.header("Authorization"), QByteArray("ZQ tok-123"));
            else
                EXPECT_FALSE(sent.hasHeader("Authorization"));
        }
    }
}

TEST_F(APIRequest, IdentifiersBecomeSinglePathSegments)
{
    // The percent sign is escaped too, so "%f" becomes "%25f" and cannot be taken for an escape
    // already present. Letters, digits, "-", "_", "." and "~" pass unchanged, as the next line
    // shows.
    EXPECT_EQ(API::pathSegment(QStringLiteral("a/b c?d#e%f")), QStringLiteral("a%2Fb%20c%3Fd%23e%25f"));
    EXPECT_EQ(API::pathSegment(QStringLiteral("plain-id_1.2~3")), QStringLiteral("plain-id_1.2~3"));

    // Expects the segment just as pathSegment() wrote it. Were the client to encode the path a
    // second time, %2F would turn into %252F and this would not match.
    service.expect("GET", "/service/v1/drafts/a%2Fb%3Fc").reply(204);
    const QString path = QStringLiteral("v1/drafts/") + API::pathSegment(QStringLiteral("a/b?c"));
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, path)), QStringLiteral("empty"));
    // The question mark arrived as %3F, inside the segment, so it did not start a query.
    EXPECT_TRUE(service.requests().front().query.isEmpty());
}

TEST_F(APIRequest, AnEmptyPathIsRefusedWithoutSending)
{
    // The bare base is no endpoint: a request for it is a caller's slip.
    const QString folder = QDir::tempPath() + QStringLiteral("/orvanta-empty-path-answer");
    // The outcome is a function so that the request runs inside the loop, once the log expectation
    // for its case is in place.
    struct Case {
        const char *name;
        std::function<QString()> outcome;
    };
    const Case cases[] = {
        { "request", [&] { return outcomeOf(api->request(HTTPMethod::get, QString(), std::nullopt)); } },
        { "requestEmpty", [&] { return outcomeOf(api->requestEmpty(HTTPMethod::post, QString())); } },
        { "requestData", [&] { return outcomeOf(api->requestData(HTTPMethod::get, QString(), std::nullopt)); } },
        { "requestObject",
            [&] { return outcomeOf(api->requestObject<Named>(HTTPMethod::patch, QString(), QJsonObject {})); } },
        { "requestFile", [&] { return outcomeOf(api->requestFile(QString(), folder)); } },
        { "requestPostForm", [&] { return outcomeOf(api->requestPostForm(QString(), StringDictionary {})); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLog refused(apiRequestSystemCategory, QStringLiteral("no path"));
        // The refusal arrives as an error of the stream, with the same text whichever form or
        // method was used.
        EXPECT_EQ(c.outcome(), QStringLiteral("!edgecase: a service request needs a path"));
    }
    // Taken after the loop, so it covers all six cases together.
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(APIRequest, APathWithADotSegmentIsRefusedWithoutSending)
{
    // An identifier ".." would otherwise climb to another resource.
    for (const QString &path : { QStringLiteral("v1/groups/.."), QStringLiteral("v1/groups/%2E%2E/share"),
             QStringLiteral("v1/./groups"), "v1/groups/" + API::pathSegment(QStringLiteral(".")) }) {
        // The four paths cover a plain "..", its percent-encoded spelling, a "." in mid-path and a
        // "." that went through pathSegment(). The last matters because pathSegment() leaves dots
        // as they are, so the refusal has to come from the request itself.
        SCOPED_TRACE(path.toStdString());
        ExpectLog refused(apiRequestSystemCategory, QStringLiteral("dot segment"));
        EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::delete_, path)),
            QStringLiteral("!edgecase: a service request path cannot hold \".\" or \"..\""));
    }
    // Only a whole segment equal to "." or ".." is refused. Three dots, or dots within a longer
    // name, are ordinary identifiers.
    service.expect("GET", "/service/v1/groups/...").reply(204);
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, "v1/groups/" + API::pathSegment("..."))), "empty");
    // The query is not part of this path, and the ".." it holds does not trigger the refusal.
    service.expect("GET", "/service/v1/groups/a..b").reply(204);
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/groups/a..b?from=.."))), "empty");
    // Both requests are the permitted ones, so the four refused paths sent nothing.
    EXPECT_EQ(service.requestCount(), 2);
}

TEST_F(APIRequest, NothingIsSentUntilSubscribedAndEverySubscriptionSendsAgain)
{
    service.expect("GET", "/service/v1/once").reply(204);
    service.expect("GET", "/service/v1/twice").reply(204).times(2);

    // Built but not subscribed. No reply is scripted for it, and its path must be missing from the
    // list compared at the end.
    const Observable<Empty> never = api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/never"));
    // A single stream waited on twice: the second wait must cause a new request, not replay the
    // first answer.
    const Observable<Empty> twice = api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/twice"));
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/once"))), QStringLiteral("empty"));
    EXPECT_EQ(outcomeOf(twice), QStringLiteral("empty"));
    EXPECT_EQ(outcomeOf(twice), QStringLiteral("empty"));

    QStringList paths;
    for (const HttpRequest &request : service.requests())
        paths << request.path;
    // Order can be compared because outcomeOf() blocks, so one request has finished before the
    // next starts.
    EXPECT_EQ(paths, QStringList({ "/service/v1/once", "/service/v1/twice", "/service/v1/twice" }));
}

TEST_F(APIRequest, DeliversOnTheQueueTheCallerNames)
{
    service.allow("GET", "/service/v1/me").reply(200, R"({"id":"u1"})");
    QThread *const mainThread = QCoreApplication::instance()->thread();

    // Keeps the queue that subscribes apart from the queue that receives. With no subscribeFrom,
    // the test's own thread subscribes.
    struct Case {
        const char *name;
        Scheduler queue;
        QThread *expected;
        std::optional<Queue> subscribeFrom;
    };
    // In every row but the first the two differ, so a client that simply delivered where it was
    // subscribed would fail.
    const Case cases[] = {
        { "main, subscribed on main", Scheduler::main(), mainThread, std::nullopt },
        { "sync queue, subscribed on main", Scheduler::serial(Queue::Sync), Queue(Queue::Sync).queue().thread(),
            std::nullopt },
        { "main, subscribed on a queue", Scheduler::main(), mainThread, Queue::Commit },
        { "analytics queue, subscribed on another", Scheduler::serial(Queue::Analytics),
            Queue(Queue::Analytics).queue().thread(), Queue::History },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome<std::optional<QJsonValue>> outcome;
        const auto stream = api->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt, c.queue);
        // The block captures the loop's locals by reference, so they must outlive it. That is why
        // the queue is drained further down before the iteration ends.
        if (c.subscribeFrom)
            c.subscribeFrom->queue().async([&] { outcome.subscribe(stream); });
        else
            outcome.subscribe(stream);
        ASSERT_TRUE(outcome.waitForEnd());
        if (c.subscribeFrom) { // the subscribing block may still be returning
            ASSERT_TRUE(drain(*c.subscribeFrom));
        }
        EXPECT_TRUE(outcome.completed());
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_EQ(outcome.thread(), c.expected);
    }
}

TEST_F(APIRequest, DisposingBeforeTheAnswerAbortsTheRequest)
{
    // Held, so the answer stays back until release() and the request is certain to be in flight
    // when it is disposed.
    ServiceExpectation slow = service.expect("GET", "/service/v1/slow").held();

    Outcome<Empty> outcome;
    outcome.subscribe(
        api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/slow"), std::nullopt, Scheduler::serial(Queue::Sync)));
    // Without this wait, disposing could come before the request has reached the service, and
    // there would be nothing for the service to see abandoned.
    ASSERT_TRUE(service.waitForRequests(1));

    outcome.dispose();
    // The service learns of the abort on its own time, hence a wait and not an immediate check.
    EXPECT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    slow.release();
    clock.advance(60.0); // a time-out, had the request survived, would have fired by now
    // Deliveries were directed to Sync. Draining it lets a late one run first, so the two checks
    // below cannot pass merely by looking too early.
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_FALSE(outcome.ended());
    EXPECT_TRUE(outcome.values().empty());
}

TEST_F(APIRequest, TimesOutAfterItsSettingOnTheTimeSource)
{
    // A client paired with the time-out it must apply: 35 seconds when none is given, otherwise
    // the one passed to create().
    struct Case {
        const char *name;
        std::shared_ptr<API> client;
        Duration setting;
    };
    const Case cases[] = {
        { "default", API::create(), 35s },
        { "short", API::create(2s), 2s },
    };
    service.allow("GET", "/service/v1/slow").held();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLog logged(apiRequestSystemCategory, QStringLiteral("Status Code: -1001"));
        const int before = service.requestCount();
        Outcome<Empty> outcome;
        outcome.subscribe(c.client->requestEmpty(HTTPMethod::get, QStringLiteral("v1/slow")));
        // The clock may move only once the request is out; advanced earlier, the time would pass
        // before the time-out had been set.
        ASSERT_TRUE(service.waitForRequests(before + 1));

        // A moment before the setting the request's time-out still waits,
        // due exactly then.
        clock.advance(c.setting - 1ms);
        EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(1ms));
        EXPECT_FALSE(outcome.ended());

        // Completes the setting exactly: for the short client 1.999 s have passed and this makes 2
        // s. As the time is virtual, the 35 s case does not take that long to run.
        clock.advance(1ms);
        ASSERT_TRUE(outcome.waitForEnd());
        // Guards the dereference below, since the error might not be an APIError.
        ASSERT_TRUE(outcome.apiError());
        // A time-out is reported as being offline, so the user sees the connection message and
        // callers see a retryable error.
        EXPECT_EQ(*outcome.apiError(), APIError::offline());
        EXPECT_EQ(outcome.error()->category(), ErrorCategory::Retryable);
        EXPECT_EQ(outcome.apiError()->displayMessage(),
            QStringLiteral("No internet! Please check your connection and try again!"));
    }
}

TEST_F(APIRequest, StagingSwitchMovesTheNextAddressBuilt)
{
    // The double serves two separate bases, so the same relative path shows which one a request
    // was built on.
    service.expect("GET", "/service/v1/me").reply(204);
    service.expect("GET", "/staging-service/v1/me").reply(204);
    const QString production = service.baseUrl(ServiceDouble::Base::Service).toString();
    const QString staging = service.baseUrl(ServiceDouble::Base::StagingService).toString();

    EXPECT_EQ(API::loginUrl(), production + QStringLiteral("v1/auth/login"));
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/me"))), QStringLiteral("empty"));

    // A global that is consulted whenever an address is built: the existing client follows it
    // without being created again.
    IsStagingMode = true;
    EXPECT_EQ(API::loginUrl(), staging + QStringLiteral("v1/auth/login"));
    EXPECT_EQ(API::addAccountUrl(), staging + QStringLiteral("v1/me/accounts/login"));
    EXPECT_EQ(outcomeOf(api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/me"))), QStringLiteral("empty"));
    // Being global, the flag would otherwise stay set for tests that run later in the process.
    IsStagingMode = false;
    // Building an address from an empty path gives the bare base, although sending a request for
    // one is refused.
    EXPECT_EQ(API::url(QString()), production);
}

TEST(APIAddresses, AppendThePathToTheConfiguredBase)
{
    ServiceDouble service;
    // These tests do not use the APIRequest fixture, so the double's addresses are exported by
    // hand before any are built.
    service.exportEnvironment();
    const auto base = [&](ServiceDouble::Base which) { return service.baseUrl(which).toString(); };

    struct Case {
        QString actual;
        QString expected;
    };
    // Each builder is checked against its own base, so two of them sharing one by mistake would
    // show. The first row also confirms that a query in the path is kept as given.
    const Case cases[] = {
        { API::url(QStringLiteral("v1/auth/login?deviceType=mac")),
            base(ServiceDouble::Base::Service) + QStringLiteral("v1/auth/login?deviceType=mac") },
        { API::loginOAuthCallbackUrl(),
            base(ServiceDouble::Base::Service) + QStringLiteral("v1/me/accounts/oauth2callback") },
        { API::salesforceOauthCallbackUrl(),
            base(ServiceDouble::Base::Service) + QStringLiteral("v1/salesforce/oauth2callback") },
        { API::appsUrl(QStringLiteral("integrations")),
            base(ServiceDouble::Base::AppsWeb) + QStringLiteral("integrations") },
        { API::gmailUrl(QStringLiteral("v1/users/me/labels")),
            base(ServiceDouble::Base::Gmail) + QStringLiteral("v1/users/me/labels") },
        { API::office365Url(QStringLiteral("v2.0/me/messages")),
            base(ServiceDouble::Base::Outlook) + QStringLiteral("v2.0/me/messages") },
        { API::googleCalendarUrl(QStringLiteral("v3/calendars")),
            base(ServiceDouble::Base::GoogleCalendar) + QStringLiteral("v3/calendars") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(APIAddresses, SettingsApplyUnlessTheEnvironmentOverridesThem)
{
    // Variables exported by an earlier test in the same process would hide the built-in addresses,
    // so they are cleared first.
    qunsetenv("ORVANTA_SERVICE_URL");
    qunsetenv("ORVANTA_GMAIL_URL");
    const QString builtIn = API::url(QStringLiteral("v1/me"));
    EXPECT_TRUE(builtIn.startsWith(QStringLiteral("https://")));
    // The .invalid top-level domain is reserved and does not resolve, so a build with no service
    // configured cannot reach a real host by accident.
    EXPECT_TRUE(QUrl(builtIn).host().endsWith(QStringLiteral(".invalid")));
    EXPECT_EQ(API::gmailUrl(QStringLiteral("v1/x")), QStringLiteral("https://www.googleapis.com/gmail/v1/x"));

    // The value has no trailing slash, yet "/api" must become "/api/v1/me": the missing separator
    // is added. It also takes effect on the next address built, with no restart.
    QSettings().setValue(QStringLiteral("Network/serviceUrl"), QStringLiteral("https://configured.example/api"));
    EXPECT_EQ(API::url(QStringLiteral("v1/me")), QStringLiteral("https://configured.example/api/v1/me"));

    // The setting is still stored, so this shows that the environment wins over it. This base does
    // end in a slash, and the result must not contain two.
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/env/");
    EXPECT_EQ(API::url(QStringLiteral("v1/me")), QStringLiteral("http://127.0.0.1:9/env/v1/me"));
    qunsetenv("ORVANTA_SERVICE_URL");
}
