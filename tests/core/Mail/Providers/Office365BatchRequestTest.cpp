// The Office 365 "$batch" request on the wire, byte for byte as the service
// double received it, and what becomes of its answers.
#include "Mail/Providers/Office365BatchRequest.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Base/Network/HTTPStatusError.h"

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

// The two literals join with no break between them. The text is compared as raw bytes, so "$",
// "(", "/" and "," must stay unencoded here, as they are in the request line.
const QByteArray expand = "$expand=attachments($select=Microsoft.OutlookServices.FileAttachment/ContentId,id,name,"
                          "size,lastmodifieddatetime,isinline,contenttype)";

// Builds the six lines expected for one conversation. The id goes in as given, so callers pass it
// already percent-encoded. Lines end in a bare "\n", and the two blank lines close the part's
// headers and the embedded request's headers.
QByteArray part(const QByteArray &encodedId, int top = 10)
{
    return "--batch_orvanta70234xdf798098324\n"
           "Content-Type: application/http\n"
           "Content-Transfer-Encoding: binary\n"
           "\n"
           "GET /api/beta/me/messages/?$filter=ConversationId%20eq%20'"
        + encodedId + "'&" + expand + "&$top=" + QByteArray::number(top)
        + " HTTP/1.1\n"
          "\n";
}

// The "$filter" of an embedded request line as a server reads it: split at
// "&", "+" a space, then percent-decoded.
QString serverFilter(const QByteArray &body)
{
    // The search finds the first "?", so with several conversations in a body this reads the
    // filter of the first one.
    const qsizetype start = body.indexOf("?") + 1;
    const QByteArray query = body.mid(start, body.indexOf(" HTTP/1.1") - start);
    for (const QByteArray &item : query.split('&')) {
        // The order matters: "+" becomes a space before decoding, so an encoded "%2B" still comes
        // out as a plus. Splitting also precedes decoding, so "a%26%24top%3D1000" stays one item
        // and decodes to "a&$top=1000".
        if (item.startsWith("$filter="))
            return QUrl::fromPercentEncoding(item.mid(8).replace('+', ' '));
    }
    return {};
}

// GoogleTest builds a new fixture for each test, so requests recorded by one test's service double
// are not seen by another.
class Office365Batch : public testing::Test {
protected:
    void SetUp() override { service.exportEnvironment(); }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
};

// The boundary must equal the text after "--" in the answer below, since the parts are found by
// it.
const QByteArray office365BatchAnswerType = "multipart/mixed; boundary=batchresponse_1";

// One good part and one failed part inside an answer whose own status is 200, so a test can tell
// the status of a part from that of the whole.
QByteArray office365BatchAnswer()
{
    return "--batchresponse_1\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n"
           "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
           "{\"value\":[{\"Id\":\"m1\",\"ConversationId\":\"c1\"}]}\r\n"
           "--batchresponse_1\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n"
           "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n\r\n"
           "{\"error\":{\"code\":\"ErrorItemNotFound\",\"message\":\"Not found.\"}}\r\n"
           "--batchresponse_1--\r\n";
}

} // namespace

// Parts follow the order of the ids. Because each ends in a blank line, the closing delimiter
// starts on a line of its own, with no newline after it. An empty list gives the closing delimiter
// alone.
TEST_F(Office365Batch, BodyHasSixLinesPerConversationAndTheClosingDelimiter)
{
    EXPECT_EQ(Office365BatchRequest::body({ "c1", "c2" }, 10),
        part("c1") + part("c2") + "--batch_orvanta70234xdf798098324--");
    EXPECT_EQ(Office365BatchRequest::body({}, 10), "--batch_orvanta70234xdf798098324--");
    EXPECT_EQ(Office365BatchRequest::body({ "c1" }, 25), part("c1", 25) + "--batch_orvanta70234xdf798098324--");
    // A real conversation id, letters, digits and "-" as Outlook writes them.
    EXPECT_EQ(Office365BatchRequest::body({ "AAQkADAw-Zk2_Nz.YtYj~" }, 10),
        part("AAQkADAw-Zk2_Nz.YtYj~") + "--batch_orvanta70234xdf798098324--");
}

// Checks two layers of escaping: a quote is doubled for the filter's string literal, then the
// whole literal is percent-encoded. So "a'b" becomes "a''b" and then "a%27%27b".
TEST_F(Office365Batch, AnyConversationIdReachesTheServerAsOneValue)
{
    struct Case {
        const char *name;
        QString id;
        QByteArray encoded;
    };
    // Unencoded, the ampersand row would add a second "$top" to the query, and the line break row
    // would end the request line early and start a header.
    const Case cases[] = {
        { "a quote, written twice", "a'b", "a%27%27b" },
        { "an ampersand", "a&$top=1000", "a%26%24top%3D1000" },
        { "a plus", "AAQ+k/x=", "AAQ%2Bk%2Fx%3D" },
        { "a space", "a b", "a%20b" },
        { "non-ASCII", QString::fromUtf8("kö"), "k%C3%B6" },
        { "a line break", "a\r\nHost: evil", "a%0D%0AHost%3A%20evil" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = Office365BatchRequest::body({ c.id }, 10);
        EXPECT_EQ(body, part(c.encoded) + "--batch_orvanta70234xdf798098324--");
        // The expected literal is worked out here on a copy of the id, so it does not depend on
        // the code under test.
        QString literal = c.id;
        literal.replace("'", "''");
        EXPECT_EQ(serverFilter(body), "ConversationId eq '" + literal + "'");
        // conversationFilter() gives the filter with quotes doubled but not percent-encoded; the
        // encoding belongs to body().
        EXPECT_EQ(Office365BatchRequest::conversationFilter(c.id), "ConversationId eq '" + literal + "'");
    }
}

// The answer holds two parts although one conversation is asked for, which shows that send()
// passes on the parts as they came without matching them to the ids.
TEST_F(Office365Batch, PostsToTheOutlookBaseWithTheAccountsMailbox)
{
    EXPECT_EQ(Office365BatchRequest::url().toString(), service.url("/outlook/api/beta/$batch").toString());
    struct Case {
        const char *name;
        std::optional<QString> mailbox;
        QByteArray anchor; // empty: none sent
    };
    // An address with a line break is dropped whole rather than cut at the break: neither the
    // anchor header nor "X-Evil" may appear.
    const Case cases[] = {
        { "a mailbox", QString("me@o365.example"), "me@o365.example" },
        { "no account", std::nullopt, "" },
        { "an address with a line break", QString("me@o365.example\r\nX-Evil: 1"), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.expect("POST", "/outlook/api/beta/$batch")
            .reply(HttpReply::raw(200, office365BatchAnswer(), office365BatchAnswerType));
        Outcome<MultipartBatchResponse> outcome;
        outcome.subscribe(Office365BatchRequest::send({ "c1" }, 10, "eyJ0.secret-token", c.mailbox));
        ASSERT_TRUE(outcome.waitForEnd());
        ASSERT_FALSE(outcome.error());
        const HttpRequest request = service.requests().back();
        EXPECT_EQ(request.header("Authorization"), "Bearer eyJ0.secret-token");
        EXPECT_EQ(request.header("Content-Type"), "multipart/mixed; boundary=batch_orvanta70234xdf798098324");
        EXPECT_EQ(request.header("Host"), "127.0.0.1:" + QByteArray::number(service.port()));
        EXPECT_EQ(request.header("X-AnchorMailbox"), c.anchor);
        EXPECT_FALSE(request.header("X-Evil").size());
        EXPECT_EQ(request.body, part("c1") + "--batch_orvanta70234xdf798098324--");
        // The outcome must arrive on the mail sync queue's thread, whichever thread the network
        // answered on.
        EXPECT_EQ(outcome.thread(), Queue(Queue::MailSync).queue().thread());
        ASSERT_EQ(outcome.values().size(), 1u);
        const MultipartBatchResponse response = outcome.values().front();
        // A fatal check, because the lines below index both parts.
        ASSERT_EQ(response.parts.size(), 2);
        EXPECT_EQ(response.parts[0].status, 200);
        EXPECT_EQ(response.parts[1].status, 404);
        EXPECT_EQ(response.parts[1].object.value("error").toObject().value("code").toString(), "ErrorItemNotFound");
    }
}

// A bad status gives an HTTPStatusError, while a 200 answer that can't be read gives an APIError
// with a fixed text. In both cases no value is delivered.
TEST_F(Office365Batch, FailuresCarryTheirCauseAndNeverTheToken)
{
    RemoteLogCapture remoteLog;
    struct Case {
        const char *name;
        HttpReply reply;
        std::optional<int> status; // an HTTPStatusError of this status
        const char *message; // else an APIError with this text
    };
    // The 401 row has a broken body on purpose: the status must decide before any parsing, or the
    // error would be a parsing one. The bytes 0xFF and 0xFE never occur in valid UTF-8.
    const Case cases[] = {
        { "a refused token", HttpReply::raw(401, "--batchresponse_1\r\nnot parsed", office365BatchAnswerType), 401,
            nullptr },
        { "rate limited", HttpReply::empty(429), 429, nullptr },
        { "no boundary", HttpReply::raw(200, office365BatchAnswer(), "multipart/mixed"), std::nullopt,
            "microsoftbatch: boundary was not contained in contentType value" },
        { "no body", HttpReply::raw(200, "", office365BatchAnswerType), std::nullopt,
            "microsoftbatch: Response did not have any data" },
        { "not UTF-8", HttpReply::raw(200, "--batchresponse_1\r\n\xff\xfe", office365BatchAnswerType), std::nullopt,
            "microsoftbatch: Response data could not be converted into string" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.expect("POST", "/outlook/api/beta/$batch").reply(c.reply);
        Outcome<MultipartBatchResponse> outcome;
        outcome.subscribe(Office365BatchRequest::send({ "c1" }, 10, "eyJ0.secret-token", std::nullopt));
        ASSERT_TRUE(outcome.waitForEnd());
        ASSERT_TRUE(outcome.error());
        EXPECT_TRUE(outcome.values().empty());
        if (c.status) {
            ASSERT_TRUE(outcome.error()->is<HTTPStatusError>());
            EXPECT_EQ(outcome.error()->as<HTTPStatusError>()->status, *c.status);
        } else {
            ASSERT_TRUE(outcome.error()->is<APIError>());
            EXPECT_EQ(outcome.error()->as<APIError>()->message(), c.message);
        }
        // Looks for the tail of the token "eyJ0.secret-token", so a description holding the whole
        // token fails too.
        EXPECT_FALSE(outcome.error()->description().contains("secret-token"));
    }
    // Checked once after the loop, as the capture spans the requests of all rows.
    EXPECT_FALSE(remoteLog.anyContains("secret-token"));
}
