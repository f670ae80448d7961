// Messages in the local store: Cache batch saves of whole messages (bodies of
// 5 to 200 KB, two attachments each) beside raw SQLite prepared inserts, and
// one thread's messages by date as values beside the bare query with row
// decode, on the same schema in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Store/Cache.h"
#include "Mail/Records/Message.h"

#include <benchmark/benchmark.h>

#include <QCborValue>
#include <QVariantList>

#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <string>

using namespace orvanta;

namespace {

// The table and indexes the message entity declares, written out by hand.
const char *rawSchema = R"sql(
CREATE TABLE "Message" ("id" TEXT, "threadApiId" TEXT, "smtpId" TEXT, "date" INTEGER, "from" TEXT, "to" BLOB,
  "toString" TEXT, "cc" BLOB, "ccString" TEXT, "bcc" BLOB, "replyTo" TEXT, "subject" TEXT, "threadId" TEXT,
  "body" TEXT, "listId" TEXT, "history" TEXT, "preview" TEXT, "accountId" TEXT, "unsubscribeUrl" TEXT,
  "attachments" BLOB, "sent" INTEGER, "isTracked" INTEGER, "cancelBy" INTEGER, "tracks" INTEGER,
  "blockedPixel" BLOB);
CREATE INDEX "Message(accountId,id)" ON "Message"("accountId", "id");
CREATE INDEX "Message(threadId,date)" ON "Message"("threadId", "date");
CREATE INDEX "Message(id)" ON "Message"("id");
)sql";

// Both statements of RawStore use this list, and its order is a contract: replaceAll binds by
// position and thread decodes by position. A column moved or added here needs the same change in
// the schema, the question marks of the INSERT and both of those methods.
const char *rawColumns = R"sql("id", "threadApiId", "smtpId", "date", "from", "to", "toString", "cc", "ccString",
  "bcc", "replyTo", "subject", "threadId", "body", "listId", "history", "preview", "accountId", "unsubscribeUrl",
  "attachments", "sent", "isTracked", "cancelBy", "tracks", "blockedPixel")sql";

constexpr int messagesPerThread = 10;

// The generator has a fixed seed, so for the same n the ids, dates and bodies come out the same in
// each run. A new call to random() in the middle shifts the values drawn after it.
std::vector<Message> generate(long n)
{
    std::mt19937 random(7);
    const QStringList words = QString("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
                                      "incididunt ut labore et dolore magna aliqua invoice meeting report schedule")
                                  .split(' ');
    // Appends random words until the length is reached, then cuts to exactly that length. The loop
    // can overshoot by at most 11 characters (the longest word has 11 letters, plus a space), so
    // the 16 spare characters avoid a second allocation.
    const auto text = [&](int length) {
        QString s;
        s.reserve(length + 16);
        while (s.size() < length)
            s += words[int(random() % words.size())] + ' ';
        s.truncate(length);
        return s;
    };
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<Message> messages;
    messages.reserve(std::size_t(n));
    for (long i = 0; i < n; ++i) {
        Message m;
        m.id = QString("msg-%1").arg(i);
        m.accountId = QString("account-%1").arg(i % 3);
        // Integer division puts ten consecutive messages in one thread: 30 to 39 go to thread-3.
        // The account changes with each message, so one thread spans all three accounts, and a
        // thread query must not filter by account if it is to find ten.
        m.threadId = QString("thread-%1").arg(i / messagesPerThread);
        m.threadApiId = "api-" + m.threadId;
        m.smtpId = QString("<%1@mail.example.com>").arg(random());
        // Dates are drawn at random within 365 days of the base, so insertion order is not date
        // order and the sorted thread query has real ordering to deliver.
        m.date = base.addSecs(qint64(random() % (365 * 24 * 3600)));
        m.from = "Ann Smith <ann@example.com>";
        m.to = { "Bob <bob@example.com>", "carol@example.com" };
        m.cc = { "dan@example.com" };
        m.subject = text(60);
        // The length runs from 5,120 to 204,799 characters before the tags. The text is plain
        // ASCII, so it takes as many bytes in UTF-8.
        m.body = "<div><p>" + text(int(5 * 1024 + random() % (195 * 1024))) + "</p></div>";
        m.history = "<div class=\"gmail_extra\">" + text(2048) + "</div>";
        m.preview = text(100);
        m.sent = random() % 5 == 0;
        m.tracks = qint64(random() % 10);
        for (int a = 0; a < 2; ++a) {
            auto attachment = std::make_shared<Attachment>();
            attachment->id = QString("att-%1-%2").arg(i).arg(a);
            attachment->name = QString("report-%1.pdf").arg(a);
            attachment->fileType = "application/pdf";
            attachment->fileSize = qint64(random() % 5'000'000);
            attachment->messageId = m.id;
            attachment->threadId = m.threadId;
            attachment->accountId = m.accountId;
            m.attachments.append(attachment);
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// Turns the strings into a list of variants, which replaceAll encodes as a CBOR array. An empty
// list becomes an empty array, not NULL, and thread reads it back with toStringList.
QVariant stringsValue(const QStringList &strings)
{
    return QVariantList(strings.begin(), strings.end());
}

// Each attachment passes through its JSON form to a map, the shape from which thread rebuilds it
// with fromVariantMap. replaceAll calls this per message, so the conversion counts in the raw
// insert time.
QVariantList attachmentsValue(const Message &m)
{
    QVariantList list;
    for (const auto &attachment : m.attachments)
        list.append(attachment->json().toVariantMap());
    return list;
}

// The raw reference: one handle, one transaction, one prepared statement.
class RawStore : public bench::RawDatabase {
public:
    // The base is constructed with the schema before the statements are prepared, because SQLite
    // can't prepare a statement for a table that doesn't exist. Preparing once here keeps SQL
    // parsing out of the measured loops.
    explicit RawStore(const QString &path)
        : RawDatabase(path, rawSchema)
        , m_insert(prepare(std::string("INSERT INTO \"Message\" (") + rawColumns
              + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))
        , m_thread(prepare(
              std::string("SELECT ") + rawColumns + " FROM \"Message\" WHERE \"threadId\" = ? ORDER BY \"date\" ASC"))
        , m_delete(prepare("DELETE FROM \"Message\" WHERE \"accountId\" = ? AND \"id\" = ?"))
    {
    }

    // Each row's earlier copy is deleted by its key first, as the store does.
    void replaceAll(const std::vector<Message> &messages)
    {
        // One transaction around the batch means one commit instead of one per row. IMMEDIATE
        // takes the write lock now rather than at the first write.
        exec("BEGIN IMMEDIATE");
        for (const Message &m : messages) {
            const QByteArray account = m.accountId.toUtf8();
            const QByteArray id = m.id.toUtf8();
            // SQLITE_STATIC makes SQLite keep the pointer without copying. That works because both
            // byte arrays live until the step and reset below are done, and the next round binds
            // new ones before it steps again.
            sqlite3_bind_text(m_delete, 1, account.constData(), int(account.size()), SQLITE_STATIC);
            sqlite3_bind_text(m_delete, 2, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_step(m_delete);
            sqlite3_reset(m_delete);
        }
        for (const Message &m : messages) {
            // SQLite numbers parameters from 1, so the helpers increment before they bind. Each
            // moves exactly one position, which is why the calls below must follow the order of
            // rawColumns.
            int i = 0;
            const auto text = [&](const QString &s) {
                const QByteArray utf8 = s.toUtf8();
                // The byte array dies when this lambda returns, long before the insert is stepped,
                // so SQLite has to take its own copy.
                sqlite3_bind_text(m_insert, ++i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            };
            // A missing value is stored as NULL, distinct from an empty string, and still uses up
            // its position.
            const auto optionalText = [&](const std::optional<QString> &s) {
                if (s)
                    text(*s);
                else
                    sqlite3_bind_null(m_insert, ++i);
            };
            const auto cbor = [&](const QVariant &v) {
                const QByteArray bytes = QCborValue::fromVariant(v).toCbor();
                sqlite3_bind_blob(m_insert, ++i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            };
            text(m.id);
            optionalText(m.threadApiId);
            optionalText(m.smtpId);
            sqlite3_bind_int64(m_insert, ++i, m.date.toMSecsSinceEpoch());
            text(m.from);
            cbor(stringsValue(m.to));
            text(m.to.join(','));
            cbor(stringsValue(m.cc));
            text(m.cc.join(','));
            cbor(stringsValue(m.bcc));
            optionalText(m.replyTo);
            text(m.subject);
            text(m.threadId);
            optionalText(m.body);
            optionalText(m.listId);
            optionalText(m.history);
            optionalText(m.preview);
            text(m.accountId);
            optionalText(m.unsubscribeUrl);
            cbor(attachmentsValue(m));
            sqlite3_bind_int(m_insert, ++i, m.sent);
            sqlite3_bind_int(m_insert, ++i, m.isTracked);
            // cancelBy, and blockedPixel at the end, are bound as NULL. The increment is still
            // needed, or tracks would land in the cancelBy column.
            sqlite3_bind_null(m_insert, ++i);
            sqlite3_bind_int64(m_insert, ++i, m.tracks);
            sqlite3_bind_null(m_insert, ++i);
            sqlite3_step(m_insert);
            // A stepped statement must be reset before it accepts new bindings, so this has to
            // come before the next message is bound.
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
    }

    // The bare query with each row decoded into a message.
    std::vector<Message> thread(const QString &threadId)
    {
        std::vector<Message> rows;
        const QByteArray id = threadId.toUtf8();
        sqlite3_bind_text(m_thread, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        // The index on threadId and date fits both the filter and the sort, so SQLite can walk it
        // in order without a separate sorting step.
        while (sqlite3_step(m_thread) == SQLITE_ROW) {
            // The reference holds for this round only, since the next emplace_back may move the
            // vector's storage.
            Message &m = rows.emplace_back();
            int c = 0;
            const auto text = [&] {
                const int column = c++;
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_thread, column)),
                    sqlite3_column_bytes(m_thread, column));
            };
            const auto optionalText = [&]() -> std::optional<QString> {
                // The type is checked before the text is read, because text() would turn NULL into
                // an empty string and lose the difference. Both paths advance the column by one.
                if (sqlite3_column_type(m_thread, c) == SQLITE_NULL) {
                    ++c;
                    return std::nullopt;
                }
                return text();
            };
            const auto cbor = [&] {
                // The constructor copies the blob. SQLite's pointer is valid only until the next
                // step or reset.
                const int column = c++;
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(m_thread, column)),
                    sqlite3_column_bytes(m_thread, column));
                return QCborValue::fromCbor(bytes).toVariant();
            };
            m.id = text();
            m.threadApiId = optionalText();
            m.smtpId = optionalText();
            m.date = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_thread, c++), Qt::UTC);
            m.from = text();
            m.to = cbor().toStringList();
            // The joined text can be derived from the list just read, so it isn't decoded. Without
            // the increment, each later field would read the column to its left.
            ++c; // toString
            m.cc = cbor().toStringList();
            ++c; // ccString
            m.bcc = cbor().toStringList();
            m.replyTo = optionalText();
            m.subject = text();
            m.threadId = text();
            m.body = optionalText();
            m.listId = optionalText();
            m.history = optionalText();
            m.preview = optionalText();
            m.accountId = text();
            m.unsubscribeUrl = optionalText();
            for (const QVariant &attachment : cbor().toList())
                m.attachments.append(std::make_shared<Attachment>(QJsonObject::fromVariantMap(attachment.toMap())));
            m.sent = sqlite3_column_int(m_thread, c++);
            m.isTracked = sqlite3_column_int(m_thread, c++);
            ++c; // cancelBy
            m.tracks = sqlite3_column_int64(m_thread, c++);
        }
        // Ends the read and lets the next call bind another thread id. The last column,
        // blockedPixel, is never read, so the counter stops at 24 of 25.
        sqlite3_reset(m_thread);
        return rows;
    }

private:
    // C++ initializes members in the order of declaration, which matches the constructor's list.
    // The statements carry bindings and a cursor between calls, so one RawStore can't serve two
    // calls at the same time.
    sqlite3_stmt *m_insert;
    sqlite3_stmt *m_thread;
    sqlite3_stmt *m_delete;
};

QString g_folder;
// Set by main before the benchmarks run. It is read once, at the first call of messages().
long g_count = 0;

// Generates on the first call and keeps the result until exit, so the four benchmarks work on the
// same rows. The callers first reach it outside their timed loops. With 2,000 messages of about
// 105,000 characters on average, the bodies alone take some 420 MB as UTF-16.
const std::vector<Message> &messages()
{
    static const std::vector<Message> generated = generate(g_count);
    return generated;
}

void clearMessages()
{
    Cache::sharedInstance().delete_(Query { .entity = Message::entityName() });
}

void BM_CacheSaveBatch(benchmark::State &state)
{
    const auto &rows = messages();
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the store while the timer is paused makes each round save into an empty table,
        // so the figure doesn't mix first saves with replacements.
        clearMessages();
        state.ResumeTiming();
        cache.saveBatch(rows);
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
    // The check runs after the loop and therefore sees the last round's batch.
    if (cache.count(Query { .entity = Message::entityName() }) != qint64(rows.size()))
        state.SkipWithError("the batch did not store every message");
}

void BM_RawInsert(benchmark::State &state)
{
    const auto &rows = messages();
    RawStore raw(g_folder + "/raw-messages.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        // With the table emptied, the deletes in replaceAll match nothing, but their key lookups
        // are still part of the measured time.
        raw.exec("DELETE FROM \"Message\"");
        state.ResumeTiming();
        raw.replaceAll(rows);
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

// Holds messages 30 to 39, so at least 40 messages must be generated for the size checks below to
// pass.
const QString threadId = QStringLiteral("thread-3");

void BM_CacheThread(benchmark::State &state)
{
    Cache &cache = Cache::sharedInstance();
    // Reuses what the save benchmark left when the count fits, and fills the store itself when
    // this benchmark runs alone.
    if (cache.count(Query { .entity = Message::entityName() }) != qint64(messages().size())) {
        clearMessages();
        cache.saveBatch(messages());
    }
    const Query query { .entity = Message::entityName(),
        .parameters = QueryParameters { { "threadId", threadId } },
        .sort = QuerySort::ascending("date") };
    for (auto _ : state) {
        std::vector<Message> rows = cache.fetchAll<Message>(query);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != messagesPerThread)
            state.SkipWithError("expected one thread's messages");
    }
}

void BM_RawThread(benchmark::State &state)
{
    RawStore raw(g_folder + "/raw-messages.sqlite");
    // The insert benchmark uses the same file path, so the table is cleared and filled here,
    // before the timed loop.
    raw.exec("DELETE FROM \"Message\"");
    raw.replaceAll(messages());
    for (auto _ : state) {
        std::vector<Message> rows = raw.thread(threadId);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != messagesPerThread)
            state.SkipWithError("expected one thread's messages");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The store goes into a temporary folder, never into the user's data.
    const bench::TemporaryDataHome home;
    g_folder = home.path();
    g_count = bench::benchSize(2000, 100);

    // The names registered here are looked up again in reporter.figures below, so both places must
    // change together.
    bench::medianOf(benchmark::RegisterBenchmark("cache_saveBatch", BM_CacheSaveBatch), benchmark::kMillisecond);
    bench::medianOf(benchmark::RegisterBenchmark("raw_insert", BM_RawInsert), benchmark::kMillisecond);
    bench::medianOf(benchmark::RegisterBenchmark("cache_thread", BM_CacheThread), benchmark::kMicrosecond, 9);
    bench::medianOf(benchmark::RegisterBenchmark("raw_thread", BM_RawThread), benchmark::kMicrosecond, 9);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double cache = reporter.figures["cache_saveBatch"].itemsPerSecond;
    const double raw = reporter.figures["raw_insert"].itemsPerSecond;
    bench::reportFigure("saveBatch of " + std::to_string(g_count) + " messages (bodies of 5-200 KB, two files each)",
        { cache, "messages/s" }, { raw, "messages/s (raw inserts)" }, bench::Goal::atLeast, 0.50);
    // Times are better when smaller, so this goal is a ceiling, while the throughput goal above is
    // a floor.
    const double cacheQuery = reporter.figures["cache_thread"].realTime;
    const double rawQuery = reporter.figures["raw_thread"].realTime;
    bench::reportFigure("one thread's " + std::to_string(messagesPerThread) + " messages by date as values",
        { cacheQuery, "us" }, { rawQuery, "us (the bare query with row decode)" }, bench::Goal::atMost, 2.00);
    return 0;
}
