/*
 * Keeps only the userLoaded changes and maps each to a team id; a change without a user still
 * yields an empty value.
 */
#include "User/LoadedUserTeams.h"

#include "User/User.h"

namespace orvanta {

Observable<std::optional<QString>> loadedUserTeams(const Observable<SessionChange> &changes)
{
    return changes.filter([](const SessionChange &change) { return change.kind == SessionChange::Kind::userLoaded; })
        .map([](const SessionChange &change) { return change.user ? change.user->team() : std::nullopt; });
}

} // namespace orvanta
