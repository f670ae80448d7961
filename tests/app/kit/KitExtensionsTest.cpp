/*
 * Checks kit helpers that don't depend on each other: tinting a pixmap, text ranges counted in
 * UTF-16 units, the transition between old and new table rows, and the table's header cells. The
 * transition tests run on a virtual clock: they ask for the transition, change the row colour,
 * reload, step the clock frame by frame and read pixels from a picture of the table. The header
 * test compares the cells with the column geometry, then clicks them and follows one through a
 * replacement and the removal of a column.
 */
#include "SupportingFiles/Regex.h"
#include "kit/ImageTint.h"
#include "kit/KitTableView.h"
#include "kit/TableTransitions.h"
#include "kit/TextRanges.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST(ImageTintTest, PaintedPixelsTakeTheColourAndKeepTheirOpacity)
{
    // One opaque pixel, one half transparent and the rest clear, so that the full range of opacity
    // is covered.
    QImage source(4, 2, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    source.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    source.setPixelColor(1, 0, QColor(0, 255, 0, 128));
    const QPixmap original = QPixmap::fromImage(source);

    const QImage tinted = kit::imageWithColor(original, QColor(0, 0, 255)).toImage();
    ASSERT_EQ(tinted.size(), source.size());
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(0, 0, 255, 255));
    EXPECT_EQ(tinted.pixelColor(1, 0).alpha(), 128);
    EXPECT_EQ(tinted.pixelColor(1, 0).blue(), 255);
    // The pixel was pure green before; nothing of the old colour may be mixed into the new one.
    EXPECT_EQ(tinted.pixelColor(1, 0).green(), 0);
    EXPECT_EQ(tinted.pixelColor(3, 1).alpha(), 0);
    // The original keeps its own colours.
    EXPECT_EQ(original.toImage().pixelColor(0, 0), QColor(255, 0, 0, 255));

    QImage empty(3, 3, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    // Black is opaque, so a tint that filled the whole picture would show up as alpha 255 here.
    const QImage stillEmpty = kit::imageWithColor(QPixmap::fromImage(empty), Qt::black).toImage();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(stillEmpty.pixelColor(x, y).alpha(), 0);
    }
    // A null pixmap gives a null pixmap back.
    EXPECT_TRUE(kit::imageWithColor(QPixmap(), Qt::black).isNull());
}

TEST(TextRangesTest, MatchRangesAndWholeRanges)
{
    const std::optional<MatchResult> plain = Regex("b+").match(QStringLiteral("abbc"));
    ASSERT_TRUE(plain.has_value());
    // A range is a start and a length. Without groups the list holds the whole match alone: bb
    // starts at 1 and is 2 long.
    EXPECT_EQ(kit::ranges(*plain), (QList<TextRange> { { 1, 2 } }));

    const std::optional<MatchResult> grouped = Regex("(a)(x)?(b+)").match(QStringLiteral("😀abb"));
    ASSERT_TRUE(grouped.has_value());
    // The emoji takes two UTF-16 units, so the match starts at 2. The optional x took no part, but
    // its entry stays in the list as NotFound, which keeps each index equal to its group number:
    // b+ is group 3, at 3 with length 2.
    EXPECT_EQ(kit::ranges(*grouped), (QList<TextRange> { { 2, 3 }, { 2, 1 }, { TextRange::NotFound, 0 }, { 3, 2 } }));

    // Lengths count UTF-16 units, not characters: the last text is 1 + 2 + 1 + 2 = 6.
    const struct {
        QString text;
        qsizetype length;
    } cases[] = {
        { QString(), 0 },
        { QStringLiteral("abc"), 3 },
        { QStringLiteral("é"), 1 },
        { QStringLiteral("a😀b𝄞"), 6 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(kit::wholeRange(c.text), (TextRange { 0, c.length }));
    }
}

// Rows of one colour, so a picture of the table tells old rows from new.
class ColourRows final : public TableDataSource, public TableDelegate {
public:
    // Read when a cell is built, so a change shows once reloadData() has asked for new cells.
    QColor colour = Qt::red;
    int numberOfRows(KitTableView *) override { return 10; }
    QWidget *viewFor(KitTableView *, int, int) override
    {
        auto *cell = new QWidget;
        // A plain QWidget doesn't paint its background by itself, and the pixels below would then
        // show the viewport.
        cell->setAutoFillBackground(true);
        // Not the viewport's role, which children take over otherwise.
        cell->setBackgroundRole(QPalette::Window);
        QPalette palette = cell->palette();
        palette.setColor(QPalette::Window, colour);
        cell->setPalette(palette);
        return cell;
    }
};

class FadeTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.setFrameShape(QFrame::NoFrame);
        table.resize(200, 100);
        table.reloadData();
    }
    void frames(int count)
    {
        // Events are handled before each step so that pending work sees the time it was due at,
        // and once more at the end for what the last step set off.
        for (int frame = 0; frame < count; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // Draws the viewport into a picture and reads it at half of the table's height of 100.
    QColor shownAt(int x) { return table.viewport()->grab().toImage().pixelColor(x, 50); }
    // Five pixels in from the edge, the last place that the new rows reach.
    int right() const { return table.viewport()->width() - 5; }

    // Declared first so that the clock is installed before the table is built. The rows come
    // before the table so that they outlive it.
    VirtualClock &clock = VirtualClock::install();
    ColourRows rows;
    KitTableView table;
};

TEST_F(FadeTransitionTest, TheOldRowsArePushedOutAsTheNewOnesComeIn)
{
    showActive(&table);
    frames(2);
    ASSERT_EQ(shownAt(100), QColor(Qt::red));
    // Has to come before the reload, which is what starts the transition. The old rows must have
    // been painted by then, hence the frames above.
    kit::addFadeTransition(&table, 0.3);
    rows.colour = Qt::blue;
    table.reloadData();
    EXPECT_TRUE(kit::isRunningFadeTransition(&table));
    // 6 frames of 16 ms are 96 of the 300 ms, about a third of the way.
    frames(6);
    // Part way: new rows on the left, old ones on the right.
    EXPECT_EQ(shownAt(5), QColor(Qt::blue));
    EXPECT_EQ(shownAt(right()), QColor(Qt::red));
    // 20 more frames bring the total to 416 ms, well past the end.
    frames(20);
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
    EXPECT_EQ(shownAt(right()), QColor(Qt::blue));
}

TEST_F(FadeTransitionTest, ATableNotOnScreenReloadsAtOnce)
{
    kit::addFadeTransition(&table, 0.2);
    rows.colour = Qt::blue;
    table.reloadData();
    // Asking for a transition doesn't leave one running on a table that was never shown.
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
}

TEST_F(FadeTransitionTest, ATableShownButNotYetOnScreenReloadsAtOnce)
{
    table.show();
    ASSERT_TRUE(table.isVisible());
    // show() makes the table visible at once, but the window is mapped later, when events are
    // handled. The transition has to go by the second of these.
    ASSERT_FALSE(table.testAttribute(Qt::WA_Mapped)) << "exposed before the event loop turned";
    kit::addFadeTransition(&table, 0.2);
    rows.colour = Qt::blue;
    table.reloadData();
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
    frames(2);
    // The new rows are there although no transition brought them in.
    EXPECT_EQ(shownAt(right()), QColor(Qt::blue));
}

// A delegate that records which column headers were pressed.
class HeaderPresses final : public TableDataSource, public TableDelegate {
public:
    int numberOfRows(KitTableView *) override { return 3; }
    QWidget *viewFor(KitTableView *, int, int) override { return new QWidget; }
    void mouseDownInHeaderOfTableColumn(KitTableView *, int column) override { pressed.push_back(column); }
    std::vector<int> pressed;
};

// Adds nothing but a type of its own, to show that a subclass can stand in for the usual cell.
class BoldHeaderCell : public KitTableHeaderCell {
public:
    using KitTableHeaderCell::KitTableHeaderCell;
};

TEST(KitTableHeaderTest, ACellPerColumnAboveTheRowsAndAPressTellsTheDelegate)
{
    QWidget window;
    window.resize(500, 300);
    auto *table = new KitTableView(&window);
    table->setGeometry(0, 0, 500, 300);
    HeaderPresses rows;
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->addColumn("a", 100, "First");
    table->addColumn("b", 150, "Second");
    // A width of 0 takes what is left: from 100 + 150 = 250 to the right edge of the viewport.
    table->addColumn("c", 0, "Third");
    EXPECT_FALSE(table->headerView()) << "none until one is given";
    EXPECT_EQ(table->viewport()->y(), table->frameWidth());
    // The header arrives after the columns and still has to get a cell for each of them.
    table->setHeaderView(new KitTableHeaderView);
    table->reloadData();
    showActive(&window);

    KitTableHeaderView *header = table->headerView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->tableView(), table);
    // QRect::bottom() is the last row of pixels inside the rectangle, so the viewport starts one
    // below it.
    EXPECT_EQ(table->viewport()->y(), header->geometry().bottom() + 1) << "the rows start below the header";
    const int width = table->viewport()->width();
    struct Column {
        QString title;
        int x;
        int width;
    };
    const std::vector<Column> columns { { "First", 0, 100 }, { "Second", 100, 150 }, { "Third", 250, width - 250 } };
    for (int column = 0; column < 3; ++column) {
        KitTableHeaderCell *cell = table->headerCell(column);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->parentWidget(), header);
        EXPECT_EQ(cell->title(), columns[size_t(column)].title);
        EXPECT_EQ(
            cell->geometry(), QRect(columns[size_t(column)].x, 0, columns[size_t(column)].width, header->height()))
            << column;
    }
    // An index past the last column gives null.
    EXPECT_FALSE(table->headerCell(3));

    auto *replacement = new BoldHeaderCell("Second again");
    // The QPointer turns null when its cell is destroyed. No events are handled before the check,
    // so the old cell has to be deleted at once and not later.
    QPointer<KitTableHeaderCell> replaced = table->headerCell(1);
    table->setHeaderCell(1, replacement);
    EXPECT_FALSE(replaced) << "the cell before is deleted";
    EXPECT_EQ(replacement->parentWidget(), header);
    // The new cell takes the place and size of the old one without a reload.
    EXPECT_EQ(replacement->geometry(), QRect(100, 0, 150, header->height()));

    click(replacement);
    click(table->headerCell(2));
    // The delegate is told the column's index, for the replaced cell as well.
    EXPECT_EQ(rows.pressed, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(replacement->isHighlighted()) << "only while held";
    table->removeColumn(0);
    // The remaining cells move down by one with their columns. It is the same cell object, now at
    // index 0 and at the left edge.
    EXPECT_EQ(table->headerCell(0), replacement);
    EXPECT_EQ(replacement->geometry().x(), 0);
}

} // namespace
} // namespace orvanta::test
