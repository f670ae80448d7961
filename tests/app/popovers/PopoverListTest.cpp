/*
 * Checks the plain text list shown in a popover: its height and width, its place under the anchor,
 * and how clicks and keys reach its delegate. The size rules are tested directly on the data
 * source and on listWidth; the rest goes through showList, which opens a list in a real window and
 * lets virtual time pass. The delegate only records, so a popover stays open after a pick or
 * Escape unless something else closes it.
 */
#include "controls/ColorPalette.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/PopoverTableViewController.h"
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
#include <cmath>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

struct RecordingDelegate : PopoverTableViewControllerDelegate {
    std::vector<int> picked;
    int dismissals = 0;
    void popoverTableViewControllerIndexSelected(int index) override { picked.push_back(index); }
    void popoverTableViewControllerShouldDismiss() override { ++dismissals; }
};

class PopoverListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 500);
        anchor = new QPushButton(QStringLiteral("From"), &window);
        anchor->setGeometry(30, 20, 120, 30);
        showActive(&window);
    }
    // Forty frames of 16 ms, 640 ms of virtual time, each handling the queued events before the
    // clock moves.
    void settle()
    {
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    // Leaving out the second argument opens the list with no row chosen. The list is returned only
    // after the popover has settled.
    PopoverTableViewController *showList(const QStringList &items, std::optional<int> selected = std::nullopt)
    {
        auto *list = new PopoverTableViewController;
        list->show(items, selected, &delegate, anchor, &popover, &window);
        settle();
        return list;
    }
    // Measures with the application font at 12 points, so the expected widths follow the fonts of
    // the machine instead of being fixed numbers.
    static double measured(const QString &text)
    {
        QFont font = QApplication::font();
        font.setPointSizeF(12);
        return QFontMetricsF(font).horizontalAdvance(text);
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QPushButton *anchor = nullptr;
    RecordingDelegate delegate;
    // Last in the declarations, so it is destroyed before the delegate, the anchor and the window
    // it was shown with.
    PopoverWindowController popover { false, true };
};

TEST_F(PopoverListTest, HeightCountsAtMostSevenRows)
{
    QWidget scratch;
    KitTableView table(&scratch);
    const struct {
        int items;
        // Each row adds 30.5 to a fixed 10: three items give 3 * 30.5 + 10 = 101.5, and seven give
        // 223.5. More items keep that height, while an empty list still measures 10.
        double height;
    } cases[] = { { 0, 10 }, { 1, 40.5 }, { 3, 101.5 }, { 7, 223.5 }, { 12, 223.5 }, { 10000, 223.5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items << QStringLiteral("Item %1").arg(i);
        // The delegate may be null here because no row is picked.
        PopoverTableViewControllerDataSource source(&table, items, nullptr);
        EXPECT_DOUBLE_EQ(source.height(), c.height);
        EXPECT_EQ(table.numberOfRows(), c.items);
    }
}

TEST_F(PopoverListTest, WidthIsTheLongestItemPlusSixtyAtLeastTheAnchor)
{
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    const QString narrow = QStringLiteral("iiiiiiiiiiiiiiiiiiii"); // as many characters, first
    // The longest item is found by its number of characters, not by its drawn width. Both strings
    // are equally long and the first one wins, so the width comes from the narrow letters.
    EXPECT_EQ(PopoverTableViewController::listWidth({ narrow, wide }, 10), int(std::ceil(measured(narrow) + 60)));
    EXPECT_EQ(
        PopoverTableViewController::listWidth({ QStringLiteral("a"), wide }, 10), int(std::ceil(measured(wide) + 60)));
    // A short item needs far less than 400, so the anchor's width decides.
    EXPECT_EQ(PopoverTableViewController::listWidth({ QStringLiteral("a") }, 400), 400);
    // A 5,000-character title is capped by the window when shown.
    auto *list = showList({ QString(5000, QLatin1Char('x')) });
    // The window is 700 wide, and the list may not grow beyond it however long the title is.
    EXPECT_EQ(popover.frame().width(), window.width());
    EXPECT_EQ(list->tableView()->numberOfRows(), 1);
}

TEST_F(PopoverListTest, ShowsUnderTheAnchorTakesTheKeysAndReportsPicks)
{
    auto *list = showList({ QStringLiteral("Me"), QStringLiteral("Team"), QStringLiteral("Ops") }, 1);
    ASSERT_TRUE(popover.isShown());
    // The anchor's top 20 plus its height 30 is 50, and a gap of 2 gives 52. The width 120 is the
    // anchor's own, as the items are short, and three rows of 30.5 plus 10 make 101.5, rounded up
    // to 102.
    EXPECT_EQ(popover.frame(), QRect(30, 52, 120, 102));
    EXPECT_EQ(QApplication::focusWidget(), list->tableView());
    auto *chosen = qobject_cast<QLabel *>(list->tableView()->viewAt(0, 1));
    auto *other = qobject_cast<QLabel *>(list->tableView()->viewAt(0, 0));
    ASSERT_TRUE(chosen && other);
    // What is drawn, not only what is set.
    const auto drawsBlue = [](QLabel *label) {
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Grey or black text has about as much red as blue, so a clear surplus of blue
                // marks the accent colour, and one such pixel is enough.
                if (c.blue() > c.red() + 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(drawsBlue(chosen));
    EXPECT_FALSE(drawsBlue(other));
    saveScreenshot(&window, QStringLiteral("popover-list"));

    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, list->tableView()->rectOfRow(2).center());
    EXPECT_EQ(delegate.picked, std::vector<int>({ 2 }));
    // The pick clears the selection, including that of row 1, which was chosen when the list
    // opened.
    EXPECT_TRUE(list->tableView()->selectedRowIndexes().empty());

    const struct {
        const char *name;
        Key key;
        KeyModifiers modifiers;
        // A running total, not a count per key: the three forms of Escape raise it to 3, and the
        // letter and the arrow must leave it there.
        int dismissals;
    } keys[] = {
        { "Escape", Key::escape, {}, 1 },
        { "Shift-Escape", Key::escape, { KeyModifier::shift }, 2 },
        { "Ctrl-Escape", Key::escape, { KeyModifier::command }, 3 },
        { "a letter", Key::j, {}, 3 },
        { "an arrow", Key::down, {}, 3 },
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        pressKey(list->tableView(), k.key, k.modifiers);
        EXPECT_EQ(delegate.dismissals, k.dismissals);
    }
    EXPECT_TRUE(popover.isShown()); // the delegate closes it, not the list
    EXPECT_TRUE(list->tableView()->selectedRowIndexes().empty());
}

TEST_F(PopoverListTest, NoItemsShowNothingButTheListIsTheContent)
{
    auto *list = showList({});
    // The data source would give an empty list a height of 10, but the popover is not opened for
    // it; only its content is set.
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(popover.contentViewController(), list);
}

TEST_F(PopoverListTest, AClickInTheListKeepsThePopoverThatOpenedItOpen)
{
    QLabel *content = nullptr;
    struct Content : ViewController {
        // Points at the test's local pointer, which loadView() fills in, so it must be set before
        // the popover asks for the view.
        QLabel **label;
        QWidget *loadView() override { return *label = new QLabel(QStringLiteral("Compose")); }
    };
    auto *opener = new Content;
    opener->label = &content;
    PopoverWindowController openerPopover(opener, true);
    openerPopover.show(&window, QPoint(500, 300), 200, 200);
    settle();
    auto *list = showList({ QStringLiteral("Me"), QStringLiteral("Team") });
    // This click lies outside the first popover but inside the list opened after it, and must not
    // count as an outside click that closes the first.
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, list->tableView()->rectOfRow(0).center());
    // Gives a close that was only scheduled by the click time to happen before the popover is
    // checked.
    settle();
    EXPECT_TRUE(openerPopover.isShown());
    EXPECT_EQ(delegate.picked, std::vector<int>({ 0 }));
}

} // namespace
} // namespace orvanta::test
