#pragma once

#include "kit/ViewController.h"
#include "popovers/OnboardingTip.h"

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvanta {

class Button;
class Popover;

// The onboarding hint in an arrowed popover: title, message and, for some
// kinds, a button that runs the kind's action. Every hint shares one popover,
// so at most one is on screen; each show puts a fresh controller in it, and
// only an on-demand kind replaces an open hint. Closing the activity-feed
// hint ends onboarding (finishOnboarding on the state bus).
class TooltipViewController : public ViewController {
public:
    TooltipViewController();

    // Shows the hint next to the view when its window is active, unless an
    // open hint may not be replaced or the hint was shown before (kinds that
    // are not on demand), and records it as shown through the user store.
    // Main thread.
    static void show(UserStore &userStore, OnboardingTip tip, QWidget *view, std::function<void()> completion = {});
    // The shared popover, made on first use; it lives as long as the process.
    static Popover &popover();

    const std::optional<OnboardingTip> &tooltip() const { return m_tooltip; }
    QLabel *titleTextField() const { return m_title; }
    QLabel *messageTextField() const { return m_message; }
    Button *button() const { return m_button; }
    void buttonPressed();

protected:
    void viewDidLoad() override;

private:
    void popoverDidClose(Popover &popover);

    std::optional<OnboardingTip> m_tooltip;
    std::function<void()> m_buttonAction;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    Button *m_button = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace orvanta
