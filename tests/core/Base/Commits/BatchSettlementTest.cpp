// Settling a batch from the service's answer, before anything is written.
#include "Base/Commits/BatchSettlement.h"
#include "Base/Network/APIError.h"
#include "Observables/TimeoutError.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;
using Outcome = BatchSettlement::Outcome;

namespace {

// Builds an answer in the shape the service gives for a batch: an array with one object for each
// commit, in the order of the batch.
QJsonArray codes(std::initializer_list<QJsonValue> values)
{
    QJsonArray answer;
    for (const QJsonValue &code : values)
        answer.append(QJsonObject { { "code", code }, { "body", QJsonObject {} } });
    return answer;
}

} // namespace

TEST(BatchSettlement, EachElementCodeSettlesItsCommit)
{
    // The rows cover the edges of each range. From 200 to 299 a commit counts as delivered; 400
    // and 401 reject it and 404 removes it. The other codes, even impossible ones such as 0, -1
    // and 600, leave it for a retry with back-off. 401 is the one rejection that also backs off.
    const struct {
        int code;
        Outcome outcome;
        bool backOff;
    } cases[] = {
        { 200, Outcome::Delivered, false },
        { 204, Outcome::Delivered, false },
        { 299, Outcome::Delivered, false },
        { 400, Outcome::Rejected, false },
        { 401, Outcome::Rejected, true },
        { 403, Outcome::Retry, true },
        { 404, Outcome::Removed, false },
        { 402, Outcome::Retry, true },
        { 405, Outcome::Retry, true },
        { 409, Outcome::Retry, true },
        { 429, Outcome::Retry, true },
        { 499, Outcome::Retry, true },
        { 500, Outcome::Retry, true },
        { 503, Outcome::Retry, true },
        { 600, Outcome::Retry, true },
        { 100, Outcome::Retry, true },
        { 199, Outcome::Retry, true },
        { 300, Outcome::Retry, true },
        { 304, Outcome::Retry, true },
        { 0, Outcome::Retry, true },
        { -1, Outcome::Retry, true },
    };
    for (const auto &entry : cases) {
        // Reset for each row, so that a flag raised by the row before cannot pass for this one's.
        bool backOff = false;
        EXPECT_EQ(BatchSettlement::outcomeForCode(entry.code, &backOff), entry.outcome) << entry.code;
        EXPECT_EQ(backOff, entry.backOff) << entry.code;

        // The same code is tried again as the second of two elements. With 404 the result is
        // Delivered, Removed and no back-off: the elements are settled one by one, in order.
        const BatchSettlement settlement = BatchSettlement::fromReply(QJsonValue(codes({ 200, entry.code })), 2);
        EXPECT_EQ(settlement.outcomes, (std::vector<Outcome> { Outcome::Delivered, entry.outcome })) << entry.code;
        EXPECT_EQ(settlement.backOff, entry.backOff) << entry.code;
        // A fault means an answer of the wrong shape. Codes that report failures are still a
        // well-formed answer.
        EXPECT_TRUE(settlement.fault.isEmpty());
    }
}

TEST(BatchSettlement, OneCodeThatCallsForTheBackOffHoldsBackTheWholeNextPass)
{
    // Of the four codes only 409 asks for the back-off, and dropping it from the list below turns
    // the flag off.
    const BatchSettlement settlement = BatchSettlement::fromReply(QJsonValue(codes({ 200, 404, 400, 409 })), 4);
    EXPECT_EQ(settlement.outcomes,
        (std::vector<Outcome> { Outcome::Delivered, Outcome::Removed, Outcome::Rejected, Outcome::Retry }));
    EXPECT_TRUE(settlement.backOff);
    EXPECT_FALSE(BatchSettlement::fromReply(QJsonValue(codes({ 200, 404, 400 })), 3).backOff);
    // An empty array is a fitting answer to an empty batch, so it causes no back-off; for a batch
    // of three the same array is a mismatch.
    EXPECT_FALSE(BatchSettlement::fromReply(QJsonValue(QJsonArray {}), 0).backOff);

    // A code that is no whole number reads as 0; the element's body is not read.
    const QJsonArray odd { QJsonObject { { "code", 200.5 } }, QJsonObject { { "code", "200" } }, QJsonObject {},
        QJsonObject { { "code", 201 }, { "body", "text" } } };
    // 200.5, the string "200" and a missing code all end as a retry, so a doubtful element never
    // counts as delivered. The 201 is delivered although its body is text.
    EXPECT_EQ(BatchSettlement::fromReply(QJsonValue(odd), 4).outcomes,
        (std::vector<Outcome> { Outcome::Retry, Outcome::Retry, Outcome::Retry, Outcome::Delivered }));
}

TEST(BatchSettlement, AnAnswerThatDoesNotMatchTheBatchSettlesNothing)
{
    const struct {
        const char *name;
        std::optional<QJsonValue> reply;
    } cases[] = {
        { "no body or not JSON", std::nullopt },
        { "an object", QJsonValue(QJsonObject { { "code", 200 } }) },
        { "a number", QJsonValue(200) },
        { "fewer elements", QJsonValue(codes({ 200, 200 })) },
        { "more elements", QJsonValue(codes({ 200, 200, 200, 200 })) },
        { "no elements", QJsonValue(QJsonArray {}) },
        { "an element that is not an object", QJsonValue(QJsonArray { QJsonObject { { "code", 200 } }, 200, 200 }) },
    };
    // The batch has three commits, and a mismatch leaves all of them to be retried. In the last
    // row even the first element, a proper 200, settles nothing: once the shape is wrong, no
    // position can be matched to a commit with certainty.
    for (const auto &entry : cases) {
        const BatchSettlement settlement = BatchSettlement::fromReply(entry.reply, 3);
        EXPECT_EQ(settlement.outcomes, std::vector<Outcome>(3, Outcome::Retry)) << entry.name;
        EXPECT_TRUE(settlement.backOff) << entry.name;
        EXPECT_FALSE(settlement.fault.isEmpty()) << entry.name;
    }
}

TEST(BatchSettlement, AWholeRequestFailureRejectsOnlyForABadRequestOrARefusedSession)
{
    // Here one outcome holds for the whole batch. Note the difference from the element codes: an
    // element's 404 removes its commit, whereas notFound for the request says nothing about single
    // commits and leads to a retry.
    const struct {
        Error failure;
        Outcome outcome;
        bool backOff;
    } cases[] = {
        { APIError::badRequest(QJsonObject { { "description", "bad" } }), Outcome::Rejected, false },
        { APIError::unauthorized(), Outcome::Rejected, true },
        { APIError::serverError(), Outcome::Retry, true }, // 5xx, 429, an unreachable host, a malformed answer
        { APIError::offline(), Outcome::Retry, true },
        { APIError::offline(APIError::OfflineReason::timedOut), Outcome::Retry, true },
        { APIError::reauthenticate(), Outcome::Retry, true },
        { APIError::notFound(), Outcome::Retry, true },
        { APIError::clientError(), Outcome::Retry, true },
        { APIError::edgeCase("af: invalidurl"), Outcome::Retry, true },
        { TimeoutError {}, Outcome::Retry, true },
        { Error(ErrorCategory::Permanent, "something else"), Outcome::Retry, true },
    };
    for (const auto &entry : cases) {
        const BatchSettlement settlement = BatchSettlement::fromFailure(entry.failure, 2);
        // Both commits of the batch must get the same outcome.
        EXPECT_EQ(settlement.outcomes, std::vector<Outcome>(2, entry.outcome))
            << entry.failure.description().toStdString();
        EXPECT_EQ(settlement.backOff, entry.backOff) << entry.failure.description().toStdString();
    }
}
