// The current team is shared across threads and goes with its team's data.
#include "Team/TeamStore.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Store/EntityRegistry.h"

#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace orvanta;
using namespace orvanta::test;

TEST(TeamStoreTest, ClearingTheTeamsDataForgetsTheCurrentTeam)
{
    // Clearing a team deletes its templates; the template subsystem is not
    // part of this process, so its entity is described here.
    if (!EntityRegistry::instance().entity("MessageTemplate"))
        EntityRegistry::instance().add(EntityDescription(
            "MessageTemplate", { { "id", AttributeType::String }, { "teamId", AttributeType::String } }));
    const auto configuration = TestCoreConfiguration::configure();
    TeamStore &store = TeamStore::sharedInstance();
    EXPECT_FALSE(store.currentTeam());
    EXPECT_FALSE(store.refreshed());

    store.setCurrentTeam(Team(QJsonObject { { "id", "t1" }, { "name", "Sales" } }));
    ASSERT_TRUE(store.currentTeam());
    EXPECT_EQ(store.currentTeam()->name, "Sales");

    Cache::sharedInstance().clear(CacheClearType::team("t1"));
    EXPECT_FALSE(store.currentTeam());
}
