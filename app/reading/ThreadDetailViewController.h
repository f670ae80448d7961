#pragma once

#include "Mail/Records/Thread.h"
#include "kit/ViewController.h"
#include "popovers/UndoPopUpController.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;

namespace orvanta {

class Button;
class InboxZeroView;

// The reading pane of the main window. For now it shows its empty states
// alone: the no-selection text, or the empty-inbox container in its place,
// and the button that opens the contact sidebar.
class ThreadDetailViewController : public ViewController {
public:
    ThreadDetailViewController() = default;

    static constexpr double zeroInboxAnimationDuration = 0.5;

    // The thread shown, or none.
    const std::optional<Thread> &thread() const { return m_thread; }
    // Shows the contact sidebar; visible while that sidebar is hidden.
    Button *contactButton();
    // Holds the empty-inbox view; hidden unless the inbox is empty.
    QWidget *inboxZeroContainerView();
    // The empty-inbox view in that container, once it was shown.
    InboxZeroView *inboxZeroView() const;
    QLabel *noSelectionLabel();
    // The toast of a sent message over the pane; owned by its pop-over window
    // controller, which the pane's view holds.
    UndoPopUpController *undoPopUpController() const { return m_undoPopUp; }

    // Empties the pane and shows the empty-inbox container (true) or the
    // no-selection text (false), fading over zeroInboxAnimationDuration.
    virtual void configureWithIsInboxZero(bool isInboxZero);
    // Opens a new message to the addresses in the pane; nothing opens until
    // the pane can hold a draft.
    virtual void composeNewMessageToRecipients(const QStringList &recipients);
    // Shows the thread: the empty states hide. completion runs once it is
    // shown.
    virtual void showThread(const Thread &thread, std::function<void()> completion = {});

protected:
    void viewDidLoad() override;

private:
    std::optional<Thread> m_thread;
    Button *m_contactButton = nullptr;
    QWidget *m_inboxZeroContainer = nullptr;
    QLabel *m_noSelection = nullptr;
    QPointer<UndoPopUpController> m_undoPopUp;
    QPointer<QWidget> m_inboxZeroView;
};

} // namespace orvanta
