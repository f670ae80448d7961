#include "Base/Network/Session.h"

namespace orvanta {

std::shared_ptr<User> Session::currentUser() const
{
    std::lock_guard lock(m_mutex);
    return m_currentUser;
}

void Session::setCurrentUser(std::shared_ptr<User> user)
{
    std::shared_ptr<User> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_currentUser, std::move(user));
    }
    // The old user is released outside the lock: its destruction may reach
    // records that ask for the current user.
}

} // namespace orvanta
