// The class-level setters of the preferences and the sending of the record.
#include "User/Preferences.h"

#include "Base/Network/APIProtocol.h"
#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/Session/PreferenceStore.h"
#include "User/Session/SharedRecordRequest.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QJsonDocument>

namespace orvanta {

namespace {

// Event properties for an on/off setting: true gives {"state": "enabled"}.
QVariantMap state(bool enabled)
{
    return { { QStringLiteral("state"), enabled ? QStringLiteral("enabled") : QStringLiteral("disabled") } };
}

// Event properties for a closed setting, holding its raw value: DockCount::bool_ gives {"type":
// "bool"}.
QVariantMap type(const QString &rawValue)
{
    return { { QStringLiteral("type"), rawValue } };
}

void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties = std::nullopt)
{
    Analytics::sharedInstance().track(event, properties);
}

std::shared_ptr<Device> signedInDevice()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    return user ? user->currentDevice() : nullptr;
}

} // namespace

// The body is built here, when send() is called, not when the stream is subscribed. Changes must
// therefore be in the record beforehand, and later ones are not part of this request.
Observable<Empty> Preferences::send(bool doFullSync)
{
    const QJsonObject body { { QStringLiteral("preferences"), json() } };
    // Held weakly because sync() keeps the subscription inside the record itself; a strong pointer
    // in the handler would let the record and its subscription keep each other alive.
    const std::weak_ptr<Preferences> record = weak_from_this();
    // The pointer returned by api() lives to the end of this statement, so a setApi() on another
    // thread cannot destroy the client while the stream is being built.
    return requestShared<User>(*api(), HTTPMethod::patch, QStringLiteral("v1/me"), body, Scheduler::main())
        .map([doFullSync](const std::shared_ptr<User> &user) {
            // The answer is cached before syncNeeded goes out, so that whoever reacts to the event
            // finds the new user in place.
            UserStore::sharedInstance().cache(user);
            PreferenceStore::sharedInstance().emit(PreferenceStoreAction::syncNeeded(doFullSync));
            return Empty {};
        })
        .catch_([record](const Error &error) {
            // Null when the error is of another type; the log then says "unknown".
            const APIError *cause = error.as<APIError>();
            qCWarning(systemLog).noquote() << "Preferences: the service did not take the change, the stored settings"
                                           << "are back:" << (cause ? cause->description() : QStringLiteral("unknown"));
            // If the record is already gone there is nothing to put back, and the error is still
            // passed on.
            if (const std::shared_ptr<Preferences> preferences = record.lock())
                preferences->restoreStoredSettings();
            // The error is raised again after the undo, so a subscriber, such as the caller of
            // enableGmailFilters(), learns of the refusal.
            return ImmediateErrorObservable<Empty>(error);
        });
}

// Dropping the previous send loses no change, because each body carries the whole record. If the
// dock count and then the hotkeys change in quick succession on one record, the second request
// holds both.
void Preferences::sync(bool doFullSync)
{
    const Observable<Empty> request = send(doFullSync);
    // Must come before addTo() below, or it would cancel the request just started.
    m_cancelable.dispose();
    // Both handlers are empty because send() already applies the answer and undoes a refusal; the
    // error it passes on ends here.
    request.subscribe([](const Empty &) {}, [](const Error &) {}).addTo(m_cancelable);
}

// The record's pending sync() is cancelled at the call, not at subscription. Its changes are
// contained in the returned request, so the caller has to subscribe for them to be sent.
Observable<Empty> Preferences::syncObservable(bool doFullSync)
{
    const Observable<Empty> request = send(doFullSync);
    m_cancelable.dispose();
    return request;
}

// Replaces every setting, not just the one whose send failed, so other changes the stored copy
// does not hold are undone too.
void Preferences::restoreStoredSettings()
{
    // The stored copy of the current user holds what the service last
    // confirmed; without one there is nothing known to go back to.
    const std::optional<QString> stored = KeyValueStore::sharedInstance().getKeychain(QStringLiteral("currentUser"));
    if (!stored)
        return;
    // Text that does not parse gives a null document, which is not an object, so the current
    // settings stay as they are.
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return;
    // A temporary record does the parsing, with the constructor's rules. A missing "preferences"
    // key becomes an empty object and so yields the defaults. Parsing happens before update(),
    // which keeps the lock down to one assignment.
    const Settings confirmed
        = Preferences(document.object().value(QStringLiteral("preferences")).toObject()).settings();
    update([&confirmed](Settings &settings) { settings = confirmed; });
}

// The record is fetched once, since a second sharedPreferences() call could return another one.
// The change must precede sync(), which captures the body. change runs before this returns, so
// setters may capture their arguments by reference.
void Preferences::changeAndSync(const std::function<void(Settings &)> &change)
{
    const std::shared_ptr<Preferences> record = sharedPreferences();
    record->update(change);
    record->sync(false);
}

// The event and the local change happen at the call; only the request waits for a subscriber. All
// three lists change in one update, so no reader sees a mix.
Observable<Empty> Preferences::enableGmailFilters(bool enabled)
{
    const std::shared_ptr<Preferences> record = sharedPreferences();
    track(AnalyticsEvent::SetGmailFilters, state(enabled));
    record->update([enabled](Settings &s) {
        s.showSocialList = enabled;
        s.showPromotionsList = enabled;
        s.showUpdatesList = enabled;
    });
    return record->syncObservable(true);
}

// The stored flag has the opposite sense: enabling previews stores disableLinkPreviews = false.
void Preferences::enableLinkPreviews(bool enabled)
{
    changeAndSync([enabled](Settings &s) { s.disableLinkPreviews = !enabled; });
}

// Inverted as well: true stores disableTrackByDefault = false.
void Preferences::enableTrackingByDefault(bool enabled)
{
    track(AnalyticsEvent::DefaultMessageTracking, state(enabled));
    changeAndSync([enabled](Settings &s) { s.disableTrackByDefault = !enabled; });
}

void Preferences::setDockCount(DockCount count)
{
    track(AnalyticsEvent::SetDockCount, type(rawValue(count)));
    changeAndSync([count](Settings &s) { s.dockCount = count; });
}

void Preferences::setLeftSideBarCount(LeftSideBarCount count)
{
    track(AnalyticsEvent::SetTabCount, type(rawValue(count)));
    changeAndSync([count](Settings &s) { s.leftSideBarCount = count; });
}

void Preferences::unsubscribeBehavior(UnsubscribeBehavior behavior)
{
    track(AnalyticsEvent::SetUnsubscribeBehavior, type(rawValue(behavior)));
    changeAndSync([behavior](Settings &s) { s.unsubscribeBehavior = behavior; });
}

void Preferences::setDisplayMode(DisplayMode mode)
{
    track(AnalyticsEvent::SetCompactMode, type(rawValue(mode)));
    changeAndSync([mode](Settings &s) { s.displayMode = mode; });
    // Sent after the record has changed, so a listener that reads the settings finds the new mode,
    // and without waiting for the service's answer.
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::displayMode(mode));
}

void Preferences::setDefaultAccount(const QString &id)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return;
    const std::shared_ptr<Account> account = user->accountForId(id);
    if (!account)
        return;
    // Reached only once the account is found, so an unknown id leaves no usage event.
    track(AnalyticsEvent::SetDefaultFromAddress);
    changeAndSync([&account](Settings &s) { s.defaultAccount = account; });
}

void Preferences::enableSendAndArchive(bool enabled)
{
    track(AnalyticsEvent::SendAndArchivePreference, state(enabled));
    changeAndSync([enabled](Settings &s) { s.sendAndArchive = enabled; });
}

void Preferences::setHotkeys(HotkeyPreference hotkeys)
{
    track(AnalyticsEvent::SetHotkeys, type(rawValue(hotkeys)));
    changeAndSync([hotkeys](Settings &s) { s.hotkeyPreference = hotkeys; });
}

// This setter and those that follow, through setCRMSync(), record no usage event.
void Preferences::setMarkReadOn(MarkReadOnPreference markReadOn)
{
    changeAndSync([markReadOn](Settings &s) { s.markReadOn = markReadOn; });
}

void Preferences::setSwipeLongLeft(ThreadAction action)
{
    changeAndSync([action](Settings &s) { s.swipeLongLeft = action; });
}

void Preferences::setSwipeShortLeft(ThreadAction action)
{
    changeAndSync([action](Settings &s) { s.swipeShortLeft = action; });
}

void Preferences::setSwipeShortRight(ThreadAction action)
{
    changeAndSync([action](Settings &s) { s.swipeShortRight = action; });
}

void Preferences::setSwipeLongRight(ThreadAction action)
{
    changeAndSync([action](Settings &s) { s.swipeLongRight = action; });
}

// A fraction stays in the record but not in the request: 5400.9 is sent as 5400.
void Preferences::setLaterToday(double seconds)
{
    changeAndSync([seconds](Settings &s) { s.laterToday = seconds; });
}

// Counted from midnight, so 30600 means 08:30.
void Preferences::setLaterMorning(double seconds)
{
    changeAndSync([seconds](Settings &s) { s.laterMorning = seconds; });
}

void Preferences::setLaterEvening(double seconds)
{
    changeAndSync([seconds](Settings &s) { s.laterEvening = seconds; });
}

void Preferences::setCloudAttachments(bool enabled)
{
    changeAndSync([enabled](Settings &s) { s.cloudAttachments = enabled; });
}

// Changes defaultLinkTracking, sent as "linkTracking"; enableTrackingByDefault() changes a
// separate flag.
void Preferences::setLinkTracking(bool enabled)
{
    changeAndSync([enabled](Settings &s) { s.defaultLinkTracking = enabled; });
}

void Preferences::setComposeFontSize(qint64 size)
{
    changeAndSync([size](Settings &s) { s.composeFontSize = size; });
}

void Preferences::setComposeFontFamily(const QString &family)
{
    changeAndSync([&family](Settings &s) { s.composeFontFamily = family; });
}

void Preferences::setComposeFontColor(const QString &color)
{
    changeAndSync([&color](Settings &s) { s.composeFontColor = color; });
}

void Preferences::setBlockTrackingPixels(bool enabled)
{
    changeAndSync([enabled](Settings &s) { s.blockTrackingPixels = enabled; });
}

// 86400 sets a reminder after one day; 0 turns it off.
void Preferences::setFollowUp(qint64 seconds)
{
    changeAndSync([seconds](Settings &s) { s.followUp = seconds; });
}

// nullopt clears the team and is sent as "".
void Preferences::setDefaultShareContacts(const std::optional<QString> &team)
{
    changeAndSync([&team](Settings &s) { s.defaultShareContacts = team; });
}

void Preferences::setCRMSync(bool enabled)
{
    changeAndSync([enabled](Settings &s) { s.syncEmailsToCrm = enabled; });
}

// Writes to the device record instead of the preferences, so neither changeAndSync() nor its undo
// is involved. The device is changed first and then handed to UserStore.
void Preferences::setTrackingNotifications(TrackingNotifications tracking)
{
    const std::shared_ptr<Device> device = signedInDevice();
    if (!device)
        return;
    device->notifications.tracking = tracking;
    UserStore::sharedInstance().updateDevice(device);
}

void Preferences::setMailNotifications(MailNotifications mail)
{
    const std::shared_ptr<Device> device = signedInDevice();
    if (!device)
        return;
    device->notifications.mail = mail;
    UserStore::sharedInstance().updateDevice(device);
}

// Makes two separate device updates. Earlier choices are overwritten, not remembered: switching
// off and on again ends at First and New whatever was set before.
void Preferences::enableDeviceNotifications(bool enabled)
{
    setTrackingNotifications(enabled ? TrackingNotifications::First : TrackingNotifications::None);
    setMailNotifications(enabled ? MailNotifications::New : MailNotifications::None);
}

} // namespace orvanta
