// Tracking activity: the demo's feed stored after sign-in, and a recipient's
// new open followed live. No screen shows the feed yet.
#include "EndToEndFixture.h"

#include "Activity/ActivityDataSource.h"

#include "support/RecordingDataSourceDelegate.h"

#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The service's demo draws this many activities.
constexpr qint64 demoActivities = 130;

// The local service has a tracked message read again 15 s after the demo
// user connects, once the first batch is in.
class ActivityEndToEndTest : public EndToEndFixture {
protected:
    ActivityEndToEndTest() { serviceArguments = { "--demo-open", "15" }; }
};

TEST_F(ActivityEndToEndTest, TheDemosActivityIsStoredAndANewOpenComesLive)
{
    ActivityStore &store = ActivityStore::sharedInstance();
    std::mutex mutex;
    QStringList events;
    std::vector<Activity> created;
    const Disposable listening = store.subscribe([&](const ActivityStoreAction &action) {
        std::lock_guard lock(mutex);
        if (action.kind() == ActivityStoreAction::Case::completed)
            events << QStringLiteral("firstBatch");
        if (action.kind() == ActivityStoreAction::Case::created)
            created.push_back(*action.model());
    });
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());

    // The first pass stores the demo's feed and tells the feed once.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.count() == demoActivities && !ActivitySync::sharedInstance()->isSyncing();
    }));
    const std::vector<Activity> feed = store.fetch(std::nullopt, std::nullopt, {});
    ASSERT_FALSE(feed.empty());
    EXPECT_LE(feed.size(), std::size_t(ActivityStore::paginationLimit));
    EXPECT_FALSE(store.fetch(std::nullopt, QStringLiteral("kira"), {}).empty());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(events, QStringList { "firstBatch" });
        created.clear();
    }

    // The open: one incremental pass brings one new read, and the history
    // stream the thread's new count.
    ASSERT_TRUE(waitFor(
        [&] {
            clock.advance(50ms);
            std::lock_guard lock(mutex);
            return !created.empty();
        },
        40s));
    run(2000ms);
    Activity opened;
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(created.size(), 1u);
        opened = created.front();
        EXPECT_EQ(events, QStringList { "firstBatch" });
    }
    EXPECT_EQ(opened.type, ActivityType::read);
    EXPECT_EQ(store.count(), demoActivities + 1);
    EXPECT_EQ(store.fetch(std::nullopt, std::nullopt, {}).front().id, opened.id);
    ASSERT_TRUE(opened.threadId && opened.messageId);
    const auto tracks = [&]() -> qint64 {
        const std::optional<Thread> thread = ThreadStore::instance().fetchThread(*opened.threadId);
        if (!thread)
            return -1;
        for (const ThreadMessage &message : thread->messages) {
            if (message.id == *opened.messageId)
                return message.tracks;
        }
        return -1;
    };
    EXPECT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return tracks() == 4;
    })) << tracks();
    listening.dispose();
}

// The feed's list over the shared store: its pages bring the whole demo
// feed once, and the open arrives live at the top.
TEST_F(ActivityEndToEndTest, AFeedListPagesThroughTheDemosActivityAndTheOpenArrivesAtTheTop)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ActivityStore &store = ActivityStore::sharedInstance();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.count() == demoActivities && !ActivitySync::sharedInstance()->isSyncing();
    }));
    using Mode = ActivityDataSourceMode;
    auto recorder = std::make_shared<RecordingDataSourceDelegate<ActivityDataSource>>();
    const std::shared_ptr<ActivityDataSource> list
        = ActivityDataSource::create(Mode::feed({}), {}, ActivityDataSource::Dependencies::standard());
    recorder->watch(list);
    list->setDelegate(recorder);
    const auto identifiers = [&] {
        QStringList shown;
        for (const ActivityDataSourceItem &row : recorder->mirror())
            shown << row.identifier();
        return shown;
    };
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && identifiers().contains("loadMore"); }));
    const qsizetype firstPage = identifiers().size();
    EXPECT_GT(firstPage, 50);
    EXPECT_EQ(identifiers().last(), "loadMore");
    for (int page = 0; page < 5 && identifiers().contains("loadMore"); ++page) {
        list->nextPage();
        ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    }
    const QStringList all = identifiers();
    EXPECT_FALSE(all.contains("loadMore"));
    EXPECT_GT(all.size(), firstPage);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());

    ASSERT_TRUE(waitFor(
        [&] {
            clock.advance(50ms);
            return store.count() == demoActivities + 1;
        },
        40s));
    ASSERT_TRUE(waitFor([&] { return identifiers().size() == all.size() + 1; }));
    const ActivityDataSourceItem top = recorder->mirror().front();
    ASSERT_TRUE(top.activityValue());
    EXPECT_EQ(top.activityValue()->type, ActivityType::read);
    EXPECT_FALSE(all.contains(top.identifier()));
    list->cleanup();
    EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
}

} // namespace
} // namespace orvanta::test
