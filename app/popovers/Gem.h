#pragma once

#include "popovers/OnboardingTip.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace orvanta {

class DesignableView;

// The pulsing blue dot that points the user at a feature not yet discovered,
// for one host widget (a gem button, an onboarding marker). The dot lives in
// the host's grandparent (its parent, or the host itself, where the chain is
// shorter), centred on the host's top-left corner as far as that container
// allows, so it can stick out of the host. It follows the host's moves, and
// its hiding, unhiding, disabling and enabling, the latest winning. The pulse
// (100 rounds of 1.6 s) runs on the main animation driver; then the dot rests
// opaque at its plain size. Main thread only.
class Gem : public QObject {
public:
    static constexpr int size = 10;
    static constexpr double pulseSeconds = 0.8;
    static constexpr int pulseRounds = 100;

    // The host must outlive the gem: hosts keep it as a member. The user
    // store records the hint as shown.
    Gem(UserStore &userStore, QWidget *host);
    ~Gem() override;

    // Removes the dot, and with show adds a new, pulsing one.
    void toggle(bool show);
    // Whether the dot exists and is placed in a container.
    bool isShown() const;
    // The dot, while it exists.
    DesignableView *view() const;

    // The hint a click on the dot opens; none opens nothing.
    const std::optional<OnboardingTip> &onboardingTip() const { return m_tip; }
    void setOnboardingTip(std::optional<OnboardingTip> tip) { m_tip = std::move(tip); }
    // Opens the hint next to the host and removes the dot.
    void showOnboardingTip();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remove();
    void place();
    void animate();
    void followHidden();
    void watchAncestors(bool watch);

    UserStore &m_userStore;
    QWidget *m_host;
    QPointer<DesignableView> m_gem;
    QPointer<QVariantAnimation> m_pulse;
    std::optional<OnboardingTip> m_tip = OnboardingTip(OnboardingTip::Kind::SendLater);
    double m_scale = 1.0;
};

} // namespace orvanta
