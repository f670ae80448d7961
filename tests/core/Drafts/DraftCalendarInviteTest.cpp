// A draft's meeting invitation: its JSON form, its time line, its card, and
// the card or the offered meeting times placed in a draft's body.
#include "Drafts/DraftCalendarInvite.h"

#include "Drafts/Draft.h"
#include "SupportingFiles/HtmlDocument.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The library's compiled-in card templates.
int qInitResources_orvanta_core_html();
// Both functions are declared at global scope, where Qt's resource compiler defines them. Declared
// inside the anonymous namespace they would be different functions and the link would fail.
int qCleanupResources_orvanta_core_html();

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Rendering a card also sends a usage event in the background, so the fixture supplies a service
// double to receive it. Tests that need no card share the same set-up.
class DraftCalendarInviteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        // The cards' usage events go to the double.
        service.exportEnvironment();
        service.allow("POST", "/service/v1/analytics/track");
    }
    // The cards' usage events are posted before the double goes.
    void TearDown() override { EXPECT_TRUE(waitForAnalyticsIdle()); }

    // Names in the order the double received them. Requests to other paths are skipped, and an
    // event without a name would show up as an empty string.
    QStringList trackedNames() const
    {
        QStringList names;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == "/service/v1/analytics/track")
                names << request.json.toObject().value("name").toString();
        }
        return names;
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
    // Members are destroyed after TearDown and in reverse order, so the double goes before the
    // configuration and only once TearDown has waited for the pending events.
    ServiceDouble service;
};

TEST_F(DraftCalendarInviteTest, TheJsonForm)
{
    const DraftCalendarInvite fresh;
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(fresh.id).hasMatch());
    // A new invitation writes its name as an empty string and its recipients as an empty array,
    // while an unset start, end, location or note is left out altogether.
    EXPECT_EQ(fresh.json(), (QJsonObject { { "id", fresh.id }, { "name", "" }, { "recipients", QJsonArray() } }));

    // Each case carries its own check, since what matters differs from one JSON text to the next.
    // The checks run on an invitation read from that text.
    const struct {
        const char *name;
        const char *json;
        std::function<void(const DraftCalendarInvite &)> check;
    } cases[] = {
        { "everything",
            R"({"id": "i1", "name": "Plan", "recipients": ["a@x", "b@x"], "start": "2024-03-06T09:00:00.000Z",
            "end": "2024-03-06T10:00:00+01:00", "location": "Room", "notes": "Bring"})",
            [](const DraftCalendarInvite &i) {
                EXPECT_EQ(i.id, "i1");
                EXPECT_EQ(i.name, "Plan");
                EXPECT_EQ(i.recipients, QStringList({ "a@x", "b@x" }));
                EXPECT_EQ(i.start, utc(2024, 3, 6, 9, 0, 0));
                // 10:00 at +01:00 is 09:00 UTC, the same moment as the start. Ignoring the offset
                // would give 10:00 and fail here.
                EXPECT_EQ(i.end, utc(2024, 3, 6, 9, 0, 0));
                EXPECT_EQ(i.location, "Room");
                EXPECT_EQ(i.notes, "Bring");
                EXPECT_EQ(DraftCalendarInvite(i.json()), i);
            } },
        { "no id gives a new one", R"({"name": "x"})",
            [](const DraftCalendarInvite &i) { EXPECT_EQ(i.id.size(), 24); } },
        { "values of the wrong kind", R"({"id": 3, "name": [], "recipients": "a@x", "start": "tomorrow", "end": 5,
            "location": {}, "notes": null, "attached": true})",
            [](const DraftCalendarInvite &i) {
                // A number is not converted to text: the id 3 is dropped and a new id of 24
                // characters is made, just as when the id is missing.
                EXPECT_EQ(i.id.size(), 24);
                EXPECT_FALSE(i.name);
                // A single string is not taken as a list of one. The next case is equally strict:
                // one number in the array empties the whole list instead of leaving "a@x".
                EXPECT_TRUE(i.recipients.isEmpty());
                EXPECT_FALSE(i.start);
                EXPECT_FALSE(i.end);
                EXPECT_FALSE(i.location);
                EXPECT_FALSE(i.notes);
                // The JSON says true, yet the value is not taken over.
                EXPECT_FALSE(i.attached);
            } },
        { "a number among the recipients", R"({"recipients": ["a@x", 1]})",
            [](const DraftCalendarInvite &i) { EXPECT_TRUE(i.recipients.isEmpty()); } },
        { "a start alone", R"({"start": "2024-03-06T09:00:00Z"})",
            [](const DraftCalendarInvite &i) {
                // The time line needs both ends. With only a start it is empty, but the start
                // itself is still written to the JSON.
                EXPECT_EQ(i.timeString(), "");
                EXPECT_TRUE(i.json().contains("start"));
                EXPECT_FALSE(i.json().contains("end"));
                // An unset name is written as "", so reading it back gives an empty name instead
                // of none. A round trip therefore does not return an equal invitation when the
                // name is unset.
                EXPECT_EQ(DraftCalendarInvite(i.json()).name, "") << "an absent name comes back empty";
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(DraftCalendarInvite(jsonObject(c.json)));
    }

    Draft draft;
    draft.to = { "a@x", "b@x" };
    draft.cc = { "b@x" };
    // The recipients are those of "to" followed by those of "cc". Duplicates are kept, so b@x
    // appears twice.
    EXPECT_EQ(DraftCalendarInvite(draft).recipients, QStringList({ "a@x", "b@x", "b@x" }));
}

TEST_F(DraftCalendarInviteTest, TheTimeLineAndTheCardShowTheirValuesAsText)
{
    // The time text expected below depends on this locale and zone. On these March dates New York
    // is five hours behind UTC, so 14:00 UTC reads 9:00 and 15:30 UTC reads 10:30.
    const UserCalendar calendar("en_US", "America/New_York");
    DraftCalendarInvite invite;
    // This name, the recipient and the location below hold markup that would become elements if
    // put into the card unescaped. The location starts with a quote and a bracket so that it would
    // also break out of an attribute.
    invite.name = "<script>alert(1)</script>";
    invite.start = utc(2024, 3, 6, 14, 0, 0);
    invite.end = utc(2024, 3, 7, 15, 30, 0);
    invite.recipients = { "<b>bob</b>@x" };
    invite.location = "\"><img src=x onerror=alert(2)>";
    // The day is given once, for the start; the end adds just its time. The character before AM is
    // a narrow no-break space, so an ordinary space in the expected text would not match.
    EXPECT_EQ(invite.timeString(), QString::fromUtf8("Wed, Mar 06 at 9:00\u202FAM - 10:30\u202FAM"));

    const QString card = invite.toHTML();
    ASSERT_FALSE(card.isEmpty());
    // The event arrives some time after toHTML returns, hence the wait. Comparing the whole list
    // also shows that one card sends one event.
    EXPECT_TRUE(waitFor([&] { return trackedNames() == QStringList { "Calendar Invite Created" }; }));
    const HtmlDocument document(card);
    // These three checks cover the whole card, so they also require that the template itself has
    // no script, img or b element. Adding one there would fail this test even with the values
    // escaped.
    EXPECT_TRUE(document.select("script").isEmpty());
    EXPECT_TRUE(document.select("img").isEmpty());
    EXPECT_TRUE(document.select("b").isEmpty());
    const QList<HtmlNode> cards = document.select(".ov-calendar-invite");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.front().attribute("id"), invite.id);
    // Reading the text decodes the entities again, so the values can be compared in their original
    // form.
    const QString text = cards.front().text();
    for (const QString &shown : { *invite.name, *invite.location, invite.recipients.front(), invite.timeString() })
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
}

TEST_F(DraftCalendarInviteTest, TheInsertionScriptCarriesTheCardAsOneStringLiteral)
{
    DraftCalendarInvite invite;
    // Both kinds of quote, a closing script tag and a line break: characters that could end or
    // break a string literal in a script.
    invite.name = "it's \"quoted\" </script>\n";
    const QString script = invite.toJSString();
    // The script first inserts an empty container between two blank lines and then fills it,
    // finding it by its id. The card is not part of the single-quoted insertHTML argument, so its
    // quotes cannot end that string.
    const QString prefix = "document.execCommand('insertParagraph',false); document.execCommand('insertHTML', false, "
                           "'<div><br></div><div id=\"ov-calendar-invite\"></div><div><br></div>'); "
                           "document.getElementById('ov-calendar-invite').innerHTML = ";
    ASSERT_TRUE(script.startsWith(prefix));
    // Cutting off the prefix and the final two characters, a semicolon and a line break, leaves
    // the literal alone.
    const QString literal = script.mid(prefix.size()).chopped(2);
    EXPECT_TRUE(script.endsWith(";\n"));
    // A JSON document holds an array or an object, not a bare string, so the literal is wrapped in
    // brackets to be parsed.
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    ASSERT_TRUE(parsed.isArray()) << literal.toStdString();
    // The card is rendered a second time here, so rendering the same invitation twice has to give
    // the same HTML.
    EXPECT_EQ(parsed.array().at(0).toString(), invite.toHTML());
    // A line break in the card must be written as an escape, because a quoted script string may
    // not run over several lines.
    EXPECT_FALSE(literal.contains('\n'));
}

TEST_F(DraftCalendarInviteTest, WithoutItsTemplateTheCardIsEmptyAndTheScriptWhole)
{
    // The templates taken out of the library before the first card.
    qCleanupResources_orvanta_core_html();
    DraftCalendarInvite invite;
    invite.name = "Plan";
    QString script;
    {
        // The capture covers just the one call in this block. Exactly one message is expected, so
        // the missing template must be reported, and not more than once.
        ExpectLog missing("orvanta.system", "Failed to retrieve bundle");
        script = invite.toJSString();
        EXPECT_EQ(missing.matched(), 1);
    }
    // Puts the templates back for the tests that follow in the same process. The check before it
    // is an EXPECT, not an ASSERT, so a failure there does not skip this line.
    qInitResources_orvanta_core_html();
    // The empty card still becomes a literal, "", so the assignment remains a complete statement.
    EXPECT_EQ(script,
        "document.execCommand('insertParagraph',false); document.execCommand('insertHTML', false, "
        "'<div><br></div><div id=\"ov-calendar-invite\"></div><div><br></div>'); "
        "document.getElementById('ov-calendar-invite').innerHTML = \"\";\n");
}

// The body's top-level elements: "invite", "times", "signature", "spacer"
// or the element's name.
QStringList calendarOutline(const QString &body)
{
    QStringList outline;
    const HtmlDocument document(body);
    // Only direct children of the body are visited, so the card inside the ov-calendar-invite
    // container does not appear as an entry of its own. The id is checked before the class, and a
    // spacer must have ov-spacer as its whole class.
    for (const HtmlNode &child : document.body().children()) {
        const QString id = child.attribute("id");
        if (id == "ov-calendar-invite")
            outline << "invite";
        else if (id == "ov-calendar-availability")
            outline << "times";
        else if (id == "osignature")
            outline << "signature";
        else if (child.attribute("class") == "ov-spacer")
            outline << "spacer";
        else
            outline << child.name();
    }
    return outline;
}

TEST_F(DraftCalendarInviteTest, OneMeetingBlockStandsJustBeforeTheSignature)
{
    const QString signature = "<div id=\"osignature\">Ada</div>";
    const QString spacer = "<div class=\"ov-spacer\"><br></div>";
    // The card's id is "old", so a card left over from the starting body can be told from a newly
    // inserted one.
    const QString card = "<div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite\" id=\"old\">x</div></div>";
    const QString times = "<div id=\"ov-calendar-availability\"><ul><li>Mon</li></ul></div>";
    enum Step { invite, offer };
    // The outlines show the rule for spacers: however many the body had, one remains, directly
    // before the meeting block. The first case starts with two, one of them after the signature;
    // the case with an empty body starts with none and gains one.
    const struct {
        const char *name;
        QString body;
        std::vector<Step> steps;
        QStringList outline;
        bool invited;
    } cases[] = {
        { "a card before the signature; stray spacers go", "<p>Hi</p>" + spacer + "<p>more</p>" + signature + spacer,
            { invite }, { "p", "p", "spacer", "invite", "signature" }, true },
        { "a card ends a body without signature", "<p>Hi</p>" + spacer, { invite }, { "p", "spacer", "invite" }, true },
        { "a second card replaces the first", "<p>Hi</p>" + spacer + card + signature, { invite, invite },
            { "p", "spacer", "invite", "signature" }, true },
        { "a card replaces offered times", "<p>Hi</p>" + spacer + times + signature, { invite },
            { "p", "spacer", "invite", "signature" }, true },
        { "offered times replace a card and the invitation", "<p>Hi</p>" + spacer + card + signature, { offer },
            { "p", "spacer", "times", "signature" }, false },
        { "offered times twice leave the second", "<p>Hi</p>" + signature, { offer, offer },
            { "p", "spacer", "times", "signature" }, false },
        { "offered times end a body without signature", "<p>Hi</p>", { offer }, { "p", "spacer", "times" }, false },
        { "an empty body", "", { invite }, { "spacer", "invite" }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Draft draft;
        draft.body = c.body;
        // A card in the body stands for an invitation of the draft.
        if (c.body.contains("ov-calendar-invite"))
            draft.calendarInvite = DraftCalendarInvite();
        // Holds the invitation of the latest step. After two insertions the draft must hold the
        // second one, both in its field and in its body.
        DraftCalendarInvite last;
        int offers = 0;
        for (const Step step : c.steps) {
            if (step == invite) {
                last = DraftCalendarInvite();
                last.name = "Plan";
                draft.injectCalendarInvite(last);
            } else {
                // The counter goes up before it is used, so the first offer reads "Slot 1" and the
                // second "Slot 2". The text check below can then tell which of them was left.
                draft.injectCalendarAvailabilities(QStringLiteral("<ul><li>Slot %1</li></ul>").arg(++offers));
            }
        }
        EXPECT_EQ(calendarOutline(draft.body), c.outline) << draft.body.toStdString();
        const HtmlDocument document(draft.body);
        ASSERT_EQ(bool(draft.calendarInvite), c.invited);
        if (c.invited) {
            EXPECT_EQ(draft.calendarInvite, last);
            const QList<HtmlNode> cards = document.select(".ov-calendar-invite");
            // An ASSERT, because the next line takes the first element and needs the list not to
            // be empty.
            ASSERT_EQ(cards.size(), 1);
            EXPECT_EQ(cards.front().attribute("id"), last.id);
        } else {
            EXPECT_EQ(document.select("#ov-calendar-availability").front().text(), QString("Slot %1").arg(offers));
        }
        // Each case ends with either an invitation or offered times, never both, so the two
        // answers have to be opposite.
        EXPECT_TRUE(draft.availabilities() != c.invited);
    }
}

TEST_F(DraftCalendarInviteTest, ABodyThatDoesNotParseWholeKeepsWhatItHolds)
{
    // Nesting past the parser's limit: nothing is taken out or moved, the
    // card goes at the end.
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    // The spacer and the signature lie beyond the point where the parser stops. In a body parsed
    // whole, the card would be placed before this signature.
    deep += "<div class=\"ov-spacer\"><br></div><div id=\"osignature\">Ada</div>";
    Draft draft;
    draft.body = deep;
    DraftCalendarInvite meeting;
    draft.injectCalendarInvite(meeting);
    EXPECT_TRUE(draft.body.startsWith(deep));
    // Just the start is compared, because the card goes on with an id generated for this
    // invitation.
    EXPECT_TRUE(
        draft.body.mid(deep.size()).startsWith("<div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite\""));
    // The spacer that was there is kept and none is added, unlike in a body that parses whole.
    EXPECT_EQ(draft.body.count("ov-spacer"), 1);
    // The invitation is recorded in the draft even though its card could only be appended.
    EXPECT_EQ(draft.calendarInvite, meeting);

    Draft offered;
    offered.body = deep;
    offered.injectCalendarAvailabilities("<p>Tue</p>");
    // Offered times have no generated id, so the whole body can be compared: the old text
    // unchanged, then the block, with no spacer between.
    EXPECT_EQ(offered.body, deep + "<div id=\"ov-calendar-availability\"><p>Tue</p></div>");
}

} // namespace
