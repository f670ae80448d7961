// The contact suggestion list: its rows as plain text, and what choosing a
// contact row, a group row or a row outside the items tells the state bus
// and the delegate.
#include "popovers/ContactsSuggestionViewController.h"

#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include "Observables/DisposeBag.h"

#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace orvanta::test {
namespace {

struct SuggestionChoices : ContactsSuggestionViewControllerDelegate {
    void suggestedContactSelected(const SuggestedContact &contact) override { events << "contact " + contact.email; }
    void contactGroupSelected(const ContactGroup &group) override { events << "group " + group.name; }
    QStringList events;
};

SuggestedContact suggestionFor(const QString &name, const QString &email)
{
    SuggestedContact contact;
    contact.fullName = name;
    contact.email = email;
    return contact;
}

TEST(SuggestionListTest, ChoosingARowTellsTheBusAndTheDelegate)
{
    ContactsSuggestionViewController::registerController();
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(
        ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier()));
    auto *list = dynamic_cast<ContactsSuggestionViewController *>(made.get());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->items().empty());
    EXPECT_TRUE(list->query().isEmpty());
    SuggestionChoices choices;
    list->setDelegate(&choices);
    std::vector<StateStoreAction::ContactEmailSelected> announced;
    DisposeBag bag;
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
            announced.push_back(*selected);
    }));

    list->update({ ContactItem::groupItem(ContactGroup(QStringLiteral("<b>Team</b>"))),
        ContactItem::contactItem(suggestionFor(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.example"))),
        ContactItem::contactItem(suggestionFor(QString(), QStringLiteral("bare@x.example"))) });
    KitTableView *table = list->tableView();
    table->resize(300, 200);
    table->layoutSubtreeIfNeeded();
    ASSERT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->rectOfRow(1).height(), 40);
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        auto *cell = static_cast<QLabel *>(table->viewAt(0, row));
        EXPECT_EQ(cell->textFormat(), Qt::PlainText);
        shown << cell->text();
    }
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("<b>Team</b>"), QStringLiteral("Ann Lee  ann@x.example"),
            QStringLiteral("bare@x.example") }));

    EXPECT_TRUE(list->shouldSelectRow(1));
    EXPECT_TRUE(list->shouldSelectRow(0));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].email, QStringLiteral("ann@x.example"));
    EXPECT_FALSE(announced[0].force);
    EXPECT_EQ(
        choices.events, (QStringList { QStringLiteral("contact ann@x.example"), QStringLiteral("group <b>Team</b>") }));

    for (int outside : { -1, 3, 100 })
        EXPECT_FALSE(list->shouldSelectRow(outside));
    EXPECT_EQ(choices.events.size(), 2);
    EXPECT_EQ(announced.size(), 1u);

    // A click on a row chooses it.
    showActive(table);
    click(table->viewport(), table->rectOfRow(2).center());
    EXPECT_EQ(choices.events.last(), QStringLiteral("contact bare@x.example"));
}

} // namespace
} // namespace orvanta::test
