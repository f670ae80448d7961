// The team's template engine takes its deletions from the team's history
// engine, as the process wires them, and from no other stream.
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "History/HistorySync.h"
#include "History/TeamHistorySync.h"
#include "Templates/TeamTemplateSync.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Subscribes to a team template engine, emits history actions through the shared team and user
// engines, and compares the ids of the deleted events that arrive. One action with two ids must
// give two events, m1 then m2. The empty list, the contact, the team update and the user's own
// deletion must add nothing.
TEST(TeamTemplateHistoryTest, EachTemplateIdTheTeamEngineDeletesIsOneDeletedEvent)
{
    VirtualClock::install();
    ServiceDouble service;
    service.exportEnvironment();
    TestCoreConfiguration::configure();
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    const std::shared_ptr<TeamTemplateSync> engine
        = APISync<MessageTemplate>::create<TeamTemplateSync>(APISyncDependencies::standard());
    // The subscriber may run on another thread than the test, so both take this lock around the
    // list.
    QMutex mutex;
    QStringList deleted;
    engine
        ->subscribeNext([&](const APISyncAction<MessageTemplate> &action) {
            if (action.kind() == APISyncAction<MessageTemplate>::Case::deleted) {
                QMutexLocker lock(&mutex);
                deleted << action.id();
            }
        })
        .addTo(engine->forever());

    TeamHistorySync &team = TeamHistorySync::sharedInstance();
    team.emit(HistorySyncAction::deleted(HistoryObject::template_, { "m1", "m2" }));
    team.emit(HistorySyncAction::deleted(HistoryObject::template_, {}));
    team.emit(HistorySyncAction::deleted(HistoryObject::contact, { "c1" }));
    team.emit(HistorySyncAction::teamUpdated());
    // The user's own template deletions belong to the user's engine.
    HistorySync::sharedInstance().emit(HistorySyncAction::deleted(HistoryObject::template_, { "u1" }));
    // History is drained before Sync, so that work the first queue hands to the second is finished
    // too before the list is read.
    ASSERT_TRUE(drain(Queue::History));
    ASSERT_TRUE(drain(Queue::Sync));
    QMutexLocker lock(&mutex);
    EXPECT_EQ(deleted, QStringList({ "m1", "m2" }));
}

} // namespace
