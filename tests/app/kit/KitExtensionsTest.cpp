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

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST(ImageTintTest, PaintedPixelsTakeTheColourAndKeepTheirOpacity)
{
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
    EXPECT_EQ(tinted.pixelColor(1, 0).green(), 0);
    EXPECT_EQ(tinted.pixelColor(3, 1).alpha(), 0);
    // The original keeps its own colours.
    EXPECT_EQ(original.toImage().pixelColor(0, 0), QColor(255, 0, 0, 255));

    QImage empty(3, 3, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    const QImage stillEmpty = kit::imageWithColor(QPixmap::fromImage(empty), Qt::black).toImage();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(stillEmpty.pixelColor(x, y).alpha(), 0);
    }
    EXPECT_TRUE(kit::imageWithColor(QPixmap(), Qt::black).isNull());
}

TEST(TextRangesTest, MatchRangesAndWholeRanges)
{
    const std::optional<MatchResult> plain = Regex("b+").match(QStringLiteral("abbc"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(kit::ranges(*plain), (QList<TextRange> { { 1, 2 } }));

    const std::optional<MatchResult> grouped = Regex("(a)(x)?(b+)").match(QStringLiteral("😀abb"));
    ASSERT_TRUE(grouped.has_value());
    EXPECT_EQ(kit::ranges(*grouped), (QList<TextRange> { { 2, 3 }, { 2, 1 }, { TextRange::NotFound, 0 }, { 3, 2 } }));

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
    QColor colour = Qt::red;
    int numberOfRows(KitTableView *) override { return 10; }
    QWidget *viewFor(KitTableView *, int, int) override
    {
        auto *cell = new QWidget;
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
        for (int frame = 0; frame < count; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    QColor shownAt(int x) { return table.viewport()->grab().toImage().pixelColor(x, 50); }
    int right() const { return table.viewport()->width() - 5; }

    VirtualClock &clock = VirtualClock::install();
    ColourRows rows;
    KitTableView table;
};

TEST_F(FadeTransitionTest, TheOldRowsArePushedOutAsTheNewOnesComeIn)
{
    showActive(&table);
    frames(2);
    ASSERT_EQ(shownAt(100), QColor(Qt::red));
    kit::addFadeTransition(&table, 0.3);
    rows.colour = Qt::blue;
    table.reloadData();
    EXPECT_TRUE(kit::isRunningFadeTransition(&table));
    frames(6);
    // Part way: new rows on the left, old ones on the right.
    EXPECT_EQ(shownAt(5), QColor(Qt::blue));
    EXPECT_EQ(shownAt(right()), QColor(Qt::red));
    frames(20);
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
    EXPECT_EQ(shownAt(right()), QColor(Qt::blue));
}

TEST_F(FadeTransitionTest, ATableNotOnScreenReloadsAtOnce)
{
    kit::addFadeTransition(&table, 0.2);
    rows.colour = Qt::blue;
    table.reloadData();
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
}

TEST_F(FadeTransitionTest, ATableShownButNotYetOnScreenReloadsAtOnce)
{
    table.show();
    ASSERT_TRUE(table.isVisible());
    ASSERT_FALSE(table.testAttribute(Qt::WA_Mapped)) << "exposed before the event loop turned";
    kit::addFadeTransition(&table, 0.2);
    rows.colour = Qt::blue;
    table.reloadData();
    EXPECT_FALSE(kit::isRunningFadeTransition(&table));
    frames(2);
    EXPECT_EQ(shownAt(right()), QColor(Qt::blue));
}

} // namespace
} // namespace orvanta::test
