// The records of mail lists, teams and devices as the user record carries
// them.
#include "support/Fixtures.h"

#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "User/Device.h"
#include "User/List.h"
#include "User/Team.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QSysInfo>

#include <functional>

using namespace orvanta;
using orvanta::test::jsonObject;
using orvanta::test::utc;

namespace {

// Builds List, Team and Device records from JSON texts and checks both how their keys are read and
// what json() writes back. The fixture below installs a virtual clock that starts at deviceStart,
// so a date that is missing or can't be read shows up as exactly this instant. The reading tests
// are tables: a row holds a JSON text with its checks or expected values, and the loop at the end
// builds the record from that text.
const QDateTime deviceStart = utc(2024, 1, 1, 0, 0, 0);

} // namespace

class RecordTest : public ::testing::Test {
protected:
    // The clock has to be in place before a record is built, because reading a record without
    // dates already asks for the time.
    void SetUp() override { clock = &orvanta::test::VirtualClock::install(deviceStart); }

    // Borrowed from install(), so the fixture does not delete it. It is kept for tests that move
    // time forward.
    orvanta::test::VirtualClock *clock = nullptr;
};

TEST_F(RecordTest, ListReadsEachKeyWithItsKind)
{
    using Check = std::function<void(const List &)>;
    // A row carries a function instead of fixed expected values, since the rows look at different
    // members of the record.
    struct Case {
        const char *json;
        Check check;
    } cases[] = {
        { R"({})",
            [](const List &l) {
                EXPECT_EQ(l.id(), "");
                EXPECT_EQ(l.name(), "");
                EXPECT_EQ(l.createdDate(), deviceStart);
                EXPECT_EQ(l.updatedDate(), deviceStart);
                // A missing colour reads as unset, while a missing id or name reads as an empty
                // text.
                EXPECT_FALSE(l.color());
                EXPECT_FALSE(l.hide());
                // Status names match by case: further down "updating" is recognised, but
                // "Updating" falls back to ok just as a missing status does.
                EXPECT_EQ(l.status(), ListStatus::ok);
            } },
        { R"({"id": "l1", "name": "Work/Projects", "hide": true, "color": "#ff0000", "status": "deleting",
              "created": "2022-01-01T10:00:00Z", "updated": "2022-01-02T10:00:00.500Z"})",
            [](const List &l) {
                EXPECT_EQ(l.id(), "l1");
                EXPECT_EQ(l.name(), "Work/Projects");
                EXPECT_TRUE(l.hide());
                EXPECT_EQ(l.color(), "#ff0000");
                EXPECT_EQ(l.status(), ListStatus::deleting);
                EXPECT_EQ(l.createdDate(), utc(2022, 1, 1, 10, 0, 0));
                // The last argument is in milliseconds: the fraction ".500" must survive the
                // reading.
                EXPECT_EQ(l.updatedDate(), utc(2022, 1, 2, 10, 0, 0, 500));
            } },
        { R"({"status": "Updating"})", [](const List &l) { EXPECT_EQ(l.status(), ListStatus::ok); } },
        { R"({"status": "updating"})", [](const List &l) { EXPECT_EQ(l.status(), ListStatus::updating); } },
        { R"({"hide": 1, "color": 5, "id": 3})",
            [](const List &l) {
                // Values of the wrong kind are not converted: the number 1 does not become true, 5
                // does not become the text "5", and the id 3 reads as empty.
                EXPECT_FALSE(l.hide());
                EXPECT_FALSE(l.color());
                EXPECT_EQ(l.id(), "");
            } },
        { R"({"created": "2022-01-01", "updated": null})",
            [](const List &l) {
                // A day without a time does not count as a date: "2022-01-01" gives the clock's
                // time, not midnight of that day, and null does the same.
                EXPECT_EQ(l.createdDate(), deviceStart);
                EXPECT_EQ(l.updatedDate(), deviceStart);
            } },
    };
    for (const Case &c : cases) {
        // Adds the row's JSON to a failure message, since the line number alone would not tell
        // which row failed.
        SCOPED_TRACE(c.json);
        c.check(List(jsonObject(c.json)));
    }
}

TEST_F(RecordTest, ListWritesSixKeysAndItsColour)
{
    const List list(jsonObject(R"({"id": "l1", "name": "Home", "hide": true, "status": "updating",
        "created": "2022-01-01T10:00:00Z", "updated": "2022-01-02T10:00:00.5+01:00", "extra": 1})"));
    // Dates are written in UTC with three decimals, so 10:00:00.5+01:00 becomes 09:00:00.500Z. The
    // unknown key "extra" is dropped, and an unset colour leaves its key out instead of writing
    // null.
    EXPECT_EQ(list.json(), jsonObject(R"({"id": "l1", "name": "Home", "hide": true, "status": "updating",
        "created": "2022-01-01T10:00:00.000Z", "updated": "2022-01-02T09:00:00.500Z"})"));
    // A list made from a name and a colour has an empty id, is shown, has status ok, and takes
    // both dates from the clock.
    const List coloured("New", QStringLiteral("blue"));
    EXPECT_EQ(coloured.json(), jsonObject(R"({"id": "", "name": "New", "hide": false, "status": "ok",
        "created": "2024-01-01T00:00:00.000Z", "updated": "2024-01-01T00:00:00.000Z", "color": "blue"})"));
    // Equality ignores hide, so these round trips prove nothing about that key; the comparisons of
    // the JSON above do.
    EXPECT_TRUE(List(coloured.json()) == coloured);
    EXPECT_TRUE(List(list.json()) == list);
}

TEST_F(RecordTest, ListEqualityLeavesHideOut)
{
    // The base names no hide, so the first row, which adds "hide": true, must still be equal. The
    // other rows each change one thing that counts, down to a single millisecond in "created".
    const char *const base = R"({"id": "l", "name": "W", "color": "c", "status": "ok",
        "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z"})";
    struct Case {
        const char *other;
        bool equal;
    } cases[] = {
        { R"({"id": "l", "name": "W", "color": "c", "status": "ok", "hide": true,
              "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z"})",
            true },
        { R"({"id": "l", "name": "W", "status": "ok",
              "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z"})",
            false },
        { R"({"id": "l", "name": "W", "color": "c", "status": "deleting",
              "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z"})",
            false },
        { R"({"id": "l", "name": "W", "color": "c", "status": "ok",
              "created": "2022-01-01T00:00:00.001Z", "updated": "2022-01-02T00:00:00.000Z"})",
            false },
        { R"({"id": "m", "name": "W", "color": "c", "status": "ok",
              "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z"})",
            false },
    };
    const List list(jsonObject(base));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(list == List(jsonObject(c.other)), c.equal);
    }
    EXPECT_EQ(List().id(), "");
    // The display text is capitalised, unlike the "deleting" used in JSON, so one can't stand in
    // for the other.
    EXPECT_EQ(display(ListStatus::deleting), "Deleting");
}

TEST_F(RecordTest, TeamReadsTextsAndAListOfTexts)
{
    struct Case {
        const char *json;
        const char *id;
        const char *name;
        // One element of the wrong kind empties the whole list: ["u1", 2] gives no admins, not
        // just "u1". A bare text in place of the array gives none either.
        QStringList admins;
    } cases[] = {
        { R"({})", "", "", {} },
        { R"({"id": "t1", "name": "Sales", "admins": ["u1", "u2"], "members": 4})", "t1", "Sales", { "u1", "u2" } },
        { R"({"id": 5, "name": "Sales", "admins": ["u1", 2]})", "", "Sales", {} },
        { R"({"id": "t1", "admins": "u1"})", "t1", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Team team(jsonObject(c.json));
        // Converted to std::string so that the comparison with the char pointer is by content, not
        // by address.
        EXPECT_EQ(team.id.toStdString(), c.id);
        EXPECT_EQ(team.name.toStdString(), c.name);
        EXPECT_EQ(team.admins, c.admins);
    }
    // The order of the admins is kept, "b" before "a", and the unknown key "x" is not written
    // back.
    EXPECT_EQ(Team(jsonObject(R"({"id": "t1", "name": "S", "admins": ["b", "a"], "x": 1})")).json(),
        jsonObject(R"({"id": "t1", "name": "S", "admins": ["b", "a"]})"));
}

TEST_F(RecordTest, DeviceReadsTheServiceForm)
{
    orvanta::test::TestCoreConfiguration::configure();
    using Check = std::function<void(const Device &)>;
    struct Case {
        const char *json;
        Check check;
    } cases[] = {
        { R"({"type": "desktop"})",
            [](const Device &d) {
                EXPECT_EQ(d.type, DeviceType::Desktop);
                EXPECT_EQ(d.platform, DevicePlatform::Unknown) << "derived only for this computer's record";
            } },
        { R"({"id": "d1", "deviceId": "machine", "deviceToken": "push", "platform": "ios", "type": "tablet",
              "created": "2022-01-01T00:00:00Z", "updated": "2022-02-01T00:00:00.250Z"})",
            [](const Device &d) {
                EXPECT_EQ(d.id, "d1");
                EXPECT_EQ(d.deviceId, "machine");
                EXPECT_EQ(d.deviceToken, "push");
                EXPECT_EQ(d.platform, DevicePlatform::iOS);
                EXPECT_EQ(d.type, DeviceType::Tablet);
                EXPECT_EQ(d.createdDate, utc(2022, 1, 1, 0, 0, 0));
                EXPECT_EQ(d.updatedDate, utc(2022, 2, 1, 0, 0, 0, 250));
            } },
        { R"({"type": "Desktop", "platform": "OSX", "created": "yesterday", "deviceToken": null})",
            [](const Device &d) {
                // Type and platform match by case as well, so "Desktop" and "OSX" both end as
                // Unknown.
                EXPECT_EQ(d.type, DeviceType::Unknown);
                EXPECT_EQ(d.platform, DevicePlatform::Unknown);
                EXPECT_EQ(d.createdDate, deviceStart);
                EXPECT_FALSE(d.deviceToken);
            } },
        { R"({"notifications": "on"})",
            [](const Device &d) {
                // A value that is not an object is passed over, and the defaults apply: enabled,
                // mail New, tracking First.
                EXPECT_TRUE(d.notifications.enabled);
                EXPECT_EQ(d.notifications.mail, MailNotifications::New);
                EXPECT_EQ(d.notifications.tracking, TrackingNotifications::First);
            } },
        { R"({"notifications": {"mail": "none"}})",
            [](const Device &d) {
                // Each missing key falls back by itself, so giving only "mail" leaves the others
                // at their defaults.
                EXPECT_TRUE(d.notifications.enabled);
                EXPECT_EQ(d.notifications.mail, MailNotifications::None);
                EXPECT_EQ(d.notifications.tracking, TrackingNotifications::First);
                EXPECT_FALSE(d.notifications.sandbox);
                EXPECT_EQ(d.notifications.badge, 0);
            } },
        { R"({"notifications": {"enabled": false, "mail": "New", "tracking": "all", "sandbox": true, "badge": 3}})",
            [](const Device &d) {
                EXPECT_FALSE(d.notifications.enabled);
                // The written form is "new". The capitalised text ends at New in any case, as that
                // is also the default.
                EXPECT_EQ(d.notifications.mail, MailNotifications::New);
                EXPECT_EQ(d.notifications.tracking, TrackingNotifications::All);
                EXPECT_TRUE(d.notifications.sandbox);
                EXPECT_EQ(d.notifications.badge, 3);
            } },
        { R"({"notifications": {"enabled": 0, "tracking": "First", "badge": 2.5}})",
            [](const Device &d) {
                // The number 0 is not a boolean, so enabled keeps its default of true.
                EXPECT_TRUE(d.notifications.enabled);
                EXPECT_EQ(d.notifications.tracking, TrackingNotifications::First);
                // A badge that is not a whole number gives 0; 2.5 is not cut down to 2.
                EXPECT_EQ(d.notifications.badge, 0);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(Device(jsonObject(c.json)));
    }
}

TEST_F(RecordTest, DeviceWritesThisProcessAndTheConfigurationsSandboxFlag)
{
    orvanta::test::TestCoreConfiguration::configure();
    QCoreApplication::setApplicationVersion("4.2.1");
    // The version, os, build and lastSeen given here differ on purpose from what is expected
    // below: the writer must not repeat them.
    Device device(jsonObject(R"({"id": "d1", "deviceId": "machine", "type": "desktop", "platform": "osx",
        "version": 7, "os": "other", "build": "1.0", "lastSeen": "2020-01-01T00:00:00Z",
        "notifications": {"sandbox": true, "badge": 9, "tracking": "none"}, "created": "2022-01-01T00:00:00Z"})"));
    // The badge of 9 is left out, sandbox is written as false although the record said true, and
    // an unset token is written as null.
    QJsonObject expected = jsonObject(R"({"id": "d1", "created": "2022-01-01T00:00:00.000Z",
        "updated": "2024-01-01T00:00:00.000Z", "platform": "osx", "type": "desktop", "deviceId": "machine",
        "notifications": {"enabled": true, "mail": "new", "tracking": "none", "sandbox": false},
        "version": 23, "lastSeen": "2024-01-01T00:00:00.000Z", "deviceToken": null, "build": "4.2.1"})");
    // The system's name depends on the machine that runs the test, so it can't stand in the
    // literal above.
    expected.insert("os", QSysInfo::prettyProductName());
    EXPECT_EQ(device.json(), expected);

    clock->advance(90.0);
    // The time is read at each call of json(), not kept from construction: 90 seconds later the
    // same device writes 00:01:30.
    EXPECT_EQ(device.json().value("lastSeen"), QJsonValue("2024-01-01T00:01:30.000Z"));

    device.buildVersion.reset();
    device.deviceToken = QStringLiteral("push-token");
    const QJsonObject written = device.json();
    // An unset build leaves its key out, unlike an unset token, which is written as null.
    EXPECT_FALSE(written.contains("build"));
    EXPECT_EQ(written.value("deviceToken"), QJsonValue("push-token"));
}
