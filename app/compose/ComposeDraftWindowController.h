#pragma once

#include "kit/BaseWindowController.h"

#include <memory>

namespace orvanta {

struct Draft;

// The pop-out compose window ("ComposeDraft"). The compose view comes with the
// composer; until then the window shows the draft's subject in its title.
class ComposeDraftWindowController : public BaseWindowController {
public:
    // Keeps the draft and shows the window.
    void show(const std::shared_ptr<Draft> &draft);
    // The composer's first-use tips; none yet.
    void startOnboarding() { }

    const std::shared_ptr<Draft> &draft() const { return m_draft; }

private:
    std::shared_ptr<Draft> m_draft;
};

// Registers the compose window and the recipients header's lists with the
// controller factory; safe to call again.
void registerComposeControllers();

} // namespace orvanta
