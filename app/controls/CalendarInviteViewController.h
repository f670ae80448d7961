#pragma once

#include "kit/PreviewPanel.h"
#include "kit/ViewController.h"

#include "Calendar/CalendarEvent.h"
#include "Observables/CancelableDisposable.h"

#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLabel;

namespace orvanta {

class Button;
class CalendarStore;
class ElidedLabel;
class MessageStore;
struct Attachment;

// The invitation card of the reading pane, for a thread's ".ics" file: a
// strip of height cardHeight with the event's name over its time at the
// left and "Preview", "Accept", "Maybe" and "Decline" at the right. An
// answer goes through the calendar store; its button is marked ("Accepted",
// "Maybe", "Declined", white on blue) once the store confirms it, and a
// failed one shows in red in the time's place while the last confirmed mark
// stays. "Preview" hands the shared preview panel the file. A file that
// cannot be read as an invitation (no mailbox of the user's, no calendar
// access) opens the strip with the calendar-access message alone.
//
// The card stays collapsed (height 0) for a file that names no event, for
// one the user organizes or answers as organizer, and until the event is
// known. The file is made sure on disk first (the message store uses one
// there already): the pane starts its downloads at the same moment, and a
// file not yet written would read as no invitation. Every stream is
// observed on the main thread and kept in cancelable, which load() and
// hide() replace.
class CalendarInviteViewController : public ViewController,
                                     public kit::PreviewPanelDataSource,
                                     public kit::PreviewPanelController {
public:
    static constexpr int cardHeight = 50;
    static inline const QString accessMessage = QStringLiteral(
        "\U0001F4C5 Please allow Orvanta to access Calendar in System Preferences to show to invites.");

    CalendarInviteViewController(MessageStore &messageStore, CalendarStore &calendarStore);
    ~CalendarInviteViewController() override;

    // hide(), then load().
    void configure(const std::shared_ptr<Attachment> &attachment);
    // Shows the card for the attachment's event; none (null) leaves it as
    // it is.
    void load(const std::shared_ptr<Attachment> &attachment);
    // Collapses and empties the card and ends its streams; the attachment
    // is kept.
    void hide();

    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }
    // The event shown; none while collapsed.
    const std::optional<CalendarEvent> &calendarEvent() const { return m_event; }

    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *timeLabel() const { return m_time; }
    ElidedLabel *messageLabel() const { return m_message; }
    Button *previewButton() const { return m_preview; }
    // Accept, Maybe, Decline.
    Button *replyButton(CalendarEventStatus status) const;

    // Sends the reply as the buttons do: nothing without an event or the
    // attachment's mailbox.
    void respond(CalendarEventStatus status);

    int numberOfPreviewItems(kit::PreviewPanel *panel) override;
    QUrl previewItemAt(kit::PreviewPanel *panel, int index) override;
    bool acceptsPreviewPanelControl(kit::PreviewPanel *panel) override;
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override;
    void endPreviewPanelControl(kit::PreviewPanel *panel) override;

protected:
    QWidget *loadView() override;

private:
    void show(const CalendarEvent &event);
    void showAccessMessage();
    void showReplyFailure(const QString &text);
    void previewButtonPressed();
    void markReply(std::optional<CalendarEventStatus> status);
    void setBusy(bool busy);
    void setDetailsVisible(bool visible);

    MessageStore &m_messageStore;
    CalendarStore &m_calendarStore;
    std::shared_ptr<Attachment> m_attachment;
    std::optional<CalendarEvent> m_event;
    CancelableDisposable cancelable;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_time = nullptr;
    ElidedLabel *m_message = nullptr;
    Button *m_preview = nullptr;
    std::array<Button *, 3> m_buttons {};
    QPointer<kit::PreviewPanel> m_panel;
};

} // namespace orvanta
