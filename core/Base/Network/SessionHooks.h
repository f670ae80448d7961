#pragma once

#include "Observables/Observable.h"

#include <QString>

#include <functional>

namespace orvanta {

// The two session operations that the service client's error handling
// starts: signing out after the service refused the session, and asking to
// authorise a mailbox again. The user-session code installs them at start;
// until it has, each call logs that nothing could be done and does nothing.
//
// stopSessionWork() is what the user session runs when it clears a session,
// before anything is forgotten: the installed stop ends every worker, timer
// and connection of the session (the commit queue, the syncs, the realtime
// socket) so that none of them writes into the cleared store or asks the
// service for the next user. Until one is installed it does nothing.
//
// reauthenticateAccount() gets the id of every mailbox a 403 names; the
// installed operation decides from the signed-in user's mailboxes whether
// that one is asked about again.
//
// logout() starts the installed sign-out and keeps its subscription until it
// ends. While one runs, further calls start nothing: several requests that
// fail with 401 at once lead to one sign-out. After it has ended (either way)
// the next call starts another.
class SessionHooks {
public:
    using Logout = std::function<Observable<Empty>()>;
    using ReauthenticateAccount = std::function<void(const QString &accountId)>;

    using StopSessionWork = std::function<void()>;

    static void installLogout(Logout logout);
    static void installReauthenticateAccount(ReauthenticateAccount reauthenticate);
    static void installStopSessionWork(StopSessionWork stop);

    static void logout();
    static void reauthenticateAccount(const QString &accountId);
    // Runs the installed stop on the calling thread.
    static void stopSessionWork();
};

} // namespace orvanta
