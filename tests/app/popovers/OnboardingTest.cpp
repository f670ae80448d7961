/*
 * Checks onboarding tips first as plain values, then through a fixture that shows them in the one
 * popover TooltipViewController shares. A fixture test shows a tip on a button of a real window,
 * drives it by call, click or key, and then reads the popover, the stored flags and what was
 * recorded. The records come from three sides: PATCH bodies caught by the service double, hotkey
 * actions and state actions. The popover and the stores are shared beyond one test, so tear-down
 * closes, unsubscribes and clears them.
 */
#include "controls/Button.h"
#include "kit/Popover.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "Base/Network/SessionToken.h"
#include "User/Session/UserStore.h"

#include "support/Json.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Kind = OnboardingTip::Kind;

// Casts each number from 0 up to kindCount - 1 to a Kind, so the enumerators must stay contiguous
// from zero and kindCount must equal their number.
std::vector<OnboardingTip> allKinds()
{
    std::vector<OnboardingTip> kinds;
    for (int k = 0; k < OnboardingTip::kindCount; ++k)
        kinds.emplace_back(static_cast<Kind>(k));
    return kinds;
}

TEST(OnboardingTipKinds, KeysAreExactAndButtonsComeWithActions)
{
    // The lookup wants the exact raw value: "Block Tracking" is found with its space and not
    // without it, and an unknown or null string gives nullopt instead of a default kind.
    EXPECT_EQ(OnboardingTip::fromRawValue(QStringLiteral("Block Tracking")), OnboardingTip(Kind::BlockTracking));
    EXPECT_EQ(OnboardingTip::fromRawValue(QStringLiteral("BlockTracking")), std::nullopt);
    EXPECT_EQ(OnboardingTip::fromRawValue(QStringLiteral("sendlater")), std::nullopt);
    EXPECT_EQ(OnboardingTip::fromRawValue(QString()), std::nullopt);
    EXPECT_EQ(OnboardingTip(Kind::ContactNotes).defaultsKey(), QStringLiteral("OnboardingTip-Contact Notes"));
    EXPECT_EQ(OnboardingTip(Kind::Contacts).title(), QStringLiteral("New! Contacts \U0001F4C7 "));
    EXPECT_TRUE(OnboardingTip(Kind::TextFormatting).title().endsWith(QStringLiteral("\u270D\U0001F3FD")));

    int onDemand = 0;
    int withButton = 0;
    for (const OnboardingTip &tip : allKinds()) {
        SCOPED_TRACE(tip.rawValue().toStdString());
        EXPECT_EQ(OnboardingTip::fromRawValue(tip.rawValue()), tip);
        // Title and action must come together: a title alone would be a button with nothing to do,
        // an action alone could not be reached by a button.
        EXPECT_EQ(tip.buttonTitle().has_value(), bool(tip.action()));
        // A bool adds 0 or 1, so the two sums count the kinds for which the answer is yes.
        onDemand += tip.isOnDemand();
        withButton += tip.buttonTitle().has_value();
    }
    // Totals over all kinds, so adding a kind that is on demand or has a button means raising the
    // matching number here.
    EXPECT_EQ(onDemand, 11);
    EXPECT_EQ(withButton, 6);
    EXPECT_EQ(OnboardingTip(Kind::ActivityFeed).preferredEdge(), Popover::Edge::left);
    EXPECT_EQ(OnboardingTip(Kind::OnboardingSend).preferredEdge(), Popover::Edge::bottom);
    EXPECT_EQ(OnboardingTip(Kind::SendLater).preferredEdge(), Popover::Edge::top);
}

// A signed-in user whose onboarding record the real user store sends to the
// service double; a window with two anchors.
class OnboardingTest : public ::testing::Test {
protected:
    // The environment is exported before the configuration is built, and the stores exist before
    // the window is shown. Subscribing comes last, so the vectors start without the actions that
    // the earlier steps emit synchronously.
    void SetUp() override
    {
        service.exportEnvironment();
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(SessionToken::save("session-secret"));
        window.resize(700, 500);
        // Both buttons are children of the window, which deletes them; the fixture's pointers do
        // not own them.
        anchor = new Button(QStringLiteral("Send later"), &window);
        anchor->setGeometry(300, 300, 100, 30);
        other = new Button(QStringLiteral("Share"), &window);
        other->setGeometry(40, 200, 100, 30);
        showActive(&window);
        hotkeys = HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &a) { commands.push_back(a.kind()); });
        states = StateStore::sharedInstance().subscribe(
            [this](const StateStoreAction &a) { stateKinds.push_back(a.kind()); });
    }
    // Closes the tip while the subscriptions still stand, then disposes them, because their
    // callbacks capture this fixture and must not outlive it.
    void TearDown() override
    {
        TooltipViewController::popover().close();
        hotkeys.dispose();
        states.dispose();
        UserStore::sharedInstance().clear();
    }
    // Records every PATCH of the onboarding flags and answers it with what was sent.
    void recordPatches(int count)
    {
        // The count is part of the expectation, so a test states here exactly how many PATCH
        // requests its calls should cause.
        service.expect("PATCH", "/service/v1/me/onboarding").times(count).handle([this](const HttpRequest &request) {
            // Pairs with the lock in sentPatches(), so the test can poll the list while a request
            // is being recorded.
            std::lock_guard lock(mutex);
            patches.push_back(request.json.toObject());
            return HttpReply::json(200, request.json);
        });
    }
    // Returns a copy made under the lock; the caller can index it freely even if another request
    // is appended later.
    std::vector<QJsonObject> sentPatches()
    {
        std::lock_guard lock(mutex);
        return patches;
    }
    // Runs ten frames of 16 ms, 160 ms of virtual time, handling the queued events before each
    // step of the clock.
    void settle()
    {
        for (int frame = 0; frame < 10; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    Popover &popover() { return TooltipViewController::popover(); }
    // The cast is unchecked, so use this only after a show has put a tooltip controller into the
    // popover.
    TooltipViewController *shown() { return static_cast<TooltipViewController *>(popover().contentViewController()); }

    // Declared first and so initialised first: the virtual clock is in place before the window and
    // the other members are constructed.
    VirtualClock &clock = VirtualClock::install();
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    QWidget window;
    Button *anchor = nullptr;
    Button *other = nullptr;
    std::vector<HotkeyStoreAction::Kind> commands;
    std::vector<StateStoreAction::Kind> stateKinds;
    Disposable hotkeys;
    Disposable states;
    std::mutex mutex;
    std::vector<QJsonObject> patches;
};

TEST_F(OnboardingTest, MarkingShownSetsTheLocalFlagAndSendsOnlyTrackedFlags)
{
    // Six markShown calls follow, but only three may reach the service: Contact Notes twice and
    // the activity feed once.
    recordPatches(3);
    // Without a record: the local flag only.
    OnboardingTip(Kind::SendLater).markShown(stores->userStore());
    EXPECT_TRUE(OnboardingTip(Kind::SendLater).isShown());

    // From here on there is a record, with default flags, for the tracked kinds to update and
    // send.
    UserStore::setOnboarding(Onboarding());
    OnboardingTip(Kind::BlockTracking).markShown(stores->userStore()); // never recorded at all
    EXPECT_FALSE(OnboardingTip(Kind::BlockTracking).isShown());
    EXPECT_FALSE(app::userDefaults()->contains(QStringLiteral("OnboardingTip-Block Tracking")));
    OnboardingTip(Kind::OnboardingSend).markShown(stores->userStore()); // has no flag of the record
    EXPECT_TRUE(OnboardingTip(Kind::OnboardingSend).isShown());

    OnboardingTip(Kind::ContactNotes).markShown(stores->userStore());
    EXPECT_TRUE(app::userDefaults()->value(QStringLiteral("OnboardingTip-Contact Notes")).toBool());
    ASSERT_TRUE(UserStore::onboarding());
    // Checked before waiting for the request: the record in the store changes at once, not when
    // the reply comes.
    EXPECT_TRUE(UserStore::onboarding()->composeNoteGem);
    // Waiting for the first request before causing the next ones fixes which body is sent[0].
    ASSERT_TRUE(waitFor([&] { return sentPatches().size() == 1; }));
    OnboardingTip(Kind::ContactNotes).markShown(stores->userStore()); // sent again
    OnboardingTip(Kind::ActivityFeed).markShown(stores->userStore());
    ASSERT_TRUE(waitFor([&] { return sentPatches().size() == 3; }));

    const std::vector<QJsonObject> sent = sentPatches();
    EXPECT_TRUE(sent[0].value("composeNoteGem").toBool());
    EXPECT_FALSE(sent[0].value("sendLaterGem").toBool()); // shown before the record was there
    EXPECT_FALSE(sent[0].value("sendMessage").toBool());
    // A body carries the flags set earlier too: the third has activityFeed from its own call and
    // composeNoteGem from the calls before it.
    EXPECT_TRUE(sent[2].value("activityFeed").toBool());
    EXPECT_TRUE(sent[2].value("composeNoteGem").toBool());
}

TEST_F(OnboardingTest, ShowingIsGatedByTheActiveWindowAnOpenTipAndTheShownFlag)
{
    // An inactive window shows nothing and marks nothing.
    QWidget second;
    // Activating this second window takes the active state from the one that holds the anchor.
    second.resize(200, 200);
    showActive(&second);
    TooltipViewController::show(stores->userStore(), Kind::MessageTemplatePreference, anchor);
    EXPECT_FALSE(popover().isShown());
    EXPECT_FALSE(OnboardingTip(Kind::MessageTemplatePreference).isShown());
    second.hide();
    showActive(&window);

    TooltipViewController::show(stores->userStore(), Kind::AutoBcc, anchor);
    ASSERT_TRUE(popover().isShown());
    EXPECT_EQ(shown()->titleTextField()->text(), QStringLiteral("Auto-BCC!"));
    EXPECT_TRUE(OnboardingTip(Kind::AutoBcc).isShown());
    // isVisibleTo() asks about the button relative to the tip's view, so the answer does not
    // depend on whether the popover itself is on screen.
    EXPECT_FALSE(shown()->button()->isVisibleTo(shown()->view()));
    // Not on demand: never over an open tip.
    TooltipViewController::show(stores->userStore(), Kind::ViewTracks, other);
    EXPECT_EQ(shown()->tooltip(), OnboardingTip(Kind::AutoBcc));
    // A refused tip must stay unmarked, or it would count as shown without the user ever having
    // seen it.
    EXPECT_FALSE(OnboardingTip(Kind::ViewTracks).isShown());
    // On demand: replaces it and moves to the new anchor.
    TooltipViewController::show(stores->userStore(), Kind::SendLater, other);
    EXPECT_EQ(shown()->tooltip(), OnboardingTip(Kind::SendLater));
    // The other button's top is at 200 and QRect::bottom() is the last row inside, so the tip may
    // reach down to 200 at most, which puts it above the button.
    EXPECT_TRUE(popover().frame()->geometry().bottom() < other->geometry().top() + 1);
    saveScreenshot(&window, QStringLiteral("onboarding-tooltip"));
    popover().close();

    // A second show of a kind shown before does nothing, even in a later run.
    TooltipViewController::show(stores->userStore(), Kind::AutoBcc, anchor);
    EXPECT_FALSE(popover().isShown());
    TooltipViewController::show(stores->userStore(), Kind::BlockTracking, anchor); // shown each time
    EXPECT_TRUE(popover().isShown());
    popover().close();
    TooltipViewController::show(stores->userStore(), Kind::BlockTracking, anchor);
    EXPECT_TRUE(popover().isShown());
    // This kind is not recorded even after two showings, which is why the shown flag did not stop
    // the second one.
    EXPECT_FALSE(OnboardingTip(Kind::BlockTracking).isShown());
}

TEST_F(OnboardingTest, ButtonsEmitTheirCommandAndCloseTheTipAsTheKindSays)
{
    // One button press: the commands it should emit, in order, and whether the tip is still open
    // afterwards.
    struct Case {
        Kind kind;
        std::vector<HotkeyStoreAction::Kind> commands;
        bool staysOpen;
    };
    const Case cases[] = {
        { Kind::SendLater, { HotkeyStoreAction::Kind::sendLater }, false },
        { Kind::FollowUpReminder, { HotkeyStoreAction::Kind::followUpReminder }, false },
        { Kind::MessageTemplate, { HotkeyStoreAction::Kind::openTemplates }, true },
        { Kind::ActivityFeed, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(OnboardingTip(c.kind).rawValue().toStdString());
        // Each case compares the whole vector, so commands left from the case before must go
        // first.
        commands.clear();
        TooltipViewController::show(stores->userStore(), c.kind, anchor);
        ASSERT_TRUE(popover().isShown());
        // Lets the tip finish appearing and laying out before its button is measured and clicked.
        settle();
        ASSERT_TRUE(shown()->button()->isVisibleTo(shown()->view()));
        EXPECT_EQ(shown()->button()->height(), 40);
        click(shown()->button());
        EXPECT_TRUE(waitFor([&] { return commands.size() == c.commands.size(); }));
        // For the activity feed no command is expected and the wait above succeeds at once; these
        // frames give an unwanted command, or a late close, time to show.
        settle();
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(popover().isShown(), c.staysOpen);
        // The templates tip stays open after its press, so it is closed here to let the next case
        // start without an open tip.
        popover().close();
    }
    // A kind without a button: pressing does nothing.
    TooltipViewController::show(stores->userStore(), Kind::ShareLink, anchor);
    // Called directly, since this tip shows no button that could be clicked.
    shown()->buttonPressed();
    EXPECT_TRUE(popover().isShown());
}

TEST_F(OnboardingTest, ClosingTheActivityFeedTipFinishesOnboardingOnce)
{
    TooltipViewController::show(stores->userStore(), Kind::ShareLink, anchor);
    click(&window, QPoint(10, 10)); // transient: an outside click closes it
    EXPECT_FALSE(popover().isShown());
    // Closing an ordinary tip emits no state action at all; finishing onboarding belongs to the
    // activity feed tip.
    EXPECT_TRUE(stateKinds.empty());

    TooltipViewController::show(stores->userStore(), Kind::ActivityFeed, anchor);
    ASSERT_TRUE(popover().isShown());
    pressKey(&window, Key::escape);
    EXPECT_FALSE(popover().isShown());
    popover().close(); // already closed: nothing more
    // Counts this one kind only, so other state actions emitted meanwhile do not disturb the
    // check.
    const auto finished = std::count(stateKinds.begin(), stateKinds.end(), StateStoreAction::Kind::finishOnboarding);
    EXPECT_EQ(finished, 1);

    // The semitransient send tip stays open over a click in another window.
    TooltipViewController::show(stores->userStore(), Kind::OnboardingSend, anchor);
    EXPECT_EQ(popover().behavior(), Popover::Behavior::semitransient);
}

} // namespace
} // namespace orvanta::test
