/*
 * Checks the table view through a fixture window whose source supplies row counts, heights, texts
 * and colours. One suite covers which rows get cells, where rows lie, and how selection and hover
 * follow changes and scrolling. Another compares the pixels of a table with reused row views to
 * those of a fresh one after the same changes. The last paints a single row in each mix of
 * selection, hover and colours. The source has to be changed before the table is told, because the
 * table asks it for the new state.
 */
#include "TableFixture.h"

#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QScrollBar>

#include <functional>
#include <set>

namespace orvanta::test {
namespace {

// Grabbing paints the widget with its children, so this is the colour as it is seen and not a
// stored property.
QColor colourAt(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

class KitTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.source.rows = 1000;
        // Three rows in a row take 40 + 20 + 20 = 80 points, which the positions in the tests
        // below are worked out from.
        window.source.height = [](int row) { return row % 3 == 0 ? 40.0 : 20.0; };
        showActive(&window);
        window.table->reloadData();
    }

    TableWindow window;
    // Taken from the window, so the window must stay declared above it.
    TableView *table = window.table;
};

TEST_F(KitTableTest, CellsOnlyForRowsInViewAndReused)
{
    // 240 points of rows of 40, 20 and 20: about ten rows in view.
    const int inView = window.source.cellsMade;
    // 240 points hold three groups of three rows, so nine at least. The upper bound leaves room
    // for rows cut at the edges and a few spare ones.
    EXPECT_GE(inView, 9);
    EXPECT_LE(inView, 13);
    EXPECT_EQ(table->viewAt(0, 0)->property("text").toString(), QStringLiteral("Row 0"));

    for (int page = 0; page < 50; ++page)
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 240);
    // Fifty pages cover 12000 of 26680 points, so the last step jumps straight to the end.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    // Hundreds of rows have gone by, yet at most two more cells may have been made: the others
    // must have been used again.
    EXPECT_LE(window.source.cellsMade, inView + 2);
    EXPECT_EQ(table->rowViewAt(0), nullptr);
    ASSERT_NE(table->viewAt(0, 999), nullptr);
    EXPECT_EQ(table->viewAt(0, 999)->property("text").toString(), QStringLiteral("Row 999"));
    EXPECT_LE(table->cellCount(), inView + 2);
}

TEST_F(KitTableTest, VariedHeightsPlaceRows)
{
    EXPECT_EQ(table->rectOfRow(0), QRect(0, 0, table->viewport()->width(), 40));
    // Rows 0 to 2 fill the points 0 to 79, so 79 still belongs to row 2 and 80 is the first of row
    // 3.
    EXPECT_EQ(table->rectOfRow(3).top(), 80);
    EXPECT_EQ(table->rowAt(QPoint(5, 79)), 2);
    EXPECT_EQ(table->rowAt(QPoint(5, 80)), 3);
    // A point left of the table belongs to no row, and a row past the last has an empty rectangle.
    EXPECT_EQ(table->rowAt(QPoint(-1, 80)), -1);
    EXPECT_EQ(table->rectOfRow(1000), QRect());
}

TEST_F(KitTableTest, InsertAndRemoveKeepTheSelectionOnItsRows)
{
    table->setAllowsMultipleSelection(true);
    table->selectRowIndexes({ 2, 5 }, false);
    // The source counts the new rows before the table hears of them, so both agree when the table
    // asks.
    window.source.rows = 1002;
    table->insertRows(3, 2);
    // Two rows come in at 3: row 2 lies before them and stays, row 5 moves to 7.
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int> { 2, 7 }));
    window.source.rows = 1001;
    table->removeRows(2, 1);
    // Removing row 2 takes it out of the selection and moves row 7 up to 6.
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 6 });
    EXPECT_EQ(table->numberOfRows(), 1001);
}

TEST_F(KitTableTest, HoverFollowsThePointerAfterAScroll)
{
    // The pointer rests over the middle of the table.
    const QPoint resting(50, 100);
    // The pointer is placed once and then stays still; from here on only the rows move beneath it.
    QCursor::setPos(table->viewport()->mapToGlobal(resting));
    table->verticalScrollBar()->setValue(20);
    const int under = table->rowAt(resting);
    auto *hovered = static_cast<TableRowView *>(table->rowViewAt(under));
    EXPECT_EQ(hovered->backgroundColor(), window.source.mouseoverColor);

    // The pointer at 100 is now 500 points into the rows, over row 18, which spans 480 to 520. The
    // row hovered before has left the view and has no row view any more.
    table->verticalScrollBar()->setValue(400);
    EXPECT_EQ(table->rowViewAt(under), nullptr);
    auto *now = static_cast<TableRowView *>(table->rowViewAt(table->rowAt(resting)));
    EXPECT_EQ(now->backgroundColor(), window.source.mouseoverColor);
    // Another row in view must have no hover colour, or the highlight would have stayed on a
    // reused row view.
    auto *other = static_cast<TableRowView *>(table->rowViewAt(table->rowAt(QPoint(50, 5))));
    EXPECT_EQ(other->backgroundColor(), QColor(Qt::transparent));
}

// Row views that scrolled out serve the rows scrolling in: after new texts,
// a selection, a resize and another font the table paints what a fresh table
// of the same rows does.
TEST(KitTableReuseTest, ReusedRowViewsPaintWhatFreshOnesDo)
{
    // No row under the pointer on either table.
    QCursor::setPos(QPoint(-1000, -1000));
    // Both tables get the same rows, colours and white background, so a difference in the pixels
    // can only come from the row views.
    const auto prepare = [](TableWindow &window, ListSource::RowViews rowViews) {
        window.source.rows = 300;
        window.source.height = [](int row) { return row % 4 == 0 ? 36.0 : 22.0; };
        window.source.rowViews = rowViews;
        window.source.defaultColor = QColor(250, 240, 200);
        QPalette white = window.table->viewport()->palette();
        white.setColor(QPalette::Base, Qt::white);
        window.table->viewport()->setPalette(white);
    };
    QFont larger = QApplication::font();
    larger.setPixelSize(19);
    larger.setBold(true);
    const struct {
        const char *name;
        ListSource::RowViews rowViews;
    } kinds[] = { { "reused under an identifier", ListSource::RowViews::reused },
        { "the table's own", ListSource::RowViews::plain } };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        TableWindow reused;
        prepare(reused, kind.rowViews);
        reused.show();
        reused.table->reloadData();
        reused.table->selectRowIndexes({ 3 }, false);
        // Every row view goes through the pool a few times, the selected one
        // among them.
        std::set<const KitRowView *> seen;
        // Eight pages of 240 points show some seventy different rows. Rows out of view have no row
        // view, and the set keeps each one met once, so a small set means that the same ones came
        // round again.
        for (int page = 0; page < 8; ++page) {
            reused.table->verticalScrollBar()->setValue(page * 240);
            for (int row = 0; row < reused.table->numberOfRows(); ++row) {
                if (const KitRowView *view = reused.table->rowViewAt(row))
                    seen.insert(view);
            }
        }
        EXPECT_LE(seen.size(), 30u) << "row views were made anew";
        // The steps build on each other, as all of them act on the same table. The first does
        // nothing itself: the scroll to the top that follows each step is the change it checks.
        const struct {
            const char *name;
            std::function<void(TableWindow &)> act;
        } steps[] = {
            { "scrolled back", [](TableWindow &) {} },
            { "new texts",
                [](TableWindow &window) {
                    window.source.text = QStringLiteral("Another text for row %1");
                    window.table->reloadData();
                } },
            { "another selection", [](TableWindow &window) { window.table->selectRowIndexes({ 1 }, false); } },
            { "narrower", [](TableWindow &window) { window.resize(180, 300); } },
            { "another font", [&larger](TableWindow &window) { window.setFont(larger); } },
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            step.act(reused);
            reused.table->verticalScrollBar()->setValue(0);
            TableWindow fresh;
            // A new table of the same rows, whose row views are all new.
            prepare(fresh, kind.rowViews == ListSource::RowViews::reused ? ListSource::RowViews::made : kind.rowViews);
            // The fresh table takes over the text, font, size and selection that the reused one
            // has reached by now, so it shows the same state without the history.
            fresh.source.text = reused.source.text;
            fresh.setFont(reused.font());
            fresh.resize(reused.size());
            fresh.show();
            fresh.table->reloadData();
            fresh.table->selectRowIndexes(reused.table->selectedRowIndexes(), false);
            // Layout and paint events still pending are handled before the two tables are grabbed.
            QCoreApplication::processEvents();
            EXPECT_TRUE(reused.table->viewport()->grab().toImage() == fresh.table->viewport()->grab().toImage());
        }
    }
}

TEST(TableRowViewTest, ColoursByHoverAndSelection)
{
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
    // Each case gives the three colours, the state of the row and the colour expected at its
    // centre. An invalid colour paints nothing: a selected row without a selection colour shows
    // the white table. A hovered row without a hover colour shows white too, not its green default
    // background.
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
        // A new window for each case, so no selection or hover is carried over.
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
        // Hover is brought about by sending the row view an enter event, without moving the real
        // pointer.
        if (c.hover)
            enter(row);
        const QPoint centre = window.table->rectOfRow(1).center();
        EXPECT_EQ(colourAt(window.table->viewport(), centre), c.shown);
        // Only the case named "selected" meets all three conditions, so the picture is saved once.
        if (c.select && c.style == KitTableView::HighlightStyle::regular && c.selected.isValid())
            saveScreenshot(&window, QStringLiteral("table-selected-row"));
    }
}

} // namespace
} // namespace orvanta::test
