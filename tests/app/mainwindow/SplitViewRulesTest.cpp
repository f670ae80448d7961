// The split view's structure: start, dividers, kept widths, both sidebars.
#include "MainWindowFixture.h"

#include "controls/Button.h"
#include "kit/ControllerFactory.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ThreadDetailViewController.h"
#include "state/AppGlobals.h"
#include "threads/ThreadsViewController.h"

#include "support/widgets/Screenshot.h"

#include <limits>

namespace orvanta::test {
namespace {

// Drives the real main window and reads back its split view: divider positions, pane widths,
// collapsed flags, stored settings and the actions on the state bus. Each test signs in, shows the
// window, then acts by dragging a divider, emitting an action or resizing the host. A short run of
// the event loop usually stands between a step and its checks, because layout and bus handlers may
// finish later. The user defaults and the shared state store are what tests and window have in
// common, so the order of writing a setting and showing the window decides whether it counts as a
// start value.
const QString leftKey = QStringLiteral("leftSideBarWidth");
const QString threadsKey = QStringLiteral("threadsWidth");

class SplitViewRulesTest : public MainWindowTest {
protected:
    // Every state-bus action from now on.
    void record()
    {
        // The handler captures this and writes to actions, so the subscription may not outlive the
        // fixture; TearDown ends it.
        m_recording = StateStore::sharedInstance().subscribe(
            [this](const StateStoreAction &action) { actions.push_back(action); });
    }
    void TearDown() override
    {
        // Comes before the base teardown, so that nothing emitted while the window goes away
        // reaches the vector.
        m_recording.dispose();
        MainWindowTest::TearDown();
    }
    // Holds actions in order of arrival. A test that sets up through the bus has to clear it
    // before the step it wants to judge.
    std::vector<StateStoreAction> actions;

private:
    // Set by record alone. In the other tests it stays default-constructed, and TearDown disposes
    // it all the same.
    Disposable m_recording;
};

TEST_F(SplitViewRulesTest, AFirstStartShowsFourPanesAtTheirFirstWidths)
{
    ASSERT_TRUE(signIn());
    showMainWindow();
    // Five panes are counted although four are seen: the preferences pane exists from the start
    // but is collapsed.
    EXPECT_EQ(split()->count(), 5);
    EXPECT_EQ(split()->position(0), BaseViewController::initialLeftSideBarWidth);
    // A divider's position is measured from the split view's left edge, not from the pane before
    // it, hence the sum of sidebar, one point of divider and thread list.
    EXPECT_EQ(split()->position(1),
        BaseViewController::initialLeftSideBarWidth + 1 + BaseViewController::initialThreadsWidth);
    EXPECT_EQ(
        split()->widget(BaseViewController::rightSideBarPane)->width(), BaseViewController::initialRightSideBarWidth);
    EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_FALSE(main->threadDetailViewController()->contactButton()->isVisible());
    // The panes' controllers are the main window's children, the toast sits
    // over the thread list.
    EXPECT_EQ(main->leftSideBarViewController()->parentViewController(), main.get());
    EXPECT_EQ(main->threadDetailViewController()->parentViewController(), main.get());
    ASSERT_TRUE(main->undoPopUpController());
    EXPECT_EQ(main->undoPopUpController()->undoType(), UndoType::threadAction);
    EXPECT_EQ(main->undoPopUpController()->containerView(), main->threadsViewController()->view());
    EXPECT_EQ(split()->holdingPriority(BaseViewController::mainPane), BaseViewController::mainPanePriority);
    // A wider window widens the main pane alone.
    const int threads = split()->widget(BaseViewController::threadsPane)->width();
    // Both widths are taken before the resize, so the checks compare with what was on screen and
    // not with the constants.
    const int contact = split()->widget(BaseViewController::rightSideBarPane)->width();
    host->resize(1600, 800);
    run(50ms);
    EXPECT_EQ(split()->widget(BaseViewController::threadsPane)->width(), threads);
    EXPECT_EQ(split()->widget(BaseViewController::rightSideBarPane)->width(), contact);
}

TEST_F(SplitViewRulesTest, AStoredCollapsedContactSidebarStartsCollapsedWithItsButtonShown)
{
    // Stored before the window is shown, since nothing else in this test collapses the sidebar:
    // the start itself has to read it.
    app::userDefaults()->setValue(QStringLiteral("isRightSidebarCollapsed"), true);
    ASSERT_TRUE(signIn());
    showMainWindow();
    EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    // The pane and the sidebar's controller each keep a collapsed state, and the two must agree.
    EXPECT_TRUE(main->rightSideBarViewController()->collapsed());
    EXPECT_TRUE(main->threadDetailViewController()->contactButton()->isVisible());
    // The button brings the sidebar back, animated, and remembers it.
    click(main->threadDetailViewController()->contactButton());
    // The bus hands the click on later while the main queue holds other work
    // (the thread rows' own).
    QCoreApplication::processEvents();
    // Has to be checked before the longer run below, by whose end the pane stands at its full
    // width.
    EXPECT_TRUE(split()->isAnimatingPane(BaseViewController::rightSideBarPane));
    run(400ms);
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_EQ(
        split()->widget(BaseViewController::rightSideBarPane)->width(), BaseViewController::initialRightSideBarWidth);
    EXPECT_FALSE(app::userDefaults()->value(QStringLiteral("isRightSidebarCollapsed")).toBool());
    EXPECT_FALSE(main->threadDetailViewController()->contactButton()->isVisible());
}

TEST_F(SplitViewRulesTest, StoredWidthsComeBackOnlyInTheMailSection)
{
    // The sidebar's 240 is a width, but the thread list's 700 is its right edge in the split view.
    // With one point of divider the list itself is 700 - 241 = 459 wide.
    app::userDefaults()->setValue(leftKey, 240.0);
    app::userDefaults()->setValue(threadsKey, 700.0);
    ASSERT_TRUE(signIn());
    showMainWindow();
    EXPECT_EQ(split()->position(0), 240);
    EXPECT_EQ(split()->position(1), 700);

    // Shown again in the contacts section: the thread list's edge is not
    // restored; back in mail it is where it was.
    host->hide();
    // Emitted while the window is hidden, so that the next show already happens in the contacts
    // section.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    // A marker value: if showing the window in contacts, or going back to mail, read the stored
    // edge again, the last check would no longer find 700.
    app::userDefaults()->setValue(threadsKey, 900.0);
    host->show();
    run(50ms);
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    run(50ms);
    EXPECT_EQ(split()->position(1), 700);
}

TEST_F(SplitViewRulesTest, BadStoredWidthsAndANarrowWindowBreakNothing)
{
    // The flag says whether a value counts as a width at all. Text that is no number, a negative
    // number and NaN fall back to the first width, while 1e12 is finite and positive, so it is
    // applied and then limited. The text "nan" is a case of its own: Qt converts it to a real NaN
    // and reports success, unlike "wide".
    const struct {
        QVariant value;
        bool restored;
    } cases[] = {
        { QStringLiteral("wide"), false },
        { -40.0, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { QStringLiteral("nan"), false },
        { 1e12, true },
    };
    ASSERT_TRUE(signIn());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Stored widths are read at a start, so each case drops the previous window before storing
        // its values and showing a new one. The sign-in is kept across the cases.
        host.reset();
        main.reset();
        app::userDefaults()->setValue(leftKey, c.value);
        app::userDefaults()->setValue(threadsKey, c.value);
        showMainWindow();
        if (!c.restored) {
            EXPECT_EQ(split()->position(0), BaseViewController::initialLeftSideBarWidth);
        } else {
            // Huge: the sidebar takes no more than its largest width, the
            // thread list no more than the window.
            EXPECT_LE(split()->position(0), int(app::leftSideBarMaximumWidth));
            EXPECT_LE(split()->position(1), split()->width());
        }
        // Whatever was stored, an explicit expand must leave the sidebar between its smallest
        // width and the window's.
        main->setLeftSideBarCollapsed(false);
        run(50ms);
        EXPECT_GE(split()->position(0), int(app::leftSideBarMinimumWidth));
        EXPECT_LE(split()->position(0), split()->width());
    }
    // Narrower than the panes' widths together.
    host->resize(300, 200);
    run(50ms);
    // Only the outer bound is claimed: how the panes share 300 points is left open.
    EXPECT_LE(split()->position(1), split()->width());
}

TEST_F(SplitViewRulesTest, TheLeftDividerFollowsTheSidebarsRules)
{
    ASSERT_TRUE(signIn());
    showMainWindow();
    record();
    StateStore &states = StateStore::sharedInstance();
    enum class Emitted { none, collapse, expand };
    // Each row gives a drag's start state, the position asked for and the one it ends at. Expanded
    // in mail, 120 is raised to 155 and 300 lowered to 260, while 60 is low enough to collapse the
    // sidebar to 78. In contacts the same 60 only stops at 155. A drag that ends at 155 stores
    // nothing; 200 and 260 are stored.
    const struct {
        LeftSideBarState state;
        LSBFooterItem section;
        int proposed;
        int position;
        Emitted emitted;
        std::optional<double> stored; // none: nothing stored
    } cases[] = {
        { LeftSideBarState::expanded, LSBFooterItem::mail, 120, 155, Emitted::none, std::nullopt },
        { LeftSideBarState::expanded, LSBFooterItem::mail, 60, 78, Emitted::collapse, std::nullopt },
        { LeftSideBarState::expanded, LSBFooterItem::contacts, 60, 155, Emitted::none, std::nullopt },
        { LeftSideBarState::expanded, LSBFooterItem::mail, 300, 260, Emitted::none, 260 },
        { LeftSideBarState::expanded, LSBFooterItem::mail, 155, 155, Emitted::none, std::nullopt },
        { LeftSideBarState::expanded, LSBFooterItem::mail, 200, 200, Emitted::none, 200 },
        { LeftSideBarState::collapsed, LSBFooterItem::mail, 120, 78, Emitted::none, std::nullopt },
        // Expanding goes to the larger of 155 and the stored width (230).
        { LeftSideBarState::collapsed, LSBFooterItem::mail, 200, 230, Emitted::expand, std::nullopt },
        // No lower bound while collapsed, but the collapsed width holds.
        { LeftSideBarState::collapsed, LSBFooterItem::mail, 50, 78, Emitted::none, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.state) << " " << int(c.section) << " " << c.proposed);
        // The start state is reached in the mail section, and the case's own section is set only
        // afterwards, so the set-up is the same for each row.
        states.setSelectedLeftSideBarSection(LSBFooterItem::mail);
        states.emit(StateStoreAction::LeftSideBarCollapsed { c.state == LeftSideBarState::collapsed });
        // Starts the expanded cases from 200, which makes the drag to 155 a real move and the drag
        // to 200 one that ends where it began yet still stores its width.
        if (c.state == LeftSideBarState::expanded)
            split()->setPosition(0, 200);
        run(50ms);
        ASSERT_EQ(main->leftSideBarViewController()->state(), c.state);
        states.setSelectedLeftSideBarSection(c.section);
        // Removed after the set-up, whose own moves may store a width, so that a value found later
        // comes from the drag.
        app::userDefaults()->remove(leftKey);
        if (c.emitted == Emitted::expand)
            app::userDefaults()->setValue(leftKey, 230.0);
        // Cleared last, because the set-up emits the very action that is counted below.
        actions.clear();

        dragDivider(0, { c.proposed });
        run(50ms);
        EXPECT_EQ(split()->position(0), c.position);
        // Kept as a list and compared whole, so a drag that reports twice, or collapses and
        // expands again, fails.
        std::vector<bool> collapses;
        for (const StateStoreAction &action : actions) {
            if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>())
                collapses.push_back(collapsed->collapsed);
        }
        // The flag in the list means collapsed: a collapse expects one true, an expand one false,
        // and none an empty list.
        const std::vector<bool> expected
            = c.emitted == Emitted::none ? std::vector<bool> {} : std::vector<bool> { c.emitted == Emitted::collapse };
        EXPECT_EQ(collapses, expected);
        // An expand case put 230 there itself, so the stored value tells nothing about the drag.
        if (c.emitted != Emitted::expand) {
            const QVariant stored = app::userDefaults()->value(leftKey);
            EXPECT_EQ(stored.isValid(), c.stored.has_value());
            if (c.stored) {
                EXPECT_EQ(stored.toDouble(), *c.stored);
            }
        }
        EXPECT_EQ(split()->holdingPriority(0), BaseViewController::restingPriority);
        EXPECT_EQ(split()->holdingPriority(1), BaseViewController::restingPriority);
    }
    // The collapsed sidebar's rule takes 50 as proposed.
    EXPECT_EQ(main->constrainSplitPosition(split(), 50, 0), 50);
    // Rests on the table's last row, which leaves the sidebar collapsed; another row at the end
    // could change this outcome.
    EXPECT_TRUE(states.leftSideBarCollapsed());
    EXPECT_TRUE(app::userDefaults()->value(QStringLiteral("isLeftSidebarCollapsed")).toBool());
}

TEST_F(SplitViewRulesTest, TheThreadListsDividerIsKeptAndCannotBeGrabbedWhileTheListIsHidden)
{
    ASSERT_TRUE(signIn());
    showMainWindow();
    // QSplitter's handle n lies before widget n, so handle 2 is divider 1, the thread list's right
    // edge.
    QSplitterHandle *handle = split()->handle(2);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(SplitView::grabMargin, 100));
    // Mouse positions are relative to the handle, so its x is subtracted to aim at 700 in the
    // split view. The release reads x afresh, as the handle may have moved by then.
    QTest::mouseMove(handle, QPoint(700 - handle->geometry().x(), 100));
    QCoreApplication::processEvents();
    // Held loosely while dragged, firmly again once let go.
    EXPECT_EQ(split()->holdingPriority(1), BaseViewController::draggedPriority);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(700 - handle->geometry().x(), 100));
    EXPECT_EQ(split()->holdingPriority(1), BaseViewController::restingPriority);
    EXPECT_EQ(split()->position(1), 700);
    EXPECT_EQ(storedWidth(threadsKey), 700);

    // The grab reaches three points either side of the line: pressed at
    // the far left of that reach, it moves by as much as the pointer.
    const QPoint farLeft(0, 100);
    EXPECT_EQ(handle->mapTo(split(), farLeft).x(), 700 - SplitView::grabMargin);
    QTest::mousePress(handle, Qt::LeftButton, {}, farLeft);
    // The press is 3 points left of the line, at 697, and the pointer goes to 637. The divider
    // must land on 700 - 60 = 640, not jump to the pointer.
    QTest::mouseMove(handle, farLeft - QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, farLeft - QPoint(60, 0));
    EXPECT_EQ(split()->position(1), 640);

    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    run(50ms);
    EXPECT_FALSE(main->canDragDivider(split(), 1));
    // Read after the switch to contacts, so the check does not depend on where the hidden list
    // puts its divider.
    const int before = split()->position(1);
    dragDivider(1, { before + 150 });
    EXPECT_EQ(split()->position(1), before);
    // The refused drag must leave the edge stored in mail untouched.
    EXPECT_EQ(storedWidth(threadsKey), 640);
    // The cursor has to tell the same story as the drag: no resize shape over the locked divider,
    // while the sidebar's own still offers one.
    enter(split()->handle(2));
    EXPECT_EQ(split()->handle(2)->cursor().shape(), Qt::ArrowCursor);
    enter(split()->handle(1));
    EXPECT_EQ(split()->handle(1)->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(SplitViewRulesTest, CollapsingTheLeftSidebarHoldsItAtItsCollapsedWidth)
{
    ASSERT_TRUE(signIn());
    showMainWindow();
    // Stored once the window is up, so it plays no part in the start and shows only in the expand
    // at the end, where 240 wins over the least width of 155.
    app::userDefaults()->setValue(leftKey, 240.0);
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    run(50ms);
    LeftSideBarViewController *left = main->leftSideBarViewController();
    // The constraint is active only while collapsed; left on after expanding, it would keep
    // holding the sidebar's width.
    EXPECT_TRUE(left->tableViewWidthConstraint().isActive());
    EXPECT_EQ(left->view()->width(), 78);
    // A wider window leaves it so.
    host->resize(1500, 800);
    run(50ms);
    EXPECT_EQ(split()->position(0), 78);
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { false });
    run(50ms);
    EXPECT_FALSE(left->tableViewWidthConstraint().isActive());
    EXPECT_EQ(split()->position(0), 240);
}

} // namespace
} // namespace orvanta::test
