#pragma once

#include "Base/Runtime/Store.h"
#include "User/Session/PreferenceStoreAction.h"

namespace orvanta {

// The process-wide publisher of preference events (see PreferenceStoreAction).
// The application runs its sync on syncNeeded; lists that depend on settings
// rebuild.
class PreferenceStore : public Store<PreferenceStoreAction> {
public:
    // Made on first use and never destroyed.
    static PreferenceStore &sharedInstance();

private:
    PreferenceStore() = default;
};

} // namespace orvanta
