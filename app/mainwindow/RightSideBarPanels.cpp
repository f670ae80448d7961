// The contact sidebar's panels: the profile in its own view, the activity
// feed and the Salesforce panel laid over it.
#include "mainwindow/RightSideBarViewController.h"

#include "Contacts/Contact.h"
#include "Integrations/IntegrationStore.h"
#include "activity/ActivityFeedViewController.h"
#include "apps/IntegrationViewController.h"
#include "contacts/RSBHeaderViewController.h"
#include "controls/DesignableView.h"
#include "controls/ViewFades.h"
#include "state/LibraryStores.h"
#include "state/UserDefaults.h"

namespace orvanta {

// Starts the fade-out of each panel that does not belong to the section, then brings up the chosen
// one without waiting. Going from Salesforce to the feed, the feed is laid over at once while the
// Salesforce panel is still fading and is removed when its fade ends.
void RightSideBarViewController::show(RSBSection section)
{
    view();
    m_header->select(section);
    // The fades can finish after the controller is gone, so their completions go through a guarded
    // pointer.
    QPointer<RightSideBarViewController> self(this);
    if (section != RSBSection::salesforce && m_integration) {
        fadeOut(m_integration->view(), integrationFadeSeconds, [self] {
            if (self)
                self->removeIntegrationPanel();
        });
    }
    if (section != RSBSection::activityFeed && m_activityFeed) {
        fadeOut(m_activityFeed->view(), activityFeedFadeSeconds, [self] {
            if (self)
                self->removeActivityFeed();
        });
    }
    switch (section) {
    case RSBSection::contactProfile:
        // During a lookup the busy card stays for the person to come:
        // emptying it would drop that lookup.
        if (m_contact)
            configure(m_contact);
        else if (!m_refreshing)
            configureEmptyWithNoContactSelected(true);
        break;
    case RSBSection::activityFeed:
        showActivityFeed();
        break;
    case RSBSection::salesforce:
        showIntegrationPanel();
        break;
    }
}

// Clears the hidden flag before looking for a feed, so it is written even when the feed is already
// up.
void RightSideBarViewController::showActivityFeed()
{
    app::userDefaults()->setValue(activityHiddenKey(), false);
    if (m_activityFeed && m_activityFeed->view()->parent()) {
        // Chosen again during its fade-out: it stays, the removal dropped.
        if (isFadingOut(m_activityFeed->view()))
            fadeIn(m_activityFeed->view(), activityFeedFadeSeconds);
        return;
    }
    const LibraryStores &stores = m_stores;
    m_activityFeed = new ActivityFeedViewController(stores.activityStore(), stores.threadStore(), stores.userStore(),
        stores.contactStore(), stores.stateStore(), this);
    QWidget *panel = m_activityFeed->view();
    panel->setParent(view());
    // Needs m_activityFeed set and the panel parented; placed before it is shown, the feed first
    // appears at its final size.
    placePanels();
    panel->raise();
    // Qt hides a widget when its parent changes, so it has to be shown explicitly.
    panel->show();
}

// Makes the panel only when the store has integrations and one of them is of the Salesforce type;
// otherwise m_integration stays null and the section shows nothing over the card.
void RightSideBarViewController::showIntegrationPanel()
{
    if (!m_integration || !m_integration->view()->parent()) {
        const std::optional<Integrations> integrations = m_stores.integrationStore().integrations();
        if (integrations) {
            const auto found = std::find_if(integrations->integrations.begin(), integrations->integrations.end(),
                [](const Integration &integration) { return integration.type == IntegrationType::salesforce; });
            if (found != integrations->integrations.end()) {
                m_integration = new IntegrationViewController(
                    found->type, m_stores.integrationStore(), m_stores.teamStore(), m_stores.stateStore(), this);
                m_integration->constrainWithContainerView(view(), m_headerView);
                // Shown by the fade below.
                m_integration->view()->hide();
            }
        }
    }
    if (!m_integration)
        return;
    // A panel still fading out keeps its parent, so it is faded back in here instead of being made
    // again.
    fadeIn(m_integration->view(), integrationFadeSeconds);
    if (m_contact)
        m_integration->configure(*m_contact);
    else
        m_integration->configureEmpty();
}

// Runs when the fade-out ends. The member is cleared before the cleanup, so a later call finds no
// panel and returns.
void RightSideBarViewController::removeIntegrationPanel()
{
    if (!m_integration)
        return;
    IntegrationViewController *panel = m_integration;
    m_integration = nullptr;
    panel->view()->setParent(nullptr);
    panel->cleanup();
    // Its view goes with it, after the fade's own completion has returned.
    panel->deleteLater();
}

// Sets the hidden flag even when there is no feed. From show() it is reached only through the end
// of the fade, so a feed chosen again halfway keeps the flag at false.
void RightSideBarViewController::removeActivityFeed()
{
    app::userDefaults()->setValue(activityHiddenKey(), true);
    if (!m_activityFeed)
        return;
    ActivityFeedViewController *feed = m_activityFeed;
    m_activityFeed = nullptr;
    feed->view()->setParent(nullptr);
    feed->cleanup();
    feed->deleteLater();
}

// Lays out the feed alone, from the header view's top edge down to the bottom at full width. With
// a root 600 high and the header at y 40, the feed gets 560; a root lower than that offset gives
// 0, not a negative height.
void RightSideBarViewController::placePanels()
{
    if (!m_activityFeed || !m_headerView)
        return;
    QWidget *root = view();
    const int top = m_headerView->y();
    m_activityFeed->view()->setGeometry(0, top, root->width(), std::max(0, root->height() - top));
}

} // namespace orvanta
