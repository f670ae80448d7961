/*
 * Checks the store that holds the selected tab, the side bar section and the collapse flags, and
 * that passes actions on to subscribers. Delivery happens inside emit, so the tests look at
 * results right after the call without waiting. Tab and footer selections change the store's own
 * state once the subscribers have run, while the other actions emitted here are only passed on.
 * Several tests expect the starting values, allInboxes, mail and expanded side bars, so they need
 * a store whose state no earlier test has changed.
 */
#include "state/StateStore.h"
#include "state/UserDefaults.h"
#include "support/QtPrinters.h"

#include "Observables/DisposeBag.h"
#include "User/Account.h"
#include "User/List.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

using StateKind = StateStoreAction::Kind;
using Action = StateStoreAction;

// Keeps a key that was never written (nullopt) apart from a stored false, which a plain toBool()
// would merge into one answer.
std::optional<bool> storedDefault(const char *key)
{
    const auto defaults = app::userDefaults();
    const QVariant value = defaults->value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

// The store is the shared instance, so its state doesn't belong to the fixture object; the bag
// does, and each test starts with a new one.
class StateStoreTest : public ::testing::Test {
protected:
    StateStore &store = StateStore::sharedInstance();
    DisposeBag bag;
};

TEST_F(StateStoreTest, SubscribersSeeThePreviousSelectionDuringDelivery)
{
    std::vector<Tab::Kind> tabsSeen;
    std::vector<LSBFooterItem> sectionsSeen;
    // The callback ignores the action and asks the store instead, to record what the store reports
    // while delivery is still going on.
    bag.insert(store.subscribe([&](const Action &) {
        tabsSeen.push_back(store.selectedTab().kind());
        sectionsSeen.push_back(store.selectedLeftSideBarSection());
    }));

    store.emit(Action::TabSelected { Tab::drafts(3) });
    // During the emit the store still answered allInboxes; drafts with its count of 3 shows only
    // after the call returns.
    EXPECT_EQ(tabsSeen, std::vector<Tab::Kind> { Tab::Kind::allInboxes });
    EXPECT_EQ(store.selectedTab().kind(), Tab::Kind::drafts);
    EXPECT_EQ(store.selectedTab().count(), 3);

    store.emit(Action::LsbFooterItemSelected { LSBFooterItem::contacts });
    // The last entry comes from the contacts emission, when the section was still mail.
    EXPECT_EQ(sectionsSeen.back(), LSBFooterItem::mail);
    EXPECT_EQ(store.selectedLeftSideBarSection(), LSBFooterItem::contacts);

    // The same tab again still reaches everyone.
    store.emit(Action::TabSelected { Tab::drafts(4) });
    // Three emissions give three entries: drafts with 3, contacts, then drafts with 4. An
    // unchanged tab kind is not filtered out.
    EXPECT_EQ(tabsSeen.size(), 3u);
    // The whole tab is replaced even when its kind stays the same, so the count moves from 3 to 4.
    EXPECT_EQ(store.selectedTab().count(), 4);
}

TEST_F(StateStoreTest, OtherActionsLeaveTheStateAlone)
{
    std::vector<StateKind> kinds;
    bag.insert(store.subscribe([&](const Action &action) { kinds.push_back(action.kind()); }));

    store.emit(Action::RightSideBarCollapsed { true, false });
    store.emit(Action::LeftSideBarCollapsed { true });
    store.emit(Action::SearchTextChanged { QStringLiteral("invoice") });
    store.emit(Action::plain<StateKind::preferencesToggled>());
    // A method rather than an emitted value, but it reaches subscribers as an ordinary action of
    // the same name.
    store.focusThreadsTable();

    EXPECT_EQ(kinds,
        (std::vector<StateKind> { StateKind::rightSideBarCollapsed, StateKind::leftSideBarCollapsed,
            StateKind::searchTextChanged, StateKind::preferencesToggled, StateKind::focusThreadsTable }));
    // The collapse actions are requests: the screens that carry them out
    // assign the properties.
    EXPECT_FALSE(store.rightSideBarCollapsed());
    EXPECT_FALSE(store.leftSideBarCollapsed());
    // Expects nullopt and not false, since a stored false would mean that the request had written
    // the default.
    EXPECT_EQ(storedDefault("isRightSidebarCollapsed"), std::nullopt);
    EXPECT_EQ(store.selectedTab().kind(), Tab::Kind::allInboxes);
}

TEST_F(StateStoreTest, NothingIsReplayed)
{
    store.emit(Action::LsbFooterItemSelected { LSBFooterItem::apps });
    int delivered = 0;
    bag.insert(store.subscribe([&](const Action &) { ++delivered; }));
    EXPECT_EQ(delivered, 0);
    // A late subscriber misses the earlier action but can still read its result from the store.
    EXPECT_EQ(store.selectedLeftSideBarSection(), LSBFooterItem::apps);
}

TEST_F(StateStoreTest, CollapsedStatesAreWrittenOnEveryAssignmentButNeverRead)
{
    app::userDefaults()->setValue(QStringLiteral("isLeftSidebarCollapsed"), true);
    // A fresh store starts expanded whatever the defaults hold.
    EXPECT_FALSE(store.leftSideBarCollapsed());

    // The property is already false, yet the assignment must overwrite the true planted above. A
    // setter that skipped unchanged values would leave it there.
    store.setLeftSideBarCollapsed(false);
    EXPECT_EQ(storedDefault("isLeftSidebarCollapsed"), false);

    store.setRightSideBarCollapsed(true);
    EXPECT_EQ(storedDefault("isRightSidebarCollapsed"), true);
    EXPECT_TRUE(store.rightSideBarCollapsed());

    // Another writer changes the default; assigning the same value writes it
    // again.
    app::userDefaults()->setValue(QStringLiteral("isRightSidebarCollapsed"), false);
    store.setRightSideBarCollapsed(true);
    EXPECT_EQ(storedDefault("isRightSidebarCollapsed"), true);

    store.setPreferencesShown(true);
    store.setInOnboarding(true);
    EXPECT_TRUE(store.preferencesShown());
    EXPECT_TRUE(store.inOnboarding());
}

TEST_F(StateStoreTest, SelectedAccountOnlyForAnAccountsInbox)
{
    auto account = std::make_shared<Account>(QJsonObject { { QStringLiteral("id"), QStringLiteral("acc-1") } });
    store.emit(Action::TabSelected { Tab::inbox(account, 2) });
    EXPECT_EQ(store.selectedAccount(), account);

    // The first pass replaces the account's inbox, so the account must be dropped rather than
    // remembered. The other tabs have no account to give either.
    for (const Tab &tab : { Tab::allInboxes(0), Tab::list(std::make_shared<List>(), 1), Tab::sent(), Tab::drafts(0) }) {
        store.emit(Action::TabSelected { tab });
        EXPECT_EQ(store.selectedAccount(), nullptr) << static_cast<int>(tab.kind());
    }
}

// The kind follows from the type of the payload, and payload<T>() gives null unless T is the type
// the action holds.
TEST(StateStoreActionTest, KindAndPayloadAgree)
{
    const Action collapsed = Action::RightSideBarCollapsed { true, true };
    EXPECT_EQ(collapsed.kind(), StateKind::rightSideBarCollapsed);
    // Asserted rather than expected, because the next check dereferences the pointer.
    ASSERT_NE(collapsed.payload<Action::RightSideBarCollapsed>(), nullptr);
    EXPECT_TRUE(collapsed.payload<Action::RightSideBarCollapsed>()->animated);
    EXPECT_EQ(collapsed.payload<Action::LeftSideBarCollapsed>(), nullptr);

    // A null first member is accepted: the kind depends on the payload's type, not on what is in
    // it.
    EXPECT_EQ(Action(Action::ContactNoteHeight { nullptr, 42 }).kind(), StateKind::contactNoteHeight);
    EXPECT_EQ(Action(Action::LoadUIFromLoginState { false }).kind(), StateKind::loadUIFromLoginState);
    EXPECT_EQ(Action::plain<StateKind::finishOnboarding>().kind(), StateKind::finishOnboarding);
    EXPECT_EQ(Action::plain<StateKind::searchBegan>().kind(), StateKind::searchBegan);
}

} // namespace
} // namespace orvanta::test
