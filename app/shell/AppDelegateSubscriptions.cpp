// The application delegate's reactions to the stores' events.
#include "shell/AppDelegate.h"

#include "compose/ComposeDraftWindowController.h"
#include "kit/DockTile.h"
#include "signin/OnboardingViewController.h"
#include "state/AppGlobals.h"
#include "state/LSBFooterItem.h"
#include "state/StateStore.h"

#include "Base/Sync/HistorySyncAction.h"
#include "Configuration/CoreManager.h"
#include "History/HistorySync.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/PreferenceStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QAction>

namespace orvanta {

namespace {

// The state-bus cases the delegate reacts to; the others are dropped.
bool delegateHandles(StateStoreAction::Kind kind)
{
    using Kind = StateStoreAction::Kind;
    // A kind must be listed here before handleStateAction can see it; a new branch there has no
    // effect on its own. Kinds that are dropped start no timer and touch no counter.
    switch (kind) {
    case Kind::loadUIFromLoginState:
    case Kind::composeNewDraft:
    case Kind::draftPoppedOut:
    case Kind::threadSelected:
    case Kind::leftSideBarCollapsed:
    case Kind::lsbFooterItemSelected:
    case Kind::onboardingNewDraft:
        return true;
    default:
        return false;
    }
}

constexpr double stateDebounceSeconds = 0.5;

} // namespace

void AppDelegate::subscribeUserStore()
{
    // Delivered on the main thread, because the handler opens windows and changes the interface.
    m_disposable.add(
        UserStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const UserStoreAction &action) {
            handleUserStoreAction(action);
        }));
}

void AppDelegate::handleUserStoreAction(const UserStoreAction &action)
{
    using Case = UserStoreAction::Case;
    switch (action.kind()) {
    case Case::promptAuthentication:
        promptAuthentication(action.account(), action.url());
        break;
    case Case::needReauthentication: {
        // The first invalid mailbox of the user, whichever the action names.
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        // With no user loaded there are no mailboxes to look through, so the request is dropped.
        if (!user)
            break;
        for (const std::shared_ptr<Account> &account : user->accounts()) {
            // The inner break leaves the loop, so one mailbox is handled for each action. With
            // accounts valid, invalid, invalid, the second is reauthenticated and the third waits
            // for another action.
            if (account && account->status() == AccountStatus::invalid) {
                UserStore::sharedInstance().reauthenticateAccount(account->id());
                break;
            }
        }
        break;
    }
    case Case::addAccount:
        showAddAccountWindow();
        break;
    case Case::logout:
        // The badge is cleared first because it shows the state of the user who has just gone, and
        // the sign-in interface does not reset it.
        DockTile::sharedInstance().setBadgeLabel(QString());
        DockTile::sharedInstance().setShowsApplicationBadge(false);
        // The onboarding of the user gone goes with them; their record is
        // cleared already, so lifting the overlay sends nothing.
        if (StateStore::sharedInstance().inOnboarding()) {
            // The onboarding is dismissed before the overlay is lifted, and both are skipped when
            // none is running, so an ordinary logout sends no overlay event.
            OnboardingViewController::dismiss();
            StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::ToggleOverlay { false }));
        }
        // The session's leftovers go before the interface is loaded, so that the signed-out
        // screens are not built on top of them.
        forgetSignedOutSession();
        loadUIFromLoginState(false);
        break;
    default:
        break;
    }
}

void AppDelegate::subscribePreferenceStore()
{
    m_disposable.add(PreferenceStore::sharedInstance()
                         .observeOn(Scheduler::main())
                         .subscribe([](const PreferenceStoreAction &action) {
                             // The action itself says how much to sync: full() true asks for a
                             // full sync, false for a partial one.
                             if (action.kind() == PreferenceStoreAction::Case::syncNeeded)
                                 CoreManager::sharedConfiguration()->sync(action.full());
                         }));
}

void AppDelegate::subscribeStateStore()
{
    // Each kind is debounced on its own: a selection right after a request
    // to open a window or reload the interface must not swallow it.
    m_disposable.add(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
        if (!delegateHandles(action.kind()))
            return;
        // Each event takes the next number for its kind, and its timer acts if that number is
        // still the latest. Two threadSelected events at 0.0 and 0.3 seconds get 1 and 2: the
        // timer at 0.5 finds 2 and drops the first, the one at 0.8 handles the second. A
        // draftPoppedOut at 0.1 has its own counter and is handled at 0.6.
        const quint64 generation = ++m_stateGenerations[action.kind()];
        // The action is captured by value, since the reference passed to the subscriber need not
        // outlive this call.
        app::delay(stateDebounceSeconds, [this, action, generation] {
            if (m_stateGenerations[action.kind()] == generation)
                handleStateAction(action);
        });
    }));
}

void AppDelegate::handleStateAction(const StateStoreAction &action)
{
    // payload gives null for a type the action does not hold, so the chain picks the branch by
    // payload and at most one runs.
    if (const auto *load = action.payload<StateStoreAction::LoadUIFromLoginState>()) {
        loadUIFromLoginState(load->showCreateTeam);
    } else if (const auto *poppedOut = action.payload<StateStoreAction::DraftPoppedOut>()) {
        showComposeDraftWindow(poppedOut->draft);
    } else if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>()) {
        // The title follows the box of the selected thread: one in spam offers "Unmark as Spam",
        // one in any other box "Mark as Spam".
        markSpamMenuItem->setText(
            selected->thread.box == Box::spam ? QStringLiteral("Unmark as Spam") : QStringLiteral("Mark as Spam"));
    } else if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>()) {
        // Also keeps the title right when the sidebar was changed by something other than the
        // menu, such as the state restored at start-up.
        collapseLeftSidebarMenuItem->setText(
            collapsed->collapsed ? QStringLiteral("Expand Left Sidebar") : QStringLiteral("Collapse Left Sidebar"));
    } else if (const auto *footer = action.payload<StateStoreAction::LsbFooterItemSelected>()) {
        // The command is enabled for mail and disabled for apps and contacts.
        switch (footer->item) {
        case LSBFooterItem::mail:
            collapseLeftSidebarMenuItem->setEnabled(true);
            break;
        case LSBFooterItem::apps:
        case LSBFooterItem::contacts:
            collapseLeftSidebarMenuItem->setEnabled(false);
            break;
        // Options leaves the command as the previous item set it: enabled after mail, disabled
        // after contacts.
        case LSBFooterItem::options:
            break;
        }
    } else if (const auto *onboarding = action.payload<StateStoreAction::OnboardingNewDraft>()) {
        showComposeDraftWindow(onboarding->draft);
        // The window has to be made first, because showComposeDraftWindow replaces the controller
        // read here. The cast is null if none could be made, and the onboarding is then not
        // started.
        if (auto *compose = dynamic_cast<ComposeDraftWindowController *>(composeDraftWindowController.get()))
            compose->startOnboarding();
    }
}

void AppDelegate::subscribeHistorySync()
{
    // On the history sync's own queue: it only asks for a full sync.
    m_forever.add(HistorySync::sharedInstance().subscribe([](const HistorySyncAction &action) {
        if (action.kind() == HistorySyncAction::Case::needFullSync)
            CoreManager::sharedConfiguration()->sync(true);
    }));
}

void AppDelegate::subscribeTeamStore()
{
    // The integration screens publish the sign-in address here and never open
    // it themselves; a new or changed team changes nothing in the delegate.
    m_forever.add(
        TeamStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const TeamStoreAction &action) {
            // The fully encoded form keeps percent escapes as they are, so an escaped "&" inside a
            // parameter does not turn into a separator.
            if (action.kind() == TeamStoreAction::Case::salesforceAuthentication)
                showSalesforceAuthenticationWindow(action.url().toString(QUrl::FullyEncoded));
        }));
}

void AppDelegate::userNotificationCenterDidActivate(const QVariantMap &userInfo)
{
    const QVariant thread = userInfo.value(QStringLiteral("thread"));
    // A missing key gives an invalid variant, which fails this test too, so such a notification
    // does not even reopen the window.
    if (thread.typeId() != QMetaType::QString)
        return;
    const QString threadId = thread.toString();
    // The window is reopened before the lookup, so a click brings the program forward even when
    // the thread is not stored yet.
    applicationShouldHandleReopen();
    ThreadStore &threads = ThreadStore::instance();
    // Set before the fetch and its early return, so the store learns of the wanted thread even
    // when it does not hold it.
    threads.setPriorityThreadId(threadId);
    const std::optional<Thread> stored = threads.fetchThread(threadId);
    if (!stored)
        return;
    StateStore &bus = StateStore::sharedInstance();
    // The mail section is chosen before the thread is announced, so that the selection arrives
    // with mail as the current section. It also leads handleStateAction to enable the sidebar
    // command again.
    bus.emit(StateStoreAction(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail }));
    bus.emit(StateStoreAction(StateStoreAction::NotificationSelected { *stored }));
}

} // namespace orvanta
