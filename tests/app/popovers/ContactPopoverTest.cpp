// The address popover's rows on their own: a real table offscreen, picked by
// presses, the real state bus and the clipboard.
#include "Observables/DisposeBag.h"
#include "kit/KitTableView.h"
#include "popovers/ContactPopoverViewController.h"
#include "state/StateStore.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <utility>
#include <vector>

namespace orvanta::test {

namespace {

// Shows the address popover's table without a popover around it, presses its rows and watches the
// three places where a choice can be seen: the state bus, the clipboard and the completion
// callback. Set-up subscribes to the bus and keeps the profile requests, while each controller is
// given a callback that raises a counter. The counter and the list run on through a test, so later
// checks expect running totals.
class ContactPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                profiles.emplace_back(selected->email, selected->force);
        }));
    }
    // A popover for email shown on its own, its completion counted.
    std::unique_ptr<ContactPopoverViewController> open(const QString &email)
    {
        auto controller = std::make_unique<ContactPopoverViewController>(email, [this] { ++completions; });
        KitTableView *table = controller->tableView();
        // With no popover to size it, the table gets its height here, so that both rows are there
        // to be pressed.
        table->resize(240, controller->tableHeight());
        showActive(table);
        return controller;
    }
    static void pick(ContactPopoverViewController *controller, int row)
    {
        KitTableView *table = controller->tableView();
        click(table->viewport(), table->rectOfRow(row).center());
        // Lets a selection that is handed on through the event loop arrive before the test looks.
        QCoreApplication::processEvents();
    }

    VirtualClock &clock = VirtualClock::install();
    std::vector<std::pair<QString, bool>> profiles;
    int completions = 0;
    // Declared last and so destroyed first: the subscription ends while the list it writes to
    // still exists.
    DisposeBag bag;
};

TEST_F(ContactPopoverTest, TheRowsShowTheProfileOrCopyTheAddressThenRunTheCompletionOnce)
{
    const QString email = QStringLiteral("\"Roe, Jane\" <Jane.Roe@Example.COM>");
    const auto controller = open(email);
    EXPECT_EQ(controller->options(), QList<ContactOption>({ ContactOption::showProfile, ContactOption::copyEmail }));
    EXPECT_EQ(controller->titleOfRow(0), "Show Profile");
    EXPECT_EQ(controller->titleOfRow(1), "Copy \"\"Roe, Jane\" <Jane.Roe@Example.COM>\"");
    // A row past the end gives an empty title.
    EXPECT_EQ(controller->titleOfRow(2), "");

    // A known text beforehand, so the check below can only pass through the copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    pick(controller.get(), 1);
    // Copying keeps the address as given, with name, quotes and capitals; the profile row further
    // down sends only the bare address in lower case.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), email);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(profiles.empty());
    // The highlight is dropped after a pick, so the rows act as buttons and not as a lasting
    // selection.
    EXPECT_EQ(controller->tableView()->selectedRow(), -1);

    pick(controller.get(), 0);
    EXPECT_EQ(profiles, (std::vector<std::pair<QString, bool>> { { QStringLiteral("jane.roe@example.com"), true } }));
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(controller->tableView()->selectedRow(), -1);
    EXPECT_TRUE(controller->tableView()->selectedRowIndexes().empty());
}

TEST_F(ContactPopoverTest, TheTableIsTwoRowsTallForAnyRowHeight)
{
    const auto controller = open(QStringLiteral("ann@x.org"));
    for (const double height : { 32.0, 20.0, 47.5 }) {
        SCOPED_TRACE(height);
        controller->setRowHeight(height);
        KitTableView *table = controller->tableView();
        // The total is rounded up, not each row: 47.5 gives 95, where rounding per row would give
        // 96.
        EXPECT_EQ(table->height(), int(std::ceil(2 * height)));
        EXPECT_EQ(controller->preferredSize(100).height(), table->height());
        // QRect's bottom is the last row of pixels inside, so one is added to get the edge that
        // must meet the table's height.
        EXPECT_EQ(table->rectOfRow(1).bottom() + 1, int(std::ceil(2 * height)));
    }
}

} // namespace

} // namespace orvanta::test
