/*
 * Passes session operations from the code that requests them to the code that installs them,
 * through one process-wide record of callbacks. Installing replaces the earlier callback under the
 * mutex; each call copies the callback under that mutex and runs it after release. Sign-out adds
 * an atomic flag, so that one runs at a time.
 */
#include "Base/Network/SessionHooks.h"

#include "Observables/CompositeDisposable.h"
#include "SupportingFiles/SystemLog.h"

#include <atomic>
#include <mutex>

namespace orvanta {

namespace {

struct Hooks {
    std::mutex mutex;
    SessionHooks::Logout logout;
    SessionHooks::ReauthenticateAccount reauthenticate;
    SessionHooks::StopSessionWork stopSessionWork;
    std::atomic<bool> signingOut = false;
    CompositeDisposable running; // the sign-out in progress runs to its end
};

Hooks &hooks()
{
    static auto *made = new Hooks; // kept for the life of the process
    return *made;
}

} // namespace

void SessionHooks::installLogout(Logout logout)
{
    std::lock_guard lock(hooks().mutex);
    hooks().logout = std::move(logout);
}

void SessionHooks::installReauthenticateAccount(ReauthenticateAccount reauthenticate)
{
    std::lock_guard lock(hooks().mutex);
    hooks().reauthenticate = std::move(reauthenticate);
}

void SessionHooks::installStopSessionWork(StopSessionWork stop)
{
    std::lock_guard lock(hooks().mutex);
    hooks().stopSessionWork = std::move(stop);
}

void SessionHooks::stopSessionWork()
{
    StopSessionWork stop;
    {
        // Calling under the lock would deadlock if the stop installed or ran a hook itself, since
        // std::mutex is not recursive.
        std::lock_guard lock(hooks().mutex);
        stop = hooks().stopSessionWork;
    }
    if (stop)
        stop();
}

void SessionHooks::logout()
{
    Hooks &state = hooks();
    // The exchange sets the flag and tells who set it first: of three calls at once, one reads
    // false and goes on, two read true and return.
    if (state.signingOut.exchange(true, std::memory_order_acq_rel))
        return;
    Logout logout;
    {
        std::lock_guard lock(state.mutex);
        logout = state.logout;
    }
    if (!logout) {
        // Without this reset, a sign-out requested before installation would block all later ones.
        state.signingOut.store(false, std::memory_order_release);
        qCWarning(systemLog) << "Sign-out requested, but no user session is installed to perform it";
        return;
    }
    auto ended = [] { hooks().signingOut.store(false, std::memory_order_release); };
    // Error and completion both clear the flag; an emitted value changes nothing.
    logout().subscribe([](const Empty &) {}, [ended](const Error &) { ended(); }, ended).addTo(state.running);
}

void SessionHooks::reauthenticateAccount(const QString &accountId)
{
    ReauthenticateAccount reauthenticate;
    {
        std::lock_guard lock(hooks().mutex);
        reauthenticate = hooks().reauthenticate;
    }
    if (!reauthenticate) {
        qCWarning(systemLog) << "Re-authorisation of a mail account requested, but no user session is installed";
        return;
    }
    reauthenticate(accountId);
}

} // namespace orvanta
