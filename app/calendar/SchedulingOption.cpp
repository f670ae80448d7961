/*
 * Each factory starts from the private default state and sets just the fields of its own kind,
 * which leaves the invitation or the times of the other kind empty.
 */
#include "calendar/SchedulingOption.h"

#include <utility>

namespace orvanta {

SchedulingOption SchedulingOption::calendarEvent(DraftCalendarInvite invite, bool isNew)
{
    SchedulingOption option;
    option.m_kind = Kind::calendarEvent;
    option.m_invite = std::move(invite);
    option.m_isNew = isNew;
    return option;
}

SchedulingOption SchedulingOption::sendAvailability(SCKCalendarEvents events)
{
    SchedulingOption option;
    option.m_kind = Kind::sendAvailability;
    option.m_events = std::move(events);
    return option;
}

} // namespace orvanta
