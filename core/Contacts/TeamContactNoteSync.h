#pragma once

#include "Contacts/InitialContactNoteSync.h"

namespace orvanta {

// The initial full sync of the contact notes shared with the user's team:
// every request carries "team", the checkpoint is
// "apiSyncHistory-team-contactNotes-<team>-full", and nothing runs while the
// user has no team. Follows the user's team from the user store; a team that
// becomes known starts a run.
class TeamContactNoteSync : public InitialContactNoteSync {
public:
    using InitialContactNoteSync::InitialContactNoteSync;

    // Created on first use with a new API and the shared local store; never released.
    static TeamContactNoteSync &instance();

    void sync(bool full = false) override;
    QString apiHistoryName() const override;

protected:
    void start() override;
};

} // namespace orvanta
