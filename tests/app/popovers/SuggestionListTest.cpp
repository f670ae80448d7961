// The contact suggestion list from the controller factory, in a tracking
// popover over a window with a field, over contacts in a real store file and
// the real state bus: its rows (picture, name and address, or a group's name
// and member count), what choosing a row tells the bus and the delegate, a
// press choosing on the press, and the focus staying in the field.
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "controls/TableRowView.h"
#include "kit/KitTableView.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactItem.h"
#include "popovers/ContactSuggestionParts.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactPatchLevel.h"
#include "Contacts/ContactStore.h"
#include "Observables/DisposeBag.h"

#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The photo address is optional and left unset by default, which differs from an address that is
// set but cannot be loaded.
SuggestedContact suggestion(const QString &fullName, const QString &email, std::optional<QString> photoUrl = {})
{
    SuggestedContact contact;
    contact.fullName = fullName;
    contact.email = email;
    contact.photoUrl = std::move(photoUrl);
    return contact;
}

// The id is what members refer to in their groups list, and the name is only shown, so tests can
// give a group any name without changing its count.
ContactGroup group(const QString &id, const QString &name)
{
    ContactGroup made(name);
    made.id = id;
    return made;
}

Contact member(const QString &email, QStringList groups, ContactType type = ContactType::personal)
{
    Contact contact;
    contact.type = type;
    contact.patchLevel = patchLevel(type);
    contact.email = email;
    contact.fullName = email.section(u'@', 0, 0);
    contact.groups = std::move(groups);
    // The type is part of the id, so a personal and a team record of one address are two separate
    // records in the store.
    contact.id = QStringLiteral("%1-%2").arg(rawValue(type), email);
    return contact;
}

// What the delegate was told, in one list with the bus's announcements.
struct Choices : ContactsSuggestionViewControllerDelegate {
    // Keeps a reference to the caller's list rather than a copy, so that list has to outlive this
    // object.
    explicit Choices(QStringList &events)
        : events(events)
    {
    }
    void suggestedContactSelected(const SuggestedContact &contact) override
    {
        events << QStringLiteral("contact ") + contact.email;
        // An empty std::function tests false, so the hook runs only in tests that set it. The
        // contact is a reference from the list, and reading it again after the hook shows that it
        // survives a change of the items.
        if (duringChoice) {
            duringChoice();
            // Still the chosen contact after the list took new items.
            events << QStringLiteral("still ") + contact.email;
        }
    }
    void contactGroupSelected(const ContactGroup &chosen) override
    {
        events << QStringLiteral("group ") + chosen.name;
        if (duringChoice) {
            duringChoice();
            events << QStringLiteral("still ") + chosen.name;
        }
    }
    QStringList &events;
    // Runs inside the delegate call, while the list is still in the middle of choosing a row.
    std::function<void()> duringChoice;
};

// Each test works on a list built by open(). Bus actions and delegate calls land in one events
// list, so comparing it checks both what was told and in which order.
class SuggestionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        // The stores have to be made before the subscription below, which goes through them to
        // reach the state bus.
        stores.make();
        signIn(R"({"id": "u1", "email": "dana@example.com", "accounts": [
            {"id": "a1", "email": "dana@one.example", "type": "google"}]})");
        bag.insert(stores->stateStore().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                events << QStringLiteral("bus %1 %2")
                              .arg(selected->email,
                                  selected->force ? QStringLiteral("forced") : QStringLiteral("not forced"));
        }));
        window.resize(600, 500);
        // The window is the parent and deletes the field, so the plain pointer needs no cleanup.
        field = new QLineEdit(&window);
        field->setGeometry(20, 20, 360, 28);
        showActive(&window);
        // Focus goes to the field after the window is active; the press test relies on finding it
        // there.
        field->setFocus();
    }
    void TearDown() override
    {
        // The popover is closed and its controller taken out while the stores and the delegate
        // still exist. Signing out comes after that, when no list is on show any more.
        popover.closeNow();
        popover.setContentViewController(nullptr);
        signIn(nullptr);
    }
    void settle()
    {
        // Forty steps of 16 ms move the virtual clock by 640 ms, with pending events handled
        // before each step.
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    static void store(const std::vector<Contact> &contacts)
    {
        // ASSERT_TRUE needs a function that returns void, and a failure leaves this helper without
        // ending the test that called it.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(contacts, true));
    }
    // The list as an owner shows it: from the factory, under the field.
    ContactsSuggestionViewController *open(std::vector<ContactItem> items, bool withDelegate = true)
    {
        ContactsSuggestionViewController *list = contactsuggestions::makeController();
        if (!list) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded by hand and null is returned. Callers assert on the result before using it.
            ADD_FAILURE() << "no suggestion list is registered";
            return nullptr;
        }
        if (withDelegate)
            list->setDelegate(&choices);
        popover.setContentViewController(list);
        // The items are in place before the popover shows, so the first layout already has its
        // rows.
        list->update(std::move(items));
        popover.showRelativeTo(field, &window, 200);
        settle();
        return list;
    }
    // The labels a row shows, as the user reads them.
    static QString textOfRow(KitTableView *table, int row)
    {
        // Lays out rows that are still pending, so a test can read texts directly after update()
        // without calling settle().
        table->layoutSubtreeIfNeeded();
        // The cast gives null both when the row has no view and when the view is of another kind,
        // so "<no cell>" stands for either.
        auto *cell = dynamic_cast<ContactTableCellView *>(table->viewAt(0, row));
        if (!cell)
            return QStringLiteral("<no cell>");
        QStringList shown;
        // The order of the labels fixes the order of the text: a named contact reads "Ann Lee /
        // ann@x", while one without a name shows its single label, "bare@x".
        for (QLabel *label : { cell->nameLabel(), cell->emailLabel(), cell->noNameLabel() }) {
            if (label->isVisibleTo(cell))
                shown << label->text();
        }
        return shown.join(QStringLiteral(" / "));
    }

    // The first member, so the virtual clock is installed before the window and the popover are
    // constructed.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    QWidget window;
    QLineEdit *field = nullptr;
    PopoverWindowController popover { false, true };
    QStringList events;
    // Bound to the events list above, which has to be declared first.
    Choices choices { events };
    // Declared last and destroyed first, before the events list that the subscription's callback
    // appends to.
    DisposeBag bag;
};

// Runs each case on a cell of its own and takes that cell through one or more entries. The last
// entry alone decides the labels and the picture, whether or not prepareForReuse() came in
// between.
TEST_F(SuggestionListTest, TheCellShowsAContactOrAGroupAndNothingOfTheEntryBefore)
{
    // Three members of g3 (one of them also a team record of the same
    // address), one of g1, and one of g10, which is no member of g1.
    store({ member(QStringLiteral("a@x.org"), { QStringLiteral("g3") }),
        member(QStringLiteral("b@x.org"), { QStringLiteral("g3"), QStringLiteral("g1") }),
        member(QStringLiteral("c@x.org"), { QStringLiteral("g3") }),
        member(QStringLiteral("c@x.org"), { QStringLiteral("g3") }, ContactType::team),
        member(QStringLiteral("d@x.org"), { QStringLiteral("g10") }) });
    const ContactItem three = ContactItem::groupItem(group(QStringLiteral("g3"), QStringLiteral("Three")));
    // The expected count of 1 also shows that ids are matched whole: a search for the text "g1"
    // would find "g10" as well and give 2.
    const ContactItem one = ContactItem::groupItem(group(QStringLiteral("g1"), QStringLiteral("One")));
    // No stored contact names g0, so the count is 0 and the group is still shown. The tags in its
    // name have to appear as typed.
    const ContactItem none = ContactItem::groupItem(group(QStringLiteral("g0"), QStringLiteral("<b>None</b>")));
    const ContactItem named = ContactItem::contactItem(suggestion(QStringLiteral("Ann Lee"), QStringLiteral("ann@x")));
    const ContactItem unnamed = ContactItem::contactItem(suggestion(QString(), QStringLiteral("bare@x")));
    const ContactItem pictured = ContactItem::contactItem(
        suggestion(QStringLiteral("Pia"), QStringLiteral("pia@x"), QStringLiteral("file:///etc/passwd")));
    // Mixes right-to-left letters, a letter with two combining marks, and markup. The expected
    // text is built from this same string, so a dropped or reordered character fails the case.
    const QString rtl = QStringLiteral("\u05e9\u05dc\u05d5\u05dd e\u0301\u0301 <i>x</i>");
    const QString longName(10000, u'w');

    enum class Picture { placeholder, groupIcon };
    struct Step {
        ContactItem item;
        // When true, prepareForReuse() runs before this item is configured, as a table would do
        // with a recycled cell. When false, configure() alone has to clear what the previous item
        // left.
        bool reused;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
        QString shown;
        Picture picture;
        // The address the image view should hold at the end. It is kept even when it is not http,
        // while the picture stays the placeholder; after a group or a contact without a photo it
        // is unset.
        std::optional<QString> imageUrl;
    } cases[] = {
        { "a contact without a name: the address alone", { { unnamed, false } }, "bare@x", Picture::placeholder, {} },
        { "a contact with a name", { { named, false } }, "Ann Lee / ann@x", Picture::placeholder, {} },
        { "a named contact in a reused cell", { { unnamed, false }, { named, true } }, "Ann Lee / ann@x",
            Picture::placeholder, {} },
        { "a named contact configured again without a reuse", { { unnamed, false }, { named, false } },
            "Ann Lee / ann@x", Picture::placeholder, {} },
        { "a group of three addresses", { { three, false } }, "Three / 3 contacts", Picture::groupIcon, {} },
        { "a group of one", { { one, false } }, "One / 1 contacts", Picture::groupIcon, {} },
        { "a group of none, its name as text", { { none, false } }, "<b>None</b> / 0 contacts", Picture::groupIcon,
            {} },
        { "a group configured after a contact without a name, no reuse", { { unnamed, false }, { three, false } },
            "Three / 3 contacts", Picture::groupIcon, {} },
        { "a contact without a photo after a group", { { three, false }, { named, false } }, "Ann Lee / ann@x",
            Picture::placeholder, {} },
        { "a contact without a photo after a group, reused", { { three, false }, { unnamed, true } }, "bare@x",
            Picture::placeholder, {} },
        { "a photo address that is not http loads nothing", { { three, false }, { pictured, false } }, "Pia / pia@x",
            Picture::placeholder, QStringLiteral("file:///etc/passwd") },
        { "right-to-left, combining and markup text",
            { { ContactItem::contactItem(suggestion(rtl, QStringLiteral("not an address"))), false } },
            rtl + QStringLiteral(" / not an address"), Picture::placeholder, {} },
        { "a name of 10,000 characters",
            { { ContactItem::contactItem(suggestion(longName, QStringLiteral("long@x"))), false } },
            longName + QStringLiteral(" / long@x"), Picture::placeholder, {} },
        { "an empty address without a name", { { ContactItem::contactItem(suggestion(QString(), QString())), false } },
            QString(), Picture::placeholder, {} },
    };
    const QPixmap groupIcon = kit::namedImage(QStringLiteral("contactGroupBlue16"));
    // Two null pixmaps have the same cache key, so a missing icon would make the comparison below
    // pass without proving anything. The placeholder is checked for the same reason.
    ASSERT_FALSE(groupIcon.isNull());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cell for each case, so that only the case's own steps can leave something
        // behind.
        ContactTableCellView cell(stores->contactStore());
        ASSERT_FALSE(cell.avatarImageView()->placeholderImage().isNull());
        for (const Step &step : c.steps) {
            if (step.reused)
                cell.prepareForReuse();
            cell.configure(step.item);
        }
        QStringList shown;
        for (QLabel *label : { cell.nameLabel(), cell.emailLabel(), cell.noNameLabel() }) {
            // Checked on hidden labels too, because a later entry may show them.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            if (label->isVisibleTo(&cell))
                shown << label->text();
        }
        EXPECT_EQ(shown.join(QStringLiteral(" / ")), c.shown);
        const QPixmap &image = cell.avatarImageView()->image();
        const QPixmap &expected
            = c.picture == Picture::groupIcon ? groupIcon : cell.avatarImageView()->placeholderImage();
        // Equal cache keys mean both pixmaps share the same image data. This compares identity
        // rather than pixels, so an identical icon loaded a second time would not match.
        EXPECT_EQ(image.cacheKey(), expected.cacheKey());
        EXPECT_EQ(cell.avatarImageView()->imageUrl(), c.imageUrl);
    }

    // An entry is one of the two.
    EXPECT_EQ(three.suggestedContact(), nullptr);
    ASSERT_TRUE(three.group());
    EXPECT_EQ(three.group()->name, QStringLiteral("Three"));
    EXPECT_EQ(named.group(), nullptr);
    ASSERT_TRUE(named.suggestedContact());
    EXPECT_EQ(named.suggestedContact()->email, QStringLiteral("ann@x"));
}

// Follows one open list through four sets of items: three mixed rows, a single row, none, and then
// 5,000. No events are cleared on the way, so the final comparison also shows that updating tells
// nobody anything.
TEST_F(SuggestionListTest, RowsFollowTheItemsInOrderAndAReloadReplacesThemAll)
{
    // Addresses and a group of this case alone: the cases share a store file.
    store({ member(QStringLiteral("row1@y.org"), { QStringLiteral("team-rows") }),
        member(QStringLiteral("row2@y.org"), { QStringLiteral("team-rows") }) });
    ContactsSuggestionViewController *list = open({
        ContactItem::contactItem(suggestion(QStringLiteral("Ann Lee"), QStringLiteral("ann@x"))),
        ContactItem::groupItem(group(QStringLiteral("team-rows"), QStringLiteral("Team"))),
        ContactItem::contactItem(suggestion(QString(), QStringLiteral("bare@x"))),
    });
    ASSERT_TRUE(list);
    KitTableView *table = list->tableView();
    ASSERT_EQ(table->numberOfRows(), 3);
    const QStringList expected { "Ann Lee / ann@x", "Team / 2 contacts", "bare@x" };
    // The expected selection colour is the hover colour at half opacity. It gets its alpha through
    // the same kind of conversion, so the two colours can be compared exactly.
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5f);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(textOfRow(table, row), expected[row]);
        EXPECT_EQ(table->rectOfRow(row).height(), 40);
        auto *rowView = dynamic_cast<TableRowView *>(table->rowViewAt(row));
        ASSERT_TRUE(rowView);
        EXPECT_EQ(rowView->selectedColor(), selected);
        EXPECT_EQ(rowView->mouseoverColor(), ColorPalette::translucentMist());
    }
    // The row text of a group is its name without the member count. For a contact it is the name
    // and the address with two spaces between them, not the slash that textOfRow() adds.
    EXPECT_EQ(ContactsSuggestionViewController::rowText(list->items()[1]), QStringLiteral("Team"));
    EXPECT_EQ(ContactsSuggestionViewController::rowText(list->items()[0]), QStringLiteral("Ann Lee  ann@x"));

    // A new list replaces every row, cells reused or not.
    list->update({ ContactItem::contactItem(suggestion(QStringLiteral("Zed"), QStringLiteral("zed@x"))) });
    // The count is right as soon as update() returns, before any frame has run.
    ASSERT_EQ(table->numberOfRows(), 1);
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("Zed / zed@x"));
    // Row 1 had a cell a moment ago; after the shorter list it must not be found any more.
    EXPECT_EQ(textOfRow(table, 1), QStringLiteral("<no cell>"));

    // No items, no rows: nothing can be chosen.
    list->update({});
    EXPECT_EQ(table->numberOfRows(), 0);
    // Row 0 is out of range when the list is empty, so the choice is refused and neither the bus
    // nor the delegate hears of it.
    EXPECT_FALSE(list->shouldSelectRow(0));
    EXPECT_TRUE(events.isEmpty());

    // 5,000 items: the rows in view are made, the last one chosen by number.
    std::vector<ContactItem> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(
            ContactItem::contactItem(suggestion(QStringLiteral("P%1").arg(i), QStringLiteral("p%1@x").arg(i))));
    list->update(std::move(many));
    EXPECT_EQ(table->numberOfRows(), 5000);
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("P0 / p0@x"));
    // The last row is far out of view. The choice succeeds because it looks the row up in the
    // items and needs no cell.
    EXPECT_TRUE(list->shouldSelectRow(4999));
    EXPECT_EQ(events, (QStringList { "bus p4999@x not forced", "contact p4999@x" }));
}

// Calls shouldSelectRow() directly, so row numbers that no press could give are covered as well.
// The second half changes the items from inside the delegate call.
TEST_F(SuggestionListTest, ChoosingARowTellsTheBusAndTheDelegate)
{
    ContactsSuggestionViewController *list = open({});
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->query().isEmpty());
    const std::vector<ContactItem> items {
        ContactItem::groupItem(group(QStringLiteral("g1"), QStringLiteral("<b>Team</b>"))),
        ContactItem::contactItem(suggestion(QStringLiteral("Ann Lee"), QStringLiteral("ann@x.example"))),
        ContactItem::contactItem(suggestion(QString(), QStringLiteral("bare@x.example"))),
    };
    // Three items make rows 0 to 2 valid, so row 3 is the first to be refused. Contacts are
    // announced on the bus with or without a delegate; groups go to the delegate alone, so without
    // one nobody is told, yet the row still counts as chosen.
    const struct {
        const char *name;
        int row;
        bool withDelegate;
        bool chosen;
        QStringList events;
    } cases[] = {
        { "a contact: the bus first, then the delegate", 1, true, true,
            { "bus ann@x.example not forced", "contact ann@x.example" } },
        { "a contact without a name", 2, true, true, { "bus bare@x.example not forced", "contact bare@x.example" } },
        { "a group: the delegate alone", 0, true, true, { "group <b>Team</b>" } },
        { "a contact without a delegate: the bus still told", 1, false, true, { "bus ann@x.example not forced" } },
        { "a group without a delegate", 0, false, true, {} },
        { "the row number equal to the count", 3, true, false, {} },
        { "far past the rows", 100, true, false, {} },
        { "a negative row", -1, true, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Items and delegate are set again for each case, so no case depends on the one before.
        list->update(items);
        list->setDelegate(c.withDelegate ? &choices : nullptr);
        events.clear();
        EXPECT_EQ(list->shouldSelectRow(c.row), c.chosen);
        EXPECT_EQ(events, c.events);
        // The list keeps its items and stays open.
        EXPECT_EQ(list->items().size(), items.size());
        EXPECT_TRUE(popover.isShown());
    }

    // A delegate that hands the list new items while it is told.
    list->update(items);
    list->setDelegate(&choices);
    // Replaces the items while shouldSelectRow() is still running. The entry being reported must
    // not be lost when the list drops its old items.
    choices.duringChoice = [list] {
        list->update({ ContactItem::contactItem(suggestion(QStringLiteral("New"), QStringLiteral("new@x"))) });
    };
    for (const int row : { 1, 0 }) {
        SCOPED_TRACE(row);
        // Puts the three items back, because the previous round left the list with only the "New"
        // contact.
        list->update(items);
        events.clear();
        EXPECT_TRUE(list->shouldSelectRow(row));
        const QStringList told = row == 1
            ? QStringList { "bus ann@x.example not forced", "contact ann@x.example", "still ann@x.example" }
            : QStringList { "group <b>Team</b>", "still <b>Team</b>" };
        // The "still" entry is written after the items were replaced, so it carries the old name
        // or address only if the entry passed to the delegate is still intact.
        EXPECT_EQ(events, told);
        // The new items stay in place after the choice returns; the list does not go back to the
        // ones it started with.
        ASSERT_EQ(list->items().size(), 1u);
        EXPECT_EQ(textOfRow(list->tableView(), 0), QStringLiteral("New / new@x"));
    }
}

TEST_F(SuggestionListTest, APressChoosesTheRowOnThePressAndTheFieldKeepsTheFocus)
{
    ContactsSuggestionViewController *list = open({
        ContactItem::contactItem(suggestion(QStringLiteral("Ann Lee"), QStringLiteral("ann@x"))),
        ContactItem::groupItem(group(QStringLiteral("g1"), QStringLiteral("Team"))),
    });
    ASSERT_TRUE(list);
    KitTableView *table = list->tableView();
    // With this policy a press on the table cannot take the keyboard focus from the field.
    EXPECT_EQ(table->focusPolicy(), Qt::NoFocus);
    // Confirms the starting point; without it the later focus checks could fail for a reason
    // unrelated to the press.
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Chosen on the press itself, once; the release chooses nothing more.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    // No frame runs between the press and this check, so the choice has to happen within the press
    // event itself.
    EXPECT_EQ(events, (QStringList { "bus ann@x not forced", "contact ann@x" }));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    settle();
    // The count is still two after the release and 640 ms of virtual time, so nothing was chosen
    // late or twice.
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field);

    events.clear();
    click(table->viewport(), table->rectOfRow(1).center());
    settle();
    // A group is reported to the delegate only, so there is no bus entry before it.
    EXPECT_EQ(events, QStringList { "group Team" });
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Below the last row: nothing.
    events.clear();
    // A point 20 below the bottom edge of the last row, which belongs to no row.
    click(table->viewport(), QPoint(10, table->rectOfRow(1).bottom() + 20));
    settle();
    EXPECT_TRUE(events.isEmpty());

    // The field still types while the list shows.
    type(field, QStringLiteral("an"));
    EXPECT_EQ(field->text(), QStringLiteral("an"));
}

TEST_F(SuggestionListTest, TheBackgroundIsMagentaEveryTimeAViewIsPutThere)
{
    ContactsSuggestionViewController *list = open({});
    ASSERT_TRUE(list);
    const QColor magenta = ColorPalette::magenta();
    // name() gives the colour without its alpha, so this fixes the red, green and blue parts only.
    EXPECT_EQ(magenta.name(), QStringLiteral("#d347ae"));
    DesignableView *background = list->backgroundView();
    ASSERT_TRUE(background);
    // The background is also the controller's root view, and the table sits inside it.
    EXPECT_EQ(list->view(), background);
    EXPECT_TRUE(background->isAncestorOf(list->tableView()));
    EXPECT_EQ(background->backgroundColor(), magenta);
    // The colour is changed on purpose before the same view is set again. A setter that skipped an
    // unchanged pointer would leave it white.
    background->setBackgroundColor(ColorPalette::white());
    list->setBackgroundView(background);
    EXPECT_EQ(background->backgroundColor(), magenta);
    DesignableView other;
    list->setBackgroundView(&other);
    EXPECT_EQ(other.backgroundColor(), magenta);
    EXPECT_EQ(list->backgroundView(), &other);
    // Takes the local view out before it is destroyed at the end of the test, since the list is
    // still in the popover until TearDown(). Null has to be accepted here.
    list->setBackgroundView(nullptr);
    EXPECT_EQ(list->backgroundView(), nullptr);
}

TEST_F(SuggestionListTest, AnotherKindOfViewUnderTheCellsNameGivesTheRowNone)
{
    ContactsSuggestionViewController *list = open({});
    ASSERT_TRUE(list);
    KitTableView *table = list->tableView();
    // Replaces the maker of the list's cells with one that returns a plain label. The list is
    // still empty at this point, so no contact cell has been made before the change.
    table->registerCell(ContactsSuggestionViewController::cellIdentifier(), [] { return new QLabel; });
    list->update({ ContactItem::contactItem(suggestion(QStringLiteral("Ann"), QStringLiteral("ann@x"))),
        ContactItem::contactItem(suggestion(QStringLiteral("Bob"), QStringLiteral("bob@x"))) });
    settle();
    ASSERT_EQ(table->numberOfRows(), 2);
    // A cell of the wrong kind is dropped, not shown unconfigured. The rows themselves remain, so
    // the count above is still 2.
    EXPECT_EQ(table->viewAt(0, 0), nullptr);
    EXPECT_EQ(table->viewAt(0, 1), nullptr);
    // The row still chooses.
    EXPECT_TRUE(list->shouldSelectRow(1));
    EXPECT_EQ(events, (QStringList { "bus bob@x not forced", "contact bob@x" }));
}

} // namespace
} // namespace orvanta::test
