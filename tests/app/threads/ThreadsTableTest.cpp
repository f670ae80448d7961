#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "rows/SwipeScrollView.h"
#include "rows/ThreadTableCellView.h"
#include "support/TestCoreConfiguration.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"
#include "threads/ThreadsTableView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QScrollBar>

namespace orvanta::test {
namespace {

// Thread rows of 40 points, each its own cell.
class ThreadRows final : public TableDataSource, public TableDelegate {
public:
    explicit ThreadRows(const ScreenStores &stores)
        : m_stores(stores)
    {
    }
    int numberOfRows(KitTableView *) override { return 100; }
    QWidget *viewFor(KitTableView *table, int, int) override
    {
        auto *cell = static_cast<ThreadTableCellView *>(table->makeView(QStringLiteral("thread")));
        if (!cell) {
            cell = new ThreadTableCellView(*m_stores);
            KitTableView::setIdentifier(cell, QStringLiteral("thread"));
        }
        return cell;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return 40; }

private:
    const ScreenStores &m_stores;
};

class ThreadsTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stores.make();
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.setFrameShape(QFrame::NoFrame);
        table.resize(300, 200);
        // The list's own background, so cards show against it.
        table.viewport()->setAutoFillBackground(false);
        showActive(&table);
        table.reloadData();
        QCoreApplication::processEvents();
    }
    ThreadTableCellView *cellOf(int row) const { return dynamic_cast<ThreadTableCellView *>(table.viewAt(0, row)); }
    static bool isCard(ThreadTableCellView *cell)
    {
        return cell->backgroundView()->backgroundColor() == QColor(Qt::white)
            && cell->backgroundView()->cornerRadius() == ThreadsTableView::cardCornerRadius;
    }
    static bool isPlain(ThreadTableCellView *cell)
    {
        return cell->backgroundView()->backgroundColor().alpha() == 0 && cell->backgroundView()->cornerRadius() == 0;
    }
    void moveDragOverTable()
    {
        // As the window system sends them: the enter, then the move, which
        // goes to the widget that took the enter.
        QMimeData data;
        QDragEnterEvent enter(QPoint(50, 50), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &enter);
        QDragMoveEvent move(QPoint(50, 50), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &move);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(table.viewport(), &leave);
    }

    // The rows' cells are handed the library's stores.
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ScreenStores stores;
    ThreadRows rows { stores };
    ThreadsTableView table;
};

TEST_F(ThreadsTableTest, TheDragImageCardsOnlyTheRowsOnScreen)
{
    ASSERT_NE(cellOf(0), nullptr);
    ASSERT_EQ(cellOf(50), nullptr);
    // The adaptor lists what it put on the pasteboard; the image replaces it.
    table.addDraggingCell(cellOf(1));
    const QPixmap image = table.dragImageForRows({ 0, 2, 50 });

    EXPECT_EQ(table.draggingCells(), (std::vector<ThreadTableCellView *> { cellOf(0), cellOf(2) }));
    EXPECT_TRUE(isCard(cellOf(0)));
    EXPECT_TRUE(isCard(cellOf(2)));
    EXPECT_FALSE(isCard(cellOf(3)));
    // Rows 0 to 2 laid out as in the table, row 1 not drawn.
    ASSERT_EQ(image.size(), QSize(table.viewport()->width(), 120));
    const QImage pixels = image.toImage();
    EXPECT_EQ(pixels.pixelColor(150, 20), QColor(Qt::white));
    EXPECT_EQ(pixels.pixelColor(150, 60).alpha(), 0);
    EXPECT_EQ(pixels.pixelColor(150, 100), QColor(Qt::white));
    // Rounded corners: the very corner stays clear.
    EXPECT_LT(pixels.pixelColor(0, 0).alpha(), 255);

    EXPECT_TRUE(table.dragImageForRows({ 60, 70 }).isNull());
    EXPECT_TRUE(table.draggingCells().empty());
}

TEST_F(ThreadsTableTest, AMoveOverTheTableRestoresOnlyCellsStillWhite)
{
    table.dragImageForRows({ 0, 1, 2 });
    // Listed twice by the adaptor: treated alike.
    table.addDraggingCell(cellOf(0));
    // Reconfigured while the drag runs: its colour is its own now.
    cellOf(1)->backgroundView()->setBackgroundColor(ColorPalette::mist());
    // And one cell went meanwhile.
    delete cellOf(2);
    EXPECT_EQ(table.draggingCells(), (std::vector<ThreadTableCellView *> { cellOf(0), cellOf(1), cellOf(0) }));

    moveDragOverTable();
    EXPECT_TRUE(isPlain(cellOf(0)));
    EXPECT_EQ(cellOf(1)->backgroundView()->backgroundColor(), ColorPalette::mist());
    EXPECT_EQ(cellOf(1)->backgroundView()->cornerRadius(), ThreadsTableView::cardCornerRadius);
    // Later moves find nothing white.
    cellOf(1)->backgroundView()->setBackgroundColor(Qt::white);
    table.draggingEnded();
    moveDragOverTable();
    EXPECT_TRUE(isCard(cellOf(1)));
}

TEST_F(ThreadsTableTest, TheDragEndEmptiesTheListAndLeavesTheLook)
{
    table.dragImageForRows({ 3, 4 });
    ASSERT_EQ(table.draggingCells().size(), 2u);
    table.draggingEnded();
    EXPECT_TRUE(table.draggingCells().empty());
    // A drag that never crossed the table leaves its cards as they are.
    EXPECT_TRUE(isCard(cellOf(3)));
    EXPECT_TRUE(isCard(cellOf(4)));
}

// The pictures of leaving rows made together are each row's own grab, pixel
// for pixel: selected and plain rows, one with its content slid part way out,
// over the list's clear viewport and over a filled one.
TEST_F(ThreadsTableTest, RowsPicturedTogetherAreEachRowsOwnGrab)
{
    table.selectRowIndexes({ 1, 2 }, false);
    ASSERT_NE(cellOf(3), nullptr);
    cellOf(3)->scrollView()->horizontalScrollBar()->setValue(-90);
    QCoreApplication::processEvents();
    std::vector<QWidget *> rowViews;
    for (int row = 0; row < 5; ++row)
        rowViews.push_back(table.rowViewAt(row));
    for (const bool filled : { false, true }) {
        SCOPED_TRACE(filled ? "filled viewport" : "clear viewport");
        table.viewport()->setAutoFillBackground(filled);
        if (filled) {
            QPalette palette = table.viewport()->palette();
            palette.setBrush(table.viewport()->backgroundRole(), table.rowViewAt(0)->palette().brush(QPalette::Window));
            table.viewport()->setPalette(palette);
        }
        const std::vector<QPixmap> pictures = KitTableView::grabChildren(table.viewport(), rowViews);
        ASSERT_EQ(pictures.size(), rowViews.size());
        for (size_t i = 0; i < rowViews.size(); ++i) {
            SCOPED_TRACE(i);
            const QImage own = rowViews[i]->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage together = pictures[i].toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(together.size(), own.size());
            EXPECT_TRUE(together == own);
        }
    }
}

} // namespace
} // namespace orvanta::test
