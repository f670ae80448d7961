/*
 * Works out the moments offered for reading, sending or following up later, with the titles and
 * colours that go with them. laterDate is the centre: it turns an option into a date from the
 * current time and the preferences. LaterObject::make pairs that date with its title, and the list
 * builders collect the results, comparing dates to decide what to offer and in which order. Dates
 * are not cached: laterDate reads the clock and the preferences afresh, so a list already built
 * goes stale as time passes.
 */
#include "popovers/LaterType.h"

#include "controls/ColorPalette.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"
#include "User/Preferences.h"

#include <algorithm>

namespace orvanta {

namespace {

// In seconds, used when there are no shared preferences: 28800 is 08:00 and 68400 is 19:00,
// counted from midnight, while 10800 is three hours counted from now.
struct LaterTimes {
    double morning = 28800;
    double evening = 68400;
    double today = 10800;
};

LaterTimes laterTimes()
{
    LaterTimes times;
    if (const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences()) {
        const Preferences::Settings settings = preferences->settings();
        times.morning = settings.laterMorning;
        times.evening = settings.laterEvening;
        times.today = settings.laterToday;
    }
    return times;
}

// Seconds of a preference as milliseconds; any value is taken as it is, but
// one past a century is held there, where a conversion would overflow.
qint64 laterMSecs(double seconds)
{
    // A hundred years of 366 days are 3,162,240,000 s, about 3.2e12 ms, well within qint64.
    constexpr double bound = 100.0 * 366 * 86400;
    // Only NaN differs from itself; clamp would let it through, and its conversion to an integer
    // would be undefined.
    if (!(seconds == seconds))
        return 0;
    return qint64(std::clamp(seconds, -bound, bound) * 1000);
}

// The day's local midnight plus seconds: added, not set as a wall time, so a
// change of the clocks in between moves the wall time by its size.
std::optional<QDateTime> midnightPlus(const std::optional<QDateTime> &day, double seconds)
{
    if (!day)
        return std::nullopt;
    const std::optional<QDateTime> midnight = dateAtTime(*day, 0, 0);
    if (!midnight)
        return std::nullopt;
    return midnight->addMSecs(laterMSecs(seconds));
}

// Zero days means today, so the result can lie in the past: at 21:00 an evening of 68400 gives
// 19:00, two hours ago.
std::optional<QDateTime> daysLaterPlus(int days, double seconds)
{
    return midnightPlus(dateByAddingDays(TimeSource::instance().currentDateTime(), days), seconds);
}

void appendLaterObject(std::vector<LaterObject> &objects, LaterOptions option)
{
    if (std::optional<LaterObject> object = LaterObject::make(option))
        objects.push_back(std::move(*object));
}

} // namespace

QColor color(const LaterType &type)
{
    switch (type.kind()) {
    case LaterType::Kind::send:
        return ColorPalette::oceanBlue();
    case LaterType::Kind::followUp:
        return ColorPalette::pink();
    case LaterType::Kind::read:
        // Reading leaves the switch for the return below, which also answers for a value outside
        // the enum.
        break;
    }
    return ColorPalette::orange();
}

QString headerText(const LaterType &type)
{
    switch (type.kind()) {
    case LaterType::Kind::send:
        return QStringLiteral("Send Later");
    case LaterType::Kind::followUp:
        return QStringLiteral("Remind me if no one replies...");
    case LaterType::Kind::read:
        break;
    }
    return QStringLiteral("Read Later");
}

QString schedulePrefix(const LaterType &type)
{
    switch (type.kind()) {
    case LaterType::Kind::send:
        return QStringLiteral("Send at ");
    case LaterType::Kind::followUp:
        return QStringLiteral("Remind me at ");
    case LaterType::Kind::read:
        break;
    }
    return QStringLiteral("Read at ");
}

QString unscheduleText(const LaterType &type)
{
    switch (type.kind()) {
    case LaterType::Kind::send:
        return QStringLiteral("Unschedule");
    case LaterType::Kind::followUp:
        return QStringLiteral("Remove Reminder");
    case LaterType::Kind::read:
        break;
    }
    return {};
}

QString laterTitle(LaterOptions option)
{
    switch (option) {
    case LaterOptions::laterToday:
        return QStringLiteral("Later Today");
    case LaterOptions::thisEvening:
        return QStringLiteral("This Evening");
    case LaterOptions::tomorrowMorning:
        return QStringLiteral("Tomorrow Morning");
    case LaterOptions::tomorrowEvening:
        return QStringLiteral("Tomorrow Evening");
    case LaterOptions::twoDays:
        return QStringLiteral("In Two Days");
    case LaterOptions::threeDays:
        return QStringLiteral("In Three Days");
    case LaterOptions::thisWeekend: {
        const std::optional<QDateTime> weekend = laterDate(LaterOptions::thisWeekend);
        const std::optional<QDateTime> week = laterDate(LaterOptions::nextWeek);
        // Next Weekend needs both dates and next week strictly earlier; if either date is missing,
        // the title is This Weekend.
        return weekend && week && *week < *weekend ? QStringLiteral("Next Weekend") : QStringLiteral("This Weekend");
    }
    case LaterOptions::nextWeek:
        return QStringLiteral("Next Week");
    case LaterOptions::inAMonth:
        return QStringLiteral("In A Month");
    }
    return {};
}

std::optional<QDateTime> laterDate(LaterOptions option)
{
    const LaterTimes times = laterTimes();
    const QDateTime now = TimeSource::instance().currentDateTime();
    switch (option) {
    case LaterOptions::laterToday:
        // Counted from this instant, so 14:20 plus 10800 s is 17:20; the other options start from
        // a day's midnight, and the hour of asking does not shift their time of day.
        return now.addMSecs(laterMSecs(times.today));
    case LaterOptions::thisEvening:
        return daysLaterPlus(0, times.evening);
    case LaterOptions::tomorrowMorning:
        return daysLaterPlus(1, times.morning);
    case LaterOptions::tomorrowEvening:
        return daysLaterPlus(1, times.evening);
    case LaterOptions::twoDays:
        return daysLaterPlus(2, times.morning);
    case LaterOptions::threeDays:
        return daysLaterPlus(3, times.morning);
    case LaterOptions::thisWeekend:
        return midnightPlus(nextWeekend(now), times.morning);
    case LaterOptions::nextWeek:
        return midnightPlus(nextWeekday(now), times.morning);
    case LaterOptions::inAMonth:
        // Thirty days, not the same day of the next month.
        return daysLaterPlus(30, times.morning);
    }
    return std::nullopt;
}

std::optional<LaterObject> LaterObject::make(LaterOptions option)
{
    // The date comes first, so no title is worked out for an option that has none.
    std::optional<QDateTime> when = laterDate(option);
    if (!when)
        return std::nullopt;
    return LaterObject { laterTitle(option), std::move(*when) };
}

std::vector<LaterObject> readLaterObjects()
{
    std::vector<LaterObject> objects;
    appendLaterObject(objects, LaterOptions::laterToday);
    const std::optional<QDateTime> today = laterDate(LaterOptions::laterToday);
    const std::optional<QDateTime> evening = laterDate(LaterOptions::thisEvening);
    // With the default times, later today asked at 14:00 is 17:00, before 19:00, so the evening is
    // offered; at 16:00 sharp it is 19:00, not earlier, and the evening is left out.
    if (today && evening && *today < *evening)
        appendLaterObject(objects, LaterOptions::thisEvening);
    appendLaterObject(objects, LaterOptions::tomorrowMorning);
    appendLaterObject(objects, LaterOptions::tomorrowEvening);
    // These three have no fixed order through the week: with the weekend three days off and next
    // week five, the weekend moves ahead. Equal dates keep the order of the loop below.
    std::vector<LaterObject> sorted;
    for (LaterOptions option : { LaterOptions::nextWeek, LaterOptions::thisWeekend, LaterOptions::inAMonth })
        appendLaterObject(sorted, option);
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const LaterObject &a, const LaterObject &b) { return a.date < b.date; });
    objects.insert(objects.end(), sorted.begin(), sorted.end());
    return objects;
}

std::vector<LaterObject> sendLaterObjects()
{
    return readLaterObjects();
}

std::vector<LaterObject> followUpLaterObjects()
{
    std::vector<LaterObject> objects;
    appendLaterObject(objects, LaterOptions::tomorrowMorning);
    appendLaterObject(objects, LaterOptions::twoDays);
    appendLaterObject(objects, LaterOptions::threeDays);
    const std::optional<QDateTime> three = laterDate(LaterOptions::threeDays);
    const std::optional<QDateTime> week = laterDate(LaterOptions::nextWeek);
    // Both use the morning time, so this in effect compares days: next week is offered when four
    // days off, but at three days it would repeat the entry above, and at two it would come before
    // it.
    if (three && week && *three < *week)
        appendLaterObject(objects, LaterOptions::nextWeek);
    return objects;
}

// Only the kind decides; a date carried by the type does not change the list.
std::vector<LaterObject> laterObjectsFor(const LaterType &type)
{
    switch (type.kind()) {
    case LaterType::Kind::send:
        return sendLaterObjects();
    case LaterType::Kind::followUp:
        return followUpLaterObjects();
    case LaterType::Kind::read:
        break;
    }
    return readLaterObjects();
}

} // namespace orvanta
