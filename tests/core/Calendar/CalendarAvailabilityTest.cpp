// Offered meeting times: slots grouped by the day of their start and listed
// by start, lengths cut to whole minutes, slots that cannot be shown left
// out; the block rendered from the library's template with every value as
// text, its usage event only when a block was made, and the failures of a
// missing resource folder or template.
#include "Calendar/CalendarAvailability.h"

#include "SupportingFiles/HtmlDocument.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

// Declared at global scope because Qt's resource compiler defines these functions there; inside a
// namespace the declarations would name other functions and fail to link. They let a test take the
// HTML resources away and put them back.
int qInitResources_orvanta_core_html();
int qCleanupResources_orvanta_core_html();

using namespace orvanta;
using namespace orvanta::test;

namespace {

class CalendarAvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        service.exportEnvironment();
        service.allow("POST", "/service/v1/analytics/track");
    }
    // Usage events are sent after toHTML has returned, so each test waits for them here, before
    // the service double they go to is destroyed.
    void TearDown() override { EXPECT_TRUE(waitForAnalyticsIdle()); }

    // Counts by event name as well as path, so other events posted to the same address do not
    // disturb the totals.
    int availabilityEvents() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == "/service/v1/analytics/track"
                && request.json.toObject().value("name").toString() == "Calendar Invite Created")
                ++count;
        }
        return count;
    }

    // New York, English: "Mon, Mar 02" and "9:00 AM".
    UserCalendar calendar { "en_US", "America/New_York" };
    std::shared_ptr<TestCoreConfiguration> configuration;
    ServiceDouble service;
};

// The days and their ranges as one text: "Mon, Mar 02: 9:00 AM - 9:30 AM | ...".
QStringList availabilityDays(const CalendarAvailability &availability)
{
    QStringList days;
    for (const QJsonValue &entry : availability.datesArray) {
        const QJsonObject day = entry.toObject();
        // An extra key would not show in the text built below, so the number of keys is checked
        // here.
        EXPECT_EQ(day.size(), 2);
        QStringList ranges;
        for (const QJsonValue &range : day.value("durations").toArray())
            ranges << range.toString();
        days << day.value("dateString").toString() + ": " + ranges.join(" | ");
    }
    return days;
}

} // namespace

TEST_F(CalendarAvailabilityTest, SlotsByDayAndStart)
{
    // The slots are in UTC and the expected text in New York time: 19:00 becomes 2:00 PM. March 3
    // at 04:30 is still March 2, 11:30 PM, so that hour is listed under Monday though it ends at
    // 12:30 AM. The length 1e18 is finite, but in milliseconds it is 6e22, beyond a 64-bit
    // integer, so a test for NaN and infinity alone would let it through. The space before AM and
    // PM is U+202F, and a plain space would not match.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // New York is UTC-5 in early March 2026.
    const struct {
        const char *what;
        std::vector<CalendarAvailability::Slot> slots;
        QStringList days;
    } cases[] = {
        { "no slots", {}, {} },
        { "days in order, each day's ranges by start",
            { { utc(2026, 3, 3, 19, 0, 0), 60 }, { utc(2026, 3, 2, 14, 0, 0), 30 }, { utc(2026, 3, 3, 15, 0, 0), 45 } },
            { "Mon, Mar 02: 9:00\u202FAM - 9:30\u202FAM",
                "Tue, Mar 03: 10:00\u202FAM - 10:45\u202FAM | 2:00\u202FPM - 3:00\u202FPM" } },
        { "30.9 minutes are 30", { { utc(2026, 3, 2, 14, 0, 0), 30.9 } },
            { "Mon, Mar 02: 9:00\u202FAM - 9:30\u202FAM" } },
        { "two equal slots", { { utc(2026, 3, 2, 14, 0, 0), 15 }, { utc(2026, 3, 2, 14, 0, 0), 15 } },
            { "Mon, Mar 02: 9:00\u202FAM - 9:15\u202FAM | 9:00\u202FAM - 9:15\u202FAM" } },
        { "past midnight stays under its start's day", { { utc(2026, 3, 3, 4, 30, 0), 60 } },
            { "Mon, Mar 02: 11:30\u202FPM - 12:30\u202FAM" } },
        { "lengths that are no number of minutes are left out",
            { { utc(2026, 3, 2, 14, 0, 0), nan }, { utc(2026, 3, 2, 15, 0, 0), 1e18 },
                { utc(2026, 3, 2, 16, 0, 0), std::numeric_limits<double>::infinity() }, { QDateTime(), 30 },
                { utc(2026, 3, 2, 17, 0, 0), 20 } },
            { "Mon, Mar 02: 12:00\u202FPM - 12:20\u202FPM" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CalendarAvailability availability(c.slots);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(availability.id).hasMatch());
        EXPECT_FALSE(availability.name);
        EXPECT_EQ(availabilityDays(availability), QStringList(c.days));
    }
    // Both are made from the same empty list, so the id cannot be derived from the slots.
    EXPECT_NE(CalendarAvailability({}).id, CalendarAvailability({}).id);
}

TEST_F(CalendarAvailabilityTest, TheBlockShowsItsValuesAsText)
{
    CalendarAvailability availability({ { utc(2026, 3, 2, 14, 0, 0), 30 }, { utc(2026, 3, 3, 15, 0, 0), 60 } });
    // Unescaped, the leading quote and bracket would close the id attribute and its tag, and the
    // rest would parse as a script element.
    availability.id = "\"><script>window.hit=1</script>";
    // toObject returns a copy, so the changed day has to be written back into datesArray to reach
    // the block.
    QJsonObject day = availability.datesArray[0].toObject();
    day.insert("dateString", "<b>Mon</b>");
    availability.datesArray[0] = day;

    const QString block = availability.toHTML();
    ASSERT_FALSE(block.isEmpty());
    const HtmlDocument document(block);
    EXPECT_TRUE(document.select("script").isEmpty());
    EXPECT_TRUE(document.select("b").isEmpty());
    const QList<HtmlNode> blocks = document.select(".ov-calendar-availability");
    // ASSERT rather than EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(blocks.size(), 1);
    // The parser decodes the attribute, so equality shows that the value came through whole,
    // escaped and not stripped.
    EXPECT_EQ(blocks.front().attribute("id"), availability.id);
    const QString text = blocks.front().text();
    // The expected abbreviation is that of the current moment, not of the slots' dates, so it is
    // worked out at run time and follows daylight saving time.
    const QString zone = QDateTime::currentDateTime().toLocalTime().timeZoneAbbreviation();
    for (const QString &shown : { QStringLiteral("<b>Mon</b>"), QStringLiteral("9:00\u202FAM - 9:30\u202FAM"),
             QStringLiteral("Tue, Mar 03"), QStringLiteral("10:00\u202FAM - 11:00\u202FAM"), zone })
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
    EXPECT_LT(text.indexOf("<b>Mon</b>"), text.indexOf("Tue, Mar 03"));

    // No slots still makes a block, with no day.
    const QString empty = CalendarAvailability({}).toHTML();
    EXPECT_EQ(HtmlDocument(empty).select(".ov-calendar-availability").size(), 1);
    EXPECT_TRUE(HtmlDocument(empty).select(".ov-calendar-availability-day").isEmpty());
    // One event for each of the two blocks, the empty one included; they arrive later, hence the
    // wait.
    EXPECT_TRUE(waitFor([&] { return availabilityEvents() == 2; }));
}

TEST_F(CalendarAvailabilityTest, AMissingTemplateLogsOnceAndMakesNothing)
{
    const CalendarAvailability availability({ { utc(2026, 3, 2, 14, 0, 0), 30 } });
    {
        // Each ExpectLog lives in its own scope, so the two failures are matched and counted
        // apart.
        ExpectLog missing("orvanta.system", "Failed to render calendar template");
        EXPECT_EQ(availability.toHTML("orvanta-core-html/no_such_template.html"), "");
        EXPECT_EQ(missing.matched(), 1);
    }
    // With the resources unregistered the folder itself is gone, which leads to a different
    // message than a missing template within it.
    qCleanupResources_orvanta_core_html();
    {
        ExpectLog missing("orvanta.system", "Failed to retrieve bundle");
        EXPECT_EQ(availability.toHTML(), "");
        EXPECT_EQ(missing.matched(), 1);
    }
    // Registered again for the call below and for later tests in the same process. The checks
    // above are EXPECTs, which do not return early, so a failed one cannot skip this line.
    qInitResources_orvanta_core_html();
    // The one block made is the one event sent.
    EXPECT_FALSE(availability.toHTML().isEmpty());
    // Waiting for idle before counting matters: waiting until the count is 1 could succeed before
    // a surplus event from the two failed calls had arrived.
    EXPECT_TRUE(waitForAnalyticsIdle());
    EXPECT_EQ(availabilityEvents(), 1);
}
