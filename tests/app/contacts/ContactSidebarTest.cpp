// The contact sidebar beside the contacts screen: a row click shows the
// contact's name and its group tokens from the group store; no contact shows
// the empty state and an empty strip.
#include "ContactsScreenFixture.h"

#include "contacts/ContactTableCells.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/ElidedLabel.h"
#include "mainwindow/RightSideBarViewController.h"
#include "state/UserDefaults.h"

#include "support/widgets/Screenshot.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvanta::test {

TEST_F(ContactsScreenTest, ARowClickShowsTheContactsNameAndGroupTokensInTheSidebar)
{
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    showPage(900, 700);
    ASSERT_TRUE(showsCount(60));
    RightSideBarViewController sidebar(*stores);
    sidebar.view()->resize(300, 700);
    sidebar.view()->show();
    EXPECT_TRUE(sidebar.emptyLabel()->isVisible());
    EXPECT_EQ(sidebar.groupsViewController()->visibleItemCount(), 0);

    auto *email = cellOf<ContactFieldTableCellView>("email", "kira.novak@tailspin.invalid");
    ASSERT_TRUE(email);
    click(email);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return sidebar.contact() != nullptr;
    }));
    EXPECT_EQ(sidebar.contact()->email, "kira.novak@tailspin.invalid");
    EXPECT_EQ(sidebar.contactNameLabel()->text(), "Kira Novak");
    EXPECT_FALSE(sidebar.emptyLabel()->isVisible());
    ContactGroupCollectionViewController *strip = sidebar.groupsViewController();
    std::vector<QString> tokens;
    for (int i = 0; i < strip->visibleItemCount(); ++i)
        tokens.push_back(strip->token(i)->groupLabel()->fullText());
    std::vector<QString> expected;
    for (const ContactGroup &group : ContactGroupStore::instance().fetchGroups(*sidebar.contact()))
        expected.push_back(group.name);
    EXPECT_EQ(tokens, expected);
    EXPECT_NE(std::find(tokens.begin(), tokens.end(), QStringLiteral("Customers")), tokens.end());
    EXPECT_TRUE(strip->view()->isVisible());
    EXPECT_EQ(strip->view()->geometry().topLeft(), QPoint(10, 10)) << "the strip sits 10 inside its container";

    StateStore::sharedInstance().emit(StateStoreAction::ContactSelected { nullptr, true });
    run(16ms);
    EXPECT_TRUE(sidebar.emptyLabel()->isVisible());
    EXPECT_EQ(strip->visibleItemCount(), 0);
    EXPECT_EQ(sidebar.contact(), nullptr);
}

} // namespace orvanta::test
