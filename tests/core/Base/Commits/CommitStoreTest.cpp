// The commit queue over a real store file: reception, the queries of the
// delivery worker and of history, and undo.
#include "CommitTestSupport.h"

#include "support/ListBoxes.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Tabs/Tab.h"
#include "User/User.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QThread>

#include <algorithm>
#include <random>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

namespace {

// A store works through its queue here with a recording store in place of the local thread store
// and a counting worker in place of delivery. A test calls makeStore() itself, after setting up
// what should differ from the defaults. Announced commits travel from the dispatcher to
// Queue::Commit, where they are saved, applied and passed on to the worker.
class CommitStoreTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &VirtualClock::install(); }

    // The store stops listening first, then the queue is drained. Work left on it could otherwise
    // still use the dispatcher and the lists of a fixture that is being destroyed.
    void TearDown() override
    {
        if (store)
            store->dispose();
        ASSERT_TRUE(drain(Queue::Commit));
    }

    // The store receives the members as they are at this moment, by shared pointer. Replacing
    // threads or worker afterwards has no effect on it. Without an argument there is no condition
    // on the accounts.
    CommitStore &makeStore(std::function<std::optional<Predicate>()> accounts = {})
    {
        store = CommitStore::create(CommitStore::Dependencies {
            .dispatcher = &dispatcher,
            .cache = &cache,
            .stores = { { "threads", threads } },
            .validAccountsPredicate = std::move(accounts),
            .worker = [worker = worker] { return worker; },
            .writesFailing =
                [this](bool failing) {
                    // The list of reports has no lock, so it relies on the reports arriving on the
                    // main thread, where the tests read it.
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    writesFailingReports.push_back(failing);
                },
        });
        return *store;
    }

    // Announces the commits and waits until the store has taken them.
    void announce(const std::vector<Commit> &commits)
    {
        for (const Commit &commit : commits)
            dispatcher.emit(MailAction::newCommit(commit));
        ASSERT_TRUE(drain(Queue::Commit));
    }

    // Reads the cache directly and not through the store. A commit that the store holds only in
    // memory is therefore not found here, though nextReady() offers it.
    std::optional<Commit> stored(const Commit &commit) { return cache.fetchSingle<Commit>(commit.singleQuery()); }

    std::vector<Commit> everyCommit()
    {
        return cache.fetchAll<Commit>(
            Query { .entity = Commit::entityName(), .sort = QuerySort::ascending(QStringLiteral("created")) });
    }

    static QStringList ids(const std::vector<Commit> &commits)
    {
        QStringList result;
        for (const Commit &commit : commits)
            result << commit.id;
        return result;
    }

    std::vector<Commit> nextReady() { return store->fetchNextReady(); }

    VirtualClock *clock = nullptr;
    Cache &cache = Cache::sharedInstance();
    MailDispatcher dispatcher;
    std::shared_ptr<RecordingStore> threads = std::make_shared<RecordingStore>();
    std::shared_ptr<CountingWorker> worker = std::make_shared<CountingWorker>();
    std::shared_ptr<CommitStore> store;
    std::vector<bool> writesFailingReports; // on the main thread
};

// Records what the dispatcher announces from now on.
struct Announcements {
    explicit Announcements(MailDispatcher &dispatcher)
        : subscription(dispatcher.subscribeNext([this](const MailAction &action) { seen.push_back(action.commit); }))
    {
    }
    // The handler appends to this object's list, so it must be disconnected before the list is
    // destroyed.
    ~Announcements() { subscription.dispose(); }
    // Declared before the subscription so that it exists when the handler is connected; members
    // are initialised in the order of their declaration.
    std::vector<Commit> seen;
    Disposable subscription;
};

} // namespace

TEST_F(CommitStoreTest, EachAnnouncedCommitIsStoredAppliedAndWakesTheWorkerInOrder)
{
    const Commit early = threadCommit("t0", "thread-read");
    dispatcher.emit(MailAction::newCommit(early)); // nobody listens yet: lost
    makeStore();

    const Commit archive = moveCommit("t1", "inbox", "archive");
    const Commit read = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    Commit draft = threadCommit("d1", "");
    draft.resourceType = ResourceType::Draft; // no local store applies drafts
    announce({ archive, read, draft });

    // The draft is stored and wakes the worker like the others, although it is missing from what
    // the thread store executed. Not having a local store for a type does not keep a commit from
    // being delivered.
    EXPECT_EQ(ids(everyCommit()), (QStringList { archive.id, read.id, draft.id }));
    EXPECT_EQ(*stored(read), read);
    EXPECT_FALSE(stored(early));
    EXPECT_EQ(ids(threads->executed()), (QStringList { archive.id, read.id }));
    EXPECT_TRUE(threads->allOnCommitQueue());
    // One wake for each commit, even though the three were announced together.
    EXPECT_EQ(worker->passes.load(), 3);

    // The same id again replaces the record and is applied again.
    Commit reread = read;
    // Only the body differs; the id is the same. So the queue still has three records, while the
    // application and the wake are counted once more.
    reread.params = QJsonObject { { "read", false } };
    announce({ reread });
    EXPECT_EQ(everyCommit().size(), 3u);
    EXPECT_EQ(*stored(read), reread);
    EXPECT_EQ(threads->executed().size(), 3u);
    EXPECT_EQ(worker->passes.load(), 4);
}

TEST_F(CommitStoreTest, AStoreThatChangesNothingStillLetsTheCommitGoOut)
{
    // The argument makes the recording store report that nothing changed. It has to be set before
    // makeStore(), which copies the pointer.
    threads = std::make_shared<RecordingStore>(false);
    makeStore();
    const Commit commit = threadCommit("missing", "thread-star");
    announce({ commit });
    EXPECT_TRUE(stored(commit));
    EXPECT_EQ(worker->passes.load(), 1);
    EXPECT_EQ(ids(nextReady()), QStringList { commit.id });
}

TEST_F(CommitStoreTest, NextReadyIsTheTwentyOldestReadyCommitsWhateverTheOrderOfStoring)
{
    makeStore();
    // All made within one millisecond of the frozen clock.
    std::vector<Commit> ready;
    // Five more than one fetch returns, so that both the limit and the full count can be seen.
    for (int i = 0; i < 25; ++i)
        ready.push_back(threadCommit(QStringLiteral("t%1").arg(i), "thread-read"));
    std::vector<Commit> others;
    for (CommitStatus status : { CommitStatus::Complete, CommitStatus::Error, CommitStatus::Processing }) {
        Commit commit = threadCommit("old", "thread-star");
        // These are a minute older than the ready commits. If the query did not check the status,
        // they would take the first places.
        commit.created = ready.front().created.addSecs(-60);
        commit.status = status;
        others.push_back(commit);
    }
    std::vector<Commit> shuffled = ready;
    shuffled.insert(shuffled.end(), others.begin(), others.end());
    // The fixed seed keeps the test repeatable. Saving in a mixed order means that a query which
    // fell back on the order of the rows would return the wrong twenty.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const Commit &commit : shuffled)
        ASSERT_TRUE(cache.save(commit));

    const std::vector<Commit> next = nextReady();
    // Expected are t0 to t19 in the order they were made; t20 to t24 are left for a later fetch
    // but are part of the count of 25. The three finished, failed or running commits are not
    // counted.
    EXPECT_EQ(ids(next), ids(std::vector<Commit>(ready.begin(), ready.begin() + 20)));
    EXPECT_EQ(std::get<qint64>(store->remainingCount()), 25);

    // Storing a commit again (as an undo does) keeps its place.
    ASSERT_FALSE(cache.save(ready[0]));
    // cache.save gives true for a new record and false for one already there, so the assertion
    // above confirms an update. An update that moved the commit to the end would let later writes
    // overtake it.
    EXPECT_EQ(ids(nextReady()).first(), ready[0].id);
}

TEST_F(CommitStoreTest, OnlyAccountsThatMayDeliverAreTakenButAllAreCounted)
{
    // Captured by reference, so each case changes the answer without a new store. The store
    // therefore has to ask again for each fetch and must not remember the first condition.
    std::optional<Predicate> accounts;
    makeStore([&] { return accounts; });
    const Commit mine = threadCommit("t1", "thread-read");
    Commit other = threadCommit("t2", "thread-read");
    other.accountId = "acc2";
    ASSERT_TRUE(cache.save(mine));
    ASSERT_TRUE(cache.save(other));

    // No condition and an empty one are opposites. nullopt puts no limit on the accounts, whereas
    // an "or" of nothing matches no commit, which is right for a user whose accounts are all
    // unusable.
    const struct {
        const char *name;
        std::optional<Predicate> accounts;
        QStringList expected;
    } cases[] = {
        { "nobody signed in, or no accounts", std::nullopt, { mine.id, other.id } },
        { "one valid account", Predicate::orPredicate({ Predicate::format("accountId == %@", { "acc1" }) }),
            { mine.id } },
        { "both valid",
            Predicate::orPredicate(
                { Predicate::format("accountId == %@", { "acc2" }), Predicate::format("accountId == %@", { "acc1" }) }),
            { mine.id, other.id } },
        { "accounts, none valid", Predicate::orPredicate({}), {} },
    };
    for (const auto &entry : cases) {
        accounts = entry.accounts;
        // The order is by age and not by the condition: "both valid" names acc2 first, and the
        // older commit of acc1 still comes first.
        EXPECT_EQ(ids(nextReady()), entry.expected) << entry.name;
        EXPECT_EQ(std::get<qint64>(store->remainingCount()), 2) << entry.name;
    }
}

TEST_F(CommitStoreTest, UnresolvedCommitsAreTheReadyOnesOfOneResourceOfAnyAccount)
{
    // This condition lets no account deliver. The unresolved commits must be found all the same,
    // since they describe local changes not yet on the service, whoever may send them.
    makeStore([] { return Predicate::orPredicate({}); });
    const Commit first = moveCommit("t1", "inbox", "archive");
    Commit done = threadCommit("t1", "thread-read");
    done.status = CommitStatus::Complete;
    Commit otherAccount = threadCommit("t1", "thread-star");
    otherAccount.accountId = "acc9";
    const Commit otherThread = threadCommit("t2", "thread-star");
    const Commit last = threadCommit("t1", "thread-unread");
    // Saved out of order, with the newest first, so that the expected order can only come from the
    // query.
    for (const Commit &commit : { last, otherThread, first, done, otherAccount })
        ASSERT_TRUE(cache.save(commit));

    EXPECT_EQ(ids(store->fetchUnresolvedCommits("t1")), (QStringList { first.id, otherAccount.id, last.id }));
    EXPECT_TRUE(store->fetchUnresolvedCommits("t3").empty());

    // Read for many resources at once, each has what its own read gives.
    const QHash<QString, std::vector<Commit>> byResource
        = store->fetchUnresolvedCommits(QStringList { "t1", "t2", "t3" });
    // t3 has no ready commits and gets no entry, so a caller must be prepared for a missing key.
    EXPECT_EQ(byResource.size(), 2);
    for (const QString &id : { QStringLiteral("t1"), QStringLiteral("t2") })
        EXPECT_EQ(ids(byResource.value(id)), ids(store->fetchUnresolvedCommits(id))) << id.toStdString();
}

TEST_F(CommitStoreTest, UndoInAMailboxReversesItsNewestMoveOnce)
{
    makeStore();
    const Commit archive = moveCommit("t1", "inbox-acc1", "archive-acc1");
    // Newer than the move and with a body to undo into, but it took nothing out of the inbox. The
    // undo for the inbox has to pass over it and find the older move.
    const Commit read
        = threadCommit("t2", "thread-read", QJsonObject { { "read", true } }, QJsonObject { { "read", false } });
    announce({ archive, read });
    const MailBox inbox(Kind::inbox, "acc1");

    ASSERT_EQ(store->fetchLastReversibleCommit(inbox.compareCode())->id, archive.id);
    store->tryUndo(inbox.compareCode());
    // The undo runs behind what the queue holds and announces the reversal,
    // whose reception is taken in behind the undo: one drain for each round,
    // or the reversal may not have been applied yet.
    ASSERT_TRUE(drain(Queue::Commit));
    ASSERT_TRUE(drain(Queue::Commit));

    // The waiting move is replaced by its reversal, which goes out in its place.
    const Commit reversal = archive.reversed(CommitStatus::Ready);
    // The reversal is written under the move's own id, so the move is no longer there to be sent.
    // Sending both would move the thread away and back again.
    EXPECT_EQ(*stored(archive), reversal);
    EXPECT_EQ(threads->executed().back(), reversal);
    // The reversal keeps the move's place ahead of the later commit.
    EXPECT_EQ(ids(nextReady()), (QStringList { archive.id, read.id }));
    EXPECT_EQ(nextReady().front().params, (QJsonObject { { "box", "inbox-acc1" } }));

    // Nothing more to undo there: a second undo changes and announces nothing.
    Announcements announced(dispatcher);
    EXPECT_FALSE(store->fetchLastReversibleCommit(inbox.compareCode()));
    store->tryUndo(inbox.compareCode());
    // One drain is enough, since nothing is announced that would have to be received.
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_TRUE(announced.seen.empty());
    EXPECT_EQ(*stored(archive), reversal);
}

TEST_F(CommitStoreTest, UndosRightAfterTheMovesReverseThemNewestFirst)
{
    makeStore();
    const Commit first = moveCommit("t1", "inbox", "archive");
    const Commit second = moveCommit("t2", "inbox", "trash");
    // No waiting between the announcements and the undos, as with a quick
    // user: each undo must see the moves announced before it and the undo
    // before it.
    dispatcher.emit(MailAction::newCommit(first));
    dispatcher.emit(MailAction::newCommit(second));
    // Three undos for two moves: the first takes the move to the trash, the second the one to the
    // archive, and the third must find nothing left and change nothing.
    store->tryUndo(MailBox(Kind::inbox).compareCode());
    store->tryUndo(MailBox(Kind::inbox).compareCode());
    store->tryUndo(MailBox(Kind::inbox).compareCode());
    // The undos run behind the moves; the reversals they announce are taken
    // in behind the undos, so the queue is drained once for each round.
    ASSERT_TRUE(drain(Queue::Commit));
    ASSERT_TRUE(drain(Queue::Commit));

    EXPECT_EQ(*stored(first), first.reversed(CommitStatus::Ready));
    EXPECT_EQ(*stored(second), second.reversed(CommitStatus::Ready));
    const std::vector<Commit> applied = threads->executed();
    // Two moves and two reversals. A third reversal, or one applied twice, would make this number
    // larger.
    ASSERT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied[2], second.reversed(CommitStatus::Ready));
    EXPECT_EQ(applied[3], first.reversed(CommitStatus::Ready));
}

TEST_F(CommitStoreTest, UndoFindsMovesByTheCodeOfTheMailboxShown)
{
    makeStore();
    // The boxes carry their account in the name. A mailbox without an account has to match the
    // name for each of them, and one with an account only its own.
    const Commit fromAcc1 = moveCommit("t1", "inbox-acc1", "archive-acc1");
    const Commit fromAcc2 = moveCommit("t2", "inbox-acc2", "trash-acc2");
    const Commit fromList = moveCommit("t3", "list-L1-acc1", "inbox-acc1");
    const Commit fromLater = moveCommit("t4", "later-acc1", "inbox-acc1");
    announce({ fromAcc1, fromAcc2, fromList, fromLater });

    // A move is found by the box it left, not by the one it went to. That is why the archive finds
    // nothing although a thread was moved there, and why the general inbox gives the acc2 move,
    // the newer of the two that left an inbox.
    const struct {
        std::optional<MailBox> box;
        std::optional<QString> expected;
    } cases[] = {
        { MailBox(Kind::inbox), fromAcc2.id }, // every account's inbox
        { MailBox(Kind::inbox, "acc1"), fromAcc1.id }, { MailBox(Kind::inbox, "acc3"), std::nullopt },
        { listBox("L1"), fromList.id }, { MailBox(Kind::readLater, "acc1"), fromLater.id },
        { MailBox(Kind::archive), std::nullopt }, { std::nullopt, fromLater.id }, // no mailbox: the newest of all
    };
    for (const auto &entry : cases) {
        const std::optional<Commit> found = store->fetchLastReversibleCommit(
            entry.box ? std::optional<QString>(entry.box->compareCode()) : std::nullopt);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, entry.expected)
            << (entry.box ? entry.box->compareCode().toStdString() : "no mailbox");
    }
}

TEST_F(CommitStoreTest, UndoInATabTakesTheMovesOutOfItsMailbox)
{
    makeStore();
    const Commit fromAcc1 = moveCommit("t1", "inbox-acc1", "archive-acc1");
    const Commit fromList = moveCommit("t2", "list-L1-acc1", "inbox-acc1");
    const Commit fromLater = moveCommit("t3", "later-acc1", "inbox-acc1");
    announce({ fromAcc1, fromList, fromLater });

    // The tabs for all inboxes, a list and read later each limit the search to their mailbox, even
    // though a newer move exists elsewhere. Drafts, all lists and no tab set no limit and give the
    // newest move.
    const struct {
        std::optional<Tab> tab;
        QString expected;
    } cases[] = {
        { Tab::allInboxes(4), fromAcc1.id },
        { Tab::list(listBox("L1").list(), 1), fromList.id },
        { Tab::readLater(0), fromLater.id },
        // No mailbox: the newest reversible commit of all.
        { Tab::drafts(2), fromLater.id },
        { Tab::allLists(), fromLater.id },
        { std::nullopt, fromLater.id },
    };
    for (const auto &entry : cases) {
        const std::optional<Commit> found = store->fetchLastReversibleCommit(entry.tab);
        ASSERT_TRUE(found) << (entry.tab ? entry.tab->identifier().toStdString() : "no tab");
        EXPECT_EQ(found->id, entry.expected) << (entry.tab ? entry.tab->identifier().toStdString() : "no tab");
    }
    // The archive tab does have a mailbox, one that no thread has left. The answer is nothing; it
    // must not fall back to the newest move of all.
    EXPECT_FALSE(store->fetchLastReversibleCommit(std::optional<Tab>(Tab::archive())));

    // Two moves are younger or older than this one and neither may be touched: the undo follows
    // the tab and not the time alone.
    store->tryUndo(std::optional<Tab>(Tab::list(listBox("L1").list(), 1)));
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(*stored(fromList), fromList.reversed(CommitStatus::Ready));
    EXPECT_EQ(*stored(fromAcc1), fromAcc1);
}

TEST_F(CommitStoreTest, UndoPassesOverWhatCannotOrMustNotBeReversed)
{
    makeStore();
    // The oldest of the five and the only one that can be reversed. The four made after it each
    // have a different reason to be passed over, so a query that missed one of the reasons would
    // return that commit.
    const Commit older = moveCommit("t1", "inbox", "archive");
    Commit rejected = moveCommit("t2", "inbox", "trash");
    rejected.status = CommitStatus::Error; // rolled back already
    Commit bodiless = moveCommit("t3", "inbox", "spam");
    bodiless.undoParams.reset(); // nothing to put back
    Commit deletion = threadCommit("t4", "");
    deletion.method = HTTPMethod::delete_;
    const Commit read = threadCommit("t5", "thread-read", QJsonObject { { "read", true } });
    for (const Commit &commit : { older, rejected, bodiless, deletion, read })
        ASSERT_TRUE(cache.save(commit));

    // Asked with and without a mailbox, because the commits to be passed over must be ruled out in
    // both forms of the query.
    for (const std::optional<QString> &box :
        { std::optional<QString>(MailBox(Kind::inbox).compareCode()), std::optional<QString>() })
        EXPECT_EQ(store->fetchLastReversibleCommit(box)->id, older.id);

    // Once that one is reversed nothing is left: the delete is never sent
    // again and no empty write goes out.
    Announcements announced(dispatcher);
    store->tryUndo(std::nullopt);
    store->tryUndo(std::nullopt);
    ASSERT_TRUE(drain(Queue::Commit));
    // Two undos but one announcement: the reversed commit cannot itself be reversed, so the second
    // undo finds nothing.
    ASSERT_EQ(announced.seen.size(), 1u);
    EXPECT_EQ(announced.seen[0], older.reversed(CommitStatus::Ready));
    EXPECT_EQ(*stored(deletion), deletion);
    EXPECT_EQ(*stored(rejected), rejected);
    EXPECT_EQ(*stored(bodiless), bodiless);
}

TEST_F(CommitStoreTest, UndoOfADeliveredMoveIsAFurtherWrite)
{
    makeStore();
    Commit delivered = moveCommit("t1", "inbox", "later");
    // Only the forward body gets a time. The reversal must be built from the undo body, so the
    // time must not appear in it.
    delivered.params->insert("when", "2024-01-02T08:00:00.000Z");
    // A complete commit is not offered to the worker, which the empty fetch below confirms before
    // the undo.
    delivered.status = CommitStatus::Complete;
    ASSERT_TRUE(cache.save(delivered));
    EXPECT_TRUE(nextReady().empty());

    store->tryUndo(MailBox(Kind::inbox).compareCode());
    ASSERT_TRUE(drain(Queue::Commit));
    const std::vector<Commit> next = nextReady();
    ASSERT_EQ(next.size(), 1u);
    // The reversal is ready again under the same id, so a move already delivered is taken back by
    // sending a second write.
    EXPECT_EQ(next[0], delivered.reversed(CommitStatus::Ready));
    EXPECT_EQ(next[0].params, (QJsonObject { { "box", "inbox" } }));
}

TEST(CommitStoreSingleton, OffersOnlyTheCommitsOfTheSignedInUsersWorkingMailboxes)
{
    VirtualClock::install();
    const auto configuration = TestCoreConfiguration::configure();
    Cache &cache = Cache::sharedInstance();
    // An account has to belong to the user, be in status "ok" and not be an alias. acc4 shows the
    // last rule, as its status is fine. acc9 has no JSON and is never added to the user, so its
    // commit belongs to nobody signed in.
    const struct {
        const char *account;
        QJsonObject json; // none: an account the user does not have
        bool offered;
    } cases[] = {
        { "acc1", QJsonObject { { "id", "acc1" }, { "type", "google" }, { "status", "ok" } }, true },
        { "acc2", QJsonObject { { "id", "acc2" }, { "type", "imap" }, { "status", "invalid" } }, false },
        { "acc3", QJsonObject { { "id", "acc3" }, { "type", "google" }, { "status", "deleting" } }, false },
        { "acc4", QJsonObject { { "id", "acc4" }, { "type", "alias" }, { "status", "ok" }, { "account", "acc1" } },
            false },
        { "acc5", QJsonObject { { "id", "acc5" }, { "type", "microsoft" }, { "status", "ok" } }, true },
        { "acc9", QJsonObject {}, false },
    };
    QJsonArray accounts;
    QStringList offered;
    for (const auto &entry : cases) {
        if (!entry.json.isEmpty())
            accounts.append(entry.json);
        Commit commit = threadCommit(QStringLiteral("t-") + entry.account, "thread-read");
        commit.accountId = entry.account;
        ASSERT_TRUE(cache.save(commit)) << entry.account;
        if (entry.offered)
            offered << commit.id;
    }

    CommitStore &store = CommitStore::instance();
    // Asked before anyone signs in, and again afterwards, on the same instance: the condition must
    // follow the session and not be fixed when the store is made.
    EXPECT_EQ(store.fetchNextReady().size(), std::size(cases)); // nobody signed in: every account
    Session::instance().setCurrentUser(
        std::make_shared<User>(QJsonObject { { "id", "u1" }, { "accounts", accounts } }));
    QStringList taken;
    for (const Commit &commit : store.fetchNextReady())
        taken << commit.id;
    EXPECT_EQ(taken, offered);
    // The commits of unusable accounts still wait and are still counted, although they are not
    // offered.
    EXPECT_EQ(std::get<qint64>(store.remainingCount()), qint64(std::size(cases)));
}

TEST_F(CommitStoreTest, ChangesTheStoreRefusesAreKeptInMemoryOfferedAndSavedWhenItTakesThemAgain)
{
    makeStore();
    const Commit before = moveCommit("t0", "inbox", "later");
    announce({ before });

    // From here on the store file refuses writes of commits. The one saved before remains
    // readable, so the fetches below have to join what is in the file with what is held in memory.
    onStoreFile(refuseCommitWrites());
    const Commit archive = moveCommit("t1", "inbox", "archive");
    const Commit read = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    {
        ExpectLog refused("orvanta.system", "Error: ");
        announce({ archive, read });
        // At least one logged error for each of the two refused commits; a repeated attempt may
        // add more.
        EXPECT_GE(refused.matched(), 2);
    }
    EXPECT_FALSE(stored(archive));
    EXPECT_FALSE(stored(read));
    // Applied and offered all the same.
    EXPECT_EQ(ids(threads->executed()), (QStringList { before.id, archive.id, read.id }));
    // Stored and held commits come as one list, oldest first. The worker cannot tell which of them
    // reached the file.
    EXPECT_EQ(ids(nextReady()), (QStringList { before.id, archive.id, read.id }));
    EXPECT_EQ(std::get<qint64>(store->remainingCount()), 3);
    EXPECT_EQ(ids(store->fetchUnresolvedCommits("t1")), QStringList { archive.id });
    EXPECT_EQ(
        ids(store->fetchUnresolvedCommits(QStringList { "t0", "t1", "t2" }).value("t1")), QStringList { archive.id });
    EXPECT_EQ(store->fetchLastReversibleCommit(std::nullopt)->id, archive.id);
    ASSERT_TRUE(waitFor([&] { return !writesFailingReports.empty(); }));
    // Two writes were refused but there is one report: it is sent when the state changes, not for
    // each failure.
    EXPECT_EQ(writesFailingReports, std::vector<bool> { true });

    // Once the store takes writes again, the next change brings the held ones.
    onStoreFile(acceptCommitWrites());
    const Commit star = threadCommit("t3", "thread-star", QJsonObject { { "starred", true } });
    announce({ star });
    // Only the last commit was announced after the file recovered. Finding all four shows that the
    // held ones were written along with it.
    for (const Commit &commit : { before, archive, read, star })
        EXPECT_EQ(*stored(commit), commit);
    ASSERT_TRUE(waitFor([&] { return writesFailingReports.size() == 2; }));
    EXPECT_EQ(writesFailingReports, (std::vector<bool> { true, false }));
    EXPECT_EQ(ids(nextReady()), (QStringList { before.id, archive.id, read.id, star.id }));
}

TEST_F(CommitStoreTest, HeldChangesAreOfferedOnlyForTheAccountsThatMayDeliverAsStoredOnesAre)
{
    makeStore(User::validAccountsPredicate);
    // The same rules as for stored commits, now put to both halves of the queue. Each account gets
    // one commit in the file and one held in memory, and the two must be treated alike.
    const struct {
        const char *account;
        QJsonObject json; // none: an account the user does not have
        bool offered;
    } cases[] = {
        { "acc1", QJsonObject { { "id", "acc1" }, { "type", "google" }, { "status", "ok" } }, true },
        { "acc2", QJsonObject { { "id", "acc2" }, { "type", "imap" }, { "status", "invalid" } }, false },
        { "acc3", QJsonObject { { "id", "acc3" }, { "type", "google" }, { "status", "deleting" } }, false },
        { "acc4", QJsonObject { { "id", "acc4" }, { "type", "alias" }, { "status", "ok" }, { "account", "acc1" } },
            false },
        { "acc9", QJsonObject {}, false },
    };
    QJsonArray accounts;
    std::vector<Commit> stored;
    std::vector<Commit> held;
    QStringList offered;
    for (const auto &entry : cases) {
        if (!entry.json.isEmpty())
            accounts.append(entry.json);
        Commit commit = threadCommit(QStringLiteral("s-") + entry.account, "thread-read");
        commit.accountId = entry.account;
        stored.push_back(commit);
        if (entry.offered)
            offered << commit.id;
    }
    // A second loop and not part of the first, so that each held commit is younger than all stored
    // ones. The expected order is then the usable stored commits followed by the usable held ones:
    // s-acc1, h-acc1.
    for (const auto &entry : cases) {
        Commit commit = threadCommit(QStringLiteral("h-") + entry.account, "thread-read");
        commit.accountId = entry.account;
        held.push_back(commit);
        if (entry.offered)
            offered << commit.id;
    }
    announce(stored);
    onStoreFile(refuseCommitWrites());
    {
        ExpectLog refused("orvanta.system", "Error: ");
        announce(held);
    }
    // Here the name alone would mean the local list, so the fixture's method needs "this".
    EXPECT_FALSE(this->stored(held.front()));

    Session::instance().setCurrentUser(
        std::make_shared<User>(QJsonObject { { "id", "u1" }, { "accounts", accounts } }));
    EXPECT_EQ(ids(nextReady()), offered);
    // Five accounts with two commits each: the count is ten, whatever the accounts may do.
    EXPECT_EQ(std::get<qint64>(store->remainingCount()), qint64(std::size(cases) * 2)); // all counted
    Session::instance().setCurrentUser(nullptr);
    EXPECT_EQ(nextReady().size(), std::size(cases) * 2) << "nobody signed in: every account";
    onStoreFile(acceptCommitWrites());
}

TEST_F(CommitStoreTest, HeldChangesMeetTheAccountsConditionAsTheStoreReadsIt)
{
    std::optional<Predicate> accounts;
    makeStore([&] { return accounts; });
    const QStringList all { "acc1", "acc2", "acc3" };
    std::vector<Commit> stored;
    std::vector<Commit> held;
    for (const QString &account : all) {
        Commit commit = threadCommit("s-" + account, "thread-read");
        commit.accountId = account;
        stored.push_back(commit);
    }
    for (const QString &account : all) {
        Commit commit = threadCommit("h-" + account, "thread-read");
        commit.accountId = account;
        held.push_back(commit);
    }
    announce(stored);
    onStoreFile(refuseCommitWrites());
    {
        ExpectLog refused("orvanta.system", "Error: ");
        announce(held);
    }

    const auto equal = [](const char *account) { return Predicate::format("accountId == %@", { account }); };
    // Each condition is evaluated by the file for the stored commits and in memory for the held
    // ones, and both must give the same accounts. "neither" excludes acc1 by inequality and acc3
    // by the negated list, leaving acc2. "missing" finds nothing because each commit has an
    // account.
    const struct {
        const char *name;
        Predicate accounts;
        QStringList expected; // of the stored commits; held ones the same
    } cases[] = {
        { "one of", Predicate::orPredicate({ equal("acc3"), equal("acc1") }), { "acc1", "acc3" } },
        { "none", Predicate::orPredicate({}), {} },
        { "in a list", Predicate::format("accountId IN %@", { QStringList { "acc2", "acc9" } }), { "acc2" } },
        { "not", Predicate::notPredicate(equal("acc2")), { "acc1", "acc3" } },
        { "neither",
            Predicate::andPredicate({ Predicate::format("accountId != %@", { "acc1" }),
                Predicate::notPredicate(Predicate::format("accountId IN %@", { QStringList { "acc3" } })) }),
            { "acc2" } },
        { "missing", Predicate::format("accountId == nil"), {} },
    };
    // Separates the two halves of a fetch by the prefix of the resource id, keeping the order in
    // which they were returned.
    const auto accountsOf = [](const std::vector<Commit> &commits, const QString &prefix) {
        QStringList result;
        for (const Commit &commit : commits) {
            if (commit.resourceId.startsWith(prefix))
                result << commit.accountId;
        }
        return result;
    };
    for (const auto &entry : cases) {
        accounts = entry.accounts;
        const std::vector<Commit> next = nextReady();
        EXPECT_EQ(accountsOf(next, "s-"), entry.expected) << entry.name;
        EXPECT_EQ(accountsOf(next, "h-"), entry.expected) << entry.name;
    }
    // A condition memory cannot read keeps the held changes it would decide
    // back until the store takes them and decides.
    accounts = Predicate::orPredicate({ equal("acc1"), Predicate::format("url BEGINSWITH %@", { "v2/" }) });
    // The file can evaluate both parts, and all three commits meet the one on the URL.
    EXPECT_EQ(accountsOf(nextReady(), "s-"), all);
    // For acc1 the first part is already true, so the unreadable one no longer matters. For acc2
    // and acc3 the answer depends on it, so they are kept back rather than offered on a guess.
    EXPECT_EQ(accountsOf(nextReady(), "h-"), QStringList { "acc1" });
    onStoreFile(acceptCommitWrites());
    // Any further commit makes the store write what it holds. After that the file decides for
    // these commits too, and all three are offered.
    announce({ threadCommit("t9", "thread-read") });
    EXPECT_EQ(accountsOf(nextReady(), "h-"), all);
}

TEST_F(CommitStoreTest, AStoreThatCannotBeOpenedCountsAsAnErrorNeverAsEmpty)
{
    makeStore();
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    // The file has to be gone before a folder can take its path. With the folder there, opening
    // the store fails as a whole, unlike a store that opens but refuses writes.
    ASSERT_TRUE(cache.nuke().empty());
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file belongs

    const Commit archive = moveCommit("t1", "inbox", "archive");
    {
        ExpectLog unusable("orvanta.system", "Error: ");
        // The count is an error and not 0. A zero would tell the caller that nothing is left to
        // send.
        EXPECT_TRUE(std::holds_alternative<StoreError>(store->remainingCount()));
        announce({ archive });
        // The commit cannot be saved, but it is held in memory and offered, so delivery goes on
        // without a file.
        EXPECT_EQ(ids(nextReady()), QStringList { archive.id });
        EXPECT_TRUE(std::holds_alternative<StoreError>(store->remainingCount()));
    }
    ASSERT_TRUE(waitFor([&] { return !writesFailingReports.empty(); }));
    EXPECT_EQ(writesFailingReports, std::vector<bool> { true });

    // With the folder out of the way the store can be created again at the same path, and the next
    // announced commit brings the held one along. No restart is needed.
    ASSERT_TRUE(QDir(path).removeRecursively());
    const Commit read = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    announce({ read });
    EXPECT_EQ(*stored(archive), archive);
    EXPECT_EQ(std::get<qint64>(store->remainingCount()), 2);
    ASSERT_TRUE(waitFor([&] { return writesFailingReports.size() == 2; }));
    EXPECT_EQ(writesFailingReports.back(), false);
}

TEST_F(CommitStoreTest, ACommitWhoseBodyCannotBeReadIsSetAsideNeverSentAsAnotherWrite)
{
    makeStore();
    const Commit damaged = moveCommit("t1", "inbox", "archive");
    const Commit sound = threadCommit("t2", "thread-read", QJsonObject { { "read", true } });
    announce({ damaged, sound });
    // A map announced with one entry whose key is cut off.
    onStoreFile("UPDATE \"Commit\" SET params = x'a16178' WHERE id = '" + damaged.id.toUtf8() + "'");

    // Kept for the rest of the test, unlike the inner expectation, because reading the damaged
    // record may log this more than once: the later direct read has to decode it as well.
    ExpectLog undecodable("orvanta.system", "cannot be decoded");
    {
        ExpectLog setAside("orvanta.system", "cannot be read back whole; it is set aside");
        // The damaged commit is the older one and would come first. It is left out without
        // blocking the sound one behind it. Sent without its body, it would be a different write
        // from the one the user made.
        EXPECT_EQ(ids(nextReady()), QStringList { sound.id });
        EXPECT_EQ(setAside.matched(), 1);
    }
    // Setting it aside is recorded in the file as an error status. The commit is no longer ready,
    // so the next fetch passes over it without having to judge it again.
    EXPECT_EQ(stored(damaged)->status, CommitStatus::Error);
    EXPECT_EQ(ids(nextReady()), QStringList { sound.id });
    EXPECT_GE(undecodable.matched(), 1);
}
