#pragma once

#include "Activity/Activity.h"
#include "Base/Sync/APISync.h"

#include <memory>

namespace orvanta {

// The engine of the user's tracking activity: the resource "activities"
// ("v1/activities"), passes asked for by activityUpdated, no deletions to
// follow (the service never takes an activity back); checkpoints
// "apiSyncHistory-activities-full" and "-incremental". Signed out it asks
// for nothing.
class ActivitySync : public APISync<Activity> {
public:
    using APISync::APISync;

    // Made on first use over the process-wide collaborators; never released.
    static const std::shared_ptr<ActivitySync> &sharedInstance();

    QString resourceName() const override { return QStringLiteral("activities"); }
    std::optional<RealTimeEvent> realtimeEvent() const override
    {
        return RealTimeEvent(RealTimeEvent::Case::activityUpdated);
    }
};

} // namespace orvanta
