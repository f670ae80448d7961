#pragma once

#include "kit/BaseWindowController.h"

#include <memory>

namespace orvanta {

struct Draft;
struct Message;

// The pop-out compose window ("ComposeDraft"). The compose view comes with the
// composer; until then the window shows the draft's subject in its title.
class ComposeDraftWindowController : public BaseWindowController {
public:
    ~ComposeDraftWindowController() override;

    // The controller whose window shows a draft now: the last one shown while
    // its window is open; null otherwise.
    static ComposeDraftWindowController *sharedInstance();

    // Keeps the draft and shows the window.
    void show(const std::shared_ptr<Draft> &draft);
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
};

// Registers "ComposeDraft" with the controller factory; safe to call again.
void registerComposeControllers();

} // namespace orvanta
