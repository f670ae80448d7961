// The segmented control under clicks, and the kit table's row-added hook,
// its animated scroll to the end on the virtual clock, its focus policy and
// a kept cell handed back to it, over real widgets offscreen.
#include "kit/KitTableView.h"
#include "kit/SegmentedControl.h"

#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <vector>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

void segmentedRun(VirtualClock &clock, std::chrono::milliseconds span)
{
    for (auto t = 0ms; t < span; t += 16ms) {
        QCoreApplication::processEvents();
        clock.advance(16ms);
    }
    QCoreApplication::processEvents();
}

TEST(SegmentedControlTest, AMomentaryClickReportsItsSegmentWhichStaysTheSelectedOne)
{
    QWidget window;
    auto *control = new SegmentedControl(3, &window);
    for (int segment = 0; segment < 3; ++segment)
        control->setLabel(segment, QStringList { "Reply", "Reply All", "Forward" }[segment]);
    control->setGeometry(10, 10, 300, 28);
    showActive(&window);
    std::vector<std::pair<int, int>> clicked; // the signal's and selectedSegment() during it
    QObject::connect(control, &SegmentedControl::segmentClicked,
        [&](int segment) { clicked.emplace_back(segment, control->selectedSegment()); });
    EXPECT_EQ(control->selectedSegment(), -1);
    EXPECT_GT(control->sizeHint().width(), control->fontMetrics().horizontalAdvance(QStringLiteral("Reply All")) * 3);

    click(control, control->segmentRect(1).center());
    click(control, control->segmentRect(2).center());
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 2 } }));
    EXPECT_EQ(control->selectedSegment(), 2);

    // A press that leaves its segment before the release reports nothing.
    QTest::mousePress(control, Qt::LeftButton, {}, control->segmentRect(0).center());
    QTest::mouseMove(control, control->segmentRect(1).center());
    QTest::mouseRelease(control, Qt::LeftButton, {}, control->segmentRect(1).center());
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_EQ(control->selectedSegment(), 2);

    // Segments outside the control are ignored; fewer segments drop a
    // selection past them.
    control->setLabel(7, QStringLiteral("none"));
    EXPECT_TRUE(control->label(7).isEmpty());
    EXPECT_EQ(control->segmentAt(QPoint(-5, 5)), -1);
    control->setSegmentCount(2);
    EXPECT_EQ(control->selectedSegment(), -1);
    control->setSelectedSegment(5);
    EXPECT_EQ(control->selectedSegment(), -1);
}

TEST(SegmentedControlTest, ASelectOneControlKeepsItsSegmentHighlighted)
{
    QWidget window;
    auto *control = new SegmentedControl(2, &window);
    control->setTrackingMode(SegmentedControl::TrackingMode::selectOne);
    control->setLabel(0, QStringLiteral("On"));
    control->setLabel(1, QStringLiteral("Off"));
    control->setGeometry(0, 0, 120, 26);
    showActive(&window);
    int reports = 0;
    QObject::connect(control, &SegmentedControl::segmentClicked, [&] { ++reports; });
    click(control, control->segmentRect(0).center());
    click(control, control->segmentRect(0).center());
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(control->selectedSegment(), 0);
    // The selected segment is drawn in the highlight, the other not.
    const QImage drawn = control->grab().toImage();
    const QColor highlight = control->palette().color(QPalette::Highlight);
    EXPECT_EQ(drawn.pixelColor(control->segmentRect(0).center() + QPoint(0, 8)), highlight);
    EXPECT_NE(drawn.pixelColor(control->segmentRect(1).center() + QPoint(0, 8)), highlight);
}

// Rows of labels 100 high; one row (kept) shows a cell the source keeps
// itself, as the reading pane keeps its inline draft cell.
class HookedRows final : public TableDataSource, public TableDelegate {
public:
    int rows = 20;
    int kept = -1;
    QPointer<QLabel> keptCell;
    std::vector<int> added;

    int numberOfRows(KitTableView *) override { return rows; }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        if (row == kept) {
            if (!keptCell)
                keptCell = static_cast<QLabel *>(table->makeView(QStringLiteral("kept")));
            return keptCell;
        }
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("row")));
        label->setText(QString::number(row));
        return label;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return 100; }
    void didAddRowView(KitTableView *table, KitRowView *rowView, int row) override
    {
        EXPECT_EQ(table->rowViewAt(row), rowView);
        EXPECT_TRUE(table->viewAt(0, row)) << "the hook comes with the row's cells in place";
        added.push_back(row);
    }
};

class KitTableHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = new KitTableView(&window);
        table->setFrameShape(QFrame::NoFrame);
        table->registerCell(QStringLiteral("row"), [] { return new QLabel; });
        table->registerCell(QStringLiteral("kept"), [] { return new QLabel(QStringLiteral("kept")); });
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->setGeometry(0, 0, 300, 350);
        showActive(&window);
        table->reloadData();
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    KitTableView *table = nullptr;
    HookedRows rows;
};

TEST_F(KitTableHooksTest, EachRowViewPutInIsReportedOnceItsCellsAreIn)
{
    EXPECT_EQ(rows.added, (std::vector<int> { 0, 1, 2, 3 }));
    rows.added.clear();
    // Rows coming into view are added; rows staying are not.
    table->verticalScrollBar()->setValue(250);
    EXPECT_EQ(rows.added, (std::vector<int> { 4, 5 }));
    rows.added.clear();
    // A row made again is added again.
    table->reloadRow(3);
    EXPECT_EQ(rows.added, (std::vector<int> { 3 }));
}

TEST_F(KitTableHooksTest, ScrollingToTheEndAnimatesOnTheClockAndFollowsTheRows)
{
    QScrollBar *bar = table->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 20 * 100 - 350);
    table->scrollToEnd();
    EXPECT_TRUE(table->isScrollingToEnd());
    EXPECT_EQ(bar->value(), 0);
    segmentedRun(clock, 112ms);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    // Rows added meanwhile: the end moves with them.
    rows.rows = 25;
    table->insertRows(20, 5);
    segmentedRun(clock, 300ms);
    EXPECT_FALSE(table->isScrollingToEnd());
    EXPECT_EQ(bar->value(), 25 * 100 - 350);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A scroll by the user takes over.
    bar->setValue(0);
    table->scrollToEnd();
    segmentedRun(clock, 64ms);
    bar->setValue(10);
    EXPECT_FALSE(table->isScrollingToEnd());
    segmentedRun(clock, 400ms);
    EXPECT_EQ(bar->value(), 10);
}

TEST_F(KitTableHooksTest, AClickTakesTheFocusOnlyWhenThePolicyAcceptsClicks)
{
    auto *other = new QLabel(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(310, 0, 50, 20);
    other->show();
    other->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), other);
    table->setFocusPolicy(Qt::NoFocus);
    click(table->viewport(), QPoint(50, 50));
    EXPECT_EQ(QApplication::focusWidget(), other);
    table->setFocusPolicy(Qt::StrongFocus);
    click(table->viewport(), QPoint(50, 50));
    EXPECT_EQ(QApplication::focusWidget(), table);
}

TEST_F(KitTableHooksTest, AKeptCellHandedBackLeavesTheReusePool)
{
    rows.kept = 19;
    table->reloadData();
    // The kept row scrolls in and out again and again.
    QScrollBar *bar = table->verticalScrollBar();
    for (int pass = 0; pass < 5; ++pass) {
        bar->setValue(bar->maximum());
        ASSERT_EQ(table->viewAt(0, 19), rows.keptCell);
        bar->setValue(0);
        EXPECT_EQ(table->viewAt(0, 19), nullptr);
    }
    // Out of view it waits for reuse once, not once for every pass.
    QWidget *first = table->makeView(QStringLiteral("kept"));
    QWidget *second = table->makeView(QStringLiteral("kept"));
    EXPECT_EQ(first, rows.keptCell.data());
    EXPECT_NE(second, rows.keptCell.data());
    table->recycleView(second);
    table->recycleView(first);
    bar->setValue(bar->maximum());
    EXPECT_EQ(table->viewAt(0, 19), rows.keptCell);
    EXPECT_NE(table->makeView(QStringLiteral("kept")), rows.keptCell.data());
}

} // namespace
} // namespace orvanta::test
