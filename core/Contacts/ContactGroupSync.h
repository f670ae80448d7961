#pragma once

#include "Base/Sync/InitialAPISync.h"
#include "Contacts/ContactGroup.h"

namespace orvanta {

// The first full copy of the user's own contact groups (v1/contactGroups,
// never with "team"), on the Sync queue; checkpoint
// "apiSyncHistory-contactGroups-full".
class ContactGroupSync : public InitialAPISync<ContactGroup> {
public:
    using InitialAPISync::InitialAPISync;

    // Created on first use with a new API and the shared local store; never released.
    static ContactGroupSync &instance();
    // Whether instance() was made: clearing marks only an engine that exists.
    static bool made();

    QString resourceName() const override { return QStringLiteral("contactGroups"); }
};

} // namespace orvanta
