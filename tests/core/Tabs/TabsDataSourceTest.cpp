// The sidebar's tab list over a real store file: rebuilds from the user, the
// modes, hidden and nested lists, and the reactions to the list, user and
// preference stores, each checked through the rows a table would show.
#include "TabsFixture.h"

#include "User/Account.h"
#include "User/Session/PreferenceStore.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using TabsDataSourceTest = TabsFixture;

// Inbox: three resolved (two unread, one starred) and a meta one; read later
// one; follow-up one in the archive; Work two unread (one meta) and one read.
std::vector<ThreadSpec> mailOfOneAccount()
{
    // With the "all" setting this mail gives an inbox count of 3 (i1, i2, i3), since i4 is meta
    // and the inbox leaves it out. Work reads 2 because a list counts its unread threads, meta
    // included: w1 and w2, but not the read w3. f1 is read and still counts under follow-up.
    // Changing a thread here shifts the numbers expected in the first two tests.
    return {
        { .id = "i1" },
        { .id = "i2", .read = true },
        { .id = "i3", .starred = true },
        { .id = "i4", .status = "meta" },
        { .id = "r1", .box = "later" },
        { .id = "f1", .box = "archive", .read = true, .waiting = true },
        { .id = "w1", .box = "list", .list = "l0" },
        { .id = "w2", .box = "list", .list = "l0", .status = "meta" },
        { .id = "w3", .box = "list", .list = "l0", .read = true },
    };
}

} // namespace

TEST_F(TabsDataSourceTest, OneAccountGetsTheFixedRowsAndItsListsInOrder)
{
    // The ids follow the order given here, so Work is l0 and Home is l1. The rows come out by
    // name, which puts 93l1 ahead of 93l0 and shows that the order does not come from the ids.
    signInUser(1, { "Work", "Home" });
    store(mailOfOneAccount());
    show();
    // A key with no "=" has no count at all, which differs from a count of zero: "2" against
    // "6=0". The "+" on 8 marks the Lists row as open, so the list rows follow it.
    EXPECT_EQ(rows(),
        QStringList({ "0=3", "1=1", "11=1", "2", "3", "4", "5", "6=0", "61=1", "7=0", "8+", "93l1=0", "93l0=2" }));
    // With one account the first row is titled "Inbox"; a user with two accounts gets "All
    // Inboxes" there instead.
    EXPECT_EQ(titles().first(), "Inbox");
    EXPECT_EQ(titles().last(), "Work");
}

TEST_F(TabsDataSourceTest, TheCountSettingChangesOnlyTheInboxCounts)
{
    struct Case {
        const char *setting;
        QStringList expected; // all inboxes, read later, starred, follow-up, Work
    };
    const std::vector<Case> cases { { "all", { "0=3", "1=1", "11=1", "61=1", "93l0=2" } },
        { "unread", { "0=2", "1=1", "11=1", "61=1", "93l0=2" } } };
    // The mail is saved once for both cases. What changes per case is the signed-in user, who
    // carries the setting, and show() then makes a new list that reads it.
    store(mailOfOneAccount());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        signInUser(1, { "Work" }, c.setting);
        show();
        // Going from "all" to "unread" drops the read i2, so the inbox falls from 3 to 2 (i1 and
        // i3). The other four rows keep their numbers, even follow-up, whose one thread is read.
        EXPECT_EQ((QStringList { row("0"), row("1"), row("11"), row("61"), row("93l0") }), c.expected);
    }
}

TEST_F(TabsDataSourceTest, AccountInboxesShowForSeveralAccountsButNotThoseBeingDeleted)
{
    store({ { .id = "a", .account = "acc1" }, { .id = "b", .account = "acc2" }, { .id = "c", .account = "acc2" } });
    const std::shared_ptr<User> user = signInUser(2, {});
    show();
    // The total of 3 is split over the account rows as 1 and 2. The first account's key ends in 0
    // and the second's in 1, and the next fixed row, "1", comes right after them.
    EXPECT_EQ(rows().mid(0, 4), QStringList({ "0=3", "000000000=1", "000000001=2", "1=0" }));
    EXPECT_EQ(titles().mid(0, 3), QStringList({ "All Inboxes", "me1@example.com", "me2@example.com" }));

    // Changing the status on the user object emits no store action in this test, so setting the
    // mode, even to the one already in use, is what starts the rebuild.
    user->accounts()[1]->setStatus(AccountStatus::deleting);
    list->set(TabsDataSourceMode::expanded);
    settle();
    // The threads of acc2 leave the total as well as their own row: 3 - 2 = 1. The account that
    // stays keeps its row, although a user who has just one account gets none.
    EXPECT_EQ(rows().mid(0, 3), QStringList({ "0=1", "000000000=1", "1=0" }));
}

TEST_F(TabsDataSourceTest, CollapsedModeLeavesOutSpamAndASwitchRebuildsEveryRow)
{
    signInUser(1, { "Work" });
    show(TabsDataSourceMode::collapsed);
    EXPECT_EQ(row("4"), "");
    // The count is kept as a baseline, so the test states the difference between the modes, one
    // row, without fixing how many rows there are.
    const qint64 collapsed = list->count();

    list->set(TabsDataSourceMode::expanded);
    // Checked before settle() on purpose: set() empties the list in the call itself, and the new
    // rows arrive later from the queue. A reader of the list has to cope with that empty stretch.
    EXPECT_EQ(list->count(), 0) << "cleared at once";
    settle();
    EXPECT_EQ(row("4"), "4");
    EXPECT_EQ(list->count(), collapsed + 1);

    // Drops the reports of the first build and the first switch, so the front report below belongs
    // to the second switch.
    delegate->takeReports();
    list->set(TabsDataSourceMode::collapsed);
    settle();
    const std::vector<ListReport> reports = delegate->takeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().kind, ReportKind::Removed);
    // One report takes out the whole old list. It holds collapsed + 1 positions because the
    // expanded list also had the spam row.
    EXPECT_EQ(qint64(reports.front().positions.size()), collapsed + 1);
    EXPECT_EQ(row("4"), "");
    EXPECT_EQ(list->count(), collapsed);
}

TEST_F(TabsDataSourceTest, HiddenListsHaveNoRowsUntilShownAgain)
{
    // The stored setting has to be in place before show(), which creates the list and builds its
    // first rows.
    setHideListsDefault(true);
    signInUser(1, { "Work", "Home" });
    show();
    EXPECT_TRUE(list->hideLists());
    EXPECT_EQ(row("8"), "8") << "the Lists row is closed";
    // filter() matches the text anywhere in a row, not just at its start. That works here because
    // no count in these tests contains 93.
    EXPECT_EQ(rows().filter("93").size(), 0);

    list->toggleAllLists();
    // The setting is written within toggleAllLists(), so it is checked before settle(); the rows
    // change after the queue has run.
    EXPECT_EQ(hideListsDefault().toBool(), false);
    settle();
    EXPECT_EQ(rows().filter("93").size(), 2);

    list->toggleAllLists();
    EXPECT_EQ(hideListsDefault().toBool(), true);
    settle();
    EXPECT_EQ(rows().filter("93").size(), 0);
}

TEST_F(TabsDataSourceTest, OpeningARowShowsItsChildrenAndClosingItRemovesEveryRowBelow)
{
    // By position A is l0, A/B is l1 and A/B/C is l2, each one level below the one before.
    signInUser(1, { "A", "A/B", "A/B/C" });
    store({ { .id = "c1", .box = "list", .list = "l2" }, { .id = "b1", .box = "list", .list = "l1", .read = true } });
    show();
    // A closed row counts the lists nested below it: the 1 on A is c1, two levels down. b1 is read
    // and adds nothing. The same 1 stays on A once it is open, when l1 and l2 show it too.
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1" }));

    list->toggleSublists(item("93l0"));
    // Opening finishes later, after the new row's children are there, so the test waits for the
    // "+". Closing, at the end of this test, takes effect within the call.
    ASSERT_TRUE(waitFor([&] { return row("93l0") == "93l0=1+"; }));
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1+", "93l1=1" }));

    list->toggleSublists(item("93l1"));
    ASSERT_TRUE(waitFor([&] { return row("93l1") == "93l1=1+"; }));
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1+", "93l1=1+", "93l2=1" }));

    // A rebuild keeps open rows open.
    list->toggleAllLists();
    // Hides and shows the lists again, which leaves the setting as it was but has the list rows
    // built anew.
    list->toggleAllLists();
    settle();
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1+", "93l1=1+", "93l2=1" }));

    // l1 is still open at this point, so closing l0 has to take out l2 as well as its direct
    // child.
    list->toggleSublists(item("93l0"));
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1" }));
}

TEST_F(TabsDataSourceTest, ListStoreActionsChangeTheListRows)
{
    const std::shared_ptr<User> user = signInUser(1, { "A", "A/B", "Top" });
    store({ { .id = "b1", .box = "list", .list = "l1" } });
    show();
    ListStore &lists = ListStore::instance();

    // A list created below a closed row opens that row.
    auto child = std::make_shared<List>(jsonObject(R"({"id": "new", "name": "A/New"})"));
    // The new list joins the user record before the action is emitted, since the action goes out
    // for a list the user already has.
    QList<std::shared_ptr<List>> all = user->lists();
    all.append(child);
    user->setLists(all);
    lists.emit(ListStoreAction::created(child));
    settle();
    ASSERT_TRUE(waitFor([&] { return row("93l0") == "93l0=1+"; }));
    // Though appended last, A/New takes its place by name: after A/B, its sibling, and before Top.
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=1+", "93l1=1", "93new=0", "93l2=0" }));

    // Updated: put back closed where its parent is open...
    list->toggleSublists(item("93l1"));
    ASSERT_TRUE(waitFor([&] { return row("93l1") == "93l1=1+"; }));
    lists.emit(ListStoreAction::updated(userList("A/B")));
    settle();
    EXPECT_EQ(row("93l1"), "93l1=1");
    // ...taken out where it is not.
    list->toggleSublists(item("93l0"));
    lists.emit(ListStoreAction::updated(userList("A/B")));
    settle();
    EXPECT_EQ(row("93l1"), "");

    // An update error restores the row closed with a fresh count; a delete
    // error changes nothing.
    store({ { .id = "t1", .box = "list", .list = "l2" } });
    delegate->takeReports();
    // The thread just saved has not reached the rows yet, so Top still reads 0. An empty report
    // list shows that a delete error does not even refresh that count, while the update error
    // below moves it from 0 to 1.
    lists.emit(ListStoreAction::deleteError(userList("Top"), std::nullopt));
    settle();
    EXPECT_TRUE(delegate->takeReports().empty());
    lists.emit(ListStoreAction::updateError(userList("Top"), APIError::badRequest(std::nullopt)));
    settle();
    EXPECT_EQ(row("93l2"), "93l2=1");

    // Deleted: the row goes.
    lists.emit(ListStoreAction::deleted(userList("Top")));
    settle();
    EXPECT_EQ(row("93l2"), "");
}

TEST_F(TabsDataSourceTest, AnUpdateWhileListsAreHiddenShowsNoList)
{
    signInUser(1, { "Top" });
    show();
    // Makes sure the row was there before hiding, or its absence at the end would prove nothing.
    ASSERT_EQ(row("93l0"), "93l0=0");
    list->toggleAllLists();
    settle();
    // Both actions put a row back when lists are shown. Here they must leave the lists hidden,
    // unlike a created list, which shows them again.
    ListStore::instance().emit(ListStoreAction::updated(userList("Top")));
    ListStore::instance().emit(ListStoreAction::updateError(userList("Top"), std::nullopt));
    settle();
    EXPECT_EQ(rows().filter("93").size(), 0);
    EXPECT_TRUE(list->hideLists());
}

TEST_F(TabsDataSourceTest, AListCreatedWhileHiddenShowsTheListsAgain)
{
    setHideListsDefault(true);
    signInUser(1, { "Top" });
    show();
    ASSERT_EQ(rows().filter("93").size(), 0);
    // Top is on the user from the start; the action alone turns hiding off, and the stored setting
    // follows, so the choice outlasts this list object.
    ListStore::instance().emit(ListStoreAction::created(userList("Top")));
    settle();
    EXPECT_FALSE(list->hideLists());
    EXPECT_EQ(hideListsDefault().toBool(), false);
    EXPECT_EQ(row("93l0"), "93l0=0");
}

TEST_F(TabsDataSourceTest, ABurstOfUserRecordsRefreshesTheListRowsOnce)
{
    signInUser(1, { "Work", "Home" });
    show();
    // The service's record brings new list objects; one list was renamed.
    const std::shared_ptr<User> renamed = signInUser(1, { "Work", "Hobby" });
    delegate->takeReports();
    // Records go out at 0, 10 and 20 s and the clock stops at 30 s. A timer running from the first
    // record would have fired by then; 30 s of quiet after the last one ends at 50 s, which the
    // further 20 s reach.
    for (int i = 0; i < 3; ++i) {
        UserStore::sharedInstance().emit(UserStoreAction::user(renamed));
        clock.advance(10.0);
        settle();
    }
    EXPECT_TRUE(delegate->takeReports().empty()) << "nothing before 30 s of quiet";
    clock.advance(20.0);
    settle();
    EXPECT_TRUE(titles().contains("Hobby"));
    // One refresh: each shown list once.
    EXPECT_EQ(delegate->takeReports().size(), 2u);
}

TEST_F(TabsDataSourceTest, AnAddedAccountRebuildsEveryRow)
{
    signInUser(1, {});
    show();
    // A single account has no inbox row of its own, so the rows added later show that the account
    // was taken in.
    ASSERT_EQ(row("000000000"), "");
    const std::shared_ptr<User> user = signInUser(2, {});
    delegate->takeReports();
    UserStore::sharedInstance().emit(UserStoreAction::accountAdded(user->accounts()[1]));
    settle();
    const std::vector<ListReport> reports = delegate->takeReports();
    ASSERT_FALSE(reports.empty());
    // A removal as the first report tells a full rebuild from a row added in place.
    EXPECT_EQ(reports.front().kind, ReportKind::Removed);
    EXPECT_EQ(row("000000001"), "000000001=0");
}

TEST_F(TabsDataSourceTest, SettingsChangesRebuildAfterASecondAndEndWithTheList)
{
    signInUser(1, {});
    show();
    // Saved after the list was built, this thread serves as a marker: row "0" stays at 0 until a
    // rebuild counts again.
    store({ { .id = "late" } });
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::displayMode(DisplayMode::Expanded));
    clock.advance(1.0);
    settle();
    EXPECT_EQ(row("0"), "0=0") << "a display mode rebuilds nothing";

    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::syncNeeded(false));
    // The two steps add up to 1.0 s: nothing at 0.9 s, the rebuild at 1.0 s.
    clock.advance(0.9);
    settle();
    EXPECT_EQ(row("0"), "0=0");
    clock.advance(0.1);
    settle();
    EXPECT_EQ(row("0"), "0=1");

    // The subscription ends with the list: nothing keeps it alive or runs on it.
    const std::weak_ptr<TabsDataSource> weak = list;
    list.reset();
    settle();
    EXPECT_TRUE(weak.expired());
    PreferenceStore::sharedInstance().emit(PreferenceStoreAction::syncNeeded(true));
    clock.advance(1.0);
    settle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(TabsDataSourceTest, BadListNamesAndIdsKeepOrderNestingAndCounts)
{
    setHideListsDefault(QStringLiteral("maybe"));
    // By position these are l0 to l8, so the list named "" is l7 and "A" is l8. The ids of the two
    // "Dup" lists, l5 and l6, are replaced below.
    const std::shared_ptr<User> user
        = signInUser(1, { "/Lead", "Trail/", "A//B", "SoCiAl", "social", "Dup", "Dup", "", "A" });
    user->lists()[5]->setId("q'\"x");
    // If this id worked as a wildcard in a count, its row would take in d1 as well and read 3
    // instead of 2.
    user->lists()[6]->setId("%");
    store({ { .id = "d1", .box = "list", .list = "q'\"x" }, { .id = "d2", .box = "list", .list = "%" },
        { .id = "d3", .box = "list", .list = "%" } });
    show();
    EXPECT_FALSE(list->hideLists()) << "a non-Boolean setting reads false";
    // "/Lead" sits below the list named "" and "A//B" below "A", both closed;
    // the two lists named "Dup" are equal in order, so either may come first.
    const QStringList shown = rows().filter(QRegularExpression("^9"));
    // Nine lists less the two nested in closed rows leave seven. The pattern above takes rows
    // starting with 9 because both spellings of "social" get the prefix 90 and come ahead of the
    // 93 rows.
    ASSERT_EQ(shown.size(), 7) << shown.join(" ").toStdString();
    EXPECT_EQ(shown.mid(0, 4), QStringList({ "90l3=0", "90l4=0", "93l7=0", "93l8=0" }));
    // Positions 4 and 5 are compared as a set, since the order of the two is open; the rows around
    // them are checked by position.
    EXPECT_EQ(QSet<QString>(shown.begin() + 4, shown.begin() + 6), QSet<QString>({ "93q'\"x=1", "93%=2" }));
    EXPECT_EQ(shown.last(), "93l1=0");
    EXPECT_EQ(userList("/Lead")->displayName(), "Lead");
    EXPECT_EQ(userList("A//B")->parentList(), userList("A"));

    // Opening the row of "" shows "/Lead".
    list->toggleSublists(item("93l7"));
    ASSERT_TRUE(waitFor([&] { return row("93l0") == "93l0=0"; }));
}
