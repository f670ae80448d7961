#pragma once

#include "kit/BaseWindowController.h"

#include <QPointer>

#include <memory>

namespace orvanta {

struct Draft;
struct Message;

class ComposeDraftView;

// The pop-out compose window ("ComposeDraft"): one compose view, made on the
// first show and loaded with each draft shown (as the window's, newWindow),
// filling the window.
class ComposeDraftWindowController : public BaseWindowController {
public:
    ~ComposeDraftWindowController() override;

    // The controller whose window shows a draft now: the last one shown while
    // its window is open; null otherwise.
    static ComposeDraftWindowController *sharedInstance();

    // Loads the draft into the window's compose view and shows the window;
    // a reply or forward names the window by its subject.
    void show(const std::shared_ptr<Draft> &draft);
    ComposeDraftView *composeDraftView() const;
    // The composer's first-use tips; none yet.
    void startOnboarding() { }

    const std::shared_ptr<Draft> &draft() const { return m_draft; }

    // Re-address the window's draft as a reply (to all) to the message, by
    // replyRecipients(), with the message quoted as its history, and show it
    // again. Nothing happens without a draft.
    void reply(const Message &to);
    void replyAll(const Message &to);

private:
    void readdress(const Message &to, bool replyAll);

    std::shared_ptr<Draft> m_draft;
    QPointer<ComposeDraftView> m_composeDraftView;
};

// Registers the compose window and the recipients header's lists with the
// controller factory; safe to call again.
void registerComposeControllers();

} // namespace orvanta
