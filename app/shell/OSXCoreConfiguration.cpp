#include "shell/OSXCoreConfiguration.h"

#include "shell/CrashReporter.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "mailkit/OSXIMAPSessionManager.h"

#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactNoteSync.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactSync.h"
#include "Contacts/TeamContactGroupSync.h"
#include "Contacts/TeamContactNoteSync.h"
#include "Contacts/TeamContactSync.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "History/HistorySync.h"
#include "History/TeamHistorySync.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/SystemLog.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "User/Session/UserStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QStandardPaths>

#include <cctype>
#include <functional>
#include <vector>

namespace orvanta {

namespace {

// Our application id: the machine id is only ever used to key a hash over it.
constexpr char applicationId[] = "\x4f\x72\x76\x61\x6e\x74\x61\xd9\x2a\x51\x0c\x8e\x37\xb6\x45\xe1";

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Orvanta/");
}

// The 16 bytes of a machine id file (32 hex digits and a line end), or none.
std::optional<QByteArray> machineIdBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    if (text.size() != 32)
        return std::nullopt;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(text);
}

} // namespace

QString OSXCoreConfiguration::messagesDirectory() const
{
    return cacheFolder() + QStringLiteral("Resources/Messages/");
}

QString OSXCoreConfiguration::signaturesDirectory() const
{
    return cacheFolder() + QStringLiteral("Resources/Signatures/");
}

QString OSXCoreConfiguration::downloadsDirectory() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QLatin1Char('/');
}

QStringList OSXCoreConfiguration::machineIdFiles()
{
    return { QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id") };
}

QString OSXCoreConfiguration::deviceId(const QStringList &files)
{
    for (const QString &path : files) {
        const std::optional<QByteArray> key = machineIdBytes(path);
        if (!key)
            continue;
        const QByteArray mac = QMessageAuthenticationCode::hash(
            QByteArray(applicationId, sizeof applicationId - 1), *key, QCryptographicHash::Sha256);
        return QString::fromLatin1(mac.left(16).toHex());
    }
    return QString();
}

QString OSXCoreConfiguration::deviceId() const
{
    return deviceId(machineIdFiles());
}

std::shared_ptr<IMAPSessionManager> OSXCoreConfiguration::imapSessionManager() const
{
    return OSXIMAPSessionManager::sharedInstance();
}

std::unique_ptr<QSettings> OSXCoreConfiguration::userDefaults() const
{
    return app::userDefaults();
}

void OSXCoreConfiguration::trackSignUp(bool success, const std::optional<QString> &error)
{
    std::optional<QVariantMap> attributes;
    if (error)
        attributes = QVariantMap { { QStringLiteral("error"), *error } };
    CrashReporter::sharedInstance().record(QStringLiteral("signUp"), success, attributes);
}

void OSXCoreConfiguration::trackLogin(bool success)
{
    CrashReporter::sharedInstance().record(QStringLiteral("login"), success, std::nullopt);
}

void OSXCoreConfiguration::trackInvite()
{
    CrashReporter::sharedInstance().record(QStringLiteral("invite"), std::nullopt, std::nullopt);
}

void OSXCoreConfiguration::track(AnalyticsEvent event, const std::optional<QVariantMap> &properties)
{
    CrashReporter::sharedInstance().record(rawValue(event), std::nullopt, properties);
}

void OSXCoreConfiguration::sync(bool full)
{
    // The stores wire their own subscriptions when made.
    CommitStore::instance();
    // Before its engine's first action, so the store follows from the start.
    ActivityStore::sharedInstance();
    DraftStore::sharedInstance();
    ContactStore::instance();
    MessageTemplateStore::sharedInstance();
    if (full) {
        // The clear resets the thread store and then asks for sync(false).
        Cache::sharedInstance().clear(CacheClearType::history());
        return;
    }
    ThreadStore::instance().run();
    HistorySync::sharedInstance().sync(false);
    TeamHistorySync::sharedInstance().sync(false);

    // Each start after its own 0, 1 or 2 s, in this order: drafts; contacts
    // and team contacts; templates and team templates; activity; contact
    // groups and team groups; contact notes and team notes; the commit queue.
    // Engines not built yet have no start.
    const std::vector<std::function<void()>> starts {
        [full] { DraftSync::sharedInstance()->sync(full); },
        [full] {
            ContactSync::instance().sync(full);
            TeamContactSync::instance().sync(full);
        },
        [full] {
            MessageTemplateSync::sharedInstance()->sync(full);
            TeamTemplateSync::sharedInstance()->sync(full);
        },
        [full] { ActivitySync::sharedInstance()->sync(full); },
        [full] {
            ContactGroupSync::instance().sync(full);
            TeamContactGroupSync::instance().sync(full);
        },
        [full] {
            ContactNoteSync::instance().sync(full);
            TeamContactNoteSync::instance().sync(full);
        },
        [] { CommitSync::instance().start(); },
    };
    for (const auto &start : starts)
        app::delay(jitter(3.0), start);
}

void OSXCoreConfiguration::storeWritesFailing(bool failing)
{
    // Always queued, even from the main thread, so that a later report can
    // never overtake an earlier one.
    app::main([failing] { StateStore::sharedInstance().emit(StateStoreAction::StoreWritesFailing { failing }); });
}

void OSXCoreConfiguration::storeLost(const StoreLoss &loss)
{
    app::main([loss] { StateStore::sharedInstance().emit(StateStoreAction::StoreLost { loss }); });
}

} // namespace orvanta
