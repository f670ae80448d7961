#pragma once

#include "Activity/Activity.h"

#include <vector>

namespace orvanta {

class Cache;
struct Contact;

// The local copy of the user's tracking activity, read back newest first.
// The queries run on the caller's thread, each in a context of its own, and
// yield an empty list when the store cannot be read.
class ActivityStore {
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
