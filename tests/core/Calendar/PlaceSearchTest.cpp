// Place search over the geocoder base of the service double: the request as
// sent, the places read from the answer, and the answers that fail it.
#include "support/LogCapture.h"
#include "support/ServiceRequestFixture.h"

#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/PlaceSearch.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class PlaceSearchTest : public ServiceRequestFixture {
protected:
    // Runs one search and blocks until it ends or eventDeadline has passed, so tests must check
    // completed or error before they rely on the values.
    BlockingResult<std::optional<PlaceSearchResponse>> searchPlaces(const QString &query)
    {
        return GeocoderPlaceSearch(Scheduler::serial(Queue::Sync)).search(query).blockingWait(eventDeadline);
    }
};

} // namespace

TEST_F(PlaceSearchTest, SendsTheQueryAndReadsThePlaces)
{
    HttpRequest seen;
    // The handler keeps a copy of the request for the checks after the search. It writes to a
    // local of this test by reference, so the request has to arrive while the test is still
    // running.
    service.expect("GET", "/geocoder/search*").handle([&seen](const HttpRequest &request) {
        seen = request;
        // Coordinates may be strings or numbers. Three of the five entries are dropped without
        // failing the rest: a latitude that is no number, one of 95 degrees, beyond the pole, and
        // an entry that is not an object.
        return HttpReply::jsonText(200, R"([
            {"name": "Harbour Hall", "display_name": "Harbour Hall, 2 Quay Street, Porthaven", "lat": "50.1", "lon": "-5.25"},
            {"display_name": "Quay Café, Porthaven", "lat": 50.2, "lon": -5.3},
            {"name": "Nowhere", "display_name": "Nowhere", "lat": "north", "lon": "0"},
            {"name": "Off the map", "lat": "95", "lon": "0"},
            7
        ])");
    });
    // Unless encoded, the ampersand would split the query, the plus could be read as a space and
    // the hash would end the URL.
    const auto result = searchPlaces("Café & Bar + 2/3 #1");
    ASSERT_TRUE(result.completed);
    ASSERT_EQ(result.values.size(), 1u);
    ASSERT_TRUE(result.values[0]);
    const std::vector<Place> &places = result.values[0]->places;
    // The second entry has no name, so the part of its display name before the first comma, "Quay
    // Café", serves as one.
    EXPECT_EQ(places,
        (std::vector<Place> { { "Harbour Hall", "Harbour Hall, 2 Quay Street, Porthaven", 50.1, -5.25 },
            { "Quay Café", "Quay Café, Porthaven", 50.2, -5.3 } }));

    EXPECT_EQ(seen.path, "/geocoder/search");
    EXPECT_EQ(seen.queryItem("q"), "Café & Bar + 2/3 #1");
    EXPECT_EQ(seen.queryItem("format"), "json");
    EXPECT_EQ(seen.queryItem("limit"), "10");
    // No further item goes to the geocoder beside these three, and no credentials with them.
    EXPECT_EQ(seen.query.size(), 3);
    EXPECT_FALSE(seen.hasHeader("Authorization"));
}

TEST_F(PlaceSearchTest, EmptyAnswerIsNoResponse)
{
    service.expect("GET", "/geocoder/search*").reply(200, "[]");
    const auto result = searchPlaces("nothing at all");
    ASSERT_TRUE(result.completed);
    // Finding nothing is a success: the search completes with one value, and that value is empty
    // rather than a response with no places.
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(result.values[0], std::nullopt);
}

TEST_F(PlaceSearchTest, AtMostTheLimitOfPlaces)
{
    // The answer holds 40 places although the request asks for 10, so the limit has to be applied
    // on this side as well.
    QJsonArray many;
    for (int i = 0; i < 40; ++i)
        many.append(QJsonObject { { "name", QString("Place %1").arg(i) }, { "lat", "1" }, { "lon", "2" } });
    service.expect("GET", "/geocoder/search*").reply(200, many);
    const auto result = searchPlaces("places");
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(result.values.at(0)->places.size(), std::size_t(GeocoderPlaceSearch::limit));
    // The first ten are kept in the order of the answer, "Place 0" to "Place 9".
    EXPECT_EQ(result.values.at(0)->places.back().name, "Place 9");
}

TEST_F(PlaceSearchTest, FailedAnswersFailTheSearch)
{
    // A bad status keeps its number in an error of its own type, while the other cases arrive as a
    // NetworkError. The oversized answer is an empty list padded with spaces, two bytes over the
    // limit: valid JSON, so it is refused for its size and not for its content.
    struct Case {
        const char *name;
        HttpReply reply;
        const char *logged;
        std::function<bool(const Error &)> expected;
    } cases[] = {
        { "status", HttpReply::jsonText(503, R"({"error":"busy"})"), "answered with status 503",
            [](const Error &e) { return e.as<HTTPStatusError>() && e.as<HTTPStatusError>()->status == 503; } },
        { "object", HttpReply::jsonText(200, R"({"places":[]})"), "not a list of places",
            [](const Error &e) {
                return e.as<NetworkError>() && e.as<NetworkError>()->code == NetworkError::Code::BadServerResponse;
            } },
        { "over a megabyte",
            HttpReply::raw(200, "[" + QByteArray(GeocoderPlaceSearch::maxAnswerBytes, ' ') + "]", "application/json"),
            "The place search failed",
            [](const Error &e) {
                return e.as<NetworkError>() && e.as<NetworkError>()->code == NetworkError::Code::ResponseTooLarge;
            } },
        { "cut off", HttpReply::headersThenDrop(200, 1024, "[{"), "The place search failed",
            [](const Error &e) { return e.is<NetworkError>(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the search text, so each pass expects its own address: "cut
        // off" is sent as cut%20off. The pattern spells out the full query and so fixes the order
        // q, format, limit.
        service
            .expect("GET",
                "/geocoder/search?q=" + QString::fromLatin1(QUrl::toPercentEncoding(c.name)) + "&format=json&limit=10")
            .reply(c.reply);
        // Made before the search, and ended with the pass, so one case's log line cannot satisfy
        // the next.
        const ExpectLog logged("orvanta.system", c.logged);
        const auto result = searchPlaces(c.name);
        ASSERT_TRUE(result.error) << result.values.size();
        EXPECT_TRUE(c.expected(*result.error)) << result.error->description().toStdString();
        // A failed search gives its error alone, with no value ahead of it that a caller could
        // take for an answer.
        EXPECT_TRUE(result.values.empty());
    }
}
