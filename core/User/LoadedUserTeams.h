#pragma once

#include "Base/Network/Session.h"
#include "Observables/Observable.h"

#include <QString>

#include <optional>

namespace orvanta {

// The team id of each user the session loads (its userLoaded changes; none
// for a user without a team), which the team engines below this floor follow
// without knowing the user.
Observable<std::optional<QString>> loadedUserTeams(const Observable<SessionChange> &changes);

} // namespace orvanta
