#include "Base/Commits/CommitDispatch.h"

#include <atomic>

namespace orvanta {

namespace {

// Constant-initialised, so an installation made during static initialisation
// of another file is never overwritten.
std::atomic<CommitDispatch *> sharedDispatch = nullptr;

} // namespace

CommitDispatch *CommitDispatch::shared()
{
    return sharedDispatch.load();
}

void CommitDispatch::install(CommitDispatch *dispatch)
{
    sharedDispatch.store(dispatch);
}

} // namespace orvanta
