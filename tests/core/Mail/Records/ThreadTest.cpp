// The thread record and its parts as the service's JSON reads and writes
// them: defaults for whatever is missing or malformed, the round trip, and
// the values derived from the messages.
#include "Mail/Records/Thread.h"
#include "Base/Network/Session.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ShareLink.h"
#include "User/Account.h"
#include "User/User.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QJsonArray>
#include <QUrl>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Install time of the virtual clock. The input dates written out in these tests lie in other
// years, so an expected value equal to this one means a date fell back to the time of reading
// instead of being parsed.
const QDateTime threadStartTime = utc(2024, 3, 1, 12, 0, 0);

// Sorts with the same comparison as sorted() below, so a key check compares the two sets whatever
// order the expected names are written in. Both sides must go through these helpers, or the string
// comparison could order them differently.
QStringList keysOf(const QJsonObject &json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

// Takes its list by value: a braced list of names converts straight into it, and sorting in place
// touches just this copy.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// A thread of the service with every field set; its messages stand newest
// first, as the service may send them.
const char *const threadFullThread = R"({
    "id": "t1", "apiId": "api-9", "account": "acc1", "box": "list", "list": "L1",
    "internal": "2017-05-04T10:20:30Z", "sort": "2017-05-04T10:20:30.123+02:00",
    "when": "2017-06-01T08:00:00.000Z", "lastSent": "2017-05-03T09:00:00.250Z",
    "subject": "Plans", "status": "stale", "lastQuery": "plans",
    "waiting": { "when": "2017-05-10T00:00:00.000Z", "type": "noReply", "whenRelative": 3 },
    "messages": [
        { "id": "m2", "internal": "2017-05-04T10:00:00.000Z", "read": true, "starred": true,
          "from": "Ann <ann@example.com>", "to": ["bob@example.com"], "status": "resolved",
          "imap": [ { "folder": "INBOX", "uid": 7, "uidValidity": 4294967295 } ],
          "attachments": [ { "id": "a1", "filename": "plan.pdf", "mime": "application/pdf", "length": 2048,
                             "encoding": "base64", "contentId": "c1", "updated": "2017-05-04T10:00:00.000Z" } ] },
        { "id": "m1", "internal": "2017-05-02T10:00:00.000Z", "sent": true, "tracked": true, "tracks": 4,
          "replyTo": "r@example.com", "rfcId": "<m1@example.com>", "cc": ["c@example.com"],
          "bcc": ["d@example.com"], "snippet": "Hello", "subject": "", "optimistic": true,
          "accountId": "ignored", "threadId": "ignored", "threadApiId": "ignored" }
    ]
})";

// Gives the tests a controlled clock and clears the signed-in user behind them. Default dates
// depend on that clock; mailboxes, accounts and own addresses depend on the session.
class ThreadTest : public ::testing::Test {
protected:
    // Runs before the test body, so records built there take their default dates from the virtual
    // clock. The pointer is kept for the tests that move the time on with advance().
    void SetUp() override { clock = &VirtualClock::install(threadStartTime); }
    // The session is one instance for the whole process. A user left in it would reach the next
    // test and break those that begin with nobody signed in, such as the account test, which first
    // expects a null account.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }

    VirtualClock *clock = nullptr;
};

} // namespace

// Matching is by the whole text: a capital letter, a trailing space or an empty text gives no
// value. Valid texts must also come back unchanged from rawValue(), so the reading and writing
// tables cannot drift apart unnoticed.
TEST_F(ThreadTest, BoxAndStatusReadOnlyTheirExactRawTexts)
{
    const struct {
        QString text;
        std::optional<Box> box;
        std::optional<ThreadStatus> status;
    } cases[] = {
        { "inbox", Box::inbox, std::nullopt },
        { "archive", Box::archive, std::nullopt },
        { "list", Box::list, std::nullopt },
        { "later", Box::later, std::nullopt },
        { "trash", Box::trash, std::nullopt },
        { "spam", Box::spam, std::nullopt },
        { "readLater", std::nullopt, std::nullopt },
        { "Inbox", std::nullopt, std::nullopt },
        { "inbox ", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "meta", std::nullopt, ThreadStatus::meta },
        { "stale", std::nullopt, ThreadStatus::stale },
        { "resolved", std::nullopt, ThreadStatus::resolved },
        { "Meta", std::nullopt, std::nullopt },
    };
    // Both parsers see each text, so a box name must also be refused as a status and the reverse:
    // "stale" gives ThreadStatus::stale but no box.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(boxFromRawValue(entry.text), entry.box);
        EXPECT_EQ(threadStatusFromRawValue(entry.text), entry.status);
        // The optional may be dereferenced just when the row names a box; for rows such as "Meta"
        // there is no value to write back.
        if (entry.box) {
            EXPECT_EQ(rawValue(*entry.box), entry.text);
        }
        if (entry.status) {
            EXPECT_EQ(rawValue(*entry.status), entry.text);
        }
    }
}

// An object without keys and one with an id alone must both construct a complete thread. The two
// cases share their expectations apart from the id.
TEST_F(ThreadTest, AnEmptyObjectGivesTheDefaultsAndOnlyAnIdTheDeletedPlaceholder)
{
    for (const char *json : { "{}", R"({"id": "t9"})" }) {
        SCOPED_TRACE(json);
        const Thread thread(jsonObject(json));
        // The expected id is picked from the input text: "t9" for the second case, an empty string
        // for the first.
        EXPECT_EQ(thread.id, QString(json).contains("t9") ? "t9" : "");
        EXPECT_EQ(thread.status, ThreadStatus::meta);
        EXPECT_EQ(thread.box, Box::archive);
        EXPECT_EQ(thread.listId, std::nullopt);
        EXPECT_EQ(thread.accountId, "");
        // With no date in the input, the internal and sort dates both take the current time of the
        // virtual clock, while when and lastSent below stay absent.
        EXPECT_EQ(thread.internalDate, threadStartTime);
        EXPECT_EQ(thread.sortDate, threadStartTime);
        EXPECT_EQ(thread.when, std::nullopt);
        EXPECT_TRUE(thread.messages.isEmpty());
        EXPECT_EQ(thread.subject, "(No Subject)");
        EXPECT_EQ(thread.apiId, std::nullopt);
        EXPECT_EQ(thread.lastQuery, std::nullopt);
        EXPECT_FALSE(thread.waiting.has_value());
        EXPECT_EQ(thread.lastSent, std::nullopt);
        // Eight keys are written even for an empty thread. The optional ones (list, when,
        // lastSent, apiId, lastQuery, waiting) are left out entirely instead of being written as
        // null or empty.
        EXPECT_EQ(keysOf(thread.json()),
            sorted({ "id", "subject", "account", "internal", "box", "messages", "status", "sort" }));
        EXPECT_EQ(thread.json().value("messages").toArray().size(), 0);
    }
}

// A value of the wrong kind, or text that names no date, box or status, leaves
// the default: such a thread writes exactly what the empty object's does.
TEST_F(ThreadTest, MalformedValuesLeaveTheDefaults)
{
    // The clock stands still during this test. The defaults hold the time of reading as internal
    // and sort date, so moving the clock between this line and the loop would make each comparison
    // fail.
    const QJsonObject defaults = Thread(QJsonObject()).json();
    // Nothing is coerced: a number is no id and no date, and a date without seconds is refused.
    // One bad element costs the whole messages array, so {"id": "m1"} next to 3 does not survive.
    // The last row is well formed, but a stored lastQuery is ignored on reading.
    const char *const cases[] = {
        R"({"id": 5})",
        R"({"subject": null})",
        R"({"account": ["acc1"]})",
        R"({"apiId": {}})",
        R"({"box": "Inbox"})",
        R"({"box": "inbox "})",
        R"({"box": "readLater"})",
        R"({"box": 0})",
        R"({"list": 7})",
        R"({"status": "Meta"})",
        R"({"status": 2})",
        R"({"internal": "2017-05-04"})",
        R"({"internal": 1493893230000})",
        R"({"sort": "2017-05-04T10:20"})",
        R"({"when": "tomorrow"})",
        R"({"lastSent": true})",
        R"({"messages": [{"id": "m1"}, 3]})",
        R"({"messages": {"id": "m1"}})",
        R"({"waiting": "soon"})",
        R"({"waiting": null})",
        R"({"lastQuery": "plans"})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        // Comparing the whole written object also catches an optional key that appears although
        // its value was malformed, which a check of the single field would miss.
        EXPECT_EQ(Thread(jsonObject(json)).json(), defaults);
    }
}

// Covers the reading direction with one full input: dates with and without milliseconds or offset,
// nested records, and the ids that a thread hands down to its messages.
TEST_F(ThreadTest, ReadsEveryFieldAndSortsTheMessagesOldestFirst)
{
    const Thread thread(jsonObject(threadFullThread));
    EXPECT_EQ(thread.id, "t1");
    EXPECT_EQ(thread.apiId, "api-9");
    EXPECT_EQ(thread.accountId, "acc1");
    EXPECT_EQ(thread.box, Box::list);
    EXPECT_EQ(thread.listId, "L1");
    EXPECT_EQ(thread.internalDate, utc(2017, 5, 4, 10, 20, 30));
    // The offset is applied: 10:20:30.123 at +02:00 is 08:20:30.123 in UTC. The milliseconds are
    // kept.
    EXPECT_EQ(thread.sortDate, utc(2017, 5, 4, 8, 20, 30, 123));
    EXPECT_EQ(thread.when, utc(2017, 6, 1, 8, 0, 0));
    EXPECT_EQ(thread.lastSent, utc(2017, 5, 3, 9, 0, 0, 250));
    EXPECT_EQ(thread.subject, "Plans");
    EXPECT_EQ(thread.status, ThreadStatus::stale);
    // The input does hold "lastQuery": "plans"; reading drops it on purpose of the format, as the
    // malformed-value rows also expect.
    EXPECT_EQ(thread.lastQuery, std::nullopt);
    ASSERT_TRUE(thread.waiting.has_value());
    EXPECT_EQ(thread.waiting->when, utc(2017, 5, 10, 0, 0, 0));
    EXPECT_EQ(thread.waiting->whenRelative, 3);

    ASSERT_EQ(thread.messages.size(), 2);
    // The input lists m2 (4 May) before m1 (2 May), so finding m1 at index 0 shows that
    // construction sorted by internal date, ascending.
    const Thread::Message &first = thread.messages[0];
    const Thread::Message &second = thread.messages[1];
    EXPECT_EQ(first.id, "m1");
    EXPECT_EQ(second.id, "m2");
    // m1 carries its own accountId, threadId and threadApiId, all "ignored". The thread's values
    // must win, because a message takes these three from the constructor arguments and not from
    // its JSON.
    for (const Thread::Message &message : thread.messages) {
        EXPECT_EQ(message.threadId, "t1");
        EXPECT_EQ(message.accountId, "acc1");
        EXPECT_EQ(message.threadApiId, "api-9");
    }
    EXPECT_TRUE(first.sent);
    EXPECT_TRUE(first.tracked);
    EXPECT_EQ(first.tracks, 4);
    EXPECT_EQ(first.replyTo, "r@example.com");
    EXPECT_EQ(first.rfcId, "<m1@example.com>");
    EXPECT_EQ(first.cc, QStringList { "c@example.com" });
    EXPECT_EQ(first.bcc, QStringList { "d@example.com" });
    EXPECT_EQ(first.snippet, "Hello");
    EXPECT_EQ(first.subject, ""); // an empty subject counts
    EXPECT_TRUE(first.optimistic);
    EXPECT_EQ(first.status, ThreadStatus::meta);
    EXPECT_TRUE(second.read);
    EXPECT_TRUE(second.starred);
    // m2 has no subject key and gets the placeholder, whereas the empty string that m1 was given
    // is kept as a real subject.
    EXPECT_EQ(second.subject, "(No Subject)");
    EXPECT_EQ(second.status, ThreadStatus::resolved);
    ASSERT_EQ(second.imap.size(), 1);
    EXPECT_EQ(second.imap[0].folder, "INBOX");
    EXPECT_EQ(second.imap[0].uid, 7u);
    // 4294967295 is the largest unsigned 32-bit value. It would not fit a signed 32-bit integer,
    // so this guards the full range of uidValidity through the JSON number.
    EXPECT_EQ(second.imap[0].uidValidity, 4294967295u);
    ASSERT_EQ(second.attachments.size(), 1);
    EXPECT_EQ(second.attachments[0].filename, "plan.pdf");
    EXPECT_EQ(second.attachments[0].length, 2048);
    EXPECT_EQ(second.attachments[0].contentId, "c1");
}

// Writes a full thread, reads it back and writes it again. The second output must equal the first
// except for lastQuery, which is written but not read.
TEST_F(ThreadTest, WritingAndReadingBackKeepsEveryFieldButTheLastQuery)
{
    Thread thread(jsonObject(threadFullThread));
    // Set by hand because the constructor ignores the key; without this line the output would hold
    // no lastQuery and its writing would go untested.
    thread.lastQuery = QStringLiteral("plans");
    const QJsonObject written = thread.json();
    // The eight keys of an empty thread plus the six optional ones, now all set: fourteen in all.
    EXPECT_EQ(keysOf(written),
        sorted({ "id", "subject", "account", "internal", "box", "messages", "status", "sort", "list", "when",
            "lastSent", "apiId", "lastQuery", "waiting" }));
    // Dates are written in UTC with milliseconds, so the +02:00 of the input does not come back as
    // text, although the instant is the same.
    EXPECT_EQ(written.value("sort").toString(), "2017-05-04T08:20:30.123Z");
    EXPECT_EQ(written.value("lastQuery").toString(), "plans");
    EXPECT_EQ(written.value("waiting").toObject(),
        jsonObject(R"({"when": "2017-05-10T00:00:00.000Z", "type": "noReply", "whenRelative": 3})"));

    // The clock moves on: nothing read back may take the time of reading.
    clock->advance(3600.0);
    const Thread readBack(written);
    EXPECT_EQ(readBack.lastQuery, std::nullopt);
    // Removing the key from a copy turns the rest into an exact expectation, nested messages and
    // attachments included.
    QJsonObject expected = written;
    expected.remove("lastQuery");
    EXPECT_EQ(readBack.json(), expected);
    // Index 1 is m2, the later message, which holds the attachment. Its date must be the parsed
    // one and not the advanced clock's time.
    EXPECT_EQ(readBack.messages[1].attachments[0].updatedDate, utc(2017, 5, 4, 10, 0, 0));
}

// Messages are built from their JSON plus account id, thread id and an optional thread API id. The
// test covers the empty object, wrong kinds, partly filled lists and the optional keys in the
// output.
TEST_F(ThreadTest, MessageSummariesReadWriteAndFallBack)
{
    const Thread::Message empty(QJsonObject(), "A", "T", std::nullopt);
    EXPECT_EQ(empty.internalDate, threadStartTime);
    EXPECT_EQ(empty.status, ThreadStatus::meta);
    EXPECT_EQ(empty.subject, "(No Subject)");
    // Nineteen keys are always there in a written summary. replyTo, rfcId and threadApiId are
    // missing here because they have no value.
    EXPECT_EQ(keysOf(empty.json()),
        sorted({ "subject", "id", "sent", "read", "internal", "tracks", "tracked", "snippet", "from", "to", "cc", "bcc",
            "accountId", "threadId", "imap", "attachments", "status", "optimistic", "starred" }));
    EXPECT_EQ(empty.json().value("accountId").toString(), "A");
    EXPECT_EQ(empty.json().value("threadId").toString(), "T");

    // Values of the wrong kind read as the initial value; the summary then
    // writes what the empty object's does.
    const QJsonObject defaults = empty.json();
    for (const char *json : {
             R"({"id": 42})",
             R"({"to": ["a@example.com", 3]})",
             R"({"status": "Resolved"})",
             R"({"internal": "2017-05-04"})",
             R"({"tracks": 1.5})",
             R"({"read": 1})",
             R"({"imap": [{"folder": "INBOX"}, "x"]})",
             R"({"replyTo": null})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(Thread::Message(jsonObject(json), "A", "T", std::nullopt).json(), defaults);
    }

    // Empty objects still count as attachments, so three elements give three summaries; they are
    // not merged or skipped for having no id. The same goes for imap entries with just one usable
    // or no usable key.
    const Thread::Message withAttachments(
        jsonObject(R"({"attachments": [{}, {"id": "a2"}, {}], "imap": [{"folder": "Sent"}, {"uid": -1}]})"), "A", "T",
        QStringLiteral("api"));
    EXPECT_EQ(withAttachments.attachments.size(), 3);
    ASSERT_EQ(withAttachments.imap.size(), 2);
    EXPECT_EQ(withAttachments.imap[0].json(), jsonObject(R"({"folder": "Sent"})"));
    EXPECT_EQ(withAttachments.imap[1].json(), QJsonObject()); // a negative UID is no UID
    EXPECT_EQ(withAttachments.json().size(), 20); // and threadApiId

    Thread::Message full = withAttachments;
    full.replyTo = QStringLiteral("r@example.com");
    full.rfcId = QStringLiteral("<x@example.com>");
    // Twenty keys plus replyTo and rfcId make twenty-two, the full set a summary can write here.
    EXPECT_EQ(full.json().size(), 22);
}

// The store keeps summaries as CBOR and reads them without a JSON detour:
// every map must read as its JSON form does, whatever its values hold.
TEST_F(ThreadTest, MessageSummariesReadFromCborAsFromTheirJson)
{
    // Writes the bytes item by item and parses them into a map. This allows input that an
    // initializer list cannot express, such as the same key twice, because inserting into a
    // QCborMap replaces the earlier value.
    const auto written = [](const std::function<void(QCborStreamWriter &)> &write) {
        QByteArray bytes;
        QCborStreamWriter writer(&bytes);
        write(writer);
        return QCborValue::fromCbor(bytes).toMap();
    };
    // After sorting, index 0 is m1, the message that fills replyTo, rfcId, cc, bcc and the
    // tracking fields. Its own JSON form, and not the service's input, is turned into CBOR.
    const QCborMap full = QCborMap::fromJsonObject(Thread(jsonObject(threadFullThread)).messages[0].json());
    // An imap array whose one element is a map wrapped in a tag. Conversion to JSON drops the tag
    // and keeps the map, so the direct reader has to look through the tag as well.
    const QCborMap imapTagged { { QStringLiteral("imap"),
        QCborArray { QCborValue(QCborTag(4242), QCborMap { { QStringLiteral("folder"), QStringLiteral("X") } }) } } };
    // The checks after the loop pick rows by position, for example cases[6] for the byte string id
    // and cases[14] for the repeated key. A new row belongs at the end, or those indexes must move
    // with it.
    const struct {
        const char *name;
        QCborMap map;
    } cases[] = {
        { "full", full },
        { "wrong kinds",
            QCborMap { { QStringLiteral("id"), 5 }, { QStringLiteral("sent"), 1 }, { QStringLiteral("read"), "true" },
                { QStringLiteral("internal"), 12 }, { QStringLiteral("tracks"), "3" },
                { QStringLiteral("tracked"), QCborValue(nullptr) }, { QStringLiteral("snippet"), true },
                { QStringLiteral("to"), QCborArray { "a@example.com", 1 } }, { QStringLiteral("cc"), "x" },
                { QStringLiteral("attachments"), QCborArray { QCborMap(), 3 } }, { QStringLiteral("imap"), QCborMap() },
                { QStringLiteral("status"), 7 }, { QStringLiteral("subject"), QCborValue(QCborValue::Undefined) } } },
        { "whole double", QCborMap { { QStringLiteral("tracks"), 3.0 } } },
        { "fraction", QCborMap { { QStringLiteral("tracks"), 3.5 } } },
        { "not a number", QCborMap { { QStringLiteral("tracks"), qQNaN() } } },
        { "huge", QCborMap { { QStringLiteral("tracks"), 1e300 } } },
        { "byte string id", QCborMap { { QStringLiteral("id"), QByteArray("\x01\xff") } } },
        { "tagged date", QCborMap { { QStringLiteral("internal"), QCborValue(threadStartTime.addDays(-3)) } } },
        { "address",
            QCborMap { { QStringLiteral("from"), QCborValue(QUrl(QStringLiteral("mailto:a@example.com"))) } } },
        { "simple type", QCborMap { { QStringLiteral("subject"), QCborValue(QCborSimpleType(40)) } } },
        { "tagged array", QCborMap { { QStringLiteral("to"), QCborValue(QCborTag(4242), QCborArray { "a@x" }) } } },
        { "byte string element", QCborMap { { QStringLiteral("cc"), QCborArray { "a@x", QByteArray("b") } } } },
        { "tagged map element", imapTagged },
        { "unknown and own keys", QCborMap { { QStringLiteral("other"), 1 }, { QStringLiteral("accountId"), "X" } } },
        { "key twice", written([](QCborStreamWriter &writer) {
             // Four pairs for two keys. The later one counts even when it is of the wrong kind: id
             // ends as "last", and sent ends as the integer 1, which is no boolean, so it reads
             // false and the earlier true must not survive.
             writer.startMap(4);
             writer.append(QLatin1String("id"));
             writer.append(QLatin1String("first"));
             writer.append(QLatin1String("sent"));
             writer.append(true);
             writer.append(QLatin1String("id"));
             writer.append(QLatin1String("last"));
             writer.append(QLatin1String("sent"));
             writer.append(1);
             writer.endMap();
         }) },
        { "key no string", written([](QCborStreamWriter &writer) {
             // An integer key becomes a text key in JSON and matches no field there. The direct
             // reader must step over it with its value and still find the id that follows.
             writer.startMap(2);
             writer.append(7);
             writer.append(QLatin1String("seven"));
             writer.append(QLatin1String("id"));
             writer.append(QLatin1String("m"));
             writer.endMap();
         }) },
    };
    // The JSON constructor serves as the reference: each map is read once through toJsonObject()
    // and once directly, with the same ids passed to both. A change to how one reader treats a
    // kind of value must therefore be made in the other too.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const Thread::Message fromJson(entry.map.toJsonObject(), "A", "T", QStringLiteral("api"));
        const Thread::Message fromCbor = Thread::Message::fromCbor(entry.map, "A", "T", QStringLiteral("api"));
        EXPECT_EQ(fromCbor.json(), fromJson.json());
        EXPECT_EQ(fromCbor.internalDate, fromJson.internalDate);
    }
    // The cases do reach the values they are about.
    const auto read = [](const QCborMap &map) { return Thread::Message::fromCbor(map, "A", "T", std::nullopt); };
    EXPECT_EQ(read(full).id, "m1");
    EXPECT_EQ(read(full).tracks, 4);
    // A double without a fraction counts as an integer: 3.0 reads as 3.
    EXPECT_EQ(read(cases[2].map).tracks, 3);
    // Qt turns an untagged byte string into base64url text without padding. The two bytes 01 and
    // ff are the bits 000000 011111 1111, filled up with two zeros: 0, 31 and 60, hence "Af8".
    EXPECT_EQ(read(cases[6].map).id, "Af8");
    // A date held as a tagged CBOR value must read as the same instant that its text form gives,
    // three days before the clock's time, so it cannot be mistaken for the default.
    EXPECT_EQ(read(cases[7].map).internalDate, threadStartTime.addDays(-3));
    EXPECT_EQ(read(cases[10].map).to, QStringList { "a@x" });
    EXPECT_EQ(read(cases[12].map).imap.size(), 1);
    EXPECT_EQ(read(cases[14].map).id, "last");
    EXPECT_FALSE(read(cases[14].map).sent);
    EXPECT_EQ(read(cases[15].map).id, "m");
}

// The attachment part follows the same rules as the message: a default for what is missing, no
// coercion, and an optional contentId that is written just when it has a value.
TEST_F(ThreadTest, AttachmentSummariesReadWriteAndFallBack)
{
    const Thread::MessageAttachment empty { QJsonObject() };
    EXPECT_EQ(empty.updatedDate, threadStartTime);
    EXPECT_EQ(keysOf(empty.json()), sorted({ "id", "filename", "mime", "length", "encoding", "updated" }));

    const QJsonObject defaults = empty.json();
    // A length given as text is not converted, a null contentId equals a missing one, and a date
    // that does not parse leaves the clock's time.
    for (const char *json : { R"({"length": "2048"})", R"({"contentId": null})", R"({"updated": "yesterday"})" }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(Thread::MessageAttachment(jsonObject(json)).json(), defaults);
    }

    // An empty contentId differs from none: it is kept and written, which raises the key count
    // from six to seven.
    const Thread::MessageAttachment emptyContentId(jsonObject(R"({"contentId": ""})"));
    EXPECT_EQ(emptyContentId.json().size(), 7);
    EXPECT_EQ(emptyContentId.json().value("contentId").toString(), "");

    // The same instant with and without milliseconds.
    EXPECT_EQ(Thread::MessageAttachment(jsonObject(R"({"updated": "2017-05-04T10:00:00Z"})")).updatedDate,
        Thread::MessageAttachment(jsonObject(R"({"updated": "2017-05-04T10:00:00.000Z"})")).updatedDate);
}

// The waiting part has a date and a relative number. Its type is written as the constant "noReply"
// whatever was read.
TEST_F(ThreadTest, WaitingStateReadsWritesAndFallsBack)
{
    const ThreadWaiting empty { QJsonObject() };
    EXPECT_EQ(empty.when, threadStartTime);
    EXPECT_EQ(empty.whenRelative, 0);

    // Three odd values at once: a date without a time falls back to the clock, "5" as text falls
    // back to 0, and the type "reply" does not come back in the output.
    const ThreadWaiting odd(jsonObject(R"({"when": "2017-05-04", "whenRelative": "5", "type": "reply"})"));
    EXPECT_EQ(odd.when, threadStartTime);
    EXPECT_EQ(odd.json(), jsonObject(R"({"when": "2024-03-01T12:00:00.000Z", "type": "noReply", "whenRelative": 0})"));

    const ThreadWaiting picked(utc(2017, 5, 4, 10, 0, 0, 7));
    // The fallback of -1 separates a key that is written as 0 from one that is missing or no
    // number, which would otherwise look alike.
    EXPECT_EQ(picked.json().value("whenRelative").toInteger(-1), 0);
    clock->advance(60.0);
    const ThreadWaiting readBack(ThreadWaiting(utc(2017, 5, 4, 10, 0, 0, 7), 12).json());
    EXPECT_EQ(readBack.when, utc(2017, 5, 4, 10, 0, 0, 7));
    EXPECT_EQ(readBack.whenRelative, 12);
}

// Both flags hold as soon as one message has them, wherever it stands in the array, and an empty
// thread has neither. The last row takes the two flags from different messages.
TEST_F(ThreadTest, StarredAndSentWhenAnyMessageIs)
{
    const struct {
        const char *messages;
        bool starred;
        bool sent;
    } cases[] = {
        { "[]", false, false },
        { R"([{"id": "a"}, {"id": "b"}])", false, false },
        { R"([{"id": "a", "starred": true}, {"id": "b"}])", true, false },
        { R"([{"id": "a"}, {"id": "b", "sent": true}])", false, true },
        { R"([{"id": "a", "sent": true, "starred": false}, {"id": "b", "starred": true}])", true, true },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.messages);
        // The joined string is a temporary that lives until the end of this declaration, so the
        // pointer from c_str() stays valid while the JSON is parsed.
        const Thread thread(jsonObject((std::string(R"({"id": "t", "messages": )") + entry.messages + "}").c_str()));
        EXPECT_EQ(thread.starred(), entry.starred);
        EXPECT_EQ(thread.sent(), entry.sent);
    }
}

// A list mailbox needs a signed-in user who owns the list. With an unknown list, no list id or
// nobody signed in, the thread counts as archived. For other boxes the list id plays no part, and
// a missing account id leaves the end of the code empty.
TEST_F(ThreadTest, MailboxFollowsTheBoxWithTheThreadsAccount)
{
    const struct {
        const char *thread;
        bool signedIn;
        QString code;
    } cases[] = {
        { R"({"account": "acc1", "box": "inbox"})", true, "inbox-acc1" },
        { R"({"account": "acc1", "box": "archive"})", true, "archive-acc1" },
        { R"({"account": "acc1", "box": "later"})", true, "later-acc1" },
        { R"({"account": "acc1", "box": "trash"})", true, "trash-acc1" },
        { R"({"account": "acc1", "box": "spam"})", true, "spam-acc1" },
        { R"({"account": "acc1", "box": "list", "list": "L2"})", true, "list-L2-acc1" },
        { R"({"account": "acc1", "box": "list", "list": "gone"})", true, "archive-acc1" },
        { R"({"account": "acc1", "box": "list"})", true, "archive-acc1" },
        { R"({"account": "acc1", "box": "list", "list": "L2"})", false, "archive-acc1" },
        { R"({"account": "acc1", "box": "inbox", "list": "L2"})", true, "inbox-acc1" },
        { R"({"box": "inbox"})", false, "inbox-" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.thread);
        // Set anew for each row, so a row that needs nobody signed in does not inherit the user of
        // the row before. The user must be in place before mailbox() is called, since that is
        // where the list is looked up.
        Session::instance().setCurrentUser(entry.signedIn
                ? std::make_shared<User>(jsonObject(R"({"id": "u1", "lists": [{"id": "L1", "name": "Work"},
                                                                         {"id": "L2", "name": "Home"}]})"))
                : nullptr);
        EXPECT_EQ(Thread(jsonObject(entry.thread)).mailbox().compareCode(true), entry.code);
    }
}

// Each key with its own kind of value, with another kind and with null: only
// the first changes the summary, and nothing falls back to a default.
TEST_F(ThreadTest, PatchAppliesOnlyKeysOfTheirKind)
{
    // Values such as status "stale", subject "S" and sent true differ from the initial ones. A
    // patch that wrongly reset a field instead of leaving it would therefore show in the
    // comparison.
    const Thread::Message base(jsonObject(R"({
        "id": "m1", "sent": true, "read": false, "internal": "2017-05-02T10:00:00.000Z", "tracks": 2,
        "tracked": true, "snippet": "Hi", "from": "a@example.com", "replyTo": "r@example.com",
        "to": ["b@example.com"], "cc": ["c@example.com"], "bcc": ["d@example.com"], "rfcId": "<m1@x>",
        "imap": [{"folder": "INBOX", "uid": 3}], "attachments": [{"id": "a1"}], "subject": "S",
        "status": "stale", "starred": false, "optimistic": true})"),
        "acc", "t", QStringLiteral("api"));
    const QJsonObject before = base.json();

    // For most keys the written form equals the patch value. The date does not: midnight of 1
    // January 2018 at +02:00 is written as 22:00 UTC on 31 December 2017. As in reading, a list
    // with one wrong element is refused as a whole, which leaves the old list in place.
    const struct {
        const char *key;
        const char *own;
        const char *other;
        const char *written; // the summary's JSON value after the own-kind patch
    } cases[] = {
        { "id", R"("m2")", "true", R"("m2")" },
        { "sent", "false", R"("false")", "false" },
        { "read", "true", "1", "true" },
        { "internal", R"("2018-01-01T00:00:00+02:00")", "1514764800", R"("2017-12-31T22:00:00.000Z")" },
        { "tracks", "9", "9.5", "9" },
        { "tracked", "false", "0", "false" },
        { "snippet", R"("New")", "[]", R"("New")" },
        { "from", R"("z@example.com")", "{}", R"("z@example.com")" },
        { "replyTo", R"("q@example.com")", "3", R"("q@example.com")" },
        { "to", R"(["x@example.com", "y@example.com"])", R"(["x@example.com", 1])",
            R"(["x@example.com", "y@example.com"])" },
        { "cc", "[]", R"("c2@example.com")", "[]" },
        { "bcc", R"(["e@example.com"])", R"({"0": "e"})", R"(["e@example.com"])" },
        { "rfcId", R"("<m2@x>")", "false", R"("<m2@x>")" },
        { "imap", R"([{"folder": "Archive", "uid": 8, "uidValidity": 1}])", R"([{"folder": "A"}, 2])",
            R"([{"folder": "Archive", "uid": 8, "uidValidity": 1}])" },
        { "attachments", "[]", R"([{}, "x"])", "[]" },
        { "subject", R"("")", "7", R"("")" },
        { "threadApiId", R"("api2")", "[]", R"("api2")" },
        { "status", R"("resolved")", R"("Resolved")", R"("resolved")" },
        { "starred", "true", R"("true")", "true" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.key);
        // Splices key and value texts into a one-key object. The value has to be complete JSON,
        // with its own quotes for strings. base is const and patch() returns a new summary, so the
        // rows do not build on each other.
        const auto patchWith = [&](const char *value) {
            return base.patch(jsonObject((std::string(R"({")") + entry.key + R"(": )" + value + "}").c_str()));
        };
        EXPECT_EQ(patchWith(entry.other).json(), before);
        EXPECT_EQ(patchWith("null").json(), before);

        const QJsonObject patched = patchWith(entry.own).json();
        // Wrapped in an object under the key "v", because the expected value is often a bare
        // string, number or boolean and the helper reads objects.
        const QJsonValue expected = jsonObject((std::string(R"({"v": )") + entry.written + "}").c_str()).value("v");
        EXPECT_EQ(patched.value(entry.key), expected);
        // Every other key is as it was.
        QJsonObject rest = patched;
        // With the patched key taken out on both sides, the remainder must match exactly, which
        // shows that a patch has no side effect on another field.
        QJsonObject restBefore = before;
        rest.remove(entry.key);
        restBefore.remove(entry.key);
        EXPECT_EQ(rest, restBefore);
    }
    EXPECT_EQ(base.patch(QJsonObject()).json(), before);
}

// Covers what the table above leaves out: numeric ids, and the three fields that a patch may not
// change.
TEST_F(ThreadTest, PatchTakesAnIntegerIdAndNeverMovesTheSummary)
{
    const Thread::Message base(jsonObject(R"({"id": "m1", "optimistic": true})"), "acc", "t", std::nullopt);

    // A patch accepts an integer id and stores its decimal text, unlike the constructor, where
    // {"id": 42} leaves the default. A fraction such as 4.5 is refused and the old id stays.
    EXPECT_EQ(base.patch(jsonObject(R"({"id": 42})")).id, "42");
    EXPECT_EQ(base.patch(jsonObject(R"({"id": -7})")).id, "-7");
    EXPECT_EQ(base.patch(jsonObject(R"({"id": 4.5})")).id, "m1");

    // The optimistic flag and the account and thread ids belong to the summary's place in its
    // thread, so the patch leaves them alone even though the values are of the right kind.
    const Thread::Message patched
        = base.patch(jsonObject(R"({"optimistic": false, "accountId": "other", "threadId": "other"})"));
    EXPECT_TRUE(patched.optimistic);
    EXPECT_EQ(patched.accountId, "acc");
    EXPECT_EQ(patched.threadId, "t");
    // A patch with a status that does not read leaves it; so does a bad date.
    const Thread::Message stale = base.patch(jsonObject(R"({"status": "stale"})"));
    // Starts from "stale" and not from the default, so an unreadable status that reset the field
    // to meta would be noticed.
    EXPECT_EQ(stale.patch(jsonObject(R"({"status": "meta "})")).status, ThreadStatus::stale);
    EXPECT_EQ(base.patch(jsonObject(R"({"internal": "2017-05-04"})")).internalDate, base.internalDate);
}

// Share links have no defaults: a property that is missing or unreadable stays absent, dates
// included, which do not fall back to the clock as they do in threads.
TEST_F(ThreadTest, ShareLinksReadTheirOwnKeysOnly)
{
    const ShareLink empty { QJsonObject() };
    // One disjunction over the nine optionals: a single one with a value, even an empty string,
    // makes it fail.
    EXPECT_FALSE(empty.id || empty.type || empty.link || empty.created || empty.threadId || empty.rfcId
        || empty.accountId || empty.internalDate || empty.messageId);

    // Four keys differ from the member they fill: thread, account, internal and message go to
    // threadId, accountId, internalDate and messageId.
    const ShareLink full(jsonObject(R"({
        "id": "s1", "type": "message", "link": "https://share.example/s1", "created": "2017-05-04T10:20:30Z",
        "thread": "t1", "rfcId": "<m@x>", "account": "acc1", "internal": "2017-05-04T10:00:00.500Z",
        "message": "m1"})"));
    EXPECT_EQ(full.id, "s1");
    EXPECT_EQ(full.type, ShareLinkType::message);
    EXPECT_EQ(full.link, "https://share.example/s1");
    EXPECT_EQ(full.created, utc(2017, 5, 4, 10, 20, 30));
    EXPECT_EQ(full.threadId, "t1");
    EXPECT_EQ(full.rfcId, "<m@x>");
    EXPECT_EQ(full.accountId, "acc1");
    EXPECT_EQ(full.internalDate, utc(2017, 5, 4, 10, 0, 0, 500));
    EXPECT_EQ(full.messageId, "m1");

    // The record's own names are not the service's keys; other kinds and
    // unknown types leave a property absent without touching the others.
    const ShareLink odd(jsonObject(R"({
        "threadId": "t1", "accountId": "acc1", "messageId": "m1", "internalDate": "2017-05-04T10:00:00Z",
        "type": "thread", "link": 5, "created": "2017-05-04", "id": "s2"})"));
    EXPECT_EQ(odd.threadId, std::nullopt);
    EXPECT_EQ(odd.accountId, std::nullopt);
    EXPECT_EQ(odd.messageId, std::nullopt);
    EXPECT_EQ(odd.internalDate, std::nullopt);
    EXPECT_EQ(odd.type, std::nullopt);
    EXPECT_EQ(odd.link, std::nullopt);
    EXPECT_EQ(odd.created, std::nullopt);
    // The id is read although most of the object is unusable, so one bad value does not void the
    // record.
    EXPECT_EQ(odd.id, "s2");
    EXPECT_EQ(ShareLink(jsonObject(R"({"type": 1})")).type, std::nullopt);
}

namespace {

// Builds a thread of account "acc1" from the text of a JSON array of messages. The account matters
// to the tests that sign in a user with an account of that id. The result is sorted by internal
// date like other threads read from JSON.
Thread threadWithMessages(const char *messages)
{
    return Thread(jsonObject((std::string(R"({"id": "t", "account": "acc1", "messages": )") + messages + "}").c_str()));
}

} // namespace

// The thread's values are computed from its messages array at the time of the call. Flags look at
// the whole array, tracking at the last tracked message, and sender, recipients, snippet and ids
// at the last message.
TEST_F(ThreadTest, FlagsAndTrackingComeFromTheMessagesInArrayOrder)
{
    const Thread none = threadWithMessages("[]");
    EXPECT_EQ(none.count(), 0);
    // With no messages there is no unread one, so an empty thread counts as read, while the other
    // flags are false. Absent text differs too: lastTrackedMessageId() and from() give an empty
    // string, replyTo() and rfcId() no value.
    EXPECT_TRUE(none.read());
    EXPECT_FALSE(none.tracked() || none.hasAttachments() || none.starred() || none.sent());
    EXPECT_EQ(none.tracks(), 0);
    EXPECT_EQ(none.lastTrackedMessageId(), "");
    EXPECT_FALSE(none.lastSentMessage().has_value());
    EXPECT_EQ(none.from(), "");
    EXPECT_EQ(none.replyTo(), std::nullopt);
    EXPECT_EQ(none.rfcId(), std::nullopt);
    EXPECT_TRUE(none.to().isEmpty() && none.cc().isEmpty() && none.bcc().isEmpty() && none.participants().isEmpty());
    EXPECT_EQ(none.snippet(), "");
    EXPECT_EQ(none.participantNamesString(), "");

    // The unread message stands in the middle, so a check of just the first or last one would
    // wrongly report the thread as read.
    const Thread oneUnread = threadWithMessages(R"([
        {"id": "a", "read": true, "internal": "2020-01-01T00:00:00Z"},
        {"id": "b", "read": false, "internal": "2020-01-02T00:00:00Z"},
        {"id": "c", "read": true, "internal": "2020-01-03T00:00:00Z"}])");
    EXPECT_FALSE(oneUnread.read());
    EXPECT_TRUE(threadWithMessages(R"([{"id": "a", "read": true}, {"id": "b", "read": true}])").read());

    // Two tracked messages and an untracked, sent one after them: tracking is
    // the later tracked one's, the headers the last message's.
    const Thread tracked = threadWithMessages(R"([
        {"id": "a", "tracked": true, "tracks": 2, "sent": true, "internal": "2020-01-01T00:00:00Z"},
        {"id": "b", "tracked": true, "tracks": 5, "sent": true, "internal": "2020-01-02T00:00:00Z",
         "attachments": [{"id": "f"}]},
        {"id": "c", "tracks": 9, "internal": "2020-01-03T00:00:00Z", "from": "S", "replyTo": "R",
         "snippet": "last", "rfcId": "<c@x>", "to": ["A"], "cc": ["C"], "bcc": ["B"]}])");
    EXPECT_EQ(tracked.count(), 3);
    EXPECT_TRUE(tracked.tracked());
    // Message c has a track count of 9 but is not tracked, so its number is passed over. The count
    // is b's own 5 and not the sum of 2 and 5.
    EXPECT_EQ(tracked.tracks(), 5);
    EXPECT_EQ(tracked.lastTrackedMessageId(), "b");
    ASSERT_TRUE(tracked.lastSentMessage().has_value());
    EXPECT_EQ(tracked.lastSentMessage()->id, "b");
    EXPECT_TRUE(tracked.hasAttachments());
    EXPECT_EQ(tracked.from(), "S");
    EXPECT_EQ(tracked.replyTo(), "R");
    EXPECT_EQ(tracked.snippet(), "last");
    EXPECT_EQ(tracked.rfcId(), "<c@x>");
    EXPECT_EQ(tracked.to(), QStringList { "A" });
    EXPECT_EQ(tracked.cc(), QStringList { "C" });
    EXPECT_EQ(tracked.bcc(), QStringList { "B" });

    // Nothing sorts: a thread whose array was reordered reports its new last.
    Thread reordered = tracked;
    // Swapping the ends gives the order c, b, a. The last message is now a: it has no sender, is
    // tracked and has 2 tracks, although its date is still the earliest.
    std::swap(reordered.messages[0], reordered.messages[2]);
    EXPECT_EQ(reordered.from(), "");
    EXPECT_EQ(reordered.lastTrackedMessageId(), "a");
    EXPECT_EQ(reordered.tracks(), 2);
}

// participants() returns the addresses of the last message as they stand; participantNamesString()
// shortens them to names and filters own addresses. The order in both is sender, to, cc.
TEST_F(ThreadTest, ParticipantsAndTheirNamesLeaveOutOnlyBareOwnAddresses)
{
    const Thread thread = threadWithMessages(R"([
        {"id": "old", "from": "Old <old@example.com>", "internal": "2020-01-01T00:00:00Z"},
        {"id": "new", "internal": "2020-01-02T00:00:00Z", "from": "Sam <s@example.com>",
         "to": ["me@example.com", "Bea \"B\" <b@example.com>"], "cc": ["me@example.com", "Me <me@example.com>"],
         "bcc": ["c@example.com"]}])");
    EXPECT_EQ(thread.participants(),
        QStringList({ "Sam <s@example.com>", "me@example.com", "Bea \"B\" <b@example.com>", "me@example.com",
            "Me <me@example.com>", "c@example.com" }));
    const Thread plain = threadWithMessages(R"([{"from": "S", "to": ["A", "B"], "cc": ["A"], "bcc": ["C"]}])");
    EXPECT_EQ(plain.participants(), QStringList({ "S", "A", "B", "A", "C" }));

    // Nobody signed in: nothing is own; bcc never counts.
    EXPECT_EQ(thread.participantNamesString(), "Sam, me@example.com, Bea B, me@example.com, Me");

    // Signed in: the bare address of an account goes, written with a name it
    // stays; an alias's address and a different letter case are no own address.
    signIn(R"({"id": "u", "accounts": [
        {"id": "acc1", "type": "google", "email": "me@example.com"},
        {"id": "al", "type": "alias", "account": "acc1", "email": "b@example.com"}]})");
    EXPECT_EQ(thread.participantNamesString(), "Sam, Bea B, Me");
    const Thread upper = threadWithMessages(R"([{"from": "ME@example.com", "to": ["me@example.com"]}])");
    EXPECT_EQ(upper.participantNamesString(), "ME@example.com");
    // Nothing to show leaves no gap: no sender, a blank recipient.
    const Thread nameless = threadWithMessages(R"([{"from": "", "to": ["A <a@x.org>", " "], "cc": ["c@x.org"]}])");
    EXPECT_EQ(nameless.participantNamesString(), "A, c@x.org");
}

// The thread stores just an account id. account() resolves it against the session on each call, so
// changing the id or the signed-in user changes the answer for the same thread object.
TEST_F(ThreadTest, AccountIsTheSignedInUsersAccountOrAliasAtTheTimeOfTheCall)
{
    Thread thread = threadWithMessages("[]");
    EXPECT_EQ(thread.account(), nullptr);

    signIn(R"({"id": "u", "accounts": [
        {"id": "acc1", "type": "google", "email": "me@example.com"},
        {"id": "al", "type": "alias", "account": "acc1", "email": "alias@example.com"}]})");
    ASSERT_NE(thread.account(), nullptr);
    EXPECT_EQ(thread.account()->email(), "me@example.com");
    // The id of an alias resolves to the alias itself with its own address, and not to the account
    // it belongs to.
    thread.accountId = QStringLiteral("al");
    ASSERT_NE(thread.account(), nullptr);
    EXPECT_EQ(thread.account()->email(), "alias@example.com");
    thread.accountId = QStringLiteral("gone");
    EXPECT_EQ(thread.account(), nullptr);

    thread.accountId = QStringLiteral("acc1");
    // With the user gone, an id that resolved a moment ago gives null. Callers have to check the
    // result each time and cannot rely on an earlier one.
    signIn(nullptr);
    EXPECT_EQ(thread.account(), nullptr);
}

// Converts a full message into a thread's summary. Some names change on the way: smtpId becomes
// rfcId, date becomes internalDate and isTracked becomes tracked.
TEST_F(ThreadTest, FullMessagesBecomeResolvedSummariesOfTheirOwnId)
{
    Message message;
    message.id = QStringLiteral("m7");
    message.threadId = QStringLiteral("t-of-the-message");
    // The thread API id is carried over as it is, in contrast to threadId above, which the summary
    // replaces with the message's id.
    message.threadApiId = QStringLiteral("api-7");
    message.smtpId = QStringLiteral("<m7@example.com>");
    message.date = utc(2020, 1, 2, 3, 4, 5, 6);
    message.from = QStringLiteral("Ann <ann@example.com>");
    message.to = QStringList { "b@example.com" };
    message.cc = QStringList { "c@example.com" };
    message.bcc = QStringList { "d@example.com" };
    message.replyTo = QStringLiteral("r@example.com");
    message.subject = QStringLiteral("Plans");
    message.accountId = QStringLiteral("acc1");
    message.sent = true;
    message.read = true;
    message.starred = true;
    message.isTracked = true;
    message.tracks = 3;
    // One attachment has its optional fields set and the other has just an id, so both forms of
    // the conversion are covered.
    auto withEncoding = std::make_shared<Attachment>();
    withEncoding->id = QStringLiteral("a1");
    withEncoding->name = QStringLiteral("plan.pdf");
    withEncoding->fileType = QStringLiteral("application/pdf");
    withEncoding->fileSize = 2048;
    withEncoding->encoding = QStringLiteral("base64");
    withEncoding->contentId = QStringLiteral("c1");
    withEncoding->updatedDate = utc(2020, 1, 1, 0, 0, 0);
    auto withoutEncoding = std::make_shared<Attachment>();
    withoutEncoding->id = QStringLiteral("a2");
    message.attachments = { withEncoding, withoutEncoding };

    // The flag comes from the caller and not from the message, so both values are tried on the
    // same message; the other fields may not depend on it.
    for (const bool optimistic : { false, true }) {
        SCOPED_TRACE(optimistic);
        const Thread::Message summary(message, optimistic);
        EXPECT_EQ(summary.id, "m7");
        EXPECT_EQ(summary.threadId, "m7"); // the message's own id, not the thread it names
        EXPECT_EQ(summary.accountId, "acc1");
        EXPECT_EQ(summary.threadApiId, "api-7");
        EXPECT_EQ(summary.rfcId, "<m7@example.com>");
        EXPECT_EQ(summary.internalDate, utc(2020, 1, 2, 3, 4, 5, 6));
        EXPECT_EQ(summary.snippet, ""); // no preview
        EXPECT_EQ(summary.from, "Ann <ann@example.com>");
        EXPECT_EQ(summary.to, QStringList { "b@example.com" });
        EXPECT_EQ(summary.cc, QStringList { "c@example.com" });
        EXPECT_EQ(summary.bcc, QStringList { "d@example.com" });
        EXPECT_EQ(summary.replyTo, "r@example.com");
        EXPECT_EQ(summary.subject, "Plans");
        EXPECT_TRUE(summary.sent && summary.read && summary.starred && summary.tracked);
        EXPECT_EQ(summary.tracks, 3);
        EXPECT_EQ(summary.status, ThreadStatus::resolved);
        EXPECT_EQ(summary.optimistic, optimistic);
        // The summary starts without IMAP positions; the conversion fills in none from the
        // message.
        EXPECT_TRUE(summary.imap.isEmpty());
        ASSERT_EQ(summary.attachments.size(), 2);
        EXPECT_EQ(summary.attachments[0].json(), jsonObject(R"({"id": "a1", "filename": "plan.pdf",
            "mime": "application/pdf", "length": 2048, "encoding": "base64", "contentId": "c1",
            "updated": "2020-01-01T00:00:00.000Z"})"));
        // A missing encoding becomes an empty string, because the summary's encoding is plain
        // text, while a missing contentId stays absent.
        EXPECT_EQ(summary.attachments[1].encoding, "");
        EXPECT_EQ(summary.attachments[1].contentId, std::nullopt);
    }
    message.preview = QStringLiteral("See you");
    // Here the optimistic argument is left to its default. The preview set on the line above now
    // fills the snippet, which was empty without it.
    EXPECT_EQ(Thread::Message(message).snippet, "See you");
}

// Goes from the summary to a full attachment and back. The thread, message and account ids are
// passed in, since the summary does not hold them.
TEST_F(ThreadTest, AttachmentSummariesBuildFullAttachmentsWithoutTheirEncoding)
{
    const Thread::MessageAttachment summary(jsonObject(R"({"id": "a1", "filename": "plan.pdf",
        "mime": "application/pdf", "length": 2048, "encoding": "base64", "contentId": "c1",
        "updated": "2020-01-01T00:00:00.000Z"})"));
    // Moves the clock between reading the summary and building the attachment, so createdDate can
    // be told apart from the time of reading: it must be the start time plus 60 seconds.
    clock->advance(60.0);
    const std::shared_ptr<Attachment> attachment = summary.attachment("t1", "m1", "acc1");
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->id, "a1");
    EXPECT_EQ(attachment->threadId, "t1");
    EXPECT_EQ(attachment->messageId, "m1");
    EXPECT_EQ(attachment->accountId, "acc1");
    EXPECT_EQ(attachment->name, "plan.pdf");
    EXPECT_EQ(attachment->fileType, "application/pdf");
    EXPECT_EQ(attachment->fileSize, 2048);
    EXPECT_EQ(attachment->contentId, "c1");
    EXPECT_EQ(attachment->updatedDate, utc(2020, 1, 1, 0, 0, 0));
    EXPECT_EQ(attachment->createdDate, threadStartTime.addSecs(60));
    // The encoding is not handed over although the summary has "base64". The return trip below
    // depends on this and has to restore it by hand.
    EXPECT_EQ(attachment->encoding, std::nullopt);
    EXPECT_FALSE(attachment->inline_);
    EXPECT_EQ(attachment->draftId, std::nullopt);

    // And back: the same summary but for the encoding the full record lacks.
    Thread::MessageAttachment back(*attachment);
    EXPECT_EQ(back.encoding, "");
    // After this one field is copied the two JSON forms must be equal, which shows that the
    // encoding is the sole loss of the round trip.
    back.encoding = summary.encoding;
    EXPECT_EQ(back.json(), summary.json());

    // An absent contentId must stay absent in the full attachment and not turn into an empty
    // string, which the summary would write as a key.
    const Thread::MessageAttachment noContentId(jsonObject(R"({"id": "a2"})"));
    EXPECT_EQ(noContentId.attachment("t", "m", "a")->contentId, std::nullopt);
}
