/*
 * Picks the one keychain the process shares and hands it out under a lock. A keychain given to
 * install() before the first defaultKeychain() call wins; otherwise that call builds one through
 * systemKeychain(), and from then on the choice is fixed.
 */
#include "KeyValue/Keychain.h"

#include "KeyValue/MemoryKeychain.h"
#include "KeyValue/SecretServiceKeychain.h"
#include "SupportingFiles/SystemLog.h"

#include <mutex>

namespace orvanta {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<Keychain> keychain;
    bool used = false;
};

Installed &installed()
{
    static auto *state = new Installed; // lives as long as the process
    return *state;
}

} // namespace

std::shared_ptr<Keychain> Keychain::defaultKeychain()
{
    Installed &state = installed();
    std::lock_guard lock(state.mutex);
    // Set before the choice is made and not reset, so install() cannot swap the keychain under
    // callers that already hold one. The lock stays held while systemKeychain() connects, so two
    // first callers share one result.
    state.used = true;
    if (!state.keychain)
        state.keychain = systemKeychain();
    return state.keychain;
}

bool Keychain::install(std::shared_ptr<Keychain> keychain)
{
    Installed &state = installed();
    std::lock_guard lock(state.mutex);
    if (state.used) {
        qCWarning(systemLog) << "Keychain::install() refused: the keychain is already in use";
        return false;
    }
    // Before first use a later install replaces an earlier one, and a null pointer brings back the
    // system choice.
    state.keychain = std::move(keychain);
    return true;
}

std::shared_ptr<Keychain> Keychain::systemKeychain()
{
    QString reason;
    if (std::shared_ptr<Keychain> keychain = SecretServiceKeychain::connect(&reason))
        return keychain;
    qCWarning(systemLog).noquote() << QStringLiteral(
        "No Secret Service (such as GNOME Keyring or KWallet) answers on the session bus (%1). "
        "Orvanta keeps your session and account tokens in memory only until it quits, and you "
        "will need to sign in again next time. Start a Secret Service to keep them.")
                                          .arg(reason);
    return std::make_shared<MemoryKeychain>();
}

} // namespace orvanta
