#include "Base/Store/StoreSalvage.h"

#include "Base/Store/SqlBuilder.h"
#include "SupportingFiles/SystemLog.h"

#include <QFile>
#include <QStringList>
#include <QUtf8StringView>

#include <sqlite3.h>

#include <limits>
#include <mutex>
#include <vector>

namespace orvanta {

namespace {

struct Rows {
    QString entity;
    QString column;
    QString value;
};

std::mutex &registryMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::vector<Rows> &registry()
{
    static auto *rows = new std::vector<Rows>; // never destroyed
    return *rows;
}

QStringList columnsOf(sqlite3 *db, const char *schema, const QString &table)
{
    QStringList columns;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("PRAGMA ") + schema + ".table_info(" + SqlBuilder::quoted(table) + ')';
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    return columns;
}

bool textsAreUtf8(sqlite3_stmt *row, int columns)
{
    for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(row, i) != SQLITE_TEXT)
            continue;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, i));
        if (!QUtf8StringView(text, sqlite3_column_bytes(row, i)).isValidUtf8())
            return false;
    }
    return true;
}

// Copies what can be read of one table's rows, past the rows the damaged
// file cannot give.
int carryRows(sqlite3 *damaged, sqlite3 *fresh, const Rows &rows, QString *failure)
{
    const QStringList freshColumns = columnsOf(fresh, "main", rows.entity);
    QStringList columns;
    for (const QString &column : columnsOf(damaged, "main", rows.entity)) {
        if (freshColumns.contains(column, Qt::CaseInsensitive))
            columns << column;
    }
    if (columns.isEmpty() || !columns.contains(rows.column, Qt::CaseInsensitive)) {
        *failure = QStringLiteral("its table %1 cannot be read").arg(rows.entity);
        return 0;
    }
    QByteArray list;
    QByteArray placeholders;
    for (const QString &column : columns) {
        list += (list.isEmpty() ? "" : ", ") + SqlBuilder::quoted(column);
        placeholders += placeholders.isEmpty() ? "?" : ", ?";
    }
    // A scan of the table itself, in rowid order: its indexes may be what is
    // damaged, and a scan stopped by a damaged page goes on past it.
    const QByteArray select = "SELECT rowid, " + list + " FROM " + SqlBuilder::quoted(rows.entity)
        + " NOT INDEXED WHERE rowid > ? AND " + SqlBuilder::quoted(rows.column) + " = ? ORDER BY rowid";
    const QByteArray insert
        = "INSERT INTO " + SqlBuilder::quoted(rows.entity) + " (" + list + ") VALUES (" + placeholders + ')';
    sqlite3_stmt *reader = nullptr;
    sqlite3_stmt *writer = nullptr;
    int carried = 0;
    if (sqlite3_prepare_v2(damaged, select.constData(), -1, &reader, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(fresh, insert.constData(), -1, &writer, nullptr) != SQLITE_OK) {
        *failure = QString::fromUtf8(sqlite3_errmsg(reader ? fresh : damaged));
    } else {
        const QByteArray value = rows.value.toUtf8();
        sqlite3_exec(fresh, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Past a row that cannot be read, the scan starts again one rowid on,
        // until this many in a row give nothing.
        constexpr int unreadableRowidsLimit = 4096;
        sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
        sqlite3_int64 from = last;
        int unreadable = 0;
        int spoiled = 0;
        while (unreadable < unreadableRowidsLimit) {
            sqlite3_reset(reader);
            sqlite3_bind_int64(reader, 1, from);
            sqlite3_bind_text(reader, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            int rc = SQLITE_ROW;
            bool read = false;
            while ((rc = sqlite3_step(reader)) == SQLITE_ROW) {
                read = true;
                last = sqlite3_column_int64(reader, 0);
                // Text that is not UTF-8 is damage the file's checks cannot
                // see; such a row would be read back as another record.
                if (!textsAreUtf8(reader, int(columns.size()) + 1)) {
                    ++spoiled;
                    continue;
                }
                for (int i = 0; i < columns.size(); ++i)
                    sqlite3_bind_value(writer, i + 1, sqlite3_column_value(reader, i + 1));
                if (sqlite3_step(writer) == SQLITE_DONE)
                    ++carried;
                sqlite3_reset(writer);
                sqlite3_clear_bindings(writer);
            }
            if (rc == SQLITE_DONE)
                break;
            if (failure->isEmpty())
                *failure = QString::fromUtf8(sqlite3_errmsg(damaged));
            unreadable = read ? 1 : unreadable + 1;
            if (read)
                from = last;
            if (from == std::numeric_limits<sqlite3_int64>::max())
                break;
            ++from;
        }
        if (spoiled > 0 && failure->isEmpty())
            *failure = QStringLiteral("%1 rows hold text that is not UTF-8").arg(spoiled);
        if (sqlite3_exec(fresh, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *failure = QString::fromUtf8(sqlite3_errmsg(fresh));
            sqlite3_exec(fresh, "ROLLBACK", nullptr, nullptr, nullptr);
            carried = 0;
        }
    }
    sqlite3_finalize(reader);
    sqlite3_finalize(writer);
    return carried;
}

std::vector<Rows> registeredRows()
{
    std::lock_guard lock(registryMutex());
    return registry();
}

} // namespace

StoreSalvage::StoreSalvage(QString entity, QString column, QString value)
{
    std::lock_guard lock(registryMutex());
    registry().push_back({ std::move(entity), std::move(column), std::move(value) });
}

int StoreSalvage::carryOver(sqlite3 *fresh, const QString &movedPath)
{
    const std::vector<Rows> tables = registeredRows();
    // A file gone while its journal was kept still gives what the journal holds.
    const bool mainKept = QFile::exists(movedPath);
    if (tables.empty() || (!mainKept && !QFile::exists(movedPath + QStringLiteral("-wal"))))
        return 0;

    // Read from a copy, so the moved file stays as it was found. The copy's
    // header gives no page count: SQLite then goes by the file's size, and
    // a file cut short still gives the pages it has. An empty one becomes a
    // page of zeros, since SQLite would drop the journal of an empty file
    // rather than read the pages it holds.
    const QString copy = movedPath + QStringLiteral(".salvage");
    const auto removeCopy = [&copy] {
        for (const char *suffix : { "", "-wal", "-shm", "-journal" })
            QFile::remove(copy + QLatin1String(suffix));
    };
    removeCopy();
    bool copied = mainKept ? QFile::copy(movedPath, copy) : QFile(copy).open(QIODevice::WriteOnly);
    for (const char *suffix : { "-wal", "-journal" }) {
        if (copied && QFile::exists(movedPath + QLatin1String(suffix)))
            copied = QFile::copy(movedPath + QLatin1String(suffix), copy + QLatin1String(suffix));
    }
    if (copied) {
        QFile header(copy);
        constexpr qint64 pageCountOffset = 28;
        constexpr qint64 pageSize = 4096;
        copied = header.open(QIODevice::ReadWrite)
            && (header.size() > 0 || header.write(QByteArray(pageSize, '\0')) == pageSize)
            && (header.size() < pageCountOffset + 4
                || (header.seek(pageCountOffset) && header.write(QByteArray(4, '\0')) == 4));
    }

    sqlite3 *damaged = nullptr;
    int total = 0;
    const int rc = copied ? sqlite3_open_v2(QFile::encodeName(copy).constData(), &damaged,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                          : SQLITE_CANTOPEN;
    if (rc == SQLITE_OK) {
        // A damaged entry of another table's schema would otherwise keep
        // every table from being read; the copy is never written.
        sqlite3_exec(damaged, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        for (const Rows &rows : tables) {
            QString failure;
            const int carried = carryRows(damaged, fresh, rows, &failure);
            total += carried;
            // The move aside was logged as the error; this says what it kept.
            if (!failure.isEmpty()) {
                qCInfo(systemLog).noquote()
                    << QStringLiteral("%1 rows of %2 were carried from the damaged store %3; the rest cannot "
                                      "be read (%4)")
                           .arg(carried)
                           .arg(rows.entity, movedPath, failure);
            } else {
                qCInfo(systemLog).noquote() << QStringLiteral("%1 rows of %2 were carried from the damaged store %3")
                                                   .arg(carried)
                                                   .arg(rows.entity, movedPath);
            }
        }
    } else {
        qCInfo(systemLog).noquote() << QStringLiteral(
            "Nothing was carried from the damaged store %1: it cannot be opened (%2)")
                                           .arg(movedPath, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    sqlite3_close_v2(damaged);
    removeCopy();
    return total;
}

std::optional<QString> StoreSalvage::checkTables(sqlite3 *db)
{
    for (const Rows &rows : registeredRows()) {
        if (columnsOf(db, "main", rows.entity).isEmpty())
            continue;
        const QByteArray sql = "PRAGMA integrity_check(" + SqlBuilder::quoted(rows.entity) + ")";
        sqlite3_stmt *statement = nullptr;
        QString verdict;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            verdict = QString::fromUtf8(sqlite3_errmsg(db));
        else
            verdict = QStringLiteral("ok"); // a check that could not run proves nothing
        sqlite3_finalize(statement);
        if (verdict != QLatin1String("ok"))
            return verdict;
    }
    return std::nullopt;
}

std::optional<qint64> StoreSalvage::count(sqlite3 *db, QString *failure)
{
    // A schema that cannot be read would pass for one without the tables.
    sqlite3_stmt *schema = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &schema, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(schema);
    sqlite3_finalize(schema);
    if (rc != SQLITE_ROW) {
        *failure = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }

    qint64 total = 0;
    for (const Rows &rows : registeredRows()) {
        if (!columnsOf(db, "main", rows.entity).contains(rows.column, Qt::CaseInsensitive))
            continue;
        const QByteArray sql = "SELECT count(*) FROM " + SqlBuilder::quoted(rows.entity) + " WHERE "
            + SqlBuilder::quoted(rows.column) + " = ?";
        sqlite3_stmt *statement = nullptr;
        rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray value = rows.value.toUtf8();
            sqlite3_bind_text(statement, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            if ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                total += sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW) {
            *failure = QString::fromUtf8(sqlite3_errmsg(db));
            return std::nullopt;
        }
    }
    return total;
}

} // namespace orvanta
