// Reading threads as the service sends them: 10,000 thread objects of 3-5
// message summaries with recipients, attachments and IMAP locations, most
// with a follow-up reminder, parsed with QJsonDocument and read as Thread
// values, beside the QJsonDocument parse alone of the same bytes. Then boxes
// of 20,000 and 100,000 stored threads after their paging start: the thread
// store's local page beside the bare query with its rows decoded, and its
// count beside the bare COUNT. Last, local searches over 100,000 stored threads (by a
// participant's address and by a subject word, ignoring case and accents),
// fetchCache and fetchCacheObservable, beside a bare scan of the same rows
// with LIKE on text folded beforehand, the rows decoded. The large box's page
// also stands beside SQLite's own reading of its rows (no QVariant).
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Base/Store/TextFolding.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QCborValue>
#include <QCoreApplication>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <random>

namespace {

using namespace orvanta;

// Offsets count from second 1,500,000,000, and the callers pass none below zero. Generated dates
// therefore lie after the paging start of 1,400,000,000 that fillBox stores, so no thread falls
// outside its box's page.
QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1500000000 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Builds the JSON array as one compact byte string, the input of both parsing benchmarks and,
// parsed again, the source of the stored boxes. A count of 0 gives an empty array.
QByteArray makeThreads(long count)
{
    // The fixed seed, used without library distributions, gives the same threads in each run.
    // Adding or removing one draw shifts the values that follow it.
    std::mt19937 random(20170504);
    const char *const names[]
        = { "Ann Lee", "Bob Stone", "Carla Diaz", "Dev Patel", "Eve Moreau", "Fritz M\u00fcller" };
    const auto address = [&](bool named) {
        const QString name = QString::fromUtf8(names[random() % std::size(names)]);
        const QString email = name.section(' ', 0, 0).toLower() + QString::number(random() % 50) + "@example.com";
        return named ? name + " <" + email + ">" : email;
    };
    QJsonArray threads;
    for (long t = 0; t < count; ++t) {
        // The index is written as 22 hexadecimal digits, padded with zeros, which with the prefix
        // makes 24 characters: t = 255 ends in "00ff". Ids repeat from one call of makeThreads to
        // the next.
        const QString id = QStringLiteral("5f%1").arg(t, 22, 16, QLatin1Char('0'));
        const qint64 start = qint64(random() % 10000000);
        QJsonArray messages;
        const int messageCount = 3 + int(random() % 3);
        for (int m = 0; m < messageCount; ++m) {
            QJsonArray attachments;
            // The limit is drawn anew at each test, so a message has no attachment with chance
            // 1/3, one with 4/9, two with 2/9, and never three.
            for (unsigned a = 0; a < random() % 3; ++a) {
                attachments.append(QJsonObject { { "id", id + "-a" + QString::number(a) },
                    { "filename", QStringLiteral("report-%1.pdf").arg(a) }, { "mime", "application/pdf" },
                    { "length", qint64(random() % 5000000) }, { "encoding", "base64" },
                    { "updated", isoDate(start + m * 3600) } });
            }
            // Messages lie an hour apart. Only the last is unread, the first is starred, the
            // second tracked, and those at odd indexes are marked as sent.
            messages.append(QJsonObject { { "id", id + "-m" + QString::number(m) }, { "sent", m % 2 == 1 },
                { "read", m + 1 < messageCount }, { "internal", isoDate(start + m * 3600) },
                { "tracks", qint64(random() % 4) }, { "tracked", m == 1 },
                { "snippet", "Thanks for the update on the quarterly numbers, see the attached report before" },
                { "from", address(true) }, { "to", QJsonArray { address(true), address(false) } },
                { "cc", QJsonArray { address(false) } }, { "bcc", QJsonArray() }, { "attachments", attachments },
                { "subject", "Re: Quarterly report" }, { "status", "resolved" }, { "starred", m == 0 },
                { "rfcId", "<" + id + QString::number(m) + "@mail.example.com>" },
                { "imap",
                    QJsonArray { QJsonObject { { "folder", "INBOX" }, { "uid", qint64(1000 + t * 5 + m) },
                        { "uidValidity", qint64(1700000000) } } } } });
        }
        // The sort date falls an hour after the last message: with three messages at 0, 3,600 and
        // 7,200 seconds from the start, it is start + 10,800.
        QJsonObject thread { { "id", id }, { "apiId", "api-" + id }, { "account", "acc1" }, { "box", "inbox" },
            { "internal", isoDate(start) }, { "sort", isoDate(start + messageCount * 3600) },
            { "subject", "Quarterly report" }, { "status", "resolved" }, { "messages", messages },
            { "lastSent", isoDate(start + 3600) } };
        // Three threads in four get the reminder, due three days after the thread's start; t = 0,
        // 4, 8 go without.
        if (t % 4 != 0)
            thread.insert("waiting",
                QJsonObject { { "when", isoDate(start + 86400 * 3) }, { "type", "noReply" }, { "whenRelative", 3 } });
        threads.append(thread);
    }
    return QJsonDocument(threads).toJson(QJsonDocument::Compact);
}

long g_count = 0;

// Made on the first call from the g_count of that moment; a later change of g_count would alter
// the reported item counts but not these bytes. main therefore sets the size first and calls this
// before a benchmark runs.
const QByteArray &threadBytes()
{
    static const QByteArray bytes = makeThreads(g_count);
    return bytes;
}

// The reference for BM_ThreadsFromJson: same bytes and same item count, so the two rates can be
// divided directly.
void BM_QJsonDocumentParse(benchmark::State &state)
{
    const QByteArray &bytes = threadBytes();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.array().size());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

// Parses inside the loop as the reference does, so its time is that parse plus the reading of
// Thread values. Its rate would reach the reference's only if that reading cost nothing.
void BM_ThreadsFromJson(benchmark::State &state)
{
    const QByteArray &bytes = threadBytes();
    for (auto _ : state) {
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QList<Thread> threads;
        threads.reserve(array.size());
        for (const QJsonValue &value : array)
            threads.append(Thread(value.toObject()));
        benchmark::DoNotOptimize(threads.data());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

// A box of stored threads after its paging start: the inbox of one account.
struct StoredBox {
    long size = 0;
    // Must name the same account as box: the bare queries bind this string, while the store is
    // asked with the MailBox.
    QString account;
    MailBox box;
};

// The two sizes must differ, since boxOf tells the boxes apart by size alone.
long g_boxSize = 0;
long g_largeBoxSize = 0;
std::shared_ptr<ThreadStore> g_store;

// The box's threads, ids under the prefix given; with others, as many of
// other boxes and accounts beside them.
void fillBox(const StoredBox &box, const QString &prefix, bool others)
{
    std::vector<Thread> threads;
    // With others, twice the threads are made and split by index: a box of 20,000 takes the even
    // ones of 40,000, and the odd ones go to the archive of acc2.
    const QJsonArray array = QJsonDocument::fromJson(makeThreads((others ? 2 : 1) * box.size)).array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Thread thread(array[i].toObject());
        // makeThreads repeats its ids from call to call, so the prefix is what keeps the threads
        // of two boxes distinct.
        thread.id = prefix + QString::number(i);
        thread.accountId = box.account;
        if (others && i % 2) {
            thread.box = Box::archive;
            thread.accountId = QStringLiteral("acc2");
        }
        threads.push_back(std::move(thread));
    }
    Cache::sharedInstance().saveBatch(threads, true);
    // Records how far back the box has been paged. The start lies before the earliest generated
    // date, and the bare page queries bind the same moment, so both sides cover the whole box.
    APIQueryStore::instance().save(
        APIQuery(ThreadStore::queryId(box.box), {}, QDateTime::fromSecsSinceEpoch(1400000000, Qt::UTC)));
}

// The box of g_boxSize threads of acc1 is filled at the start, with as many
// beside it; the large box of acc4 only when its figures are first taken,
// after the searches, so that these read the store they always read.
const StoredBox &boxOf(long size)
{
    // Both descriptions are fixed on the first call, so main must have set the sizes by then.
    // Being static, they outlive the references handed out.
    static const StoredBox box { g_boxSize, QStringLiteral("acc1"),
        MailBox(MailBox::Kind::inbox, QStringLiteral("acc1")) };
    static const StoredBox large { g_largeBoxSize, QStringLiteral("acc4"),
        MailBox(MailBox::Kind::inbox, QStringLiteral("acc4")) };
    if (size == g_boxSize)
        return box;
    // The static's initialiser runs once, however often the library re-enters a benchmark function
    // for its trial runs and repetitions. The callers reach it before their timed loops, so the
    // filling is not counted.
    static const bool filled = [] {
        fillBox(large, QStringLiteral("large-"), false);
        return true;
    }();
    (void)filled;
    return large;
}

// The argument registered with Arg picks the box. The page is checked right after subscribing, so
// the fetch has to deliver before subscribe returns; a late or short page ends the run with an
// error instead of a flattering time.
void BM_StoreLocalPage(benchmark::State &state)
{
    const StoredBox &box = boxOf(state.range(0));
    for (auto _ : state) {
        std::vector<Thread> page;
        g_store->fetch(box.box).subscribe([&page](const std::vector<Thread> &threads) { page = threads; });
        if (page.size() != std::size_t(box.size))
            state.SkipWithError("the page lacks threads of the box");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * box.size);
}

// The yardstick for BM_StoreLocalPage: the rows of the same box in descending sort order, each
// decoded to QVariants but not made into a Thread.
void BM_RawLocalPage(benchmark::State &state)
{
    const StoredBox &box = boxOf(state.range(0));
    const auto entity = EntityRegistry::instance().entity(Thread::entityName());
    const std::string columns = bench::threadColumns();
    sqlite3_stmt *statement = nullptr;
    // Prepared once, outside the loop, so compiling the SQL is not timed; each round only binds,
    // steps and resets.
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + columns
            + " FROM \"Thread\" WHERE box = 'inbox' AND accountId = ? AND status != 'meta' AND sortDate >= ? "
              "ORDER BY sortDate DESC")
            .c_str(),
        -1, &statement, nullptr);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so these bytes must stay alive
    // and unchanged while the statement runs.
    const QByteArray account = box.account.toUtf8();
    // The number of columns to decode; it has to agree with the list threadColumns() put into the
    // SELECT.
    const int count = int(entity->attributes().size());
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, account.constData(), int(account.size()), SQLITE_STATIC);
        // Sort dates are stored in milliseconds, hence 1,400,000,000 * 1000, the paging start
        // saved by fillBox. The cast makes the product 64-bit; it would not fit in 32.
        sqlite3_bind_int64(statement, 2, qint64(1400000000) * 1000);
        std::vector<std::vector<QVariant>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.push_back(bench::decodeRow(statement, count));
        }
        // Rewinds the statement for the next round. Without it, the binds at the top of the loop
        // would be refused on a statement that has been stepped.
        sqlite3_reset(statement);
        if (rows.size() != std::size_t(box.size))
            state.SkipWithError("the bare query lacks rows of the box");
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(statement);
    state.SetItemsProcessed(state.iterations() * box.size);
}

// What SQLite itself costs: the same rows stepped and every column read with
// sqlite3_column_*, no QVariant and no decoding.
void BM_SqliteColumnsPage(benchmark::State &state)
{
    // Runs the query of BM_RawLocalPage, so the difference between the two figures is the cost of
    // building QVariants and decoding them.
    const StoredBox &box = boxOf(state.range(0));
    const auto entity = EntityRegistry::instance().entity(Thread::entityName());
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + bench::threadColumns()
            + " FROM \"Thread\" WHERE box = 'inbox' AND accountId = ? AND status != 'meta' AND sortDate >= ? "
              "ORDER BY sortDate DESC")
            .c_str(),
        -1, &statement, nullptr);
    const QByteArray account = box.account.toUtf8();
    const int count = int(entity->attributes().size());
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, account.constData(), int(account.size()), SQLITE_STATIC);
        sqlite3_bind_int64(statement, 2, qint64(1400000000) * 1000);
        std::size_t rows = 0;
        // Sums the integers and byte lengths; handing the sum to DoNotOptimize keeps the compiler
        // from dropping the reads.
        qint64 read = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < count; ++c) {
                // Goes by the type each value is stored with, not by the column's declaration.
                // NULLs, and floating-point values if there are some, fall to default and add
                // nothing.
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    read += sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_BLOB:
                    benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
                    read += sqlite3_column_bytes(statement, c);
                    break;
                case SQLITE_TEXT:
                    // The text is asked for before its length, so that the length is that of the
                    // UTF-8 form just returned.
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                    read += sqlite3_column_bytes(statement, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_reset(statement);
        if (rows != std::size_t(box.size))
            state.SkipWithError("the bare query lacks rows of the box");
        benchmark::DoNotOptimize(read);
    }
    sqlite3_finalize(statement);
    state.SetItemsProcessed(state.iterations() * box.size);
}

// The check against box.size also shows that the archive, the other accounts and the search
// threads are left out of the count.
void BM_StoreCount(benchmark::State &state)
{
    const StoredBox &box = boxOf(state.range(0));
    for (auto _ : state) {
        const qint64 count = g_store->count(box.box);
        if (count != box.size)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
}

// The yardstick for BM_StoreCount. Its values are bound as parameters in each round, so the timed
// part holds binding, one step and a reset.
void BM_RawCount(benchmark::State &state)
{
    const StoredBox &box = boxOf(state.range(0));
    const QByteArray account = box.account.toUtf8();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(bench::rawStore(),
        "SELECT COUNT(*) FROM \"Thread\" WHERE box = ? AND accountId = ? AND status != ?", -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, "inbox", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, account.constData(), int(account.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, "meta", -1, SQLITE_STATIC);
        // A COUNT(*) without grouping yields exactly one row, so a single step is enough.
        sqlite3_step(statement);
        // Read before the reset, after which the row's values are no longer available.
        const qint64 count = sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
        if (count != box.size)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
    sqlite3_finalize(statement);
}

long g_searchSize = 0;
const char *const g_subjects[] = { "Quarterly report", "Lunch on Friday", "Invoice 2231 for March", "Caf\u00e9 opening",
    "Project kickoff", "Travel plans", "Team offsite", "Budget review" };
// A word of one subject in eight, in another case and without its accent,
// and one address of the 300.
const QString g_subjectWord = QStringLiteral("INVOICE");
// Both thread makers draw addresses of this form, so the box's threads can match as well as the
// search threads. The subject word occurs only among g_subjects.
const QString g_participant = QStringLiteral("fritz7@example.com");

// The search threads beside the box: two messages each, subjects and
// addresses drawn from small sets.
void fillSearchThreads()
{
    // A seed of its own keeps these threads the same whatever the sizes of the boxes.
    std::mt19937 random(20240301);
    const char *const names[] = { "ann", "bob", "carla", "dev", "eve", "fritz" };
    const auto address
        = [&] { return QString::fromUtf8(names[random() % 6]) + QString::number(random() % 50) + "@example.com"; };
    std::vector<Thread> threads;
    threads.reserve(std::size_t(g_searchSize));
    for (long t = 0; t < g_searchSize; ++t) {
        const QString subject = QString::fromUtf8(g_subjects[random() % std::size(g_subjects)]);
        QJsonArray messages;
        for (int m = 0; m < 2; ++m) {
            // The messages repeat the thread's subject and bring four addresses each, so a thread
            // names up to eight different participants.
            messages.append(QJsonObject { { "id", QStringLiteral("s%1-%2").arg(t).arg(m) },
                { "internal", isoDate(qint64(t) * 60 + m) }, { "from", address() },
                { "to", QJsonArray { address(), address() } }, { "cc", QJsonArray { address() } },
                { "subject", subject }, { "snippet", "See the figures attached" }, { "status", "resolved" } });
        }
        // Account acc3 keeps these threads out of the measured boxes. One in 50 is spam, 2,000 of
        // 100,000, which the bare search excludes. Dates rise by a minute per thread, so no two of
        // them tie in date order.
        threads.emplace_back(QJsonObject { { "id", QStringLiteral("search-%1").arg(t) }, { "account", "acc3" },
            { "box", t % 50 == 0 ? "spam" : "inbox" }, { "internal", isoDate(qint64(t) * 60) },
            { "sort", isoDate(qint64(t) * 60) }, { "subject", subject }, { "status", "resolved" },
            { "messages", messages } });
    }
    // Must come before the copy below, which reads the Thread table as it then stands: the box,
    // its neighbours and these threads. The large box is stored later and so has no folded rows.
    Cache::sharedInstance().saveBatch(threads, true);

    // The folded copy the bare scan reads, one row per thread row.
    char *error = nullptr;
    sqlite3_exec(bench::rawStore(),
        "CREATE TABLE IF NOT EXISTS bench_folded (thread INTEGER PRIMARY KEY, subject TEXT, participants TEXT, "
        "lastQuery TEXT)",
        nullptr, nullptr, &error);
    // error stays null when the statement succeeds, and sqlite3_free does nothing with null.
    sqlite3_free(error);
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(
        bench::rawStore(), "SELECT rowid, subject, participantsString, lastQuery FROM \"Thread\"", -1, &read, nullptr);
    // Keyed by the thread's rowid, which BM_RawSearch joins on; a row already there under that key
    // is replaced, not doubled.
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(
        bench::rawStore(), "INSERT OR REPLACE INTO bench_folded VALUES (?, ?, ?, ?)", -1, &write, nullptr);
    // One transaction around the whole copy. Otherwise each insert would commit by itself, 140,000
    // times at full size.
    sqlite3_exec(bench::rawStore(), "BEGIN", nullptr, nullptr, nullptr);
    const int flags = TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive;
    // A NULL column comes back as a null pointer with length 0, which becomes an empty string.
    const auto text = [read](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(read, column)), sqlite3_column_bytes(read, column));
    };
    while (sqlite3_step(read) == SQLITE_ROW) {
        sqlite3_bind_int64(write, 1, sqlite3_column_int64(read, 0));
        // Result columns count from 0 and parameters from 1: column 1, the subject, goes to
        // parameter 2, and the participants to parameter 3.
        for (int column = 1; column <= 3; ++column) {
            const QByteArray folded = TextFolding::fold(text(column), flags).toUtf8();
            // The folded bytes die at the end of this pass, before the insert is stepped, so
            // SQLite has to take its own copy.
            sqlite3_bind_text(write, column + 1, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(write);
        sqlite3_reset(write);
    }
    sqlite3_exec(bench::rawStore(), "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}

// No result count is checked here. It is reported as "found" instead, where it can be compared
// with that of the stream and the bare scan for the same text.
void BM_StoreSearch(benchmark::State &state, const QString &text)
{
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<Thread> threads = g_store->fetchCache(text);
        found = threads.size();
        benchmark::DoNotOptimize(threads.data());
    }
    state.counters["found"] = double(found);
}

void BM_StoreSearchStream(benchmark::State &state, const QString &text)
{
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<Thread> threads;
        // Read straight after subscribing, so the result must arrive within the call; if several
        // arrive, the last one stays. The copy into threads is part of the timed work.
        g_store->fetchCacheObservable(text).subscribe([&threads](const std::vector<Thread> &read) { threads = read; });
        found = threads.size();
        benchmark::DoNotOptimize(threads.data());
    }
    state.counters["found"] = double(found);
}

// The yardstick for both store searches. Folding the stored text was paid for in fillSearchThreads
// and is not timed; the scan, the join back to the thread row, the sort and the decoding are.
void BM_RawSearch(benchmark::State &state, const QString &text)
{
    const auto entity = EntityRegistry::instance().entity(Thread::entityName());
    const std::string columns = bench::threadColumns("t.");
    sqlite3_stmt *statement = nullptr;
    // ?1 stands three times but is one parameter, so a single bind serves the three LIKEs. The
    // inner join drops threads without a folded row.
    sqlite3_prepare_v2(bench::rawStore(),
        ("SELECT " + columns
            + " FROM \"Thread\" t JOIN bench_folded f ON f.thread = t.rowid WHERE (f.subject LIKE ?1 OR "
              "f.participants LIKE ?1 OR f.lastQuery LIKE ?1) AND t.box != 'spam' ORDER BY t.internalDate DESC")
            .c_str(),
        -1, &statement, nullptr);
    // Folded with the same flags as the stored copy; with others, the two could spell the same
    // word differently. "%" and "_" in the text would act as wildcards, and neither searched text
    // holds one.
    const QByteArray pattern = "%"
        + TextFolding::fold(text, TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive).toUtf8() + "%";
    const int count = int(entity->attributes().size());
    std::size_t found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        std::vector<std::vector<QVariant>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(bench::decodeRow(statement, count));
        sqlite3_reset(statement);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(statement);
    state.counters["found"] = double(found);
}

} // namespace

// Sizes come first, then the stored threads, then the store, then the benchmarks. The registered
// functions read these globals when they run, so what they use must be ready before
// RunSpecifiedBenchmarks.
int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application object.
    const bench::TemporaryDataHome home;
    QCoreApplication application(argc, argv);
    // threadBytes() and boxOf() keep the sizes they see on their first call, so the four sizes are
    // set before either is used.
    g_count = bench::benchSize(10000, 500);
    g_boxSize = bench::benchSize(20000, 500);
    g_searchSize = bench::benchSize(100000, 1000);
    g_largeBoxSize = bench::benchSize(100000, 1000);
    (void)threadBytes();
    fillBox(boxOf(g_boxSize), QStringLiteral("box-"), true);
    fillSearchThreads();
    g_store = bench::localThreadStore();
    // Called once per box with the same four names; the library appends the argument, as in
    // "store_count/20000", and the report finds its figures under that full name.
    const auto registerBox = [](long size) {
        bench::medianOf(
            benchmark::RegisterBenchmark("store_local_page", BM_StoreLocalPage)->Arg(size), benchmark::kMillisecond, 3);
        bench::medianOf(
            benchmark::RegisterBenchmark("raw_local_page", BM_RawLocalPage)->Arg(size), benchmark::kMillisecond, 3);
        bench::medianOf(
            benchmark::RegisterBenchmark("store_count", BM_StoreCount)->Arg(size), benchmark::kMicrosecond, 5);
        bench::medianOf(benchmark::RegisterBenchmark("raw_count", BM_RawCount)->Arg(size), benchmark::kMicrosecond, 5);
    };
    registerBox(g_boxSize);

    // Each text is registered with three searches. The first half of the pair only builds names
    // such as "search_raw_like_subject", which the report below spells again.
    for (const auto &[name, text] :
        { std::pair { "participant", g_participant }, std::pair { "subject", g_subjectWord } }) {
        const std::string suffix = std::string("_") + name;
        bench::medianOf(benchmark::RegisterBenchmark(("search_fetch_cache" + suffix).c_str(), BM_StoreSearch, text),
            benchmark::kMillisecond, 3);
        bench::medianOf(
            benchmark::RegisterBenchmark(("search_fetch_cache_stream" + suffix).c_str(), BM_StoreSearchStream, text),
            benchmark::kMillisecond, 3);
        bench::medianOf(benchmark::RegisterBenchmark(("search_raw_like" + suffix).c_str(), BM_RawSearch, text),
            benchmark::kMillisecond, 3);
    }
    // After the searches: the large box joins the store at its first figure.
    registerBox(g_largeBoxSize);
    // Registered for the large box alone; the report asks for it at that size only.
    bench::medianOf(benchmark::RegisterBenchmark("sqlite_columns_page", BM_SqliteColumnsPage)->Arg(g_largeBoxSize),
        benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("qjson_parse", BM_QJsonDocumentParse), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("thread_from_json", BM_ThreadsFromJson), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench::Goal;
    // A misspelt or unregistered name finds no measured figure, so the names here must follow the
    // registrations above.
    const auto figure = [&](const std::string &name) { return reporter.figures[name]; };
    char json[64];
    std::snprintf(json, sizeof json, " (%.1f MB of JSON)", double(threadBytes().size()) / 1e6);
    // These are rates, where more is better, hence atLeast: parsing and reading together must keep
    // at least about a third of the parse's own speed.
    bench::reportFigure(std::to_string(g_count) + " service thread objects read as Thread values" + json,
        { figure("thread_from_json").itemsPerSecond, "threads/s" },
        { figure("qjson_parse").itemsPerSecond, "threads/s (the QJsonDocument parse alone)" }, Goal::atLeast, 0.33);
    // The suffix repeats the "/size" ending the library gave the names, for instance "/20000".
    for (long size : { g_boxSize, g_largeBoxSize }) {
        const std::string box = "a box of " + std::to_string(size) + " threads after its start";
        const std::string suffix = "/" + std::to_string(size);
        bench::reportFigure("local page of " + box, { figure("store_local_page" + suffix).realTime, "ms" },
            { figure("raw_local_page" + suffix).realTime, "ms (the bare query with row decode)" }, Goal::atMost, 3.00);
        bench::reportFigure("count of " + box, { figure("store_count" + suffix).realTime, "us" },
            { figure("raw_count" + suffix).realTime, "us (the bare COUNT)" }, Goal::atMost, 1.50);
    }
    bench::reportFigure("local page of a box of " + std::to_string(g_largeBoxSize)
            + " threads after its start, beside SQLite's reading",
        { figure("store_local_page/" + std::to_string(g_largeBoxSize)).realTime, "ms" },
        { figure("sqlite_columns_page/" + std::to_string(g_largeBoxSize)).realTime,
            "ms (the bare query, each column read with sqlite3_column_*)" },
        Goal::atMost, 3.00);
    // The threads the searches ran over: at full size 100,000 + 2 * 20,000 = 140,000, the second
    // term being the box and its neighbours. The large box is not counted, as it is filled only
    // after the searches.
    const std::string stored = std::to_string(g_searchSize + 2 * g_boxSize) + " stored threads";
    for (const char *name : { "participant", "subject" }) {
        const std::string suffix = std::string("_") + name;
        for (const char *kind : { "fetchCache", "fetchCacheObservable" }) {
            // Turns the method's name into the registered one; both methods are held against the
            // same bare scan.
            const std::string measured
                = std::string(kind) == "fetchCache" ? "search_fetch_cache" : "search_fetch_cache_stream";
            bench::reportFigure(std::string("local search by ") + name + " over " + stored + ", " + kind,
                { figure(measured + suffix).realTime, "ms" },
                { figure("search_raw_like" + suffix).realTime, "ms (a bare LIKE scan of folded text, rows decoded)" },
                Goal::atMost, 3.00);
        }
    }
    // Lets go of the global's reference while the application and the temporary home still exist;
    // left alone, it would be dropped only after main returns.
    g_store.reset();
    return 0;
}
