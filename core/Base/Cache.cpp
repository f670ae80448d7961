#include "Base/Cache.h"

#include "Base/CoreDataStackManager.h"
#include "Base/FileRemoval.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/TemporaryDirectory.h"

#include <cstdio>

namespace orvanta {

namespace {

void logError(const QString &line)
{
    qCWarning(systemLog).noquote() << line;
}

void dumpToStandardOutput(const QString &dump)
{
    std::fprintf(stdout, "%s\n", qPrintable(dump));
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

} // namespace

Cache::Cache(std::shared_ptr<ManagedPrivateQueueContext> privateContext)
    : m_privateContext(std::move(privateContext))
{
    // Opening once here runs any migration before the first real call. The
    // context is not kept: an open context would hold the store open and keep
    // it from ever being cleared.
    ContextOrError opened = m_privateContext->createPrivateQueueContext();
    if (const auto *error = std::get_if<StoreError>(&opened)) {
        std::fprintf(stdout, "%s\n", qPrintable(error->dump()));
        std::fflush(stdout);
    }
}

Cache &Cache::sharedInstance()
{
    static auto *cache = new Cache(std::shared_ptr<ManagedPrivateQueueContext>(&CoreDataStackManager::sharedManager(),
        [](ManagedPrivateQueueContext *) {})); // both live as long as the process
    return *cache;
}

std::unique_ptr<ManagedObjectContext> Cache::managedObjectContext() const
{
    ContextOrError created = m_privateContext->createPrivateQueueContext();
    if (const auto *error = std::get_if<StoreError>(&created)) {
        logError(QStringLiteral("Error: %1\nCould not create Private Queue Context").arg(error->description));
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ManagedObjectContext>>(created));
}

std::vector<ManagedObject> Cache::fetchRows(const Query &query, qint64 maxRows) const
{
    auto context = managedObjectContext();
    if (!context)
        return {};
    std::vector<ManagedObject> rows;
    if (auto error = context->execute(query.fetchRequest(), &rows, maxRows)) {
        logError(QStringLiteral("Error: %1").arg(error->description));
        return {};
    }
    return rows;
}

qint64 Cache::count(const Query &query) const
{
    auto context = managedObjectContext();
    if (!context)
        return 0;
    qint64 result = 0;
    if (auto error = context->count(query.fetchRequest(), &result)) {
        logError(QStringLiteral("Error: %1 could not fetch count for entity %2").arg(error->description, query.entity));
        return 0;
    }
    return result;
}

bool Cache::delete_(const Query &query)
{
    auto context = managedObjectContext();
    if (!context)
        return false;
    qint64 deleted = 0;
    std::optional<StoreError> error = context->deleteObjects(query.fetchRequest(), &deleted);
    if (!error)
        error = context->save();
    if (error) {
        logError(QStringLiteral("Error: %1").arg(error->description));
        return false;
    }
    return true;
}

void Cache::deleteStep(ManagedObjectContext &context, const Query &query)
{
    qint64 deleted = 0;
    context.deleteObjects(query.fetchRequest(), &deleted);
}

void Cache::logEntityFailure(const StoreError &error, const QString &entity)
{
    logError(QStringLiteral("Error: %1 could not save entity %2").arg(error.description, entity));
}

void Cache::logBatchFailure(const StoreError &error)
{
    logError(QStringLiteral("Error: %1 could not save entities - saveBatchNew").arg(error.description));
}

std::vector<FileRemoval::Failure> Cache::nuke(ManagedPrivateQueueContext &store)
{
    const QString path = store.storeURL().toLocalFile();
    std::vector<FileRemoval::Failure> failures;
    // Every connection is retired first, so no handle keeps writing a journal
    // beside the store that the next context creates.
    const bool closed = store.runWithStoreClosed([&] {
        for (const char *suffix : { "", "-shm", "-wal" }) {
            if (auto failure = FileRemoval::removeFile(path + QLatin1String(suffix)))
                failures.push_back(*failure);
        }
    });
    if (!closed) {
        logError(QStringLiteral("Error: the local store was not deleted: this thread has a store context open (%1)")
                     .arg(path));
    }
    for (FileRemoval::Failure &failure : FileRemoval::removeContents(temporaryDirectoryPath()))
        failures.push_back(std::move(failure));
    for (const FileRemoval::Failure &failure : failures)
        reportRemovalFailure(failure);
    return failures;
}

} // namespace orvanta
