/*
 * Clicks a contact text field in a shown window and checks its text, the popover that opens and
 * what picking a row does. The popover's table offers the profile or a copy of the address: the
 * first arrives through the shared StateStore and is recorded in selections, the second lands on
 * the clipboard. Time is virtual, so the tests call settle after a click or pointer move before
 * looking at the result.
 */
#include "popovers/ContactTextField.h"
#include "Observables/DisposeBag.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "popovers/ContactPopoverViewController.h"
#include "state/StateStore.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Member order matters: clock comes first, so virtual time is installed before the window exists,
// and bag comes last, so it is destroyed before the selections its subscriber writes to.
class ContactTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                selections.emplace_back(selected->email, selected->force);
        }));
        window.resize(600, 400);
        field = new ContactTextField(&window);
        field->setGeometry(40, 30, 200, 20);
        showActive(&window);
    }
    // Delivers pending events, then moves time on by 16 ms, forty times over: 640 ms in which
    // queued work and timed effects take turns.
    void settle()
    {
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    ContactPopoverViewController *popoverContent() const
    {
        return field->popover()
            ? dynamic_cast<ContactPopoverViewController *>(field->popover()->contentViewController())
            : nullptr;
    }
    // A failed assertion in here ends this helper but not the calling test. The row's rectangle is
    // used in viewport coordinates, so the click goes to the viewport, not the table.
    void clickRow(PopoverWindowController *popover, int row)
    {
        auto *content = dynamic_cast<ContactPopoverViewController *>(popover->contentViewController());
        ASSERT_NE(content, nullptr);
        KitTableView *table = content->tableView();
        click(table->viewport(), table->rectOfRow(row).center());
        settle();
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    ContactTextField *field = nullptr;
    std::vector<std::pair<QString, bool>> selections;
    DisposeBag bag;
};

// The shown text keeps its case and blanks, while the popover's address is trimmed and lowercased:
// in the third case the blank after the address stays on screen but is gone from the popover.
TEST_F(ContactTextFieldTest, AddressesShowTheirNameAndOpenThePopoverOfTheBareAddress)
{
    const struct {
        QString email;
        QString shown;
        QString popoverEmail;
    } cases[] = {
        { QStringLiteral("\"Jane Roe\" <Jane.Roe@Example.com>"), QStringLiteral("Jane Roe"),
            QStringLiteral("jane.roe@example.com") },
        { QStringLiteral("Ada@Example.com"), QStringLiteral("Ada@Example.com"), QStringLiteral("ada@example.com") },
        { QStringLiteral("<Bob@Example.com >"), QStringLiteral("Bob@Example.com "), QStringLiteral("bob@example.com") },
        // "<" first: taken whole, shown as text.
        { QStringLiteral("<b>Mallory</b> <m@example.com>"), QStringLiteral("b>Mallory</b> <m@example.com"),
            QStringLiteral("m@example.com") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        field->setFromEmail(c.email);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(field->textFormat(), Qt::PlainText);
        click(field);
        settle();
        ASSERT_NE(popoverContent(), nullptr);
        EXPECT_TRUE(field->popover()->isShown());
        EXPECT_EQ(popoverContent()->email(), c.popoverEmail);
        EXPECT_EQ(popoverContent()->titleOfRow(ContactPopoverViewController::copyRow),
            QStringLiteral("Copy \"") + c.popoverEmail + QStringLiteral("\""));
        // Under the field, and big enough for its two rows.
        EXPECT_EQ(field->popover()->frame().top(), field->geometry().bottom() + 1 + 2);
        EXPECT_GE(field->popover()->frame().height(), 2 * ContactPopoverViewController::rowHeight);
        field->popover()->closeNow();
    }
}

TEST_F(ContactTextFieldTest, PopoverRowsShowTheProfileOrCopyTheAddressThenClose)
{
    field->setFromEmail(QStringLiteral("Ada Lovelace <Ada@Example.com>"));
    click(field);
    settle();
    ASSERT_NE(field->popover(), nullptr);
    clickRow(field->popover(), ContactPopoverViewController::showProfileRow);
    EXPECT_EQ(selections, (std::vector<std::pair<QString, bool>> { { QStringLiteral("ada@example.com"), true } }));
    // The field keeps its popover after closing, so the closed state and the cleared row can still
    // be read.
    EXPECT_FALSE(field->popover()->isShown());
    EXPECT_EQ(popoverContent()->tableView()->selectedRow(), -1);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    click(field);
    settle();
    clickRow(field->popover(), ContactPopoverViewController::copyRow);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ada@example.com"));
    EXPECT_FALSE(field->popover()->isShown());
    // One pick per click.
    EXPECT_EQ(selections.size(), 1u);
}

TEST_F(ContactTextFieldTest, RepeatedClicksOpenFreshPopoversAndAPickClosesTheHeldOne)
{
    field->setFromEmail(QStringLiteral("ada@example.com"));
    click(field);
    settle();
    // A QPointer turns null when its object is destroyed, which is how the first popover's end is
    // seen below.
    QPointer<PopoverWindowController> first = field->popover();
    ASSERT_TRUE(first);
    click(field);
    settle();
    QPointer<PopoverWindowController> second = field->popover();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The earlier one closed by its own outside-click rule, and is gone.
    EXPECT_FALSE(first);
    EXPECT_TRUE(second->isShown());

    clickRow(second, ContactPopoverViewController::copyRow);
    EXPECT_FALSE(second->isShown());
}

TEST_F(ContactTextFieldTest, TextsReuseAndFieldsOutsideAWindowOpenNothing)
{
    // The string is shown as it stands, quotes and brackets included, and gives the field no
    // address to open.
    field->setFromString(QStringLiteral("\"me\" <me@example.com>"));
    EXPECT_EQ(field->text(), QStringLiteral("\"me\" <me@example.com>"));
    click(field);
    settle();
    EXPECT_EQ(field->popover(), nullptr);

    field->setFromEmail(QStringLiteral("ada@example.com"), true);
    click(field);
    settle();
    ASSERT_NE(field->popover(), nullptr);
    // Reuse drops the popover and the address but leaves the text and the hover flag, so the field
    // still reads like an address yet opens nothing.
    field->prepareForReuse();
    EXPECT_EQ(field->popover(), nullptr);
    EXPECT_FALSE(field->email().has_value());
    EXPECT_EQ(field->text(), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(field->showHover());
    click(field);
    settle();
    EXPECT_EQ(field->popover(), nullptr);

    ContactTextField loose;
    loose.setFromEmail(QStringLiteral("ada@example.com"));
    click(&loose);
    settle();
    EXPECT_EQ(loose.popover(), nullptr);
}

TEST_F(ContactTextFieldTest, DimsUnderThePointerOnlyWithShowHover)
{
    // Both rounds share one field, so leaving must restore an alpha of 1.0 or the second would
    // start dimmed. The text is no address: the flag alone decides.
    for (const bool showHover : { true, false }) {
        SCOPED_TRACE(showHover);
        field->setFromString(QStringLiteral("Ada"), showHover);
        enter(field);
        settle();
        EXPECT_DOUBLE_EQ(kit::alpha(field), showHover ? ContactTextField::hoverAlpha : 1.0);
        leave(field);
        settle();
        EXPECT_DOUBLE_EQ(kit::alpha(field), 1.0);
    }
}

} // namespace
} // namespace orvanta::test
