// A message from a Gmail message resource and the service's summary of it:
// what comes from which, the headers, the alias rule, the single-part and
// multipart bodies, all through the body chain.
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"

#include "Base/Network/Session.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Feeds hand-built Gmail resources, together with a service summary, to Message::fromGmailResponse
// and checks which of the two each field was taken from. The helpers after the fixture build the
// inputs: header() makes one name and value pair, gmailResource() sets a list of them into a
// payload, and base64Url() encodes body text the way the parser expects it. The summary's values
// differ from the resource's wherever a test has to tell the sources apart. The fixture sets the
// virtual clock before each test and signs the user out afterwards.
class GmailMessageTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(utc(2024, 3, 1, 12, 0, 0)); }
    // The session is one shared instance, so a user signed in by the alias test would otherwise
    // still be there for the next test and could change its account ids.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }
};

QString base64Url(const QString &text)
{
    // This alphabet has "-" and "_" where plain base64 has "+" and "/". Padding stays, since the
    // option to omit it is not passed: the 8 bytes of "<p>x</p>" become 11 characters and one "=".
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

// The service's summary: unread, starred, tracked, with its own addresses.
ThreadMessage gmailSummary()
{
    return ThreadMessage(jsonObject(R"({"id": "m-service", "internal": "2024-02-28T09:30:00.000Z", "read": false,
        "starred": true, "sent": true, "tracked": true, "tracks": 3, "snippet": "service snippet",
        "from": "meta@example.com", "to": ["meta-to@example.com"], "cc": ["meta-cc@example.com"],
        "bcc": ["meta-bcc@example.com"], "replyTo": "meta-reply@example.com", "rfcId": "<meta@example.com>",
        "subject": "Service subject"})"),
        "box1", "t1", QString("api-meta"));
}

// A resource as Gmail sends it: labels, sizes and dates beside what is read.
QJsonObject gmailResource(const QJsonArray &headers, const QJsonObject &payloadRest)
{
    // The caller's object is const, so the headers go into a copy. A payload passed in with a
    // "headers" key of its own would have it replaced.
    QJsonObject payload = payloadRest;
    payload.insert("headers", headers);
    payload.insert("partId", "");
    // The internalDate is 2024-02-29 09:46:40 UTC in milliseconds, a day after the summary's date,
    // so a message dated from the resource would be noticed.
    return QJsonObject { { "id", "18c2f1a9e4b7d001" }, { "threadId", "18c2f1a9e4b7d000" },
        { "labelIds", QJsonArray { "UNREAD", "INBOX" } }, { "snippet", "Hi Bob &amp; team" }, { "historyId", "4711" },
        { "internalDate", "1709200000000" }, { "sizeEstimate", 4321 }, { "payload", payload } };
}

QJsonObject header(const QString &name, const QString &value)
{
    return QJsonObject { { "name", name }, { "value", value } };
}

TEST_F(GmailMessageTest, ResourceAndSummaryMakeOneMessage)
{
    // Cc and Reply-To are left out on purpose of the header list, so those two fields show the
    // fallback to the summary, while From, To, Subject and Message-Id show the header winning.
    const QJsonObject json = gmailResource(
        QJsonArray { header("Delivered-To", "bob@example.com"), header("Date", "Mon, 1 Jan 2001 00:00:00 +0000"),
            header("From", "Ann Smith <ann@example.com>"), header("To", "Bob <bob@example.com>, carol@example.com"),
            header("Subject", "Plans"), header("Message-Id", "<CAF=abc@mail.gmail.com>"),
            header("List-Unsubscribe", "<mailto:leave@example.com>, <https://example.com/u?id=1>") },
        QJsonObject { { "mimeType", "multipart/alternative" }, { "body", QJsonObject { { "size", 0 } } },
            { "parts",
                QJsonArray { QJsonObject { { "mimeType", "text/plain" },
                                 { "body", QJsonObject { { "data", base64Url("Hello Bob") } } } },
                    QJsonObject { { "mimeType", "text/html" },
                        { "body",
                            QJsonObject { { "data", base64Url("<div dir=\"ltr\">Hello <b>Bob</b></div>") } } } } } } });
    const Message message = Message::fromGmailResponse(json, gmailSummary());

    EXPECT_EQ(message.id, "18c2f1a9e4b7d001");
    // Two thread ids are kept apart: Gmail's own goes to threadApiId, replacing the summary's
    // "api-meta", and the service's "t1" stays in threadId.
    EXPECT_EQ(message.threadApiId, "18c2f1a9e4b7d000");
    EXPECT_EQ(message.threadId, "t1");
    EXPECT_EQ(message.accountId, "box1");
    EXPECT_EQ(message.date, utc(2024, 2, 28, 9, 30, 0)); // never the Date header
    EXPECT_FALSE(message.read); // never the labels
    EXPECT_TRUE(message.starred);
    EXPECT_TRUE(message.sent);
    EXPECT_TRUE(message.isTracked);
    EXPECT_EQ(message.tracks, 3);
    EXPECT_EQ(message.from, "Ann Smith <ann@example.com>");
    // One To header is split at its comma into two recipients, each keeping its display name if it
    // has one.
    EXPECT_EQ(message.to, QStringList({ "Bob <bob@example.com>", "carol@example.com" }));
    EXPECT_EQ(message.cc, QStringList({ "meta-cc@example.com" }));
    EXPECT_EQ(message.replyTo, "meta-reply@example.com");
    EXPECT_EQ(message.subject, "Plans");
    EXPECT_EQ(message.smtpId, "<CAF=abc@mail.gmail.com>");
    // Gmail escapes the snippet as HTML, so "&amp;" has to be decoded before the preview is shown
    // as text.
    EXPECT_EQ(message.preview, "Hi Bob & team");
    // The mailto entry comes first but is passed over; the web link is stored without its angle
    // brackets.
    EXPECT_EQ(message.unsubscribeUrl, "https://example.com/u?id=1");
    ASSERT_TRUE(message.body);
    EXPECT_TRUE(message.body->startsWith("<!DOCTYPE html><html><head>"));
    EXPECT_TRUE(message.body->contains("<div dir=\"ltr\">Hello <b>Bob</b></div>"));
    // In the HTML part a tag stands between the two words, so "Hello Bob" followed directly by a
    // tag could come from nothing but the converted plain part.
    EXPECT_FALSE(message.body->contains("Hello Bob<")); // the plain alternative is skipped
}

TEST_F(GmailMessageTest, HeadersByNameInAnyCaseTheLastOneWinningAndEveryRecipientLineCounting)
{
    struct Case {
        const char *what;
        QJsonArray headers;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*check)(const Message &);
    };
    // Without a usable subject header the result is the default "(No Subject)", not the summary's
    // "Service subject". Entries that lack a string name or a string value, or are not objects at
    // all, are skipped without spoiling the rest of the list.
    const Case cases[] = {
        { "names in any case", QJsonArray { header("SUBJECT", "a"), header("message-id", "<x@y>") },
            [](const Message &m) {
                EXPECT_EQ(m.subject, "a");
                EXPECT_EQ(m.smtpId, "<x@y>");
            } },
        { "repeats",
            QJsonArray { header("Subject", "first"), header("subject", "second"), header("To", "a@x.com"),
                header("to", "b@x.com") },
            [](const Message &m) {
                // Single-valued headers are overwritten by a later repeat in whatever case,
                // whereas repeated To lines add up, in the order they arrive.
                EXPECT_EQ(m.subject, "second");
                EXPECT_EQ(m.to, QStringList({ "a@x.com", "b@x.com" }));
            } },
        { "no subject header", QJsonArray {}, [](const Message &m) { EXPECT_EQ(m.subject, "(No Subject)"); } },
        { "a From with a comma loses commas and quotes",
            QJsonArray { header("From", "\"Smith, Ann\" <ann@example.com>"), header("Reply-To", "\"Ann\" <a@x.com>") },
            [](const Message &m) {
                // The comma inside the quoted name would read as a separator between addresses, so
                // it goes, and the quotes with it. The Reply-To in the same case keeps its quotes.
                EXPECT_EQ(m.from, "Smith Ann <ann@example.com>");
                EXPECT_EQ(m.replyTo, "\"Ann\" <a@x.com>");
            } },
        { "only mailto unsubscribe keeps nothing new",
            QJsonArray { header("List-Unsubscribe", "<mailto:a@x.com>, <mailto:b@x.com?subject=stop>") },
            [](const Message &m) { EXPECT_FALSE(m.unsubscribeUrl); } },
        { "a web link with @ is dropped, one of another scheme too",
            QJsonArray { header("List-Unsubscribe", "<https://x.com/u@1>, <javascript:alert(1)>, <http://x.com/ok>") },
            [](const Message &m) { EXPECT_EQ(m.unsubscribeUrl, "http://x.com/ok"); } },
        { "values that are not strings",
            QJsonArray { QJsonObject { { "name", "Subject" }, { "value", 5 } }, QJsonObject { { "value", "x" } }, 7 },
            [](const Message &m) { EXPECT_EQ(m.subject, "(No Subject)"); } },
        { "a Snippet header", QJsonArray { header("Snippet", "a &lt;b&gt;") },
            [](const Message &m) { EXPECT_EQ(m.preview, "a <b>"); } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // The payload has a type but no body data, so the outcome of each case depends on its
        // headers alone.
        test.check(Message::fromGmailResponse(
            gmailResource(test.headers, QJsonObject { { "mimeType", "text/html" } }), gmailSummary()));
    }
}

TEST_F(GmailMessageTest, AMessageFromAnAliasAddressMovesToTheAlias)
{
    const auto configuration = TestCoreConfiguration::configure();
    const auto fromHeader = [](const QString &from) {
        return Message::fromGmailResponse(gmailResource(QJsonArray { header("From", from) }, {}), gmailSummary());
    };
    EXPECT_EQ(fromHeader("sales@example.com").accountId, "box1"); // nobody signed in
    // Two aliases are set up: al1 belongs to box1, the account named by the summary, and al2
    // belongs to box9, which is not that account. An alias takes the message over when both its
    // address and its owning account fit.
    signIn(R"({"id": "u", "accounts": [
        {"id": "box1", "type": "google", "email": "me@example.com"},
        {"id": "al1", "type": "alias", "account": "box1", "email": "sales@example.com"},
        {"id": "al2", "type": "alias", "account": "box9", "email": "help@example.com"}
    ]})");
    EXPECT_EQ(fromHeader("sales@example.com").accountId, "al1");
    // With a display name in front, the From text no longer equals the alias's email, so the
    // message stays with box1.
    EXPECT_EQ(fromHeader("Sales <sales@example.com>").accountId, "box1");
    EXPECT_EQ(fromHeader("help@example.com").accountId, "box1"); // the alias of another account
}

TEST_F(GmailMessageTest, SinglePartBodies)
{
    // Puts the body straight into the top-level payload, with no headers, as Gmail does for a
    // message that has one part.
    const auto single = [](const QJsonObject &payload) {
        return Message::fromGmailResponse(gmailResource(QJsonArray {}, payload), gmailSummary());
    };
    const Message plain = single(QJsonObject { { "mimeType", "text/plain" },
        { "body", QJsonObject { { "data", base64Url("See https://example.com/a <b>\nBye") } } } });
    ASSERT_TRUE(plain.body);
    // Plain text is turned into HTML: the address becomes a link, "<b>" is escaped so that it
    // shows as typed, and the line break becomes a <br> tag.
    EXPECT_TRUE(plain.body->contains(
        "<p>See <a href=\"https://example.com/a\">https://example.com/a</a> &lt;b&gt;<br>Bye</p>"));

    const Message attachment = single(QJsonObject { { "mimeType", "application/pdf" }, { "filename", "a.pdf" },
        { "body", QJsonObject { { "attachmentId", "att-1" }, { "size", 10 } } } });
    EXPECT_FALSE(attachment.body);
    // The assertion has to stop the test here, because first() on an empty list is invalid.
    ASSERT_EQ(attachment.attachments.size(), 1);
    EXPECT_EQ(attachment.attachments.first()->id, "att-1");
    // The attachment points at the Gmail id the message took from the resource, not at the
    // summary's "m-service".
    EXPECT_EQ(attachment.attachments.first()->messageId, "18c2f1a9e4b7d001");

    // When a text part has both inline data and an attachment id, the data wins: it becomes the
    // body and no attachment is recorded.
    const Message both = single(QJsonObject { { "mimeType", "text/html" },
        { "body", QJsonObject { { "data", base64Url("<p>x</p>") }, { "attachmentId", "att-1" } } } });
    EXPECT_TRUE(both.body);
    EXPECT_TRUE(both.attachments.isEmpty());

    // With no mimeType on the payload neither its own data nor its parts are used, even though the
    // nested part is valid HTML.
    const Message untyped = single(QJsonObject { { "body", QJsonObject { { "data", base64Url("<p>x</p>") } } },
        { "parts",
            QJsonArray { QJsonObject {
                { "mimeType", "text/html" }, { "body", QJsonObject { { "data", base64Url("<p>y</p>") } } } } } } });
    EXPECT_FALSE(untyped.body);

    // "%" is outside the base64 alphabet, so no text comes out of the data, and the body stays
    // unset instead of becoming an empty page.
    const Message broken
        = single(QJsonObject { { "mimeType", "text/html" }, { "body", QJsonObject { { "data", "%%%%" } } } });
    EXPECT_FALSE(broken.body);

    // A resource with no payload and no snippet still makes a message. The preview falls back to
    // the summary, but the subject does not.
    const Message noPayload = Message::fromGmailResponse(QJsonObject { { "id", "m2" } }, gmailSummary());
    EXPECT_EQ(noPayload.id, "m2");
    EXPECT_EQ(noPayload.subject, "(No Subject)");
    EXPECT_EQ(noPayload.preview, "service snippet");
    EXPECT_FALSE(noPayload.body);
}

} // namespace
