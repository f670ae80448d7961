// A store file damaged between two runs while 300 changes wait in it: the
// process that starts on it says what became of them, sends every change it
// still has once, and every change made afterwards too. Each case runs in a
// process of its own (ISOLATE), which has not opened its store before.
#include "CommitTestSupport.h"

#include "support/FileContexts.h"
#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceDouble.h"
#include "support/Settle.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/SQLiteStore.h"
#include "Base/Store/StoreLoss.h"
#include "Configuration/CoreManager.h"
#include "Mail/Stores/MailDispatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>

using namespace orvanta;
using namespace orvanta::test;

namespace {

constexpr int waitingCount = 300;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool runSql(sqlite3 *db, const QByteArray &sql)
{
    char *message = nullptr;
    const bool done = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!done)
        ADD_FAILURE() << (message ? message : "") << " in " << sql.constData();
    sqlite3_free(message);
    return done;
}

// Moves the waiting commits out of the file into its journal, in 30
// transactions of 10, as between checkpoints: a journal cut short or damaged
// then rolls the later ones back, without an error.
bool intoTheJournal(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool done = runSql(db,
        "PRAGMA wal_autocheckpoint=0; CREATE TEMP TABLE kept AS SELECT * FROM \"Commit\"; DELETE FROM \"Commit\";"
        "PRAGMA wal_checkpoint(TRUNCATE);");
    for (int first = 0; done && first < waitingCount; first += 10) {
        done = runSql(db,
            "INSERT INTO \"Commit\" SELECT * FROM temp.kept ORDER BY created, id LIMIT 10 OFFSET "
                + QByteArray::number(first));
    }
    sqlite3_close(db);
    return done && QFileInfo(path + "-wal").size() > 0;
}

// The pages of the commits' table and its indexes, leaves and interior alike:
// past the second page, and the same whatever other tables the store has.
std::vector<int> commitPages(const QString &path)
{
    std::vector<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT pageno FROM dbstat WHERE name IN (SELECT name FROM sqlite_master WHERE tbl_name = 'Commit') ORDER BY "
        "pageno",
        -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        pages.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return pages;
}

// Sixteen bytes of those pages, each xor-ed with a byte that is not 0.
std::function<bool(const QString &)> flipBytes(unsigned seed)
{
    return [seed](const QString &path) {
        const std::vector<int> pages = commitPages(path);
        QByteArray bytes = fileBytes(path);
        if (pages.empty() || pages.front() <= 2)
            return false;
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> page(0, pages.size() - 1);
        std::uniform_int_distribution<qsizetype> within(0, 4095);
        std::uniform_int_distribution<int> mask(1, 255);
        for (int i = 0; i < 16; ++i) {
            const qsizetype at = qsizetype(pages[page(random)] - 1) * 4096 + within(random);
            if (at >= bytes.size())
                return false;
            bytes[at] = char(bytes[at] ^ mask(random));
        }
        return writeBytes(path, bytes);
    };
}

// The schema entry of a table other than the commits' spoiled: no statement
// can be prepared on the file any more.
bool spoilAnotherTablesSchema(const QString &path)
{
    QByteArray bytes = fileBytes(path);
    for (qsizetype at = bytes.indexOf("CREATE TABLE \""); at >= 0; at = bytes.indexOf("CREATE TABLE \"", at + 1)) {
        if (bytes.mid(at + 14, 7) != "Commit\"") {
            bytes[at + 7] = '#';
            return writeBytes(path, bytes);
        }
    }
    return false;
}

bool truncatedJournal(const QString &path)
{
    return QFile::resize(path + "-wal", QFileInfo(path + "-wal").size() / 2);
}

bool damagedJournal(const QString &path)
{
    QByteArray journal = fileBytes(path + "-wal");
    for (qsizetype i = journal.size() / 2; i < journal.size() / 2 + 64; ++i)
        journal[i] = char(journal[i] ^ 0x5a);
    return writeBytes(path + "-wal", journal);
}

bool garbage(const QString &path)
{
    std::mt19937 random(7);
    QByteArray bytes(64 * 1024, '\0');
    for (char &byte : bytes)
        byte = char(random());
    return writeBytes(path, bytes);
}

// Sets or clears the immutable flag, which stops root too; the tests run as
// root, whom file modes do not stop.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Makes a file or folder refuse writes, by its mode for others than root and
// by the immutable flag for root.
bool refuseWrites(const QString &path)
{
    if (::geteuid() != 0)
        return ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0555 : 0444) == 0;
    return setImmutable(path, true);
}

void allowWrites(const QString &path)
{
    if (::geteuid() != 0)
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
    else
        setImmutable(path, false);
}

// The ready commits of a store file, read without writing anything beside it.
qint64 readyIn(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 count = -1;
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Commit\" WHERE status = 'ready'", -1, &statement, nullptr);
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// What the process says of the changes that waited.
enum class Told {
    nothing, // the file is sound: every waiting change is sent
    lost, // a store loss with its counts: the changes sent and those lost make 300
    notWritable, // the session keeps its changes apart; the file keeps its own
    writesFailing, // no store at all: changes wait in memory, and the notice says so
};

struct DeliveryCase {
    const char *name;
    bool rowsInJournal; // the waiting commits live in the journal, not yet in the file
    std::function<bool(const QString &path)> damage;
    Told told;
    std::optional<StoreLoss::Kind> kind; // of the one loss told
    bool errorsLogged;
};

void PrintTo(const DeliveryCase &c, std::ostream *os)
{
    *os << c.name;
}

const DeliveryCase deliveryCases[] = {
    { "Sound", false, [](const QString &) { return true; }, Told::nothing, std::nullopt, false },
    // Flips in the commits' pages that the checks find: an index out of step
    // with its rows, text that is no longer UTF-8, a body that no longer
    // decodes. Flips that leave a body or an address that still decodes, to
    // other values, are past what the store can tell, and are not here.
    { "BytesFlippedSeed2", false, flipBytes(2), Told::lost, StoreLoss::Kind::movedAside, true },
    { "BytesFlippedSeed6", false, flipBytes(6), Told::lost, StoreLoss::Kind::movedAside, true },
    { "BytesFlippedSeed11", false, flipBytes(11), Told::lost, StoreLoss::Kind::movedAside, true },
    { "BytesFlippedSeed12", false, flipBytes(12), Told::lost, StoreLoss::Kind::movedAside, true },
    { "BytesFlippedSeed20", false, flipBytes(20), Told::lost, StoreLoss::Kind::movedAside, true },
    { "AnotherTablesSchemaSpoiled", false, spoilAnotherTablesSchema, Told::lost, StoreLoss::Kind::movedAside, true },
    { "TruncatedJournal", true, truncatedJournal, Told::lost, StoreLoss::Kind::rowsMissing, true },
    { "DamagedJournal", true, damagedJournal, Told::lost, StoreLoss::Kind::rowsMissing, true },
    { "FileDeletedJournalKept", true, [](const QString &path) { return QFile::remove(path); }, Told::lost,
        StoreLoss::Kind::movedAside, true },
    { "Garbage", false, garbage, Told::lost, StoreLoss::Kind::movedAside, true },
    { "DirectoryInItsPlace", false, [](const QString &path) { return QFile::remove(path) && QDir().mkpath(path); },
        Told::writesFailing, std::nullopt, true },
    { "DanglingLinkInItsPlace", false,
        [](const QString &path) {
            return QFile::remove(path)
                && ::symlink(QFile::encodeName(path + ".gone/nowhere").constData(), QFile::encodeName(path).constData())
                == 0;
        },
        Told::lost, StoreLoss::Kind::movedAside, true },
    // The file, or its folder, refuses writes (refusedPath below).
    { "ReadOnlyFile", false, [](const QString &) { return true; }, Told::notWritable, StoreLoss::Kind::notWritable,
        true },
    { "ReadOnlyFolder", false, [](const QString &) { return true; }, Told::notWritable, StoreLoss::Kind::notWritable,
        true },
};

class DamagedStoreDelivery : public testing::TestWithParam<DeliveryCase> {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        service.allow("POST", "/service/v2/batch").handle([this](const HttpRequest &request) {
            const QJsonArray requests = request.json.toObject().value("requests").toArray();
            QJsonArray answer;
            std::lock_guard lock(mutex);
            for (const QJsonValue &element : requests) {
                const QJsonObject sent = element.toObject();
                delivered[sent.value("url").toString()].push_back(
                    QJsonDocument::fromJson(QByteArray::fromBase64(sent.value("body").toString().toLatin1())).object());
                answer.append(QJsonObject { { "code", 200 }, { "body", QJsonObject {} } });
            }
            return HttpReply::json(200, answer);
        });
    }

    void TearDown() override
    {
        for (const QString &path : writesRefused)
            allowWrites(path);
        if (sync)
            sync->dispose();
        if (store)
            store->dispose();
        ASSERT_TRUE(drain(Queue::Commit));
    }

    bool running()
    {
        bool value = false;
        Queue(Queue::Commit).queue().sync([&] { value = sync->isRunning(); });
        return value;
    }

    // Lets the worker's passes run, one batch each, until it rests.
    void deliverUntilIdle()
    {
        ASSERT_TRUE(
            settle(clock, [&] { return !running(); }, durationFromSeconds(CommitSync::passDelay), { Queue::Commit }))
            << "the worker never rests";
    }

    VirtualClock &clock = VirtualClock::install();
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    ServiceDouble service;
    MailDispatcher dispatcher;
    std::shared_ptr<RecordingStore> threads = std::make_shared<RecordingStore>();
    std::shared_ptr<ForwardingAPI> api = std::make_shared<ForwardingAPI>();
    std::shared_ptr<CommitStore> store;
    std::shared_ptr<CommitSync> sync;
    std::vector<bool> writesFailing;
    std::vector<QString> writesRefused;
    std::mutex mutex;
    std::map<QString, std::vector<QJsonObject>> delivered; // by url, under mutex
};

} // namespace

TEST_P(DamagedStoreDelivery, EveryLaterChangeReachesTheServiceAndTheKeptOnesOnce)
{
    const DeliveryCase &c = GetParam();
    // The store's own place, found without the shared manager, which decides
    // at its first call whether the store can be written.
    const QString path = CoreDataStackManager().storeURL().toLocalFile();
    ASSERT_FALSE(QFileInfo::exists(path)) << "needs a process that has not opened the store (ISOLATE)";

    // 300 changes waiting, written by the library into a store of its own,
    // with the count it records beside it; that store becomes the process's.
    std::vector<Commit> waiting;
    for (int i = 0; i < waitingCount; ++i) {
        Commit commit = moveCommit(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), "inbox", "archive");
        commit.id = QStringLiteral("waiting-%1").arg(i, 3, 10, QLatin1Char('0'));
        waiting.push_back(commit);
    }
    {
        const QString staging = path + ".staging";
        Cache writer(std::make_shared<FileContexts>(staging));
        ASSERT_TRUE(writer.saveBatch(waiting));
        ASSERT_FALSE(SQLiteStore::at(staging)->recordUndelivered().has_value());
        ASSERT_TRUE(SQLiteStore::at(staging)->runClosed([&] {
            ASSERT_TRUE(QFile::rename(staging, path));
            ASSERT_TRUE(
                QFile::rename(SQLiteStore::undeliveredRecordPath(staging), SQLiteStore::undeliveredRecordPath(path)));
            QFile::remove(staging + "-wal");
            QFile::remove(staging + "-shm");
        }));
    }
    ASSERT_EQ(SQLiteStore::recordedUndelivered(path), waitingCount);
    if (c.rowsInJournal) {
        ASSERT_TRUE(intoTheJournal(path));
    }
    ASSERT_TRUE(c.damage(path));
    if (c.told == Told::notWritable) {
        const QString refused = QString(c.name) == "ReadOnlyFolder" ? QFileInfo(path).absolutePath() : path;
        writesRefused.push_back(refused);
        if (!refuseWrites(refused))
            GTEST_SKIP() << "this file system cannot make " << refused.toStdString() << " refuse writes to root";
    }

    // The process starts: its configuration, then the commit queue and its
    // worker over the shared store.
    std::optional<ExpectLog> errors;
    if (c.errorsLogged)
        errors.emplace("orvanta.system", "rror");
    auto configuration = std::make_shared<TestCoreConfiguration>();
    configuration->userDefaults()->setValue(CoreManager::buildVersionKey(), CoreManager::schemaGeneration);
    CoreManager::configure(configuration);
    Cache &cache = Cache::sharedInstance();
    auto slot = std::make_shared<std::weak_ptr<CommitSync>>();
    store = CommitStore::create(CommitStore::Dependencies {
        .dispatcher = &dispatcher,
        .cache = &cache,
        .stores = { { "threads", threads } },
        .validAccountsPredicate = {},
        .worker = [slot] { return slot->lock(); },
        .writesFailing = [this](bool failing) { writesFailing.push_back(failing); },
    });
    sync = CommitSync::create(
        CommitSync::Dependencies { .store = store, .api = api, .hasSignedInUser = [] { return true; } });
    *slot = sync;
    sync->start();
    ASSERT_NO_FATAL_FAILURE(deliverUntilIdle());

    // Two changes made now.
    const std::vector<Commit> later { threadCommit("later-1", "thread-read", QJsonObject { { "read", true } }),
        threadCommit("later-2", "thread-read", QJsonObject { { "read", false } }) };
    for (const Commit &commit : later)
        dispatcher.emit(MailAction::newCommit(commit));
    ASSERT_TRUE(drain(Queue::Commit));
    ASSERT_TRUE(waitFor([&] { return running(); }));
    ASSERT_NO_FATAL_FAILURE(deliverUntilIdle());

    std::lock_guard lock(mutex);
    // Every change reached the service once, as it was made.
    for (const Commit &commit : later) {
        const auto found = delivered.find("/" + commit.url);
        ASSERT_NE(found, delivered.end()) << commit.url.toStdString();
        ASSERT_EQ(found->second.size(), 1u) << commit.url.toStdString();
        EXPECT_EQ(found->second.front(), *commit.params);
    }
    qint64 sent = 0;
    for (const Commit &commit : waiting) {
        const auto found = delivered.find("/" + commit.url);
        if (found == delivered.end())
            continue;
        ++sent;
        ASSERT_EQ(found->second.size(), 1u) << commit.url.toStdString() << " went more than once";
        EXPECT_EQ(found->second.front(), *commit.params) << commit.url.toStdString();
    }
    EXPECT_EQ(delivered.size(), std::size_t(sent) + later.size()) << "something else was sent";

    // What the process said of the changes that waited.
    const std::vector<StoreLoss> losses = configuration->storeLosses();
    switch (c.told) {
    case Told::nothing:
        EXPECT_TRUE(losses.empty());
        EXPECT_EQ(sent, waitingCount);
        break;
    case Told::lost: {
        // The loss the case makes, and any change found unreadable after.
        ASSERT_FALSE(losses.empty());
        EXPECT_EQ(losses.front().kind, *c.kind);
        EXPECT_EQ(losses.front().path, *c.kind == StoreLoss::Kind::unreadable ? QString() : path);
        qint64 lost = 0;
        for (const StoreLoss &loss : losses) {
            EXPECT_TRUE(loss == losses.front() || loss.kind == StoreLoss::Kind::unreadable);
            // Counted against the last record (the start's, or that of the
            // last delivery before the damage showed).
            ASSERT_TRUE(loss.lost().has_value());
            lost += *loss.lost();
        }
        // Those not told lost were sent.
        EXPECT_EQ(sent + lost, waitingCount);
        break;
    }
    case Told::notWritable:
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses.front().kind, StoreLoss::Kind::notWritable);
        EXPECT_EQ(losses.front().path, writesRefused.front());
        // They stay in the file for a session that can write it.
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(SQLiteStore::recordedUndelivered(path), waitingCount);
        EXPECT_EQ(readyIn(path), waitingCount);
        break;
    case Told::writesFailing:
        EXPECT_TRUE(losses.empty());
        EXPECT_EQ(sent, 0);
        ASSERT_TRUE(waitFor([&] { return !writesFailing.empty(); }));
        EXPECT_EQ(writesFailing.front(), true);
        break;
    }
    if (errors) {
        EXPECT_GT(errors->matched(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreDelivery, testing::ValuesIn(deliveryCases),
    [](const auto &info) { return std::string(info.param.name); });
