// The preferences container: which item each category expands, when the
// panes' views are made, the appear calls, the sizes it gives and its
// dividers.
#include "PreferencesFixture.h"

#include "mainwindow/BaseViewController.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesComposingViewController.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesNotificationsViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "templates/PreferencesTemplatesViewController.h"

#include "User/Team.h"

#include <QJsonObject>

#include <QSplitterHandle>
#include <QTest>

namespace orvanta::test {
namespace {

// The Team pane as the nib makes it, with its appear calls written down.
class RecordingTeamPane : public PreferencesTeamViewController {
public:
    using PreferencesTeamViewController::PreferencesTeamViewController;
    // Static because the factory makes the pane and the test holds no pointer of this type. All
    // instances and tests share the list, so SetUp empties it.
    static inline QStringList calls;
    // These overrides only write down the call and do not pass it to the base class, so the Team
    // pane's own appear work does not run in these tests.
    void viewWillAppear() override { calls << QStringLiteral("willAppear"); }
    void viewDidAppear() override { calls << QStringLiteral("didAppear"); }
    void viewWillDisappear() override { calls << QStringLiteral("willDisappear"); }
    void viewDidDisappear() override { calls << QStringLiteral("didDisappear"); }
};

// A plain function for each class, so that a table row can hold its address. Derived classes match
// too, which is how RecordingTeamPane passes as the Team pane; null gives false.
template<class T> bool paneIs(ViewController *controller)
{
    return dynamic_cast<T *>(controller) != nullptr;
}

// Runs the container with the recording Team pane in place of the usual one. A test calls
// makeContainer itself, since several check the state between loading and appearing.
class PreferencesContainerTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        RecordingTeamPane::calls.clear();
        // Registered before any test makes a container, so the Team pane it gets is the recording
        // one. The stores are looked up when the pane is made, not here.
        ControllerFactory::registerNib(QStringLiteral("PreferencesTeamViewController"),
            [this] { return new RecordingTeamPane(stores->userStore(), stores->teamStore()); });
    }

    // One flag for each split item, with the item as index and the menu at 0. The container must
    // have been made.
    std::vector<bool> collapsedItems()
    {
        std::vector<bool> collapsed;
        for (int item = 0; item < PreferencesViewController::itemCount; ++item)
            collapsed.push_back(container->splitView()->isPaneCollapsed(item));
        return collapsed;
    }
};

TEST_F(PreferencesContainerTest, EachCategoryExpandsItsOwnItemAndPane)
{
    // The item does not follow from a category's place in this list: Templates comes before
    // Advanced here but has item 6 to its 5.
    const struct {
        PreferenceCategory category;
        int item;
        bool (*paneClass)(ViewController *);
    } cases[] = {
        { PreferenceCategory::General, 1, &paneIs<PreferencesGeneralViewController> },
        { PreferenceCategory::Accounts, 2, &paneIs<PreferencesAccountsViewController> },
        { PreferenceCategory::Notifications, 3, &paneIs<PreferencesNotificationsViewController> },
        { PreferenceCategory::Composing, 4, &paneIs<PreferencesComposingViewController> },
        { PreferenceCategory::Templates, 6, &paneIs<PreferencesTemplatesViewController> },
        { PreferenceCategory::Advanced, 5, &paneIs<PreferencesAdvancedViewController> },
        { PreferenceCategory::Team, 7, &paneIs<PreferencesTeamViewController> },
        { PreferenceCategory::Integrations, 8, &paneIs<PreferencesIntegrationsViewController> },
    };
    makeContainer();
    appear(900);
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.category).toStdString());
        container->categoryWasSelected(c.category);
        run(16ms);
        EXPECT_EQ(container->expandedItem(), c.item);
        std::vector<bool> expected(PreferencesViewController::itemCount, true);
        // The menu's item stays open whichever pane is chosen.
        expected[0] = false;
        expected[size_t(c.item)] = false;
        // Comparing all the flags also shows that the pane of the row before has been collapsed
        // again.
        EXPECT_EQ(collapsedItems(), expected);
        ViewController *pane = container->controllerAt(c.item);
        EXPECT_TRUE(c.paneClass(pane));
        ASSERT_TRUE(pane->isViewLoaded());
        EXPECT_TRUE(pane->view()->isVisible());
        // Being visible is not enough: the view has to sit inside the item that was expanded for
        // it.
        EXPECT_TRUE(container->splitView()->widget(c.item)->isAncestorOf(pane->view()));
    }
}

TEST_F(PreferencesContainerTest, LoadingShowsTheMenuAndGeneralAndMakesNoOtherPanesView)
{
    makeContainer();
    EXPECT_EQ(collapsedItems(), (std::vector<bool> { false, false, true, true, true, true, true, true, true }));
    EXPECT_TRUE(menu()->isViewLoaded());
    // Starts at General on purpose: its item is already open, but even its view is not made until
    // the container appears.
    for (int item = PreferencesViewController::generalItem; item < PreferencesViewController::itemCount; ++item)
        EXPECT_FALSE(container->controllerAt(item)->isViewLoaded()) << item;

    appear(900);
    EXPECT_TRUE(container->generalViewController()->isViewLoaded());
    // Appearing makes the view of General alone, the one pane whose item is open.
    for (int item = PreferencesViewController::accountsItem; item < PreferencesViewController::itemCount; ++item)
        EXPECT_FALSE(container->controllerAt(item)->isViewLoaded()) << item;
    // Only the pane chosen gets its view.
    choose(PreferenceCategory::Integrations);
    EXPECT_TRUE(container->integrationsViewController()->isViewLoaded());
    EXPECT_FALSE(container->templatesViewController()->isViewLoaded());
    EXPECT_FALSE(container->teamViewController()->isViewLoaded());
}

TEST_F(PreferencesContainerTest, TeamChosenWhileHiddenComesOnScreenWithItsAppearCalls)
{
    makeContainer();
    // Chosen before the container is on screen: the item expands at once, but the appear calls
    // must wait until there is something to see.
    choose(PreferenceCategory::Team);
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::teamItem);
    EXPECT_TRUE(RecordingTeamPane::calls.isEmpty());
    EXPECT_FALSE(StateStore::sharedInstance().preferencesShown());

    // Other actions of the bus change nothing.
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::teamItem);

    appear(900);
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::teamItem);
    EXPECT_TRUE(container->teamViewController()->view()->isVisible());
    // Each call comes exactly once, although the pane was chosen earlier and the container
    // appeared later.
    EXPECT_EQ(RecordingTeamPane::calls, QStringList({ "willAppear", "didAppear" }));
    EXPECT_TRUE(StateStore::sharedInstance().preferencesShown());

    // Re-choosing the pane on show only sizes it again.
    RecordingTeamPane::calls.clear();
    // Made far too small, so that the width of 720 (900 less the menu's 180) can only come from
    // the pane being sized again.
    container->teamViewController()->view()->resize(10, 10);
    choose(PreferenceCategory::Team);
    EXPECT_TRUE(RecordingTeamPane::calls.isEmpty());
    EXPECT_EQ(container->teamViewController()->view()->width(), 900 - PreferencesMenuViewController::menuWidth);

    // Another choice on screen: the old pane goes with its disappear calls.
    choose(PreferenceCategory::Accounts);
    EXPECT_EQ(RecordingTeamPane::calls, QStringList({ "willDisappear", "didDisappear" }));
    RecordingTeamPane::calls.clear();
    choose(PreferenceCategory::Team);
    disappear();
    // The whole sequence in order: choosing the pane gives the first pair, hiding the container
    // the second.
    EXPECT_EQ(RecordingTeamPane::calls, QStringList({ "willAppear", "didAppear", "willDisappear", "didDisappear" }));
    EXPECT_FALSE(StateStore::sharedInstance().preferencesShown());
    // Hidden, the last pane chosen stays for the next time.
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::teamItem);
}

TEST_F(PreferencesContainerTest, AChosenPaneTakesTheSplitViewLessTheMenuAndShowSizesOnlyGeneral)
{
    makeContainer(900, 600);
    appear(900);
    ASSERT_EQ(container->splitView()->width(), 900);
    ASSERT_EQ(menu()->view()->width(), 180);
    container->categoryWasSelected(PreferenceCategory::Composing);
    QWidget *composing = container->composingViewController()->view();
    // Checked before any events run: the choice itself sizes the pane to 900 - 180 = 720 and does
    // not leave it to a later layout pass. The check after the pause shows that the layout keeps
    // that size.
    EXPECT_EQ(composing->size(), QSize(720, container->splitView()->height()));
    run(50ms);
    EXPECT_EQ(composing->size(), QSize(720, 600));

    container->categoryWasSelected(PreferenceCategory::Accounts);
    // The width given is the container's, so General gets 1000 - 180 = 820 even though it is
    // collapsed. The Accounts pane on show keeps its 720 and stays expanded.
    container->show(1000);
    EXPECT_EQ(container->generalViewController()->view()->size(), QSize(820, 600));
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::accountsItem);
    EXPECT_EQ(container->accountsViewController()->view()->width(), 720);
}

TEST_F(PreferencesContainerTest, ABurstOfChoicesAndTeamUpdatesEndsOnTheLastOfEach)
{
    makeContainer();
    appear(900);
    // 200 choices go round these five 40 times. The last has n = 199, and 199 % 5 is 4, so it ends
    // on Notifications.
    const PreferenceCategory cycle[] = { PreferenceCategory::Team, PreferenceCategory::Templates,
        PreferenceCategory::Integrations, PreferenceCategory::Advanced, PreferenceCategory::Notifications };
    TeamStore &teams = TeamStore::sharedInstance();
    for (int n = 0; n < 200; ++n) {
        choose(cycle[n % 5]);
        // The team is set before the update is announced, so whoever handles the announcement
        // finds the new name.
        teams.setCurrentTeam(Team(QJsonObject { { "id", "team-1" }, { "name", QStringLiteral("Team %1").arg(n) } }));
        teams.emit(TeamStoreAction::updated(QStringLiteral("team-1")));
    }
    // Time for whatever the burst has left queued, since only the end state is checked.
    run(100ms);
    EXPECT_EQ(container->expandedItem(), PreferencesViewController::notificationsItem);
    EXPECT_EQ(menu()->tableView()->selectedRow(), 2);
    EXPECT_EQ(menu()->teamNameLabel()->fullText(), QStringLiteral("Team 199"));
    EXPECT_EQ(container->notificationsViewController()->view()->size(), QSize(720, 600));
    // The team pane came and went on screen in step.
    EXPECT_EQ(RecordingTeamPane::calls.count(QStringLiteral("willAppear")), 40);
    // Equal to the appearances because Team opens each round and Templates follows it, so the
    // burst never ends with Team on show.
    EXPECT_EQ(RecordingTeamPane::calls.count(QStringLiteral("didDisappear")), 40);
}

TEST_F(PreferencesContainerTest, NoDividerMovesUnderADrag)
{
    makeContainer();
    appear(900);
    SplitView *split = container->splitView();
    EXPECT_EQ(split->dividerWidth(), 0);
    const int before = split->position(0);
    // QSplitter numbers a handle by the widget after it, so handle 1 lies between the menu and
    // General; handle 0 is always hidden.
    QSplitterHandle *handle = split->handle(1);
    // The events go straight to the handle, since a divider of width 0 leaves nothing to aim at on
    // screen.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, handle->height() / 2));
    QTest::mouseMove(handle, QPoint(120, handle->height() / 2));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(120, handle->height() / 2));
    run(50ms);
    EXPECT_EQ(split->position(0), before);
    // The position alone could stay while the menu's view changed size, so its width is checked as
    // well.
    EXPECT_EQ(menu()->view()->width(), 180);
}

// In the main window: the toggle shows them (as Ctrl+, does) and Back takes
// them away, preferencesShown following.
TEST_F(PreferencesContainerTest, PreferencesShownFollowsTheToggleAndBack)
{
    BaseViewController main(*stores);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main.view());
    window.resize(1300, 700);
    showActive(&window);
    run(100ms);
    PreferencesViewController *preferences = main.preferencesViewController();
    ASSERT_TRUE(preferences);
    // With the main window on screen but its preferences pane not yet opened, the flag must be
    // off; being loaded is not being shown.
    EXPECT_FALSE(StateStore::sharedInstance().preferencesShown());

    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
    run(50ms);
    EXPECT_TRUE(StateStore::sharedInstance().preferencesShown());
    EXPECT_TRUE(preferences->menuViewController()->view()->isVisible());
    // The first row is selected without any choice having been made.
    EXPECT_EQ(preferences->menuViewController()->tableView()->selectedRow(), 0);

    click(preferences->menuViewController()->backButton());
    run(50ms);
    EXPECT_FALSE(StateStore::sharedInstance().preferencesShown());
    EXPECT_TRUE(main.splitView()->isPaneCollapsed(BaseViewController::preferencesPane));
    // Back does two things: it collapses the preferences and brings the threads pane back in their
    // place.
    EXPECT_FALSE(main.splitView()->isPaneCollapsed(BaseViewController::threadsPane));
    // Hiding the main window later is no second disappearance.
    window.hide();
    run(16ms);
    // The flag was already off after Back and has to stay off when the whole window goes.
    EXPECT_FALSE(StateStore::sharedInstance().preferencesShown());
}

} // namespace
} // namespace orvanta::test
