/*
 * Drives the activity pop-up by emitting store actions and sidebar selections on the shared
 * stores, then reads its count, label, visibility and place. The fixture signs in, shows the main
 * window and waits for the first sync, so a case starts with the demo's activities already
 * counted; opening the feed brings that to 0. Emitted actions are given a short run of the event
 * loop before the result is read. The last case needs no main window: it places a controller on a
 * plain widget and checks the offsets it returns.
 */
#include "MainWindowFixture.h"

#include "mainwindow/ActivityNotificationViewController.h"

#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"

#include "support/widgets/Screenshot.h"

#include <QLabel>

namespace orvanta::test {
namespace {

// The activities sent are empty and alike, so whether the pop-up counts one can depend only on the
// kind of action. Three created in a row count as three, with no merging of equal ones.
void emitActivity(ActivityStoreAction::Case kind)
{
    ActivityStore &store = ActivityStore::sharedInstance();
    switch (kind) {
    case ActivityStoreAction::Case::created:
        store.emit(ActivityStoreAction::created(Activity()));
        break;
    case ActivityStoreAction::Case::updated:
        store.emit(ActivityStoreAction::updated(Activity()));
        break;
    case ActivityStoreAction::Case::deleted:
        store.emit(ActivityStoreAction::deleted(Activity()));
        break;
    case ActivityStoreAction::Case::completed:
        store.emit(ActivityStoreAction::completed(ActivityAction::firstBatch));
        break;
    case ActivityStoreAction::Case::cleared:
        store.emit(ActivityStoreAction::cleared());
        break;
    }
}

void selectSidebarSection(RSBSection section)
{
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::RightSideBarSectionSelected { section }));
}

class ActivityNotificationTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(signIn());
        showMainWindow(1200, 760);
        popup = main->activityNotificationViewController();
        ASSERT_TRUE(popup);
        // The store, made with the window, syncs the demo's activity at once.
        {
            // The records are shared state behind a mutex. The inner block ends the lock before
            // the wait below, so it is not held while the sync runs.
            std::lock_guard lock(state->mutex);
            demoActivities = int(state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->activities.size());
        }
        // Both conditions are needed: the count alone could match while the sync is still under
        // way, and its remaining work would then fall into the test body.
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            return ActivityStore::sharedInstance().count() == demoActivities
                && !ActivitySync::sharedInstance()->isSyncing();
        }));
        run(50ms);
    }
    // The pop-up's distances from the window's bottom and right edges.
    QPoint marginsInWindow() const
    {
        const QWidget *view = popup->view();
        const QRect frame(view->mapTo(host.get(), QPoint(0, 0)), view->size());
        // QRect::right() and bottom() give the last pixel inside, not the edge, hence the extra 1.
        // In a host 1200 wide, a view 40 wide at x 1140 has right() 1179 and a margin of 1200 -
        // 1179 - 1 = 20. The right margin is returned as x, the bottom one as y.
        return QPoint(host->width() - frame.right() - 1, host->height() - frame.bottom() - 1);
    }

    ActivityNotificationViewController *popup = nullptr;
    int demoActivities = 0;
};

TEST_F(ActivityNotificationTest, NewActivitiesAreCountedUntilTheActivityFeedIsOpened)
{
    // In the main window itself, counting what the first sync stored.
    EXPECT_EQ(popup->view()->parentWidget(), host.get());
    // Without demo activities the next check would hold as 0 == 0 and show nothing.
    EXPECT_GT(demoActivities, 0);
    EXPECT_EQ(popup->count(), demoActivities);
    EXPECT_TRUE(popup->view()->isVisible());
    // Hidden once the feed has been opened.
    selectSidebarSection(RSBSection::activityFeed);
    run(50ms);
    EXPECT_TRUE(popup->view()->isHidden());

    for (int i = 0; i < 3; ++i)
        emitActivity(ActivityStoreAction::Case::created);
    run(50ms);
    // Three, not the demo's number plus three: opening the feed had reset the count.
    EXPECT_EQ(popup->count(), 3);
    EXPECT_TRUE(popup->view()->isVisible());
    EXPECT_EQ(popup->textField()->text(), QStringLiteral("3"));
    saveScreenshot(host.get(), QStringLiteral("activity-popup-window"));

    // Only created counts.
    for (const auto kind : { ActivityStoreAction::Case::updated, ActivityStoreAction::Case::deleted,
             ActivityStoreAction::Case::completed, ActivityStoreAction::Case::cleared })
        emitActivity(kind);
    run(50ms);
    EXPECT_EQ(popup->count(), 3);

    // The contact profile and Salesforce sections leave it; the feed clears it,
    // also again at 0, where it stays hidden with the label rewritten.
    selectSidebarSection(RSBSection::contactProfile);
    selectSidebarSection(RSBSection::salesforce);
    run(50ms);
    EXPECT_EQ(popup->count(), 3);
    EXPECT_TRUE(popup->view()->isVisible());
    for (int i = 0; i < 2; ++i) {
        selectSidebarSection(RSBSection::activityFeed);
        run(50ms);
        EXPECT_EQ(popup->count(), 0);
        EXPECT_TRUE(popup->view()->isHidden());
        EXPECT_EQ(popup->textField()->text(), QStringLiteral("0"));
    }
}

TEST_F(ActivityNotificationTest, ItKeepsItsPlaceInTheBottomRightCornerThroughResizes)
{
    selectSidebarSection(RSBSection::activityFeed);
    emitActivity(ActivityStoreAction::Case::created);
    run(50ms);
    const QSize size = popup->view()->size();
    // Half the view's own size on each side, measured once before the resizes, so the pop-up must
    // keep both its size and its margins.
    const QPoint expected(size.width() / 2, size.height() / 2);
    EXPECT_EQ(marginsInWindow(), expected);
    for (const QSize window : { QSize(900, 600), QSize(1500, 900), QSize(700, 500) }) {
        host->resize(window);
        run(50ms);
        EXPECT_EQ(marginsInWindow(), expected) << window.width() << "x" << window.height();
    }
}

TEST(ActivityNotificationOffsets, ShowOnViewReturnsHalfTheViewsSizeAsTakenThen)
{
    TestCoreConfiguration::configure();
    ScreenStores stores;
    stores.make();
    // Declared before the controller, so it is destroyed after it.
    QWidget host;
    host.resize(400, 300);
    ActivityNotificationViewController controller(stores->activityStore());
    // The size has to be set before showOnView, which works out the offsets from it: 30 / 2 = 15
    // at the bottom and 40 / 2 = 20 at the right.
    controller.view()->resize(40, 30);
    const ActivityNotificationViewController::Offsets offsets = controller.showOnView(&host);
    EXPECT_EQ(offsets.bottom, 15);
    EXPECT_EQ(offsets.right, 20);
    // The top left corner comes to x 340 and y 255.
    EXPECT_EQ(controller.view()->geometry(), QRect(400 - 20 - 40, 300 - 15 - 30, 40, 30));
}

} // namespace
} // namespace orvanta::test
