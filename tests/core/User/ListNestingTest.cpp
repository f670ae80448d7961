// Lists nested by name against the signed-in user's lists: levels, parents,
// titles, sublists, the tree order of the sidebar, and the unread count of a
// list and everything below it in a real store file.
#include "support/Fixtures.h"

#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Store/Cache.h"
#include "Mail/Records/Thread.h"
#include "User/List.h"
#include "User/User.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Levels, parents and sublists are not stored in a list; they are worked out from the names of the
// current user's lists. That is why the tests set up a session first and change the result by
// changing which lists exist.
class ListNestingTest : public ::testing::Test {
protected:
    // The session outlives a single test, so the user is removed here; otherwise the next test
    // would nest its names against these lists.
    void TearDown() override { signIn(nullptr); }

    // Signs in a user whose lists have these names, with ids "l0", "l1"...
    // in that order.
    QList<std::shared_ptr<List>> signInWithLists(const QStringList &names)
    {
        QJsonArray lists;
        // Ids come from the position, not the name, so two lists with the same name still differ.
        // The tests rely on this order: lists[i] has the id "l" followed by i and the name
        // names[i].
        for (qsizetype i = 0; i < names.size(); ++i)
            lists.append(QJsonObject { { "id", QStringLiteral("l%1").arg(i) }, { "name", names[i] } });
        auto user = std::make_shared<User>(QJsonObject { { "id", "u" }, { "lists", lists } });
        Session::instance().setCurrentUser(user);
        return user->lists();
    }

    static QStringList namesOf(const std::vector<std::shared_ptr<List>> &lists)
    {
        QStringList names;
        for (const std::shared_ptr<List> &list : lists)
            names << list->name();
        return names;
    }

    // Declared before the configuration, and members are initialized in declaration order, so the
    // virtual clock is already installed when the configuration is set up.
    VirtualClock &clock = VirtualClock::install(utc(2024, 1, 1, 0, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

} // namespace

TEST_F(ListNestingTest, NestingFollowsTheListsThatExist)
{
    struct Case {
        QStringList lists;
        QString name; // of one of the lists
        int level;
        // An empty parent name can also belong to a real list, as in the last case, where "/A"
        // lies below the list named "". The level tells them apart: 1 there, 0 for a list with no
        // parent.
        QString parent; // empty: none
        QString displayName;
    };
    // The level is the number of existing lists whose name, followed by a slash, begins this one;
    // the longest of them is the parent, and the title is what remains after it. For "A/B/C" with
    // only "A" present that gives level 1 and the title "B/C". With "A/B" present as well it would
    // be level 2 and "C".
    const std::vector<Case> cases = {
        { { "Work", "Work/Projects", "Work/Projects/2017", "Home" }, "Work", 0, "", "Work" },
        { { "Work", "Work/Projects", "Work/Projects/2017", "Home" }, "Work/Projects", 1, "Work", "Projects" },
        { { "Work", "Work/Projects", "Work/Projects/2017", "Home" }, "Work/Projects/2017", 2, "Work/Projects", "2017" },
        // A gap in the path is no level of its own.
        { { "A", "A/B/C" }, "A/B/C", 1, "A", "B/C" },
        { { "X/Y" }, "X/Y", 0, "", "X/Y" },
        // Empty components are components like any other.
        { { "A", "A//B" }, "A//B", 1, "A", "/B" },
        { { "A", "A/" }, "A/", 1, "A", "" },
        { { "/A", "" }, "/A", 1, "", "A" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QList<std::shared_ptr<List>> lists = signInWithLists(c.lists);
        const auto it = std::find_if(
            lists.begin(), lists.end(), [&](const std::shared_ptr<List> &list) { return list->name() == c.name; });
        ASSERT_NE(it, lists.end());
        const List &list = **it;
        EXPECT_EQ(list.level(), c.level);
        EXPECT_EQ(list.isSublist(), c.level > 0);
        const std::shared_ptr<List> parent = list.parentList();
        EXPECT_EQ(parent ? parent->name() : QString(), c.parent);
        EXPECT_EQ(list.displayName(), c.displayName);
    }
}

TEST_F(ListNestingTest, SublistsAreChildrenOrDescendentsInTheUsersOrder)
{
    // "Work/Zed" is not a list, so "Work/Zed/Deep" hangs directly below "Work" and counts as a
    // child. "Workshop" begins with the same letters but has no slash after them, so it must not
    // appear.
    const QList<std::shared_ptr<List>> lists
        = signInWithLists({ "Work", "Work/Projects", "Work/Projects/2017", "Home", "Work/Zed/Deep", "Workshop" });
    const List &work = *lists[0];
    EXPECT_EQ(namesOf(work.sublists(Sublists::children)), QStringList({ "Work/Projects", "Work/Zed/Deep" }));
    EXPECT_EQ(namesOf(work.sublists(Sublists::descendents)),
        QStringList({ "Work/Projects", "Work/Projects/2017", "Work/Zed/Deep" }));
    EXPECT_TRUE(work.hasSubLists());
    EXPECT_FALSE(lists[3]->hasSubLists());

    // A child being deleted is still a child, but no reason to open the row;
    // one being updated is.
    lists[1]->setStatus(ListStatus::deleting);
    lists[4]->setStatus(ListStatus::deleting);
    EXPECT_EQ(work.sublists(Sublists::children).size(), 2u);
    // "Work/Projects/2017" is not being deleted, but it is no direct child of "Work" and so does
    // not keep the row open.
    EXPECT_FALSE(work.hasSubLists());
    lists[4]->setStatus(ListStatus::updating);
    EXPECT_TRUE(work.hasSubLists());
}

TEST_F(ListNestingTest, DuplicateNamesCountOnceAndTheLastIsTheParent)
{
    const QList<std::shared_ptr<List>> lists = signInWithLists({ "Work", "Work", "Work/Projects" });
    // Both lists named "Work" contain this one, but they stand for one step in the path: the level
    // is 1, not 2.
    EXPECT_EQ(lists[2]->level(), 1);
    EXPECT_EQ(lists[2]->parentList(), lists[1]);
}

TEST_F(ListNestingTest, WithNobodySignedInEveryListStandsAlone)
{
    signIn(nullptr);
    List list("Work/Projects");
    EXPECT_EQ(list.level(), 0);
    EXPECT_EQ(list.parentList(), nullptr);
    EXPECT_EQ(list.displayName(), "Work/Projects");
    EXPECT_TRUE(list.sublists(Sublists::descendents).empty());
}

// Names sort as if the slash came before any other character, which keeps a subtree together:
// "Work/Projects" precedes "Work-Old", although "-" has the lower character code. Case matters
// only between names that are otherwise equal, with capitals first. "É" is not filed under "E":
// "Émile" comes after "Zoe".
TEST_F(ListNestingTest, TreeOrderPutsEveryListBeforeItsSublists)
{
    struct Case {
        const char *a;
        const char *b;
        bool less;
    };
    const std::vector<Case> cases = {
        { "apple", "Banana", true },
        { "Banana", "apple", false },
        { "ABC", "abc", true },
        { "abc", "ABC", false },
        { "Work", "work/x", true },
        { "Work/Projects", "Work-Old", true },
        { "Work-Old", "Work/Projects", false },
        { "Work", "Work", false },
        { "Émile", "Zoe", false },
        { "é/x", "éa", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(List(c.a) < List(c.b), c.less);
        // With the operands swapped, the greater-than operator has to agree with less-than. For
        // two equal names both are false, which std::sort also needs from its comparison.
        EXPECT_EQ(List(c.b) > List(c.a), c.less);
    }
    std::vector<QString> names { "Work2", "Work-Old", "Work/Projects/2017", "Home", "Work", "Work/Projects" };
    std::vector<std::shared_ptr<List>> sorted;
    for (const QString &name : names)
        sorted.push_back(std::make_shared<List>(name));
    // The lists are compared through their pointers; comparing the pointers themselves would sort
    // by address.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return *a < *b; });
    EXPECT_EQ(
        namesOf(sorted), QStringList({ "Home", "Work", "Work/Projects", "Work/Projects/2017", "Work-Old", "Work2" }));
}

TEST_F(ListNestingTest, ThePredicateCountsTheListAndEverythingBelowIt)
{
    const QList<std::shared_ptr<List>> lists
        = signInWithLists({ "Work", "Work/Projects", "Work/Projects/2017", "Home", "Workshop" });
    std::vector<Thread> threads;
    const auto add = [&](const QString &id, const QString &listId, bool read) {
        QJsonObject json { { "id", id }, { "account", "acc1" }, { "box", "list" }, { "list", listId },
            { "status", "resolved" }, { "internal", "2024-01-01T00:00:00.000Z" },
            { "sort", "2024-01-01T00:00:00.000Z" } };
        Thread thread(json);
        // Read state belongs to the message, so a thread gets exactly one message here and is
        // unread just when that message is. The message id is derived from the thread id ("t1-m"),
        // which keeps it unique in the store.
        ThreadMessage message(QJsonObject { { "id", id + "-m" } }, "acc1", id, std::nullopt);
        message.read = read;
        thread.messages.push_back(message);
        threads.push_back(thread);
    };
    add("t1", "l0", false);
    add("t2", "l1", false);
    add("t3", "l2", false);
    add("t4", "l2", true);
    add("t5", "l3", false);
    add("t6", "l4", false);
    // An id that would end a quoted string or match as a pattern is a value.
    lists[3]->setId("l3' OR '1'='1");
    add("t7", "%", false);
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(threads));

    // The first argument says whether the list itself counts, the second whether read threads do.
    // For "Work", t1, t2 and t3 are unread at or below it, which gives 3; the read t4 makes 4;
    // leaving out "Work" itself drops t1, and t2 and t3 remain.
    const auto count = [](const Predicate &predicate) {
        return Cache::sharedInstance().count(Query { .entity = Thread::entityName(), .predicate = predicate });
    };
    EXPECT_EQ(count(lists[0]->predicate(true, false)), 3) << "Work and below, unread";
    EXPECT_EQ(count(lists[0]->predicate(true)), 4) << "Work and below, all";
    EXPECT_EQ(count(lists[0]->predicate(false, false)), 2) << "below Work only";
    // "Work/Projects/2017" has nothing below it. The empty set of ids must then match no thread,
    // not lift the condition and match them all.
    EXPECT_EQ(count(lists[2]->predicate(false)), 0) << "nothing below, nothing matched";
    // The thread t5 was stored under "l3", which is no longer this list's id. If the quote in the
    // new id ended the string, the condition after it would be true for every row and the count
    // would not be 0.
    EXPECT_EQ(count(lists[3]->predicate(true, false)), 0);
}
