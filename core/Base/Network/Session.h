#pragma once

#include "Observables/Publisher.h"

#include <memory>
#include <mutex>
#include <utility>

namespace orvanta {

class User;

// What the session announces to those who follow the signed-in user:
//
// | kind       | user                    | when                                                  |
// |------------|-------------------------|-------------------------------------------------------|
// | userLoaded | the user made current   | the user session loaded the user from the service     |
// | signingOut | none                    | a sign-out began, before the service ends the session |
// | signedOut  | none                    | the user signed out, after the local reset            |
//
// Emitted on the thread of the operation that announces it.
struct SessionChange {
    enum class Kind { userLoaded, signingOut, signedOut };

    Kind kind;
    std::shared_ptr<User> user;
};

// The signed-in state as the network floor and the engines and records above
// it see it, without knowing the user session: the signed-in user as a whole
// object, and its changes for those who follow it (the realtime client, the
// team engines). The user session (UserStore) fills it in: it sets the user
// on sign-in and refresh, clears it on sign-out and announces both. The
// session token is SessionToken's. The floors below the user session reach
// it only through this seam, never through UserStore.h.
//
// The user is replaced as a whole, from any thread; a reader keeps the user
// it got. Subscribers get each change synchronously on the announcing thread.
class Session : public Publisher<SessionChange> {
public:
    // The process-wide session, made on first use and never destroyed.
    static Session &instance();

    Session() = default;

    // The signed-in user as last loaded; none when signed out.
    std::shared_ptr<User> currentUser() const;
    bool hasSignedInUser() const { return currentUser() != nullptr; }
    // Replaces the user without announcing anything.
    void setCurrentUser(std::shared_ptr<User> user);

    void announceUserLoaded(std::shared_ptr<User> user) { emit({ SessionChange::Kind::userLoaded, std::move(user) }); }
    void announceSigningOut() { emit({ SessionChange::Kind::signingOut, nullptr }); }
    void announceSignedOut() { emit({ SessionChange::Kind::signedOut, nullptr }); }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_currentUser;
};

} // namespace orvanta
