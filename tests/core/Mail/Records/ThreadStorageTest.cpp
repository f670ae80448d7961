// Threads in a real store file: what a row keeps and derives, what rows of
// older builds load as, which rows the predicates of the lists and the store
// select, and that the list queries read their indexes.
#include "Mail/Records/Thread.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Mail/Records/MailBox.h"

#include "support/Fixtures.h"
#include "support/ListBoxes.h"
#include "support/LogCapture.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Each test starts its virtual clock here. A row stored without an internal date loads with the
// current time, so RowsOfOlderBuildsLoadWithTheFallbacks can compare that fallback with this
// constant, as long as it does not move the clock.
const QDateTime storageStartTime = utc(2024, 3, 1, 12, 0, 0);

// A thread whose messages stand newest first, with an apiId and a reminder.
const char *const storedFullThread = R"({
    "id": "t1", "apiId": "api-9", "account": "acc1", "box": "list", "list": "L1",
    "internal": "2017-05-04T10:20:30Z", "sort": "2017-05-04T10:20:30.123Z",
    "when": "2017-06-01T08:00:00.000Z", "lastSent": "2017-05-03T09:00:00.250Z",
    "subject": "Plans", "status": "stale",
    "waiting": { "when": "2017-05-10T00:00:00.000Z", "type": "noReply", "whenRelative": 3 },
    "messages": [
        { "id": "m2", "internal": "2017-05-04T10:00:00.000Z", "read": true, "starred": true,
          "from": "Ann <ann@example.com>", "to": ["bob@example.com"], "status": "resolved",
          "imap": [ { "folder": "INBOX", "uid": 7, "uidValidity": 4294967295 } ],
          "attachments": [ { "id": "a1", "filename": "plan.pdf", "length": 2048, "updated": "2017-05-04T10:00:00.000Z" } ] },
        { "id": "m1", "internal": "2017-05-02T10:00:00.000Z", "sent": true, "tracked": true, "tracks": 4,
          "rfcId": "<m1@example.com>", "snippet": "Hello" }
    ]
})";

// Opens the store file beside the library's connections, to look at rows
// and plans and to plant rows of older builds.
class StoreFile {
public:
    // The store has to be used once before rows are read or planted here: sqlite3_open adds no
    // tables of its own, and the first save or count through Cache creates them. Tests with no
    // rows to save run a count for that purpose.
    StoreFile()
    {
        const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &m_db), SQLITE_OK);
    }
    // sqlite3_close refuses to close a connection that still has open statements, so the methods
    // of this class finalize what they prepare before they return.
    ~StoreFile() { sqlite3_close(m_db); }

    // The columns of the row of one thread, by name.
    QVariantMap row(const QString &id)
    {
        // The map stays empty when no row has the id. value() then gives an invalid QVariant, just
        // as for a NULL column, and toLongLong() gives 0, so a test needs at least one expectation
        // that a missing row cannot meet.
        QVariantMap values;
        sqlite3_stmt *statement = prepare("SELECT * FROM \"Thread\" WHERE id = ?");
        // SQLITE_TRANSIENT makes SQLite copy the text at once. The bytes belong to a temporary
        // that is gone by the next statement, before sqlite3_step reads the parameter.
        sqlite3_bind_text(statement, 1, id.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
                // The branch follows the type of the stored value, not the declared type of the
                // column. Blobs are decoded from CBOR, so an array comes out as a QVariantList and
                // a map as a QVariantMap. Anything else, floating point values included, is read
                // as text.
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_NULL:
                    values.insert(name, QVariant());
                    break;
                case SQLITE_INTEGER:
                    values.insert(name, qlonglong(sqlite3_column_int64(statement, i)));
                    break;
                case SQLITE_BLOB:
                    values.insert(name,
                        QCborValue::fromCbor(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                                                 sqlite3_column_bytes(statement, i)))
                            .toVariant());
                    break;
                default:
                    values.insert(
                        name, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
                }
            }
        }
        sqlite3_finalize(statement);
        return values;
    }

    // The bytes of one column of one thread's row.
    QByteArray blob(const QString &id, const char *column)
    {
        // Unlike row(), this returns the bytes undecoded, for comparisons where the encoding
        // itself matters. The result is empty both for a missing row and for a NULL column. An
        // empty CBOR array is still one byte long, so it can be told from either.
        QByteArray bytes;
        // A column name cannot be bound as a parameter, so it is quoted and joined into the SQL,
        // while the id is bound.
        sqlite3_stmt *statement = prepare(QByteArray("SELECT \"") + column + "\" FROM \"Thread\" WHERE id = ?");
        sqlite3_bind_text(statement, 1, id.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            bytes = QByteArray(
                static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
        return bytes;
    }

    // Inserts a row with only the given columns (texts, integers or blobs).
    void insert(const QVariantMap &columns)
    {
        // QVariantMap iterates its keys in sorted order, and both loops rely on it: the names
        // collected here and the values bound below line up only because they walk the same map.
        // Columns given as id, accountId, messages are written as accountId, id, messages. Columns
        // left out get whatever the table gives them by default.
        QStringList names;
        QStringList marks;
        for (const QString &name : columns.keys()) {
            names.append('"' + name + '"');
            marks.append(QStringLiteral("?"));
        }
        sqlite3_stmt *statement = prepare(
            QStringLiteral("INSERT INTO \"Thread\" (%1) VALUES (%2)").arg(names.join(','), marks.join(',')).toUtf8());
        // SQLite counts its parameters from 1, while result columns are counted from 0.
        int index = 1;
        for (const QVariant &value : columns) {
            // The type of the QVariant decides how the value is stored. Dates must therefore
            // arrive as integers of milliseconds and CBOR as a QByteArray. A value of any type not
            // named here, a bool for instance, would be bound as its text.
            if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(statement, index, value.toLongLong());
            } else {
                sqlite3_bind_text(statement, index, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            }
            ++index;
        }
        // An INSERT gives back no rows, so a successful step ends with SQLITE_DONE straight away.
        // A broken constraint shows up here with SQLite's message.
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
    }

    // SQLite's plan of the query the store runs for this request.
    QString plan(const Query &query, bool count = false)
    {
        // The SQL comes from SqlBuilder with the registered entity, so the plan is that of the
        // built statement and not of a copy written by hand. With count set it is the counting
        // statement, whose plan may differ from the one that selects rows.
        const auto entity = EntityRegistry::instance().entity(Thread::entityName());
        StoreError error;
        const std::optional<SqlStatementText> text = count ? SqlBuilder::count(*entity, query.fetchRequest(), &error)
                                                           : SqlBuilder::select(*entity, query.fetchRequest(), &error);
        if (!text)
            return QStringLiteral("no SQL");
        sqlite3_stmt *statement = prepare("EXPLAIN QUERY PLAN " + text->sql);
        for (std::size_t i = 0; i < text->bindings.size(); ++i)
            text->bindings[i].bindTo(statement, int(i) + 1);
        // The fourth column of EXPLAIN QUERY PLAN holds the readable detail of a step. The steps
        // are joined into one string so that a single contains() covers the whole plan, sorting
        // steps included.
        QStringList steps;
        while (sqlite3_step(statement) == SQLITE_ROW)
            steps.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3))));
        sqlite3_finalize(statement);
        return steps.join(QStringLiteral(" | "));
    }

private:
    // The caller owns the returned statement and has to finalize it. When the SQL does not
    // compile, the expectation fails with the message and the text of the SQL, and the statement
    // returned is null.
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db) << " in " << sql.constData();
        return statement;
    }

    sqlite3 *m_db = nullptr;
};

// The tests work on process-wide singletons: the Cache, the Session and the installed clock. SetUp
// fixes the time before anything is saved, and TearDown signs the user out, because the mailbox
// predicates depend on who is signed in and would otherwise carry over into the next test.
class ThreadStorageTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &VirtualClock::install(storageStartTime); }
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }

    static std::vector<Thread> load(const Query &query) { return Cache::sharedInstance().fetchAll<Thread>(query); }

    static std::optional<Thread> loadOne(const QString &id)
    {
        // Anything but exactly one row gives nullopt. A duplicated id therefore fails the
        // has_value() checks of the callers in the same way as a missing row.
        const std::vector<Thread> threads
            = load(Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", id } } });
        if (threads.size() != 1)
            return std::nullopt;
        return threads.front();
    }

    VirtualClock *clock = nullptr;
};

// What a saved thread is expected to load as: the messages oldest first,
// without the thread's apiId and named by the stored thread.
QJsonObject asLoaded(const Thread &thread)
{
    // The sort is stable, so messages with equal dates keep the order in which the thread held
    // them. For storedFullThread the result is m1 (2 May) before m2 (4 May).
    Thread expected = thread;
    std::stable_sort(expected.messages.begin(), expected.messages.end(),
        [](const Thread::Message &a, const Thread::Message &b) { return a.internalDate < b.internalDate; });
    for (Thread::Message &message : expected.messages) {
        message.threadApiId.reset();
        message.threadId = thread.id;
    }
    // lastQuery is put into the expected JSON explicitly, so a thread saved with one must also
    // show it in the JSON of the loaded thread.
    QJsonObject json = expected.json();
    if (thread.lastQuery)
        json.insert("lastQuery", *thread.lastQuery);
    return json;
}

} // namespace

// Four shapes of thread make the round trip: one with a reminder, dates and two messages, the same
// with its messages swapped, one with hardly more than an id, and one with a box and an account
// but no messages. Each is compared through its JSON first, then by the values that asLoaded()
// adjusts.
TEST_F(ThreadStorageTest, SavedThreadsLoadBackWithTheirOwnFields)
{
    Thread full(jsonObject(storedFullThread));
    full.lastQuery = QStringLiteral("plans");
    Thread unsorted = full;
    unsorted.id = QStringLiteral("t2");
    std::swap(unsorted.messages[0], unsorted.messages[1]);
    Thread bare(jsonObject(R"({"id": "t3"})"));
    // An empty subject is a value of its own and has to survive. A row with no subject at all
    // loads as "(No Subject)" instead, as RowsOfOlderBuildsLoadWithTheFallbacks shows.
    bare.subject = QString();
    Thread placeholder(jsonObject(R"({"id": "t4", "box": "later", "account": "acc2"})"));

    for (const Thread &thread : { full, unsorted, bare, placeholder }) {
        SCOPED_TRACE(thread.id.toStdString());
        ASSERT_TRUE(Cache::sharedInstance().save(thread));
        // The clock moves on: nothing may load as the time of loading.
        clock->advance(60.0);
        const std::optional<Thread> loaded = loadOne(thread.id);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->json(), asLoaded(thread));
        EXPECT_EQ(loaded->lastQuery, thread.lastQuery);
        for (const Thread::Message &message : loaded->messages) {
            EXPECT_EQ(message.threadApiId, std::nullopt);
            EXPECT_EQ(message.threadId, thread.id);
            EXPECT_EQ(message.accountId, thread.accountId);
        }
    }
    // Saving again replaces the row.
    EXPECT_EQ(Cache::sharedInstance().write(full), Cache::SaveResult::replaced);
    // The count shows that the second write of t1 took the place of the first row and did not add
    // another with the same id.
    EXPECT_EQ(
        Cache::sharedInstance().count(Query { .entity = "Thread", .parameters = QueryParameters { { "id", "t1" } } }),
        1);
}

// Some columns repeat what the messages already say, so that queries need not decode the blob.
// This test fixes which message each of them comes from, and what they hold for a thread without
// messages.
TEST_F(ThreadStorageTest, DerivedColumnsComeFromTheArrayOrderAndMessagesAreStoredOldestFirst)
{
    Thread unsorted(jsonObject(storedFullThread));
    // m2 (newest, read, starred) first, m1 (sent, tracked, with an RFC id) last.
    std::swap(unsorted.messages[0], unsorted.messages[1]);
    ASSERT_TRUE(Cache::sharedInstance().save(unsorted));
    const Thread empty(jsonObject(R"({"id": "t0"})"));
    ASSERT_TRUE(Cache::sharedInstance().save(empty));

    StoreFile file;
    const QVariantMap row = file.row("t1");
    // All of snippet, rfcId and participants come from m1 alone. It has neither sender nor
    // recipients, which gives a list with one empty entry, while Ann and Bob of m2 do not appear.
    EXPECT_EQ(row.value("participants").toStringList(), QStringList { "" });
    EXPECT_EQ(row.value("participantsString").toString(), "");
    EXPECT_EQ(row.value("snippet").toString(), "Hello");
    EXPECT_EQ(row.value("rfcId").toString(), "<m1@example.com>");
    EXPECT_EQ(row.value("count").toLongLong(), 2);
    // The flags mix both messages. The thread counts as unread because m1 is unread although m2 is
    // read, whereas starred and hasAttachments are set by m2 alone and sent by m1 alone.
    EXPECT_EQ(row.value("read").toLongLong(), 0);
    EXPECT_EQ(row.value("sent").toLongLong(), 1);
    EXPECT_EQ(row.value("starred").toLongLong(), 1);
    EXPECT_EQ(row.value("hasAttachments").toLongLong(), 1);
    // The order inside the blob goes by internal date, whatever order the thread had when it was
    // saved: m1 of 2 May comes before m2 of 4 May.
    QStringList storedOrder;
    for (const QVariant &message : row.value("messages").toList())
        storedOrder.append(message.toMap().value("id").toString());
    EXPECT_EQ(storedOrder, (QStringList { "m1", "m2" }));
    EXPECT_EQ(row.value("waiting").toMap().value("whenRelative").toLongLong(), 3);
    EXPECT_EQ(row.value("waiting").toMap().value("when").toString(), "2017-05-10T00:00:00.000Z");

    const QVariantMap emptyRow = file.row("t0");
    // A thread without messages has a list with no entries, which differs from the single empty
    // entry above.
    EXPECT_TRUE(emptyRow.value("participants").toList().isEmpty());
    EXPECT_EQ(emptyRow.value("participantsString").toString(), "");
    EXPECT_EQ(emptyRow.value("snippet").toString(), "");
    // The snippet of an empty thread is an empty text, but its rfcId is NULL.
    EXPECT_FALSE(emptyRow.value("rfcId").isValid());
    EXPECT_EQ(emptyRow.value("count").toLongLong(), 0);
    // With no messages there is nothing unread, so read is 1. This expectation also proves that
    // the row exists: the zeros, empty texts and invalid values around it would hold for the empty
    // map of a missing row too.
    EXPECT_EQ(emptyRow.value("read").toLongLong(), 1);
    EXPECT_EQ(emptyRow.value("sent").toLongLong() + emptyRow.value("starred").toLongLong()
            + emptyRow.value("hasAttachments").toLongLong(),
        0);
    EXPECT_TRUE(emptyRow.value("messages").toList().isEmpty());
    EXPECT_FALSE(emptyRow.value("waiting").isValid());
    EXPECT_FALSE(emptyRow.value("when").isValid());
}

// Rows written by older builds, or damaged, load with the fallbacks.
// The summaries are written straight to CBOR: the bytes must be those of
// their JSON array, as rows were always stored, whatever the fields hold.
TEST_F(ThreadStorageTest, StoredSummariesAreTheCborOfTheirJsonByteForByte)
{
    Thread full(jsonObject(storedFullThread));
    ASSERT_EQ(full.messages.size(), 2);
    // m2 has the attachment and the IMAP place, m1 neither.
    const qsizetype m2 = full.messages[0].id == "m2" ? 0 : 1;
    // The positions are found by id, so the edits below reach the intended message whichever order
    // the constructor left them in.
    const qsizetype m1 = 1 - m2;
    ASSERT_EQ(full.messages[m2].attachments.size(), 1);
    // This variant fills keys that are often absent, and probes the line between absent and empty:
    // a cc entry without text, an IMAP place with nothing set beside one whose uid is 0, and a
    // message without a valid date.
    Thread optional = full;
    optional.id = QStringLiteral("optional");
    optional.messages[m2].replyTo = QStringLiteral("Reply <r@example.com>");
    optional.messages[m2].threadApiId = QStringLiteral("api-9");
    optional.messages[m2].attachments[0].contentId = QStringLiteral("<cid@x>");
    optional.messages[m2].cc = QStringList { QStringLiteral("Zoë <zoe@example.com>"), QString() };
    optional.messages[m2].bcc = QStringList { QStringLiteral("b@example.com") };
    optional.messages[m1].imap = { ThreadIMAP(), ThreadIMAP(jsonObject(R"({"uid": 0})")) };
    optional.messages[m1].tracks = std::numeric_limits<qint64>::min();
    optional.messages[m1].internalDate = QDateTime();
    Thread odd = full;
    odd.id = QStringLiteral("odd");
    // A lone surrogate has no UTF-8 form, so the store's writer has to substitute the same bytes
    // as QCborValue does. The rest of the text mixes characters of three bytes with a control
    // character, which CBOR, unlike JSON text, does not escape.
    odd.messages[m2].snippet = QString(QChar(0xD800)) + QStringLiteral("unpaired, 日本語 and \u0001");
    odd.messages[m2].subject = QString();
    // The largest qint64, 2^63 - 1, has no exact double; the nearest is 2^63. A count that passed
    // through a double on one side only would give different bytes.
    odd.messages[m1].tracks = std::numeric_limits<qint64>::max();
    odd.messages[m1].status = ThreadStatus::stale;
    Thread none(jsonObject(R"({"id": "none"})"));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { full, optional, odd, none }));

    StoreFile file;
    for (const Thread &thread : { full, optional, odd, none }) {
        SCOPED_TRACE(thread.id.toStdString());
        // The expected bytes are built from the in-memory messages, put in the same date order as
        // the stored ones. Without this sort the comparison would fail on order alone.
        std::vector<Thread::Message> byDate(thread.messages.begin(), thread.messages.end());
        std::stable_sort(byDate.begin(), byDate.end(),
            [](const Thread::Message &a, const Thread::Message &b) { return a.internalDate < b.internalDate; });
        QJsonArray json;
        for (const Thread::Message &message : byDate)
            json.append(message.json());
        // Hex keeps a failure readable, since the blobs are binary. For the thread without
        // messages the expected value is the single byte of an empty CBOR array, so a NULL column
        // would not match.
        EXPECT_EQ(file.blob(thread.id, "messages").toHex(), QCborValue::fromVariant(QVariant(json)).toCbor().toHex());
        const std::optional<Thread> loaded = loadOne(thread.id);
        ASSERT_TRUE(loaded.has_value());
        // Only the number of messages is compared for all four threads. Some values cannot come
        // back unchanged, such as the threadApiId, which loading drops, or the lone surrogate. The
        // unaltered thread is compared in full after the loop.
        EXPECT_EQ(loaded->messages.size(), thread.messages.size());
    }
    const std::optional<Thread> loadedFull = loadOne(full.id);
    ASSERT_TRUE(loadedFull.has_value());
    EXPECT_EQ(loadedFull->json(), asLoaded(full));
}

namespace {

// Starting from an empty JSON object leaves no field to chance: the ones a test cares about are
// parameters, while mime and encoding get fixed values. A test whose stored attachment lacks those
// two keys has to clear them again.
ThreadMessageAttachment attachmentOf(
    const QString &id, const QString &name, qint64 length, std::optional<QString> contentId, const QDateTime &updated)
{
    ThreadMessageAttachment attachment { QJsonObject() };
    attachment.id = id;
    attachment.filename = name;
    attachment.mime = QStringLiteral("application/pdf");
    attachment.length = length;
    attachment.encoding = QStringLiteral("base64");
    attachment.contentId = std::move(contentId);
    attachment.updatedDate = updated;
    return attachment;
}

// An unset optional means that the key is absent, which is not the same as zero: a uid of 0 has to
// come back as 0, and a missing uid as nullopt.
ThreadIMAP imapOf(std::optional<QString> folder, std::optional<quint32> uid, std::optional<quint32> validity)
{
    ThreadIMAP imap;
    imap.folder = std::move(folder);
    imap.uid = uid;
    imap.uidValidity = validity;
    return imap;
}

// Threads with every field set, built field by field: summaries with every
// key, files, IMAP places, reminders, a list, and addresses of every shape
// the readers keep as they are (names with commas, quotes, accents and
// already-turned angle brackets, bare addresses, groups, empty entries).
std::vector<Thread> everyFieldFixture()
{
    Thread thread(jsonObject(R"({"id": "every"})"));
    thread.status = ThreadStatus::stale;
    thread.box = Box::list;
    thread.listId = QStringLiteral("L7");
    thread.accountId = QStringLiteral("acc9");
    thread.internalDate = utc(2021, 3, 4, 5, 6, 7, 89);
    thread.sortDate = utc(2021, 3, 5, 1, 2, 3, 4);
    thread.when = utc(2021, 4, 1, 8, 0, 0);
    thread.subject = QStringLiteral("Zoë's plans, part 2");
    thread.apiId = QStringLiteral("api-every");
    thread.lastQuery = QStringLiteral("plans");
    thread.waiting = ThreadWaiting(utc(2021, 3, 10, 0, 0, 0, 500), 7);
    thread.lastSent = utc(2021, 3, 4, 9, 0, 0, 250);

    // The last argument leaves threadApiId unset although the thread itself has an apiId. Loading
    // leaves it unset as well, so these messages can be compared directly with the loaded ones.
    ThreadMessage first(QJsonObject(), QStringLiteral("acc9"), QStringLiteral("every"), std::nullopt);
    first.id = QStringLiteral("m1");
    first.sent = true;
    first.read = true;
    first.internalDate = utc(2021, 3, 1, 10, 0, 0, 1);
    first.tracks = 4;
    first.tracked = true;
    first.snippet = QStringLiteral("Hello \u65e5\u672c, see <this>");
    first.from = QStringLiteral("\"Lee, Ann\" <ann@example.com>");
    first.replyTo = QStringLiteral("Replies <r@example.com>");
    first.to = { QStringLiteral("bob@example.com"), QStringLiteral("Zo\u00eb M\u00fcller <zoe@ex\u00e4mple.com>"),
        QStringLiteral("A \u2039b\u203a C <c@example.com>") };
    first.cc = { QStringLiteral("undisclosed-recipients:;"), QString() };
    first.bcc = { QStringLiteral("Jos\u00e9 N\u00fa\u00f1ez <jose@example.com>") };
    first.attachments = { attachmentOf(QStringLiteral("a1"), QStringLiteral("plan.pdf"), 2048, std::nullopt,
                              utc(2021, 3, 1, 10, 0, 0, 1)),
        attachmentOf(
            QStringLiteral("a2"), QStringLiteral("logo.png"), 0, QStringLiteral("<cid@x>"), utc(2020, 1, 1, 0, 0, 0)) };
    first.subject = QStringLiteral("Plans");
    first.status = ThreadStatus::resolved;
    first.optimistic = true;
    first.starred = true;
    // Each place leaves out something different: the first is complete, the second has only a uid
    // of 0, the third lacks its uid. The first validity, 4294967295, is the largest quint32 and
    // would not fit a signed 32-bit integer.
    first.imap = { imapOf(QStringLiteral("INBOX"), 7, 4294967295u), imapOf(std::nullopt, 0, std::nullopt),
        imapOf(QStringLiteral("Archive/2021"), std::nullopt, 1) };
    first.rfcId = QStringLiteral("<m1@example.com>");

    ThreadMessage second(QJsonObject(), QStringLiteral("acc9"), QStringLiteral("every"), std::nullopt);
    second.id = QStringLiteral("m2");
    second.internalDate = utc(2021, 3, 2, 10, 0, 0);
    // This is -(2^63 - 1), and the third message holds 2^63 - 1. Neither has an exact double, so
    // both come back right only if the count is read as an integer.
    second.tracks = std::numeric_limits<qint64>::min() + 1;
    second.from = QStringLiteral("Ann <ann@example.com>");
    second.to = { QStringLiteral("\"Lee, Ann\" <ann@example.com>") };
    second.subject = QString();
    second.status = ThreadStatus::meta;

    ThreadMessage third(QJsonObject(), QStringLiteral("acc9"), QStringLiteral("every"), std::nullopt);
    third.id = QStringLiteral("m3");
    third.internalDate = utc(2021, 3, 3, 10, 0, 0);
    third.tracks = std::numeric_limits<qint64>::max();
    third.read = true;
    third.from = QStringLiteral("bob@example.com");
    third.imap = { imapOf(QStringLiteral("INBOX"), 9, 1) };
    third.status = ThreadStatus::stale;
    // Stored newest first: the row keeps them oldest first.
    thread.messages = { third, first, second };

    // Without reminder, list, dates or summaries.
    Thread bare(jsonObject(R"({"id": "bare-every"})"));
    bare.status = ThreadStatus::resolved;
    bare.box = Box::inbox;
    bare.accountId = QStringLiteral("acc9");
    bare.internalDate = utc(2021, 1, 1, 0, 0, 0);
    // The date has to lie before those of all the copies made by
    // ThreadsWithEveryFieldSetLoadBackAsSaved. The oldest copy is ten hours older than the full
    // thread and so still falls in March 2021, which keeps this thread last in the page.
    bare.sortDate = utc(2021, 1, 1, 0, 0, 0);
    bare.subject = QString();
    // Callers address the two by position: the full thread first, the bare one second.
    return { thread, bare };
}

// Every field of two summaries, one by one.
void expectSameMessage(const ThreadMessage &loaded, const ThreadMessage &expected)
{
    // Comparing field by field names the field that differs, and the trace names the message. The
    // ASSERT on the number of attachments guards the indexing below; it leaves this function only,
    // and the calling test goes on.
    SCOPED_TRACE(expected.id.toStdString());
    EXPECT_EQ(loaded.id, expected.id);
    EXPECT_EQ(loaded.sent, expected.sent);
    EXPECT_EQ(loaded.read, expected.read);
    EXPECT_EQ(loaded.internalDate, expected.internalDate);
    EXPECT_EQ(loaded.tracks, expected.tracks);
    EXPECT_EQ(loaded.tracked, expected.tracked);
    EXPECT_EQ(loaded.snippet, expected.snippet);
    EXPECT_EQ(loaded.from, expected.from);
    EXPECT_EQ(loaded.replyTo, expected.replyTo);
    EXPECT_EQ(loaded.to, expected.to);
    EXPECT_EQ(loaded.cc, expected.cc);
    EXPECT_EQ(loaded.bcc, expected.bcc);
    ASSERT_EQ(loaded.attachments.size(), expected.attachments.size());
    for (qsizetype i = 0; i < expected.attachments.size(); ++i) {
        const ThreadMessageAttachment &a = loaded.attachments[i];
        const ThreadMessageAttachment &b = expected.attachments[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.filename, b.filename);
        EXPECT_EQ(a.mime, b.mime);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.encoding, b.encoding);
        EXPECT_EQ(a.contentId, b.contentId);
        EXPECT_EQ(a.updatedDate, b.updatedDate);
    }
    EXPECT_EQ(loaded.subject, expected.subject);
    EXPECT_EQ(loaded.threadApiId, expected.threadApiId);
    EXPECT_EQ(loaded.status, expected.status);
    EXPECT_EQ(loaded.optimistic, expected.optimistic);
    EXPECT_EQ(loaded.starred, expected.starred);
    EXPECT_EQ(loaded.imap, expected.imap);
    EXPECT_EQ(loaded.rfcId, expected.rfcId);
    EXPECT_EQ(loaded.accountId, expected.accountId);
    EXPECT_EQ(loaded.threadId, expected.threadId);
}

// Every field of two threads; the summaries in the given order.
void expectSameThread(const Thread &loaded, const Thread &expected, const QList<ThreadMessage> &messages)
{
    // The expected messages are passed separately because the thread's own list keeps the order in
    // which it was saved, while the loaded one is sorted by date.
    SCOPED_TRACE(expected.id.toStdString());
    EXPECT_EQ(loaded.id, expected.id);
    EXPECT_EQ(loaded.status, expected.status);
    EXPECT_EQ(loaded.box, expected.box);
    EXPECT_EQ(loaded.listId, expected.listId);
    EXPECT_EQ(loaded.accountId, expected.accountId);
    EXPECT_EQ(loaded.internalDate, expected.internalDate);
    EXPECT_EQ(loaded.sortDate, expected.sortDate);
    EXPECT_EQ(loaded.when, expected.when);
    EXPECT_EQ(loaded.subject, expected.subject);
    EXPECT_EQ(loaded.apiId, expected.apiId);
    EXPECT_EQ(loaded.lastQuery, expected.lastQuery);
    EXPECT_EQ(loaded.lastSent, expected.lastSent);
    // Both sides must agree on having a reminder before either is dereferenced.
    ASSERT_EQ(loaded.waiting.has_value(), expected.waiting.has_value());
    if (expected.waiting) {
        EXPECT_EQ(loaded.waiting->when, expected.waiting->when);
        EXPECT_EQ(loaded.waiting->whenRelative, expected.waiting->whenRelative);
        EXPECT_EQ(loaded.waiting->type, expected.waiting->type);
    }
    ASSERT_EQ(loaded.messages.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        expectSameMessage(loaded.messages[i], messages[i]);
}

} // namespace

// Threads with every field set come back from the store as they were saved,
// whether read alone or within a page of more rows than one batch, in the
// page's order.
TEST_F(ThreadStorageTest, ThreadsWithEveryFieldSetLoadBackAsSaved)
{
    const std::vector<Thread> fixture = everyFieldFixture();
    const Thread &every = fixture[0];
    std::vector<Thread> saved = fixture;
    // More rows than a read hands over at once, after the two in the page's order.
    for (int i = 0; i < 600; ++i) {
        Thread copy = every;
        copy.id = QStringLiteral("copy-%1").arg(i);
        // Each copy is a minute older than the one before: copy-0 lies one minute behind the
        // original and copy-599 lies 600 minutes, or ten hours, behind. No two of these dates are
        // equal, so the descending sort has exactly one right order.
        copy.sortDate = every.sortDate.addSecs(-60 * (i + 1));
        saved.push_back(copy);
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(saved));
    // An hour passes before the first read, so a date filled in from the clock while loading would
    // differ from the saved one.
    clock->advance(3600.0);

    // The fixture holds its messages as m3, m1, m2, so the positions 1, 2, 0 give them by date: 1,
    // 2 and 3 March.
    const QList<ThreadMessage> everyMessages { every.messages[1], every.messages[2], every.messages[0] };
    const std::optional<Thread> loaded = loadOne(every.id);
    ASSERT_TRUE(loaded.has_value());
    expectSameThread(*loaded, every, everyMessages);
    const std::optional<Thread> bare = loadOne(fixture[1].id);
    ASSERT_TRUE(bare.has_value());
    expectSameThread(*bare, fixture[1], {});
    // The participants column is kept for the searches though no reader
    // decodes it.
    ASSERT_FALSE(every.participants().isEmpty());
    // The list was checked not to be empty just before. Otherwise a missing row, which also yields
    // an empty list, would pass this comparison.
    EXPECT_EQ(StoreFile().row(every.id).value("participants").toStringList(), every.participants());

    // The account selects both fixture threads and the 600 copies, 602 rows in all, and the sort
    // alone decides their order in the page.
    const std::vector<Thread> page = load(Query { .entity = Thread::entityName(),
        .predicate = Predicate::format(QStringLiteral("accountId == %@"), { QStringLiteral("acc9") }),
        .sort = QuerySort::descending(QStringLiteral("sortDate")) });
    ASSERT_EQ(page.size(), saved.size());
    EXPECT_EQ(page.front().id, every.id);
    EXPECT_EQ(page.back().id, fixture[1].id);
    // The first and last row are the fixture threads, so the copies fill positions 1 to 600, and
    // position i holds copy-(i - 1). A row shifted or mixed up between two batches would show as a
    // wrong id or sortDate.
    for (std::size_t i = 1; i + 1 < page.size(); ++i) {
        Thread expected = every;
        expected.id = QStringLiteral("copy-%1").arg(i - 1);
        expected.sortDate = every.sortDate.addSecs(-60 * qint64(i));
        // The copies were saved with messages that still name the original thread. On loading, a
        // message is named by the row it came from, so the expectation has to be adjusted for each
        // copy.
        QList<ThreadMessage> messages = everyMessages;
        for (ThreadMessage &message : messages)
            message.threadId = expected.id;
        expectSameThread(page[i], expected, messages);
        // One bad row tends to mean many, so the loop stops at the first failure instead of
        // reporting hundreds of rows.
        if (::testing::Test::HasFailure())
            break;
    }
}

// Summaries stored in other forms than the store writes (from other
// builds or other writers) read as their JSON form reads them.
TEST_F(ThreadStorageTest, SummariesOfOtherFormsReadAsTheirJson)
{
    using namespace Qt::Literals::StringLiterals;
    const QCborMap attachment { { u"id"_s, u"a1"_s }, { u"length"_s, 2048.0 }, { u"filename"_s, u"f.pdf"_s },
        { u"updated"_s, u"2021-01-01T00:00:00.000Z"_s } };
    // The uid is a whole number written as a double and has to read as 12. The validity of -1 lies
    // outside quint32 and must read as absent, not wrap around to 4294967295.
    const QCborMap imap { { u"folder"_s, u"INBOX"_s }, { u"uid"_s, 12.0 }, { u"uidValidity"_s, -1 } };
    const struct {
        const char *name;
        QCborMap message;
    } cases[] = {
        // A number written as a double, files and places with doubles.
        { "doubles",
            QCborMap { { u"id"_s, u"m"_s }, { u"tracks"_s, 4.0 }, { u"sent"_s, true },
                { u"attachments"_s, QCborArray { attachment } }, { u"imap"_s, QCborArray { imap } },
                { u"internal"_s, u"2021-02-03T04:05:06.007Z"_s }, { u"to"_s, QCborArray { u"a@example.com"_s } } } },
        // Values of other kinds for their keys: none read.
        { "kinds",
            QCborMap { { u"id"_s, u"m"_s }, { u"tracks"_s, u"4"_s }, { u"sent"_s, 1 }, { u"to"_s, u"a@example.com"_s },
                { u"cc"_s, QCborArray { u"a@example.com"_s, 3 } }, { u"internal"_s, u"2021-02-03T04:05:06.007Z"_s },
                { u"from"_s, QCborValue(QCborKnownTags::Signature, u"Ann <a@example.com>"_s) } } },
        // Unknown keys are passed over, whatever they hold.
        { "unknown",
            QCborMap { { u"id"_s, u"m"_s }, { u"extra"_s, QCborValue(QCborSimpleType(99)) },
                { u"nested"_s, QCborArray { 1.5, QCborMap { { 1, 2 } } } }, { u"tracks"_s, 4 },
                { u"internal"_s, u"2021-02-03T04:05:06.007Z"_s } } },
    };
    // The first use of the store makes its tables.
    ASSERT_EQ(Cache::sharedInstance().count(Query { .entity = Thread::entityName() }), 0);
    StoreFile file;
    for (const auto &entry : cases) {
        // The name of the case becomes the id of the thread, and with it the threadId that the
        // expected messages are looked up by further down.
        file.insert({ { "id", entry.name }, { "accountId", "acc1" },
            { "messages", QCborValue(QCborArray { entry.message }).toCbor() } });
    }
    const QDateTime internal = utc(2021, 2, 3, 4, 5, 6, 7);

    ThreadMessage doubles(QJsonObject(), QStringLiteral("acc1"), QStringLiteral("doubles"), std::nullopt);
    doubles.id = QStringLiteral("m");
    doubles.tracks = 4;
    doubles.sent = true;
    doubles.internalDate = internal;
    doubles.to = { QStringLiteral("a@example.com") };
    doubles.attachments
        = { attachmentOf(QStringLiteral("a1"), QStringLiteral("f.pdf"), 2048, std::nullopt, utc(2021, 1, 1, 0, 0, 0)) };
    // The stored attachment has neither of these keys, so the fixed values from attachmentOf() are
    // cleared.
    doubles.attachments[0].mime = QString();
    doubles.attachments[0].encoding = QString();
    doubles.imap = { imapOf(QStringLiteral("INBOX"), 12, std::nullopt) };

    // Only the id, the date and the sender are set, so everything else must keep its default: the
    // count given as text, the flag given as 1 and the recipient outside an array are ignored. The
    // cc list is dropped whole because of the number in it, although its first entry is a valid
    // address.
    ThreadMessage kinds(QJsonObject(), QStringLiteral("acc1"), QStringLiteral("kinds"), std::nullopt);
    kinds.id = QStringLiteral("m");
    kinds.internalDate = internal;
    // A tagged string reads as its JSON form: the string.
    kinds.from = QStringLiteral("Ann <a@example.com>");

    // The keys tracks and internal come after the unknown ones in the map. They can be read
    // correctly only if the reader steps over the simple value and the whole nested array,
    // including the map with an integer key, and carries on at the right byte.
    ThreadMessage unknown(QJsonObject(), QStringLiteral("acc1"), QStringLiteral("unknown"), std::nullopt);
    unknown.id = QStringLiteral("m");
    unknown.tracks = 4;
    unknown.internalDate = internal;

    for (const ThreadMessage &expected : { doubles, kinds, unknown }) {
        const std::optional<Thread> loaded = loadOne(expected.threadId);
        ASSERT_TRUE(loaded.has_value());
        ASSERT_EQ(loaded->messages.size(), 1);
        expectSameMessage(loaded->messages[0], expected);
    }
}

// The summaries' strings are read into a buffer that holds 256 bytes in place
// and grows beyond: strings on either side of that, and a string written in
// chunks (as another writer may) that grows it midway, read back whole.
TEST_F(ThreadStorageTest, LongAndChunkedSummaryStringsReadWhole)
{
    using namespace Qt::Literals::StringLiterals;
    // A text string of indefinite length, in pieces of at most piece bytes.
    const auto chunked = [](const QByteArray &utf8, qsizetype piece) {
        // CBOR opens a text of indefinite length with 0x7F and closes it with 0xFF. Between them
        // stand ordinary texts, here with 0x79 and a length of two bytes, high byte first: 722
        // bytes give 79 02 D2. A piece can thus hold 65535 bytes at most, and a cut must not split
        // a character, which the ASCII senders used here rule out.
        QByteArray out(1, char(0x7F));
        for (qsizetype at = 0; at < utf8.size(); at += piece) {
            const QByteArray part = utf8.mid(at, piece);
            out += char(0x79);
            out += char(part.size() >> 8);
            out += char(part.size() & 0xFF);
            out += part;
        }
        return out + char(0xFF);
    };
    // The address part is 18 bytes long, so 237 letters bring the whole to 255 bytes, just inside
    // the 256 held in place. The next name has 4 + 300 + 18 = 322 bytes and has to grow the
    // buffer.
    const QString name255 = QString(255 - int(" <ann@example.com>"_ba.size()), u'n') + u" <ann@example.com>"_s;
    const QString longName = u"Ann "_s + QString(300, u'a') + u" <ann@example.com>"_s;
    // Bytes and characters differ here: one repetition has 11 characters but 20 bytes, so the
    // whole is 440 characters in 800 bytes. A size taken from the wrong one of the two would cut
    // the text or leave a tail.
    const QString wide = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 ").repeated(40);
    const QString recipient = u"Dev "_s + QString(600, u'd') + u" <dev@example.com>"_s;
    // This is 722 bytes long. In pieces of 100 it takes eight chunks, and the third one crosses
    // the 256 bytes held in place, when part of the text has already been read. In pieces of 1000
    // it is a single chunk that exceeds the buffer at once.
    const QString chunkedFrom = u"Bea "_s + QString(700, u'b') + u" <bea@example.com>"_s;
    const struct {
        const char *name;
        QString from;
        QString snippet;
        QStringList to;
        qsizetype piece; // 0: the string as QCborValue writes it
    } cases[] = {
        { "fits", name255, u"short"_s, { u"a@example.com"_s }, 0 },
        { "beyond", longName, QString(10000, u's'), { u"a@example.com"_s, recipient, u"b@example.com"_s }, 0 },
        { "wide", u"Ann <ann@example.com>"_s, wide, { recipient }, 0 },
        { "chunks", chunkedFrom, u"short"_s, { u"a@example.com"_s }, 100 },
        { "oneChunk", chunkedFrom, u"short"_s, { u"a@example.com"_s }, 1000 },
    };
    ASSERT_EQ(Cache::sharedInstance().count(Query { .entity = Thread::entityName() }), 0);
    StoreFile file;
    const QString placeholder = u"FROM-PLACEHOLDER"_s;
    for (const auto &entry : cases) {
        QCborArray to;
        for (const QString &address : entry.to)
            to.append(address);
        const QCborMap message { { u"id"_s, u"m"_s }, { u"internal"_s, u"2021-02-03T04:05:06.007Z"_s },
            { u"from"_s, entry.piece ? placeholder : entry.from }, { u"snippet"_s, entry.snippet }, { u"to"_s, to } };
        // QCborValue does not write chunked texts, so the message is encoded with a short marker
        // as its sender, and the marker's encoding is then exchanged for the chunked bytes. The
        // longer text disturbs nothing around it, because CBOR arrays and maps state how many
        // entries they have, not how many bytes.
        QByteArray bytes = QCborValue(QCborArray { message }).toCbor();
        if (entry.piece) {
            const QByteArray written = QCborValue(placeholder).toCbor();
            ASSERT_TRUE(bytes.contains(written));
            bytes.replace(written, chunked(entry.from.toUtf8(), entry.piece));
        }
        file.insert({ { "id", entry.name }, { "accountId", "acc1" }, { "messages", bytes } });
    }
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        ThreadMessage expected(QJsonObject(), u"acc1"_s, QString::fromLatin1(entry.name), std::nullopt);
        expected.id = u"m"_s;
        expected.internalDate = utc(2021, 2, 3, 4, 5, 6, 7);
        expected.from = entry.from;
        expected.snippet = entry.snippet;
        expected.to = entry.to;
        const std::optional<Thread> loaded = loadOne(expected.threadId);
        ASSERT_TRUE(loaded.has_value());
        ASSERT_EQ(loaded->messages.size(), 1);
        expectSameMessage(loaded->messages[0], expected);
    }
}

// Each planted row is wrong or incomplete in its own way, and each still has to load as a thread.
// The fallbacks work column by column, so a bad value in one column leaves the good values beside
// it in place.
TEST_F(ThreadStorageTest, RowsOfOlderBuildsLoadWithTheFallbacks)
{
    // This is valid CBOR of the wrong shape: a single message where an array of messages belongs.
    // It loads as no messages.
    const QByteArray messagesAsMap = QCborValue(QCborMap { { QStringLiteral("id"), QStringLiteral("m") } }).toCbor();
    // One entry that is not a map spoils the list: the valid message before the 3 is dropped too,
    // and the thread loads with none.
    const QByteArray messagesWithANumber
        = QCborValue(QCborArray { QCborMap { { QStringLiteral("id"), QStringLiteral("m") } }, 3 }).toCbor();
    const QByteArray waitingAsArray = QCborValue(QCborArray { QStringLiteral("noReply") }).toCbor();
    const QByteArray oneMessage
        = QCborValue(QCborArray { QCborMap { { QStringLiteral("id"), QStringLiteral("m1") },
                         { QStringLiteral("threadApiId"), QStringLiteral("old") },
                         { QStringLiteral("internal"), QStringLiteral("2020-01-01T00:00:00Z") } } })
              .toCbor();
    // Dates are stored as integer milliseconds since the epoch, here 1577923200000.
    const qint64 internalMs = utc(2020, 1, 2, 0, 0, 0).toMSecsSinceEpoch();

    // The first use of the store makes its tables.
    ASSERT_EQ(Cache::sharedInstance().count(Query { .entity = Thread::entityName() }), 0);
    StoreFile file;
    // Only the id is given, so this row shows the fallback of each column at once: the archive
    // box, the meta status, no messages, "(No Subject)" and the current time.
    file.insert({ { "id", "bare" } });
    // The names are matched exactly: "Inbox" with a capital is not the inbox and falls back to the
    // archive, and the unknown status "done" falls back to meta.
    file.insert({ {
                      "id",
                      "odd",
                  },
        { "box", "Inbox" }, { "status", "done" }, { "messages", messagesAsMap }, { "waiting", waitingAsArray } });
    file.insert({ { "id", "mixed" }, { "box", "later" }, { "status", "resolved" }, { "messages", messagesWithANumber },
        { "internalDate", internalMs }, { "subject", "" } });
    // The two blobs fail in different ways. The first cannot be decoded, while the second is valid
    // CBOR, the integer 1, and is merely no reminder.
    file.insert(
        { { "id", "garbage" }, { "messages", QByteArray("\xff\xfe not cbor") }, { "waiting", QByteArray("\x01") } });
    file.insert({ { "id", "one" }, { "accountId", "acc1" }, { "messages", oneMessage }, { "apiId", "api" } });

    // The blob that is no CBOR at all is reported by the store as it reads it.
    ExpectLog undecodable("orvanta.system", QStringLiteral("cannot be decoded"));
    // The subject tells a missing column from an empty one: only the row called mixed has a
    // subject stored, an empty text, and it stays empty.
    const struct {
        const char *id;
        Box box;
        ThreadStatus status;
        qsizetype messages;
        QString subject;
        QDateTime internal;
    } cases[] = {
        { "bare", Box::archive, ThreadStatus::meta, 0, "(No Subject)", storageStartTime },
        { "odd", Box::archive, ThreadStatus::meta, 0, "(No Subject)", storageStartTime },
        { "mixed", Box::later, ThreadStatus::resolved, 0, "", utc(2020, 1, 2, 0, 0, 0) },
        { "garbage", Box::archive, ThreadStatus::meta, 0, "(No Subject)", storageStartTime },
        { "one", Box::archive, ThreadStatus::meta, 1, "(No Subject)", storageStartTime },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.id);
        const std::optional<Thread> thread = loadOne(entry.id);
        ASSERT_TRUE(thread.has_value());
        EXPECT_EQ(thread->box, entry.box);
        EXPECT_EQ(thread->status, entry.status);
        EXPECT_EQ(thread->messages.size(), entry.messages);
        EXPECT_EQ(thread->subject, entry.subject);
        EXPECT_EQ(thread->internalDate, entry.internal);
        EXPECT_EQ(thread->sortDate, entry.internal); // no sortDate: the internal date
        EXPECT_FALSE(thread->waiting.has_value());
        EXPECT_FALSE(thread->listId || thread->when || thread->lastSent || thread->lastQuery);
    }
    const std::optional<Thread> one = loadOne("one");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->apiId, "api");
    EXPECT_EQ(one->messages[0].threadApiId, std::nullopt); // neither the stored key nor the thread's
    EXPECT_EQ(one->messages[0].threadId, "one");
    EXPECT_EQ(one->messages[0].accountId, "acc1");
}

namespace {

// Threads that tell the predicates of the lists and the store apart.
std::vector<Thread> predicateFixture()
{
    // Subjects, names and flags are spread so that neighbouring conditions give different rows.
    // Two threads are sent but only one of them is in spam; two have reminders but only one of
    // them has been put away; and one subject is written with accents while another is in plain
    // capitals.
    const char *const threads[] = {
        R"({"id": "inbox1", "account": "acc1", "box": "inbox", "status": "resolved",
            "sort": "2024-01-10T00:00:00Z", "subject": "Résumé attached",
            "messages": [{"id": "a", "read": true, "from": "José Núñez <jose@example.com>"}]})",
        R"({"id": "inbox2", "account": "acc2", "box": "inbox", "status": "meta", "sort": "2024-01-20T00:00:00Z",
            "messages": [{"id": "b", "read": false, "starred": true}]})",
        R"({"id": "list1", "account": "acc1", "box": "list", "list": "L1", "status": "stale",
            "sort": "2024-01-05T00:00:00Z", "lastSent": "2024-01-04T00:00:00Z",
            "messages": [{"id": "c", "read": true, "sent": true}]})",
        R"({"id": "list2", "account": "acc1", "box": "list", "list": "L2", "status": "resolved",
            "sort": "2024-01-06T00:00:00Z", "messages": [{"id": "d", "read": true}]})",
        R"({"id": "later1", "account": "acc2", "box": "later", "status": "resolved", "when": "2024-02-01T00:00:00Z",
            "sort": "2024-02-01T00:00:00Z", "waiting": {"when": "2024-02-02T00:00:00Z"},
            "messages": [{"id": "e", "read": false}]})",
        R"({"id": "spam1", "account": "acc1", "box": "spam", "status": "resolved", "sort": "2024-01-15T00:00:00Z",
            "lastSent": "2024-01-14T00:00:00Z", "waiting": {}, "subject": "RESUME",
            "messages": [{"id": "f", "read": true, "sent": true, "to": ["Zoë <zoe@example.com>"]}]})",
    };
    std::vector<Thread> result;
    for (const char *json : threads)
        result.emplace_back(jsonObject(json));
    // The query is set on the last thread, spam1, so a new entry must go before it or this line
    // would move the query to another row.
    result.back().lastQuery = QStringLiteral("Résumé");
    return result;
}

// Sorting takes the row order out of the comparison, since many of these queries ask for none. The
// expected lists therefore have to be written in alphabetical order.
QStringList idsOf(const std::vector<Thread> &threads)
{
    QStringList ids;
    for (const Thread &thread : threads)
        ids.append(thread.id);
    ids.sort();
    return ids;
}

} // namespace

TEST_F(ThreadStorageTest, PredicatesOfTheListsSelectTheirRows)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(predicateFixture()));
    // The text conditions separate folding from exact matching. With [cd], "jose nunez" finds
    // "José Núñez". Without it, "jose" matches only through the address, "José N" matches the name
    // as written, and "JOSÉ" matches nothing. The lone "%" must select no rows; taken as a
    // wildcard it would match every subject.
    const struct {
        const char *format;
        QVariantList arguments;
        QStringList expected;
    } cases[] = {
        { "box == %@", { "inbox" }, { "inbox1", "inbox2" } },
        { "box == %@ AND listId == %@", { "list", "L1" }, { "list1" } },
        { "box != %@", { "spam" }, { "inbox1", "inbox2", "later1", "list1", "list2" } },
        { "accountId == %@", { "acc2" }, { "inbox2", "later1" } },
        { "waiting != NULL", {}, { "later1", "spam1" } },
        { "waiting != NULL AND when == NULL", {}, { "spam1" } },
        { "when == NULL", {}, { "inbox1", "inbox2", "list1", "list2", "spam1" } },
        { "status != %@", { "meta" }, { "inbox1", "later1", "list1", "list2", "spam1" } },
        { "read == NO", {}, { "inbox2", "later1" } },
        { "read == YES", {}, { "inbox1", "list1", "list2", "spam1" } },
        { "read == %@", { false }, { "inbox2", "later1" } },
        { "starred == YES", {}, { "inbox2" } },
        { "sent == YES", {}, { "list1", "spam1" } },
        { "sortDate >= %@", { utc(2024, 1, 15, 0, 0, 0) }, { "inbox2", "later1", "spam1" } },
        { "sortDate <= %@", { utc(2024, 1, 6, 0, 0, 0) }, { "list1", "list2" } },
        { "lastSent >= %@", { utc(2024, 1, 5, 0, 0, 0) }, { "spam1" } },
        { "participantsString CONTAINS[cd] %@", { "jose nunez" }, { "inbox1" } },
        { "participantsString CONTAINS[cd] %@", { "ZOE@" }, { "spam1" } },
        { "participantsString CONTAINS %@", { "jose" }, { "inbox1" } },
        { "participantsString CONTAINS %@", { "José N" }, { "inbox1" } },
        { "participantsString CONTAINS %@", { "JOSÉ" }, {} },
        { "subject CONTAINS[cd] %@", { "resume" }, { "inbox1", "spam1" } },
        { "lastQuery CONTAINS[cd] %@", { "resume" }, { "spam1" } },
        { "subject CONTAINS[cd] %@", { "%" }, {} },
    };
    // The date limits are inclusive: spam1 stands exactly on 15 January and is selected by >=, and
    // list2 stands exactly on 6 January and is selected by <=. Threads without a lastSent do not
    // match a comparison on it.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.format);
        const std::vector<Thread> selected = load(
            Query { .entity = Thread::entityName(), .predicate = Predicate::format(entry.format, entry.arguments) });
        EXPECT_EQ(idsOf(selected), entry.expected);
    }
}

// The same box objects are asked before and after signing in, because predicate() has to look at
// the current user each time and not at the time the box was made.
TEST_F(ThreadStorageTest, MailboxPredicatesFollowTheSignedInUsersValidAccounts)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(predicateFixture()));
    // Without a value for read the box selects both read and unread threads.
    const auto select = [&](const MailBox &box, std::optional<bool> read = std::nullopt) {
        return idsOf(load(Query { .entity = Thread::entityName(), .predicate = box.predicate(read) }));
    };
    const MailBox allInboxes(MailBox::Kind::inbox);

    // Nobody signed in: a box of all accounts covers every account.
    EXPECT_EQ(select(allInboxes), (QStringList { "inbox1", "inbox2" }));
    EXPECT_EQ(select(allInboxes, false), QStringList { "inbox2" });
    EXPECT_EQ(select(MailBox(MailBox::Kind::inbox, QStringLiteral("acc1"))), QStringList { "inbox1" });
    EXPECT_EQ(select(listBox(QStringLiteral("L1"))), QStringList { "list1" });
    EXPECT_EQ(select(MailBox(MailBox::Kind::sent)), QStringList { "list1" }); // not in spam
    // Unlike the sent box, this one includes spam, and it includes later1 although that thread has
    // been put away until a date.
    EXPECT_EQ(select(MailBox(MailBox::Kind::followUp)), (QStringList { "later1", "spam1" }));
    EXPECT_EQ(select(MailBox(MailBox::Kind::starred)), QStringList { "inbox2" });
    EXPECT_EQ(select(MailBox(MailBox::Kind::readLater)), QStringList { "later1" });

    // Signed in: only the user's valid accounts; an account of its own still
    // selects its threads.
    signIn(R"({"id": "u", "accounts": [
        {"id": "acc1", "type": "google", "email": "me@example.com", "status": "ok"},
        {"id": "acc2", "type": "google", "email": "me2@example.com", "status": "invalid"}]})");
    EXPECT_EQ(select(allInboxes), QStringList { "inbox1" });
    // The other reminder, later1, belongs to acc2 and disappears with that account.
    EXPECT_EQ(select(MailBox(MailBox::Kind::followUp)), QStringList { "spam1" });
    EXPECT_EQ(select(MailBox(MailBox::Kind::inbox, QStringLiteral("acc2"))), QStringList { "inbox2" });

    // A user whose accounts are all invalid sees nothing in an all-accounts box.
    signIn(R"({"id": "u", "accounts": [{"id": "acc2", "type": "google", "status": "invalid"}]})");
    // An empty set of valid accounts must select nothing. It is not the same as having no user,
    // where the box covers all accounts, so a condition left out for lack of accounts would show
    // every inbox here.
    EXPECT_EQ(select(allInboxes), QStringList {});
}

// An index can stop being used without any change in the rows returned, so the other tests would
// not notice. Here the query plan itself is checked for pages, counts and a lookup by id.
TEST_F(ThreadStorageTest, ListQueriesReadTheirIndexes)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(predicateFixture()));
    const Predicate notMeta = Predicate::format("status != %@", { "meta" });
    // A page is the predicate of the box, a status condition and a limit on the date the box is
    // sorted by. sortKey() serves as a predicate format with one date argument, so the limit and
    // querySort() should work on the same column for the index to deliver both.
    const auto page = [&](const MailBox &box, std::optional<bool> read = std::nullopt) {
        return Query { .entity = Thread::entityName(),
            .predicate = Predicate::andPredicate(
                { box.predicate(read), notMeta, Predicate::format(box.sortKey(), { utc(2024, 1, 1, 0, 0, 0) }) }),
            .sort = box.querySort(),
            .limit = 50 };
    };
    StoreFile file;
    // An index need not cover the whole predicate. The sent page, for instance, is expected to use
    // sent and lastSent, which gives it the order of the page, while account and status are
    // checked on the rows found.
    const struct {
        const char *name;
        Query query;
        bool count;
        const char *index; // its columns, as SQLite names it
    } cases[] = {
        { "a box page of an account", page(MailBox(MailBox::Kind::inbox, QStringLiteral("acc1"))), false,
            "box,accountId,sortDate" },
        { "an unread page of a list", page(listBox(QStringLiteral("L1"), QStringLiteral("acc1")), false), false,
            "box,accountId,sortDate" },
        { "unread count of a box",
            Query { .entity = Thread::entityName(),
                .predicate = Predicate::andPredicate(
                    { MailBox(MailBox::Kind::inbox, QStringLiteral("acc1")).predicate(false), notMeta }) },
            true, "box,read,accountId" },
        { "the sent box by lastSent", page(MailBox(MailBox::Kind::sent, QStringLiteral("acc1"))), false,
            "sent,lastSent" },
        { "reminders not put away",
            Query { .entity = Thread::entityName(),
                .predicate = Predicate::format("waiting != NULL AND when == NULL AND status != %@", { "meta" }) },
            true, "when,accountId" },
        { "one thread by id",
            Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", "inbox1" } } }, false,
            "id" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString plan = file.plan(entry.query, entry.count);
        // The closing bracket belongs to the match: it makes the column list complete, so a longer
        // index that merely starts with the same columns does not pass. A query that gives no SQL
        // fails here as well.
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX Thread(") + entry.index + ")")) << plan.toStdString();
        // SQLite reports a temporary B-tree when it has to sort the rows itself. Its absence shows
        // that the index already delivers them in the requested order, so a limited page need not
        // read and sort all matches first.
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
    }
}
