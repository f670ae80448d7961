// Redirects to another origin: every kind of request stops at them, so the
// headers it carries (the session token, a provider's token) never reach a
// host they were not meant for.
#include "support/Outcome.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/ServiceRequestFixture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Answers each kind of API request with a redirect to a second double and checks that the request
// fails there and then, with nothing reaching that double. A table holds one row per kind, with
// the route that answers and a function that runs the call and returns its error. The last test is
// the counterpart, where a redirect within the same origin is followed.
const QString redirectSystemCategory = QStringLiteral("orvanta.system");

class Redirects : public ServiceRequestFixture {
protected:
    // The second double by another name of loopback: a different origin.
    QByteArray elsewhere(const QString &path) const
    {
        // An origin includes the host name, so localhost differs from the name the double uses
        // itself, even though both lead to this machine.
        QUrl url = other.url(path);
        url.setHost("localhost");
        return url.toEncoded();
    }

    // No route is set up on it, since its only use is to count requests that should not come.
    ServiceDouble other;
    std::shared_ptr<API> api = API::create();
};

// One kind of request: what it calls, and the request on the first double
// that answers with the redirect (after any it needs before).
struct RedirectCase {
    const char *name;
    QByteArray method;
    QString path;
    std::function<void(ServiceDouble &)> before;
    std::function<Error(const API &)> run;
};

// Turns any kind of stream into the error it ended with. A stream that ends without one yields a
// Permanent error in its place, which the caller's check for an APIError then rejects. The checks
// here are EXPECT because ASSERT cannot be used in a function that returns a value.
template<class T> Error failureOf(const Observable<T> &stream)
{
    Outcome<T> outcome;
    outcome.subscribe(stream);
    EXPECT_TRUE(outcome.waitForEnd());
    EXPECT_FALSE(outcome.completed());
    return outcome.error().value_or(Error(ErrorCategory::Permanent, "no failure"));
}

TEST_F(Redirects, NoRequestFollowsARedirectToAnotherOrigin)
{
    const RedirectCase cases[] = {
        { "service get", "GET", "/service/v1/me", {},
            [](const API &api) { return failureOf(api.request(HTTPMethod::get, "v1/me", std::nullopt)); } },
        { "service post", "POST", "/service/v1/drafts", {},
            [](const API &api) {
                return failureOf(api.request(HTTPMethod::post, "v1/drafts", QJsonObject { { "a", 1 } }));
            } },
        { "service data", "GET", "/service/v1/file", {},
            [](const API &api) { return failureOf(api.requestData(HTTPMethod::get, "v1/file", std::nullopt)); } },
        { "service file", "GET", "/service/v1/file", {},
            [](const API &api) {
                // A path the request would create if it accepted the answer; the check after the
                // call makes sure that not even an empty file is left.
                const QString target
                    = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/redirected-file";
                const Error failure = failureOf(api.requestFile("v1/file", target));
                EXPECT_FALSE(QFile::exists(target));
                return failure;
            } },
        { "form post", "POST", "/service/v1/auth/login", {},
            [](const API &api) {
                // Here the secret is in the body and not in a header, so following the redirect
                // with its body would give it away as well.
                return failureOf(api.requestPostForm("v1/auth/login", StringDictionary { { "password", "pw" } }));
            } },
        { "provider with bearer", "GET", "/google/gmail/v1/users/me/labels", {},
            [](const API &api) {
                return failureOf(api.gmailRequest(HTTPMethod::get, "v1/users/me/labels", "provider-secret", {}));
            } },
        { "outlook", "POST", "/outlook/api/v1/me/sendmail", {},
            [](const API &api) {
                return failureOf(api.office365Request(HTTPMethod::post, "v1/me/sendmail", "provider-secret",
                    QString("me@example.com"), StringDictionary { { "a", "b" } }));
            } },
        { "download", "GET", "/google/gmail/v1/a", {},
            [](const API &api) {
                return failureOf(
                    api.download(HTTPMethod::get, AccountType::google, "v1/a", "provider-secret", std::nullopt, {}));
            } },
        { "upload", "PUT", "/storage/put-here",
            [](ServiceDouble &service) {
                // An upload takes two requests: the service first hands out an address, which
                // points back to the same double, and the contents then go there by PUT. The
                // redirect answers the PUT.
                service.expect("POST", "/service/v1/uploads/url")
                    .reply(200,
                        QJsonObject {
                            { "url", service.url("/storage/put-here").toString() }, { "cloudFile", "cloud/1" } });
            },
            [](const API &api) { return failureOf(api.upload(QByteArray("contents"))); } },
    };
    // Clients commonly follow a 302 to a POST with a GET, whereas a 307 keeps the method and the
    // body. Both are tried, as each would carry different data along.
    for (const int status : { 302, 307 }) {
        for (const RedirectCase &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ' ' << status);
            // Runs again for every status, because the address route is used up by one upload.
            if (c.before)
                c.before(service);
            service.expect(c.method, c.path).reply(HttpReply::empty(status).withHeader("Location", elsewhere("/took")));
            // Lives for one pass of the loop, so every single run has to log its own error.
            ExpectLog block(redirectSystemCategory, "API Error");

            const Error failure = c.run(*api);

            ASSERT_TRUE(failure.is<APIError>()) << failure.description().toStdString();
            EXPECT_EQ(failure.as<APIError>()->kind(), APIError::Case::serverError);
            // Confirms that the redirect was really asked for; otherwise the zero below could
            // simply mean that nothing was sent.
            EXPECT_TRUE(service.verify());
            // The second double lives through all the runs, so the count has to stay at zero for
            // the whole table.
            EXPECT_EQ(other.requestCount(), 0);
        }
    }
}

// The same origin stays reachable: a redirect within the service is followed.
TEST_F(Redirects, ARedirectWithinTheSameOriginIsFollowed)
{
    // The location is a path without a host, so it resolves against the service's own address and
    // the origin stays the same.
    service.expect("GET", "/service/v1/me").reply(HttpReply::empty(302).withHeader("Location", "/service/v1/moved"));
    service.expect("GET", "/service/v1/moved").reply(200, R"({"id":"u1"})");

    Outcome<std::optional<QJsonValue>> outcome;
    outcome.subscribe(api->request(HTTPMethod::get, "v1/me", std::nullopt));
    ASSERT_TRUE(outcome.waitForEnd());

    ASSERT_TRUE(outcome.completed());
    EXPECT_EQ(outcome.values().at(0), QJsonValue(QJsonObject { { "id", "u1" } }));
    // The last request is the one to the new path, and it still carries the session token.
    EXPECT_EQ(service.requests().back().header("Authorization"), "ZQ session-secret");
    EXPECT_TRUE(service.verify());
}

} // namespace
