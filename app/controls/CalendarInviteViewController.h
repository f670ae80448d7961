#pragma once

#include "kit/ViewController.h"

#include "Calendar/CalendarEvent.h"
#include "Observables/CancelableDisposable.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLabel;

namespace orvanta {

class Button;
class CalendarStore;
class MessageStore;
struct Attachment;

// The invitation card of the reading pane, for a thread's ".ics" file: the
// event's name and time with "Accept", "Maybe" and "Decline", which reply
// through the calendar store; the reply given is marked ("Accepted",
// "Maybe", "Declined"). The card stays collapsed (height 0) for a file that
// names no event, for one the user organizes or answers as organizer, and
// until the event is known.
//
// The file is made sure on disk first (the message store uses one there
// already): the pane starts its downloads at the same moment, and a file
// not yet written would read as no invitation. Every stream is observed on
// the main thread and kept in cancelable, which configure() and hide()
// replace.
class CalendarInviteViewController : public ViewController {
public:
    static constexpr int cardHeight = 84;

    CalendarInviteViewController(MessageStore &messageStore, CalendarStore &calendarStore);

    // Shows the card for the attachment's event; none (null) collapses it.
    void configure(const std::shared_ptr<Attachment> &attachment);
    // Collapses the card and ends its streams; the attachment is kept.
    void hide();

    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }
    // The event shown; none while collapsed.
    const std::optional<CalendarEvent> &calendarEvent() const { return m_event; }

    QLabel *nameLabel() const { return m_name; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *messageLabel() const { return m_message; }
    // Accept, Maybe, Decline.
    Button *replyButton(CalendarEventStatus status) const;

    // Sends the reply as the buttons do.
    void respond(CalendarEventStatus status);

protected:
    QWidget *loadView() override;

private:
    void show(const CalendarEvent &event);
    void markReply(std::optional<CalendarEventStatus> status);
    void setBusy(bool busy);

    MessageStore &m_messageStore;
    CalendarStore &m_calendarStore;
    std::shared_ptr<Attachment> m_attachment;
    std::optional<CalendarEvent> m_event;
    CancelableDisposable cancelable;
    QLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_message = nullptr;
    std::array<Button *, 3> m_buttons {};
};

} // namespace orvanta
