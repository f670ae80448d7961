#pragma once

#include "Mail/Records/Message.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "controls/Button.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

struct Commit;
struct LibraryStores;

// What an undo toast offers to take back.
enum class UndoType { threadAction, send };

// The toast floating over a container view after a change that can still be
// taken back: one line of text and an Undo button, in a pop-over window
// (not closed by clicks elsewhere) whose bottom edge stands 50 above the
// container's, centred on it.
//
// threadAction: every commit the mail dispatcher announces with a
// description, the last of those 0.25 s apart, reports "Moved to ..."; Undo
// takes back the newest move out of the mailbox of the tab the move was
// reported in, and the toast closes 5 s after the last report.
// send: a sent message (the draft store's sent, the state bus's undoShow)
// reports "Your message to <names> has been sent!"; Undo cancels that send;
// the toast closes when its cancelBy passes, or when a draft, thread or
// interaction is selected.
//
// The pop-over window controller, parented to the container, owns the
// controller once configure() made it; deleting the controller first takes it
// back and deletes the window controller too. Main thread only.
class UndoPopUpController : public ViewController {
public:
    explicit UndoPopUpController(const LibraryStores &stores);
    ~UndoPopUpController() override;

    static constexpr double showDuration = 5.0;
    static constexpr double commitDebounce = 0.25;
    // The toast's bottom edge above the container's.
    static constexpr int bottomMargin = 50;
    // The text is cut in the middle beyond the container's width less this.
    static constexpr int sideMargins = 40;
    // A cancelBy further ahead is taken as none.
    static constexpr double longestCancelWait = 24 * 60 * 60;

    // Once, right after the factory made it.
    void configure(UndoType undoType, QWidget *containerView);

    void show(const Commit &commit);
    void show(const Message &sentMessage);
    void show(const QString &text, bool autoClose, std::function<void()> undoAction);
    void undoButtonPressed();

    UndoType undoType() const { return m_undoType; }
    QWidget *containerView() const { return m_containerView; }
    PopoverWindowController *popover() const { return m_popover; }
    // The sent message the send toast reports.
    const std::optional<Message> &message() const { return m_message; }
    // The text last reported, before it was fitted to one line.
    const QString &text() const { return m_text; }
    QLabel *messageLabel();
    Button *undoButton();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void makePopover();
    void subscribeSend();
    void subscribeThreadActions();
    void closePopover();
    void fitLabel();

    const LibraryStores &m_stores;
    UndoType m_undoType = UndoType::threadAction;
    // Stands in for the container until configure() gives one.
    std::unique_ptr<QWidget> m_placeholder;
    QPointer<QWidget> m_containerView;
    QPointer<PopoverWindowController> m_popover;
    PublishSubject<bool> m_autoClose;
    std::function<void()> m_undoAction = [] {};
    CompositeDisposable m_forever;
    std::optional<Message> m_message;
    QString m_text;
    QPointer<QLabel> m_messageLabel;
    QPointer<Button> m_undoButton;
};

} // namespace orvanta
