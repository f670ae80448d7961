// Quoting a received message into a reply, a forward and a printed thread:
// the exact markup in two locales and zones, the parts left out, and header
// texts that try to become markup.
#include "Mail/Records/Message.h"

#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlNode.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/Fixtures.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Only the opening tag is held here. Each expected string writes its own closing tag, so a change
// to the inline style has to match the product markup character for character.
const QString blockquote = QStringLiteral("<blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex;"
                                          "border-left:1px #ccc solid;padding-left:1ex\">");

class MessageQuotingTest : public ::testing::Test {
protected:
    // Runs before each test, so "now" is 2 January 2025, a different year from the message's date.
    void SetUp() override { VirtualClock::install(utc(2025, 1, 2, 0, 0, 0)); }
};

// Dated 30 December, a Monday whose week already belongs to the next year.
Message received()
{
    Message message;
    // Formatting the year with a week-based pattern would print 2025 here, so the expected "2024"
    // catches that mistake. The afternoon UTC hour also lets an eastern zone fall on the next day.
    message.date = utc(2024, 12, 30, 15, 5, 0);
    // The quoted name and mixed-case address show which outputs keep the header as written and
    // which take it apart.
    message.from = "\"Ann Smith\" <Ann@Example.com>";
    message.to = QStringList { "Bob Jones <Bob@Example.com>", "carol@example.com", "dan@example.com" };
    message.subject = "Plans";
    message.body = "<p>Hello</p>";
    message.history = "<div class=\"gmail_extra\">earlier</div>";
    return message;
}

TEST_F(MessageQuotingTest, ExactMarkupInTheUsersLocaleAndZone)
{
    struct Case {
        const char *locale;
        const char *zone;
        QString dateAndTime;
    };
    // 15:05 UTC is 10:05 in New York (UTC-5) but 00:05 on the 31st in Tokyo (UTC+9), so weekday
    // and day change with the zone. The word "at" stays English in the German case, and the US
    // time has a narrow no-break space before AM.
    const Case cases[] = {
        { "en_US", "America/New_York", "Mon, Dec 30, 2024 at 10:05\u202FAM" },
        { "de_DE", "Asia/Tokyo", "Di., 31. Dez. 2024 at 00:05" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.locale);
        // The calendar is never passed to the message. It must be alive while the quote methods
        // run, as they pick up locale and zone from it.
        const UserCalendar calendar(test.locale, test.zone);
        const Message message = received();

        // A reply repeats the whole From text, escaped, as both label and link target. History
        // sits inside the blockquote, directly after the body.
        EXPECT_EQ(message.gmailQuoteForReply(),
            "<br><div class=\"gmail_extra\"><br><div class=\"gmail_quote\"><div dir=\"ltr\">On " + test.dateAndTime
                + " &quot;Ann Smith&quot; &lt;Ann@Example.com&gt; &lt;<a href=\"mailto:&quot;Ann Smith&quot; "
                  "&lt;Ann@Example.com&gt;\">&quot;Ann Smith&quot; &lt;Ann@Example.com&gt;</a>&gt; wrote:<br></div>"
                + blockquote + "<p>Hello</p><div class=\"gmail_extra\">earlier</div></blockquote></div><br></div>");

        // Unlike the reply, a forward splits From into an unquoted name and a lower-cased address.
        // Of the three recipients, just the first appears.
        EXPECT_EQ(message.gmailQuoteForForward(),
            "<div class=\"gmail_quote\"><div dir=\"ltr\">---------- Forwarded message ---------<br>"
            "From: Ann Smith &lt;<a href=\"mailto:ann@example.com\">ann@example.com</a>&gt;<br>"
            "Date: "
                + test.dateAndTime
                + "<br>"
                  "Subject: Plans<br>"
                  "To:  Bob Jones &lt;<a href=\"mailto:Bob Jones &lt;Bob@Example.com&gt;\">bob@example.com</a>&gt;"
                  "<br></div><br><br><u></u>"
                + blockquote + "<p>Hello</p><div class=\"gmail_extra\">earlier</div></blockquote></div>");

        // The printed header puts the subject in a heading instead of a "Subject:" line, and
        // contains neither body nor history.
        EXPECT_EQ(message.formatMessageInfo(),
            "<div style=\"clear: both;\"></div><div style=\"display: block !important; text-align: left "
            "!important; font-size: 16px !important; \"><h2 style=\"font-weight: bold; font-size: 20px "
            "!important;\">Plans</h2><div>-------------------------------------------<br>"
            "From: Ann Smith &lt;<a href=\"mailto:ann@example.com\">ann@example.com</a>&gt;<br>"
            "Date: "
                + test.dateAndTime
                + "<br>"
                  "To:  Bob Jones &lt;<a href=\"mailto:Bob Jones &lt;Bob@Example.com&gt;\">bob@example.com</a>&gt;"
                  "<br></div>");
    }
}

TEST_F(MessageQuotingTest, PartsThatAreMissingAreLeftOut)
{
    const UserCalendar calendar("en_US", "UTC");
    Message message = received();
    message.body.reset();
    message.history.reset();
    EXPECT_TRUE(message.gmailQuoteForReply().endsWith("wrote:<br></div></blockquote></div><br></div>"));

    message.history = "<div class=\"gmail_extra\">earlier</div>";
    // The opening blockquote depends on the body: history alone follows the "wrote:" line without
    // it.
    EXPECT_FALSE(message.gmailQuoteForReply().contains("<blockquote"));
    EXPECT_TRUE(message.gmailQuoteForReply().endsWith(
        "wrote:<br></div><div class=\"gmail_extra\">earlier</div></blockquote></div><br></div>"));

    message.body = "<p>Hello</p>";
    // An empty recipient list drops the entire forward header, From, Date and Subject included,
    // and leaves the printed header empty.
    message.to.clear();
    EXPECT_EQ(message.gmailQuoteForForward(),
        "<div class=\"gmail_quote\">" + blockquote
            + "<p>Hello</p><div class=\"gmail_extra\">earlier</div></blockquote></div>");
    EXPECT_EQ(message.formatMessageInfo(), "");
}

// Element names and attributes, in document order, of a quote parsed again.
QStringList structureOf(const QString &html)
{
    // Attribute values are left out because they differ between messages. An injected element adds
    // an entry, and an injected attribute lengthens one, such as "img src onerror".
    QStringList structure;
    const HtmlDocument document(html);
    for (const HtmlNode &node : document.xpath("//*")) {
        QString line = node.name();
        for (const auto &[name, value] : node.attributes())
            line += " " + name;
        structure.append(line);
    }
    return structure;
}

TEST_F(MessageQuotingTest, HeaderTextsNeverBecomeMarkup)
{
    const UserCalendar calendar("en_US", "UTC");
    // This baseline has three recipients and the hostile messages one, yet the structures can
    // match because just the first is rendered.
    const Message plain = received();
    // Each text tries another way out of its context: ending a double- or single-quoted attribute,
    // opening an element, or closing the enclosing ones.
    const char *const hostile[] = {
        "\"><img src=x onerror=alert(1)>",
        "<script>alert(1)</script>",
        "a & b <b>bold</b>",
        "' onmouseover='alert(1)",
        "</div></blockquote><iframe src=\"https://evil.example\"></iframe>",
        "x\" style=\"background:url(javascript:alert(1))",
    };
    for (const char *text : hostile) {
        SCOPED_TRACE(text);
        const QString value = QString::fromUtf8(text);
        Message message = received();
        // Using the text as both name and address carries it into visible text and into link
        // targets.
        message.from = value + " <" + value + "@example.com>";
        message.to = QStringList { value + " <x@example.com>" };
        message.subject = value;

        EXPECT_EQ(structureOf(message.gmailQuoteForReply()), structureOf(plain.gmailQuoteForReply()));
        EXPECT_EQ(structureOf(message.gmailQuoteForForward()), structureOf(plain.gmailQuoteForForward()));
        EXPECT_EQ(structureOf(message.formatMessageInfo()), structureOf(plain.formatMessageInfo()));

        // The texts come back as written, and every link stays a mailto link.
        const HtmlDocument forward(message.gmailQuoteForForward());
        // Equal structure would also result from deleting the text, so this checks that it
        // survives and is escaped exactly once.
        EXPECT_TRUE(forward.body().text().contains("Subject: " + value));
        // structureOf ignores values, so a changed link scheme would go unnoticed without this
        // check.
        for (const HtmlNode &link : forward.xpath("//a"))
            EXPECT_TRUE(link.attribute("href").startsWith("mailto:")) << link.attribute("href").toStdString();
        const HtmlDocument info(message.formatMessageInfo());
        // An assertion that stops the test, since first() on an empty list is invalid.
        ASSERT_EQ(info.xpath("//h2").size(), 1);
        EXPECT_EQ(info.xpath("//h2").first().text(), value);
    }
}

} // namespace
