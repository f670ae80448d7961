// Sidebar tabs as values: keys and the sidebar order, titles, the mailbox a
// tab shows and the tab of a mailbox, and the items' expansion flag.
#include "TabsFixture.h"

#include "Tabs/Tab.h"
#include "Tabs/TabsDataSourceItem.h"
#include "User/Account.h"

#include <algorithm>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

namespace {

class TabTest : public ServiceRequestFixture {
protected:
    void TearDown() override
    {
        // Signs out while the fixture still stands, so no user is left over for the next test;
        // some of them start by checking what is shown with nobody signed in.
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    std::shared_ptr<User> signInWith(const char *json) { return signIn(json); }
};

// The tests pick accounts and lists by their position here, for example list 1 for Work, 2 for
// Work/Projects and 6 for Work-Old, so new entries belong at the end. The first account has an
// empty description and the second none at all, which the title test tells apart.
const char *twoAccounts = R"({"id": "u",
    "accounts": [{"id": "acc1", "type": "google", "email": "one@example.com", "description": ""},
                 {"id": "acc2", "type": "google", "email": "two@example.com"}],
    "lists": [{"id": "s1", "name": "SOCIAL"}, {"id": "w", "name": "Work"}, {"id": "wp", "name": "Work/Projects"},
              {"id": "p", "name": "promotions"}, {"id": "u1", "name": "Updates"}, {"id": "h", "name": "Home"},
              {"id": "wo", "name": "Work-Old"}, {"id": "s0", "name": "social"}]})";

} // namespace

TEST_F(TabTest, KeysGiveTheSidebarOrder)
{
    const std::shared_ptr<User> user = signInWith(twoAccounts);
    const auto accounts = user->accounts();
    const auto lists = user->lists();
    // The tabs are built out of order and with differing counts, since neither may influence the
    // sorting.
    std::vector<Tab> tabs { Tab::allLists(), Tab::drafts(1), Tab::followUp(2), Tab::sendLater(0), Tab::sent(),
        Tab::spam(), Tab::trash(), Tab::archive(), Tab::starred(5), Tab::readLater(3), Tab::inbox(accounts[1], 1),
        Tab::inbox(accounts[0], 2), Tab::allInboxes(3) };
    for (const std::shared_ptr<List> &list : lists)
        tabs.push_back(Tab::list(list, 0));
    // Reversing puts the lists first and in the opposite order, so the result cannot come from the
    // order of insertion.
    std::reverse(tabs.begin(), tabs.end());
    std::sort(tabs.begin(), tabs.end(), [](const Tab &a, const Tab &b) { return a < b; });
    QStringList keys;
    for (const Tab &tab : tabs)
        keys << tab.identifier();
    // Every list key starts with 9 and a group digit: 0 for social, 1 for promotions, 2 for
    // updates and 3 for the rest, followed by the list's id. The end is not plain text order:
    // "93wp" comes before "93wo" because Work/Projects directly follows its parent Work, although
    // a hyphen sorts before a slash.
    EXPECT_EQ(keys,
        QStringList({ "0", "000000000", "000000001", "1", "11", "2", "3", "4", "5", "6", "61", "7", "8", "90s0", "90s1",
            "91p", "92u1", "93h", "93w", "93wp", "93wo" }));
    // ">" mirrors "<", also for the lists' own order.
    EXPECT_TRUE(Tab::list(lists[6], 0) > Tab::list(lists[2], 0)) << "Work-Old after Work/Projects";
    EXPECT_FALSE(Tab::list(lists[2], 0) > Tab::list(lists[6], 0));
    // Keys compare as text, not as numbers: "7" for drafts is greater than "61" for follow-up.
    EXPECT_TRUE(Tab::drafts(0) > Tab::followUp(0));
}

TEST_F(TabTest, TitlesFollowTheUserAndTheAccount)
{
    // Relies on no user being signed in yet, so it has to stay ahead of the first sign-in.
    EXPECT_EQ(Tab::allInboxes(0).displayName(), "All Inboxes") << "nobody signed in";
    signInWith(R"({"id": "u"})");
    // A user without accounts gets the singular title; with two accounts it is plural again below.
    EXPECT_EQ(Tab::allInboxes(0).displayName(), "Inbox") << "no account";
    const std::shared_ptr<User> user = signInWith(twoAccounts);
    EXPECT_EQ(Tab::allInboxes(0).displayName(), "All Inboxes");
    EXPECT_EQ(Tab::inbox(user->accounts()[0], 0).displayName(), "") << "a set description, even empty";
    // This account has no description at all, so its address is the title.
    EXPECT_EQ(Tab::inbox(user->accounts()[1], 0).displayName(), "two@example.com");
    // Only the last part of "Work/Projects" is shown.
    EXPECT_EQ(Tab::list(user->lists()[2], 0).displayName(), "Projects");

    const std::vector<std::pair<Tab, QString>> fixed { { Tab::drafts(0), "Drafts" }, { Tab::starred(0), "Starred" },
        { Tab::followUp(0), "Follow Up" }, { Tab::sendLater(0), "Send Later" }, { Tab::readLater(0), "Read Later" },
        { Tab::sent(), "Sent" }, { Tab::trash(), "Trash" }, { Tab::spam(), "Spam" }, { Tab::archive(), "Archive" },
        { Tab::allLists(), "Lists" } };
    for (const auto &[tab, title] : fixed)
        EXPECT_EQ(tab.displayName(), title);

    // A title follows a change of the record it names.
    user->accounts()[1]->setDescription(QStringLiteral("Private"));
    EXPECT_EQ(Tab::inbox(user->accounts()[1], 0).displayName(), "Private");
}

TEST_F(TabTest, AMailboxGivesItsTabAndATabItsMailbox)
{
    const std::shared_ptr<User> user = signInWith(twoAccounts);
    const std::shared_ptr<List> work = user->lists()[1];
    struct Case {
        MailBox box;
        Tab::Kind kind;
        // Empty for the kinds that carry no count: trash, archive, spam and sent drop the 12 they
        // are given.
        std::optional<qint64> count;
        QString key;
    };
    // An inbox whose account the user does not have falls back to all inboxes, and read later
    // drops the account it was given. The key of acc2 ends in 1 because that is its position among
    // the user's accounts, counted from 0.
    const std::vector<Case> cases {
        { MailBox(Kind::inbox), Tab::Kind::allInboxes, 12, "0" },
        { MailBox(Kind::inbox, "acc2"), Tab::Kind::inbox, 12, "000000001" },
        { MailBox(Kind::inbox, "elsewhere"), Tab::Kind::allInboxes, 12, "0" },
        { MailBox(Kind::readLater, "acc1"), Tab::Kind::readLater, 12, "1" },
        { MailBox::list(work), Tab::Kind::list, 12, "93w" },
        { MailBox(Kind::starred), Tab::Kind::starred, 12, "11" },
        { MailBox(Kind::followUp), Tab::Kind::followUp, 12, "61" },
        { MailBox(Kind::trash), Tab::Kind::trash, std::nullopt, "3" },
        { MailBox(Kind::archive), Tab::Kind::archive, std::nullopt, "2" },
        { MailBox(Kind::spam), Tab::Kind::spam, std::nullopt, "4" },
        { MailBox(Kind::sent), Tab::Kind::sent, std::nullopt, "5" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box.compareCode().toStdString());
        const Tab tab(c.box, 12);
        EXPECT_EQ(tab.kind(), c.kind);
        EXPECT_EQ(tab.count(), c.count);
        EXPECT_EQ(tab.identifier(), c.key);
    }

    // Only the inbox of one account carries an account.
    EXPECT_EQ(Tab::inbox(user->accounts()[1], 0).mailbox()->compareCode(), "inbox-acc2");
    EXPECT_EQ(Tab::allInboxes(0).mailbox()->compareCode(), "inbox");
    EXPECT_EQ(Tab::list(work, 0).mailbox()->compareCode(), "list-w");
    EXPECT_EQ(Tab::readLater(0).mailbox()->compareCode(), "later");
    // Drafts, Send Later and the Lists row show no mailbox, so callers have to check for an empty
    // result before using it.
    EXPECT_FALSE(Tab::drafts(0).mailbox());
    EXPECT_FALSE(Tab::sendLater(0).mailbox());
    EXPECT_FALSE(Tab::allLists().mailbox());

    // With nobody signed in an account's inbox is all inboxes.
    signIn(nullptr);
    // The same mailbox gave the second account's tab above; without a user there is no account to
    // look up.
    EXPECT_EQ(Tab(MailBox(Kind::inbox, "acc2"), 3).kind(), Tab::Kind::allInboxes);
}

TEST_F(TabTest, TabsAreEqualByKeyWhateverTheirCounts)
{
    const std::shared_ptr<User> user = signInWith(twoAccounts);
    EXPECT_TRUE(Tab::inbox(user->accounts()[0], 3) == Tab::inbox(user->accounts()[0], 7));
    EXPECT_TRUE(Tab::list(user->lists()[1], 1) == Tab::list(user->lists()[1], 9));
    // Equal counts do not make tabs equal: the keys are "11" and "61".
    EXPECT_FALSE(Tab::starred(1) == Tab::followUp(1));
    // An account the user does not have sits first.
    auto stranger = std::make_shared<Account>(jsonObject(R"({"id": "x", "type": "google", "email": "x@example.com"})"));
    // An unknown account takes position 0, which is also the position of the user's first account,
    // so the two share a key and the next check finds them equal.
    EXPECT_EQ(Tab::inbox(stranger, 0).identifier(), "000000000");
    EXPECT_TRUE(Tab::inbox(stranger, 0) == Tab::inbox(user->accounts()[0], 0));
}

TEST_F(TabTest, TheListsRowIsOpenUnlessTheListsAreHidden)
{
    struct Case {
        // Empty stands for a setting that is absent, which is not the same as one stored as false.
        std::optional<QVariant> stored;
        bool expanded;
    };
    // Only a stored boolean true closes the row. "yes" and 7 would both convert to true in a
    // QVariant, yet they leave it open, so the type of the value matters as well.
    const std::vector<Case> cases { { std::nullopt, true }, { QVariant(true), false }, { QVariant(false), true },
        { QVariant("yes"), true }, { QVariant(7), true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->toString().toStdString() : "missing");
        const auto defaults = CoreManager::sharedConfiguration()->userDefaults();
        if (c.stored)
            defaults->setValue("hideLists", *c.stored);
        else
            defaults->remove("hideLists");
        defaults->sync();
        EXPECT_EQ(TabsDataSourceItem(Tab::allLists()).isExpanded, c.expanded);
        // The setting concerns the Lists row alone; another item starts closed whatever is stored.
        EXPECT_FALSE(TabsDataSourceItem(Tab::starred(1)).isExpanded);
    }
    // Items compare by their tabs: a new count or flag is the same row.
    EXPECT_TRUE(TabsDataSourceItem(Tab::drafts(1), true) == TabsDataSourceItem(Tab::drafts(5), false));
    // Both <= and >= hold for drafts with counts 1 and 5, since the count takes no part in the
    // order.
    EXPECT_TRUE(TabsDataSourceItem(Tab::drafts(1)) <= TabsDataSourceItem(Tab::drafts(5)));
    EXPECT_TRUE(TabsDataSourceItem(Tab::drafts(1)) >= TabsDataSourceItem(Tab::drafts(5)));
    // Sent has key "5" and drafts "7", so items sort just as their tabs do.
    EXPECT_TRUE(TabsDataSourceItem(Tab::sent()) < TabsDataSourceItem(Tab::drafts(5)));
}
