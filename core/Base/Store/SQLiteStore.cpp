/*
 * Hands out leases on one SQLite file and keeps that file usable. lease() replaces a file known to
 * be damaged, counts itself, picks a free connection of the calling thread and has prepare()
 * check, open and migrate the file on first use. runClosed() is the counterpart: it holds new
 * leases back, waits for running ones and raises the generation, by which connections learn to
 * reopen. Damage found on the way leads to moveAside(), after which undelivered changes are
 * carried into a new file. m_mutex guards the counters and the connection list, while preparing
 * and writing have locks of their own.
 */
#include "Base/Store/SQLiteStore.h"

#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SQLiteConnection.h"
#include "Base/Store/SchemaMigrator.h"
#include "Base/Store/StoreLoss.h"
#include "Base/Store/StoreSalvage.h"
#include "SupportingFiles/SystemLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace orvanta {

namespace {

// As long as a connection of the store waits on another process.
constexpr int lookBusyTimeoutMilliseconds = 10000;

// The connections of one thread, closed and unregistered when it exits.
struct ThreadConnections {
    // The store pointer keeps the store alive for as long as a thread still has a connection to
    // it.
    struct Entry {
        std::shared_ptr<SQLiteStore> store;
        std::unique_ptr<SQLiteConnection> connection;
    };
    std::vector<Entry> entries;

    // Runs before the entries are destroyed, so each connection leaves the store's list while it
    // still exists; otherwise runClosed() could close a deleted one.
    ~ThreadConnections()
    {
        for (Entry &entry : entries)
            entry.store->discard(entry.connection.get());
    }
};

ThreadConnections &threadConnections()
{
    thread_local ThreadConnections connections;
    return connections;
}

bool isCorruptionError(const StoreError &error)
{
    return error.isDamage();
}

// Whether anything stands at the path, a dangling link included.
bool entryExists(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// A file that is not one to open: a link in its place (the store never
// follows one out of its folder), or a file cut to nothing, or gone, while
// its journal still holds data (opened, SQLite would drop that journal as
// belonging to no database, and the data with it).
std::optional<StoreError> notAStoreToOpen(const QString &path)
{
    // Tested first, because the tests of QFileInfo after it follow a link to its target.
    const QFileInfo file(path);
    if (file.isSymLink()) {
        return StoreError { StoreError::sqliteDomain(), SQLITE_NOTADB,
            QStringLiteral("the file is a symbolic link to %1, not a store file").arg(file.symLinkTarget()) };
    }
    // Anything with content, and anything that is not a regular file, is left for SQLite to judge.
    // Only a missing or empty file goes on to the journal test, and without journal data it may be
    // opened and so created.
    if (file.exists() && (!file.isFile() || file.size() != 0))
        return std::nullopt;
    for (const char *suffix : { "-wal", "-journal" }) {
        const QString journal = path + QLatin1String(suffix);
        if (QFileInfo(journal).isFile() && QFileInfo(journal).size() > 0) {
            return StoreError { StoreError::sqliteDomain(), SQLITE_CORRUPT,
                file.exists() ? QStringLiteral("the file is empty but its journal %1 still holds data").arg(journal)
                              : QStringLiteral("the file is gone but its journal %1 still holds data").arg(journal) };
        }
    }
    return std::nullopt;
}

// A handle of its own on a store file that exists and begins as one; none,
// with the reason, otherwise. It never checkpoints into the file on close.
sqlite3 *openToLook(const QString &path, QString *problem)
{
    // The header is read before SQLite sees the file, so an empty or foreign file is reported
    // instead of being taken for a new database.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("not a file that can be read");
        return nullptr;
    }
    // The length is given because the 16 header bytes end in a zero byte.
    if (file.read(16) != QByteArray("SQLite format 3\0", 16)) {
        *problem = QStringLiteral("not an SQLite file");
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // Without the create flag, a file that vanishes after the test above is not made anew. Writing
    // is allowed because adoptSchemaGeneration() uses this handle too.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        *problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite can hand back a handle even when opening failed, and it has to be closed as well;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, lookBusyTimeoutMilliseconds);
    return db;
}

std::optional<int> userVersion(sqlite3 *db, QString *problem)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
    std::optional<int> version;
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    else
        *problem = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return version;
}

} // namespace

// One store for each path, so that all threads share its locks and counters. The text of the path
// is the key as it stands: callers have to spell it alike to reach the same store.
std::shared_ptr<SQLiteStore> SQLiteStore::at(const QString &path)
{
    static std::mutex mutex;
    static auto *stores = new QHash<QString, std::shared_ptr<SQLiteStore>>; // never destroyed
    std::lock_guard lock(mutex);
    std::shared_ptr<SQLiteStore> &store = (*stores)[path];
    if (!store)
        store.reset(new SQLiteStore(path));
    return store;
}

// The largest value stands for no revision prepared yet, so the first prepare() cannot take
// revision 0 as done.
SQLiteStore::SQLiteStore(QString path)
    : m_path(std::move(path))
    , m_preparedRevision(std::numeric_limits<quint64>::max())
{
}

// Reads only the calling thread's own list, so it needs no lock.
bool SQLiteStore::heldByThisThread() const
{
    const auto &entries = threadConnections().entries;
    return std::any_of(entries.begin(), entries.end(),
        [this](const auto &entry) { return entry.store.get() == this && entry.connection->inUse; });
}

// A nested lease on the same thread finds the outer connection in use and gets a second one. On
// any error after the lease object exists, its end gives the connection and the count back.
std::variant<StoreLease, StoreError> SQLiteStore::lease()
{
    const bool nested = heldByThisThread();
    // A nested lease cannot wait for its own thread's to end; the damaged file
    // is then replaced at the thread's next call.
    if (!nested) {
        if (auto error = replaceDamaged())
            return *error;
    }
    // The generation of the files this lease works on: a close that began
    // after it was counted waits for it before touching them.
    quint64 leased = 0;
    {
        std::unique_lock lock(m_mutex);
        // A nested lease goes on during a close: the close waits for the outer lease, which waits
        // for this one, so waiting here would hang both. It gets the old file generation, whose
        // files are still in place.
        if (!nested)
            m_changed.wait(lock, [this] { return !m_closing; });
        ++m_activeLeases;
        leased = m_fileGeneration;
    }

    auto &entries = threadConnections().entries;
    auto found = std::find_if(entries.begin(), entries.end(),
        [this](const auto &entry) { return entry.store.get() == this && !entry.connection->inUse; });
    SQLiteConnection *connection = nullptr;
    if (found != entries.end()) {
        connection = found->connection.get();
    } else {
        auto created = std::make_unique<SQLiteConnection>(this, m_path);
        connection = created.get();
        {
            // Only the shared list needs the lock; the entry below belongs to this thread alone.
            std::lock_guard lock(m_mutex);
            m_connections.push_back(connection);
        }
        entries.push_back({ shared_from_this(), std::move(created) });
    }
    connection->inUse = true;
    StoreLease lease(shared_from_this(), connection); // from here on, its end releases the connection

    if (auto error = prepare(*connection, leased))
        return noteFailure(*connection, *error);
    // When prepare() had nothing to do it opened nothing, so a new connection, or one from before
    // a close, is opened here.
    if (!connection->isOpen() || connection->generation() != leased) {
        if (auto error = connection->open(leased))
            return noteFailure(*connection, *error);
    }
    return lease;
}

// Closing a connection of a damaged generation comes before the count drops, so whoever waits for
// zero leases finds it closed. The notification wakes a waiting runClosed().
void SQLiteStore::release(SQLiteConnection *connection)
{
    connection->inUse = false;
    std::lock_guard lock(m_mutex);
    if (isDamaged(connection->generation()))
        connection->close();
    --m_activeLeases;
    m_changed.notify_all();
}

// Takes the lock because runClosed() may be walking the same list from another thread.
void SQLiteStore::discard(SQLiteConnection *connection)
{
    std::lock_guard lock(m_mutex);
    connection->close();
    std::erase(m_connections, connection);
}

// Runs the function while no connection of the store is open, and returns false without running it
// when this thread holds a lease, since waiting for its own lease would never end.
bool SQLiteStore::runClosed(const std::function<void()> &whileClosed)
{
    if (heldByThisThread())
        return false;
    {
        std::unique_lock lock(m_mutex);
        // Closes take turns: a second one waits until the first has finished.
        m_changed.wait(lock, [this] { return !m_closing; });
        m_closing = true;
        // Raised before the wait, so a failure reported from now on by an older connection no
        // longer matches in noteFailure(). m_fileGeneration follows only after the function has
        // run; until then running and nested leases still work on the old files.
        m_generation.fetch_add(1, std::memory_order_acq_rel);
        m_changed.wait(lock, [this] { return m_activeLeases == 0; });
        for (SQLiteConnection *connection : m_connections)
            connection->close();
    }
    // Runs without m_mutex; m_closing keeps new leases out meanwhile.
    whileClosed();
    {
        std::lock_guard lock(m_mutex);
        m_fileGeneration = generation();
        m_closing = false;
    }
    m_changed.notify_all();
    return true;
}

std::optional<StoreError> SQLiteStore::beginWriting()
{
    // Locking again on the same thread would block for ever, so it gets an error instead. The
    // unlocked read is enough: only this thread ever stores its own id.
    if (m_writer.load() == std::this_thread::get_id())
        return StoreError { StoreError::sqliteDomain(), SQLITE_LOCKED,
            QStringLiteral("another context of this thread is writing to the store") };
    m_writerMutex.lock();
    m_writer.store(std::this_thread::get_id());
    return std::nullopt;
}

void SQLiteStore::endWriting()
{
    // Cleared before unlocking; afterwards it could wipe out the id of the next writer.
    m_writer.store(std::thread::id());
    m_writerMutex.unlock();
}

// Looks through a handle of its own, without a lease, so it neither creates nor migrates the file.
SQLiteStore::FileSummary SQLiteStore::summary()
{
    FileSummary summary;
    summary.exists = QFileInfo::exists(m_path);
    if (!summary.exists)
        return summary;
    sqlite3 *db = openToLook(m_path, &summary.problem);
    if (!db)
        return summary;
    // The undelivered changes are counted only once the version could be read; otherwise the
    // summary carries the problem.
    if (const std::optional<int> version = userVersion(db, &summary.problem)) {
        summary.schemaGeneration = *version;
        summary.undelivered = StoreSalvage::count(db, &summary.problem);
    }
    sqlite3_close_v2(db);
    return summary;
}

// Writes the number only into a file whose user_version is still 0; a file that already has one
// keeps it. A missing file is no error.
std::optional<StoreError> SQLiteStore::adoptSchemaGeneration(int schemaGeneration)
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    QString problem;
    sqlite3 *db = openToLook(m_path, &problem);
    if (!db) {
        return StoreError { StoreError::sqliteDomain(), SQLITE_CANTOPEN,
            QStringLiteral("cannot record the schema generation in %1: %2").arg(m_path, problem) };
    }
    if (auto error = beginWriting()) {
        sqlite3_close_v2(db);
        return error;
    }
    // Takes SQLite's write lock at once, so no other process can change the version between
    // reading and setting it.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::optional<int> version;
    if (rc == SQLITE_OK)
        version = userVersion(db, &problem);
    // An empty version does not equal 0, so a failed read skips the write and ends in the
    // rollback.
    if (version == 0) {
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(schemaGeneration);
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && version)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::optional<StoreError> error;
    if (rc != SQLITE_OK || !version) {
        // Built before the rollback, whose own result would replace the handle's error message. A
        // version that could not be read while rc is fine is reported as a general error.
        error = StoreError::fromSqlite(db, rc == SQLITE_OK ? SQLITE_ERROR : rc,
            QStringLiteral("cannot record the schema generation in %1").arg(m_path));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    endWriting();
    sqlite3_close_v2(db);
    return error;
}

// Renames the file and its companions to one new name beside it and remembers that name, from
// which prepare() later carries changes over. No connection may have the file open. On failure the
// original error code is kept, with the failed rename in the text.
std::optional<StoreError> SQLiteStore::moveAside(const StoreError &reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    // A second move within the same second gets "-2" at the end of the name, the next one "-3".
    for (int n = 2; QFile::exists(target); ++n)
        target = m_path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);

    // The companions keep their suffixes, so the files open together.
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        const QString from = m_path + QLatin1String(suffix);
        if (!entryExists(from))
            continue;
        // rename(2) itself: a link is moved as the link, dangling or not.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(target + QLatin1String(suffix)).constData())
            != 0) {
            return StoreError { StoreError::sqliteDomain(), reason.code,
                QStringLiteral("the store %1 is unreadable (%2) and could not be moved aside to %3: %4")
                    .arg(m_path, reason.description, target + QLatin1String(suffix),
                        QString::fromLocal8Bit(std::strerror(errno))) };
        }
    }
    qCWarning(systemLog).noquote() << QStringLiteral(
        "Error: the local store %1 could not be read (%2); it was moved to %3 and a "
        "new, empty store was created")
                                          .arg(m_path, reason.description, target);
    {
        std::lock_guard lock(m_salvageMutex);
        m_salvageFrom = target;
    }
    return std::nullopt;
}

// Returns nothing for a sound file. Damage comes back as SQLITE_CORRUPT, while a check that could
// not run keeps its own code, and pageCheck() tells the two apart by that.
std::optional<StoreError> SQLiteStore::quickCheck(SQLiteConnection &connection)
{
    sqlite3 *db = connection.handle();
    sqlite3_stmt *statement = nullptr;
    // The argument 1 stops the check at the first problem, which is enough for a verdict.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    QString verdict;
    // Copied into a QString because SQLite's text is gone once the statement is finalized.
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW)
        return StoreError::fromSqlite(db, rc, QStringLiteral("cannot check the store"));
    if (verdict == QLatin1String("ok"))
        return std::nullopt;
    // Damage the check finds counts as SQLite's own report of corruption.
    return StoreError { StoreError::sqliteDomain(), SQLITE_CORRUPT,
        QStringLiteral("the store's check found damage: %1").arg(verdict) };
}

std::optional<StoreError> SQLiteStore::pageCheck(SQLiteConnection &connection)
{
    std::optional<StoreError> error = quickCheck(connection);
    if (error && !isCorruptionError(*error))
        error.reset(); // a check that could not run proves nothing
    if (error)
        return error;
    // The rows that exist nowhere else get the full check, indexes against
    // rows: a stale index reads and deletes wrong rows.
    if (const std::optional<QString> verdict = StoreSalvage::checkTables(connection.handle())) {
        return StoreError { StoreError::sqliteDomain(), SQLITE_CORRUPT,
            QStringLiteral("the store's check of its changes not yet delivered found damage: %1").arg(*verdict) };
    }
    return std::nullopt;
}

// Starts the check of the whole file on another thread, so that the first lease finds it done or
// under way. It does nothing when a check has run or is running, or when the store is already
// prepared.
void SQLiteStore::checkAhead()
{
    std::lock_guard prepareLock(m_prepareMutex);
    if (m_quickChecked || m_ahead.valid() || m_preparedGeneration.load() != 0)
        return;
    // A missing file is created empty by the first lease, which checks it in
    // no time; the check ahead creates nothing.
    if (!QFileInfo(m_path).isFile())
        return;
    // Counted as a lease from here, so a close waits for the check to end
    // (and the check never waits for a close a lease in prepare holds back).
    quint64 current = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        ++m_activeLeases;
        current = m_fileGeneration;
    }
    m_ahead = std::async(std::launch::async, [this, current] { return checkFileAhead(current); });
}

// An empty result means no verdict, for a link or a file that could not be opened for other
// reasons; prepare() then does the check itself. A verdict without damage means the file passed.
std::optional<SQLiteStore::AheadVerdict> SQLiteStore::checkFileAhead(quint64 current)
{
    std::optional<AheadVerdict> verdict;
    if (!notAStoreToOpen(m_path)) {
        // This connection is not in m_connections, so runClosed() cannot close it. The inner block
        // ends its life before the count below drops, which is what lets a close rely on the count
        // alone.
        SQLiteConnection connection(this, m_path);
        std::optional<StoreError> error = connection.open(current, true);
        if (!error)
            verdict = AheadVerdict { current, pageCheck(connection) };
        else if (isCorruptionError(*error))
            verdict = AheadVerdict { current, error };
        // Closed as found: the lease that follows opens the file as it is.
        if (connection.isOpen())
            sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    {
        std::lock_guard lock(m_mutex);
        --m_activeLeases;
    }
    m_changed.notify_all();
    return verdict;
}

// Passes other errors through unchanged. Damage is recorded for the current generation, and the
// next lease that is not nested replaces the file.
StoreError SQLiteStore::noteFailure(const SQLiteConnection &connection, StoreError error)
{
    if (!isCorruptionError(error))
        return error;
    {
        std::lock_guard lock(m_mutex);
        // A handle of an older generation saw a file that is gone already.
        if (connection.generation() != generation())
            return error;
        // Only the first report is kept; threads that meet the same damage later just get the
        // longer text.
        if (!isDamaged(connection.generation())) {
            m_damage = error;
            m_damagedGeneration.store(connection.generation());
        }
    }
    error.description += QStringLiteral("; the store file is damaged and is moved aside for a new, empty store");
    return error;
}

// Of several threads that find the damage, one takes m_damage and does the move; the others wait
// for the new generation.
std::optional<StoreError> SQLiteStore::replaceDamaged()
{
    // A quick test without the lock, since nearly every lease passes here; it is repeated under
    // the lock.
    if (!isDamaged(generation()))
        return std::nullopt;
    std::optional<StoreError> damage;
    quint64 damaged = 0;
    {
        std::unique_lock lock(m_mutex);
        if (!isDamaged(generation()))
            return std::nullopt;
        if (!m_damage) {
            // Another lease is replacing the file; its new generation ends this.
            m_changed.wait(lock, [this] { return !isDamaged(generation()); });
            return std::nullopt;
        }
        // Taking the error out is the claim: whoever finds it empty knows that another thread is
        // at work.
        damage = std::exchange(m_damage, std::nullopt);
        damaged = generation();
    }
    // With generation 3 damaged, this close raises it to 4 and the file is moved. If another close
    // came first the number is 5 and the file is left alone.
    std::optional<StoreError> failure;
    runClosed([&] {
        // A clearing that closed the store first has deleted the file already.
        if (generation() == damaged + 1)
            failure = moveAside(*damage);
    });
    return failure;
}

// Makes the file ready for one generation and one revision of the registry: checked, opened,
// migrated and, after a move, filled with what could be saved. Leases after that return at the
// first test.
std::optional<StoreError> SQLiteStore::prepare(SQLiteConnection &connection, quint64 current)
{
    EntityRegistry &registry = EntityRegistry::instance();
    // Read before the entities are, so a registration in between leaves an older revision recorded
    // and the next lease migrates again.
    const quint64 revision = registry.revision();
    if (m_preparedGeneration.load() == current && m_preparedRevision.load() == revision)
        return std::nullopt;

    std::lock_guard prepareLock(m_prepareMutex);
    // Generation 0 stands for a store that has not been prepared yet. Both values are read under
    // the lock, so a thread that waited for the first one sees its result.
    const bool firstOpening = m_preparedGeneration.load() == 0;
    const bool newGeneration = m_preparedGeneration.load() != current;
    if (newGeneration) {
        // The first lease of a generation: no other connection has the file
        // open, since every other lease waits for this preparation first.
        std::optional<AheadVerdict> ahead;
        if (m_ahead.valid())
            ahead = m_ahead.get(); // its connection is closed by now
        std::optional<StoreError> error;
        // A verdict for an older generation judged a file that may have been replaced, so it is
        // dropped and the check is done here.
        if (ahead && ahead->generation == current && !m_quickChecked) {
            m_quickChecked = true;
            error = ahead->damage;
            if (!error)
                error = connection.open(current, true);
        } else {
            error = notAStoreToOpen(m_path);
            if (!error)
                error = connection.open(current, true);
            if (!error && !m_quickChecked) {
                // Damage in record or index pages passes the schema read. Once
                // per process: the check reads the whole file.
                m_quickChecked = true;
                error = pageCheck(connection);
            }
        }
        if (error && isCorruptionError(*error)) {
            if (connection.isOpen()) // the file is kept as found: no checkpoint into it
                sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            connection.close();
            if (auto moveError = moveAside(*error))
                return moveError;
            // With the damaged file out of the way, this creates a new, empty one under the old
            // path.
            error = connection.open(current, true);
        }
        if (error) {
            connection.close();
            return error;
        }
    } else if (!connection.isOpen() || connection.generation() != current) {
        if (auto error = connection.open(current))
            return error;
    }

    // Migration and carrying over write to the file, so they queue with the other writers of the
    // process.
    if (auto error = beginWriting())
        return error;
    std::optional<StoreError> error = SchemaMigrator::migrate(connection, registry.entities());
    QString salvageFrom;
    if (!error) {
        // Taken only after the migration succeeded, because the rows need their tables. After a
        // failed migration the name stays for the next attempt.
        std::lock_guard lock(m_salvageMutex);
        salvageFrom = std::exchange(m_salvageFrom, QString());
    }
    if (!salvageFrom.isEmpty())
        StoreSalvage::carryOver(connection.handle(), salvageFrom);
    if (!error && newGeneration)
        checkUndelivered(connection, firstOpening, salvageFrom);
    endWriting();
    if (error)
        return error;

    // The generation is stored last because the quick test reads it first: a thread that sees the
    // new generation also sees the revision that goes with it.
    m_preparedRevision.store(revision);
    m_preparedGeneration.store(current);
    return std::nullopt;
}

// An unreadable, empty, negative or non-numeric record counts as no record, which is different
// from a recorded 0.
std::optional<qint64> SQLiteStore::recordedUndelivered(const QString &storePath)
{
    QFile file(undeliveredRecordPath(storePath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const qint64 count = file.read(32).trimmed().toLongLong(&number);
    if (!number || count < 0)
        return std::nullopt;
    return count;
}

// Skips the write when the number is unchanged and the record still exists, so one that was
// deleted is written again. A failure is only logged, and m_lastRecorded stays as it was, so the
// next call tries again.
void SQLiteStore::writeRecord(qint64 undelivered)
{
    std::lock_guard lock(m_recordMutex);
    if (m_lastRecorded == undelivered && QFileInfo::exists(undeliveredRecordPath(m_path)))
        return;
    // QSaveFile writes beside the target and renames on commit, so a crash leaves the old record
    // or the new one, not half of one.
    QSaveFile file(undeliveredRecordPath(m_path));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(undelivered) + '\n') < 0 || !file.commit()) {
        qCInfo(systemLog).noquote() << QStringLiteral("Cannot record the changes not yet delivered beside %1: %2")
                                           .arg(m_path, file.errorString());
        return;
    }
    m_lastRecorded = undelivered;
}

std::optional<StoreError> SQLiteStore::recordUndelivered()
{
    // The lease is held to the end, so no close can replace the file between counting and
    // recording.
    std::variant<StoreLease, StoreError> leased = lease();
    if (auto *error = std::get_if<StoreError>(&leased))
        return *error;
    QString failure;
    const std::optional<qint64> count
        = StoreSalvage::count(std::get<StoreLease>(leased).connection().handle(), &failure);
    if (!count)
        return StoreError { StoreError::sqliteDomain(), SQLITE_ERROR,
            QStringLiteral("cannot count the changes not yet delivered: %1").arg(failure) };
    writeRecord(*count);
    return std::nullopt;
}

// Compares the rows present with the last record and reports a loss, then records the new count.
// It runs after the carrying over, so rows that were saved are included in the count.
void SQLiteStore::checkUndelivered(SQLiteConnection &connection, bool firstOpening, const QString &movedTo)
{
    QString failure;
    const std::optional<qint64> count = StoreSalvage::count(connection.handle(), &failure);
    // Without a count there is nothing to compare, and the old record stays for a later opening.
    if (!count)
        return;
    // Has to be read before writeRecord() below replaces it. With 5 recorded and 3 found, 2 are
    // reported lost. Without a move, only the first opening compares, as a later generation can
    // follow a deliberate clearing.
    const std::optional<qint64> recorded = recordedUndelivered(m_path);
    if (!movedTo.isEmpty()) {
        const StoreLoss loss { StoreLoss::Kind::movedAside, m_path, recorded, *count };
        // The move itself was logged as the error.
        qCInfo(systemLog).noquote() << (recorded
                ? QStringLiteral("The damaged store %1 held %2 changes not yet delivered at its last "
                                 "record; %3 of them were carried into the new store and %4 are lost")
                      .arg(m_path)
                      .arg(*recorded)
                      .arg(*count)
                      .arg(*loss.lost())
                : QStringLiteral("The damaged store %1 recorded no count of its changes not yet "
                                 "delivered; %2 were carried into the new store")
                      .arg(m_path)
                      .arg(*count));
        StoreLossReports::report(loss);
    } else if (firstOpening && recorded && *count < *recorded) {
        qCWarning(systemLog).noquote() << QStringLiteral(
            "Error: the local store %1 holds %2 changes not yet delivered, but recorded %3 at its last close or "
            "delivery; %4 are lost")
                                              .arg(m_path)
                                              .arg(*count)
                                              .arg(*recorded)
                                              .arg(*recorded - *count);
        StoreLossReports::report(StoreLoss { StoreLoss::Kind::rowsMissing, m_path, recorded, *count });
    }
    writeRecord(*count);
}

} // namespace orvanta
