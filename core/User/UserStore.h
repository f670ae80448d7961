#pragma once

#include <QLatin1StringView>

namespace orvanta {

// The signed-in user's session. For now only the keychain key of the service
// session token; the session itself joins it with sign-in.
class UserStore {
public:
    static constexpr QLatin1StringView authKey { "saluiem-slvq-sxarc" };
};

} // namespace orvanta
