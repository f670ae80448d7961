/*
 * Builds sample commits, runs SQL on the store file and records what a store is asked to apply.
 * The SQL that refuses writes creates two triggers, and the SQL that accepts them again drops the
 * same two by name, so it must run second and on the same file. The recording store guards its
 * list with a mutex, so a test can read it while commits are still being applied.
 */
#include "CommitTestSupport.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Observables/SingleEmitObservable.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

namespace orvanta::test {

Commit threadCommit(const QString &thread, const QString &identifier, std::optional<QJsonObject> params,
    std::optional<QJsonObject> undoParams)
{
    Commit commit;
    commit.accountId = QStringLiteral("acc1");
    commit.method = HTTPMethod::patch;
    commit.url = QStringLiteral("v2/threads/") + thread;
    commit.resourceType = ResourceType::Thread;
    commit.resourceId = thread;
    commit.identifier = identifier;
    commit.params = std::move(params);
    commit.undoParams = std::move(undoParams);
    return commit;
}

Commit moveCommit(const QString &thread, const QString &from, const QString &to)
{
    // For "inbox" and "archive" the identifier is "move-inbox-to-archive".
    Commit commit = threadCommit(thread, QStringLiteral("move-%1-to-%2").arg(from, to), QJsonObject { { "box", to } },
        QJsonObject { { "box", from } });
    commit.canUndo = true;
    return commit;
}

void onStoreFile(const QByteArray &sql)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The library's own connections may hold the lock, so wait up to ten seconds for it before
    // failing.
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql.constData();
    sqlite3_free(message);
    sqlite3_close(db);
}

QByteArray refuseCommitWrites(const QString &id)
{
    // An empty id gives no condition, so every row is refused. An insert trigger sees only NEW and
    // a delete trigger only OLD, hence two conditions.
    const QByteArray when = id.isEmpty() ? QByteArray() : " WHEN NEW.id = '" + id.toUtf8() + "'";
    const QByteArray whenOld = id.isEmpty() ? QByteArray() : " WHEN OLD.id = '" + id.toUtf8() + "'";
    return "CREATE TRIGGER refuseCommitInsert BEFORE INSERT ON \"Commit\"" + when
        + " BEGIN SELECT RAISE(ABORT, 'the disk refuses'); END;"
          "CREATE TRIGGER refuseCommitDelete BEFORE DELETE ON \"Commit\""
        + whenOld + " BEGIN SELECT RAISE(ABORT, 'the disk refuses'); END;";
}

QByteArray acceptCommitWrites()
{
    return "DROP TRIGGER refuseCommitInsert; DROP TRIGGER refuseCommitDelete;";
}

Observable<bool> RecordingStore::execute(const Commit &commit)
{
    // Only ever cleared, so one call off the commit queue is remembered.
    if (!Queue(Queue::Commit).queue().isCurrent())
        m_onQueue = false;
    {
        std::lock_guard lock(m_mutex);
        m_executed.push_back(commit);
    }
    return SingleEmitObservable(m_answer);
}

std::vector<Commit> RecordingStore::executed() const
{
    std::lock_guard lock(m_mutex);
    return m_executed;
}

} // namespace orvanta::test
