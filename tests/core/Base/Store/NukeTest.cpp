// Deleting the local store's files and Orvanta's temporary files: each file
// goes on its own, with every connection closed, and the next call finds a
// fresh store.
#include "StoreTestSupport.h"

#include "support/LogCapture.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CacheResetHooks.h"
#include "Base/Store/CoreDataStackManager.h"
#include "SupportingFiles/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Every test on this fixture starts from a store on disk that holds the note old, and works on the
// same three paths: the store file and, beside it, SQLite's write-ahead log and shared-memory
// file, named by the suffixes -wal and -shm.
class NukeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.save(Note::make("old"));
        path = storePath();
        ASSERT_TRUE(QFileInfo::exists(path));
        ASSERT_TRUE(QFileInfo::exists(path + "-wal"));
        ASSERT_TRUE(QFileInfo::exists(path + "-shm"));
    }

    // Leaves exactly the given store files on disk, with no connection open:
    // the store file as the library wrote it, a companion as leftover bytes.
    void leaveOnly(const QStringList &present)
    {
        // SQLite normally deletes the log and the shared-memory file itself when the last
        // connection closes, so the wanted ones are written again here. The empty suffix stands
        // for the store file, which is kept as it is or removed.
        ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([&] {
            for (const QString suffix : { "", "-wal", "-shm" }) {
                QFile file(path + suffix);
                if (!present.contains(suffix))
                    file.remove();
                else if (!suffix.isEmpty() && file.open(QIODevice::WriteOnly))
                    file.write("left over by an earlier run");
            }
        }));
        for (const QString suffix : { "", "-wal", "-shm" })
            ASSERT_EQ(QFileInfo::exists(path + suffix), present.contains(suffix)) << suffix.toStdString();
    }

    Cache &cache = Cache::sharedInstance();
    QString path;
};

TEST_F(NukeTest, DeletesTheStoreFilesAndTheNextCallStartsAfresh)
{
    cache.nuke();

    // Checked before anything else touches the cache, since the calls below create a store again.
    for (const char *suffix : { "", "-wal", "-shm" })
        EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList());
    EXPECT_TRUE(cache.save(Note::make("new")));
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "new" }));
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Each file goes on its own: a missing one is nothing to delete and never
// leaves an old journal beside the next store.
TEST_F(NukeTest, AMissingFileKeepsNoOtherFromGoing)
{
    struct Case {
        const char *label;
        QStringList present;
    } cases[] = {
        { "journal without its store", { "-wal", "-shm" } },
        { "no shared memory", { "", "-wal" } },
        { "no journal", { "", "-shm" } },
        { "store alone", { "" } },
        { "nothing", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Puts a row of this round into the store before leaveOnly strips its files. The label
        // doubles as the note's id, so a row that survived would appear beside new in the last
        // check.
        ASSERT_TRUE(cache.save(Note::make(c.label)));
        leaveOnly(c.present);
        // Started after leaveOnly, so it judges the deletion and what follows: a file already gone
        // must not be logged as a failed removal.
        LogCapture log;

        cache.nuke();

        for (const char *suffix : { "", "-wal", "-shm" })
            EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
        EXPECT_FALSE(log.contains("Failed to remove"));
        EXPECT_TRUE(cache.save(Note::make("new")));
        EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "new" }));
    }
}

TEST_F(NukeTest, AFailedRemovalIsReportedAndTheRestStillGo)
{
    const QString temporary = temporaryDirectory();
    ASSERT_FALSE(temporary.isEmpty());
    ASSERT_TRUE(QFile(temporary + "/upload.part").open(QIODevice::WriteOnly));
    // A folder with something in it where the shared-memory file belongs
    // cannot be removed as a file.
    leaveOnly({ "", "-wal" });
    ASSERT_TRUE(QDir().mkpath(path + "-shm/inside"));

    ExpectLog expected("orvanta.system", "Failed to remove Application Support Directory.");
    // The dumped text goes to standard output, apart from the expected log line, and is captured
    // only around the call. The capture has to be ended with GetCapturedStdout before the checks,
    // or their own output would be swallowed.
    testing::internal::CaptureStdout();
    cache.nuke();
    const std::string dumped = testing::internal::GetCapturedStdout();

    EXPECT_EQ(expected.matched(), 1);
    EXPECT_NE(dumped.find((path + "-shm").toStdString()), std::string::npos) << dumped;
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(temporary + "/upload.part"));
}

TEST_F(NukeTest, EmptiesOnlyOrvantasTemporaryFolder)
{
    const QString temporary = temporaryDirectory();
    // Guards the rest of the test: the folder about to be emptied must lie below XDG_CACHE_HOME.
    ASSERT_TRUE(temporary.startsWith(QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + "/"));
    // An empty set of flags means that neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(temporary).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    ASSERT_TRUE(QDir().mkpath(temporary + "/nested/deeper"));
    ASSERT_TRUE(QFile(temporary + "/nested/deeper/file").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(temporary + "/.hidden").open(QIODevice::WriteOnly));
    // Outside files: the system's temporary folder and a link's target.
    const QString outside
        = QDir::tempPath() + "/orvanta-other-program-" + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile(outside).open(QIODevice::WriteOnly));
    // The link inside the folder must go while its target stays: following it would delete the
    // outside file. The process id in that file's name keeps parallel runs apart.
    ASSERT_TRUE(QFile::link(outside, temporary + "/link"));

    cache.nuke();

    EXPECT_TRUE(QFileInfo(temporary).isDir());
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    EXPECT_TRUE(QFileInfo::exists(outside));
    QFile::remove(outside);
}

TEST_F(NukeTest, RefusedOnAThreadWithAnOpenContextAndSaysSo)
{
    const QString temporary = temporaryDirectory();
    ASSERT_TRUE(QFile(temporary + "/scratch").open(QIODevice::WriteOnly));
    {
        // The open context lives until the end of the block, on the thread that calls nuke, which
        // is what makes the call refuse. Only the store is spared: the row is still there
        // afterwards, yet the temporary file is gone.
        ContextOrError open = CoreDataStackManager::sharedManager().createPrivateQueueContext();
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(open));
        ExpectLog expected("orvanta.system", "the local store was not deleted");
        cache.nuke();
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "old" }));
    EXPECT_FALSE(QFileInfo::exists(temporary + "/scratch"));
}

TEST(CacheResetHooks, ReplacedEmptiedAndFilledFromWithinAHook)
{
    CacheResetHooks &hooks = CacheResetHooks::instance();
    QStringList ran;
    hooks.run(CacheResetHooks::ThreadStoreReset); // nothing filled in: nothing happens
    hooks.set(CacheResetHooks::ThreadStoreReset, [&] { ran << "first"; });
    // Takes the slot over from the first hook, so first never reaches the list. It also fills
    // another slot while run is still executing, which run must allow.
    hooks.set(CacheResetHooks::ThreadStoreReset, [&] {
        ran << "second";
        // A subsystem built on first use fills in its own hooks meanwhile.
        hooks.set(CacheResetHooks::TeamStoreCurrentTeam, [&] { ran << "team"; });
    });
    hooks.run(CacheResetHooks::ThreadStoreReset);
    hooks.run(CacheResetHooks::TeamStoreCurrentTeam);
    // An empty function clears the slot, and the run after it adds nothing: the list stays second,
    // team.
    hooks.set(CacheResetHooks::ThreadStoreReset, {});
    hooks.run(CacheResetHooks::ThreadStoreReset);
    EXPECT_EQ(ran, QStringList({ "second", "team" }));
}

} // namespace
