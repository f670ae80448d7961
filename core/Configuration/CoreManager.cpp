/*
 * Holds the process-wide configuration behind a mutex and decides at launch whether the local
 * store fits this build. configure() publishes the configuration first, because the loss listener,
 * the settings and the check all reach it through the shared accessors. It then compares schema
 * generations: a match brings the records up to date and returns, while a mismatch goes through
 * logging, deletion, the write of the generation and the application's sync, in that order. The
 * data folder lookup at the end serves as the gate for the deletion.
 */
#include "Configuration/CoreManager.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/StoreLoss.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace orvanta {

namespace {

// The mutex guards the pointer only, not the configuration behind it, whose members are called
// after the lock is released.
struct SharedInstance {
    std::mutex mutex;
    std::shared_ptr<CoreConfiguration> coreConfiguration;
};

// The instance is never deleted, so a thread still running while the process exits finds a valid
// mutex. The initialisation of a local static is thread-safe, so two first callers get the same
// instance.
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

// What a reset drops: the changes not yet delivered exist nowhere else.
void logReset(const QString &path, const SQLiteStore::FileSummary &file, int setting)
{
    // Generation 0 stands for "none recorded". With 0 in the file and 5 in the settings the text
    // reads "not recorded in it (the settings say 5)".
    QString generation = QString::number(file.schemaGeneration);
    if (file.schemaGeneration == 0) {
        generation = setting != 0 ? QStringLiteral("not recorded in it (the settings say %1)").arg(setting)
                                  : QStringLiteral("recorded neither in it nor in the settings");
    }
    const QString reset = QStringLiteral("The local store %1 is reset: its schema generation is %2, this build's is %3")
                              .arg(path, generation)
                              .arg(CoreManager::schemaGeneration);
    // An absent count means the changes could not be counted, which differs from a count of 0.
    // Only a known loss is logged as a warning.
    if (!file.undelivered) {
        qCInfo(systemLog).noquote() << QStringLiteral("%1; the changes not yet delivered in it cannot be counted (%2)")
                                           .arg(reset, file.problem);
    } else if (*file.undelivered == 0) {
        qCInfo(systemLog).noquote() << QStringLiteral("%1; it holds no change not yet delivered").arg(reset);
    } else {
        qCWarning(systemLog).noquote()
            << QStringLiteral("%1; %2 changes not yet delivered are dropped with it").arg(reset).arg(*file.undelivered);
    }
}

// _Exit() runs no static destructors or exit handlers, which could wait on other threads, and need
// not flush the C streams. They are flushed by hand so that the message gets out.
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
        // The inner block releases the mutex before the calls below: sharedConfiguration() locks
        // it again, and one thread must not lock a std::mutex twice.
        SharedInstance &instance = sharedInstance();
        std::lock_guard lock(instance.mutex);
        // Copied, not moved: the last line of this function still calls sync() on the parameter.
        instance.coreConfiguration = configuration;
    }
    // Before the store's first use below, which may find a loss; those found
    // earlier come now.
    StoreLossReports::listen([](const StoreLoss &loss) {
        // sharedConfiguration() ends the process when no configuration is set, so this is asked
        // first.
        if (configured())
            sharedConfiguration()->storeLost(loss);
    });

    // A missing key reads as 0, like any value that is not a whole number.
    const int setting = sharedConfiguration()->userDefaults()->value(buildVersionKey()).toInt();
    CoreDataStackManager &stack = CoreDataStackManager::sharedManager();
    const SQLiteStore::FileSummary file = stack.storeFileSummary();
    // The store's own record decides: settings can be lost or reset apart
    // from it. A store made before stores recorded theirs goes by the settings.
    const int found = file.schemaGeneration != 0 ? file.schemaGeneration : setting;
    // For a build of generation 7: file 7 with setting 0 keeps the store and corrects the setting;
    // file 0 with setting 7 keeps it and records 7 in it; file 6 with setting 7 resets it.
    if (found == schemaGeneration) {
        if (file.exists && file.schemaGeneration == 0) {
            // Its first use reports a file that cannot be read.
            if (auto error = stack.adoptSchemaGeneration(schemaGeneration))
                qCInfo(systemLog).noquote() << error->description;
        }
        if (setting != schemaGeneration)
            sharedConfiguration()->userDefaults()->setValue(buildVersionKey(), schemaGeneration);
        return;
    }

    if (file.exists)
        logReset(stack.storeURL().toLocalFile(), file, setting);
    nuke();
    // Written only after the deletion: if the process ends in between, an outdated setting still
    // differs at the next launch, and the reset with its sync runs again.
    sharedConfiguration()->userDefaults()->setValue(buildVersionKey(), schemaGeneration);
    configuration->sync(false);
}

std::shared_ptr<CoreConfiguration> CoreManager::sharedConfiguration()
{
    // The copy shares ownership, so a caller's configuration stays alive even if configure()
    // replaces it meanwhile.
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

bool CoreManager::configured()
{
    SharedInstance &instance = sharedInstance();
    std::lock_guard lock(instance.mutex);
    return instance.coreConfiguration != nullptr;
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
    // Missing parent folders are created too, and failures come back in the error code instead of
    // as an exception. A folder that another process made in the meantime is no error, hence the
    // test of the result by isDir().
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error || !QFileInfo(folder).isDir()) {
        // Without an error code the path exists but is no folder, which is reported as ENOTDIR.
        logError(QStringLiteral("Could not create the application data folder."),
            QJsonObject { { QStringLiteral("errorCode"), error ? error.value() : ENOTDIR } });
        return std::nullopt;
    }
    return folder;
}

void CoreManager::nuke()
{
    // The lookup also creates a missing folder. When it fails it has already logged the reason, so
    // nothing is added here.
    if (!applicationSupportDirectory())
        return;
    // The store files and the temporary files go as Cache::nuke() deletes
    // them; its failures, already in the system log, also reach the remote log.
    for (const FileRemoval::Failure &failure : Cache::nuke(CoreDataStackManager::sharedManager()))
        logError(removeFailedMessage, QJsonObject { { QStringLiteral("errorCode"), failure.error.value() } });
}

} // namespace orvanta
