// The store on disk: the data folder, the WAL file set, damaged files moved
// aside, additive migration and the entity registry. Tests that need the
// store unopened rely on CTest running each test case in a fresh process.
#include "StoreTestSupport.h"

#include "support/LogCapture.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <optional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Read from the environment on each call, so inside the scope of a DataHomeOverride this gives the
// overridden folder. Paths that must lie under the ordinary home are built before the override is
// made.
QString dataHome()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME"));
}

// Replaces whatever the file held, since WriteOnly truncates. The folder must already exist; a
// failed open or a short write gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty array as an empty one. The damage tests use
// this to skip comparing a journal that was not there.
QByteArray storeFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the data home elsewhere for one scope; the shared manager keeps
// the folder it computed first.
class DataHomeOverride {
public:
    // The old value is taken in the initialiser list, before the body overwrites it. The variable
    // belongs to the whole process, so a manager meant to see the new home has to compute its
    // folder while this object lives.
    explicit DataHomeOverride(const QString &path)
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    }
    ~DataHomeOverride() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

// Two managers are at work: a local one that computes its folder under the override, and the
// shared one, first used in this test after the override has ended, which therefore settles in the
// ordinary data home.
TEST(DataFolder, IsCreatedWithItsParentsAndHoldsAWalStore)
{
    // None of the three levels exists, so the manager has four folders to make, counting its own
    // Orvanta below them.
    const QString deep = dataHome() + "/not/yet/there";
    {
        // Declared before the manager, so it is also destroyed after it and the variable stays set
        // for the manager's whole life.
        DataHomeOverride home(deep);
        CoreDataStackManager manager;
        EXPECT_EQ(manager.applicationSupportDirectory(), deep + "/Orvanta");
        EXPECT_TRUE(QFileInfo(deep + "/Orvanta").isDir());
        EXPECT_EQ(manager.storeURL().toLocalFile(), deep + "/Orvanta/orvanta.sqlite");
    }

    // The first save is what opens the store and creates its files, so every check on the disk has
    // to come after it.
    ASSERT_TRUE(Cache::sharedInstance().save(Note::make("first")));
    const QString path = storePath();
    EXPECT_EQ(path, dataHome() + "/Orvanta/orvanta.sqlite");
    EXPECT_TRUE(QFileInfo::exists(path));
    // SQLite normally deletes the -wal and -shm files when the last connection closes, so finding
    // both also shows that the store keeps its handle open after a save.
    EXPECT_TRUE(QFileInfo::exists(path + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(path + "-shm"));
    // WAL mode is recorded in the database file itself, which is why a second, unrelated
    // connection reports it too. The same connection then proves that the note was committed and
    // is visible outside the store.
    RawDatabase raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM Note WHERE id = 'first'").toLongLong(), 1);
}

// The process stops with a message naming the folder and what to do, and an
// ordinary exit status rather than an abort with a core dump.
TEST(DataFolderDeathTest, AFileInItsPlaceStopsTheProgramWithAClearMessage)
{
    // The block runs in a child process, so the exit and the changed variable do not reach this
    // one. The files it writes do stay on disk, hence a subfolder of its own that leaves the real
    // Orvanta folder alone. The pattern is matched against the child's error output.
    EXPECT_EXIT(
        {
            const QString home = dataHome() + "/occupied";
            QDir().mkpath(home);
            writeFile(home + "/Orvanta", "not a folder");
            DataHomeOverride override(home);
            CoreDataStackManager().applicationSupportDirectory();
        },
        ::testing::ExitedWithCode(1), "Found a file in its place: .*/occupied/Orvanta .*Move or remove that file");
}

// A path that runs through an ordinary file fails with "Not a directory" whatever the user's
// rights are, so the outcome is the same for root, which a folder without write permission would
// not guarantee.
TEST(DataFolderDeathTest, AFolderThatCannotBeMadeStopsTheProgramWithAClearMessage)
{
    EXPECT_EXIT(
        {
            writeFile(dataHome() + "/blocker", "a file where a folder is needed");
            DataHomeOverride override(dataHome() + "/blocker/data");
            CoreDataStackManager().applicationSupportDirectory();
        },
        ::testing::ExitedWithCode(1),
        "Could not create application documents directory at .*/blocker/data/Orvanta .*Not a directory.*can be "
        "created and written to");
}

// The failure must not stick: the same Cache object that fails while the path is blocked has to
// work once the obstacle is gone, without a restart.
TEST(StoreFile, AStoreThatCannotBeOpenedFailsEveryCallUntilItCan)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    // An existing file means that something in this process or before it has used the store, and
    // then the blocked first open could not be staged.
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";
    // SQLite cannot open a directory as a database, so each attempt to open fails. mkpath also
    // makes missing parents.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file belongs
    Cache &cache = Cache::sharedInstance();
    const Note note = Note::make("n");
    const Query query { .entity = Note::entityName() };

    {
        // One line is expected for each failing call: fetchSingle, fetchAll, count, save, delete_
        // and the two batches make 7. A count above that would mean a call logs twice or retries,
        // one below it that a call failed silently.
        ExpectLog expected("orvanta.system", "\nCould not create Private Queue Context");
        EXPECT_FALSE(cache.fetchSingle<Note>(query).has_value());
        EXPECT_TRUE(cache.fetchAll<Note>(query).empty());
        EXPECT_EQ(cache.count(query), 0);
        EXPECT_FALSE(cache.save(note));
        EXPECT_FALSE(cache.delete_(query));
        // The batch calls are not checked for a result here; their failure shows up only in the
        // number of matched log lines.
        cache.saveBatch(std::vector<Note> { note });
        cache.deleteBatch(std::vector<Note> { note });
        EXPECT_EQ(expected.matched(), 7);
    }
    {
        // Empty batches open no context at all, so they have nothing to log.
        LogCapture capture;
        cache.saveBatch(std::vector<Note> {});
        cache.deleteBatch(std::vector<Note> {});
        EXPECT_TRUE(capture.records().empty());
    }

    // The path must be free again before the save, which then creates a real store file there. The
    // count of 1 also shows that none of the failed saves was queued and written later.
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(cache.save(note));
    EXPECT_EQ(cache.count(query), 1);
}

struct LifecycleDamageCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and made
    // of letters, digits or underscores.
    const char *name;
    // Writes the damaged store at the path.
    std::function<bool(const QString &)> damage;
    // Text that must appear in the log. It tells the kinds of damage apart, so a case cannot pass
    // because some other fault was found.
    const char *reason;
};

// GoogleTest finds this by the type of its argument. Without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const LifecycleDamageCase &c, std::ostream *os)
{
    *os << c.name;
}

// The handle is closed before the bytes are read, so the file is complete and no connection can
// write over the change afterwards. The change works on a copy in memory and the whole file is
// then written back, giving damage at exact offsets in an otherwise genuine store.
bool writeRealStoreThen(const QString &path, const std::function<void(QByteArray &)> &change)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool made
        = sqlite3_exec(db, "CREATE TABLE old (x TEXT); INSERT INTO old VALUES ('precious');", nullptr, nullptr, nullptr)
        == SQLITE_OK;
    sqlite3_close(db);
    QByteArray bytes = storeFileBytes(path);
    change(bytes);
    return made && writeFile(path, bytes);
}

// A real store whose rows live only in its journal, then the file itself cut
// to nothing (a crash of the file system, a tool that "emptied" it): SQLite
// would drop such a journal at the next open.
bool emptiedWithRowsInItsWal(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // Closing the last connection would normally copy the log into the file and delete the log.
    // This switch prevents that, so the -wal file survives the close with the rows in it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The mode is switched before the table is made, so the table and its row go to the log.
    // Turning off the automatic checkpoint keeps a commit from folding them into the main file.
    const bool made = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                          "CREATE TABLE old (x TEXT); INSERT INTO old VALUES ('precious');",
                          nullptr, nullptr, nullptr)
        == SQLITE_OK;
    sqlite3_close(db);
    // The log is checked to hold something before the file is cut; otherwise the case would be a
    // plain empty store, which is not damage.
    return made && QFileInfo(path + "-wal").size() > 0 && QFile::resize(path, 0);
}

// The same with a rollback journal: one taken while a transaction had
// written it, as a crash leaves it.
bool emptiedWithItsRollbackJournal(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // With a cache of one page the open transaction has to spill changed pages to the file, and
    // SQLite writes the journal out before it does so. The 50 rows of 1000 hex characters come to
    // 50,000 characters, far more than one page. No COMMIT follows, so the journal is still there
    // to be copied.
    bool made = sqlite3_exec(db,
                    "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1;"
                    "CREATE TABLE old (x TEXT); INSERT INTO old VALUES ('precious');"
                    "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                    " INSERT INTO old SELECT hex(randomblob(500)) FROM n;",
                    nullptr, nullptr, nullptr)
        == SQLITE_OK;
    // The journal of the open transaction, kept before it ends.
    const QByteArray journal = storeFileBytes(path + "-journal");
    // Rolling back deletes the journal in DELETE mode. That is why its bytes were read beforehand
    // and are put back only after the connection has closed.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    made = made && !journal.isEmpty() && writeFile(path + "-journal", journal);
    return made && QFile::resize(path, 0);
}

class DamagedStoreTest : public ::testing::TestWithParam<LifecycleDamageCase> { };

// One save has to do everything: notice the damage, move the files aside, create a new store and
// write the note. The moved files are then compared byte for byte with what the case wrote.
TEST_P(DamagedStoreTest, IsMovedAsideKeptAndReplacedByAFreshStore)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";
    ASSERT_TRUE(GetParam().damage(path));
    // Taken before the first use of the store, because that use moves the files away. An empty
    // array stands for a companion the case did not make.
    const QByteArray damaged = storeFileBytes(path);
    const QByteArray damagedWal = storeFileBytes(path + "-wal");
    const QByteArray damagedJournal = storeFileBytes(path + "-journal");

    {
        LogCapture capture;
        ExpectLog expected("orvanta.system", path + " could not be read (");
        EXPECT_TRUE(Cache::sharedInstance().save(Note::make("after")));
        EXPECT_TRUE(capture.contains(QString::fromUtf8(GetParam().reason), "orvanta.system"));
        EXPECT_TRUE(capture.contains("a new, empty store was created", "orvanta.system"));
    }
    // Exactly one id: the save that met the damage was not lost, and nothing else came into the
    // new store.
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "after" }));

    // The pattern also matches the companions moved along with the store. Sorted by name, the
    // store comes first, because its name is the beginning of theirs; with -wal added, for
    // instance, the name is longer and sorts later. So front() is the database file.
    const QStringList aside
        = QDir(QFileInfo(path).absolutePath()).entryList({ "orvanta.sqlite.corrupt-*" }, QDir::Files, QDir::Name);
    ASSERT_FALSE(aside.isEmpty());
    const QString kept = QFileInfo(path).absolutePath() + "/" + aside.front();
    EXPECT_EQ(storeFileBytes(kept), damaged);
    if (!damagedWal.isEmpty()) {
        EXPECT_EQ(storeFileBytes(kept + "-wal"), damagedWal);
    }
    if (!damagedJournal.isEmpty()) {
        EXPECT_EQ(storeFileBytes(kept + "-journal"), damagedJournal);
        EXPECT_FALSE(QFileInfo::exists(path + "-journal")); // never replayed into the fresh store
    }
}

// The cases differ in how far a reader gets. Without a valid header the file is no database at
// all. With a good header but a first page of kind 1, which is not a b-tree page kind, the schema
// is malformed. A file of zero bytes raises no error in SQLite itself, so there the journal beside
// it is the only sign of loss.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreTest,
    ::testing::Values(LifecycleDamageCase { "NotADatabase",
                          [](const QString &path) {
                              // 32 bytes repeated 40 times make 1280, well past the 100-byte
                              // header, so the content is rejected rather than the length. The
                              // stray log has to be moved aside with the file, or it would lie
                              // beside the new store.
                              return writeFile(path, QByteArray("these are notes, not a database\n").repeated(40))
                                  && writeFile(path + "-wal", "stray companion");
                          },
                          "file is not a database" },
        LifecycleDamageCase { "OverwrittenHeader",
            [](const QString &path) {
                // The replacement is 16 characters long, exactly the length of SQLite's
                // identifying string, so everything after it keeps its offset and only the
                // identification is lost.
                return writeRealStoreThen(path, [](QByteArray &bytes) { bytes.replace(0, 16, "GARBAGE GARBAGE!"); });
            },
            "file is not a database" },
        LifecycleDamageCase { "DamagedSchemaPage",
            [](const QString &path) {
                // The first page's b-tree header follows the 100-byte file header.
                return writeRealStoreThen(path, [](QByteArray &bytes) { bytes[100] = char(0x01); });
            },
            "malformed" },
        LifecycleDamageCase { "EmptiedWithItsWal", emptiedWithRowsInItsWal, "is empty but its journal" },
        LifecycleDamageCase {
            "EmptiedWithItsRollbackJournal", emptiedWithItsRollbackJournal, "is empty but its journal" }),
    [](const auto &info) { return std::string(info.param.name); });

// A WAL store of some pages, its log folded in, then change on its bytes.
bool writeWalStoreThen(const QString &path, const std::function<bool(QByteArray &, int pageOfRows)> &change)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // Each row holds 9 + 800 characters, so 60 rows come to 48,540 and the table spreads over
    // several pages. That leaves leaves to damage which are apart from the schema page.
    bool made = sqlite3_exec(db,
                    "PRAGMA journal_mode=WAL; CREATE TABLE old (x TEXT);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                    " INSERT INTO old SELECT 'precious ' || hex(randomblob(400)) FROM n;",
                    nullptr, nullptr, nullptr)
        == SQLITE_OK;
    // A leaf of the rows, past the schema page: the schema still reads.
    int page = 0;
    sqlite3_stmt *statement = nullptr;
    // dbstat lists the pages of each table but exists only in SQLite builds that include it. If
    // the query fails, page stays 0 and the helper returns false, so the test stops at its setup.
    if (made
        && sqlite3_prepare_v2(
               db, "SELECT max(pageno) FROM dbstat WHERE name = 'old' AND pagetype = 'leaf'", -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        page = sqlite3_column_int(statement, 0);
    // Must come before the close: sqlite3_close refuses while a statement is open, and the log
    // would then not be folded in. A null statement is accepted.
    sqlite3_finalize(statement);
    sqlite3_close(db); // the last handle folds the log into the file
    QByteArray bytes = storeFileBytes(path);
    // A leftover -wal would mean that the bytes just read lack rows, and its pages could hide the
    // change at the next open. The change itself may also refuse by returning false, and then
    // nothing is written.
    made = made && page > 1 && !QFileInfo::exists(path + "-wal") && change(bytes, page);
    return made && writeFile(path, bytes);
}

struct CheckAheadCase {
    const char *name;
    // Writes the store at the given path; false means that the case could not be set up.
    std::function<bool(const QString &)> write;
    const char *reason; // of the damage found; none for a sound file
};

void PrintTo(const CheckAheadCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckAheadTest : public ::testing::TestWithParam<CheckAheadCase> { };

// The check run ahead, beside a program's start: the first use acts on its
// verdict as on its own check, before anything reads or writes the file.
TEST_P(CheckAheadTest, TheFirstUseActsOnTheVerdictBeforeTouchingTheFile)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";
    ASSERT_TRUE(GetParam().write(path));
    const QByteArray written = storeFileBytes(path);
    // A case without a reason is the sound one, and this flag picks the branch for every later
    // check.
    const bool damaged = GetParam().reason != nullptr;

    {
        LogCapture capture;
        // Held in an optional so that the expectation exists only for damaged files. The sound
        // case checks for the opposite, that no such message was logged.
        std::optional<ExpectLog> expected;
        if (damaged)
            expected.emplace("orvanta.system", path + " could not be read (");
        // Has to come before the save. Once the save has opened the store there is no first use
        // left to act on the verdict.
        CoreDataStackManager::sharedManager().checkStoreAhead();
        EXPECT_TRUE(Cache::sharedInstance().save(Note::make("after")));
        if (damaged) {
            EXPECT_TRUE(capture.contains(QString::fromUtf8(GetParam().reason), "orvanta.system"));
            EXPECT_TRUE(capture.contains("a new, empty store was created", "orvanta.system"));
        } else {
            EXPECT_FALSE(capture.contains("could not be read", "orvanta.system"));
        }
    }
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "after" }));

    const QStringList aside
        = QDir(QFileInfo(path).absolutePath()).entryList({ "orvanta.sqlite.corrupt-*" }, QDir::Files, QDir::Name);
    if (!damaged) {
        EXPECT_TRUE(aside.isEmpty()) << aside.join(", ").toStdString();
        // The rows the file held are still read through the store's own handle.
        sqlite3 *db = nullptr;
        // A second connection, opened beside the store's own. The table old is not an entity
        // registered by these tests, so this also shows that opening the store leaves tables it
        // does not know in place.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM old WHERE x LIKE 'precious %'", -1, &statement, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        // The same 60 that writeWalStoreThen inserts, so no row was lost between the check ahead
        // and the save.
        EXPECT_EQ(sqlite3_column_int(statement, 0), 60);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return;
    }
    ASSERT_FALSE(aside.isEmpty());
    // Kept as found: neither the check ahead nor the first use wrote to it.
    EXPECT_EQ(storeFileBytes(QFileInfo(path).absolutePath() + "/" + aside.front()), written);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, CheckAheadTest,
    ::testing::Values(
        CheckAheadCase { "Sound",
            [](const QString &path) { return writeWalStoreThen(path, [](QByteArray &, int) { return true; }); },
            nullptr },
        CheckAheadCase { "RecordPageSpoiled",
            [](const QString &path) {
                // The leaf's b-tree header (its kind and cell count): only the
                // check of the pages reads that far.
                return writeWalStoreThen(path, [](QByteArray &bytes, int page) {
                    // Pages are numbered from 1 and SQLite's default page size is 4096 bytes, so
                    // page 5, for example, starts at 4 * 4096 = 16384.
                    const qsizetype at = qsizetype(page - 1) * 4096;
                    // If the computed page does not lie inside the file, the case fails in its
                    // setup instead of indexing past the end of the array.
                    if (at + 8 > bytes.size())
                        return false;
                    // XOR with a nonzero value changes each byte whatever it was, which a fixed
                    // value could not promise. The kind byte of a table leaf, 0x0d, becomes 0x57,
                    // which is no page kind.
                    for (qsizetype i = at; i < at + 8; ++i)
                        bytes[i] = char(bytes[i] ^ 0x5a);
                    return true;
                });
            },
            "the store's check found damage" },
        CheckAheadCase { "NotADatabase",
            [](const QString &path) {
                // Here there is no stray log beside the file, so the verdict rests on the content
                // alone.
                return writeFile(path, QByteArray("these are notes, not a database\n").repeated(40));
            },
            "file is not a database" }),
    [](const auto &info) { return std::string(info.param.name); });

// SQLite treats a file of zero bytes as a new database. What separates this from the emptied cases
// is that no journal lies beside it, so nothing can have been lost and nothing may be moved aside.
TEST(StoreFile, AnEmptyFileIsAnEmptyStoreNotADamagedOne)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";
    ASSERT_TRUE(writeFile(path, QByteArray()));
    EXPECT_TRUE(Cache::sharedInstance().save(Note::make("n")));
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({ "*.corrupt-*" }).isEmpty());
}

// Migration only adds. The old table lacks most of Note's attributes and has one column, retired,
// that Note does not know; the first is to be completed and the second left alone with its data.
TEST(Migration, AnOlderStoreGainsMissingColumnsAndIndexesAndKeepsEverything)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    if (QFileInfo::exists(path))
        GTEST_SKIP() << "needs a process that has not opened the store";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                      "CREATE TABLE Note (id TEXT, title TEXT, retired TEXT);"
                      "INSERT INTO Note VALUES ('old', 'from an older build', 'kept');",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }

    Cache &cache = Cache::sharedInstance();
    // This fetch is the first use of the store, so the missing columns must be added before its
    // query runs.
    const std::optional<Note> old = cache.fetchSingle<Note>(Note::make("old").singleQuery());
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->title, "from an older build");
    // A column added to existing rows holds NULL there, and Note reads that as no remark rather
    // than as an empty one.
    EXPECT_FALSE(old->remark.has_value());
    EXPECT_TRUE(cache.save(Note::make("new", 7)));

    RawDatabase raw(path);
    const QStringList columns = raw.columns("Note");
    // The 12 attributes of Note plus the old retired column, 13 names in all.
    for (const char *name : { "id", "title", "retired", "folder", "rank", "priority", "score", "pinned", "created",
             "due", "attachment", "extra", "remark" })
        EXPECT_TRUE(columns.contains(name)) << name;
    EXPECT_EQ(raw.scalar("SELECT retired FROM Note WHERE id = 'old'").toString(), "kept");
    // One index on id and one on folder with created. The old table declared no key, so SQLite
    // added no automatic index that would raise the count.
    EXPECT_EQ(
        raw.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Note'").toLongLong(), 2);
    // Mark was absent from the old file altogether, so migration also has to create whole tables.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Mark'").toLongLong(), 1);
    // The recorded hash must describe the entities registered now, since it is what marks the
    // schema as complete.
    EXPECT_EQ(raw.scalar("SELECT hash FROM orvanta_schema").toString(),
        QString::fromLatin1(EntityRegistry::schemaHash(EntityRegistry::instance().entities())));
}

// The store is already open when the entity is added, so the schema has to be brought up to date
// by a later call, not just at opening. The registration lasts for the rest of the process.
TEST(Migration, AnEntityRegisteredLaterGetsItsTableOnTheNextCall)
{
    Cache &cache = Cache::sharedInstance();
    ASSERT_TRUE(cache.save(Note::make("opened")));
    ASSERT_TRUE(EntityRegistry::instance().add(EntityDescription(
        "LateComer", { { "id", AttributeType::String }, { "size", AttributeType::Integer32 } }, { { { "size" } } })));

    RawDatabase raw(storePath());
    // This call must come before the two raw queries, as it is the one that creates the table and
    // its index.
    EXPECT_EQ(cache.count(Query { .entity = "LateComer" }), 0);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'LateComer'").toLongLong(), 1);
    // Indexes are named after the table with the attributes in brackets, here LateComer(size).
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'LateComer(size)'").toLongLong(), 1);
    EXPECT_EQ(
        cache.count(Query { .entity = Note::entityName(), .parameters = QueryParameters { { "id", "opened" } } }), 1);
}

// One description that add() must refuse, with the part of the log message that names the rule it
// breaks.
struct RefusedEntity {
    const char *name;
    EntityDescription entity;
    const char *reason;
};

TEST(EntityRegistry, RefusesDescriptionsThatCannotBecomeTables)
{
    // Each description breaks a single rule, so its message shows which check refused it. SQLite
    // compares column names without regard to case, which makes id and ID the same column; rowid
    // is its own name for the row key, and names starting with sqlite_ belong to it.
    const std::vector<RefusedEntity> cases = {
        { "quote in name", EntityDescription("Bad\"Name", { { "id", AttributeType::String } }),
            "not a plain identifier" },
        { "reserved name", EntityDescription("sqlite_things", { { "id", AttributeType::String } }), "is reserved" },
        { "own table", EntityDescription("orvanta_schema", { { "id", AttributeType::String } }), "is reserved" },
        { "no attributes", EntityDescription("Empty", {}), "has no attributes" },
        { "column differing by case",
            EntityDescription("Twice", { { "id", AttributeType::String }, { "ID", AttributeType::String } }),
            "declared twice" },
        { "row id", EntityDescription("RowIdUser", { { "rowid", AttributeType::Integer64 } }), "is not allowed" },
        { "space in attribute", EntityDescription("Spaced", { { "a b", AttributeType::String } }), "is not allowed" },
        { "index on unknown", EntityDescription("Indexed", { { "id", AttributeType::String } }, { { { "missing" } } }),
            "unknown attribute \"missing\"" },
        { "another description under a taken name", EntityDescription("Note", { { "id", AttributeType::String } }),
            "another description is registered" },
    };
    // Taken before the loop, so that even one refused description which counted as a change would
    // show.
    const quint64 revision = EntityRegistry::instance().revision();
    for (const RefusedEntity &c : cases) {
        // Made anew for each case, so a message from one case cannot satisfy the next.
        ExpectLog expected("orvanta.system", QString::fromUtf8(c.reason));
        EXPECT_FALSE(EntityRegistry::instance().add(c.entity)) << c.name;
    }
    EXPECT_EQ(EntityRegistry::instance().revision(), revision);
    EXPECT_FALSE(EntityRegistry::instance().entity("Empty"));

    // The same description again is no change.
    const auto note = EntityRegistry::instance().entity("Note");
    // Checked with ASSERT because the result is dereferenced right after.
    ASSERT_TRUE(note);
    EXPECT_TRUE(EntityRegistry::instance().add(*note));
    EXPECT_EQ(EntityRegistry::instance().revision(), revision);
}

} // namespace

// Comparing hashes alone would miss this loss, so reopening has to look at what the file really
// contains.
TEST(Migration, AStoreThatLostPartOfItsSchemaGetsItBackThoughItsHashMatches)
{
    Cache &cache = Cache::sharedInstance();
    ASSERT_TRUE(cache.save(Note::make("kept", 3)));
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    const QString countIndexes = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Note'";
    // The temporary connection closes at the end of this statement, so it holds nothing open when
    // the store is closed for the change below. The check also fixes the starting point of two
    // indexes.
    ASSERT_EQ(RawDatabase(path).scalar(countIndexes).toLongLong(), 2);

    // Whatever took them (a tool, a damaged page rebuilt), the recorded hash
    // still says the schema is complete.
    ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([&] {
        sqlite3 *db = nullptr;
        // Inside the lambda a failing ASSERT leaves only the lambda, not the test.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // The index name contains brackets, so it has to be quoted in SQL. The recorded hash is
        // not touched.
        EXPECT_EQ(sqlite3_exec(db, "DROP INDEX \"Note(id)\";", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }));

    // The first call after the store was closed opens it again, and the index has to be rebuilt by
    // then. The note saved earlier must still be counted.
    EXPECT_EQ(cache.count(Query { .entity = Note::entityName() }), 1);
    EXPECT_EQ(RawDatabase(path).scalar(countIndexes).toLongLong(), 2);
}
