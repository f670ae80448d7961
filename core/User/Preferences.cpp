/*
 * Builds the settings record from the service's JSON, writes it back to JSON and finds the record
 * in force. The constructor starts from the defaults and overlays each key it can read, and json()
 * writes the same keys back. Settings and API client sit in one guarded struct, so once the record
 * is built they are reached through its get, set and write calls. sharedPreferences() asks the
 * Session for the current user's record and falls back to defaults. The two notification getters
 * use nothing of this record: they read the current user's device.
 */
#include "User/Preferences.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "SupportingFiles/JsonValues.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/User.h"

#include <cmath>

namespace orvanta {

// Property              JSON key
// defaultAccount        "defaultAccount" (the account's id)
// leftSideBarCount      "leftSidebarCount" (lower-case b)
// hotkeyPreference      "hotkeys"
// defaultLinkTracking   "linkTracking"
// laterToday, laterMorning, laterEvening: integers on the wire, doubles here.
// Every other setting under its own name.

namespace {

// Overwrites target only when the key yields a string that fromRawValue accepts, so the value
// already in target acts as the default. With displayMode, "compact" gives Compact, while
// "Compact" or a number leaves Expanded in place.
template<typename Enum>
void readCase(const QJsonObject &json, QStringView key, Enum &target, std::optional<Enum> (*fromRawValue)(QStringView))
{
    if (const std::optional<QString> text = jsonString(json, key))
        target = fromRawValue(*text).value_or(target);
}

void readBool(const QJsonObject &json, QStringView key, bool &target)
{
    target = jsonBool(json, key).value_or(target);
}

// The integer is widened to double, so 10800 on the wire becomes 10800.0; wholeSeconds() is the
// way back.
void readSeconds(const QJsonObject &json, QStringView key, double &target)
{
    if (const std::optional<qint64> seconds = jsonInteger(json, key))
        target = double(*seconds);
}

// The stored time with its fraction dropped; a value no integer holds (never
// produced by the application) is sent as the default.
qint64 wholeSeconds(double seconds, double fallback)
{
    // 2 to the power 63, one more than the largest qint64. It is an exact double, whereas the
    // largest qint64 itself is not and would round up to this same number.
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::trunc(seconds);
    // Converting a double that qint64 cannot hold is undefined behaviour, so NaN, infinities and
    // out-of-range values must leave before the cast. The lower bound is itself a valid qint64 and
    // passes; the upper one is not, hence < on one side and >= on the other.
    if (!std::isfinite(whole) || whole < -limit || whole >= limit)
        return qint64(fallback);
    // Truncation goes toward zero: 10800.9 becomes 10800 and -0.5 becomes 0.
    return qint64(whole);
}

} // namespace

Preferences::Preferences(const QJsonObject &json)
    : m_fields(Fields { .settings = {}, .api = API::create() })
{
    // Nobody else can hold the record before its constructor returns, so filling the settings
    // needs no lock.
    Settings &s = m_fields.unlocked().settings;
    readBool(json, u"showSocialList", s.showSocialList);
    readBool(json, u"showPromotionsList", s.showPromotionsList);
    readBool(json, u"showUpdatesList", s.showUpdatesList);
    readBool(json, u"disableLinkPreviews", s.disableLinkPreviews);
    readBool(json, u"disableTrackByDefault", s.disableTrackByDefault);
    readCase(json, u"leftSidebarCount", s.leftSideBarCount, leftSideBarCountFromRawValue);
    readCase(json, u"dockCount", s.dockCount, dockCountFromRawValue);
    readCase(json, u"hotkeys", s.hotkeyPreference, hotkeyPreferenceFromRawValue);
    readCase(json, u"unsubscribeBehavior", s.unsubscribeBehavior, unsubscribeBehaviorFromRawValue);
    if (const std::optional<QString> id = jsonString(json, u"defaultAccount")) {
        // Accounts are resolved against the Session's current user, not against the JSON being
        // read. Without a user, defaultAccount stays null and json() then writes "".
        if (const std::shared_ptr<User> user = Session::instance().currentUser())
            s.defaultAccount = user->accountForId(*id);
    }
    readCase(json, u"displayMode", s.displayMode, displayModeFromRawValue);
    readBool(json, u"sendAndArchive", s.sendAndArchive);
    readCase(json, u"markReadOn", s.markReadOn, markReadOnPreferenceFromRawValue);
    readCase(json, u"swipeLongLeft", s.swipeLongLeft, threadActionFromRawValue);
    readCase(json, u"swipeShortLeft", s.swipeShortLeft, threadActionFromRawValue);
    readCase(json, u"swipeShortRight", s.swipeShortRight, threadActionFromRawValue);
    readCase(json, u"swipeLongRight", s.swipeLongRight, threadActionFromRawValue);
    readSeconds(json, u"laterToday", s.laterToday);
    readSeconds(json, u"laterMorning", s.laterMorning);
    readSeconds(json, u"laterEvening", s.laterEvening);
    readBool(json, u"cloudAttachments", s.cloudAttachments);
    readBool(json, u"linkTracking", s.defaultLinkTracking);
    s.composeFontSize = jsonInteger(json, u"composeFontSize").value_or(s.composeFontSize);
    s.composeFontFamily = jsonString(json, u"composeFontFamily").value_or(s.composeFontFamily);
    s.composeFontColor = jsonString(json, u"composeFontColor").value_or(s.composeFontColor);
    readBool(json, u"blockTrackingPixels", s.blockTrackingPixels);
    s.followUp = jsonInteger(json, u"followUp").value_or(s.followUp);
    readBool(json, u"syncEmailsToCrm", s.syncEmailsToCrm);
    // The default is no value, so the result is assigned directly. An empty string read here
    // counts as a set value, although json() writes "" for both.
    s.defaultShareContacts = jsonString(json, u"defaultShareContacts");
}

std::shared_ptr<APIProtocol> Preferences::api() const
{
    return m_fields.get(&Fields::api);
}

void Preferences::setApi(std::shared_ptr<APIProtocol> api)
{
    m_fields.set(&Fields::api, std::move(api));
}

Preferences::Settings Preferences::settings() const
{
    return m_fields.get(&Fields::settings);
}

// The callback receives only the settings, never the API client, and has finished by the time this
// returns, so it may capture the caller's locals by reference.
void Preferences::update(const std::function<void(Settings &)> &change)
{
    m_fields.write([&change](Fields &f) { change(f.settings); });
}

QJsonObject Preferences::json() const
{
    // One copy taken at the start makes the whole object describe a single moment, even if another
    // thread calls update() meanwhile.
    const Settings s = settings();
    // Supplies the fallback times for wholeSeconds(): a laterToday of NaN goes out as 10800.
    const Settings defaults;
    // Keys must stay spelled as the constructor reads them; a key that differs would come back as
    // its default.
    return QJsonObject {
        { QStringLiteral("showSocialList"), s.showSocialList },
        { QStringLiteral("showPromotionsList"), s.showPromotionsList },
        { QStringLiteral("showUpdatesList"), s.showUpdatesList },
        { QStringLiteral("disableLinkPreviews"), s.disableLinkPreviews },
        { QStringLiteral("disableTrackByDefault"), s.disableTrackByDefault },
        { QStringLiteral("leftSidebarCount"), rawValue(s.leftSideBarCount) },
        { QStringLiteral("dockCount"), rawValue(s.dockCount) },
        { QStringLiteral("hotkeys"), rawValue(s.hotkeyPreference) },
        { QStringLiteral("unsubscribeBehavior"), rawValue(s.unsubscribeBehavior) },
        { QStringLiteral("displayMode"), rawValue(s.displayMode) },
        { QStringLiteral("sendAndArchive"), s.sendAndArchive },
        { QStringLiteral("markReadOn"), rawValue(s.markReadOn) },
        { QStringLiteral("swipeLongLeft"), rawValue(s.swipeLongLeft) },
        { QStringLiteral("swipeShortLeft"), rawValue(s.swipeShortLeft) },
        { QStringLiteral("swipeShortRight"), rawValue(s.swipeShortRight) },
        { QStringLiteral("swipeLongRight"), rawValue(s.swipeLongRight) },
        { QStringLiteral("laterToday"), wholeSeconds(s.laterToday, defaults.laterToday) },
        { QStringLiteral("laterMorning"), wholeSeconds(s.laterMorning, defaults.laterMorning) },
        { QStringLiteral("laterEvening"), wholeSeconds(s.laterEvening, defaults.laterEvening) },
        { QStringLiteral("cloudAttachments"), s.cloudAttachments },
        { QStringLiteral("linkTracking"), s.defaultLinkTracking },
        { QStringLiteral("composeFontSize"), s.composeFontSize },
        { QStringLiteral("composeFontFamily"), s.composeFontFamily },
        { QStringLiteral("composeFontColor"), s.composeFontColor },
        { QStringLiteral("blockTrackingPixels"), s.blockTrackingPixels },
        { QStringLiteral("defaultAccount"), s.defaultAccount ? s.defaultAccount->id() : QString() },
        { QStringLiteral("followUp"), s.followUp },
        { QStringLiteral("defaultShareContacts"), s.defaultShareContacts.value_or(QString()) },
        { QStringLiteral("syncEmailsToCrm"), s.syncEmailsToCrm },
    };
}

namespace {

// Null when no user is signed in or the user has no current device; the getters below turn either
// case into their default.
std::shared_ptr<Device> signedInDevice()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    return user ? user->currentDevice() : nullptr;
}

} // namespace

TrackingNotifications Preferences::trackingNotifications() const
{
    const std::shared_ptr<Device> device = signedInDevice();
    return device ? device->notifications.tracking : TrackingNotifications::First;
}

MailNotifications Preferences::mailNotifications() const
{
    const std::shared_ptr<Device> device = signedInDevice();
    return device ? device->notifications.mail : MailNotifications::New;
}

std::shared_ptr<Preferences> Preferences::sharedPreferences()
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        if (std::shared_ptr<Preferences> preferences = user->preferences())
            return preferences;
    }
    // Each such call makes a new object, so a change to one is not seen through the next call. It
    // must be owned by a shared_ptr because send() relies on weak_from_this().
    return std::make_shared<Preferences>(QJsonObject());
}

} // namespace orvanta
