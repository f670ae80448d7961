#pragma once

#include "Base/Commits/Commit.h"
#include "Observables/Observable.h"

namespace orvanta {

// What the commit queue needs of the bus that carries thread operations (the
// mail dispatcher, one floor up, implements it): the commits announced on it,
// and a way to announce the reversals the queue makes itself (undo, the
// rollback of a rejected commit), which reach it again as announcements.
// Announcements are delivered synchronously on the announcing thread to the
// subscribers of that moment; nothing is replayed.
class CommitDispatch {
public:
    virtual ~CommitDispatch() = default;

    // The commits announced from now on.
    virtual Observable<Commit> newCommits() const = 0;
    // Announces a commit to everyone listening.
    virtual void announceCommit(const Commit &commit) = 0;

    // The process-wide bus, installed by its owner when the library loads;
    // null until then. Any thread.
    static CommitDispatch *shared();
    static void install(CommitDispatch *dispatch);
};

} // namespace orvanta
