#pragma once

#include "Base/Sync/APISync.h"
#include "Templates/MessageTemplate.h"

namespace orvanta {

// The engine of the templates the user's team shares: the resource
// "templates" listed with "team", checkpoints under "templates-team-" + the
// team id, passes asked for by templateUpdated of that team. Nothing runs
// while no team is known; the team follows the signed-in user's (a team where
// there was none starts a pass, a change of team only changes later ones).
// Deletions of templates come from the team's history stream.
class TeamTemplateSync : public APISync<MessageTemplate> {
public:
    using APISync::APISync;

    // Made on first use with a new API (35 s per request); never released.
    static const std::shared_ptr<TeamTemplateSync> &sharedInstance();

    void sync(bool full = false) override;

    QString resourceName() const override { return QStringLiteral("templates"); }
    QString apiHistoryName() const override;
    std::optional<RealTimeEvent> realtimeEvent() const override { return RealTimeEvent::templateUpdated(team()); }
    HistoryObject historyObject() const override { return HistoryObject::template_; }
    // The team's history stream (the dependencies' teamHistory).
    std::optional<Observable<HistorySyncAction>> historySyncInstance() const override;

protected:
    void start() override;
};

} // namespace orvanta
