#pragma once

#include "Base/API.h"
#include "Base/APIProtocol.h"
#include "Base/Cache.h"
#include "Base/Store.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/Observable.h"
#include "SupportingFiles/Onboarding.h"
#include "User/UserStoreAction.h"

#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class Device;
class KeyValueStore;
class User;

// The signed-in user's session: the session token, the current user, this
// computer's device registration, the server configuration and the
// onboarding flags. Its events are UserStoreAction values, emitted on the
// thread of the operation that announces them.
//
// A user is signed in exactly while a session token is stored in the
// keychain under authKey. Signing out (logout(), also started by the service
// client on a 401) ends the session at the service and then clear() forgets
// everything of the user: records, secrets, cookies and the work still in
// flight for the session, so nothing reaches the next user's session.
//
// Streams are cold: their requests are sent when subscribed. Operations that
// return nothing start at once and keep their work until it ends or the
// session is cleared; their failures are dropped.
class UserStore : public Store<UserStoreAction> {
public:
    // The keychain key of the service session token.
    static constexpr QLatin1StringView authKey { "saluiem-slvq-sxarc" };
    // The keychain key of the local copy of the signed-in user.
    static constexpr QLatin1StringView currentUserKey { "currentUser" };

    // The process-wide store, made on first use and never destroyed.
    static UserStore &sharedInstance();

    // A store over the given client; with a cache, over that cache and a
    // key-value store of its own, else over the shared ones.
    explicit UserStore(std::shared_ptr<APIProtocol> api = API::create(), std::optional<Cache> cache = std::nullopt);
    ~UserStore() override;

    // The signed-in user as last loaded; none when signed out. Replaced as a
    // whole object, from any thread: a reader keeps the user it got.
    std::shared_ptr<User> currentUser() const;
    void setCurrentUser(std::shared_ptr<User> user);

    // The onboarding flags last fetched or set; none until then.
    static std::optional<Onboarding> onboarding();
    static void setOnboarding(std::optional<Onboarding> onboarding);
    bool onboardingRefreshed() const { return m_onboardingRefreshed.load(); }

    // The stored session token, and whether there is one.
    static std::optional<QString> getUserAuthToken();
    static bool isLoggedIn();

    // The team manager page of the account web host, and the team analytics
    // page of the apps host.
    virtual QUrl teamUrl(bool create = false) const;
    virtual QUrl analyticsUrl() const;

    // Sign-in: POST "v1/auth/login?deviceType=mac"; stores the answered
    // "token" and yields it. An answer without a text "token" fails with
    // serverError and stores nothing. Results on the main thread.
    virtual Observable<QString> login(const QString &email, const QString &password);
    // Sign-up: POST "v1/me" with the user's JSON and this computer's
    // platform; yields the created user. Stores no token.
    virtual Observable<std::shared_ptr<User>> create(const std::shared_ptr<User> &user);
    // Unregisters this computer, signs out at the service, then clear() and
    // the logout event. The service refusing with 400, 401 or 404 still
    // signs out; offline and server errors fail and keep the session.
    virtual Observable<Empty> logout();
    // Forgets the session at once, on the calling thread; cannot fail.
    virtual void clear();
    // True while a sign-out started by logout() runs.
    bool isSigningOut() const { return m_signingOut.load(); }

    // The user from the local copy when there is one (with force, refreshed
    // in the background as well), otherwise refresh().
    virtual Observable<std::shared_ptr<User>> fetch(bool force);
    // GET "v1/me", handled on the sync queue; caches and announces the user,
    // then updates onboarding, team, integrations and server configuration in
    // the background. Service failures other than 401 and 403 fall back to
    // the local copy.
    virtual Observable<std::shared_ptr<User>> refresh();
    // Makes the user current and keeps its copy (without "password") in the
    // keychain; announces userSynced and clears a team the user left.
    virtual void cache(const std::shared_ptr<User> &user);
    // PATCH "v1/me" after changing the given object's names, or its e-mail
    // address and password; the answer is neither cached nor announced.
    virtual Observable<std::shared_ptr<User>> update(
        const std::shared_ptr<User> &user, const QString &first, const QString &last);
    virtual Observable<std::shared_ptr<User>> updateCredentials(
        const std::shared_ptr<User> &user, const QString &email, const QString &password);
    // POST "v1/auth/reset" as a form, without the session token.
    virtual Observable<std::optional<QJsonValue>> requestPasswordReset(const QString &email);
    // Refreshes the user 2 seconds after the last of a burst of meUpdated
    // realtime events, on the sync queue.
    virtual void subscribeToEvents();
    // Announces the first invalid mailbox, at most once per 5 minutes each.
    virtual void checkForInvalidAccounts();

    // Registers this computer (or updates its registration) for a signed-in,
    // loaded user; badgeCount has no effect.
    virtual void updateCurrentDevice(
        const std::optional<QString> &deviceToken = std::nullopt, std::optional<int> badgeCount = std::nullopt);
    // POST "v1/me/devices" or PATCH "v1/me/devices/<id>", then a refresh.
    virtual void addDevice(const std::shared_ptr<Device> &device);
    virtual void updateDevice(const std::shared_ptr<Device> &device);
    // DELETE "v1/me/devices/<id>"; 404 counts as done. Main thread.
    virtual Observable<Empty> deleteDevice(const std::shared_ptr<Device> &device);
    // Fetches and keeps this computer's server configuration, once it is
    // registered; before that nothing is asked.
    virtual void updateServerConfigs();
    // The onboarding flags, from the local copy unless forced.
    virtual Observable<Onboarding> getOnboarding(bool force);
    // Makes the flags current at once and stores them at the service.
    virtual void updateOnboarding(const Onboarding &onboarding);

protected:
    const std::shared_ptr<APIProtocol> &api() const { return m_api; }
    Cache &localCache() { return m_cache; }
    KeyValueStore &keyValueStore() const { return *m_keyValueStore; }
    // Holds the background work of the signed-in session; clear() disposes it.
    const CancelableDisposable &sessionWork() const { return m_sessionWork; }
    // Bumped by clear(): work that began under an older value belongs to a
    // session that has ended and must not write anything.
    quint64 sessionGeneration() const { return m_sessionGeneration.load(); }

private:
    // The local copy of the user, when it is there and parses.
    std::shared_ptr<User> storedUser();
    // What refresh() does with the user it got, then yields it; fails when
    // the session ended since generation.
    Observable<std::shared_ptr<User>> adopt(const std::shared_ptr<User> &user, quint64 generation);
    // The user answered by a request, or serverError for any other body.
    Observable<std::shared_ptr<User>> requestUser(
        HTTPMethod method, const QString &path, const QJsonObject &parameters, const Scheduler &queue);
    void sendDevice(HTTPMethod method, const QString &path, const std::shared_ptr<Device> &device);
    void removeUserDefaults();

    const std::shared_ptr<APIProtocol> m_api;
    Cache m_cache;
    std::unique_ptr<KeyValueStore> m_ownKeyValueStore; // with a cache of its own
    KeyValueStore *m_keyValueStore;
    CancelableDisposable m_sessionWork;
    std::atomic<quint64> m_sessionGeneration { 0 };
    std::atomic<bool> m_onboardingRefreshed { false };
    std::atomic<bool> m_signingOut { false };

    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_currentUser;
};

} // namespace orvanta
