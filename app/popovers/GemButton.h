#pragma once

#include "controls/Button.h"
#include "popovers/OnboardingTip.h"

#include <memory>
#include <optional>

namespace orvanta {

class DesignableView;
class Gem;

// A button that can carry the pulsing gem. While the gem shows, a click opens
// the onboarding hint of onboardingTip (SendLater unless set) instead of the
// button's action and removes the gem, and the pointer entering the button
// neither dims it nor runs its hover action.
class GemButton : public Button {
public:
    // The user store records the hint a click opens as shown.
    explicit GemButton(UserStore &userStore, QWidget *parent = nullptr);
    GemButton(UserStore &userStore, const QString &title, QWidget *parent = nullptr);
    ~GemButton() override;

    // The dot on screen, while there is one.
    DesignableView *gem() const;
    const std::optional<OnboardingTip> &onboardingTip() const;
    void setOnboardingTip(std::optional<OnboardingTip> tip);
    // Set the tip first, then show the gem.
    void toggleGem(bool show);
    void showOnboardingTip();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::unique_ptr<Gem> m_gem;
};

} // namespace orvanta
