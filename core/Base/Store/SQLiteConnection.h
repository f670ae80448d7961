#pragma once

#include "Base/Store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace orvanta {

class SQLiteStore;

// One SQLite handle on the store file with its cache of prepared statements.
// It belongs to one thread, which uses it only while holding a lease on the
// store; the store may close it from another thread when no lease is held
// (when the store is cleared).
class SQLiteConnection {
public:
    SQLiteConnection(SQLiteStore *store, QString path);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;

    SQLiteStore *store() const { return m_store; }
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    // The store generation the handle was opened in.
    quint64 generation() const { return m_generation; }

    // Opens the file (creating it when missing) and sets the connection up:
    // WAL journal, busy time-out, folding function. With checkFile, the file
    // is read before anything is written to it, so a damaged one fails here
    // unchanged.
    std::optional<StoreError> open(quint64 generation, bool checkFile = false);
    void close();

    // A prepared statement for the text, from the cache when it was prepared
    // before; null with error filled when SQLite refuses it. Callers reset it
    // when done (StatementScope).
    sqlite3_stmt *statement(const QByteArray &sql, StoreError *error);
    // Changes whenever a cached statement is finalized: a caller may keep a
    // statement from statement() while this stays the same.
    quint64 statementEpoch() const { return m_statementEpoch; }

    // Runs statements without results.
    std::optional<StoreError> execute(const char *sql);

    // Whether the thread that owns the connection is using it.
    bool inUse = false;

private:
    SQLiteStore *m_store;
    QString m_path;
    sqlite3 *m_db = nullptr;
    quint64 m_generation = 0;
    QHash<QByteArray, sqlite3_stmt *> m_statements;
    quint64 m_statementEpoch = 0;
};

// Resets a cached statement and clears its bindings when leaving scope, so
// no read stays open and no bound pointer outlives its value.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }
    ~StatementScope();
    StatementScope(const StatementScope &) = delete;
    StatementScope &operator=(const StatementScope &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace orvanta
