/*
 * Drives two Button widgets in a 400 by 300 window with simulated pointer input and a virtual
 * clock, so hover delays and fades pass without real waiting. The tip tests set a tip, enter a
 * button, advance the clock and then read the one static popover of HoverTipViewController, which
 * both buttons use. The other fixture tests grab the button's pixels, read its alpha or count its
 * clicks. The last test stands outside the fixture and reads the texts built for thread actions
 * after a sign-in that chooses the hotkeys.
 */
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/HoverTipViewController.h"
#include "kit/Popover.h"
#include "kit/ViewAlpha.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        first = new Button(QStringLiteral("Archive"), &window);
        // At y 200 there is room for a tip above each button. The second button ends at x 350,
        // only 50 from the right edge, so a wide tip centred on it would not fit without being
        // moved.
        first->setGeometry(20, 200, 100, 30);
        second = new Button(QStringLiteral("Delete"), &window);
        second->setGeometry(250, 200, 100, 30);
        window.show();
    }

    static bool tipShown() { return HoverTipViewController::popover().isShown(); }
    static QString tipText()
    {
        // The cast is unchecked and holds only while the popover's content is a
        // HoverTipViewController. No content gives an empty string, so check tipShown() before
        // relying on the text.
        auto *controller
            = static_cast<HoverTipViewController *>(HoverTipViewController::popover().contentViewController());
        return controller ? controller->messageTextField()->text() : QString();
    }
    void runAnimations()
    {
        // Events run before each step so that animations started from the queue are under way when
        // time moves. The loop covers 100 frames of 16 ms, 1.6 s in all.
        QCoreApplication::processEvents();
        for (int frame = 0; frame < 100; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }

    // Members are built in this order, so the clock is installed before the widgets exist. The
    // window owns both buttons through their parent.
    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    Button *first = nullptr;
    Button *second = nullptr;
};

TEST_F(ButtonTest, TipAppearsAfterHalfASecondAndGoesOnLeaving)
{
    first->setHoverTip(QStringLiteral("Archive (E)"));
    enter(first);
    clock.advance(499ms);
    EXPECT_FALSE(tipShown());
    clock.advance(1ms);
    ASSERT_TRUE(tipShown());
    EXPECT_EQ(tipText(), QStringLiteral("Archive (E)"));
    // Above the button, inside the window.
    const QRect frame = HoverTipViewController::popover().frame()->geometry();
    // Y grows downwards, so a bottom edge no greater than the button's top means the tip is above
    // it.
    EXPECT_LE(frame.bottom(), first->geometry().top());
    EXPECT_TRUE(window.rect().contains(frame));
    saveScreenshot(&window, QStringLiteral("button-hover-tip"));

    leave(first);
    EXPECT_FALSE(tipShown());
}

TEST_F(ButtonTest, NoTipWhenLeftEarlierOrGone)
{
    std::vector<bool> hovers;
    first->onHover([&](bool inside) { hovers.push_back(inside); });
    first->setHoverTip(QStringLiteral("Archive"));
    enter(first);
    clock.advance(200ms);
    leave(first);
    // 200 ms and 400 ms pass the half second, so a delay that leaving did not cancel would have
    // shown the tip by now.
    clock.advance(400ms);
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(hovers, (std::vector<bool> { true, false }));

    second->setHoverTip(QStringLiteral("Delete"));
    enter(second);
    // The button goes while its delay is still running. Its destructor also takes it out of the
    // window, which therefore does not delete it again.
    delete second;
    second = nullptr;
    clock.advance(1s);
    EXPECT_FALSE(tipShown());

    enter(first);
    // Without a parent the button belongs to the test, which deletes it at the end.
    first->setParent(nullptr); // out of its window
    clock.advance(1s);
    EXPECT_FALSE(tipShown());
    delete first;
}

TEST_F(ButtonTest, OneTipMovesBetweenButtons)
{
    first->setHoverTip(QStringLiteral("Archive"));
    second->setHoverTip(QStringLiteral("Delete"));
    enter(first);
    clock.advance(500ms);
    ASSERT_TRUE(tipShown());
    QWidget *frame = HoverTipViewController::popover().frame();

    leave(first);
    enter(second);
    clock.advance(500ms);
    ASSERT_TRUE(tipShown());
    EXPECT_EQ(tipText(), QStringLiteral("Delete"));
    // The same frame widget is expected to serve both buttons.
    EXPECT_EQ(HoverTipViewController::popover().frame(), frame);
    EXPECT_GE(frame->geometry().center().x(), second->geometry().left());
}

TEST_F(ButtonTest, TipsOfAnyLengthStayInTheWindow)
{
    for (const QString &text : { QString(""), QString(5000, QLatin1Char('x')), QString(400, QLatin1Char(' ')) }) {
        second->setHoverTip(text);
        enter(second);
        clock.advance(500ms);
        ASSERT_TRUE(tipShown());
        EXPECT_TRUE(window.rect().contains(HoverTipViewController::popover().frame()->geometry()));
        leave(second);
    }
    // A tip set to none shows nothing.
    second->setHoverTip(std::nullopt);
    enter(second);
    clock.advance(500ms);
    EXPECT_FALSE(tipShown());
}

TEST_F(ButtonTest, SettingATipClearsThePlainTooltip)
{
    first->setToolTip(QStringLiteral("plain"));
    // Even a call that sets no tip clears the tooltip QWidget holds.
    first->setHoverTip(std::nullopt);
    EXPECT_TRUE(first->toolTip().isEmpty());
}

TEST_F(ButtonTest, DimsWhileHoveredOnlyWithShowHover)
{
    first->setShowHover(true);
    enter(first);
    runAnimations();
    EXPECT_NEAR(kit::alpha(first), Button::hoverAlpha, 1e-6);
    leave(first);
    runAnimations();
    // At rest the alpha is exactly 1 and the graphics effect is gone, not merely left at full
    // opacity.
    EXPECT_EQ(kit::alpha(first), 1.0);
    EXPECT_EQ(first->graphicsEffect(), nullptr);

    enter(second);
    runAnimations();
    EXPECT_EQ(kit::alpha(second), 1.0);
}

TEST_F(ButtonTest, PressedShowsTheHighlightColour)
{
    first->setBackgroundColor(Qt::white);
    first->setHighlightColor(Qt::blue);
    first->setCornerRadius(4);
    // This point is at mid height on the left side, clear of the corner arcs of radius 4 and of
    // the title, so it shows the plain fill.
    const QPoint corner(4, 15);
    EXPECT_EQ(first->grab().toImage().pixelColor(corner), QColor(Qt::white));
    QTest::mousePress(first, Qt::LeftButton);
    EXPECT_EQ(first->grab().toImage().pixelColor(corner), QColor(Qt::blue));
    QTest::mouseRelease(first, Qt::LeftButton);
    EXPECT_EQ(first->grab().toImage().pixelColor(corner), QColor(Qt::white));
}

TEST_F(ButtonTest, ADisabledButtonIsDrawnFadedAndComesBackWhenEnabled)
{
    first->setBackgroundColor(ColorPalette::blue());
    const QPoint inside(8, 15); // beside the title
    const QColor enabled = first->grab().toImage().pixelColor(inside);
    EXPECT_EQ(enabled, ColorPalette::blue());
    first->setEnabled(false);
    const QColor disabled = first->grab().toImage().pixelColor(inside);
    EXPECT_NE(disabled, enabled);
    EXPECT_GT(disabled.lightness(), enabled.lightness());
    first->setEnabled(true);
    EXPECT_EQ(first->grab().toImage().pixelColor(inside), enabled);
}

TEST_F(ButtonTest, ClicksWorkWithoutTakingFocus)
{
    int clicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++clicks; });
    click(first);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(first->hasFocus());
}

TEST(HoverTipTest, ThreadActionTipsNameTheirShortcut)
{
    // The shortcut in each tip depends on the signed-in user's hotkeys, so signing in comes first.
    signIn(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":"gmail"}})");
    EXPECT_EQ(HoverTip::forAction(ThreadAction::archive).message, QStringLiteral("Archive (E)"));
    EXPECT_EQ(HoverTip::forAction(ThreadAction::markAsUnread).message, QStringLiteral("Mark Read/Unread (Shift+U)"));
    EXPECT_EQ(HoverTip::forAction(ThreadAction::compose).message, QStringLiteral("Compose (C)"));
    EXPECT_EQ(HoverTip::forAction(ThreadAction::markAsSpam).message, QString());
    EXPECT_EQ(HoverTip::forAction(ThreadAction::none).message, QString());
}

} // namespace
} // namespace orvanta::test
