/*
 * Publishes events on the shared stores and checks what the application delegate does in answer:
 * windows shown, menu entries changed, syncs started, requests sent. The fixture subscribes the
 * delegate to the stores and the state bus before each case, so a test only has to emit and then
 * wait or advance time. Actions on the state bus take effect after a 0.5 s debounce kept per kind,
 * which is why those steps are spaced by explicit runs. The notification case goes the other way:
 * it calls the delegate and watches the bus.
 */
#include "DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "signin/LoginWindowController.h"
#include "signin/WebViewController.h"
#include "state/LSBFooterItem.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Base/Sync/HistorySyncAction.h"
#include "History/HistorySync.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/ThreadStore.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/PreferenceStore.h"

#include "support/Json.h"

#include <QAction>
#include <QJsonArray>

#include <thread>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Kind = StateStoreAction::Kind;

// Builds a thread with a single message whose id is derived from the thread's, so "t1" holds
// "t1-m". The box is what the spam entry's title depends on: "spam" gives "Unmark as Spam",
// "inbox" gives "Mark as Spam".
Thread threadIn(const char *id, const char *box)
{
    return Thread(QJsonObject { { "id", id }, { "account", "google" }, { "box", box }, { "status", "resolved" },
        { "internal", "2026-11-30T10:00:00.000Z" }, { "sort", "2026-11-30T10:00:00.000Z" },
        { "messages", QJsonArray { QJsonObject { { "id", QString(id) + "-m" } } } } });
}

StateStoreAction footer(LSBFooterItem item)
{
    return StateStoreAction(StateStoreAction::LsbFooterItemSelected { item });
}

class SubscriptionsTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        delegate.subscribeUserStore();
        delegate.subscribePreferenceStore();
        delegate.subscribeStateStore();
        delegate.subscribeHistorySync();
        delegate.subscribeTeamStore();
    }
    // A reference to the shared bus, the same one the delegate subscribes to, so what a test emits
    // here reaches it.
    StateStore &bus = StateStore::sharedInstance();
};

TEST_F(SubscriptionsTest, StateBusKindsAreDebouncedEachOnItsOwn)
{
    // Another kind within 0.5 s no longer swallows the request: the login
    // window is loaded and the spam entry follows the selection.
    bus.emit(StateStoreAction(StateStoreAction::LoadUIFromLoginState { false }));
    run(200ms);
    bus.emit(StateStoreAction(StateStoreAction::ThreadSelected { threadIn("t1", "spam"), nullptr }));
    bus.emit(StateStoreAction(StateStoreAction::LeftSideBarCollapsed { true }));
    EXPECT_FALSE(delegate.loginWindowController); // nothing before 0.5 s
    // The login request was made at 0 ms and the other two at 200 ms, so they fall due at 500 and
    // 700 ms. This run ends at 800 ms, past all three.
    run(600ms);
    ASSERT_TRUE(delegate.loginWindowController);
    EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());
    EXPECT_EQ(delegate.markSpamMenuItem->text(), QStringLiteral("Unmark as Spam"));
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Expand Left Sidebar"));

    // Repeats of one kind count once: the apps item followed by mail within
    // 0.5 s never disables the entry.
    bus.emit(footer(LSBFooterItem::apps));
    run(300ms);
    bus.emit(footer(LSBFooterItem::mail));
    // Had apps kept its own deadline, it would have disabled the entry at 500 ms. Mail replaced it
    // at 300 ms and is itself not due until 800 ms, so the entry is still enabled at 600 ms.
    run(300ms); // 0.6 s after apps
    EXPECT_TRUE(delegate.collapseLeftSidebarMenuItem->isEnabled());

    struct Step {
        StateStoreAction action;
        bool enabled;
        QString spamTitle;
    };
    // The rows build on each other: each expects the full state after its action, including what
    // earlier rows left. The selected inbox thread changes the title and leaves the sidebar entry
    // enabled; the last row changes neither.
    const Step steps[] = {
        { footer(LSBFooterItem::contacts), false, "Unmark as Spam" },
        { footer(LSBFooterItem::options), false, "Unmark as Spam" },
        { footer(LSBFooterItem::mail), true, "Unmark as Spam" },
        { StateStoreAction(StateStoreAction::ThreadSelected { threadIn("t2", "inbox"), nullptr }), true,
            "Mark as Spam" },
        { StateStoreAction::plain<Kind::logout>(), true, "Mark as Spam" }, // not the delegate's
    };
    for (const Step &step : steps) {
        bus.emit(step.action);
        // Longer than the debounce, so each action lands before the next. The footer rows are of
        // one kind and would otherwise collapse into the last of them.
        run(600ms);
        EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->isEnabled(), step.enabled);
        EXPECT_EQ(delegate.markSpamMenuItem->text(), step.spamTitle);
    }
}

TEST_F(SubscriptionsTest, LogoutShowsTheLoginWindow)
{
    ASSERT_TRUE(signIn());
    UserStore::sharedInstance().clear(); // signed out, as a logout ends
    // The case empties the store and publishes the event itself, so it tests the delegate's
    // subscription without a logout request.
    UserStore::sharedInstance().emit(UserStoreAction(UserStoreAction::Case::logout));
    ASSERT_TRUE(waitFor([&] { return delegate.loginWindowController != nullptr; }));
    EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());
}

TEST_F(SubscriptionsTest, ReauthenticationAsksForTheFirstInvalidMailbox)
{
    ASSERT_TRUE(signIn());
    Outcome<std::shared_ptr<User>> fetched;
    // The accounts are read from the refreshed user, so the refresh must end before currentUser is
    // asked for.
    fetched.subscribe(UserStore::sharedInstance().refresh());
    ASSERT_TRUE(fetched.waitForEnd());
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    ASSERT_EQ(accounts.size(), 2);
    // Both mailboxes invalid; the action names the second, the first is asked for.
    accounts[0]->setStatus(AccountStatus::invalid);
    accounts[1]->setStatus(AccountStatus::invalid);
    service.expect("POST", "/service/v1/me/accounts/google/reauthorize")
        .reply(200, R"({"url": "https://accounts.example/reauthorize"})");
    UserStore::sharedInstance().emit(UserStoreAction::needReauthentication(accounts[1]));
    EXPECT_TRUE(waitFor([&] {
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String("/service/v1/me/accounts/google/reauthorize"))
                return true;
        }
        return false;
    }));
}

// Five events, three syncs, compared in order with the flag each was called with. The false and
// the first true match the two syncNeeded flags, the display mode adds nothing, and the two
// history events together add one more true.
TEST_F(SubscriptionsTest, PreferenceAndHistoryEventsStartSyncs)
{
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::syncNeeded(false));
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::displayMode({}));
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::syncNeeded(true));
    HistorySync::sharedInstance().emit(HistorySyncAction::needFullSync());
    HistorySync::sharedInstance().emit(HistorySyncAction::teamUpdated());
    EXPECT_TRUE(waitFor([&] { return configuration->syncCalls().size() == 3; }));
    EXPECT_EQ(configuration->syncCalls(), (std::vector<bool> { false, true, true }));
}

TEST_F(SubscriptionsTest, ASalesforceSignInAddressOnTheTeamStoreOpensItsWindow)
{
    // A team change alone opens nothing; the address, published from any thread, does.
    TeamStore::sharedInstance().emit(TeamStoreAction::updated(QStringLiteral("team-1")));
    TeamStore::sharedInstance().emit(TeamStoreAction::new_(QStringLiteral("team-1")));
    // Lets deliveries already queued run, so the null check does not pass merely because nothing
    // had been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.authWindowController, nullptr);

    // The space in "t 1" is there on purpose: the page must be given the fully encoded form, with
    // "t%201".
    const QUrl address(QStringLiteral("http://127.0.0.1:9/salesforce/signin?team=t 1"));
    std::thread publisher(
        [&] { TeamStore::sharedInstance().emit(TeamStoreAction::salesforceAuthentication(address)); });
    // The thread's lambda holds the address by reference, so it has to finish while the address is
    // alive. The wait that follows lets this thread handle the event and open the window.
    publisher.join();
    ASSERT_TRUE(waitFor([&] { return delegate.authWindowController != nullptr; }));
    QWidget *window = delegate.authWindowController->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add your Salesforce account"));
    auto *page = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url(), address.toString(QUrl::FullyEncoded));
    window->close();
}

TEST_F(SubscriptionsTest, ANotificationClickShowsItsStoredThread)
{
    ASSERT_TRUE(signIn());
    // The click carries only a thread id, so the thread itself has to be in the cache to be found.
    ASSERT_TRUE(Cache::sharedInstance().save(threadIn("stored-1", "inbox")));
    std::vector<StateStoreAction> seen;
    Disposable watching = bus.subscribe([&](const StateStoreAction &action) { seen.push_back(action); });

    delegate.userNotificationCenterDidActivate({ { "thread", "stored-1" } });
    // Checked without a wait: both actions must be on the bus by the time the call returns, the
    // switch to mail ahead of the selected thread.
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[0].payload<StateStoreAction::LsbFooterItemSelected>());
    EXPECT_EQ(seen[0].payload<StateStoreAction::LsbFooterItemSelected>()->item, LSBFooterItem::mail);
    ASSERT_TRUE(seen[1].payload<StateStoreAction::NotificationSelected>());
    EXPECT_EQ(seen[1].payload<StateStoreAction::NotificationSelected>()->thread.id, QStringLiteral("stored-1"));
    EXPECT_EQ(ThreadStore::instance().priorityThreadId(), QStringLiteral("stored-1"));

    // An unknown thread, or no thread at all: nothing on the bus.
    delegate.userNotificationCenterDidActivate({ { "thread", "not-stored" } });
    delegate.userNotificationCenterDidActivate({ { "other", "stored-1" } });
    EXPECT_EQ(seen.size(), 2u);
    // Ends the subscription while the vector its callback appends to is still there.
    watching.dispose();
}

} // namespace
} // namespace orvanta::test
