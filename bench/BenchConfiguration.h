/*
 * Answers the library's configuration questions with fixed values, so a benchmark runs without a
 * real application around it. The two constructor arguments, a home directory and the IMAP
 * sessions, are kept unchanged for the object's life; the directory getters build on the first
 * through under(), and the tracking calls do nothing.
 */
#pragma once

#include "Configuration/CoreConfiguration.h"
#include "IMAP/IMAPSessionManager.h"

#include <QSettings>

#include <memory>
#include <utility>

namespace orvanta::bench {

// The host a benchmark runs the library in: settings under the test home,
// files under `home` (none when empty), no analytics, the given IMAP sessions.
class BenchConfiguration final : public CoreConfiguration {
public:
    explicit BenchConfiguration(QString home = {}, std::shared_ptr<IMAPSessionManager> sessions = nullptr)
        : m_home(std::move(home))
        , m_sessions(std::move(sessions))
    {
    }
    QString messagesDirectory() const override { return under(QStringLiteral("/messages")); }
    QString signaturesDirectory() const override { return under(QStringLiteral("/signatures")); }
    QString downloadsDirectory() const override { return under(QStringLiteral("/downloads")); }
    bool isSandbox() const override { return false; }
    DeviceType deviceType() const override { return DeviceType::Desktop; }
    QString deviceId() const override { return QStringLiteral("bench"); }
    // Null when the constructor was given no sessions; otherwise the caller shares ownership.
    std::shared_ptr<IMAPSessionManager> imapSessionManager() const override { return m_sessions; }
    // Each call makes a new object that the caller owns; objects with the same two names work on
    // the same stored settings.
    std::unique_ptr<QSettings> userDefaults() const override
    {
        return std::make_unique<QSettings>(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
    }
    void trackSignUp(bool, const std::optional<QString> &) override { }
    void trackLogin(bool) override { }
    void trackInvite() override { }
    void track(AnalyticsEvent, const std::optional<QVariantMap> &) override { }
    void sync(bool) override { }

private:
    // Without the empty check, an empty home would turn "/messages" into a path at the file
    // system's root.
    QString under(const QString &folder) const { return m_home.isEmpty() ? QString() : m_home + folder; }

    const QString m_home;
    const std::shared_ptr<IMAPSessionManager> m_sessions;
};

} // namespace orvanta::bench
