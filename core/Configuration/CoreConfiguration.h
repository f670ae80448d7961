#pragma once

#include "Base/Store/StoreLoss.h"
#include "Configuration/DeviceType.h"
#include "SupportingFiles/AnalyticsEvent.h"

#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orvanta {

class IMAPSessionManager;

// Everything the library needs of the application that hosts it. The
// application implements it and hands it to CoreManager::configure() once,
// early at launch; the library reaches the application only through
// CoreManager::sharedConfiguration().
//
// Every member may be called from any thread.
class CoreConfiguration {
public:
    virtual ~CoreConfiguration() = default;

    // Folder of message and draft attachments.
    virtual QString messagesDirectory() const = 0;
    // Folder of signature images.
    virtual QString signaturesDirectory() const = 0;
    // The user's downloads folder.
    virtual QString downloadsDirectory() const = 0;
    // Reported as "sandbox" in the notification settings of this device.
    virtual bool isSandbox() const = 0;
    // The kind and the stable identifier of this device.
    virtual DeviceType deviceType() const = 0;
    virtual QString deviceId() const = 0;
    // The application's pool of IMAP sessions.
    virtual std::shared_ptr<IMAPSessionManager> imapSessionManager() const = 0;
    // The application's user defaults: a new settings object on every call,
    // for use on the calling thread only and then dropped (QSettings is
    // reentrant, not thread-safe). Objects of one process on the same
    // settings see each other's writes at once. Holds "buildVersion", the
    // expiry dates of keychain secrets and other subsystems' settings.
    virtual std::unique_ptr<QSettings> userDefaults() const = 0;

    // Usage events handed to the application's own reporter.
    virtual void trackSignUp(bool success, const std::optional<QString> &error) = 0;
    virtual void trackLogin(bool success) = 0;
    virtual void trackInvite() = 0;
    virtual void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) = 0;

    // Asks the application to start synchronising, which refills the local
    // store from the service; the library always passes false. Given true,
    // the application clears the history first.
    virtual void sync(bool full) = 0;

    // Called on the main queue when changes stop reaching the local store
    // (true: they are kept in memory and still delivered, but a quit would
    // lose those not yet delivered) and when saving resumes (false). The
    // application shows it as a notice; a host that shows nothing need not
    // override it.
    virtual void storeWritesFailing(bool failing) { (void)failing; }

    // Called once for each loss of the local store (StoreLoss: a store file
    // moved aside as damaged, one that opened with fewer changes not yet
    // delivered than it recorded, or one that cannot be written), from any
    // thread, also for losses found before configure(). The application
    // tells the user; a host that shows nothing need not override it.
    virtual void storeLost(const StoreLoss &loss) { (void)loss; }
};

} // namespace orvanta
