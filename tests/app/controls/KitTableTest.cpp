#include "TableFixture.h"

#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QScrollBar>

namespace orvanta::test {
namespace {

QColor colourAt(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

class KitTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.source.rows = 1000;
        window.source.height = [](int row) { return row % 3 == 0 ? 40.0 : 20.0; };
        showActive(&window);
        window.table->reloadData();
    }

    TableWindow window;
    TableView *table = window.table;
};

TEST_F(KitTableTest, CellsOnlyForRowsInViewAndReused)
{
    // 240 points of rows of 40, 20 and 20: about ten rows in view.
    const int inView = window.source.cellsMade;
    EXPECT_GE(inView, 9);
    EXPECT_LE(inView, 13);
    EXPECT_EQ(table->viewAt(0, 0)->property("text").toString(), QStringLiteral("Row 0"));

    for (int page = 0; page < 50; ++page)
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 240);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    EXPECT_LE(window.source.cellsMade, inView + 2);
    EXPECT_EQ(table->rowViewAt(0), nullptr);
    ASSERT_NE(table->viewAt(0, 999), nullptr);
    EXPECT_EQ(table->viewAt(0, 999)->property("text").toString(), QStringLiteral("Row 999"));
    EXPECT_LE(table->cellCount(), inView + 2);
}

TEST_F(KitTableTest, VariedHeightsPlaceRows)
{
    EXPECT_EQ(table->rectOfRow(0), QRect(0, 0, table->viewport()->width(), 40));
    EXPECT_EQ(table->rectOfRow(3).top(), 80);
    EXPECT_EQ(table->rowAt(QPoint(5, 79)), 2);
    EXPECT_EQ(table->rowAt(QPoint(5, 80)), 3);
    EXPECT_EQ(table->rowAt(QPoint(-1, 80)), -1);
    EXPECT_EQ(table->rectOfRow(1000), QRect());
}

TEST_F(KitTableTest, InsertAndRemoveKeepTheSelectionOnItsRows)
{
    table->setAllowsMultipleSelection(true);
    table->selectRowIndexes({ 2, 5 }, false);
    window.source.rows = 1002;
    table->insertRows(3, 2);
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int> { 2, 7 }));
    window.source.rows = 1001;
    table->removeRows(2, 1);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 6 });
    EXPECT_EQ(table->numberOfRows(), 1001);
}

TEST_F(KitTableTest, HoverFollowsThePointerAfterAScroll)
{
    // The pointer rests over the middle of the table.
    const QPoint resting(50, 100);
    QCursor::setPos(table->viewport()->mapToGlobal(resting));
    table->verticalScrollBar()->setValue(20);
    const int under = table->rowAt(resting);
    auto *hovered = static_cast<TableRowView *>(table->rowViewAt(under));
    EXPECT_EQ(hovered->backgroundColor(), window.source.mouseoverColor);

    table->verticalScrollBar()->setValue(400);
    EXPECT_EQ(table->rowViewAt(under), nullptr);
    auto *now = static_cast<TableRowView *>(table->rowViewAt(table->rowAt(resting)));
    EXPECT_EQ(now->backgroundColor(), window.source.mouseoverColor);
    auto *other = static_cast<TableRowView *>(table->rowViewAt(table->rowAt(QPoint(50, 5))));
    EXPECT_EQ(other->backgroundColor(), QColor(Qt::transparent));
}

TEST(TableRowViewTest, ColoursByHoverAndSelection)
{
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
    const struct {
        const char *name;
        QColor selected, mouseover, defaultColor;
        bool select, hover;
        KitTableView::HighlightStyle style;
        QColor shown; // over a white table
    } cases[] = {
        { "plain", red, blue, Qt::transparent, false, false, KitTableView::HighlightStyle::regular, white },
        { "hovered", red, blue, Qt::transparent, false, true, KitTableView::HighlightStyle::regular, blue },
        { "selected", red, blue, Qt::transparent, true, false, KitTableView::HighlightStyle::regular, red },
        { "no selected colour", QColor(), blue, Qt::transparent, true, false, KitTableView::HighlightStyle::regular,
            white },
        { "style none", red, blue, Qt::transparent, true, false, KitTableView::HighlightStyle::none, white },
        { "default background", red, blue, QColor(0, 255, 0), false, false, KitTableView::HighlightStyle::regular,
            QColor(0, 255, 0) },
        { "default without hover colour", red, QColor(), QColor(0, 255, 0), false, true,
            KitTableView::HighlightStyle::regular, white },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableWindow window;
        window.source.selectedColor = c.selected;
        window.source.mouseoverColor = c.mouseover;
        window.source.defaultColor = c.defaultColor;
        QPalette white = window.table->viewport()->palette();
        white.setColor(QPalette::Base, Qt::white);
        window.table->viewport()->setPalette(white);
        window.table->setSelectionHighlightStyle(c.style);
        window.table->reloadData();
        window.show();
        if (c.select)
            window.table->selectRow(1, false);
        KitRowView *row = window.table->rowViewAt(1);
        if (c.hover)
            enter(row);
        const QPoint centre = window.table->rectOfRow(1).center();
        EXPECT_EQ(colourAt(window.table->viewport(), centre), c.shown);
        if (c.select && c.style == KitTableView::HighlightStyle::regular && c.selected.isValid())
            saveScreenshot(&window, QStringLiteral("table-selected-row"));
    }
}

} // namespace
} // namespace orvanta::test
