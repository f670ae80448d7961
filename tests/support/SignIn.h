#pragma once

#include "support/Fixtures.h"

#include "Base/Network/Session.h"
#include "User/User.h"

#include <memory>

namespace orvanta::test {

// Signs in the user read from the JSON text (or nobody for nullptr).
inline std::shared_ptr<User> signIn(const char *json)
{
    std::shared_ptr<User> user = json ? std::make_shared<User>(jsonObject(json)) : nullptr;
    Session::instance().setCurrentUser(user);
    return user;
}

} // namespace orvanta::test
