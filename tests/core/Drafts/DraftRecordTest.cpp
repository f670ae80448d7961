// A draft's two outside forms (the service's JSON and the stored row), its
// sending account, derived values and follow-up dates, on a real store file.
#include "Drafts/Draft.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/WireDates.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/Fixtures.h"
#include "support/QtPrinters.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Takes drafts out to the service's JSON and to stored rows and back, and checks what survives,
// what is reset and which default replaces a value of the wrong kind. Further tests cover the
// sending account, the flags worked out from body, Bcc and account, and follow-up dates. All share
// a virtual clock, so dates taken from the time of reading can be compared exactly. Several tests
// sign in somebody else or nobody, which is why the user below is signed in again before each one.
const char *const draftRecordUser = R"({"id": "u", "email": "ada@example.com",
    "preferences": {"linkTracking": true},
    "accounts": [
        {"id": "a1", "type": "google", "email": "ada@example.com", "autoBcc": "archive@example.com",
         "signature": "<div>Ada at <a href=\"https://orvanta.invalid/s\">Orvanta</a></div>"},
        {"id": "a2", "type": "imap", "email": "ada@work.example"},
        {"id": "al", "type": "alias", "account": "a2", "email": "boss@work.example"}]})";

// The clock is installed when the fixture is constructed, before SetUp() signs in, so each test
// starts at noon UTC on 5 March 2024. Tests that need another time advance it from there.
class DraftRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        signIn(draftRecordUser);
    }
    void TearDown() override { signIn(nullptr); }

    static Draft fromJson(const char *text) { return Draft(jsonObject(text)); }

    // Saves the draft and fetches it again with the draft's own query. If nothing is found, the
    // failure is recorded and an empty draft returned, so the caller's comparisons fail instead of
    // reading an empty optional. ASSERT macros are no choice here, as they need a function that
    // returns nothing.
    static Draft storedAndRead(const Draft &draft)
    {
        EXPECT_TRUE(Cache::sharedInstance().save(draft));
        const std::optional<Draft> read = Cache::sharedInstance().fetchSingle<Draft>(draft.singleQuery());
        EXPECT_TRUE(read);
        return read.value_or(Draft());
    }

    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 5, 12, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration;
};

// Raw values are matched to the letter. What is not recognised becomes Draft and not Unknown;
// Unknown comes only from the text "unknown".
TEST_F(DraftRecordTest, StatusIsTakenOnlyFromItsExactRawValue)
{
    const struct {
        // A QJsonValue rather than a text, so a number and null can be tried as well.
        QJsonValue status;
        DraftStatus expected;
    } cases[] = {
        { "draft", DraftStatus::Draft },
        { "scheduled", DraftStatus::Scheduled },
        { "sending", DraftStatus::Sending },
        { "failed", DraftStatus::Failed },
        { "unknown", DraftStatus::Unknown },
        { "Scheduled", DraftStatus::Draft },
        { "FAILED", DraftStatus::Draft },
        { "", DraftStatus::Draft },
        { "sent", DraftStatus::Draft },
        { 2, DraftStatus::Draft },
        { QJsonValue::Null, DraftStatus::Draft },
    };
    for (const auto &c : cases) {
        // The value is wrapped in an array because a QJsonDocument holds an array or an object,
        // not a single value.
        SCOPED_TRACE(QJsonDocument(QJsonArray { c.status }).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(Draft(QJsonObject { { "status", c.status } }).status, c.expected);
        // The way back: each expected status has a raw value that reads as the same status again.
        EXPECT_EQ(draftStatusFromRawValue(rawValue(c.expected)), c.expected);
    }
}

// Sets nearly every field, writes the draft, moves the clock and reads the JSON into a second
// draft. Fields that are not written have to come back with their defaults, even though they were
// set here.
TEST_F(DraftRecordTest, TheServiceFormIsWrittenAndReadBack)
{
    Draft draft;
    draft.id = "d1";
    draft.subject = "Line\none\ttab\rend";
    draft.status = DraftStatus::Scheduled;
    draft.track = false;
    draft.to = { "Bob <bob@example.com>" };
    draft.cc = { "carol@example.com", "dan@example.com" };
    draft.bcc = { "archive@example.com" };
    draft.threadId = "t2";
    draft.threadApiId = "t1";
    draft.smtpId = "<smtp@x>";
    draft.messageId = "m1";
    draft.body = "<p>Hello</p>";
    draft.history = "<div class=\"gmail_extra\">quoted</div>";
    auto attachment = std::make_shared<Attachment>();
    attachment->id = "f1";
    attachment->name = "plan.pdf";
    draft.attachments = { attachment };
    // The extra 123 milliseconds show that the written date keeps them and that reading does not
    // round them away.
    draft.scheduledDate = utc(2024, 3, 6, 9, 30, 0).addMSecs(123);
    // An interval of 0 marks a follow-up at a fixed date, which has to come back unchanged
    // although the clock moves on before the reading.
    draft.waiting = ThreadWaiting(utc(2024, 3, 8, 8, 0, 0), 0);
    DraftCalendarInvite invite;
    invite.name = "Planning";
    draft.calendarInvite = invite;
    draft.template_ = "tpl";
    draft.error = "it broke";
    draft.cancelBy = utc(2024, 3, 5, 12, 0, 30);
    draft.isNew = true;
    draft.needsResolve = true;

    const QJsonObject json = draft.json();
    // The newline, the tab and the carriage return each become one space. The draft itself is not
    // compared, only its written form.
    EXPECT_EQ(json.value("subject"), "Line one tab end");
    // Body and quote travel as one text. Reading parts them again, as the checks on body and
    // history further down show.
    EXPECT_EQ(json.value("body"), "<p>Hello</p><div class=\"gmail_extra\">quoted</div>");
    EXPECT_EQ(json.value("scheduled"), "2024-03-06T09:30:00.123Z");
    EXPECT_EQ(json.value("from"), "ada@example.com") << "the default sender";
    EXPECT_EQ(json.value("account"), "a1");
    // Writing has an effect on the draft itself: it named no account, and json() has left the
    // default one in accountId.
    EXPECT_EQ(draft.accountId, "a1");
    // Comes from the user's linkTracking preference and not from the draft, whose own track is
    // false here.
    EXPECT_EQ(json.value("trackLinks"), true);
    for (const char *key : { "updated", "created", "error", "cancelBy", "isNew", "needsResolve", "history" })
        EXPECT_FALSE(json.contains(key)) << key;

    // An hour passes between writing and reading, so a date taken at reading differs from one
    // taken at writing.
    clock.advance(std::chrono::hours(1));
    const Draft read(json);
    EXPECT_EQ(read.id, "d1");
    EXPECT_EQ(read.subject, "Line one tab end");
    EXPECT_EQ(read.status, DraftStatus::Scheduled);
    EXPECT_FALSE(read.track);
    EXPECT_EQ(read.to, draft.to);
    EXPECT_EQ(read.cc, draft.cc);
    EXPECT_EQ(read.bcc, draft.bcc);
    EXPECT_EQ(read.threadId, "t2");
    EXPECT_EQ(read.threadApiId, "t1");
    EXPECT_EQ(read.smtpId, "<smtp@x>");
    EXPECT_EQ(read.messageId, "m1");
    EXPECT_EQ(read.body, "<p>Hello</p>");
    EXPECT_EQ(read.history, draft.history);
    // Stops the test on an empty list, because front() on the next line needs an entry.
    ASSERT_EQ(read.attachments.size(), 1);
    EXPECT_EQ(read.attachments.front()->name, "plan.pdf");
    EXPECT_EQ(read.scheduledDate, draft.scheduledDate);
    ASSERT_TRUE(read.waiting);
    EXPECT_EQ(read.waiting->when, draft.waiting->when);
    EXPECT_EQ(read.calendarInvite, draft.calendarInvite);
    EXPECT_EQ(read.template_, "tpl");
    // The service's dates were not sent: reading takes the time of reading.
    EXPECT_EQ(read.createdDate, clock.currentDateTime());
    EXPECT_EQ(read.updatedDate, clock.currentDateTime());
    EXPECT_EQ(read.resolveDate, clock.currentDateTime());
    // Both were true in the first draft. They are not part of the service's form, so the draft
    // read back starts with false.
    EXPECT_FALSE(read.isNew);
    EXPECT_FALSE(read.needsResolve);
    EXPECT_FALSE(read.error);
    EXPECT_FALSE(read.cancelBy);
}

TEST_F(DraftRecordTest, KeysWrittenAbsentOrNull)
{
    Draft bare;
    const QJsonObject json = bare.json();
    // isNull() is false for a missing key, whose value is undefined. These two checks therefore
    // require the keys to be present with null in them.
    EXPECT_TRUE(json.value("scheduled").isNull());
    EXPECT_TRUE(json.value("waiting").isNull());
    for (const char *key : { "attachments", "calendarInvite", "template", "thread", "threadV2", "smtp", "message" })
        EXPECT_FALSE(json.contains(key)) << key;
    // An empty recipient list is written as an empty array. A missing key would not compare equal
    // to one.
    for (const char *key : { "to", "cc", "bcc" })
        EXPECT_EQ(json.value(key), QJsonArray()) << key;

    // Nobody signed in: no sender, no link tracking, the account as it was.
    signIn(nullptr);
    Draft named;
    // With no user there is no default account to move to, so the unknown id is written as it
    // stands.
    named.accountId = "gone";
    const QJsonObject signedOut = named.json();
    EXPECT_FALSE(signedOut.contains("from"));
    EXPECT_EQ(signedOut.value("account"), "gone");
    EXPECT_EQ(signedOut.value("trackLinks"), false);
    EXPECT_FALSE(Draft().json().contains("account"));
}

// A value of the wrong kind is treated as if its key were missing, and the other fields are still
// read. The clock does not move here, so dates that fall back to the time of reading are known.
TEST_F(DraftRecordTest, ServiceValuesOfTheWrongKindKeepTheDefaults)
{
    const struct {
        const char *name;
        const char *json;
        // Each case checks the fields it is about, which are too different for shared columns.
        std::function<void(const Draft &)> check;
    } cases[] = {
        { "no id", R"({"subject": "s"})", [](const Draft &d) { EXPECT_EQ(d.id, ""); } },
        { "numbers for texts", R"({"id": 5, "subject": 7, "body": [], "threadV2": 1, "template": {}})",
            [](const Draft &d) {
                EXPECT_EQ(d.id, "");
                EXPECT_EQ(d.subject, "");
                EXPECT_EQ(d.body, "");
                EXPECT_FALSE(d.threadId);
                EXPECT_FALSE(d.template_);
            } },
        { "a number among the recipients", R"({"to": ["a@x", 3], "cc": "b@x", "bcc": null})",
            [](const Draft &d) {
                // One wrong entry costs the whole list: "a@x" is lost along with the 3. A single
                // text is not taken as a list of one either.
                EXPECT_TRUE(d.to.isEmpty());
                EXPECT_TRUE(d.cc.isEmpty());
                EXPECT_TRUE(d.bcc.isEmpty());
            } },
        { "an attachment that is no object", R"({"attachments": [{"id": "f"}, "g"]})",
            [](const Draft &d) { EXPECT_TRUE(d.attachments.isEmpty()); } },
        { "track as a number", R"({"track": 0})", [](const Draft &d) { EXPECT_TRUE(d.track); } },
        { "null dates", R"({"scheduled": null, "waiting": null, "cancelBy": null, "calendarInvite": null})",
            [](const Draft &d) {
                EXPECT_FALSE(d.scheduledDate);
                EXPECT_FALSE(d.waiting);
                EXPECT_FALSE(d.cancelBy);
                EXPECT_FALSE(d.calendarInvite);
            } },
        { "garbage dates", R"({"scheduled": "soon", "updated": "yesterday", "created": 3, "cancelBy": "x"})",
            [](const Draft &d) {
                EXPECT_FALSE(d.scheduledDate);
                // The updated and created dates always have a value, so unreadable ones become the
                // time of reading, while the optional dates stay empty.
                EXPECT_EQ(d.updatedDate, utc(2024, 3, 5, 12, 0, 0));
                EXPECT_EQ(d.createdDate, utc(2024, 3, 5, 12, 0, 0));
                EXPECT_FALSE(d.cancelBy);
            } },
        { "a date without zone", R"({"scheduled": "2024-03-06T09:30:00"})",
            [](const Draft &d) { EXPECT_FALSE(d.scheduledDate); } },
        { "dates with offsets and without milliseconds",
            R"({"scheduled": "2024-03-06T11:30:00+02:00", "updated": "2024-03-01T10:00:00.250Z",
                "cancelBy": "2024-03-05T12:00:30Z"})",
            [](const Draft &d) {
                // 11:30 at two hours ahead of UTC is 09:30 UTC.
                EXPECT_EQ(d.scheduledDate, utc(2024, 3, 6, 9, 30, 0));
                EXPECT_EQ(d.updatedDate, utc(2024, 3, 1, 10, 0, 0).addMSecs(250));
                // The service's form gave no resolve date of its own, so the updated date is used
                // for it.
                EXPECT_EQ(d.resolveDate, d.updatedDate);
                EXPECT_EQ(d.cancelBy, utc(2024, 3, 5, 12, 0, 30));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(fromJson(c.json));
    }
}

TEST_F(DraftRecordTest, HostileServiceDraftsLoseNothingElse)
{
    // A huge body, deep nesting and an unpaired surrogate next to good fields.
    QString body = QString(300, QLatin1Char('<')).replace(QLatin1String("<"), QLatin1String("<div>"));
    // Another 10485760 letters after the 300 opening tags, none of which is ever closed.
    body += QString(10 * 1024 * 1024, QLatin1Char('x'));
    body += QChar(0xD800);
    QJsonArray many;
    for (int i = 0; i < 100000; ++i)
        many.append(QStringLiteral("r%1@example.com").arg(i));
    // Built as an object directly, so the body reaches the draft without passing through a JSON
    // parser.
    const Draft draft(QJsonObject { { "id", "d" }, { "body", body }, { "to", many }, { "subject", "kept" },
        { "status", "sending" }, { "waiting", "tomorrow" } });
    EXPECT_EQ(draft.body, body);
    EXPECT_EQ(draft.to.size(), 100000);
    EXPECT_EQ(draft.subject, "kept");
    EXPECT_EQ(draft.status, DraftStatus::Sending);
    // A text is no follow-up and is dropped alone; the status and subject beside it are read.
    EXPECT_FALSE(draft.waiting);
    // The snippet is cut to its full permitted length, however long or deeply nested the body is.
    EXPECT_EQ(draft.snippet().size(), Draft::snippetLength);
}

// Saves a draft to the store and fetches it at a later time. In contrast to the service's form,
// this one keeps the new and unresolved marks, the error and all three dates.
TEST_F(DraftRecordTest, TheStoredFormKeepsTheLocalBookkeeping)
{
    Draft draft;
    draft.id = "s1";
    draft.isNew = true;
    draft.needsResolve = true;
    // The three dates lie on different days, so two of them swapped in the row would be noticed.
    draft.resolveDate = utc(2024, 3, 4, 7, 0, 0);
    draft.createdDate = utc(2024, 3, 1, 7, 0, 0);
    draft.updatedDate = utc(2024, 3, 3, 7, 0, 0);
    draft.error = "bounced";
    draft.cancelBy = utc(2024, 3, 5, 12, 0, 30);
    draft.subject = "a\nb";
    draft.to = { "x@example.com" };
    draft.bcc = { "y@example.com", "z@example.com" };
    draft.threadId = "t";
    draft.body = "<p>reply</p>";
    draft.history = "<div class=\"gmail_extra\">old</div>";
    draft.accountId = "gone";
    draft.track = false;
    draft.template_ = "tpl";
    auto attachment = std::make_shared<Attachment>();
    attachment->id = "f1";
    draft.attachments = { attachment };
    DraftCalendarInvite invite;
    // The name is set but empty, next to a filled location, so the later comparison covers an
    // empty text as well as a full one.
    invite.name = "";
    invite.location = "Room 4";
    draft.calendarInvite = invite;
    // A follow-up two days on from the load, at the morning time.
    draft.waiting = ThreadWaiting(utc(2024, 1, 1, 0, 0, 0), 172800);

    // Moves the clock from noon on 5 March to 18:00 on 6 March UTC, so a follow-up worked out at
    // the load falls on another day than one worked out at the start.
    clock.advance(std::chrono::hours(30));
    const Draft read = storedAndRead(draft);
    EXPECT_TRUE(read.isNew);
    EXPECT_TRUE(read.needsResolve);
    EXPECT_EQ(read.resolveDate, draft.resolveDate);
    EXPECT_EQ(read.createdDate, draft.createdDate);
    EXPECT_EQ(read.updatedDate, draft.updatedDate);
    EXPECT_EQ(read.error, "bounced");
    EXPECT_FALSE(read.cancelBy) << "never stored";
    // The line break becomes a space in the stored form too.
    EXPECT_EQ(read.subject, "a b");
    EXPECT_EQ(read.to, draft.to);
    EXPECT_EQ(read.bcc, draft.bcc);
    EXPECT_EQ(read.body, draft.body);
    EXPECT_EQ(read.history, draft.history);
    EXPECT_EQ(read.accountId, "gone") << "no account is resolved";
    EXPECT_FALSE(read.track);
    EXPECT_EQ(read.template_, "tpl");
    ASSERT_EQ(read.attachments.size(), 1);
    EXPECT_EQ(read.attachments.front()->id, "f1");
    EXPECT_EQ(read.calendarInvite, draft.calendarInvite);
    ASSERT_TRUE(read.waiting);
    EXPECT_EQ(read.waiting->whenRelative, 172800);
    // With an interval the stored date does not count: it is worked out anew from the time of the
    // load. The next line makes sure that the date from January is gone.
    EXPECT_EQ(read.waiting->when, Draft::dateForRelativeFollowUp(172800));
    EXPECT_NE(read.waiting->when, draft.waiting->when);
}

TEST_F(DraftRecordTest, StoredRowsOfTheWrongKindKeepTheDefaults)
{
    // A row as a damaged store file could give it: mistyped values and no
    // resolve date.
    ManagedObject row(EntityRegistry::instance().entity(Draft::entityName()));
    // Nearly each value has the wrong type or spelling. Subject and updated date are good, to show
    // that they are still read.
    const QVariantMap values {
        { "id", "bad" },
        { "to", QVariantList { "a@x", 3 } },
        { "cc", "not a list" },
        { "bcc", QVariantMap { { "a", "b" } } },
        { "attachments", QVariantList { QVariantMap { { "id", "f" } }, "g" } },
        { "waiting", "tomorrow" },
        { "calendarInvite", QVariantList { 1 } },
        { "status", "Sending" },
        { "track", "no" },
        { "isNew", 1 },
        { "subject", "kept" },
        { "updatedDate", utc(2024, 2, 2, 2, 0, 0) },
    };
    // Only the keys in the map are set, so the resolve date stays without a value.
    for (auto it = values.begin(); it != values.end(); ++it)
        row.setValue(it.key(), it.value());
    const std::optional<Draft> read = Draft(row);
    // As with the service's form, a single wrong entry empties the whole list.
    EXPECT_TRUE(read->to.isEmpty());
    EXPECT_TRUE(read->cc.isEmpty());
    EXPECT_TRUE(read->attachments.isEmpty());
    EXPECT_FALSE(read->waiting);
    EXPECT_FALSE(read->calendarInvite);
    // "Sending" with a capital is not the raw value "sending", so the default status is used.
    EXPECT_EQ(read->status, DraftStatus::Draft);
    EXPECT_EQ(read->subject, "kept");
    EXPECT_TRUE(read->track);
    // A QVariant holding 1 would convert to true; the number is not accepted as a yes, and the
    // default stays.
    EXPECT_FALSE(read->isNew);
    EXPECT_EQ(read->resolveDate, utc(2024, 2, 2, 2, 0, 0)) << "the updated date stands in";
}

TEST_F(DraftRecordTest, TheSendingAccountFallsBackToTheDefault)
{
    const struct {
        const char *name;
        std::optional<QString> accountId;
        bool signedIn;
        QString email;
        // What accountId holds after account() was asked, which may differ from what was set
        // before.
        std::optional<QString> accountIdAfter;
    } cases[] = {
        { "its own account", QString("a2"), true, "ada@work.example", QString("a2") },
        { "an alias", QString("al"), true, "boss@work.example", QString("al") },
        { "a gone account moves to the default", QString("gone"), true, "ada@example.com", QString("a1") },
        { "none named takes the default", std::nullopt, true, "ada@example.com", QString("a1") },
        { "nobody signed in", QString("gone"), false, "", QString("gone") },
        { "nobody signed in, none named", std::nullopt, false, "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.signedIn ? draftRecordUser : nullptr);
        Draft draft;
        draft.accountId = c.accountId;
        const std::shared_ptr<Account> account = draft.account();
        EXPECT_EQ(account ? account->email() : QString(), c.email);
        // Asking for the account can change the draft: "gone" becomes "a1" when somebody is signed
        // in. With nobody signed in there is no default, and the id stays.
        EXPECT_EQ(draft.accountId, c.accountIdAfter);
        // Reading the service's form resolves it the same way, "from" following.
        QJsonObject json { { "from", "typed@example.com" } };
        // Left out, not written as null, when the case names no account.
        if (c.accountId)
            json.insert("account", *c.accountId);
        const Draft read(json);
        EXPECT_EQ(read.from, c.accountId && !c.email.isEmpty() ? c.email : QString("typed@example.com"));
    }
}

TEST_F(DraftRecordTest, MarkersAndTheAccountsFlags)
{
    const struct {
        const char *name;
        QString body;
        // Counts the markers wherever they stand in the body: the third one in the second case is
        // plain text outside an element and still counts.
        int linkPreviews;
        bool availabilities;
        bool isTemplate;
    } cases[] = {
        { "empty", "", 0, false, false },
        { "three cards", "<div id=\"ov-lp-id-1\"></div><div id=\"ov-lp-id-2\"></div>ov-lp-id-3", 3, false, false },
        { "times offered", "<div class=\"ov-calendar-availability\"></div>", 0, true, false },
        { "a template inside a class name", "<span class=\"xov-mtemplate\">", 0, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Draft draft;
        // The markers are looked for as plain text, so "xov-mtemplate" counts as a template
        // because it contains "ov-mt".
        draft.body = c.body;
        // The history never counts.
        draft.history = "ov-lp-id-9 ov-mt ov-calendar-availability";
        EXPECT_EQ(draft.linkPreviews(), c.linkPreviews);
        EXPECT_EQ(draft.availabilities(), c.availabilities);
        EXPECT_EQ(draft.isTemplate(), c.isTemplate);
    }

    const struct {
        const char *name;
        std::optional<QString> accountId;
        QStringList bcc;
        // True only if the Bcc list holds the automatic address exactly as the account has it. A
        // display name or other capitals make it false.
        bool hasAutoBcc;
        bool orvantaSignature;
    } senders[] = {
        { "the address itself", QString("a1"), { "x@y", "archive@example.com" }, true, true },
        { "with a display name", QString("a1"), { "Archive <archive@example.com>" }, false, true },
        { "in other case", QString("a1"), { "Archive@Example.com" }, false, true },
        { "an account without auto-Bcc or signature", QString("a2"), { "archive@example.com" }, false, false },
    };
    for (const auto &c : senders) {
        SCOPED_TRACE(c.name);
        Draft draft;
        draft.accountId = c.accountId;
        draft.bcc = c.bcc;
        EXPECT_EQ(draft.hasAutoBcc(), c.hasAutoBcc);
        EXPECT_EQ(draft.orvantaSignature(), c.orvantaSignature);
    }
    // The signature of a1 links to another domain than this one, so the flag has to turn false
    // although the signature is the same.
    qputenv("ORVANTA_WEB_DOMAIN", "elsewhere.example");
    Draft draft;
    draft.accountId = "a1";
    EXPECT_FALSE(draft.orvantaSignature()) << "the configured domain is looked for";
    // The variable belongs to the whole process, so tests that run later would see it if it
    // stayed. A failed EXPECT does not leave the function, so this line is still reached.
    qunsetenv("ORVANTA_WEB_DOMAIN");
    // The same draft again with nobody signed in: without an account there is no signature and no
    // automatic Bcc to look for.
    signIn(nullptr);
    EXPECT_FALSE(draft.orvantaSignature());
    EXPECT_FALSE(draft.hasAutoBcc());
}

TEST_F(DraftRecordTest, RelativeFollowUpsLandOnTheMorningOfTheirDay)
{
    // New York: clocks go forward at 02:00 on 10 March 2024.
    const UserCalendar calendar("en_US", "America/New_York");
    // Turns a New York wall-clock time in March 2024 into UTC. 15:00 on the 5th, still winter
    // time, is 20:00 UTC.
    const auto local = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone("America/New_York")).toUTC();
    };
    const struct {
        const char *name;
        QDateTime now;
        // In seconds. It picks the day counted from today; the hour at which it is asked plays no
        // part.
        qint64 interval;
        QDateTime expected;
    } cases[] = {
        { "two days on, whatever the hour", local(5, 15, 0), 172800, local(7, 8, 0) },
        { "at 23:59 the same day's morning, already past", local(5, 23, 59), 0, local(5, 8, 0) },
        // Morning seconds after a midnight whose night lost an hour.
        { "across the clock change", local(9, 12, 0), 86400, local(10, 9, 0) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock moves by the difference to the case's time, so the cases are listed in order
        // of time and each step goes forward: 8 hours to the first one, then 8 hours 59 minutes.
        clock.advance(
            std::chrono::milliseconds(c.now.toMSecsSinceEpoch() - clock.currentDateTime().toMSecsSinceEpoch()));
        EXPECT_EQ(Draft::dateForRelativeFollowUp(c.interval), c.expected);
    }
    // The user's own morning.
    signIn(R"({"id": "u", "preferences": {"laterMorning": 36000}, "accounts": []})");
    // The clock still stands at noon on 9 March from the last case. 36000 seconds after midnight
    // is 10:00, and an interval of 0 stays on the same day.
    EXPECT_EQ(Draft::dateForRelativeFollowUp(0), local(9, 10, 0));
    signIn(nullptr);
    // With no user to ask, the morning is at 08:00 again, as in the cases above.
    EXPECT_EQ(Draft::dateForRelativeFollowUp(0), local(9, 8, 0)) << "default preferences";
}

} // namespace
