/*
 * Gives the library fixed test settings and folders and records what it reports back. The
 * recording methods append their arguments to vectors under one mutex, and the getters return
 * copies made under the same mutex, so a test may read while other threads still report. The IMAP
 * session manager is a replaceable slot behind that mutex too.
 */
#include "support/TestCoreConfiguration.h"

#include "Configuration/CoreManager.h"

#include <QDir>
#include <QStandardPaths>

namespace orvanta::test {

namespace {

// Creates the folder on each call, with any missing parents; mkpath() also succeeds when it is
// already there.
QString homeFolder(const QString &name)
{
    const QString path = QDir::homePath() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

} // namespace

TestCoreConfiguration::TestCoreConfiguration(DeviceType type, QString deviceId)
    : m_type(type)
    , m_deviceId(std::move(deviceId))
{
}

std::shared_ptr<TestCoreConfiguration> TestCoreConfiguration::configure(DeviceType type)
{
    // Uses the default device id; a test that needs another has to construct the object and hand
    // it to CoreManager itself. The caller gets the same object that CoreManager was given, so it
    // can read the calls recorded there.
    auto configuration = std::make_shared<TestCoreConfiguration>(type);
    CoreManager::configure(configuration);
    return configuration;
}

QString TestCoreConfiguration::messagesDirectory() const
{
    return homeFolder(QStringLiteral("messages"));
}

QString TestCoreConfiguration::signaturesDirectory() const
{
    return homeFolder(QStringLiteral("signatures"));
}

QString TestCoreConfiguration::downloadsDirectory() const
{
    return homeFolder(QStringLiteral("Downloads"));
}

std::unique_ptr<QSettings> TestCoreConfiguration::userDefaults() const
{
    // The caller owns each new object. They share the same underlying settings, so a value set
    // through one is seen through another in this process.
    return std::make_unique<QSettings>(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
}

void TestCoreConfiguration::trackSignUp(bool success, const std::optional<QString> &error)
{
    std::lock_guard lock(m_mutex);
    // The error stays optional, so a missing one can be told from an empty text.
    m_signUpCalls.emplace_back(success, error);
}

void TestCoreConfiguration::trackLogin(bool success)
{
    std::lock_guard lock(m_mutex);
    m_loginCalls.push_back(success);
}

std::vector<bool> TestCoreConfiguration::loginCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_loginCalls;
}

std::vector<std::pair<bool, std::optional<QString>>> TestCoreConfiguration::signUpCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_signUpCalls;
}

// Leaves no record, so a test cannot observe invites through this class.
void TestCoreConfiguration::trackInvite() { }

void TestCoreConfiguration::track(AnalyticsEvent event, const std::optional<QVariantMap> &properties)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({ event, properties });
}

std::shared_ptr<IMAPSessionManager> TestCoreConfiguration::imapSessionManager() const
{
    std::lock_guard lock(m_mutex);
    return m_imapSessionManager;
}

void TestCoreConfiguration::setImapSessionManager(std::shared_ptr<IMAPSessionManager> manager)
{
    std::lock_guard lock(m_mutex);
    // If this drops the last reference to the previous manager, it is destroyed with the mutex
    // held, so its destructor must not call back into a method that locks it.
    m_imapSessionManager = std::move(manager);
}

void TestCoreConfiguration::sync(bool full)
{
    std::lock_guard lock(m_mutex);
    m_syncCalls.push_back(full);
}

void TestCoreConfiguration::storeWritesFailing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_storeWritesFailingCalls.push_back(failing);
}

void TestCoreConfiguration::storeLost(const StoreLoss &loss)
{
    std::lock_guard lock(m_mutex);
    m_storeLosses.push_back(loss);
}

std::vector<StoreLoss> TestCoreConfiguration::storeLosses() const
{
    std::lock_guard lock(m_mutex);
    return m_storeLosses;
}

std::vector<bool> TestCoreConfiguration::storeWritesFailingCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_storeWritesFailingCalls;
}

std::vector<bool> TestCoreConfiguration::syncCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_syncCalls;
}

std::vector<TrackedEvent> TestCoreConfiguration::trackedEvents() const
{
    std::lock_guard lock(m_mutex);
    // Events tracked after the copy is made do not appear in it; a test that waits for one has to
    // call again.
    return m_events;
}

} // namespace orvanta::test
