/*
 * Brings the tables, columns and indexes of an open store file up to what the given entities
 * describe, adding what is missing and dropping nothing. migrate() first compares the hash of the
 * entities with the one kept in the file and looks for each table, index and column by name; when
 * all agree it writes nothing. Otherwise a single write transaction adds what is missing entity by
 * entity and stores the new hash last, so a failure at any step leaves the file as it was. The
 * helpers return errors instead of rolling back, which is left to migrate().
 */
#include "Base/Store/SchemaMigrator.h"

#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SQLiteConnection.h"
#include "Base/Store/SqlBuilder.h"

#include <QSet>

#include <sqlite3.h>

namespace orvanta {

namespace {

// A failed prepare, a failed step and an empty table all give none, which equals no hash, so each
// of them leads to a migration.
std::optional<QByteArray> storedHash(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("SELECT hash FROM ") + SchemaMigrator::schemaTable();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt; // no table yet
    }
    std::optional<QByteArray> hash;
    if (sqlite3_step(statement) == SQLITE_ROW)
        hash = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return hash;
}

// Names are lowered because SQLite matches column names without regard to case. A table that does
// not exist yields no rows rather than an error, so the set then stays empty.
std::optional<StoreError> existingColumns(sqlite3 *db, const QString &table, QSet<QString> *columns)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "PRAGMA table_info(" + SqlBuilder::quoted(table) + ')';
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            columns->insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))).toLower());
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return StoreError::fromSqlite(db, rc, QStringLiteral("cannot read the columns of %1").arg(table));
    return std::nullopt;
}

// Runs a single statement with one step, which is enough for statements whose rows nobody needs; a
// returned row counts as success. The value, if given, is bound to the first parameter.
std::optional<StoreError> execute(sqlite3 *db, const QByteArray &sql, const SqlValue *value = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
    if (rc == SQLITE_OK && value)
        rc = value->bindTo(statement, 1);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return StoreError::fromSqlite(
            db, rc, QStringLiteral("cannot migrate the store (%1)").arg(QString::fromUtf8(sql)));
    return std::nullopt;
}

// A new table gets its columns from the CREATE, so the loop after it finds nothing to add. For an
// existing table holding a and b and an entity with a, b and c, the CREATE does nothing and one
// ALTER adds c. Types of existing columns are not compared.
std::optional<StoreError> migrateEntity(sqlite3 *db, const EntityDescription &entity)
{
    const QByteArray table = SqlBuilder::quoted(entity.name());
    QByteArray create = "CREATE TABLE IF NOT EXISTS " + table + " (";
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        const AttributeDescription &attribute = entity.attributes()[i];
        create += (i > 0 ? ", " : "") + SqlBuilder::quoted(attribute.name) + ' ' + columnType(attribute.type);
    }
    create += ')';
    if (auto error = execute(db, create))
        return error;

    QSet<QString> columns;
    if (auto error = existingColumns(db, entity.name(), &columns))
        return error;
    for (const AttributeDescription &attribute : entity.attributes()) {
        if (columns.contains(attribute.name.toLower()))
            continue;
        const QByteArray add = "ALTER TABLE " + table + " ADD COLUMN " + SqlBuilder::quoted(attribute.name) + ' '
            + columnType(attribute.type);
        if (auto error = execute(db, add))
            return error;
    }

    // Indexes come after the columns, since an index may name a column that was only just added.
    for (std::size_t i = 0; i < entity.indexes().size(); ++i) {
        QByteArray index
            = "CREATE INDEX IF NOT EXISTS " + SqlBuilder::quoted(entity.indexName(i)) + " ON " + table + " (";
        const QStringList &attributes = entity.indexes()[i].attributes;
        for (qsizetype j = 0; j < attributes.size(); ++j)
            index += (j > 0 ? ", " : "") + SqlBuilder::quoted(attributes[j]);
        index += ')';
        if (auto error = execute(db, index))
            return error;
    }
    return std::nullopt;
}

// The number of schema entries (tables, indexes and the rest) of the file.
qint64 tableCount(sqlite3 *db, std::optional<StoreError> *error)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    // Stays -1 on failure, so an unreadable schema is not mistaken for an empty file.
    qint64 count = -1;
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW)
        *error = StoreError::fromSqlite(db, rc, QStringLiteral("cannot read the schema of the store"));
    return count;
}

// Whether every table, column and index of the entities is in the file: the
// stored hash says what was migrated, not what is still there.
bool schemaComplete(sqlite3 *db, const std::vector<std::shared_ptr<const EntityDescription>> &entities)
{
    QSet<QString> names;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'index')", -1, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        // Failures here count as incomplete: the migration then runs and meets the error where it
        // can be reported.
        return false;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).toLower());
    sqlite3_finalize(statement);
    for (const auto &entity : entities) {
        if (!names.contains(entity->name().toLower()))
            return false;
        for (std::size_t i = 0; i < entity->indexes().size(); ++i) {
            if (!names.contains(entity->indexName(i).toLower()))
                return false;
        }
        QSet<QString> columns;
        if (existingColumns(db, entity->name(), &columns))
            return false;
        for (const AttributeDescription &attribute : entity->attributes()) {
            if (!columns.contains(attribute.name.toLower()))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<StoreError> SchemaMigrator::migrate(
    SQLiteConnection &connection, const std::vector<std::shared_ptr<const EntityDescription>> &entities)
{
    sqlite3 *db = connection.handle();
    const QByteArray hash = EntityRegistry::schemaHash(entities);
    if (storedHash(db) == hash && schemaComplete(db, entities))
        return std::nullopt;

    // Takes the write lock before the schema is read again, so no other writer can change it
    // between the look and the additions. If this fails there is no transaction of ours to roll
    // back, hence the direct return.
    if (auto error = execute(db, "BEGIN IMMEDIATE"))
        return error;
    // Only a file this build creates is known to be of its generation.
    std::optional<StoreError> error;
    // Must come before the hash table is created, which would itself make the count 1.
    if (tableCount(db, &error) == 0 && !error)
        error = execute(db, "PRAGMA user_version = " + QByteArray::number(schemaGeneration));
    if (!error)
        error = execute(db, QByteArray("CREATE TABLE IF NOT EXISTS ") + schemaTable() + " (hash TEXT NOT NULL)");
    for (std::size_t i = 0; !error && i < entities.size(); ++i)
        error = migrateEntity(db, *entities[i]);
    // Emptying the table first keeps it at one row, the one storedHash() reads.
    if (!error)
        error = execute(db, QByteArray("DELETE FROM ") + schemaTable());
    if (!error) {
        const SqlValue value = SqlValue::fromText(hash);
        error = execute(db, QByteArray("INSERT INTO ") + schemaTable() + " (hash) VALUES (?)", &value);
    }
    if (!error)
        error = execute(db, "COMMIT");
    // Also covers a failed COMMIT, which can leave the transaction open. The result is ignored
    // because SQLite may already have rolled back by itself, and the first error is the one to
    // return.
    if (error)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
}

} // namespace orvanta
