#pragma once

#include "Base/Commits/CommitDispatch.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailAction.h"
#include "Observables/Publisher.h"

#include <QDateTime>

namespace orvanta {

struct Thread;

// The bus of thread operations and their one entry. Publishes MailAction
// events synchronously on the emitting thread to the subscribers of that
// moment; nothing is replayed, so an announcement made while nobody listens
// is lost. The commit queue sees it as its CommitDispatch: the newCommit
// announcements, and reversals announced back as newCommit.
//
// Each operation builds one thread commit (a fresh id, created now, Ready,
// account and resource the thread's, url "v2/threads/" and the thread's id as
// one path segment), records its usage event where it has one, announces it
// as newCommit on the caller's thread and returns it. The thread given is not
// changed: the commit queue applies the commit to the stored thread.
// Message lists in the bodies hold one entry per message in the thread's
// order; a thread without messages gives empty lists. Undo bodies put back
// each message's own flag.
class MailDispatcher : public Publisher<MailAction>, public CommitDispatch {
public:
    MailDispatcher() = default;

    // The process-wide dispatcher, created on first use, never destroyed; it
    // is the process-wide CommitDispatch from the moment the library loads.
    static MailDispatcher &sharedInstance();

    Observable<Commit> newCommits() const override;
    void announceCommit(const Commit &commit) override { emit(MailAction::newCommit(commit)); }

    // A move to the box (which carries the thread's account); undoable, named
    // "move-" + code of the thread's box + "-to-" + code of the target. It
    // clears the read-later date and, out of a list, the list; into the
    // archive it marks every message read when the signed-in user's
    // preferences say so.
    Commit handleMove(const Thread &thread, const MailBox &to);
    // Put aside until the date; undoable, named "move-" + source code +
    // "-to-later".
    Commit handleLater(const Thread &thread, const QDateTime &until);
    // Read marks every message read; unread marks only the last one unread.
    Commit handleReadStatus(const Thread &thread, bool read);
    Commit handleStar(const Thread &thread, bool star);
    // Reports the flags the mailbox holds for the thread's messages, for the
    // service to repair its index of the thread.
    Commit handleAssist(const Thread &thread);
    // A DELETE of the thread.
    Commit delete_(const Thread &thread);

private:
    Commit announce(Commit commit);
};

} // namespace orvanta
