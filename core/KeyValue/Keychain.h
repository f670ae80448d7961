#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

// Why a keychain call failed, in words fit for a log: never the secret.
struct KeychainError {
    QString description;
};

// What a keychain read found: the secret, nothing, or a failure.
struct KeychainRead {
    std::optional<QString> value;
    std::optional<KeychainError> error;
};

// The secrets store of the user's session: string items by key, all under
// the application's own service, so that removeAll() takes away exactly the
// application's items and nothing of other programs. Every call is
// synchronous and may be made from any thread.
class Keychain {
public:
    virtual ~Keychain() = default;

    virtual KeychainRead get(const QString &key) = 0;
    // Adds the item or replaces its secret.
    virtual std::optional<KeychainError> set(const QString &key, const QString &value) = 0;
    // Removing an item that is not there succeeds.
    virtual std::optional<KeychainError> remove(const QString &key) = 0;
    virtual std::optional<KeychainError> removeAll() = 0;
    // The keys of the application's items; empty when they cannot be listed.
    virtual QStringList keys() = 0;

    // The process-wide keychain, chosen on first use: the one installed with
    // install(), else the desktop's Secret Service, else (after saying so in
    // the system log) a keychain in memory that forgets everything when the
    // process ends. Secrets are never written to disk in the clear.
    static std::shared_ptr<Keychain> defaultKeychain();
    // Makes keychain the process-wide one. Refused (false, logged) once
    // defaultKeychain() has been used.
    static bool install(std::shared_ptr<Keychain> keychain);

    // The desktop's Secret Service when it answers on the session bus;
    // otherwise a keychain in memory, with a warning in the system log that
    // says why and what it means for the user.
    static std::shared_ptr<Keychain> systemKeychain();
};

} // namespace orvanta
