// The contact sidebar after a demo sign-in: its header's three segments over
// the feed, the profile without a contact, the keyboard's cycling and the
// close button against Ctrl+\; the card and list of a thread's person.
#include "EndToEndFixture.h"

#include "apps/IntegrationViewController.h"
#include "contacts/ContactInfoView.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/RSBSegmentedControlCollectionViewItem.h"
#include "contacts/SegmentStripView.h"
#include "contacts/SocialButtonView.h"
#include "controls/ContactGroupCollectionViewController.h"

#include "Team/TeamStore.h"

#include <QScrollBar>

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
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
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

// After demo sign-in by typing, the profile segment, then threads clicked in
// the thread list: the other party's card over the list of what the user has
// with her, her files, a person with four social links, a sent thread's
// recipient, and nobody once the thread is deselected.
TEST_F(EndToEndTest, AThreadClickedShowsItsPersonsCardOverTheirResources)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    ASSERT_TRUE(demoContactsSynced());
    // The user's team, which the share prompt names.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return TeamStore::sharedInstance().currentTeam().has_value();
    }));
    QWidget *window = delegate.mainWindowController->window();
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    SegmentStripView *sections = sidebar->segmentedControlCollectionView();
    const QString kira = QStringLiteral("kira.novak@tailspin.invalid");
    const QString maya = QStringLiteral("maya.okafor@northwind.invalid");

    // Kira's thread: busy, then her card (her own record's one profile, the
    // enriched biography, her group, the lock of a contact private to the
    // user) with All over her threads, files and notes.
    ASSERT_NO_FATAL_FAILURE(showResourcesOf(main, kira));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->bio.has_value() && sidebar->shareButton()->isVisible();
    }));
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
    EXPECT_EQ(sidebar->emailLabel()->fullText(), kira);
    EXPECT_TRUE(sidebar->avatarImageView()->imageUrl());
    SocialButtonView *links = sidebar->socialButtonView();
    EXPECT_EQ(links->socialURLs().size(), 1u);
    ASSERT_TRUE(links->button(SocialMediaNetwork::linkedIn));
    EXPECT_TRUE(links->button(SocialMediaNetwork::linkedIn)->isVisible());
    EXPECT_FALSE(links->button(SocialMediaNetwork::twitter)->isVisible());
    ContactInfoView *lines = sidebar->contactInfoView();
    EXPECT_EQ(lines->positionLabel()->text(), "Account manager at Tailspin Toys");
    EXPECT_TRUE(lines->bioView()->isVisible());
    EXPECT_EQ(lines->bioLabel()->text(), "Looks after the northern retail accounts; ex-logistics.");
    ContactGroupCollectionViewController *groups = sidebar->collectionViewController();
    QStringList tokens;
    for (int i = 0; i < groups->visibleItemCount(); ++i)
        tokens << groups->token(i)->groupLabel()->fullText();
    EXPECT_EQ(tokens, QStringList { "Customers" });
    EXPECT_EQ(sidebar->shareButton()->hoverTipText(),
        "This contact is private to you. Click to share with Porthaven Studio!");
    EXPECT_TRUE(sections->isVisible());
    EXPECT_EQ(sections->selectedIndexes(), std::vector<int> { 0 });
    EXPECT_EQ(sidebar->sectionBarScrollArea()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    EXPECT_FALSE(sidebar->progressIndicator()->isVisible());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->bottomTableView()->numberOfRows() == int(sidebar->count()) && sidebar->count() > 1;
    }));
    run(400ms);
    saveScreenshot(window, QStringLiteral("contact-sidebar-card"));

    // Files: her threads' files.
    click(sections->item(4));
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::attachments);
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        const std::shared_ptr<ResourceDataSource> list = sidebar->dataSource();
        return list->count() > 0 && sidebar->bottomTableView()->numberOfRows() == int(list->count())
            && (*list)[0].kind() == ResourceDataSourceItem::Case::attachment;
    }));
    run(400ms);
    saveScreenshot(window, QStringLiteral("contact-sidebar-files"));

    // Maya's thread: her enrichment brings four profiles; Files stays.
    const int mayaRow
        = listedThreadRow(main, [&](const Thread &thread) { return extractEmailString(thread.from()) == maya; });
    ASSERT_GE(mayaRow, 0);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, mayaRow));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->email == maya && links->socialURLs().size() == 4;
    }));
    for (SocialMediaNetwork network : { SocialMediaNetwork::facebook, SocialMediaNetwork::twitter,
             SocialMediaNetwork::linkedIn, SocialMediaNetwork::angelList })
        EXPECT_TRUE(links->button(network)->isVisible()) << name(network).toStdString();
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Maya Okafor");
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::attachments);
    EXPECT_EQ(sections->selectedIndexes(), std::vector<int> { 4 });

    // A thread the user sent: its first recipient.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::sent()));
    QStringList own;
    for (const std::shared_ptr<Account> &account : UserStore::sharedInstance().currentUser()->accounts())
        own << account->email();
    const int sentRow = listedThreadRow(main, [&](const Thread &thread) {
        return own.contains(extractEmailString(thread.from())) && !thread.to().isEmpty();
    });
    ASSERT_GE(sentRow, 0);
    const QString recipient = extractEmailString(
        (*main->threadsViewController()->threadsDataSource())[sentRow].threadValue()->to().first());
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, sentRow));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->email == recipient;
    })) << recipient.toStdString();
    EXPECT_FALSE(own.contains(recipient));

    // Ctrl+click on the selected thread deselects it: nobody is shown.
    ThreadsTableView *list = main->threadsViewController()->tableView();
    click(list->viewport(), list->rectOfRow(sentRow).translated(0, -list->verticalScrollBar()->value()).center(),
        Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !sidebar->contact();
    }));
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    run(300ms);
    EXPECT_FALSE(sections->isVisible());
}

} // namespace
} // namespace orvanta::test
