#include "Mail/MailDispatcher.h"

#include "Observables/ObservableOperators.h"

namespace orvanta {

Observable<Commit> MailDispatcher::newCommits() const
{
    return filter([](const MailAction &action) {
        return action.kind == MailAction::Kind::newCommit;
    }).map([](const MailAction &action) { return action.commit; });
}

} // namespace orvanta
