#pragma once

#include "Configuration/CoreConfiguration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace orvanta::test {

// One call of CoreConfiguration::track, as the application received it.
struct TrackedEvent {
    AnalyticsEvent event;
    std::optional<QVariantMap> properties;
    friend bool operator==(const TrackedEvent &, const TrackedEvent &) = default;
    friend void PrintTo(const TrackedEvent &tracked, std::ostream *os)
    {
        *os << rawValue(tracked.event).toStdString() << ' ';
        if (tracked.properties)
            *os << QJsonDocument(QJsonObject::fromVariantMap(*tracked.properties))
                       .toJson(QJsonDocument::Compact)
                       .toStdString();
        else
            *os << "(no properties)";
    }
};

// A core configuration for tests: folders in the test's private home, the
// application's settings (organisation and application "Orvanta", in the
// test home's config folder), and a record of every call the library makes
// into the application.
class TestCoreConfiguration final : public CoreConfiguration {
public:
    explicit TestCoreConfiguration(
        DeviceType type = DeviceType::Desktop, QString deviceId = QStringLiteral("device-1"));

    // Makes a configuration and hands it to CoreManager::configure().
    static std::shared_ptr<TestCoreConfiguration> configure(DeviceType type = DeviceType::Desktop);

    QString messagesDirectory() const override;
    QString signaturesDirectory() const override;
    QString downloadsDirectory() const override;
    bool isSandbox() const override { return false; }
    DeviceType deviceType() const override { return m_type; }
    QString deviceId() const override { return m_deviceId; }
    // None until a test sets one.
    std::shared_ptr<IMAPSessionManager> imapSessionManager() const override;
    void setImapSessionManager(std::shared_ptr<IMAPSessionManager> manager);
    std::unique_ptr<QSettings> userDefaults() const override;

    void trackSignUp(bool success, const std::optional<QString> &error) override;
    void trackLogin(bool success) override;
    void trackInvite() override;
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) override;
    void sync(bool full) override;
    void storeWritesFailing(bool failing) override;
    void storeLost(const StoreLoss &loss) override;

    // The arguments of every sync() call, in order.
    std::vector<bool> syncCalls() const;
    // The arguments of every storeWritesFailing() call, in order.
    std::vector<bool> storeWritesFailingCalls() const;
    // The losses handed to storeLost(), in order.
    std::vector<StoreLoss> storeLosses() const;
    // The events handed to track() with their properties, in order.
    std::vector<TrackedEvent> trackedEvents() const;
    // The arguments of every trackLogin() and trackSignUp() call, in order.
    std::vector<bool> loginCalls() const;
    std::vector<std::pair<bool, std::optional<QString>>> signUpCalls() const;

private:
    const DeviceType m_type;
    const QString m_deviceId;
    mutable std::mutex m_mutex;
    std::vector<bool> m_syncCalls;
    std::vector<bool> m_storeWritesFailingCalls;
    std::vector<StoreLoss> m_storeLosses;
    std::vector<TrackedEvent> m_events;
    std::shared_ptr<IMAPSessionManager> m_imapSessionManager;
    std::vector<bool> m_loginCalls;
    std::vector<std::pair<bool, std::optional<QString>>> m_signUpCalls;
};

} // namespace orvanta::test
