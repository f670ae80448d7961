#include "state/AppGlobals.h"
#include "state/UserDefaults.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/StagingMode.h"
#include "Base/Store/CoreDataStackManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace orvanta::app {

QString applicationSupportPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName())
        + QLatin1Char('/');
}

QString supportAddress()
{
    const QString stored = userDefaults()->value(QStringLiteral("supportAddress")).toString().trimmed();
    return stored.isEmpty() ? QStringLiteral("support@orvanta.invalid") : stored;
}

QString introVideoURL()
{
    return serviceBaseUrl(IsStagingMode ? ServiceBase::StagingAccountWeb : ServiceBase::AccountWeb)
        + QStringLiteral("onboarding/intro");
}

void main(std::function<void()> closure)
{
    orvanta::main(std::move(closure));
}

void background(std::function<void()> closure)
{
    orvanta::highPriority(std::move(closure));
}

void delay(double seconds, std::function<void()> closure)
{
    orvanta::delay(seconds, std::move(closure));
}

} // namespace orvanta::app
