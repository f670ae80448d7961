#pragma once

namespace orvanta {

// The controllers the calendar makes by name: the event form's place list
// ("ComposeDraft"/"popoverTableViewController", the composer's list too).
void registerCalendarControllers();

} // namespace orvanta
