#pragma once

#include "controls/DesignableView.h"
#include "popovers/OnboardingTip.h"

#include <memory>
#include <optional>

namespace orvanta {

class Gem;

// A container that can carry the onboarding marker, the pulsing gem, near
// its top-left corner (drawn in the container's grandparent, so it may stick
// out). A click on the container while the gem is there opens the tip of
// onboardingTip (SendLater unless set; none opens nothing) and removes the
// gem; the container's own press handling does not see that click. The gem
// hides and shows with the container and its ancestors, and goes with it.
class GemView : public DesignableView {
public:
    // The user store records the hint a click opens as shown.
    explicit GemView(UserStore &userStore, QWidget *parent = nullptr);
    ~GemView() override;

    // The gem on screen, null once removed.
    DesignableView *gem() const;
    const std::optional<OnboardingTip> &onboardingTip() const;
    void setOnboardingTip(std::optional<OnboardingTip> tip);

    // Always removes the current gem; with show, adds a new, pulsing one.
    void toggleGem(bool show);
    void showOnboardingTip();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Gem> m_gem;
};

} // namespace orvanta
