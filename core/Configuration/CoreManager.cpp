#include "Configuration/CoreManager.h"

#include "Base/CoreDataStackManager.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace orvanta {

namespace {

struct SharedInstance {
    std::mutex mutex;
    std::shared_ptr<CoreConfiguration> coreConfiguration;
};

SharedInstance &sharedInstance()
{
    static auto *instance = new SharedInstance; // lives as long as the process
    return *instance;
}

const QString removeFailedMessage = QStringLiteral("Failed to remove Application Support Directory.");
const QString dataFolderMessage = QStringLiteral("Could not access the application data folder.");

void logError(const QString &message, const QJsonObject &properties = {})
{
    Logger::instance().log(LogLevel::Error, message, properties.isEmpty() ? std::nullopt : std::optional(properties));
}

// The failed removal written to the standard output, for whoever watches the
// program's console.
void dumpRemovalError(const char *operation, const QString &path, int code, const QString &description)
{
    std::fprintf(stdout,
        "Error {\n  domain: \"POSIX\"\n  operation: \"%s\"\n  path: \"%s\"\n  code: %d\n  description: \"%s\"\n}\n",
        operation, qPrintable(path), code, qPrintable(description));
    std::fflush(stdout);
}

void reportRemovalFailure(const char *operation, const QString &path, int code, const QString &description)
{
    logError(removeFailedMessage, QJsonObject { { QStringLiteral("errorCode"), code } });
    dumpRemovalError(operation, path, code, description);
}

// The store file and its companions, in this order. The first failure (a
// missing file included) is reported; the remaining files are still removed,
// since a journal left beside the next, fresh store would be replayed into it.
void removeStoreFiles(const QString &storePath)
{
    bool reported = false;
    for (const char *suffix : { "", "-shm", "-wal" }) {
        const QString path = storePath + QLatin1String(suffix);
        if (::unlink(QFile::encodeName(path).constData()) != 0 && !reported) {
            const int code = errno;
            reportRemovalFailure("remove", path, code, QString::fromLocal8Bit(std::strerror(code)));
            reported = true;
        }
    }
}

void removeTemporaryFiles()
{
    const QString path = temporaryDirectoryPath();
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        reportRemovalFailure("remove temporary folder", path, error.value(), QString::fromStdString(error.message()));
}

[[noreturn]] void stop(const QString &message)
{
    qCCritical(systemLog).noquote() << message;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void CoreManager::configure(std::shared_ptr<CoreConfiguration> configuration)
{
    {
        SharedInstance &instance = sharedInstance();
        std::lock_guard lock(instance.mutex);
        instance.coreConfiguration = configuration;
    }

    // A missing key reads as 0, like any value that is not a whole number.
    const int stored = sharedConfiguration()->userDefaults()->value(buildVersionKey()).toInt();
    if (stored == schemaGeneration)
        return;

    nuke();
    sharedConfiguration()->userDefaults()->setValue(buildVersionKey(), schemaGeneration);
    configuration->sync(false);
}

std::shared_ptr<CoreConfiguration> CoreManager::sharedConfiguration()
{
    std::shared_ptr<CoreConfiguration> configuration;
    {
        SharedInstance &instance = sharedInstance();
        std::lock_guard lock(instance.mutex);
        configuration = instance.coreConfiguration;
    }
    if (!configuration)
        stop(QStringLiteral("The Orvanta core library was used before it was configured: the application must call "
                            "CoreManager::configure() at launch, before any other use of the library."));
    return configuration;
}

std::optional<QString> CoreManager::applicationSupportDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        logError(QStringLiteral("Failed to retrieve ApplicationSupport Directory"));
        return std::nullopt;
    }
    const QString folder
        = QDir::cleanPath(base + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName());

    const QFileInfo info(folder);
    if (info.exists()) {
        if (info.isDir())
            return folder;
        logError(dataFolderMessage,
            QJsonObject {
                { QStringLiteral("error"), QStringLiteral("Failed to initialize applicationSupportDirectory.") } });
        logError(dataFolderMessage,
            QJsonObject { { QStringLiteral("errorCode"), CoreDataStackManager::dataFolderErrorCode } });
        return std::nullopt;
    }

    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error || !QFileInfo(folder).isDir()) {
        logError(QStringLiteral("Could not create the application data folder."),
            QJsonObject { { QStringLiteral("errorCode"), error ? error.value() : ENOTDIR } });
        return std::nullopt;
    }
    return folder;
}

void CoreManager::nuke()
{
    const std::optional<QString> folder = applicationSupportDirectory();
    if (!folder)
        return;
    const QString storePath = *folder + QLatin1Char('/') + CoreDataStackManager::mainStoreFileName();
    // With every connection closed and none able to open, so no handle stays
    // on files about to go; the next context creates a fresh store.
    const bool ran
        = CoreDataStackManager::sharedManager().runWithStoreClosed([&storePath] { removeStoreFiles(storePath); });
    if (!ran)
        qCWarning(systemLog).noquote() << "The local store was not reset: a store context is open on this thread";
    removeTemporaryFiles();
}

} // namespace orvanta
