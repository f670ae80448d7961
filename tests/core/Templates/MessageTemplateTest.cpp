// The template record: the service's JSON and the store's row, the
// placeholder text replacement, and the two body normalisations with their
// rule that an unchanged body keeps its exact text.
#include "Templates/MessageTemplate.h"

#include "Base/Store/Cache.h"
#include "SupportingFiles/HtmlDocument.h"

#include "support/Fixtures.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Feeds literal JSON and HTML to the record and compares the fields it ends up with, the JSON it
// writes and the body it leaves behind. The fixture installs a virtual clock at this instant
// before each test, so dates the record fills in for itself can be compared to the millisecond.
// The same full JSON literal serves the parsing, storage and attachment tests. The normalisation
// tests parse an HtmlDocument from the record's own body and pass it in, because the document and
// the stored text can end up different.
const QDateTime startTime = utc(2024, 3, 1, 12, 0, 0, 250);

class MessageTemplateTest : public ::testing::Test {
protected:
    // The clock must be in place before a test builds a record, since missing dates are taken from
    // the current time. Only the address is kept here, so that a test can advance the clock.
    void SetUp() override { clock = &VirtualClock::install(startTime); }
    VirtualClock *clock = nullptr;
};

// The first attachment claims the template "other" and the second has no cloudUrl; the tests below
// rely on both.
const char *const fullTemplate = R"({
    "id": "tpl-1", "type": "message", "name": "Follow-up", "keyword": "fu", "subject": "About {{topic}}",
    "body": "<p>Hi {{first_name}}</p>", "updated": "2024-02-10T08:30:00.500Z", "user": "u1", "team": "T1",
    "attachments": [
        {"id": "a1", "filename": "plan.pdf", "cloud": true, "cloudUrl": "https://files.example/a1", "template": "other"},
        {"id": "a2", "filename": "logo.png", "inline": true}
    ]
})";

TEST_F(MessageTemplateTest, ReadsTheServiceFormAndWritesItBack)
{
    const MessageTemplate read(jsonObject(fullTemplate));
    EXPECT_FALSE(read.isNew);
    EXPECT_EQ(read.id, "tpl-1");
    EXPECT_EQ(read.name, "Follow-up");
    EXPECT_EQ(read.keyword, "fu");
    EXPECT_EQ(read.subject, QString("About {{topic}}"));
    EXPECT_EQ(read.body, "<p>Hi {{first_name}}</p>");
    EXPECT_EQ(read.updatedDate, utc(2024, 2, 10, 8, 30, 0, 500));
    // The JSON carries no creation date, so the record takes the clock's present time,
    // 12:00:00.250.
    EXPECT_EQ(read.createdDate, startTime);
    EXPECT_EQ(read.userId, QString("u1"));
    EXPECT_EQ(read.teamId, QString("T1"));
    // A fatal check, because the lines below index both elements.
    ASSERT_EQ(read.attachments.size(), 2);
    // Each file names the template it came with, whatever its own JSON said.
    EXPECT_EQ(read.attachments[0].template_, QString("tpl-1"));
    EXPECT_EQ(read.attachments[1].template_, QString("tpl-1"));
    EXPECT_TRUE(read.attachments[0].cloud);

    const QJsonObject written = read.json();
    // QJsonObject lists its keys sorted, hence the alphabetical order. The keyword and the updated
    // date are read but not sent back, and the exact list also catches a field that is added.
    EXPECT_EQ(written.keys(), (QStringList { "attachments", "body", "id", "name", "subject", "team", "type", "user" }));
    EXPECT_EQ(written.value("type"), "message");
    EXPECT_EQ(written.value("attachments").toArray().size(), 2);
    // The replaced template id goes out as well, so nothing of "other" returns to the service.
    EXPECT_EQ(written.value("attachments").toArray()[0].toObject().value("template"), "tpl-1");
}

TEST_F(MessageTemplateTest, AnyShapeOfJsonGivesTheDefaults)
{
    struct Case {
        const char *name;
        const char *json;
    };
    // A wrong type gives the default and is not converted: the id 5 becomes "" and not "5". One
    // string among the attachments discards the whole list, including the valid object before it.
    const Case cases[] = {
        { "empty", "{}" },
        { "every value mistyped",
            R"({"id": 5, "name": [], "keyword": {}, "subject": 1, "body": null, "updated": "yesterday",
                "user": 3, "team": false, "attachments": {"id": "a"}})" },
        { "attachments not all objects", R"({"attachments": [{"id": "a"}, "b"]})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MessageTemplate read(jsonObject(c.json));
        EXPECT_EQ(read.id, "");
        EXPECT_EQ(read.name, "");
        EXPECT_EQ(read.body, "");
        // A missing subject reads as present and empty, so it is written back.
        EXPECT_EQ(read.subject, QString(""));
        // "yesterday" does not parse as a date, so it is treated like a missing one and becomes
        // the clock's time.
        EXPECT_EQ(read.updatedDate, startTime);
        // User and team stay unset when missing or mistyped, unlike the subject, which becomes an
        // empty string.
        EXPECT_FALSE(read.userId);
        EXPECT_FALSE(read.teamId);
        EXPECT_TRUE(read.attachments.isEmpty());
        // An empty id and an empty attachment list are left out of the JSON, while name and body
        // are written even when empty.
        EXPECT_EQ(read.json(), jsonObject(R"({"name": "", "body": "", "subject": "", "type": "message"})"));
    }
}

TEST_F(MessageTemplateTest, ANewTemplateWritesNoIdNoSubjectAndNoDates)
{
    MessageTemplate made("Name", "key", "<p>b</p>");
    EXPECT_TRUE(made.id.isEmpty());
    EXPECT_EQ(made.updatedDate, startTime);
    EXPECT_EQ(made.createdDate, startTime);
    EXPECT_EQ(made.json(), jsonObject(R"({"name": "Name", "body": "<p>b</p>", "type": "message"})"));
    // An unset subject is omitted but an empty one is written as "", so the two states must stay
    // distinct.
    made.subject = "";
    made.teamId = "T1";
    EXPECT_EQ(made.json(),
        jsonObject(R"({"name": "Name", "body": "<p>b</p>", "subject": "", "team": "T1", "type": "message"})"));
}

TEST_F(MessageTemplateTest, TheStoredRowReadsBackWithoutIsNewAndWithTheTimeOfReading)
{
    const auto configuration = TestCoreConfiguration::configure();
    MessageTemplate stored(jsonObject(fullTemplate));
    // Set by hand so that the false read back below shows the flag does not survive storage.
    stored.isNew = true;
    MessageTemplate personal("Personal", "p", "<p>x</p>");
    // A record built from name, keyword and body has an empty id, so it gets one before it is
    // saved and queried.
    personal.id = "tpl-2";
    ASSERT_TRUE(Cache::sharedInstance().save(stored));
    ASSERT_TRUE(Cache::sharedInstance().save(personal));

    // An hour passes between saving and reading. Without it, the time of reading and the time of
    // building would be equal and the createdDate check would prove nothing.
    clock->advance(std::chrono::hours(1));
    const std::optional<MessageTemplate> read
        = Cache::sharedInstance().fetchSingle<MessageTemplate>(stored.singleQuery());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isNew);
    EXPECT_EQ(read->createdDate, startTime.addSecs(3600));
    // Only the two fields that are expected to differ are adjusted, so the single comparison
    // covers the rest of the record.
    MessageTemplate expected = stored;
    expected.isNew = false;
    expected.createdDate = read->createdDate;
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->attachments[1].name, "logo.png");

    const std::optional<MessageTemplate> readPersonal
        = Cache::sharedInstance().fetchSingle<MessageTemplate>(personal.singleQuery());
    ASSERT_TRUE(readPersonal);
    // Optionals that were never set come back unset, not as empty strings.
    EXPECT_FALSE(readPersonal->subject);
    EXPECT_FALSE(readPersonal->teamId);
    EXPECT_FALSE(readPersonal->userId);
    EXPECT_TRUE(readPersonal->attachments.isEmpty());
}

TEST_F(MessageTemplateTest, DoubleBracedNamesBecomePlaceholders)
{
    // The comparison is on exact text, so the spaces around the equals sign, the attribute order
    // and the mixed quotes are all part of the expected result.
    const QString span = R"(<span class = "data-ov-var" contenteditable="false" )"
                         R"(style="background-color: #FECD50;" onclick='selectOvVar(this);'>)";
    struct Case {
        QString text;
        QString expected;
    };
    // Names of letters, digits and underscores match; an empty name, inner spaces or a hyphen
    // leave the text alone. In {{{x}}} the inner two pairs of braces are consumed and one brace
    // stays on each side.
    const Case cases[] = {
        { "Hi {{first_name}}, {{first_name}}!", "Hi " + span + "first_name</span>, " + span + "first_name</span>!" },
        { "{{a}}{{B2}}", span + "a</span>" + span + "B2</span>" },
        { "no placeholder", "no placeholder" },
        { "{{ spaced }} {{}} {single} {{a-b}}", "{{ spaced }} {{}} {single} {{a-b}}" },
        { "{{{x}}}", "{" + span + "x</span>}" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageTemplate::replaceWithPlaceholders(c.text), c.expected) << c.text.toStdString();
}

TEST_F(MessageTemplateTest, PlaceholdersAreNormalisedAndAnUnchangedBodyKeepsItsText)
{
    // Every attribute the step looks for is already here. The mixed quoting would show up in the
    // text comparison if the body were serialised again.
    const QString complete = R"(<p>Dear <span class="data-ov-var" contenteditable='false' )"
                             R"(style="color:red" onclick="selectOvVar(this);">name</span>,</p>)";
    // Two results are tracked apart: rewritten concerns the record's body, spansWithClick the
    // parsed document.
    struct Case {
        const char *name;
        QString body;
        bool useJavascript;
        bool rewritten;
        int spansWithClick; // in the document after the step
    };
    // With useJavascript false, "bare" still gains contenteditable and style, so its body is
    // rewritten, yet it has no click handler and counts 0. The second case loses its handler in
    // the document while its body keeps the onclick.
    const Case cases[] = {
        { "complete, with handlers", complete, true, false, 1 },
        { "complete, handlers taken off the document only", complete, false, false, 0 },
        { "editable", R"(<span class="data-ov-var" contenteditable="true" style="x">n</span>)", true, true, 1 },
        { "bare", R"(<span class="data-ov-var">n</span>)", false, true, 0 },
        { "no placeholder", "<p>plain &amp; simple</p>", true, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageTemplate messageTemplate("n", "k", c.body);
        HtmlDocument document(c.body);
        messageTemplate.updateTemplatePlaceholders(document, c.useJavascript);
        EXPECT_EQ(messageTemplate.body != c.body, c.rewritten) << messageTemplate.body.toStdString();
        EXPECT_EQ(document.select("span[onclick='selectOvVar(this);']").size(), c.spansWithClick);
        if (c.rewritten) {
            // The new body is parsed again, so the check does not depend on how the attributes are
            // serialised.
            const HtmlDocument written(messageTemplate.body);
            EXPECT_EQ(written.select("span.data-ov-var[contenteditable='false'][style]").size(), 1);
        }
    }
    // A present style of any value stays.
    MessageTemplate kept("n", "k", R"(<span class="data-ov-var" style="color:red">n</span>)");
    HtmlDocument document(kept.body);
    kept.updateTemplatePlaceholders(document, true);
    // The red style is kept instead of the default one, while the missing handler is still added.
    EXPECT_EQ(HtmlDocument(kept.body).select("span[style='color:red'][onclick='selectOvVar(this);']").size(), 1);
}

TEST_F(MessageTemplateTest, AttachmentElementsPointAtTheCloud)
{
    MessageTemplate messageTemplate(jsonObject(fullTemplate));
    // The body from the JSON is replaced by three elements: one whose attachment has a cloud URL,
    // one whose attachment has none, and one whose id matches no attachment.
    messageTemplate.body = R"(<img data-ov-attachment-id="a1" src="file:///tmp/a1" href="x">)"
                           R"(<a data-ov-attachment-id="a2" href="https://files.example/old">logo</a>)"
                           R"(<a data-ov-attachment-id="zz" href="keep">other</a>)";
    HtmlDocument document(messageTemplate.body);
    messageTemplate.updateTemplateAttachments(document);
    const HtmlDocument written(messageTemplate.body);
    // Both attributes must be right on the same element for this to count 1.
    EXPECT_EQ(written.select("img[src='https://files.example/a1'][href='https://files.example/a1']").size(), 1);
    // a2 has no cloud URL: its link points at the empty address the record holds.
    EXPECT_EQ(written.select("a[data-ov-attachment-id='a2'][href='']").size(), 1);
    // An id the record does not know leaves the link as it was.
    EXPECT_EQ(written.select("a[data-ov-attachment-id='zz'][href='keep']").size(), 1);

    // Already pointing at the cloud: not rewritten.
    MessageTemplate pointing(jsonObject(fullTemplate));
    // The upper-case tag and single quotes would reveal a body that was serialised again. The
    // absent href alone does not cause a rewrite.
    pointing.body = R"(<IMG data-ov-attachment-id="a1" src='https://files.example/a1'>)";
    const QString before = pointing.body;
    HtmlDocument pointingDocument(pointing.body);
    pointing.updateTemplateAttachments(pointingDocument);
    EXPECT_EQ(pointing.body, before);
}

} // namespace
