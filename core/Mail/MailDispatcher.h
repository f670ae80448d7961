#pragma once

#include "Base/Commits/CommitDispatch.h"
#include "Mail/MailAction.h"
#include "Observables/Publisher.h"

namespace orvanta {

// The bus of thread operations. Publishes MailAction events synchronously on
// the emitting thread to the subscribers of that moment; nothing is replayed,
// so an announcement made while nobody listens is lost. The commit queue sees
// it as its CommitDispatch: the newCommit announcements, and reversals
// announced back as newCommit.
class MailDispatcher : public Publisher<MailAction>, public CommitDispatch {
public:
    MailDispatcher() = default;

    // The process-wide dispatcher, created on first use, never destroyed; it
    // is the process-wide CommitDispatch from the moment the library loads.
    static MailDispatcher &sharedInstance();

    Observable<Commit> newCommits() const override;
    void announceCommit(const Commit &commit) override { emit(MailAction::newCommit(commit)); }
};

} // namespace orvanta
