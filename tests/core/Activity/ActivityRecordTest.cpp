// The activity record: the service's JSON read leniently, its stored form
// through a real store file, and one row per activity id.
#include "Activity/Activity.h"
#include "Base/Store/Cache.h"

#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a test's JSON reads
// like a record without fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Has milliseconds, so a form that lost the part below a second would fail the comparisons.
const QDateTime may4(QDate(2017, 5, 4), QTime(10, 20, 30, 123), Qt::UTC);

class ActivityRecordTest : public testing::Test {
protected:
    VirtualClock &clock = VirtualClock::install();
};

TEST_F(ActivityRecordTest, TheTypeIsReadByItsOwnRule)
{
    struct Case {
        const char *json;
        ActivityType type;
    };
    // Only the exact lower-case words name a kind. Other text, even empty or in another case,
    // counts as read, while a value that is not text, or a missing key, gives unknown.
    const Case cases[] = {
        { R"({"type": "read"})", ActivityType::read },
        { R"({"type": "link"})", ActivityType::link },
        { R"({"type": "attachment"})", ActivityType::attachment },
        { R"({"type": "unknown"})", ActivityType::unknown },
        // The service's older kinds were opens: any other text is one.
        { R"({"type": "open"})", ActivityType::read },
        { R"({"type": "Read"})", ActivityType::read },
        { R"({"type": "LINK"})", ActivityType::read },
        { R"({"type": ""})", ActivityType::read },
        { R"({"type": 2})", ActivityType::unknown },
        { R"({"type": null})", ActivityType::unknown },
        { R"({"type": ["link"]})", ActivityType::unknown },
        { R"({})", ActivityType::unknown },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Activity(object(c.json)).type, c.type) << c.json;
}

TEST_F(ActivityRecordTest, DatesParseInBothFormsAndOtherwiseStayAtTheMomentOfReading)
{
    struct Case {
        const char *json;
        QDateTime date; // invalid: the moment of reading
    };
    // Only a full date and time is accepted. The offset is applied, so 10:20:30 at +02:00 becomes
    // 08:20:30 UTC. A day alone, a number and an impossible date are not errors; they leave the
    // moment of reading in place.
    const Case cases[] = {
        { R"({"date": "2017-05-04T10:20:30.123Z"})", may4 },
        { R"({"date": "2017-05-04T10:20:30+02:00"})", QDateTime(QDate(2017, 5, 4), QTime(8, 20, 30), Qt::UTC) },
        { R"({"date": "2017-05-04"})", {} },
        { R"({"date": "yesterday"})", {} },
        { R"({"date": 1493893230})", {} },
        { R"({"date": "2017-13-45T99:99:99Z"})", {} },
    };
    // Moves the clock an hour on before the reading, so a date taken from the fixture's start
    // would not equal now.
    clock.advance(3600.0);
    const QDateTime now = clock.currentDateTime();
    for (const Case &c : cases) {
        const Activity activity(object(c.json));
        EXPECT_EQ(activity.date, c.date.isValid() ? c.date : now) << c.json;
        // "date" never feeds the update time.
        EXPECT_EQ(activity.updatedDate, now) << c.json;
    }
    // The other direction: "updated" sets the update time and leaves the date at the moment of
    // reading.
    EXPECT_EQ(Activity(object(R"({"updated": "2017-05-04T10:20:30.123Z"})")).updatedDate, may4);
    EXPECT_EQ(Activity(object(R"({"updated": "2017-05-04T10:20:30.123Z"})")).date, now);
}

TEST_F(ActivityRecordTest, FieldsAreTakenOnlyFromTheirOwnKeysAndOnlyAsText)
{
    // Each of the nine texts differs from the others, so a value put in the wrong field would be
    // noticed.
    const Activity full(object(R"({"id": "a1", "recipient": "Ann <ann@x.org>", "url": "https://x.org/p",
        "filename": "plan.pdf", "thread": "t1", "message": "m1", "draft": "d1", "account": "acc1",
        "subject": "Plans", "isNew": true})"));
    EXPECT_EQ(full.id, "a1");
    EXPECT_EQ(full.recipient, QString("Ann <ann@x.org>"));
    EXPECT_EQ(full.url, QString("https://x.org/p"));
    EXPECT_EQ(full.filename, QString("plan.pdf"));
    EXPECT_EQ(full.threadId, QString("t1"));
    EXPECT_EQ(full.messageId, QString("m1"));
    EXPECT_EQ(full.draftId, QString("d1"));
    EXPECT_EQ(full.accountId, QString("acc1"));
    EXPECT_EQ(full.subject, QString("Plans"));
    // The JSON says true, but this flag is not read from it.
    EXPECT_FALSE(full.isNew);

    // Numbers, nulls, objects and lists leave the defaults; so do the
    // model's own names, which are not the wire's.
    const Activity wrong(object(R"({"id": 42, "recipient": 7, "url": null, "filename": {}, "thread": ["t1"],
        "message": true, "threadId": "t1", "messageId": "m1", "updatedDate": "2017-05-04T10:20:30.123Z"})"));
    EXPECT_EQ(wrong.id, QString());
    EXPECT_FALSE(wrong.recipient);
    EXPECT_FALSE(wrong.url);
    EXPECT_FALSE(wrong.filename);
    EXPECT_FALSE(wrong.threadId);
    EXPECT_FALSE(wrong.messageId);
    EXPECT_EQ(wrong.updatedDate, clock.currentDateTime());

    const Activity empty(QJsonObject {});
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.type, ActivityType::unknown);
    // Goes through pointers to the optional fields, so one loop checks that each is absent and not
    // merely empty.
    for (const std::optional<QString> *field : { &empty.threadId, &empty.messageId, &empty.draftId, &empty.accountId,
             &empty.filename, &empty.url, &empty.recipient, &empty.subject })
        EXPECT_FALSE(*field);
    EXPECT_EQ(empty.date, clock.currentDateTime());
}

TEST_F(ActivityRecordTest, ItWritesNothingOfItselfToTheService)
{
    const Activity activity(object(R"({"id": "a1", "type": "link", "url": "https://x.org"})"));
    // The id, kind and url that were just read do not appear in what is written.
    EXPECT_EQ(activity.json(), (QJsonObject { { "", "" } }));
}

class ActivityStoredTest : public ActivityRecordTest { };

// Looks the row up by id and builds a new record from the file, so what comes back has been
// through the stored form.
std::optional<Activity> storedActivity(const QString &id)
{
    return Cache::sharedInstance().fetchSingle<Activity>(
        Query { .entity = Activity::entityName(), .parameters = QueryParameters { { "id", id } } });
}

TEST_F(ActivityStoredTest, EveryFieldButIsNewComesBackAsWritten)
{
    Activity full;
    full.id = "a1";
    // Set to true on purpose: it has to come back false, which shows that the flag is not stored.
    full.isNew = true;
    full.type = ActivityType::attachment;
    full.threadId = "t1";
    full.messageId = "m1";
    full.draftId = "d1";
    full.accountId = "acc1";
    full.filename = "plan.pdf";
    full.url = "https://x.org/p";
    // Hostile texts are kept as they came: long, with direction controls and NUL.
    full.recipient = QStringLiteral("Ann \u202Eevil\u202C <ann@x.org>") + QChar(0) + "tail";
    // The text after the NUL in the recipient and the full 10000 characters here would be lost if
    // a text were cut at a NUL or at a fixed length.
    full.subject = QString(10000, QChar(u'S'));
    full.date = may4;
    full.updatedDate = may4.addSecs(60);
    // Only the id and the dates are set, to show that absent fields come back absent and not as
    // empty text.
    Activity bare;
    bare.id = "a2";
    bare.date = may4.addDays(-1);
    bare.updatedDate = may4.addDays(-1);
    // Both go in as one batch, so absent values in one row must not pick up anything from the
    // other.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Activity> { full, bare }));

    const std::optional<Activity> back = storedActivity("a1");
    ASSERT_TRUE(back);
    // Stored as true above; the default comes back.
    EXPECT_FALSE(back->isNew);
    EXPECT_EQ(back->type, ActivityType::attachment);
    EXPECT_EQ(back->threadId, full.threadId);
    EXPECT_EQ(back->messageId, full.messageId);
    EXPECT_EQ(back->draftId, full.draftId);
    EXPECT_EQ(back->accountId, full.accountId);
    EXPECT_EQ(back->filename, full.filename);
    EXPECT_EQ(back->url, full.url);
    EXPECT_EQ(back->recipient, full.recipient);
    EXPECT_EQ(back->subject, full.subject);
    // Compared to the millisecond, as may4 carries 123 of them.
    EXPECT_EQ(back->date, full.date);
    EXPECT_EQ(back->updatedDate, full.updatedDate);

    const std::optional<Activity> bareBack = storedActivity("a2");
    ASSERT_TRUE(bareBack);
    EXPECT_EQ(bareBack->type, ActivityType::unknown);
    for (const std::optional<QString> *field : { &bareBack->threadId, &bareBack->messageId, &bareBack->draftId,
             &bareBack->accountId, &bareBack->filename, &bareBack->url, &bareBack->recipient, &bareBack->subject })
        EXPECT_FALSE(*field);
    EXPECT_EQ(bareBack->date, bare.date);
}

TEST_F(ActivityStoredTest, AStoredKindOfNoCaseReadsAsUnknown)
{
    Activity opened;
    opened.id = "a1";
    opened.type = ActivityType::read;
    // Saved as a good record first; its kind column is then overwritten, because the type field of
    // an Activity cannot hold such a text.
    ASSERT_TRUE(Cache::sharedInstance().save(opened));
    // What another build may have written: the text the JSON reads as an open.
    ASSERT_TRUE(Cache::sharedInstance().setAttribute(Activity::entityName(), { "a1" }, "type", QString("open")));
    // The stored form is read more strictly than the service's JSON. The same "open" gives unknown
    // from the file and read from the wire, so the two readings cannot share one rule.
    EXPECT_EQ(storedActivity("a1")->type, ActivityType::unknown);
    EXPECT_EQ(Activity(object(R"({"type": "open"})")).type, ActivityType::read);
}

TEST_F(ActivityStoredTest, AnActivityIsOneRowHoldingItsLastSave)
{
    Activity first;
    first.id = "a1";
    first.subject = "first";
    // A copy keeps the id, and the id decides which row a save goes to.
    Activity second = first;
    second.subject = "second";
    // The result tells a new row from a replaced one. False is therefore no failure here, as the
    // subject read back below shows.
    EXPECT_TRUE(Cache::sharedInstance().save(first));
    EXPECT_FALSE(Cache::sharedInstance().save(second)); // a replacement
    // Fetches without an id, so a second row for the same activity would be seen.
    const std::vector<Activity> rows
        = Cache::sharedInstance().fetchAll<Activity>(Query { .entity = Activity::entityName() });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().subject, QString("second"));
}

} // namespace
