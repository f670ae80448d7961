#pragma once

#include "Observables/CancelableDisposable.h"
#include "Observables/Observable.h"
#include "SupportingFiles/Guarded.h"
#include "User/MailNotifications.h"
#include "User/PreferenceSettings.h"
#include "User/ThreadAction.h"
#include "User/TrackingNotifications.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class APIProtocol;
class Account;

// The signed-in user's settings, kept inside the current User and sent back
// with it. Shared by reference (std::shared_ptr): every holder of the current
// user's record sees a change at once; it may be read and changed from any
// thread. Readers ask sharedPreferences() each time they need a setting.
//
// The class-level setters (PreferenceChanges.cpp) record the setting's usage
// event, change the record sharedPreferences() yields and send the whole
// record with PATCH "v1/me". The answer becomes the current user and
// PreferenceStore announces syncNeeded. A refused send puts back the settings
// of the stored copy of the current user (what the service last confirmed),
// so the screens never show a setting the service does not hold.
class Preferences : public std::enable_shared_from_this<Preferences> {
public:
    // The stored settings with their defaults; JSON keys in Preferences.cpp.
    struct Settings {
        std::shared_ptr<Account> defaultAccount; // sends new drafts unless the user picks another
        bool showSocialList = false;
        bool showPromotionsList = false;
        bool showUpdatesList = false;
        bool disableLinkPreviews = false;
        bool disableTrackByDefault = false;
        DockCount dockCount = DockCount::all;
        LeftSideBarCount leftSideBarCount = LeftSideBarCount::all;
        HotkeyPreference hotkeyPreference = HotkeyPreference::standard;
        UnsubscribeBehavior unsubscribeBehavior = UnsubscribeBehavior::none;
        DisplayMode displayMode = DisplayMode::Expanded;
        bool sendAndArchive = false;
        MarkReadOnPreference markReadOn = MarkReadOnPreference::none;
        ThreadAction swipeLongLeft = ThreadAction::none;
        ThreadAction swipeShortLeft = ThreadAction::none;
        ThreadAction swipeShortRight = ThreadAction::none;
        ThreadAction swipeLongRight = ThreadAction::none;
        double laterToday = 10800; // seconds from now
        double laterMorning = 28800; // seconds after midnight; also follow-up reminders
        double laterEvening = 68400; // seconds after midnight
        bool cloudAttachments = false;
        bool defaultLinkTracking = false;
        qint64 composeFontSize = 0; // CSS pixels; 0 is the editor's default
        QString composeFontFamily = QStringLiteral("\\"); // one backslash: the default font
        QString composeFontColor = QStringLiteral("\\"); // one backslash: the default colour
        bool blockTrackingPixels = false;
        qint64 followUp = 0; // seconds; 0 is no reminder
        std::optional<QString> defaultShareContacts; // the team new contacts are shared with
        bool syncEmailsToCrm = false;
    };

    // From the service's "preferences" object; never fails. A key counts only
    // with its kind (and, for a closed setting, an exact raw value); anything
    // else keeps the default. "defaultAccount" is looked up among the accounts
    // and aliases of the user signed in at this moment.
    explicit Preferences(const QJsonObject &json);
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    Settings settings() const;
    // Changes settings in one step. change runs under the record's lock: it
    // must not call back into this record.
    void update(const std::function<void(Settings &)> &change);

    // All 29 keys, never null: no default account or shared team is "".
    QJsonObject json() const;

    // This device's notification settings, from the signed-in user's record
    // of this computer; First and New without one.
    TrackingNotifications trackingNotifications() const;
    MailNotifications mailNotifications() const;

    // The preferences in force: the signed-in user's, or a fresh record of
    // defaults (kept nowhere) when there is no user or it holds none.
    static std::shared_ptr<Preferences> sharedPreferences();

    // The client the record sends itself with; a new API for every record.
    std::shared_ptr<APIProtocol> api() const;
    void setApi(std::shared_ptr<APIProtocol> api);
    // Holds the subscription of the record's latest send.
    const CancelableDisposable &cancelable() const { return m_cancelable; }

    // Makes the signed-in user's account or alias with this id the default
    // sending account. Nothing happens without a signed-in user or such an
    // account.
    static void setDefaultAccount(const QString &id);

    // Shows or hides the three Gmail category lists; sent when the returned
    // stream is subscribed, which yields once the answer is applied and asks
    // for a full sync.
    static Observable<Empty> enableGmailFilters(bool enabled);
    static void enableLinkPreviews(bool enabled);
    static void enableTrackingByDefault(bool enabled);
    static void setDockCount(DockCount count);
    static void setLeftSideBarCount(LeftSideBarCount count);
    static void unsubscribeBehavior(UnsubscribeBehavior behavior);
    // Also announces displayMode on PreferenceStore at once.
    static void setDisplayMode(DisplayMode mode);
    static void enableSendAndArchive(bool enabled);
    static void setHotkeys(HotkeyPreference hotkeys);
    static void setMarkReadOn(MarkReadOnPreference markReadOn);
    static void setSwipeLongLeft(ThreadAction action);
    static void setSwipeShortLeft(ThreadAction action);
    static void setSwipeShortRight(ThreadAction action);
    static void setSwipeLongRight(ThreadAction action);
    static void setLaterToday(double seconds);
    static void setLaterMorning(double seconds);
    static void setLaterEvening(double seconds);
    static void setCloudAttachments(bool enabled);
    static void setLinkTracking(bool enabled);
    static void setComposeFontSize(qint64 size);
    static void setComposeFontFamily(const QString &family);
    static void setComposeFontColor(const QString &color);
    static void setBlockTrackingPixels(bool enabled);
    static void setFollowUp(qint64 seconds);
    static void setDefaultShareContacts(const std::optional<QString> &team);
    static void setCRMSync(bool enabled);

    // This device's notifications: written to the signed-in user's record of
    // this computer and sent with it; nothing without one.
    static void setTrackingNotifications(TrackingNotifications tracking);
    static void setMailNotifications(MailNotifications mail);
    // First opens and new mail, or nothing at all.
    static void enableDeviceNotifications(bool enabled);

private:
    // Sends the record; a later send of the same record cancels this one.
    void sync(bool doFullSync);
    // The same send when subscribed, yielding once the answer is applied; not
    // cancelled by later sends.
    Observable<Empty> syncObservable(bool doFullSync);
    // The request of a send, with the answer applied and a refusal undone.
    Observable<Empty> send(bool doFullSync);
    // Puts back the settings of the stored copy of the current user.
    void restoreStoredSettings();
    // The common body of the setters: change the record in force, then send it.
    static void changeAndSync(const std::function<void(Settings &)> &change);

    struct Fields {
        Settings settings;
        std::shared_ptr<APIProtocol> api;
    };
    Guarded<Fields> m_fields;
    const CancelableDisposable m_cancelable;
};

} // namespace orvanta
