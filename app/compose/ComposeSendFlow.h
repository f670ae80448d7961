#pragma once

#include "kit/Popover.h"
#include "popovers/LaterViewController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

struct Draft;
class DraftStore;
class MessageWebView;
class TrackStore;

// The composer's sending road: the questions asked before a send (a
// template's unfilled placeholders, an attachment named but missing), read
// from the page fresh; the send itself; and the later popover with its dates
// (send later, unschedule, the follow-up reminder).
//
// Owns whether a send request waits for the page's answer, whether the
// composer is sending (the toolbar's disabled state says so) and the most
// recent later popover. Invariant: one send request at a time: while the page
// is being read for one, or while the draft is on its way, a further request
// starts nothing. Main thread.
class ComposeSendFlow final : public QObject, public LaterViewControllerDelegate {
public:
    // What the flow asks of the composer it serves.
    struct Composer {
        // The draft shown now (held: the store's events may replace it), or none.
        std::function<std::shared_ptr<Draft>()> draft;
        // The editor shown now, or none.
        std::function<MessageWebView *()> editor;
        // The composer disabled for sending and the page's close bars gone.
        std::function<void()> beginSending;
        // The page's content saved (sending or not), then `then`.
        std::function<void(bool sending, std::function<void()> then)> saveNow;
        // The status and error lines hidden.
        std::function<void()> hideLines;
        // Every control in the state of the draft's status.
        std::function<void()> updateSendState;
        // The reminder line for the date; none hides it.
        std::function<void(const std::optional<QDateTime> &)> updateReminder;
    };

    // The popovers open over the view.
    ComposeSendFlow(DraftStore &draftStore, TrackStore &trackStore, QWidget *view, Composer composer);
    ~ComposeSendFlow() override;

    bool sending() const { return m_sending; }
    // Set with the toolbar's state: disabled is sending.
    void setSending(bool sending) { m_sending = sending; }
    bool presendPending() const { return m_presendPending; }

    // The gate: a scheduled draft asks first, then the checks, then the send.
    void confirmAndSend(bool alternative);
    // The placeholder and attachment questions; completion runs when sending
    // may go ahead, never after a Cancel.
    void checkContent(const std::shared_ptr<Draft> &draft, std::function<void()> completion);
    // Sends the draft now (in onboarding with the fake read first and
    // without the service's delay).
    void send(const std::shared_ptr<Draft> &draft, bool alternative);

    // The send-later button: a failed draft becomes a draft again; otherwise
    // the picker opens under the anchor once the page's content is saved.
    void sendLaterPressed(QWidget *anchor);
    // The reminder's picker under the anchor.
    void remindPressed(QWidget *anchor);
    // The most recent later popover; null before the first press.
    Popover *laterPopover() const { return m_laterPopover.data(); }

    // LaterViewControllerDelegate.
    void sendLaterDateWasSelected(const QDateTime &date) override;
    void followUpDateWasSelected(const QDateTime &date) override;
    void sendLaterDateUnscheduled() override;
    void followUpDateUnscheduled() override;

private:
    void showLaterPopover(const LaterType &laterType, QWidget *anchor);
    void closeLaterPopover();

    DraftStore &m_draftStore;
    TrackStore &m_trackStore;
    QWidget *m_view;
    Composer m_composer;
    QPointer<Popover> m_laterPopover;
    bool m_presendPending = false;
    bool m_sending = false;
};

} // namespace orvanta
