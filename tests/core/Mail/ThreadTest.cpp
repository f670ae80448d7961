// The thread record and its parts as the service's JSON reads and writes
// them: defaults for whatever is missing or malformed, the round trip, and
// the values derived from the messages.
#include "Mail/Thread.h"
#include "Base/Network/Session.h"
#include "User/User.h"

#include "support/Fixtures.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// This instant lies years after the 2017 dates in the JSON samples, so a date that fell back to
// the clock can't be mistaken for one that was read.
const QDateTime startTime = utc(2024, 3, 1, 12, 0, 0);

// Comparing the whole key list, not single keys, makes a test fail both when a key is missing and
// when an extra one is written.
QStringList keysOf(const QJsonObject &json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

// The list is taken by value, so the sort works on a copy and expected keys can be written in any
// order at the call.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// A thread of the service with every field set; its messages stand newest
// first, as the service may send them.
const char *const fullThread = R"({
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

// Each test gets the clock set to startTime and ends with nobody signed in, so neither an advanced
// clock nor a user carries over to the next one.
class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &VirtualClock::install(startTime); }
    // The session is one shared instance that outlives the test. TearDown also runs after a failed
    // ASSERT has left the test body early.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }

    // Null until SetUp has run. The fixture only keeps the address of what install() returns and
    // never deletes it.
    VirtualClock *clock = nullptr;
};

} // namespace

TEST_F(ThreadTest, BoxAndStatusReadOnlyTheirExactRawTexts)
{
    // Both parsers get every text, so a row also checks that a box name is refused as a status and
    // the reverse. nullopt means the text must be refused: matching is case-sensitive and trims
    // nothing, hence "Inbox" and "inbox " give no box.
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
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(boxFromRawValue(entry.text), entry.box);
        EXPECT_EQ(threadStatusFromRawValue(entry.text), entry.status);
        // The guard looks at the expected value, not at the parser's result. Rows that expect a
        // refusal have nothing to write back, and dereferencing an empty optional would be
        // undefined.
        if (entry.box) {
            EXPECT_EQ(rawValue(*entry.box), entry.text);
        }
        if (entry.status) {
            EXPECT_EQ(rawValue(*entry.status), entry.text);
        }
    }
}

TEST_F(ThreadTest, AnEmptyObjectGivesTheDefaultsAndOnlyAnIdTheDeletedPlaceholder)
{
    // The id is the only difference between the two objects, so one set of expectations serves
    // both. The "(No Subject)" text and the current time appear in either case.
    for (const char *json : { "{}", R"({"id": "t9"})" }) {
        SCOPED_TRACE(json);
        const Thread thread(jsonObject(json));
        EXPECT_EQ(thread.id, QString(json).contains("t9") ? "t9" : "");
        EXPECT_EQ(thread.status, ThreadStatus::meta);
        EXPECT_EQ(thread.box, Box::archive);
        EXPECT_EQ(thread.listId, std::nullopt);
        EXPECT_EQ(thread.accountId, "");
        EXPECT_EQ(thread.internalDate, startTime);
        EXPECT_EQ(thread.sortDate, startTime);
        EXPECT_EQ(thread.when, std::nullopt);
        EXPECT_TRUE(thread.messages.isEmpty());
        EXPECT_EQ(thread.subject, "(No Subject)");
        EXPECT_EQ(thread.apiId, std::nullopt);
        EXPECT_EQ(thread.lastQuery, std::nullopt);
        EXPECT_FALSE(thread.waiting.has_value());
        EXPECT_EQ(thread.lastSent, std::nullopt);
        // Optional values that are not set (list, when, lastSent, apiId, lastQuery, waiting) are
        // left out of the object, not written as null.
        EXPECT_EQ(keysOf(thread.json()),
            sorted({ "id", "subject", "account", "internal", "box", "messages", "status", "sort" }));
        // toArray() also gives an empty array for a missing key. It is the key check above that
        // proves "messages" is really written.
        EXPECT_EQ(thread.json().value("messages").toArray().size(), 0);
    }
}

// A value of the wrong kind, or text that names no date, box or status, leaves
// the default: such a thread writes exactly what the empty object's does.
TEST_F(ThreadTest, MalformedValuesLeaveTheDefaults)
{
    // The defaults hold the current time under "internal" and "sort". The comparisons below work
    // because the clock is not advanced between building this object and building the others.
    const QJsonObject defaults = Thread(QJsonObject()).json();
    // Each row spoils one field. A date needs its time with seconds, so "2017-05-04" and
    // "2017-05-04T10:20" both fail. One item that is no object discards the whole message list,
    // including the good {"id": "m1"} beside it. The last row is well formed, but the constructor
    // doesn't read "lastQuery", so it too must leave the defaults.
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
        EXPECT_EQ(Thread(jsonObject(json)).json(), defaults);
    }
}

TEST_F(ThreadTest, ReadsEveryFieldAndSortsTheMessagesOldestFirst)
{
    const Thread thread(jsonObject(fullThread));
    EXPECT_EQ(thread.id, "t1");
    EXPECT_EQ(thread.apiId, "api-9");
    EXPECT_EQ(thread.accountId, "acc1");
    EXPECT_EQ(thread.box, Box::list);
    EXPECT_EQ(thread.listId, "L1");
    EXPECT_EQ(thread.internalDate, utc(2017, 5, 4, 10, 20, 30));
    // The sample has 10:20:30.123 at offset +02:00, which is 08:20:30.123 in UTC; the milliseconds
    // must survive the conversion.
    EXPECT_EQ(thread.sortDate, utc(2017, 5, 4, 8, 20, 30, 123));
    EXPECT_EQ(thread.when, utc(2017, 6, 1, 8, 0, 0));
    EXPECT_EQ(thread.lastSent, utc(2017, 5, 3, 9, 0, 0, 250));
    EXPECT_EQ(thread.subject, "Plans");
    EXPECT_EQ(thread.status, ThreadStatus::stale);
    // The sample does contain "lastQuery": "plans", yet reading ignores it.
    EXPECT_EQ(thread.lastQuery, std::nullopt);
    ASSERT_TRUE(thread.waiting.has_value());
    EXPECT_EQ(thread.waiting->when, utc(2017, 5, 10, 0, 0, 0));
    EXPECT_EQ(thread.waiting->whenRelative, 3);

    // ASSERT stops the test here, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(thread.messages.size(), 2);
    const Thread::Message &first = thread.messages[0];
    const Thread::Message &second = thread.messages[1];
    EXPECT_EQ(first.id, "m1");
    EXPECT_EQ(second.id, "m2");
    // The identifiers come from the enclosing thread, not from the message's own JSON: m1 carries
    // "ignored" under all three keys and m2 has none of them, yet both end with the thread's
    // values.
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
    // m1 has no status of its own. It takes the default meta and does not inherit the thread's
    // stale.
    EXPECT_EQ(first.status, ThreadStatus::meta);
    EXPECT_TRUE(second.read);
    EXPECT_TRUE(second.starred);
    // m2 has no subject key at all, so it gets the placeholder, while the empty text of m1 above
    // is kept.
    EXPECT_EQ(second.subject, "(No Subject)");
    EXPECT_EQ(second.status, ThreadStatus::resolved);
    ASSERT_EQ(second.imap.size(), 1);
    EXPECT_EQ(second.imap[0].folder, "INBOX");
    EXPECT_EQ(second.imap[0].uid, 7u);
    // 4294967295 is the largest unsigned 32-bit value; going through a signed 32-bit integer would
    // spoil it.
    EXPECT_EQ(second.imap[0].uidValidity, 4294967295u);
    ASSERT_EQ(second.attachments.size(), 1);
    EXPECT_EQ(second.attachments[0].filename, "plan.pdf");
    EXPECT_EQ(second.attachments[0].length, 2048);
    EXPECT_EQ(second.attachments[0].contentId, "c1");
}

TEST_F(ThreadTest, WritingAndReadingBackKeepsEveryFieldButTheLastQuery)
{
    Thread thread(jsonObject(fullThread));
    // Set by hand because the constructor drops it; without this line the key would be missing
    // from the written object.
    thread.lastQuery = QStringLiteral("plans");
    const QJsonObject written = thread.json();
    EXPECT_EQ(keysOf(written),
        sorted({ "id", "subject", "account", "internal", "box", "messages", "status", "sort", "list", "when",
            "lastSent", "apiId", "lastQuery", "waiting" }));
    // Dates are written in UTC with milliseconds and a Z, so the sample's +02:00 offset is gone
    // while the instant is the same.
    EXPECT_EQ(written.value("sort").toString(), "2017-05-04T08:20:30.123Z");
    EXPECT_EQ(written.value("lastQuery").toString(), "plans");
    EXPECT_EQ(written.value("waiting").toObject(),
        jsonObject(R"({"when": "2017-05-10T00:00:00.000Z", "type": "noReply", "whenRelative": 3})"));

    // The clock moves on: nothing read back may take the time of reading.
    clock->advance(3600.0);
    const Thread readBack(written);
    EXPECT_EQ(readBack.lastQuery, std::nullopt);
    QJsonObject expected = written;
    expected.remove("lastQuery");
    // Comparing the JSON of the whole thread also covers the nested messages, IMAP entries and
    // attachments.
    EXPECT_EQ(readBack.json(), expected);
    EXPECT_EQ(readBack.messages[1].attachments[0].updatedDate, utc(2017, 5, 4, 10, 0, 0));
}

TEST_F(ThreadTest, MessageSummariesReadWriteAndFallBack)
{
    const Thread::Message empty(QJsonObject(), "A", "T", std::nullopt);
    EXPECT_EQ(empty.internalDate, startTime);
    EXPECT_EQ(empty.status, ThreadStatus::meta);
    EXPECT_EQ(empty.subject, "(No Subject)");
    // With no thread API id passed in, and no "replyTo" or "rfcId" in the JSON, those three keys
    // are left out and 19 remain.
    EXPECT_EQ(keysOf(empty.json()),
        sorted({ "subject", "id", "sent", "read", "internal", "tracks", "tracked", "snippet", "from", "to", "cc", "bcc",
            "accountId", "threadId", "imap", "attachments", "status", "optimistic", "starred" }));
    // The two checks pin the argument order, account before thread; swapped arguments would
    // otherwise go unnoticed.
    EXPECT_EQ(empty.json().value("accountId").toString(), "A");
    EXPECT_EQ(empty.json().value("threadId").toString(), "T");

    // Values of the wrong kind read as the initial value; the summary then
    // writes what the empty object's does.
    const QJsonObject defaults = empty.json();
    // One wrong item empties a whole list, as in "to" and "imap", and 1.5 is not rounded to a
    // count but gives the default.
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

    // Objects with missing fields are kept, unlike items that are no objects: all three
    // attachments stay, though two of them are empty.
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
    // "replyTo" and "rfcId" are the last optional keys: 20 + 2 = 22.
    EXPECT_EQ(full.json().size(), 22);
}

TEST_F(ThreadTest, AttachmentSummariesReadWriteAndFallBack)
{
    // Braces are needed: with parentheses this line would declare a function instead of an object.
    const Thread::MessageAttachment empty { QJsonObject() };
    EXPECT_EQ(empty.updatedDate, startTime);
    EXPECT_EQ(keysOf(empty.json()), sorted({ "id", "filename", "mime", "length", "encoding", "updated" }));

    const QJsonObject defaults = empty.json();
    for (const char *json : { R"({"length": "2048"})", R"({"contentId": null})", R"({"updated": "yesterday"})" }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(Thread::MessageAttachment(jsonObject(json)).json(), defaults);
    }

    const Thread::MessageAttachment emptyContentId(jsonObject(R"({"contentId": ""})"));
    // An empty content id counts as present and adds a seventh key to the six above, whereas null
    // in the loop leaves the key out.
    EXPECT_EQ(emptyContentId.json().size(), 7);
    EXPECT_EQ(emptyContentId.json().value("contentId").toString(), "");

    // The same instant with and without milliseconds.
    EXPECT_EQ(Thread::MessageAttachment(jsonObject(R"({"updated": "2017-05-04T10:00:00Z"})")).updatedDate,
        Thread::MessageAttachment(jsonObject(R"({"updated": "2017-05-04T10:00:00.000Z"})")).updatedDate);
}

TEST_F(ThreadTest, WaitingStateReadsWritesAndFallsBack)
{
    const ThreadWaiting empty { QJsonObject() };
    EXPECT_EQ(empty.when, startTime);
    EXPECT_EQ(empty.whenRelative, 0);

    // All three values are unusable: a date without a time, a number given as text and an unknown
    // type. Each falls back by itself, and "noReply" is written in place of "reply".
    const ThreadWaiting odd(jsonObject(R"({"when": "2017-05-04", "whenRelative": "5", "type": "reply"})"));
    EXPECT_EQ(odd.when, startTime);
    EXPECT_EQ(odd.json(), jsonObject(R"({"when": "2024-03-01T12:00:00.000Z", "type": "noReply", "whenRelative": 0})"));

    const ThreadWaiting picked(utc(2017, 5, 4, 10, 0, 0, 7));
    // The fallback of -1 tells a missing key from a written 0.
    EXPECT_EQ(picked.json().value("whenRelative").toInteger(-1), 0);
    clock->advance(60.0);
    const ThreadWaiting readBack(ThreadWaiting(utc(2017, 5, 4, 10, 0, 0, 7), 12).json());
    EXPECT_EQ(readBack.when, utc(2017, 5, 4, 10, 0, 0, 7));
    EXPECT_EQ(readBack.whenRelative, 12);
}

TEST_F(ThreadTest, StarredAndSentWhenAnyMessageIs)
{
    // One matching message is enough, and no messages give false for both. In the last row a
    // different message supplies each flag.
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
        // The first piece must be a std::string for + to join the texts. The temporary lives until
        // the thread has been built.
        const Thread thread(jsonObject((std::string(R"({"id": "t", "messages": )") + entry.messages + "}").c_str()));
        EXPECT_EQ(thread.starred(), entry.starred);
        EXPECT_EQ(thread.sent(), entry.sent);
    }
}

TEST_F(ThreadTest, MailboxFollowsTheBoxWithTheThreadsAccount)
{
    // A list thread maps to its list only if the signed-in user has that list. An unknown id, no
    // id or no user at all gives the archive of the same account. Other boxes ignore the list id,
    // and a missing account leaves nothing after the dash, as in "inbox-".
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
        // The user is set anew for each row, before mailbox() is called, so a signed-out row
        // doesn't see the lists of the row before it.
        Session::instance().setCurrentUser(entry.signedIn
                ? std::make_shared<User>(jsonObject(R"({"id": "u1", "lists": [{"id": "L1", "name": "Work"},
                                                                         {"id": "L2", "name": "Home"}]})"))
                : nullptr);
        EXPECT_EQ(Thread(jsonObject(entry.thread)).mailbox().compareCode(true), entry.code);
    }
}
