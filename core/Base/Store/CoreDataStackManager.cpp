#include "Base/Store/CoreDataStackManager.h"

#include "Base/Store/SQLiteStore.h"
#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvanta {

namespace {

// Ends the process without a core dump: nothing can be stored, and going on
// would lose the user's work silently.
[[noreturn]] void stop(const QString &message)
{
    qCCritical(systemLog).noquote() << message;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

QString dataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName());
}

} // namespace

CoreDataStackManager &CoreDataStackManager::sharedManager()
{
    static auto *manager = new CoreDataStackManager; // lives as long as the process
    return *manager;
}

QString CoreDataStackManager::applicationSupportDirectory()
{
    std::call_once(m_folderOnce, [this] {
        const QString folder = dataFolderPath();
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir()) {
            stop(QStringLiteral("Error occured: Could not access the application data folder. Found a file in its "
                                "place: %1 (%2 error %3). Move or remove that file, then start Orvanta again.")
                     .arg(folder, errorDomain())
                     .arg(dataFolderErrorCode));
        }
        if (!info.exists()) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
            if (error || !QFileInfo(folder).isDir()) {
                const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
                stop(QStringLiteral("Could not create application documents directory at %1 (%2). Make sure the "
                                    "folder %3 can be created and written to, then start Orvanta again.")
                         .arg(folder, reason, QFileInfo(folder).absolutePath()));
            }
        }
        m_folder = folder;
    });
    return m_folder;
}

QUrl CoreDataStackManager::storeURL()
{
    return QUrl::fromLocalFile(applicationSupportDirectory() + QLatin1Char('/') + mainStoreFileName());
}

std::shared_ptr<SQLiteStore> CoreDataStackManager::store()
{
    std::call_once(m_storeOnce, [this] { m_store = SQLiteStore::at(sharedManager().storeURL().toLocalFile()); });
    return m_store;
}

ContextOrError CoreDataStackManager::createPrivateQueueContext()
{
    std::variant<StoreLease, StoreError> lease = store()->lease();
    if (auto *error = std::get_if<StoreError>(&lease))
        return *error;
    return std::make_unique<ManagedObjectContext>(std::move(std::get<StoreLease>(lease)));
}

bool CoreDataStackManager::runWithStoreClosed(const std::function<void()> &whileClosed)
{
    return store()->runClosed(whileClosed);
}

SQLiteStore::FileSummary CoreDataStackManager::storeFileSummary()
{
    // Asking the store for its path would stop the process over a folder
    // that cannot be had.
    if (!QFileInfo(dataFolderPath()).isDir())
        return {};
    return store()->summary();
}

std::optional<StoreError> CoreDataStackManager::adoptSchemaGeneration(int schemaGeneration)
{
    if (!QFileInfo(dataFolderPath()).isDir())
        return std::nullopt;
    return store()->adoptSchemaGeneration(schemaGeneration);
}

quint64 CoreDataStackManager::storeGeneration()
{
    return store()->generation();
}

} // namespace orvanta
