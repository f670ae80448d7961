#pragma once

#include "Base/Commits/Commit.h"

#include <vector>

namespace orvanta {

// The commits of one delivery pass, cut down to one per resource.
//
// The commits are visited oldest first. The first commit of each resource
// goes into the batch. A later commit of that resource whose params carry both
// "box" and "undoBox" is folded into it: the batch commit takes its "box" (and
// its "list" and "when", or loses its own), the reversal of the batch commit
// takes its "undoBox" as "box" (and the "list" and "when" of its undoParams, or
// loses its own), and the folded commit is Complete and no longer undoable;
// it is never sent. Any other later commit waits, still ready, for a later
// pass, so the commits of one resource reach the service one per pass, in the
// order they were made.
struct CommitFolding {
    std::vector<Commit> batch; // one commit per resource, in order of its first commit
    std::vector<Commit> folded; // Complete, to be stored
    std::vector<Commit> changed; // the batch commits that took a fold, as they now are, to be stored

    static CommitFolding fold(const std::vector<Commit> &commits);
};

} // namespace orvanta
