// The tab list's recounts: thread events mark the boxes they touch, and 0.3 s
// after the last one only those are counted again; drafts 1 s after a burst.
#include "TabsFixture.h"

#include "Drafts/Draft.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Action = ThreadStore::StoreAction;

// Shared steps for the recount tests. An event only says which boxes to count again; the numbers
// themselves come from the store, so a test has to change the store before it announces anything.
class TabCountsTest : public TabsFixture {
protected:
    // Stores the thread as it now is and announces the event.
    void change(const std::vector<ThreadSpec> &now, const Action &event)
    {
        // Storing comes first, so that a recount started by the event finds the new state.
        store(now);
        threads->emit(event);
    }
    void recount()
    {
        // Moves the clock by the whole delay, so a recount that is due after the last event has
        // run when this returns.
        clock.advance(0.3);
        settle();
    }
    // The rows of these keys.
    QStringList counts(const QStringList &keys) const
    {
        // A key without a row adds an empty text, so the result keeps one entry per key and lines
        // up with the expected list.
        QStringList shown;
        for (const QString &key : keys)
            shown << row(key);
        return shown;
    }
};

} // namespace

TEST_F(TabCountsTest, ThreadEventsRecountTheBoxesTheyTouch)
{
    // Two accounts and one list, whose id is l0. In the keys below, 0 is all inboxes, the two long
    // ones are the accounts' own inboxes, 1 is read later, 11 starred, 61 follow-up and 93l0 the
    // list.
    signInUser(2, { "Work" });
    const ThreadSpec inbox { .id = "t1" };
    const ThreadSpec later { .id = "t2", .box = "later" };
    store({ inbox, later, { .id = "t3", .account = "acc2" } });
    show();
    const QStringList keys { "0", "000000000", "000000001", "1", "11", "61", "93l0" };
    // A thread sits in the first account's inbox unless its spec says otherwise, so t1 and t3 give
    // 1 + 1 = 2 for all inboxes, and t2 is the one to read later.
    ASSERT_EQ(counts(keys), QStringList({ "0=2", "000000000=1", "000000001=1", "1=1", "11=0", "61=0", "93l0=0" }));

    struct Case {
        const char *what;
        std::vector<ThreadSpec> stored; // what the store now holds, changed silently first
        // A function, so the threads of an event are made when its case runs, not while the table
        // is being built.
        std::function<Action()> event;
        QStringList expected;
    };
    ThreadSpec archived = inbox;
    archived.box = "archive";
    ThreadSpec starredLater = later;
    starredLater.starred = true;
    // The id is again t1: the archived thread moves on into the list.
    ThreadSpec filed { .id = "t1", .box = "list", .list = "l0" };
    ThreadSpec waiting = filed;
    waiting.waiting = true;
    // This one serves only as the old side of an update; the store is given the starred form at
    // once. The unstarred spam thread and the starred one in the trash are used in the same way.
    const ThreadSpec archivedT20 { .id = "t20", .box = "archive" };
    const ThreadSpec starredArchived { .id = "t20", .box = "archive", .starred = true };
    const ThreadSpec spam { .id = "t21", .box = "spam" };
    const ThreadSpec starredSpam { .id = "t21", .box = "spam", .starred = true };
    const ThreadSpec starredTrashed { .id = "t20", .box = "trash", .starred = true };
    const ThreadSpec trashed { .id = "t20", .box = "trash" };
    // The cases run in order on one store, and each starts from the counts the one before it left,
    // so they cannot be reordered or dropped alone. Starred shows this: 1 after t2, 2 with t20, 3
    // with t21, and 2 again once t20 loses its star in the trash. Every row is compared each time,
    // so a recount of the wrong box is noticed as well.
    const std::vector<Case> cases {
        { "a move to the archive recounts the inboxes, not the archive", { archived },
            [&] { return Action::updated(makeThread(inbox), makeThread(archived)); },
            { "0=1", "000000000=0", "000000001=1", "1=1", "11=0", "61=0", "93l0=0" } },
        { "starring recounts starred and the thread's box", { starredLater },
            [&] { return Action::updated(makeThread(later), makeThread(starredLater)); },
            { "0=1", "000000000=0", "000000001=1", "1=1", "11=1", "61=0", "93l0=0" } },
        { "a resolved single counts its list", { filed }, [&] { return Action::single(makeThread(filed)); },
            { "0=1", "000000000=0", "000000001=1", "1=1", "11=1", "61=0", "93l0=1" } },
        { "a reminder recounts follow-up", { waiting },
            [&] { return Action::updated(makeThread(filed), makeThread(waiting)); },
            { "0=1", "000000000=0", "000000001=1", "1=1", "11=1", "61=1", "93l0=1" } },
        { "deleted counts nothing", { { .id = "t9" } }, [&] { return Action::deleted(makeThread(filed)); },
            { "0=1", "000000000=0", "000000001=1", "1=1", "11=1", "61=1", "93l0=1" } },
        { "a batch of threads that came whole counts their boxes", { { .id = "t10" }, { .id = "t11", .box = "later" } },
            [&] {
                // Here t9, stored by the case before without a recount, first shows: together with
                // t10 it takes the first account's inbox from 0 to 2, and all inboxes from 1 to 3.
                return Action::batch({ makeThread({ .id = "t10" }), makeThread({ .id = "t11", .box = "later" }) });
            },
            { "0=3", "000000000=2", "000000001=1", "1=2", "11=1", "61=1", "93l0=1" } },
        { "a batch of stale threads starts no recount", { { .id = "t12", .box = "later", .status = "stale" } },
            [&] { return Action::batch({ makeThread({ .id = "t12", .box = "later", .status = "stale" }) }); },
            { "0=3", "000000000=2", "000000001=1", "1=2", "11=1", "61=1", "93l0=1" } },
        // The starred row counts threads of every box, those with no row of their own too; read
        // later shows the stale thread the batch above marked.
        { "starring in the archive recounts starred", { starredArchived },
            [&] { return Action::updated(makeThread(archivedT20), makeThread(starredArchived)); },
            { "0=3", "000000000=2", "000000001=1", "1=3", "11=2", "61=1", "93l0=1" } },
        { "starring in spam recounts starred", { starredSpam },
            [&] { return Action::updated(makeThread(spam), makeThread(starredSpam)); },
            { "0=3", "000000000=2", "000000001=1", "1=3", "11=3", "61=1", "93l0=1" } },
        { "unstarring in the trash recounts starred", { trashed },
            [&] { return Action::updated(makeThread(starredTrashed), makeThread(trashed)); },
            { "0=3", "000000000=2", "000000001=1", "1=3", "11=2", "61=1", "93l0=1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        change(c.stored, c.event());
        clock.advance(0.29);
        settle();
        recount();
        EXPECT_EQ(counts(keys), c.expected);
    }

    // A thread not yet whole marks its boxes but starts no recount; the next
    // passing event counts them too.
    change({ { .id = "m", .account = "acc2", .status = "stale" } },
        Action::single(makeThread({ .id = "m", .account = "acc2", .status = "stale" })));
    // The full delay has passed, yet the second account still shows only t3, since the stale
    // thread started no recount.
    recount();
    EXPECT_EQ(row("000000001"), "000000001=1");
    // An event about a different thread and box. The inbox marked earlier is still waiting, so
    // this recount includes it: t3 and m make 2.
    change({ filed }, Action::single(makeThread(filed)));
    recount();
    EXPECT_EQ(row("000000001"), "000000001=2") << "stale threads count";
    EXPECT_EQ(row("0"), "0=4") << "the all-inboxes row counts after every account's";
}

TEST_F(TabCountsTest, ARunOfTheStoreCountsEveryBoxWithTheThreadsNoEventNamed)
{
    signInUser(2, { "Work" });
    show();
    const QStringList keys { "0", "000000000", "000000001", "1", "11", "61", "93l0" };
    ASSERT_EQ(counts(keys), QStringList({ "0=0", "000000000=0", "000000001=0", "1=0", "11=0", "61=0", "93l0=0" }));
    // A copy of every row, not only of the chosen keys, so that any change at all is seen.
    const QStringList before = rows();
    // Stored as a page stores what is older than its box has loaded: no event.
    store({ { .id = "a" }, { .id = "b", .account = "acc2" }, { .id = "c", .box = "later" },
        { .id = "d", .box = "sent", .starred = true, .waiting = true }, { .id = "e", .box = "list", .list = "l0" } });
    // This completion marks no box, so the threads stored above stay unseen even after the full
    // delay.
    threads->emit(Action::completed(ThreadStoreAction::searchBegan));
    recount();
    EXPECT_EQ(rows(), before) << "other completions count nothing";
    // This one marks every box, which is the only way here to find threads that came without an
    // event.
    threads->emit(Action::completed(ThreadStoreAction::syncBegan));
    // Just short of the 0.3 s, so the rows must still be the old ones.
    clock.advance(0.29);
    settle();
    EXPECT_EQ(rows(), before) << "a burst of runs is counted once, 0.3 s after the last";
    recount();
    // Thread d is in Sent, which shows no count, but it still adds one to starred and one to
    // follow-up. Threads a and b make the 2 of all inboxes.
    EXPECT_EQ(counts(keys), QStringList({ "0=2", "000000000=1", "000000001=1", "1=1", "11=1", "61=1", "93l0=1" }));
    EXPECT_EQ(titles().size(), before.size()) << "the recount adds no row";
}

TEST_F(TabCountsTest, OneAccountsInboxIsCountedOnlyAsAllInboxes)
{
    signInUser(1, {});
    show();
    ASSERT_EQ(row("0"), "0=0");
    // Empties the reports left from showing the list, so that the number checked at the end
    // belongs to the recount alone.
    delegate->takeReports();
    change({ { .id = "t1" } }, Action::single(makeThread({ .id = "t1" })));
    recount();
    EXPECT_EQ(row("0"), "0=1");
    EXPECT_EQ(row("000000000"), "") << "no row is put in for the one account";
    // One changed row gives one report.
    EXPECT_EQ(delegate->takeReports().size(), 1u);
}

TEST_F(TabCountsTest, ListsBelowClosedRowsOrHiddenListsAreNotRecounted)
{
    // The slashes nest the lists: l0 is A, l1 is A/B and l2 is A/B/C.
    signInUser(1, { "A", "A/B", "A/B/C" });
    show();
    // The thread goes into the deepest list, whose row is not on show while A is closed.
    const ThreadSpec deep { .id = "d", .box = "list", .list = "l2" };
    change({ deep }, Action::single(makeThread(deep)));
    recount();
    EXPECT_EQ(row("93l0"), "93l0=0") << "below a closed row nothing is counted, not even the ancestors";

    // Opened down to A/B: the change recounts A/B/C and every ancestor, and
    // the ancestors come back open.
    list->toggleSublists(item("93l0"));
    // The plus sign marks an open row. A keeps its old 0 here although the thread lies below it,
    // because its own count is not taken again by opening it.
    ASSERT_TRUE(waitFor([&] { return row("93l0") == "93l0=0+"; })) << "opening counts the children only";
    // The thread is in A/B/C, so a list's count includes the lists below it.
    EXPECT_EQ(row("93l1"), "93l1=1");
    list->toggleSublists(item("93l1"));
    ASSERT_TRUE(waitFor([&] { return row("93l1") == "93l1=1+"; }));
    const ThreadSpec second { .id = "e", .box = "list", .list = "l2" };
    change({ second }, Action::single(makeThread(second)));
    recount();
    // Both threads are in A/B/C, so each of the three levels counts 2. The two opened rows keep
    // their plus sign, and the innermost list has nothing to open.
    EXPECT_EQ(rows().filter("93"), QStringList({ "93l0=2+", "93l1=2+", "93l2=2" }));

    // Hidden lists are never counted.
    list->toggleAllLists();
    settle();
    // The reports of the hiding itself are taken out first; otherwise the check below could not
    // show that the new thread caused none.
    delegate->takeReports();
    const ThreadSpec third { .id = "f", .box = "list", .list = "l0" };
    change({ third }, Action::single(makeThread(third)));
    recount();
    EXPECT_TRUE(delegate->takeReports().empty());
}

TEST_F(TabCountsTest, AClearedStoreRebuildsEveryRow)
{
    signInUser(1, {});
    store({ { .id = "t1" } });
    show();
    ASSERT_EQ(row("0"), "0=1");
    // The event emitted below only announces a clearing, so the thread has to be taken out of the
    // cache here for the rebuilt row to read 0.
    ASSERT_TRUE(Cache::sharedInstance().delete_(makeThread({ .id = "t1" }).singleQuery()));
    delegate->takeReports();
    threads->emit(Action::completed(ThreadStoreAction::cleared));
    // The clock is not moved: a cleared store is handled at once, without the 0.3 s delay.
    settle();
    // The first report is a removal, so the rows are taken out and put in anew, not updated in
    // place.
    EXPECT_EQ(delegate->takeReports().front().kind, ReportKind::Removed);
    EXPECT_EQ(row("0"), "0=0");
}

TEST_F(TabCountsTest, DraftCountsComeOnceASecondAfterABurst)
{
    signInUser(1, {});
    show();
    ASSERT_EQ((QStringList { row("6"), row("7") }), QStringList({ "6=0", "7=0" }));
    std::vector<Draft> saved;
    // One draft for each of these statuses, saved as d0 to d4 in this order.
    const std::vector<DraftStatus> statuses { DraftStatus::Draft, DraftStatus::Failed, DraftStatus::Scheduled,
        DraftStatus::Sending, DraftStatus::Unknown };
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        Draft draft;
        draft.id = QStringLiteral("d%1").arg(i);
        draft.status = statuses[i];
        saved.push_back(draft);
    }
    // The drafts are saved before any event, so the only thing that can keep the rows at 0 during
    // the burst is the delay.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(saved));

    delegate->takeReports();
    // Ten events 0.9 s apart last 9 s in all, but never leave a quiet second, so each one starts
    // the wait again. The remainder runs through the five drafts twice.
    for (int i = 0; i < 10; ++i) {
        drafts->emit(DraftStore::StoreAction::updated(saved[i % saved.size()]));
        clock.advance(0.9);
        settle();
    }
    EXPECT_TRUE(delegate->takeReports().empty());
    // 0.9 s after the last event plus this 0.1 s makes the full second.
    clock.advance(0.1);
    settle();
    // Drafts and failed sends under "Drafts", scheduled under "Send Later".
    EXPECT_EQ((QStringList { row("6"), row("7") }), QStringList({ "6=1", "7=2" }));
    // One report for each of the two rows, so the whole burst led to a single count. The sending
    // and the unknown draft are in neither row: five saved, three counted.
    EXPECT_EQ(delegate->takeReports().size(), 2u);
}
