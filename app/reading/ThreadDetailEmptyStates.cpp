// The reading pane with nothing to show: the first-sync screen while the
// signed-in user's first sync runs, the empty-inbox view, or the
// no-selection text.
#include "reading/ThreadDetailViewController.h"

#include "controls/InitialSyncViewController.h"
#include "controls/ViewFades.h"
#include "kit/SegmentedControl.h"
#include "kit/TableTransitions.h"
#include "popovers/OnboardingTip.h"
#include "popovers/ThreadActionButton.h"
#include "reading/InboxZeroView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QLabel>

namespace orvanta {

void ThreadDetailViewController::configureWithIsInboxZero(bool isInboxZero)
{
    view();
    if (draftMessage)
        return;
    ThreadActionButton *unsubscribe = unsubscribeButton();
    unsubscribe->hide();
    // The gem waits on the hidden button until a thread with an unsubscribe
    // link shows it.
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    if (onboarding && !onboarding->unsubscribeGem && !StateStore::sharedInstance().inOnboarding()
        && !unsubscribe->gem()) {
        unsubscribe->setOnboardingTip(OnboardingTip(OnboardingTip::Kind::Unsubscribe));
        unsubscribe->toggleGem(true);
    }
    m_replyControl->hide();
    m_thread.reset();
    messages.clear();
    setHeaderVisible(false);
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    m_tableView->reloadData();

    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    const bool firstSync = user && !user->isSynced();
    QWidget *firstSyncView = initialSyncViewController->view();
    const auto showFirstSync = [&] {
        firstSyncView->setParent(nullptr);
        if (m_inboxZeroView)
            m_inboxZeroView->setParent(nullptr);
        initialSyncViewController->inView(m_inboxZeroContainer);
    };
    // A view that left its container is let go for a new one.
    const auto showInboxZero = [&] {
        if (m_inboxZeroView)
            delete m_inboxZeroView.data();
        firstSyncView->setParent(nullptr);
        m_inboxZeroView = InboxZeroView::inView(m_inboxZeroContainer);
    };
    if (isInboxZero) {
        if (firstSync) {
            if (firstSyncView->parentWidget() != m_inboxZeroContainer)
                showFirstSync();
        } else if (!m_inboxZeroView || m_inboxZeroView->parentWidget() != m_inboxZeroContainer) {
            showInboxZero();
        }
        fadeIn(m_inboxZeroContainer, zeroInboxAnimationDuration);
        fadeOut(m_noSelection, zeroInboxAnimationDuration);
        return;
    }
    if (firstSync) {
        showFirstSync();
        fadeIn(m_inboxZeroContainer, zeroInboxAnimationDuration);
        fadeOut(m_noSelection, zeroInboxAnimationDuration);
    } else {
        fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
        fadeIn(m_noSelection, zeroInboxAnimationDuration);
    }
}

} // namespace orvanta
