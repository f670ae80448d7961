// The initial full sync through the contact-note engines: paging, checkpoints,
// resuming, stopping, and the team variant following the user's team.
#include "ContactServiceFixture.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Contacts/ContactNoteSync.h"
#include "Contacts/TeamContactNoteSync.h"
#include "KeyValue/KeyValueStore.h"
#include "Team/TeamStore.h"
#include "User/User.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString notesPath = QStringLiteral("/service/v1/contactNotes");
const QString notesKey = QStringLiteral("apiSyncHistory-contactNotes-full");

QStringList storedNotes()
{
    QStringList ids;
    for (const ContactNote &note : Cache::sharedInstance().fetchAll<ContactNote>(
             Query { .entity = ContactNote::entityName(), .sort = QuerySort::ascending(QStringLiteral("id")) }))
        ids << note.id;
    return ids;
}

class ContactNoteSyncTest : public ContactServiceFixture {
protected:
    void SetUp() override
    {
        ContactServiceFixture::SetUp();
        for (int i = 1; i <= 5; ++i)
            notes.add(noteJson(QStringLiteral("n%1").arg(i), 10 + i));
        engine = InitialAPISync<ContactNote>::create<ContactNoteSync>(InitialAPISyncDependencies::standard());
    }
    void TearDown() override
    {
        ContactServiceFixture::TearDown();
        engine.reset();
    }

    // Waits until the run has ended after that many requests.
    bool waitForRun(int requestCount)
    {
        const bool ended
            = waitFor([&] { return requests(notesPath).size() >= requestCount && !engine->isFullSyncing(); });
        drain(Queue::Contact);
        return ended;
    }

    std::shared_ptr<ContactNoteSync> engine;
};

TEST_F(ContactNoteSyncTest, RunStoresEveryPageAndEndsWithACompleteCheckpoint)
{
    ServiceExpectation second = heldNotes("n2");
    engine->sync(false);
    ASSERT_TRUE(waitFor([&] { return second.calls() == 1; }));
    drain(Queue::Contact);
    // Stored and checkpointed before the next page is asked for.
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n2"), minute(12), false));
    EXPECT_TRUE(engine->isFullSyncing());

    second.release();
    ASSERT_TRUE(waitForRun(4));
    EXPECT_EQ(requests(notesPath), QStringList({ "-", "n2", "n4", "n5" }));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2", "n3", "n4", "n5" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n1"), minute(11), true));
}

TEST_F(ContactNoteSyncTest, CompleteCheckpointKeepsTheEngineQuietUntilItExpires)
{
    engine->sync(false);
    ASSERT_TRUE(waitForRun(4));

    clock->advance(std::chrono::hours(24 * 29));
    engine->sync(false);
    drain(Queue::Contact);
    EXPECT_EQ(requests(notesPath).size(), 4);
    EXPECT_FALSE(engine->isFullSyncing());

    clock->advance(std::chrono::hours(24 * 2));
    engine->sync(false);
    ASSERT_TRUE(waitForRun(8));
    EXPECT_EQ(requests(notesPath).mid(4), QStringList({ "-", "n2", "n4", "n5" }));

    // A full request lists again whatever the checkpoint says.
    engine->sync(true);
    ASSERT_TRUE(waitForRun(12));
    EXPECT_EQ(requests(notesPath).at(8), QStringLiteral("-"));
}

TEST_F(ContactNoteSyncTest, FailedPageLeavesTheLastCheckpointToResumeFrom)
{
    service.expect("GET", notesPath + "?from=n2").reply(500);
    ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("500"));
    engine->sync(false);
    ASSERT_TRUE(waitForRun(2));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n2"), minute(12), false));

    engine->sync(false);
    ASSERT_TRUE(waitForRun(5));
    EXPECT_EQ(requests(notesPath), QStringList({ "-", "n2", "n2", "n4", "n5" }));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2", "n3", "n4", "n5" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n3"), minute(13), true))
        << "the resumed run's first record";
}

TEST_F(ContactNoteSyncTest, ClearedWhileAPageIsInFlightStoresNothingMore)
{
    ServiceExpectation second = heldNotes("n2");
    engine->sync(false);
    ASSERT_TRUE(waitFor([&] { return second.calls() == 1; }));
    // A second request while the run goes on starts nothing.
    engine->sync(false);
    drain(Queue::Contact);
    EXPECT_EQ(requests(notesPath).size(), 2);

    engine->setCleared(true);
    second.release();
    ASSERT_TRUE(waitForRun(2));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n2"), minute(12), false));
    EXPECT_FALSE(engine->cleared());
    EXPECT_EQ(requests(notesPath).size(), 2);
}

TEST_F(ContactNoteSyncTest, AWipeDuringARunKeepsNothingOfItAndTheNextRunStartsAfresh)
{
    ServiceExpectation second = heldNotes("n2");
    engine->sync(false);
    ASSERT_TRUE(waitFor([&] { return second.calls() == 1; }));
    drain(Queue::Contact);
    ASSERT_EQ(storedNotes(), QStringList({ "n1", "n2" }));

    Cache::sharedInstance().clear(CacheClearType::nuke());
    second.release();
    ASSERT_TRUE(waitForRun(2));
    EXPECT_TRUE(storedNotes().isEmpty());
    EXPECT_EQ(checkpoint(notesKey), std::nullopt);
    EXPECT_EQ(requests(notesPath).size(), 2) << "the wiped run asks for nothing more";

    engine->sync(false);
    ASSERT_TRUE(waitForRun(6));
    EXPECT_EQ(requests(notesPath).mid(2), QStringList({ "-", "n2", "n4", "n5" }));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2", "n3", "n4", "n5" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n1"), minute(11), true));
}

// A history clear takes the stored notes and their checkpoint, so the next
// sync lists every note again.
TEST_F(ContactNoteSyncTest, HistoryClearMakesTheNextSyncListEveryNoteAgain)
{
    engine->sync(false);
    ASSERT_TRUE(waitForRun(4));
    ASSERT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n1"), minute(11), true));

    Cache::sharedInstance().clear(CacheClearType::history());
    EXPECT_EQ(checkpoint(notesKey), std::nullopt);
    EXPECT_TRUE(storedNotes().isEmpty());

    engine->sync(false);
    ASSERT_TRUE(waitForRun(8));
    EXPECT_EQ(requests(notesPath).mid(4), QStringList({ "-", "n2", "n4", "n5" }));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2", "n3", "n4", "n5" }));
    EXPECT_EQ(checkpoint(notesKey), APISyncHistory(QStringLiteral("n1"), minute(11), true));
}

// The store files go while a page is on its way, after the engine last
// looked at its cleared flag: the page belongs to the store that went.
TEST_F(ContactNoteSyncTest, APageFetchedBeforeTheStoreWentIsDropped)
{
    ServiceExpectation second = heldNotes("n2");
    engine->sync(false);
    ASSERT_TRUE(waitFor([&] { return second.calls() == 1; }));
    drain(Queue::Contact);

    ASSERT_TRUE(Cache::sharedInstance().nuke().empty());
    KeyValueStore::sharedInstance().forgetMemory();
    second.release();
    ASSERT_TRUE(waitForRun(2));
    EXPECT_TRUE(storedNotes().isEmpty());
    EXPECT_EQ(checkpoint(notesKey), std::nullopt);
    EXPECT_EQ(requests(notesPath).size(), 2);

    engine->sync(false);
    ASSERT_TRUE(waitForRun(6));
    EXPECT_EQ(requests(notesPath).mid(2), QStringList({ "-", "n2", "n4", "n5" }));
    EXPECT_EQ(storedNotes(), QStringList({ "n1", "n2", "n3", "n4", "n5" }));
}

TEST_F(ContactNoteSyncTest, NothingRunsWhileSignedOut)
{
    signOut();
    engine->sync(true);
    engine->sync(false);
    drain(Queue::Contact);
    EXPECT_TRUE(requests(notesPath).isEmpty());
}

class TeamContactNoteSyncTest : public ContactServiceFixture {
protected:
    void TearDown() override
    {
        ContactServiceFixture::TearDown();
        engine.reset();
    }

    void announceUser(const std::optional<QString> &team)
    {
        signIn(team);
        Session::instance().announceUserLoaded(Session::instance().currentUser());
    }

    std::shared_ptr<TeamContactNoteSync> engine;
};

TEST_F(TeamContactNoteSyncTest, TeamBecomingKnownStartsARunForThatTeam)
{
    notes.add(noteJson("t-n1", 1));
    engine = InitialAPISync<ContactNote>::create<TeamContactNoteSync>(InitialAPISyncDependencies::standard());
    engine->sync(true);
    drain(Queue::Contact);
    EXPECT_TRUE(requests(notesPath).isEmpty()) << "no team, no run";

    // A burst of user actions is handled once, 3 s after its last.
    announceUser(QStringLiteral("t0"));
    clock->advance(1.0);
    announceUser(QStringLiteral("t1"));
    clock->advance(2.9);
    drain(Queue::Contact);
    EXPECT_EQ(engine->team(), std::nullopt);
    clock->advance(0.1);
    ASSERT_TRUE(waitFor([&] { return requests(notesPath).size() == 2 && !engine->isFullSyncing(); }));
    drain(Queue::Contact);
    EXPECT_EQ(engine->team(), QStringLiteral("t1"));
    EXPECT_EQ(requests(notesPath), QStringList({ "-,t1", "t-n1,t1" }));
    EXPECT_EQ(checkpoint(QStringLiteral("apiSyncHistory-team-contactNotes-t1-full")),
        APISyncHistory(QStringLiteral("t-n1"), minute(1), true));

    // The same team again starts nothing; another team only changes later requests.
    announceUser(QStringLiteral("t1"));
    clock->advance(3.0);
    announceUser(QStringLiteral("t2"));
    clock->advance(3.0);
    drain(Queue::Contact);
    EXPECT_EQ(requests(notesPath).size(), 2);
    EXPECT_EQ(engine->team(), QStringLiteral("t2"));

    // Leaving the team stops the engine.
    announceUser(std::nullopt);
    clock->advance(3.0);
    drain(Queue::Contact);
    engine->sync(true);
    drain(Queue::Contact);
    EXPECT_EQ(requests(notesPath).size(), 2);
}

TEST_F(TeamContactNoteSyncTest, StartsWithTheTeamStoresCurrentTeam)
{
    notes.add(noteJson("t-n1", 1));
    TeamStore::sharedInstance().setCurrentTeam(Team(QJsonObject { { "id", "t7" } }));
    engine = InitialAPISync<ContactNote>::create<TeamContactNoteSync>(InitialAPISyncDependencies::standard());
    EXPECT_EQ(engine->apiHistoryName(), QStringLiteral("team-contactNotes-t7"));
    engine->sync(false);
    ASSERT_TRUE(waitFor([&] { return requests(notesPath).size() == 2 && !engine->isFullSyncing(); }));
    EXPECT_EQ(requests(notesPath), QStringList({ "-,t7", "t-n1,t7" }));
}

} // namespace
