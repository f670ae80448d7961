/*
 * Carries out the reads, writes and clearings of the local store, each through contexts made by
 * the shared context source and dropped when the work is done. Row reads pass through
 * fetchRowBatches(). Writes first change rows in a context and then call its save(), and their
 * deletions choose between two routes in deleteRows(). Clearing combines such deletions with the
 * callbacks of CacheResetHooks, and the order matters: sync engines are reset before the data they
 * might write back is removed. Store errors arrive as values and are turned into log lines and
 * plain failure results here.
 */
#include "Base/Store/Cache.h"

#include "Base/Store/CacheResetHooks.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/FileRemoval.h"
#include "Base/Store/SchemaMigrator.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/TemporaryDirectory.h"

#include <cstdio>

namespace orvanta {

namespace {

void logError(const QString &line)
{
    // Without noquote() Qt would quote and escape the string, and the line break in
    // managedObjectContext()'s message would show as an escape sequence.
    qCWarning(systemLog).noquote() << line;
}

void dumpToStandardOutput(const QString &dump)
{
    std::fprintf(stdout, "%s\n", qPrintable(dump));
    // Standard output may be buffered when it is not a terminal; flushing brings the dump out even
    // if the process ends abruptly afterwards.
    std::fflush(stdout);
}

void reportRemovalFailure(const FileRemoval::Failure &failure)
{
    qCWarning(systemLog).noquote() << QStringLiteral(
        "Failed to remove Application Support Directory. %1: %2 (error %3)")
                                          .arg(failure.path, QString::fromStdString(failure.error.message()))
                                          .arg(failure.error.value());
    dumpToStandardOutput(failure.dump());
}

// The result carries a predicate, so byParametersOnly() is false for it and deleteRows() goes
// through a fetch request.
Query matching(const QString &entity, const Predicate &predicate)
{
    return Query { .entity = entity, .predicate = predicate };
}

// A model's replace key is mostly a query by parameters alone; the context
// deletes by those without building a predicate and its text each time.
bool byParametersOnly(const Query &query)
{
    // deleteMatching() takes only an entity and parameters, so a sort or limit would be lost on
    // that route. Empty parameters are turned away too, since they would leave the deletion
    // without a condition.
    return !query.predicate && query.parameters && !query.parameters->isEmpty() && !query.sort && !query.limit;
}

} // namespace

Cache::Cache(std::shared_ptr<ManagedPrivateQueueContext> privateContext)
    : m_privateContext(std::move(privateContext))
{
    // Opening once here runs any migration before the first real call. The
    // context is not kept: an open context would hold the store open and keep
    // it from ever being cleared.
    ContextOrError opened = m_privateContext->createPrivateQueueContext();
    // A failed opening does not stop construction: it is only dumped, and each later call tries to
    // open a context again and reports its own failure.
    if (const auto *error = std::get_if<StoreError>(&opened)) {
        std::fprintf(stdout, "%s\n", qPrintable(error->dump()));
        std::fflush(stdout);
    }
}

// Logs the failure itself, so callers that get null return their failure result without logging
// again.
std::unique_ptr<ManagedObjectContext> Cache::managedObjectContext(StoreError *failure) const
{
    ContextOrError created = m_privateContext->createPrivateQueueContext();
    if (const auto *error = std::get_if<StoreError>(&created)) {
        logError(QStringLiteral("Error: %1\nCould not create Private Queue Context").arg(error->description));
        if (failure)
            *failure = *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ManagedObjectContext>>(created));
}

// fetchSingle() passes maxRows 1: the batch size is 1 and the callback returns false, so reading
// ends after one row. With maxRows 0 the batch size is 0, and because the callback assigns instead
// of appending, this relies on all rows arriving in a single batch.
std::vector<ManagedObject> Cache::fetchRows(
    const Query &query, qint64 maxRows, const ManagedObjectContext::ColumnReading &reading) const
{
    std::vector<ManagedObject> rows;
    // With a bound, the one batch of that many rows ends the reading.
    const bool read = fetchRowBatches(
        query, maxRows > 0 ? maxRows : 0,
        [&rows, maxRows](std::vector<ManagedObject> &&batch) {
            rows = std::move(batch);
            return maxRows <= 0;
        },
        reading);
    if (!read)
        return {};
    return rows;
}

// The callback runs while this thread's context is still open, so it must not call nuke(), which
// needs the thread to have none.
bool Cache::fetchRowBatches(const Query &query, qint64 batch,
    const std::function<bool(std::vector<ManagedObject> &&)> &each,
    const ManagedObjectContext::ColumnReading &reading) const
{
    auto context = managedObjectContext();
    if (!context)
        return false;
    if (auto error = context->execute(query.fetchRequest(), batch, each, reading)) {
        logError(QStringLiteral("Error: %1").arg(error->description));
        return false;
    }
    return true;
}

std::vector<QVariantList> Cache::fetchColumns(const Query &query, const QStringList &attributes) const
{
    // Sized before anything can fail, so callers can index by attribute even then: two attributes
    // give two empty lists when no context can be made.
    std::vector<QVariantList> columns(std::size_t(attributes.size()));
    auto context = managedObjectContext();
    if (!context)
        return columns;
    if (auto error = context->executeColumns(query.fetchRequest(), attributes, &columns))
        logError(QStringLiteral("Error: %1").arg(error->description));
    return columns;
}

// A failure and an empty result both give 0 here; countOrError() keeps them apart.
qint64 Cache::count(const Query &query) const
{
    const std::variant<qint64, StoreError> counted = countOrError(query);
    const qint64 *result = std::get_if<qint64>(&counted);
    return result ? *result : 0;
}

std::variant<qint64, StoreError> Cache::countOrError(const Query &query) const
{
    StoreError failure;
    auto context = managedObjectContext(&failure);
    if (!context)
        return failure;
    qint64 result = 0;
    if (auto error = context->count(query.fetchRequest(), &result)) {
        logError(QStringLiteral("Error: %1 could not fetch count for entity %2").arg(error->description, query.entity));
        return *error;
    }
    return result;
}

// Makes at most two attempts. If attempt 0 meets a damaged store, the loop goes round again; at
// attempt 1 retriesOnFreshStore() is false whatever the error, so the call ends. Each continue
// leaves the loop body and so destroys the context first, which the retry needs because it waits
// for other contexts to end.
bool Cache::delete_(const Query &query)
{
    for (int attempt = 0;; ++attempt) {
        StoreError failure;
        auto context = managedObjectContext(&failure);
        if (!context) {
            if (retriesOnFreshStore(failure, attempt))
                continue;
            return false;
        }
        qint64 deleted = 0;
        std::optional<StoreError> error = deleteRows(*context, query, &deleted);
        // Saving is skipped after a failed deletion, and the context is then dropped unsaved.
        if (!error)
            error = context->save();
        if (error) {
            logError(QStringLiteral("Error: %1").arg(error->description));
            if (retriesOnFreshStore(*error, attempt))
                continue;
            return false;
        }
        return true;
    }
}

void Cache::deleteStep(ManagedObjectContext &context, const Query &query)
{
    qint64 deleted = 0;
    deleteRows(context, query, &deleted);
}

// Groups only neighbouring queries, so deletions keep their order. For one entity, the queries
// id=a, id=b, teamId=c become one deleteMatchingAny() on id with the values a and b, then another
// on teamId with c.
void Cache::deleteSteps(ManagedObjectContext &context, const std::vector<Query> &queries)
{
    const auto byOneKey = [](const Query &query) { return byParametersOnly(query) && query.parameters->size() == 1; };
    // The loop header has no increment: the branch for other queries adds one, and the inner loop
    // advances past the whole run. That run holds at least the current query, so the loop makes
    // progress.
    for (std::size_t i = 0; i < queries.size();) {
        const Query &query = queries[i];
        if (!byOneKey(query)) {
            deleteStep(context, query);
            ++i;
            continue;
        }
        // The reference points into queries, which is not changed here, so it stays valid while
        // the inner loop moves i on.
        const QString &key = query.parameters->firstKey();
        QStringList values;
        for (; i < queries.size() && byOneKey(queries[i]) && queries[i].entity == query.entity
             && queries[i].parameters->firstKey() == key;
             ++i)
            values.append(queries[i].parameters->first());
        qint64 deleted = 0;
        context.deleteMatchingAny(query.entity, key, values, &deleted);
    }
}

// The count matters to write(), which reports a creation when it is 0 and a replacement otherwise.
std::optional<StoreError> Cache::deleteRows(ManagedObjectContext &context, const Query &query, qint64 *deleted)
{
    if (byParametersOnly(query))
        return context.deleteMatching(query.entity, *query.parameters, deleted);
    return context.deleteObjects(query.fetchRequest(), deleted);
}

// True only when the check succeeded and found no rows; saveBatch() then leaves out the deletions
// for that entity.
bool Cache::isEmptyForWriting(ManagedObjectContext &context, const QString &entity)
{
    bool empty = false;
    // A failure here leaves the deletions to run (and to report it).
    return !context.isEmptyForWriting(entity, &empty) && empty;
}

bool Cache::setAttribute(const QString &entity, const QStringList &ids, const QString &attribute, const QVariant &value)
{
    // With no ids there is nothing to update, so this succeeds without opening the store.
    if (ids.isEmpty())
        return true;
    auto context = managedObjectContext();
    if (!context)
        return false;
    // Wrapping ids in one QVariant binds the whole list to the single %@ of the IN condition,
    // instead of passing each id as an argument of its own.
    const Query query { .entity = entity,
        .predicate = Predicate::format(QStringLiteral("id IN %@"), { QVariant(ids) }) };
    qint64 updated = 0;
    std::optional<StoreError> error = context->updateObjects(query.fetchRequest(), attribute, value, &updated);
    if (!error)
        error = context->save();
    if (error) {
        logError(QStringLiteral("Error: %1 could not set %2 of entity %3").arg(error->description, attribute, entity));
        return false;
    }
    return true;
}

void Cache::logEntityFailure(const StoreError &error, const QString &entity)
{
    logError(QStringLiteral("Error: %1 could not save entity %2").arg(error.description, entity));
}

void Cache::logBatchFailure(const StoreError &error)
{
    logError(QStringLiteral("Error: %1 could not save entities - saveBatchNew").arg(error.description));
}

// teamId() and contactType() are dereferenced without a check, so a team or contacts type must
// carry its value.
void Cache::clear(const CacheClearType &type)
{
    switch (type.kind()) {
    case CacheClearType::Kind::team:
        clearTeam(*type.teamId());
        return; // a team's clearing leaves the threads and the sync alone
    case CacheClearType::Kind::contacts:
        clearContacts(*type.contactType());
        break;
    case CacheClearType::Kind::apiQuery:
        removeKeyValues(QStringLiteral("query.Thread"));
        break;
    case CacheClearType::Kind::history:
        clearHistory();
        break;
    case CacheClearType::Kind::nuke:
        // The engines are reset before the files go, so that a pass still running does not write
        // what it fetched into the fresh store.
        resetSyncing();
        nuke();
        // The shared key-value store would otherwise go on serving records
        // from memory that the deleted files held.
        CacheResetHooks::instance().forgetKeyValueMemory();
        break;
    }
    resetAndResync();
}

// The rows and key-value records are removed before the hooks run, so subsystems that react to a
// hook find them already gone.
void Cache::clearTeam(const QString &teamId)
{
    delete_(matching(QStringLiteral("MessageTemplate"), Predicate::format(QStringLiteral("teamId = %@"), { teamId })));
    removeKeyValues(QStringLiteral("team-") + teamId);
    CacheResetHooks &hooks = CacheResetHooks::instance();
    hooks.run(CacheResetHooks::TeamStoreCurrentTeam);
    for (const auto hook : { CacheResetHooks::TeamTemplateSyncTeam, CacheResetHooks::TeamHistorySyncTeam,
             CacheResetHooks::TeamContactSyncTeam, CacheResetHooks::TeamContactGroupSyncTeam })
        hooks.run(hook);
}

// Computed contacts go along with whichever type is asked for: clearing personal deletes the
// personal and the computed rows, but leaves team ones. For computed itself both halves of the
// condition are the same.
void Cache::clearContacts(ContactType type)
{
    const QString format = QStringLiteral("type == %@");
    delete_(matching(QStringLiteral("Contact"),
        Predicate::orPredicate({ Predicate::format(format, { rawValue(type) }),
            Predicate::format(format, { rawValue(ContactType::computed) }) })));
    switch (type) {
    case ContactType::personal:
        CacheResetHooks::instance().run(CacheResetHooks::ContactSyncCleared);
        removeKeyValues(QStringLiteral("apiSyncHistory-contacts"));
        break;
    case ContactType::team:
        CacheResetHooks::instance().run(CacheResetHooks::TeamContactSyncCleared);
        removeKeyValues(QStringLiteral("apiSyncHistory-team-contacts"));
        break;
    // These types have no hook or checkpoint of their own here, so deleting the rows is all that
    // happens.
    case ContactType::enriched:
    case ContactType::computed:
    case ContactType::generated:
        break;
    }
}

void Cache::clearHistory()
{
    resetSyncing();
    removeKeyValues(QStringLiteral("query.Thread"));
    // "apiSyncHistory-team-contact" also takes the team contacts' and team
    // notes' checkpoints; "contacts" does not reach "contactNotes".
    for (const char *resource :
        { "history", "drafts", "activities", "templates", "contacts", "contactGroup", "contactNotes", "team-contact" })
        removeKeyValues(QStringLiteral("apiSyncHistory-") + QLatin1String(resource));
    // This pass skips the KeyValue table, so the prefix removals above are the only ones those
    // records get.
    clearStoredEntities();
}

void Cache::clearStoredEntities()
{
    QStringList tables;
    {
        // The inner block ends this context once the names are read, before the loop below opens
        // one for each table.
        auto context = managedObjectContext();
        if (!context)
            return;
        if (auto error = context->storedTables(&tables)) {
            logError(QStringLiteral("Error: %1").arg(error->description));
            return;
        }
    }
    // By table, not by the model: rows of an entity this process does not
    // register (another build wrote them) must go as well. Kept are the
    // commit queue, the key-value records (only the prefixes above go) and
    // the schema record, none of which the service can give back.
    const auto is
        = [](const QString &table, QLatin1StringView name) { return table.compare(name, Qt::CaseInsensitive) == 0; };
    for (const QString &table : tables) {
        // Names are compared without regard to case because SQLite treats table names that way; an
        // exact comparison could miss a table that must be kept.
        if (is(table, QLatin1StringView("Commit")) || is(table, QLatin1StringView("KeyValue"))
            || is(table, QLatin1StringView(SchemaMigrator::schemaTable())))
            continue;
        auto context = managedObjectContext();
        // Without a context the remaining tables are left as they are, whereas a failed deletion
        // below is logged and the loop moves on to the next table.
        if (!context)
            return;
        qint64 deleted = 0;
        // Drafts still waiting to be resolved exist nowhere else.
        std::optional<StoreError> error = is(table, QLatin1StringView("Draft"))
            ? context->deleteTableRows(table, &deleted, QStringLiteral("needsResolve"), SqlValue::fromInteger(0))
            : context->deleteTableRows(table, &deleted);
        if (!error)
            error = context->save();
        if (error)
            logError(QStringLiteral("Error: %1").arg(error->description));
    }
}

void Cache::resetSyncing()
{
    CacheResetHooks &hooks = CacheResetHooks::instance();
    // Walks the enumerators by number, so the sync hooks must stay contiguous between these two. A
    // hook declared inside the range is run without further change; one declared outside it is
    // not.
    for (int hook = CacheResetHooks::DraftSyncCleared; hook <= CacheResetHooks::ContactNoteSyncCleared; ++hook)
        hooks.run(CacheResetHooks::Hook(hook));
}

// The thread store is reset before the sync is requested, so that the new sync starts from the
// reset state.
void Cache::resetAndResync()
{
    CacheResetHooks::instance().run(CacheResetHooks::ThreadStoreReset);
    requestSync();
}

void Cache::removeKeyValues(const QString &prefix)
{
    CacheResetHooks::instance().removeKeyValues(prefix);
}

void Cache::requestSync()
{
    CacheResetHooks::instance().requestSync();
}

void Cache::recordUndelivered() const
{
    // Logged as information and not returned: the caller carries on whether or not the record was
    // written.
    if (auto error = m_privateContext->recordUndelivered())
        qCInfo(systemLog).noquote()
            << QStringLiteral("Cannot record the changes not yet delivered: %1").arg(error->description);
}

std::vector<FileRemoval::Failure> Cache::nuke(ManagedPrivateQueueContext &store)
{
    const QString path = store.storeURL().toLocalFile();
    std::vector<FileRemoval::Failure> failures;
    // Every connection is retired first, so no handle keeps writing a journal
    // beside the store that the next context creates.
    const bool closed = store.runWithStoreClosed([&] {
        // The record of changes not yet delivered goes with them: none are kept.
        for (const char *suffix : { "", "-shm", "-wal", ".undelivered" }) {
            // The empty suffix is the store file itself, and "-wal" gives, for example,
            // orvanta.sqlite-wal. A failure is collected and the loop goes on, so one stuck file
            // does not spare the others.
            if (auto failure = FileRemoval::removeFile(path + QLatin1String(suffix)))
                failures.push_back(*failure);
        }
    });
    // The temporary folder is still emptied in this case. The returned list holds only file
    // removal failures, so a store left in place for this reason shows in the log alone.
    if (!closed) {
        logError(QStringLiteral("Error: the local store was not deleted: this thread has a store context open (%1)")
                     .arg(path));
    }
    for (FileRemoval::Failure &failure : FileRemoval::removeContents(temporaryDirectoryPath()))
        failures.push_back(std::move(failure));
    // Reporting waits until every removal has been tried, and covers store files and temporary
    // files alike.
    for (const FileRemoval::Failure &failure : failures)
        reportRemovalFailure(failure);
    return failures;
}

} // namespace orvanta
