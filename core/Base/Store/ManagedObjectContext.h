#pragma once

#include "Base/Store/FetchRequest.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/Query.h"
#include "Base/Store/SqlBuilder.h"
#include "Base/Store/SqlValue.h"
#include "Base/Store/StoreError.h"
#include "Base/Store/StoreLease.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <optional>
#include <vector>

namespace orvanta {

// The scratch space of one store operation, used on one thread and dropped
// when the operation ends. Reads run at once and hand out detached rows.
// Writes (deletions and insertions) go into one transaction that save()
// commits; whatever is not saved is rolled back when the context ends, and a
// failed save rolls the whole transaction back.
//
// While a context lives it holds its thread's connection to the store (a
// lease), so the store cannot be closed under it; keep contexts short.
class ManagedObjectContext {
public:
    explicit ManagedObjectContext(StoreLease lease);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext &) = delete;
    ManagedObjectContext &operator=(const ManagedObjectContext &) = delete;

    // The rows the request selects, in its order; with maxRows > 0 reading
    // stops after that many. Inserted objects not yet saved are seen.
    std::optional<StoreError> execute(
        const FetchRequest &request, std::vector<ManagedObject> *rows, qint64 maxRows = 0);
    // The same rows handed to each in consecutive batches of at most batch
    // rows (the last may be shorter or empty) as they are read; reading stops
    // when each returns false. On a failure the batches handed so far stand.
    // Which columns a reader of the rows looks at: with read given (names of
    // the entity), the other columns are left without a value instead of
    // being decoded; the transformables in keptEncoded are held as their
    // stored bytes until read (AttributeCodec::decode's keptAs).
    struct ColumnReading {
        QStringList read;
        QStringList keptEncoded;
    };
    std::optional<StoreError> execute(const FetchRequest &request, qint64 batch,
        const std::function<bool(std::vector<ManagedObject> &&)> &each, const ColumnReading &reading = {});
    std::optional<StoreError> count(const FetchRequest &request, qint64 *count);

    // The named attributes of the rows the request selects, in its order,
    // reading only their columns: columns receives one list per attribute,
    // each holding a value per row as execute()'s rows give it (value()).
    std::optional<StoreError> executeColumns(
        const FetchRequest &request, const QStringList &attributes, std::vector<QVariantList> *columns);

    // Whether the entity holds no rows, read inside the write transaction
    // (begun here), so no other writer can add one before this context's
    // writes.
    std::optional<StoreError> isEmptyForWriting(const QString &entityName, bool *empty);

    // Deletes the rows the request selects (its limit removes the first rows
    // in its order); deleted receives how many. A request the store refuses
    // (an unknown attribute...) changes nothing else; a deletion that fails
    // in SQLite fails the next save.
    std::optional<StoreError> deleteObjects(const FetchRequest &request, qint64 *deleted);
    // deleteObjects() for the rows of a query by parameters (each key equal
    // to its value); the statement of a shape seen before is reused as is.
    std::optional<StoreError> deleteMatching(
        const QString &entityName, const QueryParameters &parameters, qint64 *deleted);
    // deleteMatching() for many queries by one key at once: the rows whose key
    // equals any of values, a chunk of values per statement. Values the
    // store cannot compare with "=" go one by one; the first error is
    // returned after the rest have run.
    std::optional<StoreError> deleteMatchingAny(
        const QString &entityName, const QString &key, const QStringList &values, qint64 *deleted);

    // The tables of the store file other than SQLite's own, ordered by name,
    // whether or not this process's model has an entity for them: a store
    // written by another build may hold entities this one does not know.
    std::optional<StoreError> storedTables(QStringList *tables);
    // Deletes rows of a table by its name, whether or not the model has its
    // entity: every row, or with a column, those whose column equals value.
    // Failures behave as deleteObjects'.
    std::optional<StoreError> deleteTableRows(
        const QString &table, qint64 *deleted, const QString &column = {}, const SqlValue &value = {});

    // Sets one attribute to one value on every row the request selects;
    // updated receives how many. Failures behave as deleteObjects'.
    std::optional<StoreError> updateObjects(
        const FetchRequest &request, const QString &attribute, const QVariant &value, qint64 *updated);

    // A new row of the entity, to fill before the next processPendingChanges()
    // or save(), which write it and end the reference's life. An unknown entity
    // fails the save.
    ManagedObject &insertNewObject(const QString &entityName);

    // Writes the inserted objects into the transaction now; a failure is kept
    // and returned by save().
    void processPendingChanges();

    // Commits everything written since the last save, or on any failure rolls
    // all of it back and returns the failure.
    std::optional<StoreError> save();

private:
    std::optional<StoreError> beginTransaction();
    // The pending changes applied, no earlier failure, a write begun.
    std::optional<StoreError> readyToWrite();
    void rollback();
    std::optional<StoreError> entity(const QString &name, std::shared_ptr<const EntityDescription> *entity) const;
    std::optional<StoreError> bindAll(sqlite3_stmt *statement, const std::vector<SqlValue> &bindings);
    using StatementBuilder
        = std::optional<SqlStatementText> (*)(const EntityDescription &, const FetchRequest &, StoreError *);
    std::optional<StoreError> prepareQuery(const FetchRequest &request, StatementBuilder build,
        std::shared_ptr<const EntityDescription> *description, std::optional<SqlStatementText> *sql);
    std::optional<StoreError> compile(const SqlStatementText &sql, sqlite3_stmt **statement);
    std::optional<StoreError> insert(const ManagedObject &object);
    std::optional<StoreError> runDelete(const SqlStatementText &sql, const QString &entityName, qint64 *deleted);
    // An error of a statement on the lease's connection, as the store reports
    // it: a file found damaged is replaced before the next call.
    StoreError failed(StoreError error);
    void noteWriteFailure(const StoreError &error);

    StoreLease m_lease;
    std::deque<ManagedObject> m_inserted;
    std::optional<StoreError> m_failure;
    bool m_inTransaction = false;
    QHash<const EntityDescription *, QByteArray> m_insertSql;
    // The statement of the last insertion, reused while its entity and the
    // connection's cached statements stay the same: a batch inserts row
    // after row of one entity.
    struct LastInsert {
        const EntityDescription *entity = nullptr;
        const SQLiteConnection *connection = nullptr;
        quint64 epoch = 0;
        sqlite3_stmt *statement = nullptr;
    };
    LastInsert m_lastInsert;
    // A batch names one entity again and again; a registered description
    // never changes, so the last one found is kept.
    mutable std::shared_ptr<const EntityDescription> m_lastEntity;
    struct DeleteShape {
        const EntityDescription *entity;
        QStringList keys;
        std::vector<AttributeType> types;
        QByteArray sql;
    };
    std::vector<DeleteShape> m_deleteShapes;
    struct DeleteAnyShape {
        const EntityDescription *entity;
        int position;
        QByteArray sql;
    };
    std::vector<DeleteAnyShape> m_deleteAnyShapes;
    SqlStatementText m_deleteText;
    std::vector<SqlValue> m_rowValues;
};

} // namespace orvanta
