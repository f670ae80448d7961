/*
 * Shows a text field in a popover under a button and drives it with Return and Escape. The fixture
 * puts the anchor in an active window, and settle() turns the event loop and the virtual clock
 * together, so opening and closing finish without real waiting. Texts handed to the completion
 * gather in one list, compared in order.
 */
#include "controls/TextFieldViewController.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class TextFieldPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        anchor = new QPushButton(QStringLiteral("New list"), &window);
        // The bottom edge is 30 + 60 = 90 and the left edge 40, which leads to the popover frame
        // expected at (40, 92).
        anchor->setGeometry(40, 30, 320, 60);
        showActive(&window);
    }
    void settle()
    {
        // 40 frames of 16 ms make 640 ms of virtual time.
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }

    // Members are constructed in this order, so the virtual clock is in place before the window
    // and the popover exist.
    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QPushButton *anchor = nullptr;
    PopoverWindowController popover { false, true };
    QStringList completed;
};

TEST_F(TextFieldPopoverTest, OpensUnderTheViewFocusedAndReturnCompletesEachTime)
{
    auto *controller = new TextFieldViewController;
    controller->show(anchor, QStringLiteral("List name"), &popover, [&](const QString &text) { completed << text; });
    settle();
    ASSERT_TRUE(popover.isShown());
    // 200 × 27 whatever the view's size, 2 under it.
    EXPECT_EQ(popover.frame(), QRect(40, 92, 200, 27));
    EXPECT_EQ(controller->textField()->placeholderText(), QStringLiteral("List name"));
    EXPECT_EQ(QApplication::focusWidget(), controller->textField());
    saveScreenshot(&window, QStringLiteral("text-field-popover"));

    pressKey(controller->textField(), Key::return_);
    type(controller->textField(), QStringLiteral("Travel"));
    pressKey(controller->textField(), Key::return_);
    pressKey(controller->textField(), Key::return_);
    // Neither an empty text nor a repeated one is held back. QString() compares equal to any empty
    // string.
    EXPECT_EQ(completed, QStringList({ QString(), QStringLiteral("Travel"), QStringLiteral("Travel") }));
    EXPECT_TRUE(popover.isShown()); // the completion decides about closing
}

TEST_F(TextFieldPopoverTest, EscapeClosesWithoutCompleting)
{
    auto *controller = new TextFieldViewController;
    controller->show(anchor, QStringLiteral("Group name"), &popover, [&](const QString &text) { completed << text; });
    settle();
    type(controller->textField(), QStringLiteral("Half"));
    // With Shift held, closing must not depend on a bare Escape.
    pressKey(controller->textField(), Key::escape, { KeyModifier::shift });
    settle();
    EXPECT_FALSE(popover.isShown());
    EXPECT_TRUE(completed.isEmpty());
}

TEST_F(TextFieldPopoverTest, AViewInNoWindowShowsAndKeepsNothing)
{
    TextFieldViewController controller;
    QWidget loose;
    controller.show(&loose, QStringLiteral("List name"), &popover, [&](const QString &text) { completed << text; });
    EXPECT_FALSE(popover.isShown());
    // The popover outlives this local controller, so it must not have kept a pointer to it.
    EXPECT_EQ(popover.contentViewController(), nullptr);
    EXPECT_EQ(controller.popover(), nullptr);
}

} // namespace
} // namespace orvanta::test
