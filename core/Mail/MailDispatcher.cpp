#include "Mail/MailDispatcher.h"

#include "Observables/ObservableOperators.h"

namespace orvanta {

namespace {

// The commit queue reaches the process-wide dispatcher through this.
struct CommitDispatchInstallation {
    CommitDispatchInstallation() { CommitDispatch::install(&MailDispatcher::sharedInstance()); }
};
const CommitDispatchInstallation installation;

} // namespace

MailDispatcher &MailDispatcher::sharedInstance()
{
    static auto *dispatcher = new MailDispatcher;
    return *dispatcher;
}

Observable<Commit> MailDispatcher::newCommits() const
{
    return filter([](const MailAction &action) {
        return action.kind == MailAction::Kind::newCommit;
    }).map([](const MailAction &action) { return action.commit; });
}

} // namespace orvanta
