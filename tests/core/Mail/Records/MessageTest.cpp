// The message record: its defaults, its row in the real store file (every
// stored field, what is never stored, rows with missing or mistyped values)
// and the account it names.
#include "Mail/Records/Message.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "User/Account.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCborValue>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <sqlite3.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Takes Message records through the store and back and checks what survives. fullMessage() fills
// the fields, expectDefaults() describes an untouched message, rowWith() builds rows the model
// would not write, and storedColumn() reads the database file directly, bypassing the cache. Tests
// that save set up the test configuration first, since it decides which store is used. This start
// time doubles as the expected default date, and its 250 milliseconds would expose a date cut to
// whole seconds.
const QDateTime messageStartTime = utc(2024, 3, 1, 12, 0, 0, 250);

class MessageTest : public ::testing::Test {
protected:
    // The clock has to be in place before a message is constructed, because a new message takes
    // its date from it.
    void SetUp() override { VirtualClock::install(messageStartTime); }
    // The session outlives the test, so the accounts signed in by the account test are removed
    // here.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }
};

// Every field at its default, the date startTime.
void expectDefaults(const Message &message)
{
    EXPECT_EQ(message.id, "");
    EXPECT_FALSE(message.threadApiId);
    EXPECT_FALSE(message.smtpId);
    EXPECT_EQ(message.date, messageStartTime);
    EXPECT_EQ(message.from, "");
    EXPECT_TRUE(message.to.isEmpty());
    EXPECT_TRUE(message.cc.isEmpty());
    EXPECT_TRUE(message.bcc.isEmpty());
    EXPECT_FALSE(message.replyTo);
    // The default subject is a visible placeholder, unlike the other plain text fields, which
    // start out empty.
    EXPECT_EQ(message.subject, "(No Subject)");
    EXPECT_EQ(message.threadId, "");
    EXPECT_FALSE(message.body);
    EXPECT_FALSE(message.listId);
    EXPECT_FALSE(message.history);
    EXPECT_FALSE(message.preview);
    EXPECT_EQ(message.accountId, "");
    EXPECT_FALSE(message.bodyContentHeight);
    EXPECT_FALSE(message.fullContentHeight);
    EXPECT_FALSE(message.unsubscribeUrl);
    EXPECT_TRUE(message.attachments.isEmpty());
    EXPECT_FALSE(message.sent);
    EXPECT_EQ(message.lastQuery, "");
    EXPECT_FALSE(message.isTracked);
    EXPECT_FALSE(message.cancelBy);
    EXPECT_FALSE(message.read);
    EXPECT_EQ(message.tracks, 0);
    EXPECT_FALSE(message.blockedPixel);
    EXPECT_FALSE(message.starred);
}

// A message with every field set, the unstored ones included.
Message fullMessage()
{
    Message message;
    message.id = "m1";
    message.threadApiId = "api-t1";
    message.smtpId = "<m1@example.com>";
    // The 123 milliseconds check that the store keeps dates finer than a second.
    message.date = utc(2024, 12, 30, 9, 15, 0, 123);
    message.from = "Ann Smith <ann@example.com>";
    message.to = QStringList { "Bob <bob@example.com>", "carol@example.com" };
    message.cc = QStringList { "dan@example.com", "Eve <eve@example.com>" };
    message.bcc = QStringList { "fay@example.com" };
    message.replyTo = "replies@example.com";
    message.subject = "Plans";
    message.threadId = "t1";
    message.body = "<p>Hello</p>";
    message.listId = "L1";
    message.history = "<div class=\"gmail_extra\">earlier</div>";
    message.preview = "Hello";
    message.accountId = "acc1";
    // Neither of the two heights is stored. They are set here so that finding them empty after
    // reading back proves something.
    message.bodyContentHeight = 120.5;
    message.fullContentHeight = 300;
    message.unsubscribeUrl = "https://example.com/unsubscribe";
    // The two attachments fill different fields: one has a name, a type and a size, the other a
    // content id and a UID, so set and unset values both make the trip.
    auto pdf = std::make_shared<Attachment>();
    pdf->id = "a1";
    pdf->name = "plan.pdf";
    pdf->fileType = "application/pdf";
    pdf->fileSize = 2048;
    pdf->messageId = "m1";
    pdf->accountId = "acc1";
    pdf->inline_ = true;
    auto image = std::make_shared<Attachment>();
    image->id = "a2";
    image->contentId = "part1";
    image->uid = 7;
    message.attachments = { pdf, image };
    message.sent = true;
    message.lastQuery = "plans";
    message.isTracked = true;
    message.cancelBy = utc(2024, 12, 30, 9, 15, 10);
    message.read = true;
    // Larger than 4294967295, the most that 32 bits can hold, so a narrower integer anywhere on
    // the way would change it.
    message.tracks = 5'000'000'000;
    // "Launchbit" is the raw value the record recognises; written "LaunchBit", the host would be
    // lost before the message was even saved.
    message.blockedPixel = BlockedPixel(jsonObject(R"({"url": "https://t.example.com/p.gif", "host": "Launchbit"})"));
    message.starred = true;
    return message;
}

// A row of the entity "Message" holding the given values, for rows the
// model would never write itself.
ManagedObject rowWith(const QVariantMap &values)
{
    // The row is made from the registered description of the entity and filled directly, so values
    // of the wrong type reach the reading code without passing through the message's own writing.
    ManagedObject row(EntityRegistry::instance().entity(Message::entityName()));
    for (auto it = values.begin(); it != values.end(); ++it)
        row.setValue(it.key(), it.value());
    return row;
}

// One text column of every stored message row, read straight from the file.
QStringList storedColumn(const char *column)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        // SQLite can hand out a connection even when opening fails, and it has to be closed all
        // the same; closing a null one does nothing.
        sqlite3_close(db);
        return values;
    }
    sqlite3_stmt *statement = nullptr;
    // A column name cannot be bound as a parameter, so it is put into the text, in quotes that
    // make it an identifier. Sorting by id gives the callers a fixed order, "m1" before "m2".
    const QByteArray sql = QByteArray("SELECT \"") + column + "\" FROM Message ORDER BY id";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A failed prepare leaves the statement null and the expectation above does not end the
    // function, so the pointer is tested before stepping.
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinished statement. Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

TEST_F(MessageTest, JsonGivesNothingButTheDefaults)
{
    expectDefaults(Message());
    // The JSON names real fields with valid values, and still none of them is taken over: this
    // constructor yields the same message as the default one.
    expectDefaults(Message(jsonObject(R"({"id": "m1", "subject": "Hi", "from": "a@example.com",
        "to": ["b@example.com"], "body": "<p>x</p>", "sent": true, "date": "2017-01-01T00:00:00.000Z",
        "accountId": "acc1", "threadId": "t1", "attachments": [{"id": "a1"}]})")));
}

TEST_F(MessageTest, AStoredMessageReadsBackItsStoredFields)
{
    const auto configuration = TestCoreConfiguration::configure();
    const Message message = fullMessage();
    ASSERT_TRUE(Cache::sharedInstance().save(message));

    const std::optional<Message> read = Cache::sharedInstance().fetchSingle<Message>(message.singleQuery());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, message.id);
    EXPECT_EQ(read->threadApiId, message.threadApiId);
    EXPECT_EQ(read->smtpId, message.smtpId);
    EXPECT_EQ(read->date, message.date);
    EXPECT_EQ(read->from, message.from);
    EXPECT_EQ(read->to, message.to);
    EXPECT_EQ(read->cc, message.cc);
    EXPECT_EQ(read->bcc, message.bcc);
    EXPECT_EQ(read->replyTo, message.replyTo);
    EXPECT_EQ(read->subject, message.subject);
    EXPECT_EQ(read->threadId, message.threadId);
    EXPECT_EQ(read->body, message.body);
    EXPECT_EQ(read->listId, message.listId);
    EXPECT_EQ(read->history, message.history);
    EXPECT_EQ(read->preview, message.preview);
    EXPECT_EQ(read->accountId, message.accountId);
    EXPECT_EQ(read->unsubscribeUrl, message.unsubscribeUrl);
    ASSERT_EQ(read->attachments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Compared through the pointers, since comparing the pointers themselves would test
        // whether they are the same object and not whether the contents agree.
        EXPECT_EQ(*read->attachments[i], *message.attachments[i]);
        EXPECT_EQ(read->attachments[i]->json(), message.attachments[i]->json());
    }
    EXPECT_EQ(read->sent, message.sent);
    EXPECT_EQ(read->isTracked, message.isTracked);
    EXPECT_EQ(read->cancelBy, message.cancelBy);
    EXPECT_EQ(read->tracks, message.tracks);
    EXPECT_EQ(read->blockedPixel, message.blockedPixel);
    // Never stored: back to their defaults.
    EXPECT_FALSE(read->bodyContentHeight);
    EXPECT_FALSE(read->fullContentHeight);
    EXPECT_EQ(read->lastQuery, "");
    // Both flags were true when the message was saved, so false shows that they did not go through
    // the store.
    EXPECT_FALSE(read->read);
    EXPECT_FALSE(read->starred);
}

TEST_F(MessageTest, RecipientsAreAlsoStoredAsOneText)
{
    const auto configuration = TestCoreConfiguration::configure();
    Message two = fullMessage();
    // A message without recipients, to see what the joined columns hold when the lists are empty.
    Message none;
    none.id = "m2";
    none.accountId = "acc1";
    ASSERT_TRUE(Cache::sharedInstance().save(two));
    ASSERT_TRUE(Cache::sharedInstance().save(none));
    // Recipients are joined by a comma with no space after it. The empty list reads as empty text;
    // a NULL in the column would look the same through this helper.
    EXPECT_EQ(storedColumn("toString"), QStringList({ "Bob <bob@example.com>,carol@example.com", "" }));
    EXPECT_EQ(storedColumn("ccString"), QStringList({ "dan@example.com,Eve <eve@example.com>", "" }));
}

TEST_F(MessageTest, AMessageIsReplacedUnderItsAccountAndId)
{
    const auto configuration = TestCoreConfiguration::configure();
    // All three have the id "m1". The first and the last share an account too, so they are one
    // row, and the middle one is a row of its own: three saves, two rows.
    Message first = fullMessage();
    Message otherAccount = fullMessage();
    otherAccount.accountId = "acc2";
    Message newer = fullMessage();
    newer.subject = "Plans, again";
    ASSERT_TRUE(Cache::sharedInstance().save(first));
    ASSERT_TRUE(Cache::sharedInstance().save(otherAccount));
    EXPECT_FALSE(Cache::sharedInstance().save(newer)); // replaced, not created

    const std::vector<Message> stored
        = Cache::sharedInstance().fetchAll<Message>(Query { .entity = Message::entityName() });
    ASSERT_EQ(stored.size(), 2u);
    // The query of the older object finds the newer content, because it identifies the row by
    // account and id and not by what else the message holds.
    EXPECT_EQ(Cache::sharedInstance().fetchSingle<Message>(first.singleQuery())->subject, "Plans, again");
    EXPECT_EQ(Cache::sharedInstance().fetchSingle<Message>(otherAccount.singleQuery())->subject, "Plans");
}

TEST_F(MessageTest, MissingOrMistypedValuesReadAsDefaults)
{
    const QVariantMap mistyped {
        { "id", 7 },
        { "smtpId", QVariantList { "x" } },
        { "from", true },
        { "to", QVariant("bob@example.com") },
        { "cc", QVariantList { "dan@example.com", 3 } },
        { "bcc", QVariantMap { { "a", "b" } } },
        { "replyTo", 1.5 },
        { "subject", QVariantList {} },
        { "history", 4 },
        { "accountId", QVariantMap {} },
        { "date", "2024-01-01T00:00:00Z" },
        { "preview", false },
        { "sent", 1 },
        { "attachments", QVariantList { QVariantMap { { "id", "a1" } }, "a2" } },
        { "threadId", 9 },
        { "listId", QVariantList {} },
        { "body", QByteArray("<p>") },
        { "unsubscribeUrl", 2 },
        { "isTracked", "yes" },
        { "tracks", "5" },
        { "cancelBy", 12 },
        { "threadApiId", false },
        { "blockedPixel", QVariantList { "https://t.example.com/p.gif" } },
    };
    // Each mistyped value alone, then all of them together.
    for (auto it = mistyped.begin(); it != mistyped.end(); ++it) {
        // One value at a time, with its key in the trace, so that a failure names the field that
        // was converted.
        SCOPED_TRACE(it.key().toStdString());
        expectDefaults(Message(rowWith({ { it.key(), it.value() } })));
    }
    // Together they show that one bad value does not stop the reading of the others.
    expectDefaults(Message(rowWith(mistyped)));
    expectDefaults(Message(rowWith({})));
    // An attachments value that is no array at all, and an empty pixel record.
    expectDefaults(Message(rowWith({ { "attachments", QVariantMap { { "id", "a1" } } } })));
    // Here the value has the right type and just its content is unknown, so the message does get a
    // pixel record, though an empty one. A value of the wrong type above gives no record at all.
    const Message pixel(rowWith({ { "blockedPixel", QVariantMap { { "host", "LaunchBit" } } } }));
    ASSERT_TRUE(pixel.blockedPixel);
    EXPECT_EQ(*pixel.blockedPixel, BlockedPixel());
}

TEST_F(MessageTest, TheAccountIsTheSignedInUsersAccountOrAliasOfThatId)
{
    Message message;
    message.accountId = "a1";
    // With nobody signed in there are no accounts to search, so the result is empty.
    EXPECT_FALSE(message.account());

    signIn(R"({"id": "u", "accounts": [
        {"id": "box1", "type": "google"},
        {"id": "a1", "type": "alias", "account": "box1", "email": "sales@example.com"}
    ]})");
    // The same message object finds its account after sign-in, so the lookup is made at the time
    // of the call and not remembered from the earlier one.
    ASSERT_TRUE(message.account());
    // An alias is returned as itself and not replaced by box1, the account it belongs to.
    EXPECT_EQ(message.account()->id(), "a1");
    message.accountId = "box1";
    ASSERT_TRUE(message.account());
    EXPECT_EQ(message.account()->id(), "box1");
    // An id that no signed-in account has gives an empty result, not some other account.
    message.accountId = "box9";
    EXPECT_FALSE(message.account());
}

} // namespace
