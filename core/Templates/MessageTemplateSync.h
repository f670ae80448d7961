#pragma once

#include "Base/Sync/APISync.h"
#include "Templates/MessageTemplate.h"

namespace orvanta {

// The engine of the user's own templates: the resource "templates", passes
// asked for by templateUpdated without a team, the template deletions of the
// user's history; checkpoints "apiSyncHistory-templates-full" and
// "-incremental".
class MessageTemplateSync : public APISync<MessageTemplate> {
public:
    using APISync::APISync;

    // Made on first use with a new API (35 s per request); never released.
    static const std::shared_ptr<MessageTemplateSync> &sharedInstance();

    QString resourceName() const override { return QStringLiteral("templates"); }
    std::optional<RealTimeEvent> realtimeEvent() const override { return RealTimeEvent::templateUpdated(std::nullopt); }
    HistoryObject historyObject() const override { return HistoryObject::template_; }
};

} // namespace orvanta
