#pragma once

#include "KeyValue/KeyValueStore.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace orvanta {

// The service session token: a user is signed in exactly while one is
// stored. It lives in the keychain under keychainKey, and this is the only
// code that reads, writes or removes it there (the service client, the
// realtime client and the user session all come through here).
//
// Each call runs on the calling thread against the given key-value store,
// the shared one unless a user session keeps a store of its own. The token
// never reaches a log.
class SessionToken {
public:
    // The keychain item's name; tests use it to look into the keychain.
    static constexpr QLatin1StringView keychainKey { "saluiem-slvq-sxarc" };

    // The stored token as it was stored (empty included); none when there is
    // none. A token an earlier version kept in the user defaults ("authToken")
    // moves into the keychain on its first read, and leaves the defaults only
    // once the keychain has taken it. Without a store, the shared one.
    static std::optional<QString> read(KeyValueStore &store);
    static std::optional<QString> read();
    // False (logged remotely, without the token) when the keychain refused;
    // the store's memory serves the token for this process anyway.
    static bool save(const QString &token, KeyValueStore &store);
    static bool save(const QString &token);
    // False (logged remotely) when the keychain refused.
    static bool remove(KeyValueStore &store);
    static bool remove();
};

} // namespace orvanta
