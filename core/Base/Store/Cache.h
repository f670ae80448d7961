#pragma once

#include "Base/Store/CacheClearType.h"
#include "Base/Store/CacheableModel.h"
#include "Base/Store/FileRemoval.h"
#include "Base/Store/ManagedPrivateQueueContext.h"
#include "Base/Store/Query.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvanta {

// The library's one door to the local store. Every call opens a context of
// its own, does its work on the calling thread and drops the context before
// returning; values handed out are detached copies, and nothing is kept in
// memory between calls. Any thread may call.
//
// Nothing throws. A failing call writes one line to the system log beginning
// "Error: " and returns its failure result: absent, an empty list, 0 or
// false (the batch calls return nothing).
class Cache {
public:
    explicit Cache(std::shared_ptr<ManagedPrivateQueueContext> privateContext);

    // The cache over CoreDataStackManager::sharedManager(); never destroyed.
    static Cache &sharedInstance();

    const std::shared_ptr<ManagedPrivateQueueContext> &privateContext() const { return m_privateContext; }

    // The first row the query selects, in its order.
    template<CacheableModel T> std::optional<T> fetchSingle(const Query &query) const
    {
        std::vector<ManagedObject> rows = fetchRows(query, 1, attributesReadBy<T>());
        if (rows.empty())
            return std::nullopt;
        return T(rows.front());
    }

    // Every row the query selects, in its order.
    template<CacheableModel T> std::vector<T> fetchAll(const Query &query) const
    {
        // Rows are made into models a batch at a time, so that each batch's
        // values are freed while still in the processor's caches.
        std::vector<T> values;
        const bool read = fetchRowBatches(
            query, rowBatch,
            [&values](std::vector<ManagedObject> &&rows) {
                values.reserve(values.size() + rows.size());
                for (const ManagedObject &row : rows)
                    values.emplace_back(row);
                rows = {};
                return true;
            },
            attributesReadBy<T>());
        if (!read)
            return {};
        return values;
    }

    // Every row the query selects, in its order, handed to each in
    // consecutive batches of at most batch models (the last may be shorter
    // or empty) while the rows are read; reading stops when each returns
    // false. False on a failure (logged), the batches handed so far standing.
    template<CacheableModel T>
    bool fetchEach(const Query &query, qint64 batch, const std::function<bool(std::vector<T> &&)> &each) const
    {
        return fetchRowBatches(
            query, batch,
            [&each](std::vector<ManagedObject> &&rows) {
                std::vector<T> values;
                values.reserve(rows.size());
                for (const ManagedObject &row : rows)
                    values.emplace_back(row);
                rows = {};
                return each(std::move(values));
            },
            attributesReadBy<T>());
    }

    // The named attributes of every row the query selects, in its order,
    // reading only those columns: one list per attribute, each with a value
    // per row as fetchAll's models read it from their row. Lists empty on
    // failure (logged) and for a name the entity does not have.
    std::vector<QVariantList> fetchColumns(const Query &query, const QStringList &attributes) const;

    qint64 count(const Query &query) const;
    // count(), or the error (logged) when the store cannot count: for callers
    // that must not take an unreadable store for an empty one.
    std::variant<qint64, StoreError> countOrError(const Query &query) const;

    // Replaces every row the model's singleQuery selects with one new row.
    // True when none was stored before (a creation), false when rows were
    // replaced (an update) and on failure.
    template<CacheableModel T> bool save(const T &model) { return write(model) == SaveResult::created; }

    // How a write ended, for callers that must tell a replacement from a
    // failure (both are false to save()).
    enum class SaveResult { created, replaced, failed };

    // save(), saying which of the three happened.
    template<CacheableModel T> SaveResult write(const T &model)
    {
        // A store found damaged is replaced at the next call: the write that
        // found it goes into the fresh one.
        for (int attempt = 0;; ++attempt) {
            StoreError failure;
            auto context = managedObjectContext(&failure);
            if (!context) {
                if (retriesOnFreshStore(failure, attempt))
                    continue;
                return SaveResult::failed;
            }
            const Query query = model.singleQuery();
            qint64 replaced = 0;
            if (auto error = deleteRows(*context, query, &replaced)) {
                logEntityFailure(*error, query.entity);
                if (retriesOnFreshStore(*error, attempt))
                    continue;
                return SaveResult::failed;
            }
            model.managedObject(*context);
            if (auto error = context->save()) {
                logEntityFailure(*error, model.singleQuery().entity);
                if (retriesOnFreshStore(*error, attempt))
                    continue;
                return SaveResult::failed;
            }
            return replaced == 0 ? SaveResult::created : SaveResult::replaced;
        }
    }

    // Stores the models in one transaction: unless skipDelete, first the rows
    // of every model's singleQuery are deleted, then every model is inserted.
    // On a failure nothing of the batch reaches the store. A model whose
    // deletion fails keeps its old rows beside the new one. False when the
    // batch did not reach the store (an empty batch is nothing to fail).
    template<CacheableModel T> bool saveBatch(const std::vector<T> &models, bool skipDelete = false)
    {
        if (models.empty())
            return true;
        for (int attempt = 0;; ++attempt) {
            StoreError failure;
            auto context = managedObjectContext(&failure);
            if (!context) {
                if (retriesOnFreshStore(failure, attempt))
                    continue;
                return false;
            }
            if (!skipDelete) {
                // An entity holding no rows has nothing to replace (the deletions
                // all run before the first insertion), as on a first fill.
                const QString first = models.front().singleQuery().entity;
                const bool firstEmpty = isEmptyForWriting(*context, first);
                std::vector<Query> queries;
                queries.reserve(models.size());
                for (const T &model : models) {
                    Query query = model.singleQuery();
                    if (!firstEmpty || query.entity != first)
                        queries.push_back(std::move(query));
                }
                deleteSteps(*context, queries);
            }
            for (const T &model : models) {
                model.managedObject(*context);
                context->processPendingChanges();
            }
            if (auto error = context->save()) {
                logBatchFailure(*error);
                if (retriesOnFreshStore(*error, attempt))
                    continue;
                return false;
            }
            return true;
        }
    }

    // Deletes every row the query selects (with a limit, the first ones in its
    // order). True when that succeeded, whether or not any row matched.
    bool delete_(const Query &query);

    // Sets one attribute to one value on the entity's rows whose "id" is one
    // of ids, in one transaction, leaving every other column as stored. True
    // when that succeeded, whether or not any row matched.
    bool setAttribute(const QString &entity, const QStringList &ids, const QString &attribute, const QVariant &value);

    // Deletes the rows of every model's singleQuery in one transaction.
    template<CacheableModel T> void deleteBatch(const std::vector<T> &models)
    {
        if (models.empty())
            return;
        auto context = managedObjectContext();
        if (!context)
            return;
        std::vector<Query> queries;
        queries.reserve(models.size());
        for (const T &model : models)
            queries.push_back(model.singleQuery());
        deleteSteps(*context, queries);
        if (auto error = context->save())
            logBatchFailure(*error);
    }

    // Throws away what type names, so that the next synchronisation fetches it
    // again, and tells the subsystems above through CacheResetHooks. Runs on
    // the calling thread (any but the lock queue) and returns when every step
    // has; never fails towards the caller: a failed step is logged and the
    // rest still run. Every kind but a team's ends by resetting the thread
    // store and asking the application for sync(false), so the core must be
    // configured. Other store calls running meanwhile see the store before or
    // after each deletion.
    void clear(const CacheClearType &type);

    // Deletes the store files ("orvanta.sqlite", "-shm", "-wal" and the
    // record of changes not yet delivered, each on its own) with every
    // connection closed, then empties Orvanta's temporary
    // folder (the folder stays). The next context creates an empty store. A
    // file that is not there is nothing to delete; a failure is logged, dumped
    // on standard output, returned, and keeps nothing else from being deleted.
    // Not on a thread that has a context open (the store then stays, and that
    // is logged).
    std::vector<FileRemoval::Failure> nuke() { return nuke(*m_privateContext); }
    // The same for the store of any context source; start-up uses it before
    // the cache exists.
    static std::vector<FileRemoval::Failure> nuke(ManagedPrivateQueueContext &store);

    // Records beside the store file how many changes not yet delivered it
    // holds (SQLiteStore::recordUndelivered), so that the next opening can
    // tell when some went missing. After each delivery batch and at a clean
    // close; a failure is logged.
    void recordUndelivered() const;

private:
    // Marks every sync engine cleared, so that no pass running now writes
    // what it fetched into the cleared store.
    void resetSyncing();
    void clearTeam(const QString &teamId);
    void clearContacts(ContactType type);
    void clearHistory();
    // Empties every table of the store file but those the service cannot
    // give back; each table in a transaction of its own.
    void clearStoredEntities();
    // The end of every clearing but a team's.
    void resetAndResync();
    static void removeKeyValues(const QString &prefix);
    static void requestSync();

    // A new context, or null after logging why there is none (and giving it
    // in error, when asked).
    std::unique_ptr<ManagedObjectContext> managedObjectContext(StoreError *error = nullptr) const;
    // The attributes a model's row constructor reads, when it names them
    // (static QStringList attributesRead(); the others are not decoded), and
    // the transformables among them it reads from their stored bytes
    // (static QStringList attributesReadEncoded()).
    template<class T> static ManagedObjectContext::ColumnReading attributesReadBy()
    {
        ManagedObjectContext::ColumnReading reading;
        if constexpr (requires { T::attributesRead(); })
            reading.read = T::attributesRead();
        if constexpr (requires { T::attributesReadEncoded(); })
            reading.keptEncoded = T::attributesReadEncoded();
        return reading;
    }
    static constexpr qint64 rowBatch = 256;

    std::vector<ManagedObject> fetchRows(
        const Query &query, qint64 maxRows, const ManagedObjectContext::ColumnReading &reading) const;
    bool fetchRowBatches(const Query &query, qint64 batch,
        const std::function<bool(std::vector<ManagedObject> &&)> &each,
        const ManagedObjectContext::ColumnReading &reading) const;
    // A batch goes on when one model's deletion fails; that model's old rows stay.
    static void deleteStep(ManagedObjectContext &context, const Query &query);
    // deleteStep() for each query; a run of queries by the same single key
    // of one entity deletes in chunks.
    static void deleteSteps(ManagedObjectContext &context, const std::vector<Query> &queries);
    static std::optional<StoreError> deleteRows(ManagedObjectContext &context, const Query &query, qint64 *deleted);
    static bool isEmptyForWriting(ManagedObjectContext &context, const QString &entity);
    static void logEntityFailure(const StoreError &error, const QString &entity);
    static void logBatchFailure(const StoreError &error);
    // Whether a write that failed on its first attempt goes once more: the
    // store moves a damaged file aside at the next call and opens a fresh
    // one, which takes the write. Reads are not retried: the retry waits for
    // every other context to end, and a read that fails gives nothing.
    static bool retriesOnFreshStore(const StoreError &error, int attempt) { return attempt == 0 && error.isDamage(); }

    std::shared_ptr<ManagedPrivateQueueContext> m_privateContext;
};

} // namespace orvanta
