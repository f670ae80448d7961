#pragma once

#include <QDateTime>

#include <optional>
#include <vector>

namespace orvanta {

// One event of the calendar grid. The composer keeps the meeting times the
// user proposed as a list of them; every slot the calendar reports as chosen
// has both a start and a length.
struct SCKCalendarEvent {
    // The slot's start, a local date-time of the system zone.
    std::optional<QDateTime> scheduledDate;
    // The slot's length in minutes.
    std::optional<double> duration;
};

using SCKCalendarEvents = std::vector<SCKCalendarEvent>;

} // namespace orvanta
