#pragma once

#include "Contacts/InitialContactNoteSync.h"

namespace orvanta {

// The initial full sync of the user's own contact notes; checkpoint
// "apiSyncHistory-contactNotes-full", which a history clear removes with the
// stored notes.
class ContactNoteSync : public InitialContactNoteSync {
public:
    using InitialContactNoteSync::InitialContactNoteSync;

    // Created on first use with a new API and the shared local store; never released.
    static ContactNoteSync &instance();
};

} // namespace orvanta
