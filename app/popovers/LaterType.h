#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// Which date the later pop-over picks: when to send, when to follow up (each
// with the date already set, if any) or when to read. A carried date only
// makes the pop-over offer to remove it; its value is never shown.
class LaterType {
public:
    enum class Kind { send, followUp, read };

    static LaterType send(std::optional<QDateTime> date = std::nullopt) { return { Kind::send, std::move(date) }; }
    static LaterType followUp(std::optional<QDateTime> date = std::nullopt)
    {
        return { Kind::followUp, std::move(date) };
    }
    static LaterType read() { return { Kind::read, std::nullopt }; }

    Kind kind() const { return m_kind; }
    const std::optional<QDateTime> &date() const { return m_date; }

    friend bool operator==(const LaterType &, const LaterType &) = default;

private:
    LaterType(Kind kind, std::optional<QDateTime> date)
        : m_kind(kind)
        , m_date(std::move(date))
    {
    }

    Kind m_kind;
    std::optional<QDateTime> m_date;
};

// The colour of the kind, whatever its date: orange to read, ocean blue to
// send, pink to follow up.
QColor color(const LaterType &type);
// "Read Later", "Send Later", "Remind me if no one replies...".
QString headerText(const LaterType &type);
// The schedule button's text before the date: "Read at ", "Send at ",
// "Remind me at ".
QString schedulePrefix(const LaterType &type);
// "Unschedule" to send, "Remove Reminder" to follow up; empty to read.
QString unscheduleText(const LaterType &type);

// The named moments the pop-over offers.
enum class LaterOptions {
    laterToday,
    thisEvening,
    tomorrowMorning,
    tomorrowEvening,
    twoDays,
    threeDays,
    thisWeekend,
    nextWeek,
    inAMonth,
};

// The option's title, decided when asked ("This Weekend" reads "Next
// Weekend" while next week comes first).
QString laterTitle(LaterOptions option);
// The option's moment from now, the user's calendar and time zone and the
// morning, evening and later-today preferences, worked out when asked: a day's
// local midnight plus the preference's seconds (so 09:00 on a morning whose
// night lost an hour). None where the calendar cannot give it (a calendar
// without weekends).
std::optional<QDateTime> laterDate(LaterOptions option);

// One option as it was at the moment it was made.
struct LaterObject {
    QString name;
    QDateTime date;

    // None when the option has no date now.
    static std::optional<LaterObject> make(LaterOptions option);
};

// The options each kind offers, built now. Reading and sending: later today,
// this evening while later today comes before it, tomorrow morning and
// evening, then next week, the weekend and in a month by date. Following up:
// tomorrow morning, in two and three days, and next week when it comes after
// three days. Options without a date are left out; none is dropped for lying
// in the past or sharing a date.
std::vector<LaterObject> readLaterObjects();
std::vector<LaterObject> sendLaterObjects();
std::vector<LaterObject> followUpLaterObjects();
// The kind's list.
std::vector<LaterObject> laterObjectsFor(const LaterType &type);

} // namespace orvanta
