/*
 * Checks the onboarding pop-over over a shown main window on virtual time: when it opens, how it
 * fades in, and what skip, continue and dismissal leave behind. Opening it raises an overlay in
 * the main view, sets the store's onboarding flag and sends an action on the bus, so the cases
 * look at all three. Actions collect in one list, which a case clears just before the step it
 * studies, so that indexes count from there. Skip is followed through to the record held by the
 * service. The last case needs no window and checks where the draft link's address comes from.
 */
#include "MainWindowFixture.h"

#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "kit/Key.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "signin/OnboardingViewController.h"
#include "state/AppGlobals.h"
#include "state/MainWindowContent.h"

#include "Drafts/Draft.h"
#include "SupportingFiles/Onboarding.h"

#include "support/widgets/Screenshot.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

namespace orvanta::test {
namespace {

// Adds to the base window a provider of the window the pop-over opens over, a recorder of bus
// actions, and a look at the record the service holds, as opposed to the one in the library.
class OnboardingPopoverTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(signIn());
        showMainWindow(1400, 1000);
        // The provider reads the member when it is called, so a case changes the window on offer
        // by assigning mainWindow, without installing the provider again.
        OnboardingViewController::setMainWindowProvider([this] { return mainWindow; });
        mainWindow = host.get();
        // The store is shared by the whole process, so a flag left set by an earlier case is put
        // back before this one starts.
        StateStore::sharedInstance().setInOnboarding(false);
        watching = StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            using Kind = StateStoreAction::Kind;
            // Other kinds pass unrecorded, which lets the cases compare exact counts while
            // unrelated actions travel the same bus.
            if (action.kind() == Kind::toggleOverlay || action.kind() == Kind::finishOnboarding
                || action.kind() == Kind::onboardingNewDraft)
                seen.push_back(action);
        });
    }
    void TearDown() override
    {
        // The subscription and the provider both capture this fixture but are held outside it.
        // They go before the base takes the window down, as a later call would reach into a
        // destroyed object.
        watching.dispose();
        OnboardingViewController::setMainWindowProvider({});
        MainWindowTest::TearDown();
    }
    // The pop-over's content when one is shown in the main window.
    OnboardingViewController *shown() const
    {
        // Null stands for three cases alike: no pop-over made yet, one made but not shown, and one
        // whose content is of another class.
        PopoverWindowController *popover = OnboardingViewController::popover();
        if (!popover || !popover->isShown())
            return nullptr;
        return dynamic_cast<OnboardingViewController *>(popover->contentViewController());
    }
    // An overlay view that still exists but has no parent counts as down.
    bool overlayUp() const { return main->overlayView() && main->overlayView()->parentWidget(); }
    std::optional<Onboarding> serviceOnboarding()
    {
        // The service double works on this same state, so the lock covers both the search and the
        // making of the returned value, which the caller can then read without it.
        std::lock_guard lock(state->mutex);
        for (const auto &[id, user] : state->users) {
            if (user.user.value("email").toString() == localservice::DemoSeed::demoEmail())
                return Onboarding(user.onboarding);
        }
        // No such user is told apart from a user whose first message is still to send, which gives
        // a record with sendMessage false.
        return std::nullopt;
    }

    QWidget *mainWindow = nullptr;
    Disposable watching;
    std::vector<StateStoreAction> seen;
};

TEST_F(OnboardingPopoverTest, ItOpensOnlyWhenDueAndOverAMainWindow)
{
    struct DueRow {
        const char *name;
        std::optional<bool> sendMessage; // none: no record
        bool withWindow;
        bool opens;
    };
    for (const DueRow &row : {
             DueRow { "first message sent", true, true, false },
             DueRow { "no main window", false, false, false },
             DueRow { "first message still to send", false, true, true },
             DueRow { "no record", std::nullopt, true, true },
         }) {
        SCOPED_TRACE(row.name);
        if (row.sendMessage) {
            Onboarding onboarding;
            onboarding.sendMessage = *row.sendMessage;
            UserStore::setOnboarding(onboarding);
        } else {
            // A missing record counts as due, just like a record with sendMessage false; the last
            // row depends on it.
            UserStore::setOnboarding(std::nullopt);
        }
        // The host stays on screen in either case; what changes is the provider's answer.
        mainWindow = row.withWindow ? host.get() : nullptr;
        seen.clear();
        StateStore::sharedInstance().setInOnboarding(false);
        OnboardingViewController::show();
        run(100ms);
        EXPECT_EQ(shown() != nullptr, row.opens);
        EXPECT_EQ(StateStore::sharedInstance().inOnboarding(), row.opens);
        EXPECT_EQ(overlayUp(), row.opens);
        EXPECT_EQ(seen.size(), row.opens ? 1u : 0u);
        if (row.opens) {
            ASSERT_TRUE(seen[0].payload<StateStoreAction::ToggleOverlay>());
            EXPECT_TRUE(seen[0].payload<StateStoreAction::ToggleOverlay>()->shown);
            // Done with it for the next row.
            run(2000ms);
            // The two runs make 7 and 125 frames of 16 ms, so 2112 ms have passed and the 2 s fade
            // is over before skip is called. Without the skip the next row would start with a
            // pop-over already up.
            shown()->skipButtonClicked();
            run(1000ms);
            EXPECT_FALSE(overlayUp());
        }
    }
}

TEST_F(OnboardingPopoverTest, ItIsCentredFadesInAndPlacesTheVideoAtTheEnd)
{
    UserStore::setOnboarding(std::nullopt);
    OnboardingViewController::show();
    // No turn of the loop lies between show and this look: the pop-over counts as shown at once,
    // with its fade still ahead.
    OnboardingViewController *onboarding = shown();
    ASSERT_TRUE(onboarding);
    const QRect frame = OnboardingViewController::popover()->frame();
    EXPECT_EQ(frame.size(), QSize(600, 800));
    // The frame is in the host's coordinates. In a window of 1400 by 1000 it starts at (400, 100),
    // and both centres come to (699, 499) in whole pixels.
    EXPECT_EQ(frame.center(), host->rect().center());

    // Halfway through the fade the content is part-transparent and the video
    // not yet placed; at 2 s it is opaque with the video in its container.
    run(1000ms);
    const double halfway = kit::alpha(onboarding->view());
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    ASSERT_TRUE(onboarding->webView());
    // The web view exists from early on but is kept out of its container until the fade ends, so a
    // test for its existence alone would not show where it is.
    EXPECT_NE(onboarding->webView()->parentWidget(), onboarding->onboardingWebView());
    run(1100ms);
    EXPECT_DOUBLE_EQ(kit::alpha(onboarding->view()), 1.0);
    ASSERT_TRUE(onboarding->webView());
    EXPECT_EQ(onboarding->webView()->parentWidget(), onboarding->onboardingWebView());
    EXPECT_EQ(onboarding->webView()->page()->requestedUrl(), QUrl(app::introVideoURL()));
    EXPECT_EQ(onboarding->webView()->size(), onboarding->onboardingWebView()->size());
    saveScreenshot(host.get(), QStringLiteral("onboarding-popover-window"));

    // Escape and clicks outside leave it up; the Close command is to close
    // the main window.
    pressKey(OnboardingViewController::popover()->window(), Key::escape);
    // The frame starts at (400, 100), so this point of the host lies well outside it.
    click(host.get(), QPoint(20, 20));
    run(500ms);
    EXPECT_EQ(shown(), onboarding);
    auto *content = dynamic_cast<MainWindowContent *>(onboarding);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->closeCommandClosesMainWindow());

    // A smaller main window keeps it inside.
    OnboardingViewController::popover()->close();
    run(500ms);
    host->resize(700, 560);
    // The window is now wide enough for 600 but too low for 800, so the full size cannot fit and
    // the frame has to shrink.
    run(100ms);
    OnboardingViewController::show();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(host->rect().contains(OnboardingViewController::popover()->frame()));
    // Showing again after a close makes new content; a controller kept from the earlier showing is
    // not the one on screen.
    EXPECT_NE(shown(), onboarding);
    // and a resize centres it again, at its full size where there is room.
    host->resize(1300, 950);
    run(50ms);
    EXPECT_EQ(OnboardingViewController::popover()->frame().size(), QSize(600, 800));
    EXPECT_EQ(OnboardingViewController::popover()->frame().center(), host->rect().center());
}

TEST_F(OnboardingPopoverTest, SkipRemovesTheOverlayThenFinishesAndMarksTheStepDone)
{
    Onboarding onboarding;
    UserStore::setOnboarding(onboarding);
    OnboardingViewController::show();
    run(2100ms);
    OnboardingViewController *controller = shown();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->webView());
    // Drops the action sent on opening, so that the first two entries are those of the skip, in
    // the order they were sent.
    seen.clear();
    click(controller->skipButton());
    run(1000ms);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[0].payload<StateStoreAction::ToggleOverlay>());
    EXPECT_FALSE(seen[0].payload<StateStoreAction::ToggleOverlay>()->shown);
    EXPECT_EQ(seen[1].kind(), StateStoreAction::Kind::finishOnboarding);
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    // The video stopped and its view went.
    EXPECT_FALSE(controller->webView());
    // The library's save reaches the service on its own time, so the stored record is polled
    // instead of read once.
    EXPECT_TRUE(waitFor([&] {
        const std::optional<Onboarding> stored = serviceOnboarding();
        return stored && stored->sendMessage;
    }));
}

TEST_F(OnboardingPopoverTest, ContinueHandsOnTheFirstDraftAndLeavesTheOverlay)
{
    UserStore::setOnboarding(Onboarding());
    OnboardingViewController::show();
    run(2100ms);
    OnboardingViewController *controller = shown();
    ASSERT_TRUE(controller);
    seen.clear();
    click(controller->continueButton());
    run(1000ms);
    // A count of one also shows that neither the removal of the overlay nor the end of onboarding
    // was sent.
    ASSERT_EQ(seen.size(), 1u);
    const auto *handed = seen[0].payload<StateStoreAction::OnboardingNewDraft>();
    ASSERT_TRUE(handed);
    ASSERT_TRUE(handed->draft);
    ASSERT_EQ(handed->draft->to.size(), 1);
    // The link gives a display name along with the address, so the entry is searched for the
    // address rather than compared whole.
    EXPECT_TRUE(handed->draft->to[0].contains(QStringLiteral("onboarding@orvanta.invalid")));
    EXPECT_EQ(handed->draft->subject, QStringLiteral("\u26A1\uFE0F Send your first message with tracking!"));
    EXPECT_EQ(handed->draft->body,
        QStringLiteral("Hello! \U0001F44B\U0001F3FC<br><br>Orvanta automatically tracks your messages to notify you "
                       "when they\u2019ve been read.<br><br><strong>Try clicking send to see how it works!</strong>"));
    // The compose window removes the overlay as it closes.
    EXPECT_TRUE(overlayUp());
    EXPECT_TRUE(StateStore::sharedInstance().inOnboarding());
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    EXPECT_FALSE(controller->webView());
    // Nothing marks the step done yet.
    run(500ms);
    // The list covers the whole case, and the extra 500 ms give a late save the time to show up in
    // it.
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.method == "PATCH" && request.path == QStringLiteral("/service/v1/me/onboarding"));
}

TEST_F(OnboardingPopoverTest, ADismissalClosesItAtOnceAndStopsTheVideo)
{
    UserStore::setOnboarding(std::nullopt);
    OnboardingViewController::show();
    run(2100ms);
    OnboardingViewController *controller = shown();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->webView());
    seen.clear();
    OnboardingViewController::dismiss();
    // The loop is not run after the dismissal, so these checks hold only if closing and stopping
    // happen inside the call.
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    EXPECT_FALSE(controller->webView());
    // The bus hears nothing of it: the overlay is the caller's.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(overlayUp());
}

TEST(OnboardingDraftLink, TheAddressComesFromTheEnvironmentThenTheSetting)
{
    TestCoreConfiguration::configure();
    // Environment and settings outlast a case, so both sources are emptied to reach the built-in
    // address first.
    qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
    QSettings().remove(QStringLiteral("Network/onboardingAddress"));
    const QString tail = QStringLiteral("?subject=\u26A1\uFE0F Send your first message with tracking!&body=Hello!");
    EXPECT_TRUE(OnboardingViewController::onboardingDraftLink().startsWith(
        QStringLiteral("mailto:Orvanta Onboarding <onboarding@orvanta.invalid>") + tail));
    QSettings().setValue(QStringLiteral("Network/onboardingAddress"), QStringLiteral("hello@setting.invalid"));
    EXPECT_TRUE(OnboardingViewController::onboardingDraftLink().startsWith(
        QStringLiteral("mailto:Orvanta Onboarding <hello@setting.invalid>")));
    // The setting is still in place here, which is what proves that the environment comes before
    // it.
    qputenv("ORVANTA_ONBOARDING_ADDRESS", "first@env.invalid");
    EXPECT_TRUE(OnboardingViewController::onboardingDraftLink().startsWith(
        QStringLiteral("mailto:Orvanta Onboarding <first@env.invalid>")));
    // Clears both again, as another case in this process expects the built-in address in its
    // draft.
    qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
    QSettings().remove(QStringLiteral("Network/onboardingAddress"));
}

} // namespace
} // namespace orvanta::test
