#pragma once

#include "Base/Commits/Commit.h"

namespace orvanta {

// An event of the mail dispatcher. Its one kind, newCommit, announces a commit
// that a thread operation has built (or the reversal of one), for the commit
// queue to store, apply and deliver.
struct MailAction {
    enum class Kind { newCommit };

    Kind kind = Kind::newCommit;
    Commit commit;

    static MailAction newCommit(Commit commit) { return MailAction { Kind::newCommit, std::move(commit) }; }
};

} // namespace orvanta
