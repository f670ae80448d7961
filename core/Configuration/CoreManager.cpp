#include "Configuration/CoreManager.h"

#include "SupportingFiles/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

} // namespace orvanta
