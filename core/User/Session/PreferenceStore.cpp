#include "User/Session/PreferenceStore.h"

namespace orvanta {

PreferenceStore &PreferenceStore::sharedInstance()
{
    static PreferenceStore *store = new PreferenceStore; // lives as long as the process
    return *store;
}

} // namespace orvanta
