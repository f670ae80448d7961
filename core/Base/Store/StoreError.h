#pragma once

#include <QString>

struct sqlite3;

namespace orvanta {

// A failure of the local store, as a value: SQLite's own errors, errors of the
// data folder, and queries the store refuses.
struct StoreError {
    QString domain;
    int code = 0;
    QString description;

    // The domain of queries that name unknown entities or attributes, or that
    // cannot be turned into SQL.
    static QString queryDomain() { return QStringLiteral("Query"); }
    static QString sqliteDomain() { return QStringLiteral("SQLite"); }

    static StoreError query(const QString &description) { return { queryDomain(), 1, description }; }
    // The last error of a connection, with what was being done.
    static StoreError fromSqlite(sqlite3 *db, int code, const QString &doing);

    // Whether SQLite found the file corrupt or not a database: the store then
    // moves it aside at its next call and goes on with a fresh one.
    bool isDamage() const;

    // A structured rendering for dumps on standard output.
    QString dump() const;
};

} // namespace orvanta
