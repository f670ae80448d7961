#pragma once

#include "Base/Sync/InitialAPISync.h"
#include "Contacts/ContactGroup.h"

namespace orvanta {

// The first full copy of the contact groups shared with the user's team, on
// the Sync queue: every request carries "team", the checkpoint is
// "apiSyncHistory-team-contactGroups-<team>-full", and nothing runs while the
// user has no team. Follows the user's team from the user store; a team that
// becomes known starts a run.
class TeamContactGroupSync : public InitialAPISync<ContactGroup> {
public:
    using InitialAPISync::InitialAPISync;

    // Created on first use with a new API and the shared local store; never released.
    static TeamContactGroupSync &instance();
    // Whether instance() was made: clearing reaches only an engine that exists.
    static bool made();

    void sync(bool full = false) override;
    QString resourceName() const override { return QStringLiteral("contactGroups"); }
    QString apiHistoryName() const override;

protected:
    void start() override;
};

} // namespace orvanta
