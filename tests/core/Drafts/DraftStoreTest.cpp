// The stored drafts' queries of the draft store, and the dates a draft keeps,
// on a real SQLite file.
#include "Drafts/DraftStore.h"

#include "support/Fixtures.h"
#include "support/IdleDraftStore.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class DraftStoreTest : public ::testing::Test {
protected:
    void SetUp() override { configuration = TestCoreConfiguration::configure(); }

    static Draft draft(const QString &id, DraftStatus status, int updatedHour, std::optional<int> scheduledHour = {})
    {
        Draft draft;
        draft.id = id;
        draft.status = status;
        draft.createdDate = utc(2024, 3, 1, 1, 0, 0);
        draft.updatedDate = utc(2024, 3, 1, updatedHour, 0, 0);
        if (scheduledHour)
            draft.scheduledDate = utc(2024, 3, 2, *scheduledHour, 0, 0);
        return draft;
    }

    static QStringList ids(const std::vector<Draft> &drafts)
    {
        QStringList result;
        for (const Draft &draft : drafts)
            result << draft.id;
        return result;
    }

    QStringList fetched(const QList<DraftStatus> &statuses)
    {
        Outcome<std::vector<Draft>> outcome;
        outcome.subscribe(store.fetch(statuses));
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome.values().empty() ? QStringList { "(nothing)" } : ids(outcome.values().front());
    }

    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 5, 12, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<DraftStore> draftStore = idleDraftStore();
    DraftStore &store = *draftStore;
};

} // namespace

TEST_F(DraftStoreTest, StoredDraftsByStatusInTheOrderOfTheirList)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> {
        draft("old", DraftStatus::Draft, 2),
        draft("new", DraftStatus::Draft, 9),
        draft("failed", DraftStatus::Failed, 5),
        draft("late", DraftStatus::Scheduled, 3, 18),
        draft("soon", DraftStatus::Scheduled, 8, 7),
        draft("sending", DraftStatus::Sending, 4),
    }));
    const QList<DraftStatus> drafts { DraftStatus::Draft, DraftStatus::Failed };
    EXPECT_EQ(fetched(drafts), QStringList({ "new", "failed", "old" })) << "last changed first";
    EXPECT_EQ(fetched({ DraftStatus::Scheduled }), QStringList({ "soon", "late" })) << "to be sent first";
    EXPECT_EQ(fetched({}), QStringList());
    EXPECT_EQ(store.count(drafts), 3);
    EXPECT_EQ(store.count({ DraftStatus::Scheduled }), 2);
    EXPECT_EQ(store.count({ DraftStatus::Unknown }), 0);
}

TEST_F(DraftStoreTest, DatesComeFromTheServiceAndSurviveTheStore)
{
    const Draft fresh;
    EXPECT_EQ(fresh.createdDate, clock.currentDateTime());
    EXPECT_EQ(fresh.updatedDate, clock.currentDateTime());
    EXPECT_FALSE(fresh.scheduledDate);

    const Draft read(jsonObject(R"({"id": "d1", "created": "2024-02-01T08:00:00.000Z",
        "updated": "2024-02-02T09:30:00+01:00", "scheduled": "2024-02-03T10:00:00Z"})"));
    EXPECT_EQ(read.createdDate, utc(2024, 2, 1, 8, 0, 0));
    EXPECT_EQ(read.updatedDate, utc(2024, 2, 2, 8, 30, 0));
    EXPECT_EQ(read.scheduledDate, utc(2024, 2, 3, 10, 0, 0));
    const Draft unreadable(jsonObject(R"({"id": "d2", "created": "yesterday", "scheduled": 5})"));
    EXPECT_EQ(unreadable.createdDate, clock.currentDateTime());
    EXPECT_FALSE(unreadable.scheduledDate);

    ASSERT_TRUE(Cache::sharedInstance().save(read));
    const std::optional<Draft> stored = Cache::sharedInstance().fetchSingle<Draft>(read.singleQuery());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->createdDate, read.createdDate);
    EXPECT_EQ(stored->updatedDate, read.updatedDate);
    EXPECT_EQ(stored->scheduledDate, read.scheduledDate);
}
