// The contacts menu offscreen over the group store on a store file and the
// state bus: its rows and their order, what a click chooses and announces,
// the highlight following the store and choices made elsewhere, and what
// each row shows.
#include "ContactsScreenFixture.h"

#include "contacts/ContactsMenuTableCellView.h"
#include "contacts/ContactsMenuViewController.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MenuViewController.h"
#include "controls/TextFieldViewController.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include "support/widgets/ModalDialogs.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace orvanta::test {
namespace {

// Makes a group with a fixed id. Called again with the same id and another name it gives a changed
// version of that group, which is how the tests rename one through the store. Without a team the
// group is private.
ContactGroup menuGroup(const QString &id, const QString &name, std::optional<QString> team = std::nullopt)
{
    ContactGroup group(name, std::move(team));
    group.id = id;
    return group;
}

class ContactsMenuTest : public ContactsScreenTest {
protected:
    bool storesDemoContacts() const override { return false; }
    // The order matters: the subscription writes into this fixture and ends first, and the menu
    // goes before its host because its view is the host's child, and Qt deletes children together
    // with their parent.
    void TearDown() override
    {
        watching.dispose();
        menu.reset();
        menuHost.reset();
        ContactsScreenTest::TearDown();
    }
    // Its ASSERT leaves just this function and not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The groups are stored before the menu is built, and the listening
    // starts after it has loaded.
    void showMenu(const std::vector<ContactGroup> &groups)
    {
        for (const ContactGroup &group : groups) {
            ASSERT_TRUE(Cache::sharedInstance().save(group));
            // The service holds them too, for the rows' requests.
            std::lock_guard lock(state->mutex);
            state->users.at(QStringLiteral("demo-user")).contactGroups[group.id] = group.json();
        }
        menu = std::make_unique<ContactsMenuViewController>(*stores);
        menuHost = std::make_unique<QWidget>();
        menu->view()->setParent(menuHost.get());
        menu->view()->setGeometry(0, 0, 220, 500);
        menuHost->resize(220, 500);
        // Renaming needs keyboard focus in a row's title, and Qt reports focus just for widgets of
        // the active window.
        showActive(menuHost.get());
        menu->updateItems();
        run(50ms);
        // Subscribed after the first load, so the initial highlight can't put an entry in the
        // list. What arrives later is kept as identifiers such as "group-g2" or "item-all",
        // including what the test itself emits on the bus.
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
    // Gives -1 when no row is selected and also when several are, so comparing with a row number
    // checks for a single highlight too.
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
    // An item's place in the list is its row in the table. The result is -1 when no item has the
    // identifier, and it changes whenever a group is added, renamed or removed, so the tests ask
    // anew after each change.
    int rowOf(const QString &identifier) const
    {
        for (size_t row = 0; row < menu->items().size(); ++row) {
            if (menu->items()[row].identifier() == identifier)
                return int(row);
        }
        return -1;
    }

    // Rows can be redrawn with other cells, so the tests fetch the cell again after the list has
    // changed and don't hold on to an old pointer.
    ContactsMenuTableCellView *cellAt(int row)
    {
        menu->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<ContactsMenuTableCellView *>(menu->tableView()->viewAt(0, row));
    }
    ContactsMenuTableCellView *cellOf(const QString &identifier) { return cellAt(rowOf(identifier)); }
    // The group requests that reached the service, as "METHOD id name".
    QStringList groupRequests() const
    {
        const QString prefix = QStringLiteral("/service/v1/contactGroups");
        QStringList seen;
        for (const HttpRequest &request : service.requests()) {
            if (!request.path.startsWith(prefix))
                continue;
            QStringList line { QString::fromLatin1(request.method) };
            // The 1 skips the slash between the prefix and the id. A path equal to the prefix has
            // no id and adds nothing.
            if (request.path.size() > prefix.size())
                line << request.path.mid(prefix.size() + 1);
            if (request.json.toObject().contains("name"))
                line << request.json.toObject().value("name").toString();
            seen << line.join(' ').trimmed();
        }
        return seen;
    }
    // The requests sent are these, and their answers have landed.
    bool sent(const QStringList &expected)
    {
        const bool seen = waitFor([&] {
            run(16ms);
            return groupRequests() == expected;
        });
        run(200ms);
        return seen && groupRequests() == expected;
    }
    // Starts renaming the group's row, types and presses the key.
    void rename(const QString &identifier, const QString &typed, Qt::Key key = Qt::Key_Return)
    {
        ContactsMenuTableCellView *cell = cellOf(identifier);
        ASSERT_TRUE(cell);
        cell->optionsMenuItemSelected(0);
        QLineEdit *title = cell->mailboxTitle();
        ASSERT_TRUE(title->hasFocus());
        EXPECT_FALSE(title->isReadOnly());
        title->selectAll();
        QTest::keyClicks(title, typed);
        QTest::keyClick(title, key);
        EXPECT_TRUE(title->isReadOnly()) << "ended once";
        EXPECT_FALSE(cell->isRenaming());
    }
    // The text of the next alert, its button clicked.
    void answerAlert(QString *seen, const QString &button = QStringLiteral("Ok"))
    {
        answerNextMessageBox(button, [seen](QMessageBox *box) { *seen = box->text() + "|" + box->informativeText(); });
    }

    // Declared before the menu, so that members destroyed in reverse order also take the menu down
    // ahead of the widget that holds its view.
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
    // A plain comparison of characters would put capitals first, giving Beta before alpha and Zed
    // before apple. In the last case both names are "team" in lower case, so the ids decide and
    // "ga" comes before "gb", although it was stored second.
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
        // Empties the store of the groups left by the previous case, which would otherwise be
        // listed with the new ones.
        Cache::sharedInstance().delete_(Query { .entity = ContactGroup::entityName() });
        ASSERT_NO_FATAL_FAILURE(showMenu(row.groups));
        EXPECT_EQ(itemTitles(), row.expected);
        EXPECT_EQ(shownTitles(), row.expected);
        EXPECT_EQ(highlighted(), 0) << "all contacts, once loaded";
        EXPECT_EQ(menu->tableView()->rectOfRow(1).height(), 30);
        // The same order as in TearDown(), so that each case starts without a menu; TearDown() can
        // then dispose and reset once more without harm.
        watching.dispose();
        menu.reset();
        menuHost.reset();
    }
}

TEST_F(ContactsMenuTest, AClickChoosesAndAnnouncesARowOnceAndTheHighlightFollowsTheStore)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers"), menuGroup("g2", "Suppliers") }));
    // Row 1 is the "Groups" header. The click must leave the highlight on row 0 and announce
    // nothing.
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
    // Board sorts before Customers and moves Suppliers from row 3 to row 4. The highlight has to
    // move along with the item and not stay on the row number.
    EXPECT_EQ(highlighted(), rowOf("group-g2"));
    EXPECT_EQ(announced.size(), 1);

    // A rename keeps the count; the rows show the new names and order.
    ContactGroup renamed = menuGroup("g2", "Associates");
    // Dated a day ahead, this copy is the later of the two versions of "g2".
    renamed.updatedDate = QDateTime::currentDateTimeUtc().addDays(1);
    ContactGroupStore::instance().handleSave(renamed);
    run(50ms);
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Associates", "Board", "Customers" }));
    EXPECT_EQ(highlighted(), 2) << "on the renamed group where it now stands";
    // After the rename row 3 shows Board. In the order before it, row 3 was Customers, so a menu
    // still choosing from its old items would announce "group-g1" here.
    clickRow(3);
    EXPECT_EQ(announced.last(), "group-g0") << "a row chooses the group it shows";

    // Chosen elsewhere: highlighted, not chosen, not announced.
    announced.clear();
    // The test's own listener hears this emission as well, which accounts for the one entry
    // expected below. A menu that announced it again would make it two.
    StateStore::sharedInstance().emit(ContactsMenuItem::group(std::make_shared<ContactGroup>(renamed)).selection());
    run(50ms);
    EXPECT_EQ(highlighted(), 2);
    // The highlight and the chosen item now differ on purpose: "g2" is highlighted, while "g0",
    // clicked before, remains the chosen one.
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
    // "g0" is the chosen group, though the highlight stands on "g2". The fallback to all contacts
    // goes by the chosen item.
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
    // A name made to be awkward: 10000 Hebrew letters, far wider than the row and written from
    // right to left, then a line break, markup that should be shown as plain text, and an emoji
    // outside the basic plane.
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
        // Set before the cell is built and configured, because the lock depends on the current
        // team as well as on the group: the same private group has a lock in the third case and
        // none in the last.
        TeamStore::sharedInstance().setCurrentTeam(row.inTeam ? std::optional<Team>(porthaven()) : std::nullopt);
        ContactsMenuTableCellView cell(TeamStore::sharedInstance(), ContactGroupStore::instance());
        cell.resize(220, 30);
        cell.show();
        cell.configure(row.item);
        // One line, elided to the room there is.
        const QString whole = QString(row.item.title()).replace('\n', ' ');
        const QString shown = cell.mailboxTitle()->text();
        // Either the full title fits, or the shown text ends in an ellipsis; chopped(1) takes that
        // off, and what is left must be the beginning of the title.
        EXPECT_TRUE(shown == whole || (shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1))))
            << shown.left(40).toStdString();
        EXPECT_LE(cell.mailboxTitle()->fontMetrics().horizontalAdvance(shown), cell.mailboxTitle()->width());
        EXPECT_FALSE(shown.contains('\n')) << "one line";
        EXPECT_EQ(cell.mailboxTitle()->palette().color(QPalette::Text), row.item.textColor());
        EXPECT_EQ(cell.mailboxIcon()->pixmap().isNull(), row.item.kind() == ContactsMenuItem::Kind::group);
        EXPECT_FALSE(cell.countLabel()->isVisible());
        // The header's + or a private group's lock.
        const bool header = row.item.kind() == ContactsMenuItem::Kind::groups;
        // One button serves two purposes: the header's + for a new group, and the lock of a
        // private group. The lock is the one case in which it is disabled, so it can't start a new
        // group from there.
        EXPECT_EQ(cell.newListButton()->isVisible(), row.lock || header);
        EXPECT_EQ(cell.newListButton()->isEnabled(), !row.lock);
        if (row.lock) {
            EXPECT_EQ(cell.newListButton()->text(), "\U0001F512");
            EXPECT_FALSE(cell.newListButton()->isEnabled());
            EXPECT_EQ(cell.newListButton()->hoverTip(), "This group is private to you.");
        }
        // A cell may be used again for another row, so the button has to be hidden here, or a lock
        // could be left on a row that should have none.
        cell.prepareForReuse();
        EXPECT_FALSE(cell.newListButton()->isVisible());
    }
}

TEST_F(ContactsMenuTest, TheHeadersPlusAndAGroupsOptionsShowWhileThePointerIsOverTheRow)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers") }));
    ContactsMenuTableCellView *header = cellAt(1);
    ContactsMenuTableCellView *group = cellOf("group-g1");
    ASSERT_TRUE(header && group);
    EXPECT_TRUE(header->newListButton()->isVisible()) << "the + once configured";
    EXPECT_FALSE(header->newListButton()->icon().isNull());
    EXPECT_TRUE(header->newListButton()->isEnabled());
    header->updateTrackingAreas();
    // Long enough for the button to fade out. The visibility is checked after the fade and not in
    // the middle of it.
    run(300ms);
    EXPECT_FALSE(header->newListButton()->isVisible()) << "faded on a refresh";
    enter(header);
    run(300ms);
    EXPECT_TRUE(header->newListButton()->isVisible()) << "back as the pointer enters";
    leave(header);
    run(300ms);
    EXPECT_FALSE(header->newListButton()->isVisible());

    EXPECT_FALSE(group->optionsButton()->isVisible());
    // With the pointer elsewhere the button takes no width and leaves the room to the title. Under
    // the pointer it gets 12 and the trailing space grows from 4 to 9; leaving puts both back.
    EXPECT_EQ(group->optionsButtonWidthConstraint(), 0);
    enter(group);
    run(300ms);
    EXPECT_TRUE(group->optionsButton()->isVisible());
    EXPECT_EQ(group->optionsButtonWidthConstraint(), 12);
    EXPECT_EQ(group->optionsButton()->width(), 12);
    EXPECT_EQ(group->optionsButtonTrailingContraint(), 9);
    leave(group);
    // Shorter than the wait for the header's +: the options button has to be gone, and its width
    // given back, within 50 ms.
    run(50ms);
    EXPECT_FALSE(group->optionsButton()->isVisible());
    EXPECT_EQ(group->optionsButtonWidthConstraint(), 0);
    EXPECT_EQ(group->optionsButtonTrailingContraint(), 4);

    // All contacts tracks nothing.
    ContactsMenuTableCellView *all = cellAt(0);
    enter(all);
    run(300ms);
    EXPECT_FALSE(all->isTrackingPointer());
    EXPECT_FALSE(all->optionsButton()->isVisible());
    EXPECT_FALSE(all->newListButton()->isVisible());

    // The options menu, only for a group's row.
    group->optionsButtonPressed();
    run(50ms);
    MenuViewController *options = MenuViewController::current();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->items(), QStringList({ "Rename Group", "Delete Group" }));
    options->dismiss();
    run(300ms);
    header->optionsButtonPressed();
    all->optionsButtonPressed();
    // current() still gives the menu that was dismissed above. The same pointer means that neither
    // press opened a new one.
    EXPECT_EQ(MenuViewController::current(), options);
}

TEST_F(ContactsMenuTest, ANewGroupIsCreatedAsTypedOnceAndItsRowFollows)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers") }));
    ContactsMenuTableCellView *header = cellAt(1);
    ASSERT_TRUE(header);
    click(header->newListButton());
    run(50ms);
    ASSERT_TRUE(header->popover());
    auto *field = dynamic_cast<TextFieldViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(field);
    EXPECT_TRUE(header->popover()->isTrackingCloseEvents());
    EXPECT_EQ(field->textField()->placeholderText(), "Enter new Group name...");
    field->textField()->setFocus();
    QTest::keyClicks(field->textField(), "Partners");
    QTest::keyClick(field->textField(), Qt::Key_Return);
    // The second Return comes before the service has answered the first. It must not create the
    // group again, so one POST is expected.
    QTest::keyClick(field->textField(), Qt::Key_Return);
    ASSERT_TRUE(sent({ "POST Partners" })) << groupRequests().join(", ").toStdString();
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Customers", "Partners" }));
    EXPECT_EQ(highlighted(), 0);
    EXPECT_TRUE(announced.isEmpty());

    // An empty name goes as typed.
    cellAt(1)->showNewGroupField();
    run(50ms);
    field = dynamic_cast<TextFieldViewController *>(cellAt(1)->popover()->contentViewController());
    ASSERT_TRUE(field);
    field->textField()->setFocus();
    QTest::keyClick(field->textField(), Qt::Key_Return);
    ASSERT_TRUE(sent({ "POST Partners", "POST" })) << groupRequests().join(", ").toStdString();
    // The empty name sorts ahead of all others and makes a row with an empty title right below the
    // header.
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "", "Customers", "Partners" }));

    // Refused: the alert, no row.
    service.expect("POST", "/service/v1/contactGroups").reply(500, R"({"message":"down"})");
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
    QString alert;
    answerAlert(&alert);
    cellAt(1)->createGroup("Suppliers");
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !alert.isEmpty();
    }));
    EXPECT_TRUE(alert.startsWith("Error creating Group|We had an issue creating this group. Please try again "
                                 "later!\n error: "))
        << alert.toStdString();
    run(200ms);
    // Still the five rows from before: all contacts, the header, the group without a name,
    // Customers and Partners.
    EXPECT_EQ(shownTitles().size(), 5);
}

TEST_F(ContactsMenuTest, RenamingSendsOnlyAChangedNameOnceAndTheRowsShowIt)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers"), menuGroup("g2", "Suppliers") }));
    struct Case {
        const char *name;
        QString typed;
        Qt::Key key;
        QStringList sent;
    };
    // The cases run one after another on the same menu. The first two leave the name as it was, so
    // the third again starts from Suppliers, and its PATCH is the first request of the whole test.
    const std::vector<Case> cases {
        { "Escape", "Typed", Qt::Key_Escape, {} },
        { "the same name", "Suppliers", Qt::Key_Return, {} },
        { "a new name", "Associates", Qt::Key_Enter, { "PATCH g2 Associates" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(rename("group-g2", c.typed, c.key));
        ASSERT_TRUE(sent(c.sent)) << groupRequests().join(", ").toStdString();
    }
    // The renamed group's row moved; the rows choose what they show.
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Associates", "Customers" }));
    EXPECT_EQ(cellOf("group-g2")->mailboxTitle()->palette().color(QPalette::Text), ColorPalette::translucentOffWhite());
    // Associates has moved up to row 2 and pushed Customers to row 3, where Suppliers stood
    // before. The click must follow the new order and announce "group-g1".
    clickRow(3);
    EXPECT_EQ(announced, QStringList { "group-g1" });

    // A change coming while a row is renamed waits for the end: the typed
    // name stays in the field.
    ContactsMenuTableCellView *cell = cellOf("group-g1");
    cell->optionsMenuItemSelected(0);
    cell->mailboxTitle()->selectAll();
    QTest::keyClicks(cell->mailboxTitle(), "Clients");
    // Board would be inserted above the row being edited. While the editing lasts there are still
    // 4 rows; Escape ends it, and the row for Board then appears.
    ContactGroupStore::instance().handleSave(menuGroup("g0", "Board"));
    run(50ms);
    EXPECT_EQ(cell->mailboxTitle()->text(), "Clients");
    EXPECT_EQ(shownTitles().size(), 4);
    QTest::keyClick(cell->mailboxTitle(), Qt::Key_Escape);
    run(50ms);
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Associates", "Board", "Customers" }));
    // Customers was chosen by the click on row 3 and now stands on row 4, below Board.
    EXPECT_EQ(highlighted(), 4);

    // Refused: the stored name back on the row and its group, and the alert.
    service.expect("PATCH", "/service/v1/contactGroups/g1").reply(500, R"({"message":"down"})");
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
    QString alert;
    answerAlert(&alert);
    ASSERT_NO_FATAL_FAILURE(rename("group-g1", "Clients"));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !alert.isEmpty();
    }));
    EXPECT_TRUE(alert.startsWith("Error renaming this group|We ran into an issue while trying to rename this "
                                 "group. Please try again later!\nDescription: "))
        << alert.toStdString();
    run(200ms);
    cell = cellOf("group-g1");
    // Two separate places are checked: the title in the row, and the name in the group object the
    // cell holds, which the next rename would start from.
    EXPECT_EQ(cell->mailboxTitle()->text(), "Customers");
    EXPECT_EQ(cell->group()->name, "Customers");
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Associates", "Board", "Customers" }));
}

TEST_F(ContactsMenuTest, DeletingAsksFirstAndAChosenGroupGoneFallsBackToAllContacts)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers"), menuGroup("g2", "Suppliers") }));
    clickRow(rowOf("group-g2"));
    // Armed beforehand, since the question is asked and answered within the call that selects
    // "Delete Group".
    clickInNextModal("Cancel");
    cellOf("group-g2")->optionsMenuItemSelected(1);
    ASSERT_TRUE(sent({}));

    // Refused: the alert, the row stays.
    service.expect("DELETE", "/service/v1/contactGroups/g2").reply(500, R"({"message":"down"})");
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
    QString asked;
    answerAlert(&asked, "Delete");
    QString alert;
    cellOf("group-g2")->optionsMenuItemSelected(1);
    // Can be read without waiting, as the call above returns after the question has been answered.
    EXPECT_EQ(asked,
        "Are you sure you want to delete this group?|This group will be removed from every contact. This cannot be "
        "undone.");
    // Armed after the question is done with, because each handler takes the next box. The
    // refusal's alert comes later, while the frames below run, and so goes to this one.
    answerAlert(&alert);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !alert.isEmpty();
    }));
    EXPECT_TRUE(alert.startsWith("Error deleting this group|We ran into an issue while trying to delete this "
                                 "group. Please try again later!\nDescription: "))
        << alert.toStdString();
    run(200ms);
    EXPECT_EQ(rowOf("group-g2"), 3);

    answerAlert(&asked, "Delete");
    cellOf("group-g2")->optionsMenuItemSelected(1);
    // Both deletes are listed, the refused one and this one, as the list covers the whole test.
    // The cancelled one has left no entry.
    ASSERT_TRUE(sent({ "DELETE g2", "DELETE g2" })) << groupRequests().join(", ").toStdString();
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups", "Customers" }));
    EXPECT_EQ(highlighted(), 0);
    // The whole test makes two announcements: the click at the start, and the fallback once the
    // chosen group is really gone. The cancelled and the refused delete add nothing.
    EXPECT_EQ(announced, QStringList({ "group-g2", "item-all" }));
}

TEST_F(ContactsMenuTest, ADeleteEndsThePendingRenamesSubscription)
{
    ASSERT_NO_FATAL_FAILURE(showMenu({ menuGroup("g1", "Customers") }));
    ServiceExpectation held = service.allow("PATCH", "/service/v1/contactGroups/g1");
    // The answer is kept back until release(), so the rename is still waiting while the group is
    // deleted.
    held.held().reply(500, R"({"message":"late"})");
    ASSERT_NO_FATAL_FAILURE(rename("group-g1", "Clients"));
    // The rename has to have reached the service before the delete starts, otherwise no pending
    // request would be there to drop.
    ASSERT_TRUE(waitFor([&] { return groupRequests() == QStringList { "PATCH g1 Clients" }; }));
    answerNextMessageBox("Delete");
    cellOf("group-g1")->optionsMenuItemSelected(1);
    ASSERT_TRUE(sent({ "PATCH g1 Clients", "DELETE g1" }));
    EXPECT_EQ(shownTitles(), QStringList({ "All Contacts", "Groups" }));
    // The rename's late failure has no one to tell: no alert comes.
    held.release();
    // The service counts an answer that nobody waits for any more. Waiting for this count shows
    // that the late reply really was let go, so the missing alert below isn't just a reply that
    // has yet to come.
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return service.abandonedCount() == 1;
    }));
    run(300ms);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace orvanta::test
