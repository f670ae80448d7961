#pragma once

#include "Base/Commits/Commit.h"
#include "Observables/Observable.h"

namespace orvanta {

// A local store that can apply a commit to the records it owns (the thread
// store for "threads"). execute() yields one value, true when a stored record
// was changed or removed, and completes. The commit queue calls it on the
// Commit queue.
class StoreCommittable {
public:
    virtual ~StoreCommittable() = default;
    virtual Observable<bool> execute(const Commit &commit) = 0;
};

} // namespace orvanta
