// The contacts menu offscreen over the group store on a store file and the
// state bus: its rows and their order, what a click chooses and announces,
// the highlight following the store and choices made elsewhere, and what
// each row shows.
#include "ContactsScreenFixture.h"

#include "contacts/ContactsMenuTableCellView.h"
#include "contacts/ContactsMenuViewController.h"
#include "controls/Button.h"

#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>

namespace orvanta::test {
namespace {

ContactGroup menuGroup(const QString &id, const QString &name, std::optional<QString> team = std::nullopt)
{
    ContactGroup group(name, std::move(team));
    group.id = id;
    return group;
}

class ContactsMenuTest : public ContactsScreenTest {
protected:
    bool storesDemoContacts() const override { return false; }
    void TearDown() override
    {
        watching.dispose();
        menu.reset();
        menuHost.reset();
        ContactsScreenTest::TearDown();
    }
    void showMenu(const std::vector<ContactGroup> &groups)
    {
        for (const ContactGroup &group : groups)
            ASSERT_TRUE(Cache::sharedInstance().save(group));
        menu = std::make_unique<ContactsMenuViewController>(*stores);
        menuHost = std::make_unique<QWidget>();
        menu->view()->setParent(menuHost.get());
        menu->view()->setGeometry(0, 0, 220, 500);
        menuHost->resize(220, 500);
        showActive(menuHost.get());
        menu->updateItems();
        run(50ms);
        watching = Observable<StateStoreAction>(StateStore::sharedInstance())
                       .observeOn(Scheduler::main())
                       .subscribeNext([this](const StateStoreAction &action) {
                           if (const auto *selected = action.payload<StateStoreAction::ContactMenuItemSelected>())
                               announced << ContactsMenuItem::fromSelection(*selected).identifier();
                       });
    }
    // What the rows on screen show, in order.
    QStringList shownTitles()
    {
        QStringList titles;
        TableView *table = menu->tableView();
        table->layoutSubtreeIfNeeded();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ContactsMenuTableCellView *>(table->viewAt(0, row));
            titles << (cell ? cell->mailboxTitle()->text() : QStringLiteral("<none>"));
        }
        return titles;
    }
    QStringList itemTitles() const
    {
        QStringList titles;
        for (const ContactsMenuItem &item : menu->items())
            titles << item.title();
        return titles;
    }
    int highlighted() const
    {
        const std::set<int> rows = menu->tableView()->selectedRowIndexes();
        return rows.size() == 1 ? *rows.begin() : -1;
    }
    void clickRow(int row)
    {
        TableView *table = menu->tableView();
        click(table->viewport(), table->rectOfRow(row).center());
        run(50ms);
    }
    int rowOf(const QString &identifier) const
    {
        for (size_t row = 0; row < menu->items().size(); ++row) {
            if (menu->items()[row].identifier() == identifier)
                return int(row);
        }
        return -1;
    }

    std::unique_ptr<QWidget> menuHost;
    std::unique_ptr<ContactsMenuViewController> menu;
    Disposable watching;
    QStringList announced;
};

} // namespace

TEST_F(ContactsMenuTest, TheGroupsFollowAllContactsAndTheHeaderByLowerCasedName)
{
    struct Row {
        const char *name;
        std::vector<ContactGroup> groups;
        QStringList expected;
    };
    const std::vector<Row> table {
        { "no groups", {}, { "All Contacts", "Groups" } },
        { "case ignored", { menuGroup("g1", "gamma"), menuGroup("g2", "alpha"), menuGroup("g3", "Beta") },
            { "All Contacts", "Groups", "alpha", "Beta", "gamma" } },
        { "apple before Zed", { menuGroup("g1", "Zed"), menuGroup("g2", "apple") },
            { "All Contacts", "Groups", "apple", "Zed" } },
        { "equal names by id", { menuGroup("gb", "team"), menuGroup("ga", "Team") },
            { "All Contacts", "Groups", "Team", "team" } },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        Cache::sharedInstance().delete_(Query { .entity = ContactGroup::entityName() });
        ASSERT_NO_FATAL_FAILURE(showMenu(row.groups));
        EXPECT_EQ(itemTitles(), row.expected);
        EXPECT_EQ(shownTitles(), row.expected);
        EXPECT_EQ(highlighted(), 0) << "all contacts, once loaded";
        EXPECT_EQ(menu->tableView()->rectOfRow(1).height(), 30);
        watching.dispose();
        menu.reset();
        menuHost.reset();
    }
}

TEST_F(ContactsMenuTest, AClickChoosesAndAnnouncesARowOnceAndTheHighlightFollowsTheStore)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers"), menuGroup("g2", "Suppliers") }));
    clickRow(1);
    EXPECT_EQ(highlighted(), 0) << "the header is never chosen";
    EXPECT_TRUE(announced.isEmpty());

    clickRow(rowOf("group-g2"));
    EXPECT_EQ(announced, QStringList { "group-g2" });
    EXPECT_EQ(menu->lastSelectedItem().identifier(), "group-g2");
    clickRow(rowOf("group-g2"));
    EXPECT_EQ(announced.size(), 1) << "the chosen row again announces nothing";

    // A new group's row: the highlight stays with its item.
    ContactGroupStore::instance().handleSave(menuGroup("g0", "Board"));
    run(50ms);
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Board", "Customers", "Suppliers" }));
    EXPECT_EQ(highlighted(), rowOf("group-g2"));
    EXPECT_EQ(announced.size(), 1);

    // A rename keeps the count; the rows show the new names and order.
    ContactGroup renamed = menuGroup("g2", "Associates");
    renamed.updatedDate = QDateTime::currentDateTimeUtc().addDays(1);
    ContactGroupStore::instance().handleSave(renamed);
    run(50ms);
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Associates", "Board", "Customers" }));
    EXPECT_EQ(highlighted(), 2) << "on the renamed group where it now stands";
    clickRow(3);
    EXPECT_EQ(announced.last(), "group-g0") << "a row chooses the group it shows";

    // Chosen elsewhere: highlighted, not chosen, not announced.
    announced.clear();
    StateStore::sharedInstance().emit(ContactsMenuItem::group(std::make_shared<ContactGroup>(renamed)).selection());
    run(50ms);
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(menu->lastSelectedItem().identifier(), "group-g0");
    EXPECT_EQ(announced, QStringList { "group-g2" }) << "only the bus's own";
    for (const ContactsMenuItem &elsewhere : { ContactsMenuItem::all(),
             ContactsMenuItem::group(std::make_shared<ContactGroup>(menuGroup("nope", "Unknown"))) }) {
        StateStore::sharedInstance().emit(elsewhere.selection());
        run(50ms);
        EXPECT_EQ(highlighted(), 2) << elsewhere.identifier().toStdString() << " moves nothing";
    }

    // The chosen group gone: all contacts, chosen and announced.
    announced.clear();
    ContactGroupStore::instance().handleDelete("g0");
    run(50ms);
    EXPECT_EQ(highlighted(), 0);
    EXPECT_EQ(menu->lastSelectedItem().identifier(), "item-all");
    EXPECT_EQ(announced, QStringList { "item-all" });

    // A click below the rows keeps the highlight.
    click(menu->tableView()->viewport(), QPoint(100, 480));
    run(50ms);
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(ContactsMenuTest, EachRowShowsItsItemAndAPrivateGroupOfATeamMemberItsLock)
{
    struct Row {
        const char *name;
        ContactsMenuItem item;
        bool inTeam;
        bool lock;
    };
    const auto group = [](std::optional<QString> team) {
        return ContactsMenuItem::group(std::make_shared<ContactGroup>(
            menuGroup("g1", QString(10000, QChar(u'\u05D0')) + "\n<b>x</b> \U0001F600", std::move(team))));
    };
    const std::vector<Row> table {
        { "all contacts", ContactsMenuItem::all(), true, false },
        { "the header", ContactsMenuItem::groups(), true, false },
        { "a private group in a team", group(std::nullopt), true, true },
        { "a shared group", group(QStringLiteral("team-porthaven")), true, false },
        { "a group without a team", group(std::nullopt), false, false },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        TeamStore::sharedInstance().setCurrentTeam(row.inTeam ? std::optional<Team>(porthaven()) : std::nullopt);
        ContactsMenuTableCellView cell(TeamStore::sharedInstance());
        cell.resize(220, 30);
        cell.show();
        cell.configure(row.item);
        EXPECT_EQ(cell.mailboxTitle()->text(), QString(row.item.title()).replace('\n', ' '));
        EXPECT_FALSE(cell.mailboxTitle()->text().contains('\n')) << "one line";
        EXPECT_EQ(cell.mailboxTitle()->palette().color(QPalette::Text), row.item.textColor());
        EXPECT_EQ(cell.mailboxIcon()->pixmap().isNull(), row.item.kind() == ContactsMenuItem::Kind::group);
        EXPECT_FALSE(cell.countLabel()->isVisible());
        EXPECT_EQ(cell.newListButton()->isVisible(), row.lock);
        if (row.lock) {
            EXPECT_EQ(cell.newListButton()->text(), "\U0001F512");
            EXPECT_FALSE(cell.newListButton()->isEnabled());
            EXPECT_EQ(cell.newListButton()->hoverTip(), "This group is private to you.");
        }
        cell.prepareForReuse();
        EXPECT_FALSE(cell.newListButton()->isVisible());
    }
}

} // namespace orvanta::test
