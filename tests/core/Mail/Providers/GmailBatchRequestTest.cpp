// The Gmail batch request on the wire, byte for byte as the service double
// received it, and what becomes of its answers.
#include "Mail/Providers/GmailBatchRequest.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkError.h"

#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/RemoteLogCapture.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The fixture points the request at a local service double through the environment, which must
// happen before send() works out its URL. The request, its outcome and the double then share one
// test's lifetime.
class GmailBatch : public testing::Test {
protected:
    void SetUp() override { service.exportEnvironment(); }

    // Sends the batch and waits for its end.
    Outcome<MultipartBatchResponse> &send(const QStringList &threads, const QStringList &messages)
    {
        outcome.subscribe(GmailBatchRequest::send(threads, messages, "ya29.secret-token"));
        // EXPECT is used because gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    Outcome<MultipartBatchResponse> outcome;
};

const QByteArray gmailBatchAnswerType = "multipart/mixed; boundary=batch_q1";

// Two embedded responses, a thread with status 200 and an error with status 404, inside one answer
// that is itself sent as 200. Their Content-IDs run 2 then 1, so they do not follow the order of
// counting. The delimiter lines must match the boundary named in gmailBatchAnswerType, or no part
// would be found.
QByteArray gmailBatchAnswer()
{
    return "--batch_q1\r\nContent-Type: application/http\r\nContent-ID: <response-2>\r\n\r\n"
           "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
           "{\"id\":\"T1\",\"historyId\":\"7\",\"messages\":[]}\r\n"
           "--batch_q1\r\nContent-Type: application/http\r\nContent-ID: <response-1>\r\n\r\n"
           "HTTP/1.1 404 Not Found\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
           "{\"error\":{\"code\":404,\"message\":\"Requested entity was not found.\"}}\r\n"
           "--batch_q1--\r\n";
}

} // namespace

TEST_F(GmailBatch, SendsMessagePartsThenThreadPartsWithBareLineFeeds)
{
    service.expect("POST", "/google/batch").reply(HttpReply::raw(200, gmailBatchAnswer(), gmailBatchAnswerType));
    send({ "T1", "T2" }, { "M1" });
    ASSERT_EQ(service.requests().size(), 1u);
    const HttpRequest request = service.requests().front();
    // send() takes the threads first, yet the message part M1 is written before T1 and T2. Lines
    // end in a bare line feed, an empty line follows each request line, and nothing follows the
    // closing delimiter; a change to any of these fails the comparison.
    EXPECT_EQ(request.body,
        "--orvanta70234xdf798098324\n"
        "Content-Type: application/http\n"
        "\n"
        "GET /gmail/v1/users/me/messages/M1\n"
        "\n"
        "--orvanta70234xdf798098324\n"
        "Content-Type: application/http\n"
        "\n"
        "GET /gmail/v1/users/me/threads/T1\n"
        "\n"
        "--orvanta70234xdf798098324\n"
        "Content-Type: application/http\n"
        "\n"
        "GET /gmail/v1/users/me/threads/T2\n"
        "\n"
        "--orvanta70234xdf798098324--");
    EXPECT_EQ(request.header("Authorization"), "Bearer ya29.secret-token");
    // The boundary in the header has to be the body's delimiter without its two leading hyphens,
    // otherwise the receiver cannot split the parts.
    EXPECT_EQ(request.header("Content-Type"), "multipart/mixed; boundary=orvanta70234xdf798098324");
}

TEST_F(GmailBatch, BodyWithoutIdsIsTheClosingDelimiterAlone)
{
    // With both lists empty the body is still a well-formed end of a multipart, not an empty
    // string.
    EXPECT_EQ(GmailBatchRequest::body({}, {}), "--orvanta70234xdf798098324--");
    // Characters that would end the segment or the request line are encoded.
    EXPECT_EQ(GmailBatchRequest::body({ "a/b" }, { "x\r\nGET /evil" }),
        "--orvanta70234xdf798098324\nContent-Type: application/http\n\n"
        "GET /gmail/v1/users/me/messages/x%0D%0AGET%20%2Fevil\n\n"
        "--orvanta70234xdf798098324\nContent-Type: application/http\n\n"
        "GET /gmail/v1/users/me/threads/a%2Fb\n\n"
        "--orvanta70234xdf798098324--");
}

TEST_F(GmailBatch, GoesBesideTheGmailBase)
{
    // Replaces the address that SetUp() exported. The batch address comes from the Gmail base by
    // exchanging its last segment, so ".../gmail/" becomes ".../batch", with the trailing slash
    // making no difference.
    qputenv("ORVANTA_GMAIL_URL", "https://www.googleapis.com/gmail/");
    EXPECT_EQ(GmailBatchRequest::url(), QUrl("https://www.googleapis.com/batch"));
}

TEST_F(GmailBatch, YieldsTheEmbeddedObjectsOnTheMailSyncQueue)
{
    service.expect("POST", "/google/batch").reply(HttpReply::raw(200, gmailBatchAnswer(), gmailBatchAnswerType));
    send({ "T1" }, { "M1" });
    ASSERT_FALSE(outcome.error()) << outcome.error()->description().toStdString();
    EXPECT_TRUE(outcome.completed());
    ASSERT_EQ(outcome.values().size(), 1u);
    const MultipartBatchResponse response = outcome.values().front();
    // A part that failed does not fail the stream: the 404 arrives as a part with its own status
    // beside the 200, in the answer's order, and it is left to the receiver to judge each one.
    ASSERT_EQ(response.parts.size(), 2);
    EXPECT_EQ(response.parts[0].object.value("id").toString(), "T1");
    EXPECT_EQ(response.parts[0].status, 200);
    EXPECT_EQ(response.parts[1].status, 404);
    // The outcome must arrive on the MailSync queue's thread, so a subscriber can go on working
    // there without switching queues.
    EXPECT_EQ(outcome.thread(), Queue(Queue::MailSync).queue().thread());
}

TEST_F(GmailBatch, FailuresKeepTheirCauseAndNeverCarryTheToken)
{
    RemoteLogCapture remoteLog;
    struct FailureCase {
        const char *name;
        HttpReply reply;
        std::function<void(const Error &)> check;
    };
    // Each row pairs a reply with a check of the error's type and category, since the category
    // decides what follows: 401 counts as Authentication and 503 as Retryable. The first row sends
    // an unreadable multipart body with its 401, and the status must win over a parse error. The
    // third has a readable body but an empty content type, and so no boundary to split it by.
    const FailureCase cases[] = {
        { "a whole-answer 401 is a status error; its body is not read",
            HttpReply::raw(401, "--batch_q1\r\nnot parsed", gmailBatchAnswerType),
            [](const Error &error) {
                ASSERT_TRUE(error.is<HTTPStatusError>());
                EXPECT_EQ(error.as<HTTPStatusError>()->status, 401);
                EXPECT_EQ(errorCode(error), 401);
                EXPECT_EQ(error.category(), ErrorCategory::Authentication);
            } },
        { "a 503 is worth a retry", HttpReply::empty(503),
            [](const Error &error) {
                EXPECT_EQ(errorCode(error), 503);
                EXPECT_EQ(error.category(), ErrorCategory::Retryable);
            } },
        { "an answer without a content type fails as malformed",
            HttpReply::raw(200, gmailBatchAnswer(), "").withHeader("Content-Type", ""),
            [](const Error &error) {
                ASSERT_TRUE(error.is<APIError>());
                EXPECT_EQ(
                    error.as<APIError>()->message(), "gmailbatch: Response content-type was not provided as header");
            } },
        { "a dropped connection is a network error", HttpReply::drop(),
            [](const Error &error) { EXPECT_TRUE(error.is<NetworkError>()); } },
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A service double per row, exported again so that the next send() reaches this one and
        // not the fixture's or the previous row's.
        ServiceDouble double_;
        double_.exportEnvironment();
        double_.allow("POST", "/google/batch").reply(c.reply);
        // A fresh outcome per row, so that the values and the error checked below belong to this
        // reply alone.
        Outcome<MultipartBatchResponse> failing;
        failing.subscribe(GmailBatchRequest::send({ "T1" }, {}, "ya29.secret-token"));
        ASSERT_TRUE(failing.waitForEnd());
        ASSERT_TRUE(failing.error());
        EXPECT_TRUE(failing.values().empty());
        c.check(*failing.error());
        EXPECT_FALSE(failing.error()->description().contains("secret-token"));
    }
    // The descriptions were searched row by row; this searches what was logged remotely during all
    // of them.
    EXPECT_FALSE(remoteLog.anyContains("secret-token"));
}
