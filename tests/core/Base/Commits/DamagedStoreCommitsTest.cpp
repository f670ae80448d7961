// The commit queue over a store file found damaged or unusable when the
// process starts: what becomes of the changes that were waiting, and of the
// changes made afterwards. Each case writes its store file before the first
// use of the store in its process, so that the start-up checks see it.
#include "CommitTestSupport.h"

#include "support/FileContexts.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/SQLiteStore.h"
#include "Mail/Stores/MailDispatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <set>

using namespace orvanta;
using namespace orvanta::test;

namespace {

QString storePath()
{
    return CoreDataStackManager::sharedManager().storeURL().toLocalFile();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The pages of one table or index, leaves and interior alike.
std::vector<int> pagesOf(const QString &path, const QByteArray &name)
{
    std::vector<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? ORDER BY pageno", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        pages.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return pages;
}

// Spoils the b-tree header of a page (its kind and cell count).
bool spoilPage(const QString &path, int page)
{
    QByteArray bytes = readAll(path);
    const qsizetype at = qsizetype(page - 1) * 4096 + (page == 1 ? 100 : 0);
    if (page < 1 || at + 8 > bytes.size())
        return false;
    for (qsizetype i = at; i < at + 8; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    return writeAll(path, bytes);
}

enum class Pending {
    AllKept, // every waiting change is still delivered
    ReadableKept, // those the damaged file still gives are delivered, intact
    Unknown, // the store cannot be read: counting it is an error
};

struct DamageCase {
    const char *name;
    std::function<bool(const QString &path)> damage; // of a sound store file with the waiting commits
    bool movedAside; // the file is kept aside and a fresh store is made
    Pending pending;
    bool newChangesStored; // new changes reach the file (else they wait in memory)
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

const DamageCase damageCases[] = {
    { "Truncated",
        [](const QString &path) {
            // Cut short in the middle of the commits' pages.
            const std::vector<int> pages = pagesOf(path, "Commit");
            return pages.size() > 2 && writeAll(path, readAll(path).left(qsizetype(pages[pages.size() / 2]) * 4096));
        },
        true, Pending::ReadableKept, true },
    { "RecordPageFlipped",
        [](const QString &path) {
            const std::vector<int> pages = pagesOf(path, "Commit");
            return pages.size() > 2 && spoilPage(path, pages[pages.size() / 2]);
        },
        true, Pending::ReadableKept, true },
    { "IndexPageFlipped",
        [](const QString &path) {
            const std::vector<int> pages = pagesOf(path, "Commit(status,created)");
            return !pages.empty() && spoilPage(path, pages.front());
        },
        true, Pending::AllKept, true },
    { "EmptiedWithItsWal",
        [](const QString &path) {
            // Every page rewritten into a journal kept beside the file, as
            // between checkpoints; then the file itself cut to nothing.
            sqlite3 *db = nullptr;
            if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
                return false;
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            const bool rewritten
                = sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return rewritten && QFileInfo(path + "-wal").size() > 0 && QFile::resize(path, 0);
        },
        true, Pending::AllKept, true },
    { "DirectoryInItsPlace", [](const QString &path) { return QFile::remove(path) && QDir().mkpath(path); }, false,
        Pending::Unknown, false },
    // Tests run as root, whom file modes do not stop: the store refuses the
    // writes itself, as a read-only file or a full disk does.
    { "WritesRefused",
        [](const QString &path) {
            sqlite3 *db = nullptr;
            const bool opened = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
            const bool refused
                = opened && sqlite3_exec(db, refuseCommitWrites().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return refused;
        },
        false, Pending::AllKept, false },
};

class DamagedStoreCommits : public testing::TestWithParam<DamageCase> {
protected:
    void TearDown() override
    {
        if (store)
            store->dispose();
        ASSERT_TRUE(drain(Queue::Commit));
    }

    VirtualClock &clock = VirtualClock::install();
    MailDispatcher dispatcher;
    std::shared_ptr<RecordingStore> threads = std::make_shared<RecordingStore>();
    std::shared_ptr<CommitStore> store;
    std::vector<bool> writesFailing;
};

} // namespace

TEST_P(DamagedStoreCommits, WaitingChangesSurviveAsFarAsTheFileAllowsAndNewOnesAreKept)
{
    const DamageCase &c = GetParam();
    const QString path = storePath();
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";

    // 300 changes waiting, written by the library into a store of its own,
    // which then becomes the process's store file.
    std::vector<Commit> waiting;
    for (int i = 0; i < 300; ++i)
        waiting.push_back(moveCommit(QStringLiteral("t%1").arg(i), "inbox", "archive"));
    {
        const QString staging = path + ".staging";
        Cache writer(std::make_shared<FileContexts>(staging));
        ASSERT_TRUE(writer.saveBatch(waiting));
        ASSERT_TRUE(SQLiteStore::at(staging)->runClosed([&] {
            ASSERT_TRUE(QFile::rename(staging, path));
            QFile::remove(staging + "-wal");
            QFile::remove(staging + "-shm");
        }));
    }
    ASSERT_TRUE(c.damage(path));

    ExpectLog failures("orvanta.system", "Error: ");
    Cache &cache = Cache::sharedInstance();
    store = CommitStore::create(CommitStore::Dependencies {
        .dispatcher = &dispatcher,
        .cache = &cache,
        .stores = { { "threads", threads } },
        .validAccountsPredicate = {},
        .worker = {},
        .writesFailing = [this](bool failing) { writesFailing.push_back(failing); },
    });

    const QStringList aside
        = QDir(QFileInfo(path).absolutePath()).entryList({ "orvanta.sqlite.corrupt-*" }, QDir::Files, QDir::Name);
    EXPECT_EQ(!aside.isEmpty(), c.movedAside) << aside.join(", ").toStdString();

    // What is still waiting: whole commits of those made, never anything else.
    const std::variant<qint64, StoreError> remaining = store->remainingCount();
    std::vector<Commit> ready
        = cache.fetchAll<Commit>(Query { .entity = Commit::entityName(), .sort = QuerySort::ascending("created") });
    std::set<QString> made;
    for (const Commit &commit : waiting)
        made.insert(commit.id);
    for (const Commit &commit : ready) {
        EXPECT_TRUE(made.count(commit.id)) << commit.id.toStdString();
        const auto original
            = std::find_if(waiting.begin(), waiting.end(), [&commit](const Commit &w) { return w.id == commit.id; });
        if (original != waiting.end()) {
            EXPECT_EQ(commit, *original);
        }
    }
    switch (c.pending) {
    case Pending::AllKept:
        EXPECT_EQ(ready.size(), waiting.size());
        EXPECT_EQ(std::get<qint64>(remaining), qint64(waiting.size()));
        break;
    case Pending::ReadableKept:
        EXPECT_LT(ready.size(), waiting.size());
        EXPECT_GT(ready.size(), 0u);
        EXPECT_EQ(std::get<qint64>(remaining), qint64(ready.size()));
        break;
    case Pending::Unknown:
        EXPECT_TRUE(std::holds_alternative<StoreError>(remaining));
        break;
    }

    // A change made now is applied, offered for delivery, and kept.
    const Commit now = threadCommit("new", "thread-read", QJsonObject { { "read", true } });
    dispatcher.emit(MailAction::newCommit(now));
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(threads->executed().size(), 1u);
    const std::vector<Commit> offered = store->fetchUnresolvedCommits(now.resourceId);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front(), now);
    EXPECT_EQ(cache.fetchSingle<Commit>(now.singleQuery()).has_value(), c.newChangesStored);
    if (!c.newChangesStored) {
        ASSERT_TRUE(waitFor([&] { return !writesFailing.empty(); }));
        EXPECT_EQ(writesFailing, std::vector<bool> { true });
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreCommits, testing::ValuesIn(damageCases),
    [](const auto &info) { return std::string(info.param.name); });
