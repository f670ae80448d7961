#pragma once

#include "Contacts/InitialContactSync.h"

namespace orvanta {

// The first full copy of the user's own contacts (v2/contacts, never with
// "team"), stored as personal records; checkpoint
// "apiSyncHistory-contacts-full".
class ContactSync : public InitialContactSync {
public:
    using InitialContactSync::InitialContactSync;

    // Created on first use with a new API and the shared local store; never released.
    static ContactSync &instance();
    // Whether instance() was made: clearing marks only an engine that exists.
    static bool made();

    ContactType contactType() const override { return ContactType::personal; }
};

} // namespace orvanta
