#pragma once

#include "Base/Runtime/Store.h"
#include "Base/Sync/APIStoreAction.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStoreAction.h"

namespace orvanta {

// The one entry for what happens to a draft after the user has typed it,
// and the bus that tells everybody about it: created, updated and deleted
// drafts, and the store's own events (DraftStoreAction) as completed. For
// now only the bus; saving, sending and the resolve worker come with the
// compose view.
class DraftStore : public Store<APIStoreAction<Draft, DraftStoreAction>> {
public:
    using StoreAction = APIStoreAction<Draft, DraftStoreAction>;

    DraftStore() = default;

    // The process-wide store, made on first use and never destroyed.
    static DraftStore &sharedInstance();
};

} // namespace orvanta
