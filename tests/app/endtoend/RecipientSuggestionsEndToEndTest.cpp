// The contact suggestion list under a reply's To field after a demo sign-in:
// each contact's row with picture, name and address, a group's row with its
// icon and member count, and a press on a row choosing it for the field and
// for the contact sidebar's profile.
#include "EndToEndFixture.h"

#include "contacts/RSBHeaderViewController.h"
#include "contacts/SegmentStripView.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/ContactsSuggestionViewController.h"

#include <cstdlib>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The row of the contact with that full name; -1 when the list has none.
int rowOfContact(ContactsSuggestionViewController *list, const QString &fullName)
{
    for (std::size_t row = 0; row < list->items().size(); ++row) {
        const SuggestedContact *contact = list->items()[row].suggestedContact();
        if (contact && contact->fullName == fullName)
            return int(row);
    }
    return -1;
}

ContactTableCellView *cellOfRow(ContactsSuggestionViewController *list, int row)
{
    list->tableView()->layoutSubtreeIfNeeded();
    return dynamic_cast<ContactTableCellView *>(list->tableView()->viewAt(0, row));
}

TEST_F(EndToEndTest, AReplysSuggestionRowsShowPeopleAndGroupsAndAPressedRowReachesTheSidebar)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    ASSERT_TRUE(pane && sidebar);
    ASSERT_TRUE(demoContactsSynced());
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // The sidebar opens on the feed; its profile segment shows the card.
    RSBHeaderViewController *sidebarHeader = sidebar->rsbHeaderViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebarHeader->collectionView()->item(1) && sidebarHeader->collectionView()->item(1)->isVisible();
    }));
    click(sidebarHeader->collectionView()->item(1));
    run(400ms);
    ASSERT_EQ(sidebarHeader->selectedSection(), RSBSection::contactProfile);

    // Reply in a one-correspondent thread's last row.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
            ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1))
            : nullptr;
        return cell && cell->composeDraftView();
    }));
    const QStringList repliedTo = pane->draftMessage->to;
    ASSERT_FALSE(repliedTo.isEmpty());
    DraftRecipientsView *header = cell->composeDraftView()->recipientsView();
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);

    // "kir" in To: Kira Novak's row shows her picture, name and address.
    click(header->summaryButton());
    run(300ms);
    TokenField *to = header->toTokenField();
    ASSERT_TRUE(to->isVisible());
    click(to);
    type(to, QStringLiteral("kir"));
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *list = dynamic_cast<ContactsSuggestionViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(list);
    const int novak = rowOfContact(list, QStringLiteral("Kira Novak"));
    const int murphy = rowOfContact(list, QStringLiteral("Kira Murphy"));
    ASSERT_GE(novak, 0);
    ASSERT_GE(murphy, 0);
    const QString novakEmail = list->items()[std::size_t(novak)].suggestedContact()->email;
    EXPECT_EQ(novakEmail, QStringLiteral("kira.novak@tailspin.invalid"));
    ContactTableCellView *novakRow = cellOfRow(list, novak);
    ASSERT_TRUE(novakRow);
    EXPECT_TRUE(novakRow->nameLabel()->isVisible());
    EXPECT_EQ(novakRow->nameLabel()->text(), QStringLiteral("Kira Novak"));
    EXPECT_TRUE(novakRow->emailLabel()->isVisible());
    EXPECT_EQ(novakRow->emailLabel()->text(), novakEmail);
    EXPECT_FALSE(novakRow->noNameLabel()->isVisible());
    // Her photo from the service, in place of the placeholder.
    ImageView *avatar = novakRow->avatarImageView();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !avatar->image().isNull() && avatar->image().cacheKey() != avatar->placeholderImage().cacheKey();
    }));
    EXPECT_TRUE(avatar->imageUrl() && avatar->imageUrl()->endsWith(QStringLiteral("img/avatar/1.png")));
    ContactTableCellView *murphyRow = cellOfRow(list, murphy);
    ASSERT_TRUE(murphyRow);
    EXPECT_EQ(murphyRow->nameLabel()->text(), QStringLiteral("Kira Murphy"));
    run(300ms);
    saveScreenshot(window, QStringLiteral("recipients-suggestions-contacts"));

    // The keys highlight Kira Murphy: the sidebar follows the highlight.
    const int steps = murphy - list->tableView()->selectedRow();
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(to, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->tableView()->selectedRow(), murphy);
    const auto sidebarShows = [&](const QString &email) {
        return waitFor([&] {
            run(50ms);
            return sidebar->contact() && sidebar->contact()->email == email;
        });
    };
    const QString murphyEmail = list->items()[std::size_t(murphy)].suggestedContact()->email;
    EXPECT_TRUE(sidebarShows(murphyEmail));

    // A press on Kira Novak's row chooses her: her token in To, the list
    // closed, the focus still in the field and the sidebar's profile on her.
    const QRect novakRect = list->tableView()->rectOfRow(novak);
    click(list->tableView()->viewport(), novakRect.center());
    run(600ms);
    EXPECT_EQ(to->tokens(), repliedTo + QStringList { QStringLiteral("Kira Novak <") + novakEmail + QLatin1Char('>') });
    EXPECT_FALSE(header->popover()->isShown());
    EXPECT_TRUE(to->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == to);
    EXPECT_TRUE(sidebarShows(novakEmail));
    EXPECT_EQ(sidebarHeader->selectedSection(), RSBSection::contactProfile);
    EXPECT_EQ(sidebar->nameLabel()->text(), QStringLiteral("Kira Novak"));
    EXPECT_TRUE(sidebar->nameLabel()->isVisible());

    // "cust", typed after a click in the field: the group Customers with its
    // icon and its members' count.
    click(to);
    run(100ms);
    type(to, QStringLiteral("cust"));
    run(400ms);
    ASSERT_TRUE(header->popover()->isShown());
    ASSERT_FALSE(list->items().empty());
    const ContactGroup *customers = list->items().front().group();
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->name, QStringLiteral("Customers"));
    const std::size_t members = ContactStore::instance().fetch(*customers).size();
    ASSERT_GE(members, 2u);
    ContactTableCellView *groupRow = cellOfRow(list, 0);
    ASSERT_TRUE(groupRow);
    EXPECT_EQ(groupRow->nameLabel()->text(), QStringLiteral("Customers"));
    EXPECT_EQ(groupRow->emailLabel()->text(), QString::number(members) + QStringLiteral(" contacts"));
    EXPECT_TRUE(groupRow->emailLabel()->isVisible());
    EXPECT_FALSE(groupRow->noNameLabel()->isVisible());
    EXPECT_FALSE(groupRow->avatarImageView()->imageUrl());
    const QPixmap groupPicture = kit::namedImage(QStringLiteral("contactGroupBlue16"));
    ASSERT_FALSE(groupPicture.isNull());
    EXPECT_EQ(groupRow->avatarImageView()->image().cacheKey(), groupPicture.cacheKey());
    run(300ms);
    saveScreenshot(window, QStringLiteral("recipients-suggestions-group"));
    QTest::keyClick(to, Qt::Key_Escape);
    run(400ms);
    EXPECT_FALSE(header->popover()->isShown());
}

} // namespace
} // namespace orvanta::test
