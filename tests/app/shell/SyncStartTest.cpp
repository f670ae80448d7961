#include "DemoServiceFixture.h"

#include "shell/OSXCoreConfiguration.h"

#include "Activity/Activity.h"
#include "Activity/ActivitySync.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Contacts/ContactNote.h"
#include "Contacts/ContactNoteSync.h"
#include "Contacts/TeamContactNoteSync.h"
#include "History/HistorySync.h"
#include "History/TeamHistorySync.h"
#include "Mail/Stores/ThreadStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/TeamTemplateSync.h"
#include "localservice/LocalServiceRoutes.h"

#include "support/ScriptedRandom.h"
#include "support/Settle.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The application's own configuration starts the library's engines against
// the demo.
class SyncStartTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        CoreManager::configure(application);
        ASSERT_TRUE(signIn());
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
    }
    void TearDown() override
    {
        // A page still on its way when the double stops would fail loudly:
        // every engine the start began (the team's history too: the demo
        // user has a team) is let end first, the thread store's
        // pass and the commit queue's on the virtual clock.
        EXPECT_TRUE(settle(clock,
            [] {
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return !ContactNoteSync::instance().isFullSyncing() && !TeamContactNoteSync::instance().isFullSyncing()
                    && !MessageTemplateSync::sharedInstance()->isSyncing()
                    && !TeamTemplateSync::sharedInstance()->isSyncing() && (!threads || !threads->isRunning())
                    && !HistorySync::sharedInstance().isSyncing() && !TeamHistorySync::sharedInstance().isSyncing()
                    && !CommitSync::instance().isRunning() && !ActivitySync::sharedInstance()->isSyncing();
            },
            durationFromSeconds(CommitSync::passDelay),
            { Queue::History, Queue::Sync, Queue::Contact, Queue::Commit }));
        DemoServiceTest::TearDown();
    }
    // Requests whose path ends so ("/history": any version of it).
    int requestsTo(const char *pathEnd) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path.endsWith(QLatin1String(pathEnd));
        return count;
    }

    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    std::shared_ptr<OSXCoreConfiguration> application = std::make_shared<OSXCoreConfiguration>();
};

TEST_F(SyncStartTest, HistoryStartsAtOnceAndTheOtherEnginesAfterTheirDraw)
{
    application->sync(false);
    // Every start drew 2 s: the history sync has asked, the contact notes not yet.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/history") > 0; }));
    run(1000ms);
    EXPECT_EQ(requestsTo("/contactNotes"), 0);
    run(1000ms);
    EXPECT_TRUE(waitFor([&] { return requestsTo("/contactNotes") > 0; }));
    const std::vector<quint32> bounds = random.bounds();
    EXPECT_GE(std::count(bounds.begin(), bounds.end(), 3u), 2);
}

TEST_F(SyncStartTest, TheTemplateEnginesListAndTheDemoTemplatesLandInTheStore)
{
    application->sync(false);
    run(2000ms);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/templates") > 0; }));
    size_t expected = 0;
    {
        std::lock_guard lock(state->mutex);
        expected = state->userByEmail(demoEmail)->templates.size();
    }
    ASSERT_GT(expected, 0u);
    const auto templates = [] {
        return Cache::sharedInstance().fetchAll<MessageTemplate>(Query { .entity = MessageTemplate::entityName() });
    };
    EXPECT_TRUE(waitFor([&] { return templates().size() == expected; }));
}

TEST_F(SyncStartTest, TheDemosActivityLandsInTheStoreAndTheEngineIsAskedAgainInItsSlot)
{
    size_t expected = 0;
    {
        std::lock_guard lock(state->mutex);
        expected = state->userByEmail(demoEmail)->activities.size();
    }
    ASSERT_GT(expected, 0u);
    const auto stored
        = [] { return Cache::sharedInstance().fetchAll<Activity>(Query { .entity = Activity::entityName() }).size(); };
    // Made with the other stores, the engine lists the feed at once.
    application->sync(false);
    ASSERT_TRUE(waitFor([&] { return stored() == expected && !ActivitySync::sharedInstance()->isSyncing(); }));
    const auto sinceStored = [&] {
        int listings = 0;
        for (const HttpRequest &request : service.requests())
            listings += request.path.endsWith(QLatin1String("/activities")) && request.hasQueryItem("to");
        return listings;
    };
    EXPECT_EQ(sinceStored(), 0);
    // Its start drew 2 s: then it asks for what came since.
    run(1000ms);
    EXPECT_EQ(sinceStored(), 0);
    run(1000ms);
    EXPECT_TRUE(waitFor([&] { return sinceStored() > 0; }));
}

TEST_F(SyncStartTest, TwoCallsLeaveNoDuplicateRows)
{
    random.setFallback(ScriptedRandom::Fallback::Lowest);
    // The service's listings of contact notes are held, so the second call
    // comes while the first run's page is out.
    const auto routes = std::make_shared<localservice::LocalServiceRoutes>(state);
    ServiceExpectation listings
        = service.allow("GET", "/service/v1/contactNotes").held().handle([routes](const HttpRequest &request) {
              return routes->handle(request).value_or(HttpReply::empty(404));
          });
    application->sync(false);
    run(100ms);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/contactNotes") > 0; }));
    application->sync(false);
    run(100ms);
    ASSERT_TRUE(drain(Queue::Contact));
    listings.release();
    const auto notes
        = [] { return Cache::sharedInstance().fetchAll<ContactNote>(Query { .entity = ContactNote::entityName() }); };
    size_t expected = 0;
    {
        std::lock_guard lock(state->mutex);
        expected = state->userByEmail(demoEmail)->contactNotes.size();
    }
    ASSERT_GT(expected, 0u);
    ASSERT_TRUE(waitFor([&] { return notes().size() >= expected; }));
    run(500ms);
    EXPECT_EQ(notes().size(), expected);
    // The second call found the first run going and asked for nothing: one
    // listing of the user's notes from the start (the team's engine lists
    // the team's).
    int firstPages = 0;
    for (const HttpRequest &request : service.requests())
        firstPages += request.path.endsWith(QLatin1String("/contactNotes")) && !request.hasQueryItem("from")
            && !request.hasQueryItem("team");
    EXPECT_EQ(firstPages, 1);
}

} // namespace
} // namespace orvanta::test
