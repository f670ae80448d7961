#include "User/UserStore.h"

#include "User/User.h"

namespace orvanta {

UserStore &UserStore::sharedInstance()
{
    static UserStore *store = new UserStore; // lives as long as the process
    return *store;
}

std::shared_ptr<User> UserStore::currentUser() const
{
    std::lock_guard lock(m_mutex);
    return m_currentUser;
}

void UserStore::setCurrentUser(std::shared_ptr<User> user)
{
    std::shared_ptr<User> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_currentUser, std::move(user));
    }
    // The old user is released outside the lock.
}

} // namespace orvanta
