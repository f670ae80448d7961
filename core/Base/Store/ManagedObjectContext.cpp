/*
 * Runs fetches, counts, inserts, updates and deletes over one leased connection. New objects wait
 * in m_inserted until processPendingChanges() writes them, which happens before a request runs, so
 * that its statement sees them. The first write opens a transaction that stays open across calls
 * until save() commits it or rollback() drops it. A failed write is kept in m_failure, which holds
 * back later requests until save() reports it and rolls everything back. Statements belong to the
 * connection, so each use holds a StatementScope that resets them.
 */
#include "Base/Store/ManagedObjectContext.h"

#include "Base/Store/AttributeCodec.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SQLiteConnection.h"
#include "Base/Store/SQLiteStore.h"
#include "Base/Store/SqlBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace orvanta {

namespace {

// Puts the failed step in front of the description and keeps domain and code, so callers can still
// tell errors apart by code.
StoreError doing(const QString &what, const StoreError &error)
{
    return { error.domain, error.code, QStringLiteral("%1: %2").arg(what, error.description) };
}

// A name read from the store file rather than from a registered entity, so
// it may hold a quote.
QByteArray quotedName(const QString &name)
{
    // SQL writes a quote inside a quoted name as two, so a"b becomes "a""b".
    QByteArray utf8 = name.toUtf8();
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

} // namespace

ManagedObjectContext::ManagedObjectContext(StoreLease lease)
    : m_lease(std::move(lease))
{
}

ManagedObjectContext::~ManagedObjectContext()
{
    // A context that goes away without save() loses its queued objects and its open transaction.
    // This runs in the destructor body, while the lease is still held.
    rollback();
}

// Returns an error or nothing, so a result that tests false means the entity was found. The last
// entity found is kept, which spares the registry's lock when calls in a row name the same one.
std::optional<StoreError> ManagedObjectContext::entity(
    const QString &name, std::shared_ptr<const EntityDescription> *entity) const
{
    if (m_lastEntity && m_lastEntity->name() == name) {
        *entity = m_lastEntity;
        return std::nullopt;
    }
    *entity = EntityRegistry::instance().entity(name);
    if (*entity)
        m_lastEntity = *entity;
    else
        return StoreError::query(QStringLiteral("the entity \"%1\" is not in the model").arg(name));
    return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::bindAll(sqlite3_stmt *statement, const std::vector<SqlValue> &bindings)
{
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        // SQLite counts parameters from 1, so bindings[0] goes to parameter 1.
        const int rc = bindings[i].bindTo(statement, int(i) + 1);
        if (rc != SQLITE_OK)
            return StoreError::fromSqlite(m_lease.connection().handle(), rc, QStringLiteral("cannot bind a value"));
    }
    return std::nullopt;
}

// Looks the entity up, writes the statement for the request and brings the
// context's pending changes in first, so the statement sees them.
std::optional<StoreError> ManagedObjectContext::prepareQuery(const FetchRequest &request, StatementBuilder build,
    std::shared_ptr<const EntityDescription> *description, std::optional<SqlStatementText> *sql)
{
    if (auto error = entity(request.entityName, description))
        return error;
    StoreError error;
    *sql = build(**description, request, &error);
    if (!*sql)
        return error;
    // Comes after the build, so a request that cannot be built returns without writing the queue.
    // The failure returned next may come from these inserts or from an earlier write, and either
    // one keeps the query from running.
    processPendingChanges();
    return m_failure;
}

// The connection's compiled statement for sql with its values bound. The
// caller resets it when done (StatementScope); a failed bind resets it here.
std::optional<StoreError> ManagedObjectContext::compile(const SqlStatementText &sql, sqlite3_stmt **statement)
{
    StoreError error;
    *statement = m_lease.connection().statement(sql.sql, &error);
    if (!*statement)
        return failed(error);
    if (auto bindError = bindAll(*statement, sql.bindings)) {
        StatementScope reset(*statement);
        return bindError;
    }
    return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::execute(
    const FetchRequest &request, std::vector<ManagedObject> *rows, qint64 maxRows)
{
    // With a bound, the one batch of that many rows ends the reading.
    std::optional<StoreError> error
        = execute(request, maxRows > 0 ? maxRows : 0, [rows, maxRows](std::vector<ManagedObject> &&read) {
              *rows = std::move(read);
              // With maxRows 10 and 25 matches, the first batch of 10 arrives and false ends the
              // stepping. With 4 matches the batch never fills, and the closing call delivers
              // those 4.
              return maxRows <= 0;
          });
    // Clears whatever the caller passed in, so old rows cannot pass for a result.
    if (error)
        rows->clear();
    return error;
}

// Hands rows to the callback in batches, or all at once when batch is 0. The callback returns
// false to stop, which counts as success. Reading to the end makes one closing call with what is
// left, even if that is nothing: 20 rows in batches of 10 arrive as 10, 10 and 0.
std::optional<StoreError> ManagedObjectContext::execute(const FetchRequest &request, qint64 batch,
    const std::function<bool(std::vector<ManagedObject> &&)> &each, const ColumnReading &reading)
{
    std::shared_ptr<const EntityDescription> description;
    std::optional<SqlStatementText> sql;
    if (auto error = prepareQuery(request, &SqlBuilder::select, &description, &sql))
        return error;
    sqlite3_stmt *statement = nullptr;
    if (auto error = compile(*sql, &statement))
        return error;
    StatementScope scope(statement);
    SQLiteConnection &connection = m_lease.connection();

    const std::vector<AttributeDescription> &attributes = description->attributes();
    // How to read each column, resolved once for the statement.
    enum class Reading { skipped, decoded, keptEncoded };
    // An empty read list means all columns are decoded; otherwise a column starts as skipped and
    // must be named. Names the entity does not have are ignored.
    std::vector<Reading> readings(attributes.size(), reading.read.isEmpty() ? Reading::decoded : Reading::skipped);
    for (const QString &name : reading.read) {
        if (const int position = description->indexOf(name); position >= 0)
            readings[std::size_t(position)] = Reading::decoded;
    }
    // Has to follow the loop above, because it changes only columns already marked as decoded. A
    // transformable column missing from a non-empty read list therefore stays skipped even when it
    // is named here.
    for (const QString &name : reading.keptEncoded) {
        const int position = description->indexOf(name);
        if (position >= 0 && attributes[std::size_t(position)].type == AttributeType::Transformable
            && readings[std::size_t(position)] == Reading::decoded)
            readings[std::size_t(position)] = Reading::keptEncoded;
    }
    std::vector<ManagedObject> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Values are decoded into place rather than assigned over empty ones.
        std::vector<QVariant> values;
        values.reserve(attributes.size());
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            switch (readings[i]) {
            case Reading::skipped:
                // An invalid value holds the place, so positions still match the description, as
                // the ManagedObject constructor asserts.
                values.emplace_back();
                break;
            case Reading::decoded:
                // Statement column i is taken as attribute i, so SqlBuilder::select must list the
                // columns in declared order.
                values.push_back(AttributeCodec::decode(statement, int(i), attributes[i].type));
                break;
            case Reading::keptEncoded:
                values.push_back(AttributeCodec::decode(statement, int(i), attributes[i].type, &attributes[i].name));
                break;
            }
        }
        rows.emplace_back(description, std::move(values));
        if (batch > 0 && qint64(rows.size()) >= batch) {
            // The exchange leaves rows empty and ready for the next batch, whatever the callback
            // does with the one it was given.
            if (!each(std::exchange(rows, {})))
                return std::nullopt;
        }
    }
    // Batches already handed over stay with the callback; the rows gathered since the last one are
    // dropped.
    if (rc != SQLITE_DONE) {
        return failed(StoreError::fromSqlite(
            connection.handle(), rc, QStringLiteral("cannot fetch %1 rows").arg(request.entityName)));
    }
    each(std::move(rows));
    return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::executeColumns(
    const FetchRequest &request, const QStringList &attributes, std::vector<QVariantList> *columns)
{
    // Sized before the checks, so the caller finds one list per requested attribute even when an
    // error returns early.
    columns->assign(std::size_t(attributes.size()), QVariantList());
    std::shared_ptr<const EntityDescription> description;
    if (auto error = entity(request.entityName, &description))
        return error;
    std::vector<int> positions;
    positions.reserve(std::size_t(attributes.size()));
    // Positions follow the requested order. For attributes a, b and c, a request for c and a gives
    // positions 2 and 0, and column 0 of the statement is then c.
    for (const QString &name : attributes) {
        const int position = description->indexOf(name);
        if (position < 0)
            return StoreError::query(
                QStringLiteral("the entity \"%1\" has no attribute \"%2\"").arg(description->name(), name));
        positions.push_back(position);
    }
    StoreError buildError;
    const std::optional<SqlStatementText> sql
        = SqlBuilder::selectColumns(*description, request, positions, &buildError);
    if (!sql)
        return buildError;
    processPendingChanges();
    if (m_failure)
        return m_failure;
    sqlite3_stmt *statement = nullptr;
    if (auto error = compile(*sql, &statement))
        return error;
    StatementScope scope(statement);
    SQLiteConnection &connection = m_lease.connection();

    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const AttributeType type = description->attributes()[std::size_t(positions[i])].type;
            (*columns)[i].append(AttributeCodec::plain(AttributeCodec::decode(statement, int(i), type)));
        }
    }
    if (rc != SQLITE_DONE) {
        // Drops the partly filled lists but keeps their number, as for an early error.
        columns->assign(std::size_t(attributes.size()), QVariantList());
        return failed(StoreError::fromSqlite(
            connection.handle(), rc, QStringLiteral("cannot fetch %1 rows").arg(request.entityName)));
    }
    return std::nullopt;
}

// Takes the write transaction before it looks, so no other connection can add a row between the
// answer and the writes that depend on it. Queued objects are written first and count as rows. The
// transaction stays open afterwards, even when the answer is no.
std::optional<StoreError> ManagedObjectContext::isEmptyForWriting(const QString &entityName, bool *empty)
{
    *empty = false;
    std::shared_ptr<const EntityDescription> description;
    if (auto error = entity(entityName, &description))
        return error;
    if (auto error = readyToWrite())
        return error;
    sqlite3_stmt *statement = nullptr;
    if (auto error
        = compile({ "SELECT 1 FROM " + SqlBuilder::quoted(description->name()) + " LIMIT 1", {} }, &statement))
        return error;
    StatementScope scope(statement);
    // One row is enough to know: SQLITE_ROW means the table holds something, SQLITE_DONE that it
    // is empty.
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return failed(StoreError::fromSqlite(
            m_lease.connection().handle(), rc, QStringLiteral("cannot read %1 rows").arg(entityName)));
    *empty = rc == SQLITE_DONE;
    return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::count(const FetchRequest &request, qint64 *count)
{
    std::shared_ptr<const EntityDescription> description;
    std::optional<SqlStatementText> sql;
    if (auto error = prepareQuery(request, &SqlBuilder::count, &description, &sql))
        return error;
    sqlite3_stmt *statement = nullptr;
    if (auto error = compile(*sql, &statement))
        return error;
    StatementScope scope(statement);
    SQLiteConnection &connection = m_lease.connection();
    const int rc = sqlite3_step(statement);
    // A count gives a row even when nothing matches, so SQLITE_DONE is a failure here too.
    if (rc != SQLITE_ROW)
        return failed(StoreError::fromSqlite(
            connection.handle(), rc, QStringLiteral("cannot count %1 rows").arg(request.entityName)));
    *count = sqlite3_column_int64(statement, 0);
    return std::nullopt;
}

// Objects still queued are written first, so those that match the request are deleted as well.
std::optional<StoreError> ManagedObjectContext::deleteObjects(const FetchRequest &request, qint64 *deleted)
{
    *deleted = 0;
    std::shared_ptr<const EntityDescription> description;
    std::optional<SqlStatementText> sql;
    if (auto error = prepareQuery(request, &SqlBuilder::deleteRows, &description, &sql))
        return error;
    return runDelete(*sql, request.entityName, deleted);
}

namespace {

// A parameter's value as "key = ?" compares it; none for NULL (which compares
// with IS NULL) or a value that does not fit the attribute: the general road
// of a built predicate takes those, and refuses what does not fit.
std::optional<SqlValue> equalityValue(AttributeType type, const QString &text)
{
    const QVariant value(text);
    if (AttributeCodec::isNull(value))
        return std::nullopt;
    std::optional<SqlValue> stored = AttributeCodec::encode(type, value, nullptr);
    if (!stored || stored->kind == SqlValue::Kind::Null)
        return std::nullopt;
    return stored;
}

} // namespace

// Deletes by plain equality with SQL text kept per entity and key list, so a repeated call binds
// new values and builds nothing. Whatever that form cannot express goes to deleteObjects() with a
// full query: no parameters, an unknown entity or key, a transformable attribute, or a value that
// does not compare with "=".
std::optional<StoreError> ManagedObjectContext::deleteMatching(
    const QString &entityName, const QueryParameters &parameters, qint64 *deleted)
{
    *deleted = 0;
    std::shared_ptr<const EntityDescription> description;
    if (!parameters.isEmpty() && !entity(entityName, &description)) {
        const auto sameKeys = [&](const DeleteShape &shape) {
            // Comparing addresses is enough, since the registry neither replaces nor drops a
            // description once it is added.
            if (shape.entity != description.get() || shape.keys.size() != parameters.size())
                return false;
            // Keys are compared in iteration order, the same order in which the positions were
            // gathered and the values are bound below. That keeps each value with its own
            // placeholder.
            qsizetype i = 0;
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it, ++i) {
                if (shape.keys[i] != it.key())
                    return false;
            }
            return true;
        };
        auto shape = std::find_if(m_deleteShapes.begin(), m_deleteShapes.end(), sameKeys);
        if (shape == m_deleteShapes.end()) {
            DeleteShape added { description.get(), {}, {}, {} };
            std::vector<int> positions;
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
                const int position = description->indexOf(it.key());
                // An unknown key, or one the store cannot compare, takes the
                // general road, which reports it.
                if (position < 0
                    || description->attributes()[std::size_t(position)].type == AttributeType::Transformable)
                    return deleteObjects(
                        Query { .entity = entityName, .parameters = parameters }.fetchRequest(), deleted);
                added.keys.append(it.key());
                added.types.push_back(description->attributes()[std::size_t(position)].type);
                positions.push_back(position);
            }
            added.sql = SqlBuilder::deleteWhereEqual(*description, positions);
            shape = m_deleteShapes.insert(m_deleteShapes.end(), std::move(added));
        }
        m_deleteText.bindings.clear();
        std::size_t i = 0;
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it, ++i) {
            // The shape stays cached even when this value has to take the general road, so the
            // next call with the same keys can still use it.
            std::optional<SqlValue> stored = equalityValue(shape->types[i], it.value());
            if (!stored)
                return deleteObjects(Query { .entity = entityName, .parameters = parameters }.fetchRequest(), deleted);
            m_deleteText.bindings.push_back(std::move(*stored));
        }
        // runDelete() does not write the queue itself. Without this call, matching objects
        // inserted just before would survive the delete.
        processPendingChanges();
        if (m_failure)
            return m_failure;
        m_deleteText.sql = shape->sql;
        return runDelete(m_deleteText, entityName, deleted);
    }
    return deleteObjects(Query { .entity = entityName, .parameters = parameters }.fetchRequest(), deleted);
}

// Deletes the rows whose key equals one of the values, adding up the counts and returning the
// first error met. A value listed twice adds nothing to the count, as its rows are already gone.
std::optional<StoreError> ManagedObjectContext::deleteMatchingAny(
    const QString &entityName, const QString &key, const QStringList &values, qint64 *deleted)
{
    *deleted = 0;
    std::optional<StoreError> firstError;
    const auto oneByOne = [&](const QStringList &some) {
        // An error does not stop the loop; the remaining values still get their turn. The error
        // variable is shared with the chunk loop below, so an earlier error from there is the one
        // returned.
        for (const QString &value : some) {
            qint64 one = 0;
            std::optional<StoreError> error = deleteMatching(entityName, QueryParameters { { key, value } }, &one);
            *deleted += one;
            if (error && !firstError)
                firstError = std::move(error);
        }
        return firstError;
    };

    std::shared_ptr<const EntityDescription> description;
    // An empty list ends here with no error and a count of 0. An unknown entity goes through
    // deleteMatching(), which reports it.
    if (values.isEmpty() || entity(entityName, &description))
        return oneByOne(values);
    const int position = description->indexOf(key);
    if (position < 0 || description->attributes()[std::size_t(position)].type == AttributeType::Transformable)
        return oneByOne(values);
    const AttributeType type = description->attributes()[std::size_t(position)].type;

    // Values that compare with "=" go in chunks; the rest (NULL, a value that
    // does not fit) take deleteMatching()'s own road.
    std::vector<SqlValue> comparable;
    comparable.reserve(std::size_t(values.size()));
    // Kept in step with comparable. The chunks move the encoded values out, so a retry needs the
    // original texts.
    QStringList comparableValues;
    QStringList others;
    for (const QString &value : values) {
        std::optional<SqlValue> stored = equalityValue(type, value);
        if (stored) {
            comparable.push_back(std::move(*stored));
            comparableValues.append(value);
        } else {
            others.append(value);
        }
    }

    // Done once for all chunks, since runDelete() leaves the queue alone.
    processPendingChanges();
    if (m_failure)
        return m_failure;

    // One statement text for every chunk, the last padded with NULLs, so the
    // connection prepares it once.
    constexpr std::size_t chunk = 256;
    auto shape = std::find_if(m_deleteAnyShapes.begin(), m_deleteAnyShapes.end(),
        [&](const DeleteAnyShape &s) { return s.entity == description.get() && s.position == position; });
    if (shape == m_deleteAnyShapes.end())
        shape = m_deleteAnyShapes.insert(m_deleteAnyShapes.end(),
            DeleteAnyShape {
                description.get(), position, SqlBuilder::deleteWhereIn(*description, position, int(chunk)) });
    // With 600 values, start takes 0, 256 and 512: two full chunks, then one of 88 values and 168
    // NULLs.
    for (std::size_t start = 0; start < comparable.size(); start += chunk) {
        m_deleteText.sql = shape->sql;
        m_deleteText.bindings.clear();
        // A NULL inside IN matches no row, so the padding deletes nothing.
        for (std::size_t i = start; i < start + chunk; ++i)
            m_deleteText.bindings.push_back(i < comparable.size() ? std::move(comparable[i]) : SqlValue::null());
        qint64 some = 0;
        std::optional<StoreError> error = runDelete(m_deleteText, entityName, &some);
        *deleted += some;
        if (error) {
            // A statement SQLite refused leaves the rest to the road of one
            // query each; a failed write already fails the save.
            firstError = std::move(error);
            // Begins at the failed chunk itself, because start has not moved on: a failure in the
            // second chunk retries from value 256.
            oneByOne(comparableValues.mid(qsizetype(start)));
            break;
        }
    }
    // The values set aside run even after a chunk has failed, and the result still carries the
    // first error.
    return oneByOne(others);
}

// Expects the caller to have written the queued objects. It opens the transaction if none is open
// and leaves it open for save(). An error before the step has changed no rows and goes back to the
// caller; a failed step is also noted, so that the save fails.
std::optional<StoreError> ManagedObjectContext::runDelete(
    const SqlStatementText &sql, const QString &entityName, qint64 *deleted)
{
    if (auto beginError = beginTransaction())
        return beginError;

    sqlite3_stmt *statement = nullptr;
    if (auto error = compile(sql, &statement))
        return error;
    StatementScope scope(statement);
    SQLiteConnection &connection = m_lease.connection();
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        const StoreError stepError = failed(
            StoreError::fromSqlite(connection.handle(), rc, QStringLiteral("cannot delete %1 rows").arg(entityName)));
        noteWriteFailure(stepError);
        return stepError;
    }
    *deleted = sqlite3_changes64(connection.handle());
    return std::nullopt;
}

// Lists the tables the file holds, in name order, whether or not an entity is registered for them.
std::optional<StoreError> ManagedObjectContext::storedTables(QStringList *tables)
{
    tables->clear();
    sqlite3_stmt *statement = nullptr;
    if (auto error = compile({ "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {} }, &statement))
        return error;
    StatementScope scope(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        // SQLite keeps this prefix for its own tables, such as sqlite_sequence.
        if (!name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            tables->append(name);
    }
    if (rc != SQLITE_DONE) {
        tables->clear();
        return failed(StoreError::fromSqlite(
            m_lease.connection().handle(), rc, QStringLiteral("cannot list the tables of the store")));
    }
    return std::nullopt;
}

// Works on names as the file has them, with no entity lookup, so it also reaches tables that no
// registered entity describes. Without a column it empties the table. The value is bound rather
// than written into the text, and a NULL value matches no row, since "= NULL" is not true for any.
std::optional<StoreError> ManagedObjectContext::deleteTableRows(
    const QString &table, qint64 *deleted, const QString &column, const SqlValue &value)
{
    *deleted = 0;
    SqlStatementText sql { "DELETE FROM " + quotedName(table), {} };
    if (!column.isEmpty()) {
        sql.sql += " WHERE " + quotedName(column) + " = ?";
        sql.bindings.push_back(value);
    }
    processPendingChanges();
    if (m_failure)
        return m_failure;
    return runDelete(sql, table, deleted);
}

std::optional<StoreError> ManagedObjectContext::updateObjects(
    const FetchRequest &request, const QString &attribute, const QVariant &value, qint64 *updated)
{
    *updated = 0;
    std::shared_ptr<const EntityDescription> description;
    if (auto error = entity(request.entityName, &description))
        return error;
    StoreError buildError;
    const std::optional<SqlStatementText> sql
        = SqlBuilder::updateAttribute(*description, request, attribute, value, &buildError);
    // A request or value that is refused returns before readyToWrite(), so it opens no transaction
    // and leaves the queue as it was.
    if (!sql)
        return buildError;
    if (auto error = readyToWrite())
        return error;

    sqlite3_stmt *statement = nullptr;
    if (auto error = compile(*sql, &statement))
        return error;
    StatementScope scope(statement);
    SQLiteConnection &connection = m_lease.connection();
    // The count taken after this step covers the rows the statement matched, including those that
    // already held the new value.
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        const StoreError stepError = failed(StoreError::fromSqlite(
            connection.handle(), rc, QStringLiteral("cannot update %1 rows").arg(request.entityName)));
        noteWriteFailure(stepError);
        return stepError;
    }
    *updated = sqlite3_changes64(connection.handle());
    return std::nullopt;
}

ManagedObject &ManagedObjectContext::insertNewObject(const QString &entityName)
{
    std::shared_ptr<const EntityDescription> description;
    if (auto error = entity(entityName, &description)) {
        // Besides failing the save, this keeps processPendingChanges() from passing the object to
        // insert(), which dereferences its entity.
        if (!m_failure)
            m_failure = error;
    }
    // The reference ends with the queue: the next fetch, count, delete, update or save clears it.
    // Set the values before any of those.
    return m_inserted.emplace_back(std::move(description));
}

// Writes the queued objects in the order they were added and stops at the first that fails. Errors
// are not returned but left in m_failure, which callers check next.
void ManagedObjectContext::processPendingChanges()
{
    if (m_inserted.empty())
        return;
    if (!m_failure) {
        if (auto error = beginTransaction()) {
            m_failure = error;
        } else {
            for (const ManagedObject &object : m_inserted) {
                if (auto insertError = insert(object)) {
                    noteWriteFailure(*insertError);
                    break;
                }
            }
        }
    }
    // Cleared on failure too. The save will fail as a whole, and an object left here could be
    // written a second time.
    m_inserted.clear();
}

std::optional<StoreError> ManagedObjectContext::insert(const ManagedObject &object)
{
    const EntityDescription &description = *object.entity();
    if (!object.problem().isEmpty())
        return StoreError::query(object.problem());

    SQLiteConnection &connection = m_lease.connection();
    // A run of inserts into one entity reuses the last statement without asking the connection for
    // it. The pointer is trusted while entity, connection and statement epoch all still match.
    sqlite3_stmt *statement = m_lastInsert.statement;
    if (m_lastInsert.entity != &description || m_lastInsert.connection != &connection
        || m_lastInsert.epoch != connection.statementEpoch()) {
        // The SQL text is built once per entity and kept, even when the statement has to be
        // fetched again.
        auto cached = m_insertSql.constFind(&description);
        if (cached == m_insertSql.cend())
            cached = m_insertSql.insert(&description, SqlBuilder::insert(description));
        StoreError error;
        statement = connection.statement(*cached, &error);
        if (!statement) {
            // Forgets the old statement, so the next insert asks the connection again.
            m_lastInsert = {};
            return failed(error);
        }
        m_lastInsert = { &description, &connection, connection.statementEpoch(), statement };
    }
    StatementScope scope(statement);

    const std::vector<AttributeDescription> &attributes = description.attributes();
    // One buffer serves all inserts and is resized to the entity at hand, so bindAll() binds
    // exactly one value per attribute.
    m_rowValues.resize(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        QString problem;
        // A value that cannot be encoded returns before anything is bound or stepped, so no part
        // of the row is stored.
        if (!AttributeCodec::encodeInto(attributes[i].type, object.valueAt(i), &m_rowValues[i], &problem))
            return StoreError::query(QStringLiteral("the value of \"%1\" of entity \"%2\" cannot be stored: %3")
                                         .arg(attributes[i].name, description.name(), problem));
    }
    if (auto bindError = bindAll(statement, m_rowValues))
        return bindError;
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        return failed(StoreError::fromSqlite(
            connection.handle(), rc, QStringLiteral("cannot insert a %1 row").arg(description.name())));
    return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::readyToWrite()
{
    processPendingChanges();
    if (m_failure)
        return m_failure;
    // Still needed after the queue is written, because an empty queue opens no transaction.
    return beginTransaction();
}

std::optional<StoreError> ManagedObjectContext::beginTransaction()
{
    // One transaction serves all writes up to save() or rollback(), so they are stored or dropped
    // together.
    if (m_inTransaction)
        return std::nullopt;
    SQLiteStore &store = m_lease.store();
    if (auto error = store.beginWriting())
        return error;
    // IMMEDIATE takes the write lock now, so the transaction never has to
    // upgrade a read lock that another process made stale.
    if (auto error = m_lease.connection().execute("BEGIN IMMEDIATE")) {
        // No transaction began, so rollback() will not make this call later; the turn to write has
        // to be given back here.
        store.endWriting();
        return failed(doing(QStringLiteral("cannot begin a write"), *error));
    }
    // Set once both beginWriting() and BEGIN have succeeded. The places that clear it also call
    // endWriting(), which keeps the two calls paired.
    m_inTransaction = true;
    return std::nullopt;
}

StoreError ManagedObjectContext::failed(StoreError error)
{
    // Lets the store see the error along with the connection it came from; callers get back what
    // the store returns.
    return m_lease.store().noteFailure(m_lease.connection(), std::move(error));
}

void ManagedObjectContext::noteWriteFailure(const StoreError &error)
{
    // A write that failed fails the whole save, as if it had failed there;
    // SQLite may even have ended the transaction already (a full disk, an I/O
    // error), and later writes must not run outside it.
    if (!m_failure)
        m_failure = error;
}

void ManagedObjectContext::rollback()
{
    m_inserted.clear();
    if (!m_inTransaction)
        return;
    // The result is not looked at: if SQLite has already ended the transaction, this statement
    // fails and there is nothing left to undo.
    m_lease.connection().execute("ROLLBACK");
    m_inTransaction = false;
    // Comes after ROLLBACK, so the store hears of the end once the transaction is over.
    m_lease.store().endWriting();
}

// Writes the queue and commits, or undoes everything since the last save and returns the first
// failure. It does not keep part of the work.
std::optional<StoreError> ManagedObjectContext::save()
{
    processPendingChanges();
    if (m_failure) {
        const StoreError failure = *m_failure;
        // Cleared after the copy, so the context can take new work once the failed save has been
        // reported.
        m_failure.reset();
        rollback();
        return failure;
    }
    // Nothing has been written since the last save, so there is nothing to commit.
    if (!m_inTransaction)
        return std::nullopt;
    if (auto error = m_lease.connection().execute("COMMIT")) {
        const StoreError commitError = failed(doing(QStringLiteral("cannot commit a write"), *error));
        // A COMMIT that fails, for instance because the database is busy, can leave the
        // transaction open. Rolling back ends it and gives up the changes, so the caller has to
        // make them again.
        rollback();
        return commitError;
    }
    m_inTransaction = false;
    m_lease.store().endWriting();
    return std::nullopt;
}

} // namespace orvanta
