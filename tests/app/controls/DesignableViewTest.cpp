/*
 * Checks a DesignableView's hover colour, its look set through Qt properties by name, and what it
 * paints. Colours are read both from the view and from grabbed pixels, so a value that is stored
 * but not drawn would fail.
 */
#include "controls/DesignableView.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QImage>

namespace orvanta::test {
namespace {

QColor pixelAt(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

TEST(DesignableViewTest, HoverColourShowsOnlyOnceALookWasSet)
{
    DesignableView view;
    view.resize(80, 40);
    std::vector<bool> calls;
    view.setHoverColor(Qt::red);
    view.onHover([&](bool inside) { calls.push_back(inside); });
    view.show();

    // With no background set, hovering changes no colour, yet the callback still runs. That is why
    // four calls are expected at the end.
    enter(&view);
    EXPECT_FALSE(view.backgroundColor().isValid());
    leave(&view);

    view.setBackgroundColor(Qt::blue);
    enter(&view);
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::red));
    EXPECT_EQ(pixelAt(&view, QPoint(40, 20)), QColor(Qt::red));
    // A change while inside is not what leaving puts back.
    view.setBackgroundColor(Qt::green);
    leave(&view);
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::blue));
    EXPECT_EQ(calls, (std::vector<bool> { true, false, true, false }));
}

TEST(DesignableViewTest, LookPropertiesByName)
{
    QWidget container;
    container.setStyleSheet(QStringLiteral("background: #00ff00"));
    container.resize(100, 60);
    // The container owns the view and deletes it.
    auto &view = *new DesignableView(&container);
    view.resize(40, 40);
    EXPECT_FALSE(view.backgroundColor().isValid());
    // setProperty() returns true only for properties the class declares.
    EXPECT_TRUE(view.setProperty("backgroundColor", QColor(Qt::white)));
    EXPECT_TRUE(view.setProperty("borderWidth", 2.0));
    EXPECT_TRUE(view.setProperty("borderColor", QColor(Qt::black)));
    EXPECT_TRUE(view.setProperty("isCircle", true));
    EXPECT_EQ(view.cornerRadius(), 20);
    // The radius is half the shorter side, so 80 by 40 still gives 20.
    view.resize(80, 40);
    EXPECT_EQ(view.cornerRadius(), 20);
    container.show();
    // Rounded: the container shows at the corner, the middle is white.
    EXPECT_EQ(pixelAt(&container, QPoint(1, 1)), QColor(0, 255, 0));
    EXPECT_EQ(pixelAt(&container, QPoint(40, 20)), QColor(Qt::white));
    EXPECT_EQ(pixelAt(&container, QPoint(40, 0)), QColor(Qt::black));
    saveScreenshot(&container, QStringLiteral("designable-view-rounded"));
}

} // namespace
} // namespace orvanta::test
