// A connection that closes after the whole request arrived but before any
// answer: the server may have acted on it, so only a request that changes
// nothing may go out again.
#include "support/Outcome.h"

#include "Base/Network/HttpTask.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

using Code = NetworkError::Code;

// Lets the service double take in a request and then close the connection, and counts how often
// that request arrived. Each case uses a path of its own, sends through a blocking helper and
// afterwards looks the path up in the service's record of requests. The first test compares
// methods on new and on kept connections; the second follows redirects that keep the method and
// the body. The record runs on over the cases of a test, which is why the paths are numbered.
class LostConnections : public testing::Test {
protected:
    // Sends one request and waits for its single result. A body of nullopt means that none is set,
    // which differs from an empty one. If no result came, the checks here fail and a default
    // result is returned, so the caller's own checks still run.
    HttpTaskResult run(HTTPMethod method, const QString &path, std::optional<QByteArray> body = std::nullopt)
    {
        HttpTaskRequest request;
        request.method = method;
        request.url = service.url(path);
        request.timeout = 10s;
        request.body = std::move(body);
        Outcome<HttpTaskResult> outcome;
        outcome.subscribe(HttpTask::run(request, Scheduler::main()));
        EXPECT_TRUE(outcome.waitForEnd());
        const std::vector<HttpTaskResult> values = outcome.values();
        EXPECT_EQ(values.size(), 1u);
        return values.empty() ? HttpTaskResult {} : values.front();
    }

    // Matches the path alone, in order of arrival, so repeats show up as further entries while
    // warm-up requests and other cases stay out.
    std::vector<HttpRequest> requestsTo(const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
};

TEST_F(LostConnections, OnlyAGetOrAHeadIsSentAgain)
{
    const QByteArray json = R"({"draft":"d1"})";
    const struct {
        const char *name;
        HTTPMethod method;
        std::optional<QByteArray> body;
        bool reused; // goes out on a connection an earlier answer kept open
        bool mayRepeat;
    } cases[] = {
        { "post on a new connection", HTTPMethod::post, json, false, false },
        { "post on a kept connection", HTTPMethod::post, json, true, false },
        { "patch on a kept connection", HTTPMethod::patch, json, true, false },
        { "put on a kept connection", HTTPMethod::put, json, true, false },
        { "delete without a body on a new connection", HTTPMethod::delete_, std::nullopt, false, false },
        { "delete without a body on a kept connection", HTTPMethod::delete_, std::nullopt, true, false },
        { "post without a body on a kept connection", HTTPMethod::post, std::nullopt, true, false },
        { "get on a kept connection", HTTPMethod::get, std::nullopt, true, true },
        { "head on a kept connection", HTTPMethod::head, std::nullopt, true, true },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int keptConnection = 0;
        // A first GET is answered normally so that its connection stays open for the request under
        // test. Its number is read at once, while the warm-up is still the last request on record.
        if (c.reused) {
            service.expect("GET", "/service/v1/warm").reply(200, "{}");
            ASSERT_TRUE(run(HTTPMethod::get, "/service/v1/warm").succeeded());
            keptConnection = service.requests().back().connection;
        }
        const QString path = QStringLiteral("/service/v1/lost/%1").arg(++number);
        ServiceExpectation route = service.allow(rawValue(c.method), path).reply(HttpReply::drop());

        const HttpTaskResult result = run(c.method, path, c.body);

        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, Code::NetworkConnectionLost);
        // No status may be set, as the connection closed before any head arrived.
        EXPECT_FALSE(result.status);
        const std::vector<HttpRequest> arrived = requestsTo(path);
        ASSERT_FALSE(arrived.empty());
        // A request without a body is expected to arrive with an empty one, hence the fallback.
        EXPECT_EQ(arrived.front().body, c.body.value_or(QByteArray())); // read whole before the close
        // Proves that the kept connection was really used; on a new one the case would pass
        // without testing what its name says.
        if (c.reused) {
            EXPECT_EQ(arrived.front().connection, keptConnection);
        }
        // For GET and HEAD the number is left open: a repeat is allowed but not required, and the
        // lost connection is still the final result.
        if (!c.mayRepeat) {
            EXPECT_EQ(arrived.size(), 1u);
        }
        EXPECT_TRUE(service.verify());
    }
}

// A redirect that keeps the method is an answer: the body goes to the new
// address, once; a connection lost there is not tried again either.
TEST_F(LostConnections, ARedirectKeepingTheMethodSendsTheBodyOnce)
{
    const QByteArray json = R"({"a":1})";
    const struct {
        const char *name;
        int status;
        // What the second address does once the redirected request reaches it.
        HttpReply there;
        std::optional<Code> failure;
    } cases[] = {
        { "307 answered", 307, HttpReply::json(200, QJsonObject { { "ok", true } }), std::nullopt },
        { "308 answered", 308, HttpReply::json(201, QJsonObject { { "ok", true } }), std::nullopt },
        { "307 then lost", 307, HttpReply::drop(), Code::NetworkConnectionLost },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The number is raised here and reused in the next line, so both paths of a case match:
        // /from/1 leads to /to/1. The order of the two lines matters.
        const QString from = QStringLiteral("/service/v1/from/%1").arg(++number);
        const QString to = QStringLiteral("/service/v1/to/%1").arg(number);
        // Location holds only a path, so the client has to resolve it against the address it first
        // asked.
        service.expect("POST", from).reply(HttpReply::empty(c.status).withHeader("Location", to.toUtf8()));
        service.allow("POST", to).reply(c.there);

        const HttpTaskResult result = run(HTTPMethod::post, from, json);

        if (c.failure) {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->code, *c.failure);
        } else {
            // The description is read only if there is a failure, since an answer with an error
            // status can be unsuccessful without one.
            EXPECT_TRUE(result.succeeded()) << (result.failure ? result.failure->description().toStdString() : "");
            EXPECT_EQ(result.body, R"({"ok":true})");
        }
        const std::vector<HttpRequest> arrived = requestsTo(to);
        // Only arrivals at the new address are counted; the first request carried the same body to
        // the old one. A retry after the loss would make this 2.
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived.front().body, json);
        EXPECT_TRUE(service.verify());
    }
}

} // namespace
