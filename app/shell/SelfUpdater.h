#pragma once

#include <QStringList>

namespace orvanta {

// Stands where the self-updater would be: updates come from the system's
// package manager here, so each call is recorded (a debug line and calls())
// and nothing else happens. Main thread.
class SelfUpdater {
public:
    static SelfUpdater &sharedInstance();

    void setAutomaticallyChecksForUpdates(bool checks);
    void setAutomaticallyDownloadsUpdates(bool downloads);
    void checkForUpdatesInBackground();

    QStringList calls() const { return m_calls; }

private:
    void note(const QString &call);

    QStringList m_calls;
};

} // namespace orvanta
