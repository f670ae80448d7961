// The reading pane with nothing to show: the first-sync screen, the
// empty-inbox view or the no-selection text by the flag and the signed-in
// user, the unsubscribe gem, and the user store's first-sync event.
#include "controls/InitialSyncViewController.h"
#include "popovers/ThreadActionButton.h"
#include "reading/InboxZeroView.h"
#include "state/StateStore.h"

#include "Base/Dispatch/PoolStop.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Session/UserStore.h"
#include "User/Session/UserStoreAction.h"

#include "app/reading/ReadingPaneRoad.h"

#include <QLabel>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Drives the reading pane into its empty states, by configureWithIsInboxZero or by a user-store
// event, and checks what is left on screen. The signed-in user, the onboarding record and the
// selected tab live in shared stores, so each test sets them before the step it checks. Most
// table-driven tests build a new pane for each row, so widgets of an earlier row cannot satisfy a
// later one. Model state is read straight after a call, while visibility and header position are
// read after run() has let delayed changes land.
class PaneEmptyStatesTest : public ReadingPaneRoadTest {
protected:
    enum class UserState { synced, syncing, signedOut };

    // A first sync under way is modelled by the missing mail-synced date of the imap account
    // alone; the google account is left as it is. Signing out is one-way: after clear() there is
    // no current user, and a later call for another state stops at the first assertion.
    void setUserState(UserState state)
    {
        if (state == UserState::signedOut) {
            UserStore::sharedInstance().clear();
            return;
        }
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        ASSERT_TRUE(user);
        const std::shared_ptr<Account> imap = user->accountForId(QStringLiteral("imap"));
        ASSERT_TRUE(imap);
        imap->setMailSynced(
            state == UserState::syncing ? std::nullopt : std::optional(TimeSource::instance().currentDateTime()));
    }
    QWidget *container() { return pane->inboxZeroContainerView(); }
    // The first-sync view exists whether or not it is on show, so the tests tell by its parent
    // whether it sits in the container.
    QWidget *firstSyncView() { return pane->initialSyncViewController->view(); }
    // Sends the event alone; the accounts' sync dates stay as they were.
    void emitUserSynced() { UserStore::sharedInstance().emit(UserStoreAction(UserStoreAction::Case::userSynced)); }
};

TEST_F(PaneEmptyStatesTest, TheFlagAndTheUserChooseTheEmptyState)
{
    struct Case {
        const char *name;
        UserState user;
        bool isInboxZero;
        // Does not simply follow isInboxZero: with a first sync running the container shows even
        // for false.
        bool containerShown;
        bool firstSync; // else the empty-inbox view, when the container shows
    };
    // The signed-out rows come last: nobody is signed in again.
    const std::vector<Case> cases = {
        { "inbox empty, synced", UserState::synced, true, true, false },
        { "nothing selected, synced", UserState::synced, false, false, false },
        { "inbox empty, first sync", UserState::syncing, true, true, true },
        { "nothing selected, first sync", UserState::syncing, false, true, true },
        { "inbox empty, signed out", UserState::signedOut, true, true, false },
        { "nothing selected, signed out", UserState::signedOut, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal assertion inside a helper returns from the helper only. This wrapper ends the
        // test too, so no row runs with the wrong user.
        ASSERT_NO_FATAL_FAILURE(setUserState(c.user));
        makePane();
        // Something was shown: the empty state takes it all away.
        const Thread thread = roadThread(QStringLiteral("shown"), { true, false });
        pane->showMessages(loaded(thread), thread);
        // Shown by hand, so that the isHidden() check below proves the pane hid it, whether or not
        // this thread would have brought it up.
        pane->unsubscribeButton()->show();
        run(400ms);
        pane->configureWithIsInboxZero(c.isInboxZero);
        // No run() comes between the call and these checks: thread, messages, rows and buttons
        // must be gone when configureWithIsInboxZero returns.
        EXPECT_FALSE(pane->thread());
        EXPECT_TRUE(pane->messages.empty());
        EXPECT_EQ(table()->numberOfRows(), 0);
        EXPECT_TRUE(pane->unsubscribeButton()->isHidden());
        EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
        run(600ms);
        // A negative constant puts the header above its resting place, which is 0 while a thread
        // stays open.
        EXPECT_LT(pane->headerViewTopConstraint()->constant(), 0);
        EXPECT_EQ(container()->isVisible(), c.containerShown);
        EXPECT_EQ(pane->noSelectionLabel()->isVisible(), !c.containerShown);
        if (!c.containerShown)
            continue;
        if (c.firstSync) {
            EXPECT_EQ(firstSyncView()->parentWidget(), container());
            EXPECT_TRUE(firstSyncView()->isVisible());
            // The empty-inbox view may not have been made at all in this new pane, hence the null
            // check first.
            EXPECT_FALSE(pane->inboxZeroView() && pane->inboxZeroView()->isVisible());
        } else {
            ASSERT_TRUE(pane->inboxZeroView());
            EXPECT_EQ(pane->inboxZeroView()->parentWidget(), container());
            EXPECT_NE(firstSyncView()->parentWidget(), container());
        }
    }
}

TEST_F(PaneEmptyStatesTest, AnOpenDraftKeepsThePaneAsItIs)
{
    const Thread thread = roadThread(QStringLiteral("replying"), { true, false });
    pane->showMessages(loaded(thread), thread);
    // The draft is set directly on the pane, so the table has to be reloaded to count its row: two
    // messages and the draft make the 3 rows expected below.
    pane->draftMessage = readingPaneDraft(QStringLiteral("reply"));
    table()->reloadData();
    run(400ms);
    // Both flags run on the same pane with nothing shown again between them, as neither call may
    // change it.
    for (bool isInboxZero : { true, false }) {
        SCOPED_TRACE(isInboxZero);
        // Cleared just before the call, so an empty heightQueries afterwards means that the call
        // made the table ask for no row height, as a reload would.
        road()->clearRowCounts();
        pane->configureWithIsInboxZero(isInboxZero);
        run(600ms);
        ASSERT_TRUE(pane->thread());
        EXPECT_EQ(pane->messages.size(), 2u);
        EXPECT_EQ(table()->numberOfRows(), 3);
        EXPECT_FALSE(container()->isVisible());
        EXPECT_TRUE(road()->heightQueries.empty());
        EXPECT_EQ(pane->headerViewTopConstraint()->constant(), 0);
    }
}

TEST_F(PaneEmptyStatesTest, TheEmptyInboxViewIsKeptTillTheFirstSyncScreenTookItsPlace)
{
    pane->configureWithIsInboxZero(true);
    // A QPointer turns null when its widget is destroyed, which lets the test check at the end
    // that the old view is really gone and not merely out of the container.
    QPointer<InboxZeroView> first = pane->inboxZeroView();
    ASSERT_TRUE(first);
    pane->configureWithIsInboxZero(true);
    // Asking twice for the same state must reuse the view; a second one stacked in the container
    // would also show in the child count.
    EXPECT_EQ(pane->inboxZeroView(), first);
    EXPECT_EQ(container()->findChildren<InboxZeroView *>().size(), 1);

    // The first sync runs: its screen, added again each time it is asked
    // for with false.
    setUserState(UserState::syncing);
    pane->configureWithIsInboxZero(true);
    EXPECT_EQ(firstSyncView()->parentWidget(), container());
    // The replaced view has left the container but is still read through here, so it has to
    // outlive the swap itself.
    EXPECT_NE(first->parentWidget(), container());
    pane->configureWithIsInboxZero(false);
    run(600ms);
    EXPECT_EQ(firstSyncView()->parentWidget(), container());
    EXPECT_TRUE(firstSyncView()->isVisible());
    EXPECT_TRUE(container()->isVisible());

    // Synced: a new empty-inbox view in its place; the old one is gone.
    setUserState(UserState::synced);
    pane->configureWithIsInboxZero(true);
    ASSERT_TRUE(pane->inboxZeroView());
    EXPECT_FALSE(first);
    EXPECT_EQ(pane->inboxZeroView()->parentWidget(), container());
    // The swap works both ways: the first-sync view leaves the container once the empty-inbox view
    // is back.
    EXPECT_NE(firstSyncView()->parentWidget(), container());
    EXPECT_EQ(container()->findChildren<InboxZeroView *>().size(), 1);
}

TEST_F(PaneEmptyStatesTest, TheUnsubscribeGemWaitsOnTheButtonOnlyWhenItsTipIsStillDue)
{
    struct Case {
        const char *name;
        // False means that the tip is still due, true that it was dealt with. Only false, outside
        // the onboarding, gives a gem.
        std::optional<bool> unsubscribeGem; // none: no onboarding record
        bool inOnboarding;
        bool gem;
    };
    for (const Case &c : std::vector<Case> {
             { "due", false, false, true },
             { "dealt with", true, false, false },
             { "during the onboarding", false, true, false },
             { "no record", std::nullopt, false, false },
         }) {
        SCOPED_TRACE(c.name);
        std::optional<Onboarding> record;
        // Asks whether there is a value, not whether it is true: the "due" row holds false and
        // must still get a record.
        if (c.unsubscribeGem) {
            record.emplace();
            record->unsubscribeGem = *c.unsubscribeGem;
        }
        // Record and flag are set before makePane(), and the gem is checked right after it, so the
        // choice has to be made by the time the pane is built.
        UserStore::setOnboarding(record);
        StateStore::sharedInstance().setInOnboarding(c.inOnboarding);
        makePane();
        ThreadActionButton *button = pane->unsubscribeButton();
        EXPECT_EQ(button->gem() != nullptr, c.gem);
        // Having a gem does not bring the button up; with no thread shown it stays hidden.
        EXPECT_TRUE(button->isHidden());
        if (!c.gem)
            continue;
        ASSERT_TRUE(button->onboardingTip());
        EXPECT_EQ(button->onboardingTip()->kind(), OnboardingTip::Kind::Unsubscribe);
        // One gem, however often the pane empties.
        QPointer<QWidget> gem = button->gem();
        pane->configureWithIsInboxZero(false);
        pane->configureWithIsInboxZero(true);
        EXPECT_EQ(button->gem(), gem.data());
    }
    // The store outlives this test, so the flag is put back whatever the last row set.
    StateStore::sharedInstance().setInOnboarding(false);
}

TEST_F(PaneEmptyStatesTest, TheUnsubscribeGemGoesForTheProductsOwnMailOnly)
{
    const QString own = QStringLiteral("Orvanta News <news@orvanta.invalid>");
    const QString shop = QStringLiteral("Shop <deals@shop.invalid>");
    // The own sender's display name has a capital too and still counts as own. What differs here
    // is the capital in the address, so the match has to be case-sensitive.
    const QString capital = QStringLiteral("Orvanta <news@Orvanta.invalid>");
    struct Sent {
        QString from;
        bool unsubscribable;
    };
    struct Case {
        const char *name;
        // In the last row the shop's message comes last but has no link, so the own mail before it
        // decides and the gem goes.
        std::vector<Sent> messages;
        bool gem;
    };
    // The last message with an unsubscribe link decides, by its sender.
    const std::vector<Case> cases = {
        { "the product's own mail", { { shop, false }, { own, true } }, false },
        { "another sender's", { { own, false }, { shop, true } }, true },
        { "the name written with a capital", { { capital, true } }, true },
        { "own mail before another's", { { own, true }, { shop, true } }, true },
        { "own mail the last with a link", { { own, true }, { shop, false } }, false },
    };
    // Gives each row a thread id of its own, from own0 to own4.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Onboarding record;
        // Makes the tip due, so that each row starts with a gem; otherwise a missing gem at the
        // end would prove nothing.
        record.unsubscribeGem = false;
        UserStore::setOnboarding(record);
        makePane();
        ThreadActionButton *button = pane->unsubscribeButton();
        ASSERT_TRUE(button->gem());
        const Thread thread
            = roadThread(QStringLiteral("own%1").arg(number++), std::vector<bool>(c.messages.size(), true));
        QList<Message> messages = loaded(thread);
        // The loop below uses one index for both lists.
        ASSERT_EQ(messages.size(), qsizetype(c.messages.size()));
        for (qsizetype i = 0; i < messages.size(); ++i) {
            messages[i].from = c.messages[size_t(i)].from;
            if (c.messages[size_t(i)].unsubscribable)
                messages[i].unsubscribeUrl = QStringLiteral("https://lists.example.invalid/leave");
        }
        pane->showMessages(messages, thread);
        // The sender is read off the main thread; its answer comes back to it.
        ASSERT_TRUE(detail::waitForPools(QDeadlineTimer(5000)));
        run(100ms);
        EXPECT_FALSE(button->isHidden()) << "the button keeps working";
        EXPECT_EQ(button->gem() != nullptr, c.gem);
    }
}

TEST_F(PaneEmptyStatesTest, TheFirstSyncsEndEmptiesThePaneByTheTabAndItsCachedThreads)
{
    const std::shared_ptr<Account> google = UserStore::sharedInstance().currentUser()->accountForId("google");
    ASSERT_TRUE(google);
    struct Case {
        const char *name;
        Tab tab;
        bool cached; // a thread of the google inbox is stored
        bool threadShown;
        // The flags the pane is configured with after the event, in order: { true } is one call
        // for the empty inbox, {} is no call at all.
        std::vector<bool> calls;
    };
    // Rows without a cached thread come first, because nothing removes the stored thread between
    // rows.
    const std::vector<Case> cases = {
        { "all inboxes, none cached", Tab::allInboxes(0), false, false, { true } },
        { "one account's inbox, none cached", Tab::inbox(google, 0), false, false, { true } },
        { "drafts", Tab::drafts(0), false, false, {} },
        { "send later", Tab::sendLater(0), false, false, {} },
        { "all lists", Tab::allLists(), false, false, {} },
        { "starred, not counted", Tab::starred(0), false, false, { false } },
        { "all inboxes, one cached", Tab::allInboxes(0), true, false, { false } },
        { "one account's inbox, one cached", Tab::inbox(google, 0), true, false, { false } },
        { "a thread on screen", Tab::allInboxes(0), true, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cached) {
            ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { roadThread("cached", { true }) }));
        }
        // Checks the row's premise: the inbox count must be zero or not, as the row says, before
        // the event is sent.
        ASSERT_EQ(ThreadStore::instance().count(MailBox(MailBox::Kind::inbox), std::nullopt, false) != 0, c.cached);
        StateStore::sharedInstance().setSelectedTab(c.tab);
        if (c.threadShown) {
            const Thread thread = roadThread(QStringLiteral("onscreen"), { true });
            pane->showMessages(loaded(thread), thread);
        }
        // Selecting a tab or showing a thread may configure the pane as well, so the record starts
        // after the set-up.
        road()->inboxZeroCalls.clear();
        emitUserSynced();
        run(50ms);
        EXPECT_EQ(road()->inboxZeroCalls, c.calls);
    }
    // Other events of the user store change nothing.
    pane->configureWithIsInboxZero(false);
    road()->inboxZeroCalls.clear();
    for (UserStoreAction::Case other : { UserStoreAction::Case::addAccount, UserStoreAction::Case::onboardingFetched,
             UserStoreAction::Case::accountReauthorized })
        UserStore::sharedInstance().emit(UserStoreAction(other));
    run(50ms);
    EXPECT_TRUE(road()->inboxZeroCalls.empty());
}

} // namespace
} // namespace orvanta::test
