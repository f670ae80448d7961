#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// Offered meeting times as a block of a draft's body: the slots grouped by
// the day text of their start, in order of start, each day listing its
// ranges ("9:00 AM - 9:30 AM").
//
// A slot is its start and its length in minutes, cut to whole minutes. A
// slot whose start is not a valid date, or whose length is not finite or
// past the reach of whole minutes (an int), is left out. A slot that runs
// past midnight stays under the day of its start.
class CalendarAvailability {
public:
    using Slot = std::pair<QDateTime, double>;

    // A new object id; no name.
    explicit CalendarAvailability(const std::vector<Slot> &dates);

    QString id;
    std::optional<QString> name;
    // One object per day: "dateString" (the day, as toShortDateString()
    // writes it) and "durations" (the day's range texts, by start).
    QJsonArray datesArray;

    // The block from our "calendar_availabilities.html", of class
    // "ov-calendar-availability" with the id: the id, the days, their ranges
    // and the local zone's abbreviation now, every value escaped as text.
    // Records "Calendar Invite Created" for each block made. A failure is
    // written to the system log and gives "".
    QString toHTML() const;
    // toHTML() from another of the library's templates, for its failures.
    QString toHTML(const char *templateName) const;

    // The editor script that gives every block of the class its close bar:
    // a link to "close-" + the block's id, built element by element, so an id
    // only ever becomes that link's target. A block with its bar keeps it.
    static QString closeButtonsJSString();
};

} // namespace orvanta
