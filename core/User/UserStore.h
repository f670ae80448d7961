#pragma once

#include "Base/Store.h"
#include "User/UserStoreAction.h"

#include <QLatin1StringView>

#include <memory>
#include <mutex>

namespace orvanta {

class User;

// The signed-in user's session. Its events are UserStoreAction values,
// emitted on the thread of the operation that announces them.
class UserStore : public Store<UserStoreAction> {
public:
    // The keychain key of the service session token.
    static constexpr QLatin1StringView authKey { "saluiem-slvq-sxarc" };

    // The process-wide store, made on first use and never destroyed.
    static UserStore &sharedInstance();

    // The signed-in user as last loaded; none when signed out. Replaced as a
    // whole object, from any thread: a reader keeps the user it got.
    std::shared_ptr<User> currentUser() const;
    void setCurrentUser(std::shared_ptr<User> user);

private:
    UserStore() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_currentUser;
};

} // namespace orvanta
