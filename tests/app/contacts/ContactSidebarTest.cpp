// The contact sidebar beside the contacts screen: a row click shows the
// contact's name and its group tokens from the group store; no contact shows
// the empty state and an empty strip.
#include "ContactsScreenFixture.h"

#include "contacts/ComposeNoteViewController.h"
#include "contacts/ContactTableCells.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "kit/LayoutConstant.h"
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
    EXPECT_EQ(sidebar.nameLabel()->fullText(), "No contact selected");
    EXPECT_FALSE(sidebar.contactGroupsContainer()->isVisible());
    EXPECT_EQ(sidebar.collectionViewController()->visibleItemCount(), 0);

    auto *email = cellOf<ContactFieldTableCellView>("email", "kira.novak@tailspin.invalid");
    ASSERT_TRUE(email);
    click(email);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return sidebar.contact() != nullptr;
    }));
    EXPECT_EQ(sidebar.contact()->email, "kira.novak@tailspin.invalid");
    EXPECT_EQ(sidebar.nameLabel()->fullText(), "Kira Novak");
    EXPECT_EQ(sidebar.emailLabel()->fullText(), "kira.novak@tailspin.invalid");
    EXPECT_TRUE(sidebar.contactGroupsContainer()->isVisible());
    EXPECT_EQ(sidebar.contactGroupsContainer()->height(), RightSideBarViewController::groupAreaHeight);
    ContactGroupCollectionViewController *strip = sidebar.collectionViewController();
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
    // Through the sidebar's debounce.
    run(250ms);
    EXPECT_EQ(sidebar.nameLabel()->fullText(), "No contact selected");
    EXPECT_FALSE(sidebar.contactGroupsContainer()->isVisible());
    EXPECT_EQ(strip->visibleItemCount(), 0);
    EXPECT_EQ(sidebar.contact(), nullptr);
}

// The note editor sits under the token strip: a selected contact configures
// it (collapsed, for that contact), none hides it.
TEST_F(ContactsScreenTest, TheSidebarConfiguresTheNoteEditorForTheSelectedContactAndHidesItForNone)
{
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    RightSideBarViewController sidebar(*stores);
    sidebar.view()->resize(300, 700);
    sidebar.view()->show();
    ComposeNoteViewController *composer = sidebar.composeNoteViewController();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(sidebar.newNoteContainerView()->isAncestorOf(composer->view()));
    EXPECT_FALSE(composer->contact());

    Contact kira;
    kira.email = QStringLiteral("kira.novak@tailspin.invalid");
    kira.fullName = QStringLiteral("Kira Novak");
    StateStore::sharedInstance().emit(StateStoreAction::ContactSelected { std::make_shared<Contact>(kira), true });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return composer->contact().has_value();
    }));
    EXPECT_EQ(composer->contact()->email, kira.email);
    EXPECT_EQ(composer->heightConstraint()->constant(), ComposeNoteViewController::defaultHeight);
    ASSERT_TRUE(composer->webView());
    run(32ms);
    EXPECT_TRUE(composer->view()->isVisible());
    EXPECT_GT(sidebar.newNoteContainerView()->mapTo(sidebar.view(), QPoint(0, 0)).y(),
        sidebar.contactGroupsContainer()->mapTo(sidebar.view(), QPoint(0, 0)).y())
        << "under the token strip";

    StateStore::sharedInstance().emit(StateStoreAction::ContactSelected { nullptr, true });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !composer->contact().has_value();
    }));
    EXPECT_EQ(composer->heightConstraint()->constant(), 0);
}

} // namespace orvanta::test
