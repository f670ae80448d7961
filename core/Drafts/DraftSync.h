#pragma once

#include "Base/Sync/APISync.h"
#include "Drafts/Draft.h"

namespace orvanta {

// The engine of the user's drafts: the resource "drafts" (v1/drafts and
// v1/drafts/<id>), passes asked for by "DraftUpdated" frames, the draft
// deletions of the user's history; checkpoints "apiSyncHistory-drafts-full"
// and "-incremental", which clearing the store removes.
class DraftSync : public APISync<Draft> {
public:
    using APISync::APISync;

    // Made on first use with a new API (35 s per request); never released.
    static const std::shared_ptr<DraftSync> &sharedInstance();

    QString resourceName() const override { return QStringLiteral("drafts"); }
    std::optional<RealTimeEvent> realtimeEvent() const override
    {
        return RealTimeEvent(RealTimeEvent::Case::draftUpdated);
    }
    HistoryObject historyObject() const override { return HistoryObject::draft; }
};

} // namespace orvanta
