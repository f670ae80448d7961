#pragma once

#include "calendar/SCKCalendarEvent.h"

#include "Drafts/DraftCalendarInvite.h"

#include <optional>

namespace orvanta {

// What the calendar pop-over is opened for: one meeting invitation to create
// or change (calendarEvent), or the meeting times to propose (sendAvailability).
// A value: the pop-over edits a copy and hands the result back by its delegate.
class SchedulingOption {
public:
    enum class Kind { calendarEvent, sendAvailability };

    // isNew: the composer has just made the invitation for this draft, rather
    // than the draft carrying it already.
    static SchedulingOption calendarEvent(DraftCalendarInvite invite, bool isNew);
    // The times proposed earlier for this draft, empty the first time.
    static SchedulingOption sendAvailability(SCKCalendarEvents events);

    Kind kind() const { return m_kind; }
    // The invitation of calendarEvent; null for sendAvailability.
    const DraftCalendarInvite *invite() const { return m_invite ? &*m_invite : nullptr; }
    // False for sendAvailability.
    bool isNew() const { return m_isNew; }
    // The proposed times of sendAvailability; empty for calendarEvent.
    const SCKCalendarEvents &events() const { return m_events; }

private:
    SchedulingOption() = default;

    Kind m_kind = Kind::sendAvailability;
    std::optional<DraftCalendarInvite> m_invite;
    bool m_isNew = false;
    SCKCalendarEvents m_events;
};

} // namespace orvanta
