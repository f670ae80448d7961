// The later options worked out from virtual time in a chosen calendar: the
// lists each kind offers, their titles and dates, across the edges of the
// evening, the weekend, the month and a change of the clocks, with the
// user's own times and a Friday-Saturday weekend.
#include "popovers/LaterType.h"

#include "controls/ColorPalette.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace orvanta::test {
namespace {

struct LaterOptionsEntry {
    const char *title;
    const char *local; // "yyyy-MM-dd HH:mm:ss" in the calendar's zone
};

class LaterOptionsTest : public ::testing::Test {
protected:
    void TearDown() override { signIn(nullptr); }

    // The zone and locale are the user's before the clock gives a date.
    void start(const char *locale, const char *zone)
    {
        calendar = std::make_unique<UserCalendar>(locale, zone);
        m_zone = QTimeZone(zone);
    }
    QDateTime local(const char *text) const
    {
        QDateTime date = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        date.setTimeZone(m_zone);
        return date.toUTC();
    }
    // Moves the clock on to the local moment.
    void advanceTo(const char *text)
    {
        const qint64 by = clock.currentDateTime().msecsTo(local(text));
        ASSERT_GE(by, 0) << text;
        clock.advance(std::chrono::milliseconds(by));
    }
    void expectList(const std::vector<LaterObject> &objects, const std::vector<LaterOptionsEntry> &expected) const
    {
        std::vector<std::pair<QString, QDateTime>> shown;
        for (const LaterObject &object : objects)
            shown.emplace_back(object.name, object.date);
        std::vector<std::pair<QString, QDateTime>> wanted;
        for (const LaterOptionsEntry &entry : expected)
            wanted.emplace_back(QString::fromLatin1(entry.title), local(entry.local));
        EXPECT_EQ(shown, wanted);
    }

    std::unique_ptr<UserCalendar> calendar;
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 1, 30), QTime(0, 0), Qt::UTC));

private:
    QTimeZone m_zone;
};

TEST_F(LaterOptionsTest, EachKindsListAcrossTheEveningTheWeekendTheMonthAndAClockChange)
{
    start("en_US", "America/New_York");
    enum class Kind { read, followUp };
    const struct {
        const char *now;
        Kind kind;
        std::vector<LaterOptionsEntry> expected;
    } cases[] = {
        // Saturday, 31 January: next week comes before the weekend, which
        // is the next one; a month is thirty days.
        { "2026-01-31 10:00:00", Kind::read,
            { { "Later Today", "2026-01-31 13:00:00" }, { "This Evening", "2026-01-31 19:00:00" },
                { "Tomorrow Morning", "2026-02-01 08:00:00" }, { "Tomorrow Evening", "2026-02-01 19:00:00" },
                { "Next Week", "2026-02-02 08:00:00" }, { "Next Weekend", "2026-02-07 08:00:00" },
                { "In A Month", "2026-03-02 08:00:00" } } },
        { "2026-01-31 10:00:00", Kind::followUp,
            { { "Tomorrow Morning", "2026-02-01 08:00:00" }, { "In Two Days", "2026-02-02 08:00:00" },
                { "In Three Days", "2026-02-03 08:00:00" } } },
        // Sunday: next week is tomorrow morning, and both stay.
        { "2026-02-01 10:00:00", Kind::read,
            { { "Later Today", "2026-02-01 13:00:00" }, { "This Evening", "2026-02-01 19:00:00" },
                { "Tomorrow Morning", "2026-02-02 08:00:00" }, { "Tomorrow Evening", "2026-02-02 19:00:00" },
                { "Next Week", "2026-02-02 08:00:00" }, { "Next Weekend", "2026-02-07 08:00:00" },
                { "In A Month", "2026-03-03 08:00:00" } } },
        { "2026-02-01 10:00:00", Kind::followUp,
            { { "Tomorrow Morning", "2026-02-02 08:00:00" }, { "In Two Days", "2026-02-03 08:00:00" },
                { "In Three Days", "2026-02-04 08:00:00" } } },
        // Monday: next week after three days.
        { "2026-02-02 10:00:00", Kind::followUp,
            { { "Tomorrow Morning", "2026-02-03 08:00:00" }, { "In Two Days", "2026-02-04 08:00:00" },
                { "In Three Days", "2026-02-05 08:00:00" }, { "Next Week", "2026-02-09 08:00:00" } } },
        // Wednesday, a minute before later today reaches the evening.
        { "2026-02-04 15:59:00", Kind::read,
            { { "Later Today", "2026-02-04 18:59:00" }, { "This Evening", "2026-02-04 19:00:00" },
                { "Tomorrow Morning", "2026-02-05 08:00:00" }, { "Tomorrow Evening", "2026-02-05 19:00:00" },
                { "This Weekend", "2026-02-07 08:00:00" }, { "Next Week", "2026-02-09 08:00:00" },
                { "In A Month", "2026-03-06 08:00:00" } } },
        // Later today is the evening itself: the evening goes.
        { "2026-02-04 16:00:00", Kind::read,
            { { "Later Today", "2026-02-04 19:00:00" }, { "Tomorrow Morning", "2026-02-05 08:00:00" },
                { "Tomorrow Evening", "2026-02-05 19:00:00" }, { "This Weekend", "2026-02-07 08:00:00" },
                { "Next Week", "2026-02-09 08:00:00" }, { "In A Month", "2026-03-06 08:00:00" } } },
        // Later today falls on the next day and keeps its title.
        { "2026-02-04 22:30:00", Kind::read,
            { { "Later Today", "2026-02-05 01:30:00" }, { "Tomorrow Morning", "2026-02-05 08:00:00" },
                { "Tomorrow Evening", "2026-02-05 19:00:00" }, { "This Weekend", "2026-02-07 08:00:00" },
                { "Next Week", "2026-02-09 08:00:00" }, { "In A Month", "2026-03-06 08:00:00" } } },
        // Friday: three days is next week's moment, which is not added.
        { "2026-02-06 10:00:00", Kind::followUp,
            { { "Tomorrow Morning", "2026-02-07 08:00:00" }, { "In Two Days", "2026-02-08 08:00:00" },
                { "In Three Days", "2026-02-09 08:00:00" } } },
        // The night before the clocks go forward an hour: midnight plus the
        // times reads an hour later on that day.
        { "2026-03-07 10:00:00", Kind::read,
            { { "Later Today", "2026-03-07 13:00:00" }, { "This Evening", "2026-03-07 19:00:00" },
                { "Tomorrow Morning", "2026-03-08 09:00:00" }, { "Tomorrow Evening", "2026-03-08 20:00:00" },
                { "Next Week", "2026-03-09 08:00:00" }, { "Next Weekend", "2026-03-14 08:00:00" },
                { "In A Month", "2026-04-06 08:00:00" } } },
        // 31 January of a leap year: 1 March.
        { "2028-01-31 10:00:00", Kind::read,
            { { "Later Today", "2028-01-31 13:00:00" }, { "This Evening", "2028-01-31 19:00:00" },
                { "Tomorrow Morning", "2028-02-01 08:00:00" }, { "Tomorrow Evening", "2028-02-01 19:00:00" },
                { "This Weekend", "2028-02-05 08:00:00" }, { "Next Week", "2028-02-07 08:00:00" },
                { "In A Month", "2028-03-01 08:00:00" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.now) + (c.kind == Kind::read ? " read" : " follow-up"));
        ASSERT_NO_FATAL_FAILURE(advanceTo(c.now));
        if (c.kind == Kind::read) {
            expectList(readLaterObjects(), c.expected);
            // Sending offers the same, with or without a date set.
            expectList(sendLaterObjects(), c.expected);
            expectList(laterObjectsFor(LaterType::send(clock.currentDateTime())), c.expected);
        } else {
            expectList(followUpLaterObjects(), c.expected);
            expectList(laterObjectsFor(LaterType::followUp()), c.expected);
        }
    }
}

TEST_F(LaterOptionsTest, TheUsersOwnTimesAreAddedAsTheyAreEvenPastADayOrBelowZero)
{
    start("en_US", "America/New_York");
    signIn(R"({"id": "u1", "email": "ada@example.com",
        "preferences": {"laterMorning": 200000, "laterEvening": -3600, "laterToday": 0}})");
    ASSERT_NO_FATAL_FAILURE(advanceTo("2026-02-04 15:59:00"));
    // Later today is now; the evening, an hour before today began, is not
    // after it. A month on, the night of the clock change lies between.
    expectList(readLaterObjects(),
        { { "Later Today", "2026-02-04 15:59:00" }, { "Tomorrow Morning", "2026-02-07 07:33:20" },
            { "Tomorrow Evening", "2026-02-04 23:00:00" }, { "This Weekend", "2026-02-09 07:33:20" },
            { "Next Week", "2026-02-11 07:33:20" }, { "In A Month", "2026-03-08 08:33:20" } });
    EXPECT_EQ(laterDate(LaterOptions::thisEvening), local("2026-02-03 23:00:00"));

    // A morning beyond any calendar is held, never overflowed.
    signIn(R"({"id": "u1", "email": "ada@example.com", "preferences": {"laterMorning": 4611686018427387904}})");
    const std::optional<QDateTime> far = laterDate(LaterOptions::tomorrowMorning);
    ASSERT_TRUE(far);
    EXPECT_GT(*far, local("2100-01-01 00:00:00"));
}

TEST_F(LaterOptionsTest, AFridayAndSaturdayWeekend)
{
    start("he_IL", "Asia/Jerusalem");
    ASSERT_NO_FATAL_FAILURE(advanceTo("2026-02-04 12:00:00"));
    const std::vector<LaterObject> wednesday = readLaterObjects();
    ASSERT_EQ(wednesday.size(), 7u);
    expectList({ wednesday.begin() + 4, wednesday.end() },
        { { "This Weekend", "2026-02-06 08:00:00" }, { "Next Week", "2026-02-08 08:00:00" },
            { "In A Month", "2026-03-06 08:00:00" } });

    // Thursday: three days is Sunday, next week's start.
    ASSERT_NO_FATAL_FAILURE(advanceTo("2026-02-05 12:00:00"));
    expectList(followUpLaterObjects(),
        { { "Tomorrow Morning", "2026-02-06 08:00:00" }, { "In Two Days", "2026-02-07 08:00:00" },
            { "In Three Days", "2026-02-08 08:00:00" } });

    // Friday is the weekend: Sunday comes first, then the next Friday.
    ASSERT_NO_FATAL_FAILURE(advanceTo("2026-02-06 12:00:00"));
    const std::vector<LaterObject> friday = readLaterObjects();
    ASSERT_EQ(friday.size(), 7u);
    expectList({ friday.begin() + 4, friday.end() },
        { { "Next Week", "2026-02-08 08:00:00" }, { "Next Weekend", "2026-02-13 08:00:00" },
            { "In A Month", "2026-03-08 08:00:00" } });
}

TEST(LaterTypeColors, EachKindHasItsColourAndTextsWhateverItsDate)
{
    const QDateTime when(QDate(2026, 2, 4), QTime(9, 0), Qt::UTC);
    const struct {
        LaterType type;
        QColor color;
        const char *header;
        const char *prefix;
        const char *unschedule;
    } cases[] = {
        { LaterType::read(), ColorPalette::orange(), "Read Later", "Read at ", "" },
        { LaterType::send(), ColorPalette::oceanBlue(), "Send Later", "Send at ", "Unschedule" },
        { LaterType::send(when), ColorPalette::oceanBlue(), "Send Later", "Send at ", "Unschedule" },
        { LaterType::followUp(), ColorPalette::pink(), "Remind me if no one replies...", "Remind me at ",
            "Remove Reminder" },
        { LaterType::followUp(when), ColorPalette::pink(), "Remind me if no one replies...", "Remind me at ",
            "Remove Reminder" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(color(c.type), c.color);
        EXPECT_EQ(headerText(c.type), c.header);
        EXPECT_EQ(schedulePrefix(c.type), c.prefix);
        EXPECT_EQ(unscheduleText(c.type), c.unschedule);
    }
}

} // namespace
} // namespace orvanta::test
