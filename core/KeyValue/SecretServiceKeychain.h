#pragma once

#include "KeyValue/Keychain.h"

#include <memory>

namespace orvanta {

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet and others)
// over the session bus, through libsecret's synchronous calls. Items carry
// the application's own schema and the attributes "service" ("Orvanta") and
// "key", and go to the default collection; the service keeps them encrypted.
class SecretServiceKeychain final : public Keychain {
public:
    // A keychain on the Secret Service once a session with it is open; null,
    // with the reason in error, when no service answers.
    static std::shared_ptr<SecretServiceKeychain> connect(QString *error = nullptr);

    KeychainRead get(const QString &key) override;
    std::optional<KeychainError> set(const QString &key, const QString &value) override;
    std::optional<KeychainError> remove(const QString &key) override;
    std::optional<KeychainError> removeAll() override;
    QStringList keys() override;

private:
    SecretServiceKeychain() = default;
};

} // namespace orvanta
