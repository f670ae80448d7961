// Which requests a scripted route of the service double takes.
#include "support/ServiceRoute.h"
#include "support/HttpRequestParser.h"

#include <gtest/gtest.h>

using namespace orvanta::test;

namespace {

// Builds the request by running real request text through the parser, so routes are tested against
// targets as they come off the wire, with their escapes. There are no headers and no body, so a
// single parse() must complete. EXPECT is used because ASSERT cannot be used in a function that
// returns a value.
HttpRequest request(const QByteArray &method, const QByteArray &target)
{
    HttpRequestParser parser;
    QByteArray input = method + ' ' + target + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(parser.parse(input), HttpRequestParser::Status::Complete) << target.toStdString();
    return parser.takeRequest();
}

} // namespace

TEST(ServiceRoute, MatchesByMethodPathAndOptionalQuery)
{
    struct Case {
        QByteArray routeMethod;
        const char *pattern;
        QByteArray method;
        QByteArray target;
        bool matches;
    };
    // A pattern without a query accepts any query; one with a query needs the same parameters, in
    // any order, and no more: "to=h1" does not take "to=h1&team=t". A final "*" also matches an
    // empty segment, so "drafts/" fits but "drafts" does not. Escapes compare by meaning, %2f like
    // %2F, yet an escaped slash never equals a real one. Methods are case-sensitive.
    const Case cases[] = {
        { "GET", "/service/v1/me", "GET", "/service/v1/me", true },
        { "GET", "/service/v1/me", "GET", "/service/v1/me?any=thing", true },
        { "POST", "/service/v1/me", "GET", "/service/v1/me", false },
        { "GET", "/service/v1/me", "get", "/service/v1/me", false },
        { "GET", "/service/v1/me", "GET", "/service/v1/me/", false },
        { "GET", "/service/v1/me", "GET", "/staging-service/v1/me", false },
        { "GET", "/service/v1/drafts/*", "GET", "/service/v1/drafts/d1", true },
        { "GET", "/service/v1/drafts/*", "GET", "/service/v1/drafts/", true },
        { "GET", "/service/v1/drafts/*", "GET", "/service/v1/drafts", false },
        // Identifiers are single encoded segments: "a/b" is not a path of two.
        { "GET", "/service/v1/drafts/a%2Fb", "GET", "/service/v1/drafts/a%2fb", true },
        { "GET", "/service/v1/drafts/a%2Fb", "GET", "/service/v1/drafts/a/b", false },
        { "GET", "/service/v1/drafts/a b", "GET", "/service/v1/drafts/a%20b", true },
        { "GET", "/service/v1/contacts/\u00e9", "GET", "/service/v1/contacts/%C3%A9", true },
        { "GET", "/service/v1/~x", "GET", "/service/v1/%7Ex", true },
        { "GET", "/service/v3/history?to=h1", "GET", "/service/v3/history?to=h1", true },
        { "GET", "/service/v3/history?to=h1", "GET", "/service/v3/history", false },
        { "GET", "/service/v3/history?to=h1", "GET", "/service/v3/history?to=h2", false },
        { "GET", "/service/v3/history?to=h1", "GET", "/service/v3/history?to=h1&team=t", false },
        { "GET", "/service/v1/drafts?from=2024-01-01T00:00:00.000Z&team=t", "GET",
            "/service/v1/drafts?team=t&from=2024-01-01T00%3A00%3A00.000Z", true },
        { "GET", "/service/v1/search?q=a b", "GET", "/service/v1/search?q=a%20b", true },
        { "POST", "/outlook/api/beta/$batch", "POST", "/outlook/api/beta/$batch", true },
    };
    for (const Case &c : cases) {
        const ServiceRoute route(c.routeMethod, QString::fromUtf8(c.pattern), true);
        // The message spells out route and request, because all cases share this one line and a
        // failure would not otherwise show which one it was.
        EXPECT_EQ(route.matches(request(c.method, c.target)), c.matches)
            << c.routeMethod.toStdString() << ' ' << c.pattern << " against " << c.method.toStdString() << ' '
            << c.target.toStdString();
    }
}
