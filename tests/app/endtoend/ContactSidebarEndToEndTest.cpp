// The contact sidebar's frame after a demo sign-in: its header's three
// segments over the feed, the profile without a contact, the keyboard's
// cycling and the close button against Ctrl+\.
#include "EndToEndFixture.h"

#include "apps/IntegrationViewController.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/SegmentStripView.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EndToEndTest, TheContactSidebarsHeaderSwitchesItsPanelsAndClosesThePane)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    SplitView *split = main->splitView();
    const std::vector<RSBSection> three { RSBSection::activityFeed, RSBSection::contactProfile,
        RSBSection::salesforce };

    // A fresh home opens on the feed; the demo team's Salesforce link gives
    // the third segment once the integrations have come.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const ActivityFeedViewController *feed = sidebar->activityFeedViewController();
        return header->items() == three && feed && feed->currentDataSource() && !feed->currentDataSource()->isLoading();
    }));
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    ASSERT_TRUE(sidebar->activityFeedViewController()->view()->isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(header->collectionView()->item(i)->isVisible()) << i;
    run(300ms);
    saveScreenshot(window, QStringLiteral("contact-sidebar-activity-feed"));

    // The profile segment: the feed fades and goes, nobody is on the card.
    click(header->collectionView()->item(1));
    run(400ms);
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
    EXPECT_FALSE(sidebar->activityFeedViewController());
    EXPECT_TRUE(sidebar->nameLabel()->isVisible());
    EXPECT_EQ(sidebar->nameLabel()->text(), "No contact selected");
    saveScreenshot(window, QStringLiteral("contact-sidebar-empty-profile"));

    // Alt+\ twice: to the Salesforce panel, then round to the feed.
    const auto typed = [&](std::initializer_list<KeyModifier> modifiers) {
        QWidget *focus = window->focusWidget() ? window->focusWidget() : split;
        pressKey(focus, Key::backSlash, modifiers);
        run(400ms);
    };
    typed({ KeyModifier::alt });
    EXPECT_EQ(header->selectedSection(), RSBSection::salesforce);
    ASSERT_TRUE(sidebar->integrationViewController());
    EXPECT_TRUE(sidebar->integrationViewController()->view()->isVisible());
    typed({ KeyModifier::alt });
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    ASSERT_TRUE(sidebar->activityFeedViewController());
    EXPECT_TRUE(sidebar->activityFeedViewController()->view()->isVisible());
    EXPECT_FALSE(sidebar->integrationViewController());

    // Close hides the pane; Ctrl+\ shows it again, still on the feed.
    click(header->closeButton());
    run(400ms);
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(sidebar->collapsed());
    typed({ KeyModifier::command });
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(header->view()->isVisible());
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const ActivityFeedViewController *feed = sidebar->activityFeedViewController();
        return feed && feed->currentDataSource() && !feed->currentDataSource()->isLoading();
    }));
}

} // namespace
} // namespace orvanta::test
