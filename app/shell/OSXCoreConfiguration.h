#pragma once

#include "Configuration/CoreConfiguration.h"

#include <QStringList>

namespace orvanta {

// What the application gives the library: folders under the user's cache
// folder, the device identity, the IMAP session pool, the settings, usage
// events (recorded by the crash reporter's layer) and the start of every
// sync engine. Holds nothing; every member computes its answer afresh.
class OSXCoreConfiguration final : public CoreConfiguration {
public:
    OSXCoreConfiguration() = default;

    QString messagesDirectory() const override;
    QString signaturesDirectory() const override;
    QString downloadsDirectory() const override;
    bool isSandbox() const override { return false; }
    DeviceType deviceType() const override { return DeviceType::Desktop; }
    // An application-specific id derived from the machine id, never the
    // machine id itself: HMAC-SHA256 keyed by the machine id's 16 bytes over
    // a fixed id of ours, its first 16 bytes as 32 lower-case hex digits.
    // Read every time; "" when no machine id file reads as one.
    QString deviceId() const override;
    std::shared_ptr<IMAPSessionManager> imapSessionManager() const override;
    std::unique_ptr<QSettings> userDefaults() const override;

    void trackSignUp(bool success, const std::optional<QString> &error) override;
    void trackLogin(bool success) override;
    void trackInvite() override;
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) override;

    // Starts the sync engines: with full, clears the history (whose clear
    // asks for sync(false) again) and returns; otherwise the thread store and
    // the history sync at once, then each further engine after its own random
    // 0, 1 or 2 seconds on the main thread. Returns without waiting.
    void sync(bool full) override;

    // Hands the report to the state bus (the notification bar shows it) on
    // the main thread, in the order given, whichever thread reports.
    void storeWritesFailing(bool failing) override;
    // Put on the state bus, where the main window's bar tells it.
    void storeLost(const StoreLoss &loss) override;

    // The device id from the first of these files that holds a machine id.
    static QString deviceId(const QStringList &machineIdFiles);
    static QStringList machineIdFiles();
};

} // namespace orvanta
