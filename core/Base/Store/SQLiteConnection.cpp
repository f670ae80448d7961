#include "Base/Store/SQLiteConnection.h"

#include "Base/Store/SQLiteStore.h"
#include "Base/Store/TextFolding.h"

#include <QFile>

#include <sqlite3.h>

namespace orvanta {

namespace {

// Other processes rarely hold the file; within this one writers queue on the
// store's own lock, so this bounds only waits on another process.
constexpr int busyTimeoutMilliseconds = 10000;

// Query shapes are few, so the cache stays small; a bound keeps an unusual
// caller from growing it without end.
constexpr qsizetype statementCacheLimit = 512;

} // namespace

SQLiteConnection::SQLiteConnection(SQLiteStore *store, QString path)
    : m_store(store)
    , m_path(std::move(path))
{
}

SQLiteConnection::~SQLiteConnection()
{
    close();
}

std::optional<StoreError> SQLiteConnection::open(quint64 generation, bool checkFile)
{
    close();
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        StoreError error = StoreError::fromSqlite(db, rc, QStringLiteral("cannot open the store %1").arg(m_path));
        sqlite3_close_v2(db);
        return error;
    }
    m_db = db;
    m_generation = generation;
    // Until the file has proved readable, closing must not checkpoint or
    // delete its journal: that may hold the only copy of recent writes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMilliseconds);
    rc = TextFolding::registerSqlFunction(db);
    if (rc != SQLITE_OK) {
        StoreError error = StoreError::fromSqlite(db, rc, QStringLiteral("cannot set up the store %1").arg(m_path));
        close();
        return error;
    }
    // Reading the schema makes SQLite look at the file beyond its header,
    // before anything is written to it.
    if (checkFile) {
        if (auto error = execute("SELECT count(*) FROM sqlite_master")) {
            close();
            return error;
        }
    }
    // WAL lets readers run beside the writer; NORMAL keeps every commit
    // across a crash of the program and costs one sync per checkpoint.
    if (auto error = execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192;")) {
        close();
        return StoreError { error->domain, error->code,
            QStringLiteral("cannot set up the store %1: %2").arg(m_path, error->description) };
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return std::nullopt;
}

void SQLiteConnection::close()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    ++m_statementEpoch;
    if (m_db) {
        // A damaged file is kept as it was found: no checkpoint writes into
        // it, and its journal stays beside it.
        if (m_store->isDamaged(m_generation))
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

sqlite3_stmt *SQLiteConnection::statement(const QByteArray &sql, StoreError *error)
{
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    if (!m_db) {
        *error = StoreError { StoreError::sqliteDomain(), SQLITE_MISUSE, QStringLiteral("the store is not open") };
        return nullptr;
    }
    sqlite3_stmt *statement = nullptr;
    const int rc
        = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        *error = StoreError::fromSqlite(m_db, rc, QStringLiteral("cannot prepare a statement"));
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (m_statements.size() >= statementCacheLimit) {
        ++m_statementEpoch;
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            if (sqlite3_stmt_busy(it.value())) {
                ++it;
                continue;
            }
            sqlite3_finalize(it.value());
            it = m_statements.erase(it);
        }
    }
    m_statements.insert(sql, statement);
    return statement;
}

std::optional<StoreError> SQLiteConnection::execute(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return std::nullopt;
    const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    return StoreError { StoreError::sqliteDomain(), rc, QStringLiteral("%1 (SQLite error %2)").arg(text).arg(rc) };
}

StatementScope::~StatementScope()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

} // namespace orvanta
