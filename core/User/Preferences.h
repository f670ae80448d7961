#pragma once

#include "Mail/ThreadAction.h"
#include "User/MailNotifications.h"
#include "User/PreferenceSettings.h"
#include "User/TrackingNotifications.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class Account;

// The signed-in user's settings, kept inside the current User and sent back
// with it. Shared by reference (std::shared_ptr): every holder of the current
// user's record sees a change at once; it may be read and changed from any
// thread. Readers ask sharedPreferences() each time they need a setting.
class Preferences {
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

    // Makes the signed-in user's account or alias with this id the default
    // sending account. Nothing happens without a signed-in user or such an
    // account.
    static void setDefaultAccount(const QString &id);

private:
    mutable std::mutex m_mutex;
    Settings m_settings;
};

} // namespace orvanta
