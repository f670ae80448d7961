/*
 * Reads, saves and removes the session token through a key-value store's keychain calls, with
 * overloads that pass the shared store. Reading falls back to the user defaults and moves a token
 * found there.
 */
#include "Base/Network/SessionToken.h"

#include "Configuration/CoreManager.h"

#include <QSettings>

namespace orvanta {

namespace {

// Where versions before the keychain kept the token.
const QString legacyTokenKey = QStringLiteral("authToken");

QString key()
{
    return QString(SessionToken::keychainKey);
}

} // namespace

std::optional<QString> SessionToken::read(KeyValueStore &store)
{
    if (std::optional<QString> token = store.getKeychain(key(), true))
        return token;
    const QVariant legacy = CoreManager::sharedConfiguration()->userDefaults()->value(legacyTokenKey);
    // A legacy value of another type, or an empty one, counts as no token and stays in the
    // defaults.
    if (legacy.typeId() != QMetaType::QString || legacy.toString().isEmpty())
        return std::nullopt;
    const QString token = legacy.toString();
    // Removing first would lose the token if the keychain refused it. After a refusal the defaults
    // still hold it for a later read.
    if (store.saveKeychain(key(), token))
        CoreManager::sharedConfiguration()->userDefaults()->remove(legacyTokenKey);
    return token;
}

bool SessionToken::save(const QString &token, KeyValueStore &store)
{
    return store.saveKeychain(key(), token);
}

bool SessionToken::remove(KeyValueStore &store)
{
    return store.removeKeychain(key());
}

std::optional<QString> SessionToken::read()
{
    return read(KeyValueStore::sharedInstance());
}

bool SessionToken::save(const QString &token)
{
    return save(token, KeyValueStore::sharedInstance());
}

bool SessionToken::remove()
{
    return remove(KeyValueStore::sharedInstance());
}

} // namespace orvanta
