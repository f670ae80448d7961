#pragma once

#include "Activity/Activity.h"
#include "Base/Runtime/Store.h"
#include "Base/Sync/APIStoreAction.h"

#include <vector>

namespace orvanta {

class Cache;
struct Contact;

// The store's own events; nothing sends them until the activity sync does.
enum class ActivityStoreEvent { syncFinished };
using ActivityStoreAction = APIStoreAction<Activity, ActivityStoreEvent>;

// The local copy of the user's tracking activity, read back newest first.
// The queries run on the caller's thread, each in a context of its own, and
// yield an empty list when the store cannot be read.
//
// It publishes what is written to it (created for each newly stored
// activity), on the thread that wrote it; until the activity sync writes
// here it publishes nothing of its own.
class ActivityStore : public Store<ActivityStoreAction> {
public:
    // Over the shared local store; made on first use, never released.
    static ActivityStore &sharedInstance();

    explicit ActivityStore(Cache &cache);

    // Every stored activity whose recipient contains the contact's address
    // (case and accents ignored), newest first, without runs of duplicates.
    // An empty address finds nothing.
    std::vector<Activity> fetch(const Contact &contact) const;

    // Drops each activity whose direct predecessor in the list has the same
    // thread, type and recipient (texts exact; two absent values agree), so a
    // run of agreeing activities shrinks to its first, newest member.
    static std::vector<Activity> filterDuplicates(const std::vector<Activity> &items);

private:
    Cache &m_cache;
};

} // namespace orvanta
