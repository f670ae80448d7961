/*
 * Builds store errors from SQLite result codes and tells a damaged file from other failures.
 */
#include "Base/Store/StoreError.h"

#include <sqlite3.h>

namespace orvanta {

StoreError StoreError::fromSqlite(sqlite3 *db, int code, const QString &doing)
{
    // Without a connection only SQLite's general text for the code is available.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return { sqliteDomain(), code, QStringLiteral("%1: %2 (SQLite error %3)").arg(doing, message).arg(code) };
}

bool StoreError::isDamage() const
{
    // Extended codes carry the primary code in their low byte: 267 gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return domain == sqliteDomain() && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

QString StoreError::dump() const
{
    return QStringLiteral("StoreError {\n  domain: %1\n  code: %2\n  description: %3\n}")
        .arg(domain)
        .arg(code)
        .arg(description);
}

} // namespace orvanta
