#pragma once

#include "Contacts/InitialContactSync.h"

namespace orvanta {

// The first full copy of the contacts shared with the user's team: every
// request carries "team", the records are stored as team contacts, the
// checkpoint is "apiSyncHistory-team-contacts-<team>-full", and nothing runs
// while the user has no team. Follows the user's team from the user store;
// a team that becomes known starts a run.
class TeamContactSync : public InitialContactSync {
public:
    using InitialContactSync::InitialContactSync;

    // Created on first use with a new API and the shared local store; never released.
    static TeamContactSync &instance();
    // Whether instance() was made: clearing reaches only an engine that exists.
    static bool made();

    void sync(bool full = false) override;
    QString apiHistoryName() const override;
    ContactType contactType() const override { return ContactType::team; }

protected:
    void start() override;
};

} // namespace orvanta
