/*
 * Turns each update request into a short text, such as "automaticChecks true", and passes it to
 * note(), the one place that logs and stores it.
 */
#include "shell/SelfUpdater.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(updaterLog, "orvanta.app.updater", QtWarningMsg)

} // namespace

SelfUpdater &SelfUpdater::sharedInstance()
{
    static auto *shared = new SelfUpdater; // lives as long as the process
    return *shared;
}

void SelfUpdater::setAutomaticallyChecksForUpdates(bool checks)
{
    note(QStringLiteral("automaticChecks ") + (checks ? QStringLiteral("true") : QStringLiteral("false")));
}

void SelfUpdater::setAutomaticallyDownloadsUpdates(bool downloads)
{
    note(QStringLiteral("automaticDownloads ") + (downloads ? QStringLiteral("true") : QStringLiteral("false")));
}

void SelfUpdater::checkForUpdatesInBackground()
{
    note(QStringLiteral("check"));
}

void SelfUpdater::note(const QString &call)
{
    // The category starts at warning level, so this line stays silent until logging rules enable
    // debug; the list below records the call either way.
    qCDebug(updaterLog).noquote() << "self-updater:" << call;
    m_calls << call;
}

} // namespace orvanta
