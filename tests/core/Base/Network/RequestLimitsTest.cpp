// The bounds every request of the service client carries by default: the
// answer cap, the deadline of service and provider requests, and the minimum
// rate of downloads.
#include "support/Outcome.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/ServiceRequestFixture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// Checks the limits that end a request even though the server keeps answering: the size of an
// answer, a deadline for service requests and a minimum rate for downloads. The double sends
// answers piece by piece while the test moves the virtual clock, so minutes pass without real
// waiting. Each piece is sent before the clock advances, and the time at which a request ends is
// compared with the limit that applies to it.
const QString requestLimitsSystemCategory = QStringLiteral("orvanta.system");

class RequestLimits : public ServiceRequestFixture { };

TEST_F(RequestLimits, AServiceAnswerOverSixtyFourMegabytesIsRefusedOnItsHead)
{
    const std::shared_ptr<API> api = API::create();
    ServiceExpectation route = service.expect("GET", "/service/v1/huge");
    // The head announces 67,108,865 bytes, one more than 64 MB, and no body is sent, so the
    // refusal can rest only on the announced length.
    route.reply(HttpReply::streamed(200, 64 * 1024 * 1024 + 1));
    ExpectLog block(requestLimitsSystemCategory, "larger than allowed");
    LogCapture logs;

    Outcome<std::optional<QJsonValue>> outcome;
    // The query carries a secret of its own, so that the log checks below cover the address as
    // well as the session token.
    outcome.subscribe(api->request(HTTPMethod::get, "v1/huge?token=query-secret", std::nullopt));
    ASSERT_TRUE(outcome.waitForEnd());

    ASSERT_TRUE(outcome.apiError());
    EXPECT_EQ(outcome.apiError()->kind(), APIError::Case::serverError);
    EXPECT_FALSE(logs.anyContains("query-secret"));
    EXPECT_FALSE(logs.anyContains("session-secret"));
    // The double still holds its answer open after the client has given up, so it is ended here
    // before the routes are verified.
    route.finish();
    EXPECT_TRUE(service.verify());
}

// A trickle that never leaves the idle time-out idle: the deadline ends a
// request, the minimum rate a download, each on the process clock.
TEST_F(RequestLimits, TricklesEndAtTheDeadlineOrBelowTheMinimumRate)
{
    // With a piece every 20 s, 300 bytes make 900 a minute, below 1024, and the download fails at
    // 60 s. Pieces of 400 make 1200 a minute and pass, and nine of them take 180 s, beyond the 120
    // s at which the service request ends.
    const struct {
        const char *name;
        bool download;
        int pieceSize; // one piece every 20 s
        int pieces;
        std::optional<Duration> failsAfter; // none: completes
    } cases[] = {
        { "a service request", false, 10, 8, 120s },
        { "a download slower than 1 KB a minute", true, 300, 8, 60s },
        { "a download of 1 KB a minute runs past the deadline", true, 400, 9, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Idle for longer than any step here, whatever the machine's pace.
        const std::shared_ptr<API> api = API::create(200s);
        const QString path = c.download ? "/google/gmail/v1/a" : "/service/v1/slow";
        ServiceExpectation route = service.expect("GET", path);
        route.reply(HttpReply::streamed(200));
        const int before = service.requestCount();
        std::optional<ExpectLog> block;
        // The time-out message is expected only where the case fails; the completing case sets up
        // no expectation.
        if (c.failsAfter)
            block.emplace(requestLimitsSystemCategory, "The request timed out.");
        const Instant start = clock.now();

        Outcome<std::optional<QJsonValue>> request;
        Outcome<APIDownload> download;
        if (c.download)
            download.subscribe(api->download(HTTPMethod::get, AccountType::google, "v1/a", "t", std::nullopt, {}));
        else
            request.subscribe(api->request(HTTPMethod::get, "v1/slow", std::nullopt));
        const auto ended = [&] { return c.download ? download.ended() : request.ended(); };
        ASSERT_TRUE(service.waitForRequests(before + 1));

        // Base64 of zero bytes inside the answer Gmail sends.
        QByteArray answer = c.download ? QByteArray(R"({"data":")") : QByteArray(R"({"x":")");
        route.send(answer);
        // The failing cases have more pieces than they need, and the loop stops as soon as the
        // request has ended.
        for (int i = 0; i < c.pieces && !ended(); ++i) {
            const QByteArray piece(c.pieceSize, 'A');
            answer += piece;
            route.send(piece);
            if (c.download) {
                // Waits until the client has counted the piece, since the bytes travel in real
                // time and could otherwise fall into a later virtual minute. After the first piece
                // of 400 the total is 409, with the 9 bytes of the opening.
                ASSERT_TRUE(waitFor([&] {
                    const std::vector<APIDownload> events = download.values();
                    return !events.empty() && events.back().totalCompleted() == double(answer.size());
                }));
            }
            clock.advance(20s);
        }
        if (!c.failsAfter) {
            // Only the completing case gets the closing quote and brace that make the answer valid
            // JSON.
            route.send(R"("})");
            route.finish();
        }
        ASSERT_TRUE(c.download ? download.waitForEnd() : request.waitForEnd());

        const std::optional<APIError> error = c.download ? download.apiError() : request.apiError();
        if (c.failsAfter) {
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, APIError::offline(APIError::OfflineReason::timedOut));
            EXPECT_EQ(clock.now() - start, *c.failsAfter);
        } else {
            ASSERT_FALSE(error);
            ASSERT_FALSE(download.values().empty());
            // Four Base64 characters stand for three bytes and A stands for six zero bits, so 9
            // pieces of 400 characters decode to 2700 zero bytes.
            EXPECT_EQ(download.values().back(), APIDownload::result(QByteArray(c.pieceSize * c.pieces * 3 / 4, '\0')));
            EXPECT_GT(clock.now() - start, Duration(120s));
        }
        route.finish();
        EXPECT_TRUE(service.verify());
    }
}

} // namespace
