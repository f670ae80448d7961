#pragma once

#include <QString>

namespace orvanta {

struct DraftCalendarInvite;

// What the event form tells the calendar pop-over, on the main thread.
class CreateEventViewControllerDelegate {
public:
    virtual ~CreateEventViewControllerDelegate() = default;
    // The title field's whole text after each change the user made.
    virtual void createEventViewControllerTitleUpdated(const QString &title) = 0;
    // The user confirmed: the invitation with its name and `attached` set.
    virtual void createEventViewControllerCreated(const DraftCalendarInvite &invite) = 0;
    virtual void createEventViewControllerCanceled() = 0;
};

} // namespace orvanta
