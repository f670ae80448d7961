// The contact sidebar's sections: the section bar's segments in their scroll
// area, the mode of the person's resource list as persons come and go, the
// list loaded once per address and only while the pane is open, the group
// area and the two ways of clearing the card.
#include "ContactCardFixture.h"

#include "contacts/RSBSegmentedControlCollectionViewItem.h"
#include "contacts/SegmentStripView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using SidebarSectionsTest = ContactCardFixture;

const QString kiraFrom = QStringLiteral("Kira Novak <kira.novak@tailspin.invalid>");
const QString mayaFrom = QStringLiteral("Maya Okafor <maya.okafor@northwind.invalid>");

StateStoreAction selected(const QString &id, const QString &from)
{
    return StateStoreAction::ThreadSelected { threadFrom(id, from, { QString::fromLatin1(danaGmail) }), nullptr };
}

RSBSegmentedControlCollectionViewItem *segment(RightSideBarViewController *bar, int index)
{
    return dynamic_cast<RSBSegmentedControlCollectionViewItem *>(bar->segmentedControlCollectionView()->item(index));
}

TEST_F(SidebarSectionsTest, TheSegmentsAreSizedByTheirTitlesInABarThatScrollsWithoutScrollBars)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    EXPECT_EQ(sidebar->segmentedControlItems(),
        (std::vector<RightSideBarViewController::SegmentedControlItem> {
            RightSideBarViewController::SegmentedControlItem::all,
            RightSideBarViewController::SegmentedControlItem::messages,
            RightSideBarViewController::SegmentedControlItem::notes,
            RightSideBarViewController::SegmentedControlItem::tracking,
            RightSideBarViewController::SegmentedControlItem::files }));
    const std::vector<std::pair<QString, int>> expected { { "All", 40 }, { "Messages", 75 }, { "Notes", 54 },
        { "Tracking", 75 }, { "Files", 54 } };
    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    run(250ms);
    SegmentStripView *strip = sidebar->segmentedControlCollectionView();
    ASSERT_EQ(strip->numberOfItems(), 5);
    int x = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RSBSegmentedControlCollectionViewItem *item = segment(sidebar.get(), i);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->label()->text(), expected[std::size_t(i)].first);
        EXPECT_EQ(sidebar->sizeForSegment(i), QSize(expected[std::size_t(i)].second, 30));
        EXPECT_EQ(item->geometry(), QRect(x, 0, expected[std::size_t(i)].second, 30)) << "side by side, unstretched";
        x += expected[std::size_t(i)].second;
    }
    EXPECT_EQ(sidebar->sizeForSegment(5), QSize());
    QScrollArea *bar = sidebar->sectionBarScrollArea();
    EXPECT_EQ(strip->width(), 298);
    EXPECT_EQ(bar->viewport()->width(), 280) << "the whole pane, narrower than the segments";
    EXPECT_FALSE(bar->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(bar->verticalScrollBar()->isVisible());
    EXPECT_EQ(bar->horizontalScrollBar()->maximum(), 18);

    // Scrolled away, a first person again brings the bar to its leading
    // edge with All marked.
    bar->horizontalScrollBar()->setValue(18);
    emitState(StateStoreAction::ThreadsSelected { {} });
    strip->deselectAll();
    emitState(selected("t2", mayaFrom));
    ASSERT_TRUE(settle());
    EXPECT_EQ(bar->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(strip->selectedIndexes(), std::vector<int> { 0 });
}

TEST_F(SidebarSectionsTest, TheFirstPersonMarksAllAndAChosenSectionStaysForTheNext)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    SegmentStripView *strip = sidebar->segmentedControlCollectionView();
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::none);

    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(sidebar->progressIndicator()->isVisibleTo(sidebar->view()));
    EXPECT_EQ(strip->selectedIndexes(), std::vector<int> { 0 });
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    EXPECT_EQ(sidebar->dataSource()->contact().email, kiraEmail);
    ASSERT_TRUE(sidebar->lastContact());
    EXPECT_EQ(sidebar->lastContact()->email, kiraEmail);
    run(250ms);
    EXPECT_TRUE(strip->isVisible());

    // Files, then someone else: the list follows in the files' mode.
    click(segment(sidebar.get(), 4));
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::attachments);
    EXPECT_EQ(strip->selectedIndexes(), std::vector<int> { 4 });
    emitState(selected("t2", mayaFrom));
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->dataSource()->contact().email, mayaEmail);
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::attachments);
    EXPECT_EQ(strip->selectedIndexes(), std::vector<int> { 4 });

    // Each segment sets its mode.
    const std::vector<ResourceDataSourceMode> modes { ResourceDataSourceMode::all, ResourceDataSourceMode::mail,
        ResourceDataSourceMode::notes, ResourceDataSourceMode::tracking, ResourceDataSourceMode::attachments };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        click(segment(sidebar.get(), i));
        EXPECT_EQ(sidebar->lookupMode(), modes[std::size_t(i)]);
        EXPECT_EQ(
            RightSideBarViewController::mode(sidebar->segmentedControlItems()[std::size_t(i)]), modes[std::size_t(i)]);
    }
    EXPECT_EQ(RightSideBarViewController::segmentedControlItem(QStringLiteral("Files")),
        RightSideBarViewController::SegmentedControlItem::files);
    EXPECT_FALSE(RightSideBarViewController::segmentedControlItem(QStringLiteral("files")));
}

TEST_F(SidebarSectionsTest, TheSameAddressAgainAsksForNeitherEnrichmentNorList)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    run(300ms);
    EXPECT_EQ(enrichmentsOf(kiraEmail), 1);
    const qint64 listed = sidebar->count();
    ASSERT_NO_FATAL_FAILURE(storeQuietly(threadFrom("t-new", kiraFrom, { QString::fromLatin1(danaGmail) })));

    // Forced: looked up and shown again, but the same address.
    const std::shared_ptr<Contact> before = sidebar->contact();
    emitState(StateStoreAction::ContactEmailSelected { kiraEmail, true });
    ASSERT_TRUE(settle());
    ASSERT_NE(sidebar->contact(), before);
    // The pane opening shows the card again, too.
    sidebar->setCollapsed(false);
    run(300ms);
    EXPECT_EQ(enrichmentsOf(kiraEmail), 1);
    EXPECT_EQ(sidebar->count(), listed) << "the list is not loaded again";

    // A search ended loads it again, 0.7 s later: what stayed is the list.
    emitState(StateStoreAction::plain<StateStoreAction::Kind::searchEnded>());
    run(600ms);
    EXPECT_EQ(sidebar->count(), listed);
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return sidebar->count() > listed;
    }));
}

TEST_F(SidebarSectionsTest, ACollapsedPaneUpdatesTheCardButLoadsNoListUntilItOpens)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    sidebar->setCollapsed(true);
    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
    EXPECT_TRUE(sidebar->contactGroupsContainer()->isVisibleTo(sidebar->view()));
    EXPECT_FALSE(sidebar->lastContact());
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::none);
    EXPECT_TRUE(sidebar->segmentedControlCollectionView()->selectedIndexes().empty());
    run(300ms);
    EXPECT_EQ(enrichmentsOf(kiraEmail), 0);

    sidebar->setCollapsed(false);
    ASSERT_TRUE(sidebar->lastContact());
    EXPECT_EQ(sidebar->lastContact()->email, kiraEmail);
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    EXPECT_EQ(sidebar->segmentedControlCollectionView()->selectedIndexes(), std::vector<int> { 0 });
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return enrichmentsOf(kiraEmail) == 1;
    }));
}

TEST_F(SidebarSectionsTest, TheGroupAreaShowsOnlyForAContactInAGroup)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    struct Row {
        const char *name;
        QStringList groups;
        int height;
    };
    const std::vector<Row> rows {
        { "in a group", { QStringLiteral("g1") }, 100 },
        { "in none", {}, 0 },
        { "in two", { QStringLiteral("g1"), QStringLiteral("g2") }, 100 },
        { "in none again", {}, 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Someone the service enriches nothing of: no refill brings the
        // stored groups of a demo contact.
        auto contact = person(QStringLiteral("lena.berg@tailspin.invalid"), QStringLiteral("Lena Berg"));
        contact->groups = row.groups;
        sidebar->configure(contact);
        run(50ms);
        EXPECT_EQ(sidebar->contactGroupCollectionViewHeightConstraint()->constant(), row.height);
        EXPECT_EQ(sidebar->contactGroupsContainer()->isVisible(), row.height > 0);
        EXPECT_EQ(sidebar->collectionViewContainer()->isVisible(), row.height > 0);
        if (row.height)
            EXPECT_EQ(sidebar->contactGroupsContainer()->height(), row.height);
    }
}

TEST_F(SidebarSectionsTest, ClearingForNobodyForgetsThePersonAndClearingForALookupOnlyBlanksTheCard)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    run(300ms);
    ASSERT_TRUE(sidebar->shareButton()->isVisible()) << "Kira is private to the user";
    SegmentStripView *strip = sidebar->segmentedControlCollectionView();
    ASSERT_TRUE(strip->isVisible());

    // For a lookup: blank, but the list, the bar and the buttons stay.
    sidebar->configureEmptyWithNoContactSelected(false);
    EXPECT_FALSE(sidebar->contact());
    EXPECT_TRUE(sidebar->nameLabel()->fullText().isEmpty());
    EXPECT_TRUE(sidebar->emailLabel()->fullText().isEmpty());
    EXPECT_FALSE(sidebar->contactGroupsContainer()->isVisible());
    run(300ms);
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(sidebar->newMessageButton()->isVisible());
    EXPECT_TRUE(sidebar->addToGroupButton()->isVisible());
    EXPECT_FALSE(sidebar->shareButton()->isVisible());
    ASSERT_TRUE(sidebar->lastContact());

    // For nobody: all of it goes, and the person last loaded is forgotten.
    sidebar->configureEmptyWithNoContactSelected(true);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::none);
    EXPECT_EQ(sidebar->count(), 0);
    EXPECT_FALSE(sidebar->newMessageButton()->isVisible());
    EXPECT_FALSE(sidebar->addToGroupButton()->isVisible());
    EXPECT_FALSE(sidebar->lastContact());
    EXPECT_TRUE(isFadingOut(strip));
    run(300ms);
    EXPECT_FALSE(strip->isVisible());

    // The same person again gets a list again.
    emitState(selected("t2", kiraFrom));
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    EXPECT_EQ(sidebar->dataSource()->contact().email, kiraEmail);
    run(300ms);
    EXPECT_TRUE(strip->isVisible());
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
}

TEST_F(SidebarSectionsTest, ASegmentWithoutAContactOrOutsideTheBarChangesNoList)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    sidebar->didSelectSegment(4);
    EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::none);

    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    for (int index : { -1, 5, 1000 }) {
        SCOPED_TRACE(index);
        sidebar->didSelectSegment(index);
        EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::all);
    }
}

TEST_F(SidebarSectionsTest, ASegmentLooksChosenEveryTimeItIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    emitState(selected("t1", kiraFrom));
    ASSERT_TRUE(settle());
    run(300ms);
    const auto titleColour = [](RSBSegmentedControlCollectionViewItem *item) {
        return item->label()->palette().color(QPalette::WindowText);
    };
    RSBSegmentedControlCollectionViewItem *all = segment(sidebar.get(), 0);
    RSBSegmentedControlCollectionViewItem *notes = segment(sidebar.get(), 2);
    EXPECT_EQ(titleColour(all), ColorPalette::blue()) << "marked for the first person, as a click marks it";
    EXPECT_TRUE(all->highlightView()->isVisible());
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        click(notes);
        run(250ms);
        EXPECT_EQ(titleColour(notes), ColorPalette::blue());
        EXPECT_TRUE(notes->highlightView()->isVisible());
        EXPECT_EQ(titleColour(all), ColorPalette::gray());
        EXPECT_FALSE(all->highlightView()->isVisible());
        EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::notes);
    }
}

} // namespace
} // namespace orvanta::test
