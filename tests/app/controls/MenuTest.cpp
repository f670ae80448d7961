/*
 * Opens menus through the menu controller in its two shared containers, a popover window and an
 * arrowed popover, and drives them with synthetic keys, clicks and hovers. The fixture shows a
 * two-row menu from a button and records each picked row together with the state of the container
 * at that moment. Time is virtual, so opening, closing and hover delays move on only when a test
 * advances the clock, which is why checks on a finished open or close mostly come after settle().
 * The containers are reached through static accessors, so successive menus within a test meet the
 * same ones.
 */
#include "controls/Button.h"
#include "controls/HoverTipViewController.h"
#include "controls/MenuViewController.h"
#include "kit/Popover.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        options = new QPushButton(QStringLiteral("…"), &window);
        // The button ends at y 44 (20 + 24), which the placement test relies on.
        options->setGeometry(20, 20, 30, 24);
        showActive(&window);
    }
    // Gives running transitions 40 frames of 16 ms, 640 ms of virtual time. Events are processed
    // before each advance, so work posted by one tick has run before the next one.
    void settle()
    {
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    // Returns the menu once it has settled. The callback writes into the fixture, so a pick shows
    // up in picks and shownAtPick in the same step.
    MenuViewController *showMenu()
    {
        auto *menu = MenuViewController::showWithPopoverWindow(
            { QStringLiteral("Rename Group"), QStringLiteral("Delete Group") }, options, &window, [this](int row) {
                picks.push_back(row);
                // Has to be read inside the callback: once the pick returns, the container may
                // already be closing.
                shownAtPick.push_back(MenuViewController::popoverWindowController().isShown()
                    && !MenuViewController::popoverWindowController().isClosing());
            });
        settle();
        return menu;
    }

    // Declared ahead of the window because members are built in this order: the virtual clock is
    // in place before any widget exists.
    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    // Owned by the window as its child, so nothing here deletes it.
    QPushButton *options = nullptr;
    std::vector<int> picks;
    std::vector<bool> shownAtPick;
};

TEST_F(MenuTest, SizesFollowTheItems)
{
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    const QFontMetricsF metrics(font);
    MenuViewController empty;
    // With no items there is no text to measure: the width falls back to 300 and the height is
    // zero rows.
    EXPECT_DOUBLE_EQ(empty.width(), 300);
    EXPECT_DOUBLE_EQ(empty.height(), 0);
    MenuViewController three({ QStringLiteral("iiii"), QStringLiteral("WWWW"), QStringLiteral("a") });
    // Three rows of 40 each. "iiii" and "WWWW" have the same number of characters, so the expected
    // width shows that the character count picks the measured text, not the painted width.
    EXPECT_DOUBLE_EQ(three.height(), 120);
    EXPECT_DOUBLE_EQ(three.width(), metrics.horizontalAdvance(QStringLiteral("iiii")) + 60); // the first of equals
}

TEST_F(MenuTest, ShowsUnderItsSourceAndTakesTheKeys)
{
    auto *menu = showMenu();
    auto &container = MenuViewController::popoverWindowController();
    ASSERT_TRUE(container.isShown());
    // Left edges line up, and the top lies 2 pixels below the button's bottom at 44.
    EXPECT_EQ(container.frame().topLeft(), QPoint(20, 46));
    EXPECT_EQ(container.frame().height(), 80);
    // The table has the focus without a click, so keys work as soon as the menu is open.
    EXPECT_EQ(QApplication::focusWidget(), menu->tableView());
    EXPECT_EQ(MenuViewController::current(), menu);
    saveScreenshot(&window, QStringLiteral("menu"));
}

TEST_F(MenuTest, KeysMoveClampAndPick)
{
    struct Step {
        const char *name;
        Key key;
        KeyModifiers modifiers;
        int selected;
    };
    auto *menu = showMenu();
    KitTableView *table = menu->tableView();
    // Return with nothing highlighted does nothing.
    pressKey(table, Key::return_);
    EXPECT_TRUE(picks.empty());
    // The steps run on one open menu, so each expected row builds on the one before: none, 0, 0,
    // 1, 1, then two ignored keys at 1, back to 0, and one more ignored key. Reordering them
    // changes the expected values.
    const Step steps[] = {
        { "up with nothing selected", Key::up, {}, 0 },
        { "k on the first row", Key::k, {}, 0 },
        { "down", Key::down, {}, 1 },
        { "j on the last row", Key::j, {}, 1 },
        { "shift-k is no menu key", Key::k, { KeyModifier::shift }, 1 },
        { "ctrl-up is no menu key", Key::up, { KeyModifier::command }, 1 },
        { "k", Key::k, {}, 0 },
        { "alt-return is no menu key", Key::return_, { KeyModifier::alt }, 0 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        pressKey(table, step.key, step.modifiers);
        EXPECT_EQ(table->selectedRow(), step.selected);
    }
    // Space and keypad Enter are outside the key table.
    pressRawKey(table, 65, Qt::Key_Space, {}, QStringLiteral(" "));
    pressRawKey(table, 104, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(MenuViewController::popoverWindowController().isShown());

    // Picks row 0, where the steps left the highlight. The pick is checked before settle(), so it
    // must happen within the key press itself.
    pressKey(table, Key::return_);
    EXPECT_EQ(picks, std::vector<int>({ 0 }));
    EXPECT_EQ(shownAtPick, std::vector<bool>({ true })); // completion before the close begins
    settle();
    EXPECT_FALSE(MenuViewController::popoverWindowController().isShown());
}

TEST_F(MenuTest, AClickPicksOnceAndEscapeClosesWithoutAPick)
{
    auto *menu = showMenu();
    KitTableView *table = menu->tableView();
    // Sent to the viewport, the child that receives the mouse events of a scrolling view.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(1).center());
    EXPECT_EQ(picks, std::vector<int>({ 1 }));
    settle();
    EXPECT_FALSE(MenuViewController::popoverWindowController().isShown());

    menu = showMenu();
    pressKey(menu->tableView(), Key::escape);
    settle();
    EXPECT_FALSE(MenuViewController::popoverWindowController().isShown());
    // Still only the entry from the click, so Escape added none.
    EXPECT_EQ(picks, std::vector<int>({ 1 }));
}

TEST_F(MenuTest, ReopenedAtOnceItStaysOpen)
{
    auto *menu = showMenu();
    pressKey(menu->tableView(), Key::escape);
    // No settle() between Escape and this call, so the reopening follows the close request
    // directly.
    showMenu();
    // Another 640 ms, so that anything left over from the first close would have time to hide the
    // new menu.
    settle();
    EXPECT_TRUE(MenuViewController::popoverWindowController().isShown());
}

TEST_F(MenuTest, TheArrowedPopoverShowsOneMenuAtATime)
{
    // Two lists tell whose callback ran: a pick in the second menu must not reach the first one's.
    std::vector<int> first, second;
    MenuViewController::show({ QStringLiteral("Today"), QStringLiteral("Tomorrow") }, options->rect(), options,
        Popover::Edge::bottom, [&](int row) { first.push_back(row); });
    auto *menu = MenuViewController::show({ QStringLiteral("Next week") }, options->rect(), options,
        Popover::Edge::bottom, [&](int row) { second.push_back(row); });
    EXPECT_TRUE(MenuViewController::popover().isShown());
    EXPECT_EQ(MenuViewController::popover().contentViewController(), menu);
    // Down with nothing highlighted lands on row 0, the only row, which Return then picks.
    pressKey(menu->tableView(), Key::down);
    pressKey(menu->tableView(), Key::return_);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>({ 0 }));
    EXPECT_FALSE(MenuViewController::popover().isShown());
}

// A hover tip sits where its button's menu opens: a menu in either shared
// container takes the tip of its window away and holds off the next one
// there until it closes; another window keeps its tips.
TEST_F(MenuTest, AMenuTakesAwayTheTipOfItsWindowAndHoldsOffTheNext)
{
    auto *tipped = new Button(QStringLiteral("Group"), &window);
    // Far below the menu, which ends at y 126 in the popover window. The tip is held back because
    // the window is the same, not because the two overlap.
    tipped->setGeometry(300, 300, 80, 24);
    tipped->setHoverTip(QStringLiteral("Group options"));
    tipped->show();
    QWidget other;
    other.resize(300, 200);
    auto *elsewhere = new Button(QStringLiteral("Other"), &other);
    elsewhere->setGeometry(100, 100, 80, 24);
    elsewhere->setHoverTip(QStringLiteral("Elsewhere"));
    other.show();
    // One popover serves the tips of both windows, so only its text tells which button's tip is
    // showing.
    Popover &tip = HoverTipViewController::popover();
    const auto tipText = [&] {
        // The cast is unchecked and holds only while the tip popover carries no other kind of
        // content.
        auto *shown = static_cast<HoverTipViewController *>(tip.contentViewController());
        return tip.isShown() && shown ? shown->messageTextField()->text() : QString();
    };
    // Keeps the pointer on the button for 500 ms of virtual time, then processes what that advance
    // queued.
    const auto rest = [&](Button *button) {
        enter(button);
        clock.advance(500ms);
        QCoreApplication::processEvents();
    };

    // Reduces each container to three calls so that one loop body can test both.
    struct Case {
        const char *container;
        std::function<void()> open;
        std::function<bool()> shown;
        std::function<void()> close;
    };
    PopoverWindowController &panel = MenuViewController::popoverWindowController();
    const Case cases[] = {
        { "arrowed popover",
            [&] {
                MenuViewController::show(
                    { QStringLiteral("Rename") }, options->rect(), options, Popover::Edge::bottom, [](int) {});
            },
            [] { return MenuViewController::popover().isShown(); }, [] { MenuViewController::popover().close(); } },
        { "popover window", [&] { showMenu(); }, [&] { return panel.isShown(); }, [&] { panel.closeNow(); } },
    };
    // Both rounds share the buttons and the tip, so each must end with the menu closed and the
    // pointer off the buttons.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.container);
        rest(tipped);
        ASSERT_EQ(tipText(), QStringLiteral("Group options"));
        c.open();
        settle();
        ASSERT_TRUE(c.shown());
        EXPECT_EQ(tipText(), QString());

        // The pointer has to leave first, so that the next rest counts as a new visit.
        leave(tipped);
        rest(tipped);
        EXPECT_EQ(tipText(), QString()) << "no tip over an open menu";
        leave(tipped);
        rest(elsewhere);
        EXPECT_EQ(tipText(), QStringLiteral("Elsewhere")) << "another window has no menu open";
        leave(elsewhere);

        c.close();
        settle();
        ASSERT_FALSE(c.shown());
        rest(tipped);
        EXPECT_EQ(tipText(), QStringLiteral("Group options"));
        leave(tipped);
    }
}

} // namespace
} // namespace orvanta::test
