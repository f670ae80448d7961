// The preferences record: every key of the service's "preferences" object,
// its defaults, and the record in force.
#include "support/SignIn.h"

#include "support/TestCoreConfiguration.h"

#include "User/Account.h"
#include "User/Device.h"
#include "User/Preferences.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvanta;
using orvanta::test::jsonObject;
using Settings = Preferences::Settings;

namespace {

// The raw string keeps both characters of "\\", and JSON then decodes them to a single backslash.
// An unset account and unset share contacts are written as empty strings, so no key is left out or
// null.
const char *const defaultJson = R"({
    "showSocialList": false, "showPromotionsList": false, "showUpdatesList": false, "disableLinkPreviews": false,
    "disableTrackByDefault": false, "leftSidebarCount": "all", "dockCount": "all", "hotkeys": "default",
    "unsubscribeBehavior": "none", "displayMode": "default", "sendAndArchive": false, "markReadOn": "none",
    "swipeLongLeft": "none", "swipeShortLeft": "none", "swipeShortRight": "none", "swipeLongRight": "none",
    "laterToday": 10800, "laterMorning": 28800, "laterEvening": 68400, "cloudAttachments": false,
    "linkTracking": false, "composeFontSize": 0, "composeFontFamily": "\\", "composeFontColor": "\\",
    "blockTrackingPixels": false, "defaultAccount": "", "followUp": 0, "defaultShareContacts": "",
    "syncEmailsToCrm": false
})";

} // namespace

// Covers both directions for a record that names nothing: settings() fills each field with its
// default, and json() writes the complete object from those fields, not a copy of the empty input.
TEST(Preferences, EmptyObjectHoldsEveryDefault)
{
    const Preferences preferences(QJsonObject {});
    const Settings s = preferences.settings();
    // No default account is an empty pointer here, but json() below writes it as "".
    EXPECT_FALSE(s.defaultAccount);
    // In this ordinary literal the escape yields one backslash, the same text that the JSON of
    // defaultJson decodes to.
    EXPECT_EQ(s.composeFontFamily, "\\");
    EXPECT_EQ(s.composeFontColor, "\\");
    EXPECT_EQ(s.composeFontSize, 0);
    EXPECT_EQ(s.followUp, 0);
    EXPECT_EQ(s.laterToday, 10800);
    EXPECT_EQ(s.laterMorning, 28800);
    EXPECT_EQ(s.laterEvening, 68400);
    EXPECT_EQ(s.swipeLongLeft, ThreadAction::none);
    // The raw value for this enumerator is "default", not "standard". DisplayMode::Expanded is
    // likewise written as "default", so enumerator names can't be used to work out the service's
    // values.
    EXPECT_EQ(s.hotkeyPreference, HotkeyPreference::standard);
    EXPECT_EQ(s.displayMode, DisplayMode::Expanded);
    EXPECT_FALSE(s.defaultShareContacts);

    const QJsonObject written = preferences.json();
    // The count guards defaultJson as well: if a key were dropped from both the writer and the
    // expected text, the comparison below would still pass, but 29 would not.
    EXPECT_EQ(written.size(), 29);
    EXPECT_EQ(written, jsonObject(defaultJson));
}

// Each row builds a record from a small object and checks the settings it gives. A value of the
// wrong JSON kind, or a raw value that isn't known, is neither converted nor reported: the field
// keeps its default. Keys are matched exactly and may differ from the member's name:
// "linkTracking" fills defaultLinkTracking, while a key spelled like the member is ignored.
TEST(Preferences, ReadsEachKeyOnlyWithItsKind)
{
    using Check = std::function<void(const Settings &)>;
    // A row pairs the input with a check of its own, because the rows look at fields of different
    // types and some look at several at once.
    struct Case {
        const char *json;
        Check check;
    } cases[] = {
        // Booleans: JSON true and false only.
        { R"({"showSocialList": true})", [](const Settings &s) { EXPECT_TRUE(s.showSocialList); } },
        { R"({"showSocialList": 1})", [](const Settings &s) { EXPECT_FALSE(s.showSocialList); } },
        { R"({"showPromotionsList": "true"})", [](const Settings &s) { EXPECT_FALSE(s.showPromotionsList); } },
        { R"({"showUpdatesList": true, "disableLinkPreviews": true, "disableTrackByDefault": true})",
            [](const Settings &s) {
                EXPECT_TRUE(s.showUpdatesList && s.disableLinkPreviews && s.disableTrackByDefault);
                // The two flags the input leaves out must stay false, which shows that a key
                // doesn't spill over into a neighbouring field.
                EXPECT_FALSE(s.showSocialList || s.showPromotionsList);
            } },
        { R"({"sendAndArchive": true, "cloudAttachments": true, "blockTrackingPixels": true,
              "syncEmailsToCrm": true})",
            [](const Settings &s) {
                EXPECT_TRUE(s.sendAndArchive && s.cloudAttachments && s.blockTrackingPixels && s.syncEmailsToCrm);
            } },
        { R"({"linkTracking": true})", [](const Settings &s) { EXPECT_TRUE(s.defaultLinkTracking); } },
        { R"({"defaultLinkTracking": true})", [](const Settings &s) { EXPECT_FALSE(s.defaultLinkTracking); } },
        { R"({"blockTrackingPixels": null})", [](const Settings &s) { EXPECT_FALSE(s.blockTrackingPixels); } },
        // Closed settings: exact raw values.
        { R"({"leftSidebarCount": "unread"})",
            [](const Settings &s) { EXPECT_EQ(s.leftSideBarCount, LeftSideBarCount::unread); } },
        { R"({"leftSideBarCount": "unread"})",
            [](const Settings &s) { EXPECT_EQ(s.leftSideBarCount, LeftSideBarCount::all); } },
        { R"({"dockCount": "Unread"})", [](const Settings &s) { EXPECT_EQ(s.dockCount, DockCount::all); } },
        { R"({"dockCount": "bool"})", [](const Settings &s) { EXPECT_EQ(s.dockCount, DockCount::bool_); } },
        { R"({"dockCount": "none"})", [](const Settings &s) { EXPECT_EQ(s.dockCount, DockCount::none); } },
        { R"({"displayMode": "compact"})", [](const Settings &s) { EXPECT_EQ(s.displayMode, DisplayMode::Compact); } },
        { R"({"displayMode": "Compact"})", [](const Settings &s) { EXPECT_EQ(s.displayMode, DisplayMode::Expanded); } },
        { R"({"hotkeys": "gmail"})",
            [](const Settings &s) { EXPECT_EQ(s.hotkeyPreference, HotkeyPreference::gmail); } },
        { R"({"hotkeys": "standard"})",
            [](const Settings &s) { EXPECT_EQ(s.hotkeyPreference, HotkeyPreference::standard); } },
        { R"({"hotkeys": 1})", [](const Settings &s) { EXPECT_EQ(s.hotkeyPreference, HotkeyPreference::standard); } },
        { R"({"unsubscribeBehavior": "trash"})",
            [](const Settings &s) { EXPECT_EQ(s.unsubscribeBehavior, UnsubscribeBehavior::trash); } },
        { R"({"markReadOn": "archive"})",
            [](const Settings &s) { EXPECT_EQ(s.markReadOn, MarkReadOnPreference::archive); } },
        { R"({"swipeLongLeft": "later", "swipeShortLeft": "trash", "swipeShortRight": "unread",
              "swipeLongRight": "spam"})",
            [](const Settings &s) {
                // The service's words differ from the enumerators: "later" is readLater, "trash"
                // is delete_, "unread" is markAsUnread and "spam" is markAsSpam. Four different
                // values also show that no two swipe directions are swapped.
                EXPECT_EQ(s.swipeLongLeft, ThreadAction::readLater);
                EXPECT_EQ(s.swipeShortLeft, ThreadAction::delete_);
                EXPECT_EQ(s.swipeShortRight, ThreadAction::markAsUnread);
                EXPECT_EQ(s.swipeLongRight, ThreadAction::markAsSpam);
            } },
        { R"({"swipeLongLeft": "readLater", "swipeShortLeft": "delete"})",
            [](const Settings &s) {
                // "readLater" and "delete" resemble the enumerators but aren't raw values of the
                // service, so both fall back to none.
                EXPECT_EQ(s.swipeLongLeft, ThreadAction::none);
                EXPECT_EQ(s.swipeShortLeft, ThreadAction::none);
            } },
        // Later times: whole numbers of seconds.
        { R"({"laterMorning": 30600})", [](const Settings &s) { EXPECT_EQ(s.laterMorning, 30600); } },
        { R"({"laterMorning": 30600.5})", [](const Settings &s) { EXPECT_EQ(s.laterMorning, 28800); } },
        { R"({"laterToday": "7200"})", [](const Settings &s) { EXPECT_EQ(s.laterToday, 10800); } },
        { R"({"laterEvening": true})", [](const Settings &s) { EXPECT_EQ(s.laterEvening, 68400); } },
        { R"({"laterEvening": null})", [](const Settings &s) { EXPECT_EQ(s.laterEvening, 68400); } },
        { R"({"laterToday": 3600, "laterMorning": 0, "laterEvening": -60})",
            [](const Settings &s) {
                // Only the kind of number is checked, not its range: zero and a negative time are
                // kept as they are. 30600.5 in an earlier row is refused for its fraction and
                // gives 28800, the default.
                EXPECT_EQ(s.laterToday, 3600);
                EXPECT_EQ(s.laterMorning, 0);
                EXPECT_EQ(s.laterEvening, -60);
            } },
        // Integers and texts.
        { R"({"composeFontSize": 14, "followUp": 172800})",
            [](const Settings &s) {
                // 172800 is accepted as a JSON number; the next row sends digits as text, which
                // are not parsed.
                EXPECT_EQ(s.composeFontSize, 14);
                EXPECT_EQ(s.followUp, 172800);
            } },
        { R"({"composeFontSize": 14.5, "followUp": "86400"})",
            [](const Settings &s) {
                // 14.5 is not cut to 14 when read. This differs from writing, where a fraction in
                // a later time is cut off.
                EXPECT_EQ(s.composeFontSize, 0);
                EXPECT_EQ(s.followUp, 0);
            } },
        { R"({"composeFontFamily": "", "composeFontColor": "#333333"})",
            [](const Settings &s) {
                // An empty string is a value in its own right and is kept. Only a missing key,
                // null or another kind brings back the backslash.
                EXPECT_EQ(s.composeFontFamily, "");
                EXPECT_EQ(s.composeFontColor, "#333333");
            } },
        { R"({"composeFontFamily": null})", [](const Settings &s) { EXPECT_EQ(s.composeFontFamily, "\\"); } },
        { R"({"defaultShareContacts": "team-1"})",
            [](const Settings &s) { EXPECT_EQ(s.defaultShareContacts, "team-1"); } },
        { R"({"defaultShareContacts": ""})", [](const Settings &s) { EXPECT_EQ(s.defaultShareContacts, ""); } },
        { R"({"defaultShareContacts": null})", [](const Settings &s) { EXPECT_FALSE(s.defaultShareContacts); } },
        { R"({"defaultShareContacts": 5})", [](const Settings &s) { EXPECT_FALSE(s.defaultShareContacts); } },
    };
    for (const Case &c : cases) {
        // The rows share one loop, so the trace names the JSON text of the row that failed.
        SCOPED_TRACE(c.json);
        // The temporary record lives until the end of this full expression, so the check can use
        // the settings throughout its call.
        c.check(Preferences(jsonObject(c.json)).settings());
    }
}

// Goes from fields to JSON and back: update() changes eleven settings, json() must show those
// eleven and leave the other eighteen keys at their defaults, and a second record is then read
// from the result.
TEST(Preferences, WritesTheServiceKeysFromTheSettings)
{
    Preferences preferences(QJsonObject {});
    // This account belongs to no signed-in user. Writing needs only its id, but reading the id
    // back needs a user who owns it, which the end of the test relies on.
    const auto account = std::make_shared<Account>(jsonObject(R"({"id": "acc9"})"));
    preferences.update([&](Settings &s) {
        s.defaultAccount = account;
        s.leftSideBarCount = LeftSideBarCount::unread;
        s.dockCount = DockCount::bool_;
        s.hotkeyPreference = HotkeyPreference::gmail;
        s.displayMode = DisplayMode::Compact;
        s.defaultLinkTracking = true;
        s.swipeShortRight = ThreadAction::star;
        // The three times carry fractions to show that writing cuts towards zero: 7200.9 becomes
        // 7200, not 7201, and -1.5 becomes -1, where rounding down would give -2.
        s.laterToday = 7200.9;
        s.laterEvening = 68400.9;
        s.laterMorning = -1.5;
        s.defaultShareContacts = QStringLiteral("team-1");
    });
    // Starting from the full set of defaults makes the comparison strict: a key that changes
    // without being asked to fails the test just like one that doesn't change.
    QJsonObject expected = jsonObject(defaultJson);
    expected["defaultAccount"] = "acc9";
    expected["leftSidebarCount"] = "unread";
    expected["dockCount"] = "bool";
    expected["hotkeys"] = "gmail";
    expected["displayMode"] = "compact";
    expected["linkTracking"] = true;
    expected["swipeShortRight"] = "star";
    expected["laterToday"] = 7200;
    expected["laterEvening"] = 68400;
    expected["laterMorning"] = -1;
    expected["defaultShareContacts"] = "team-1";
    EXPECT_EQ(preferences.json(), expected);

    // A time no integer holds goes out as the default, never as null.
    preferences.update([](Settings &s) {
        // The two values fail in different ways: NaN is not a number at all, while 1e300 is finite
        // but far beyond the largest 64-bit integer, about 9.2e18. Converting either to an integer
        // unchecked is undefined in C++, so the range has to be tested first.
        s.laterToday = std::numeric_limits<double>::quiet_NaN();
        s.laterMorning = 1e300;
    });
    // Comparing with a QJsonValue checks the kind along with the value, so a null or a text would
    // fail.
    EXPECT_EQ(preferences.json().value("laterToday"), QJsonValue(10800));
    EXPECT_EQ(preferences.json().value("laterMorning"), QJsonValue(28800));

    // Every written value reads back as it was.
    const Preferences reread(expected);
    EXPECT_EQ(reread.json().value("defaultShareContacts"), QJsonValue("team-1"));
    // The id "acc9" is resolved while the record is read. With nobody signed in it finds no
    // account, so the field is empty and goes out as "", while the other ten changes survive the
    // round trip.
    QJsonObject withoutAccount = expected;
    withoutAccount["defaultAccount"] = "";
    EXPECT_EQ(reread.json(), withoutAccount) << "no user is signed in to own acc9";
}

// The JSON holds an id but the setting holds the account itself, so reading depends on who is
// signed in at that moment. An id that can't be resolved gives no account instead of an error.
TEST(Preferences, DefaultAccountIsLookedUpOnTheSignedInUser)
{
    // The same id resolves further down, so it is the missing user that makes this one empty.
    EXPECT_FALSE(Preferences(jsonObject(R"({"defaultAccount": "box2"})")).settings().defaultAccount);

    // The alias "al1" is an entry of its own that points to "box1". It is there to show that a
    // default account may be an alias and that the lookup returns the alias, not its parent.
    const std::shared_ptr<User> user = orvanta::test::signIn(R"({"id": "u", "accounts": [
        {"id": "box1"}, {"id": "al1", "type": "alias", "account": "box1"}, {"id": "box2"}]})");
    EXPECT_EQ(
        Preferences(jsonObject(R"({"defaultAccount": "box2"})")).settings().defaultAccount, user->accountForId("box2"));
    EXPECT_EQ(
        Preferences(jsonObject(R"({"defaultAccount": "al1"})")).settings().defaultAccount, user->accountForId("al1"));
    // An id the user doesn't have and a number in place of an id end alike, with no account.
    EXPECT_FALSE(Preferences(jsonObject(R"({"defaultAccount": "other"})")).settings().defaultAccount);
    EXPECT_FALSE(Preferences(jsonObject(R"({"defaultAccount": 2})")).settings().defaultAccount);
}

// The record returned has two sources: the signed-in user's own object, which all callers share,
// or a new default record for each call. Changes last only in the first case.
TEST(Preferences, SharedPreferencesAreTheSignedInUsersOrFreshDefaults)
{
    // With nobody signed in, each call makes its own record. The change to the first is therefore
    // not seen in the second.
    const std::shared_ptr<Preferences> first = Preferences::sharedPreferences();
    first->update([](Settings &s) { s.sendAndArchive = true; });
    const std::shared_ptr<Preferences> second = Preferences::sharedPreferences();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->settings().sendAndArchive);

    // Being signed in is not enough: a user whose JSON has no "preferences" object also gets a new
    // record per call, so two calls give two pointers.
    orvanta::test::signIn(R"({"id": "u"})");
    EXPECT_NE(Preferences::sharedPreferences(), Preferences::sharedPreferences()) << "a user without preferences";

    const std::shared_ptr<User> user = orvanta::test::signIn(R"({"id": "u", "preferences": {"dockCount": "none"}})");
    const std::shared_ptr<Preferences> shared = Preferences::sharedPreferences();
    // Pointer equality is the point here: callers edit the user's own record, so an update through
    // one pointer shows in the next call.
    EXPECT_EQ(shared, user->preferences());
    EXPECT_EQ(shared->settings().dockCount, DockCount::none);
    shared->update([](Settings &s) { s.followUp = 86400; });
    EXPECT_EQ(Preferences::sharedPreferences()->settings().followUp, 86400);

    // Another user replaces the record as a whole.
    orvanta::test::signIn(R"({"id": "v", "preferences": {}})");
    // The local pointer still refers to the former user's record with 86400. The new call must go
    // through the current user, which is why a pointer kept across a change of user is out of
    // date.
    EXPECT_EQ(Preferences::sharedPreferences()->settings().followUp, 0);
}

// Notification choices are looked up on the signed-in user's devices at the time of the call. One
// unchanging, empty preferences record therefore gives different answers as users come and go.
TEST(Preferences, NotificationsComeFromThisComputersDeviceRecord)
{
    orvanta::test::TestCoreConfiguration::configure();
    const Preferences preferences(QJsonObject {});
    // First and New are the answers when no device record applies, here because there is no user.
    EXPECT_EQ(preferences.trackingNotifications(), TrackingNotifications::First);
    EXPECT_EQ(preferences.mailNotifications(), MailNotifications::New);

    orvanta::test::signIn(R"({"id": "u", "devices": [
        {"id": "d0", "deviceId": "other-computer", "notifications": {"tracking": "none", "mail": "none"}}]})");
    // The only record belongs to another computer. Its "none" values must not be taken over, so
    // the defaults still hold.
    EXPECT_EQ(preferences.trackingNotifications(), TrackingNotifications::First);
    EXPECT_EQ(preferences.mailNotifications(), MailNotifications::New);

    orvanta::test::signIn(R"({"id": "u", "devices": [
        {"id": "d0", "deviceId": "other-computer", "notifications": {"tracking": "none", "mail": "none"}},
        {"id": "d1", "deviceId": "device-1", "notifications": {"tracking": "all", "mail": "none"}}]})");
    // The match is by "deviceId", not by "id" or position: the second record, with "device-1", is
    // used, and the first one's "none" for tracking is passed over.
    EXPECT_EQ(preferences.trackingNotifications(), TrackingNotifications::All);
    EXPECT_EQ(preferences.mailNotifications(), MailNotifications::None);
}
