#pragma once

#include "Base/Network/API.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Network/Session.h"
#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "IMAP/IMAP.h"
#include "IMAP/MailProviderType.h"
#include "IMAP/SMTP.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/Observable.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Session/UserStoreAction.h"
#include "User/SignatureImage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class Account;
class Device;
class KeyValueStore;
class List;
class User;

// The signed-in user's session: the session token, the current user, this
// computer's device registration, the server configuration and the
// onboarding flags. Its events are UserStoreAction values, emitted on the
// thread of the operation that announces them.
//
// A user is signed in exactly while a session token is stored
// (SessionToken). The store fills in the Session: it makes each user it loads
// current there, announces loads and sign-outs, and clears it. Signing out (logout(), also started by the service
// client on a 401) ends the session at the service and then clear() forgets
// everything of the user: records, secrets, cookies and the work still in
// flight for the session, so nothing reaches the next user's session.
//
// Streams are cold: their requests are sent when subscribed. Operations that
// return nothing start at once and keep their work until it ends or the
// session is cleared; their failures are dropped.
class UserStore : public Store<UserStoreAction> {
public:
    // The keychain key of the local copy of the signed-in user.
    static constexpr QLatin1StringView currentUserKey { "currentUser" };

    // The process-wide store, made on first use and never destroyed.
    static UserStore &sharedInstance();

    // A store over the given client; with a cache, over that cache and a
    // key-value store of its own, else over the shared ones.
    explicit UserStore(std::shared_ptr<APIProtocol> api, std::optional<Cache> cache = std::nullopt);
    ~UserStore() override;

    // The Session's signed-in user.
    std::shared_ptr<User> currentUser() const;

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
    // The account page of the account web host: its root with "?email=" and
    // the signed-in user's address as an encoded query value; the bare page
    // without a user or an address.
    virtual QUrl accountUrl() const;
    virtual QUrl analyticsUrl() const;

    // Sign-in: POST "v1/auth/login?deviceType=mac"; stores the answered
    // "token" and yields it. An answer without a text "token" fails with
    // serverError and stores nothing. Results on the main thread.
    virtual Observable<QString> login(const QString &email, const QString &password);
    // Sign-up: POST "v1/me" with the user's JSON and this computer's
    // platform, and "inviteCode" only when one is given; yields the created
    // user. Stores no token.
    virtual Observable<std::shared_ptr<User>> create(
        const std::shared_ptr<User> &user, const std::optional<QString> &inviteCode = std::nullopt);
    // Unregisters this computer, posts the usage event while the session
    // lasts, signs out at the service, then clear() and the logout event. The
    // service refusing with 400, 401 or 404 still signs out; offline and
    // server errors fail and keep the session.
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
    // address and password; the answer is neither cached nor announced. What
    // the caller's user shows must match the service: a refused change is
    // taken back, unless the caller has changed those fields again. The
    // password only confirms its request: it is off the user once it ended.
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

    // Bumped by clear(): work that began under an older value belongs to a
    // session that has ended and must not write anything.
    quint64 sessionGeneration() const { return m_sessionGeneration.load(); }

protected:
    const std::shared_ptr<APIProtocol> &api() const { return m_api; }
    Cache &localCache() { return m_cache; }
    KeyValueStore &keyValueStore() const { return *m_keyValueStore; }
    // Holds the background work of the signed-in session; clear() disposes it.
    const CancelableDisposable &sessionWork() const { return m_sessionWork; }

private:
    // The local copy of the user, when it is there and parses.
    std::shared_ptr<User> storedUser();
    // After a refused change was taken back from user: the signed-in user's
    // kept copy is written again from it.
    void takenBack(const std::shared_ptr<User> &user);
    // What refresh() does with the user it got, then yields it; fails when
    // the session ended since generation.
    Observable<std::shared_ptr<User>> adopt(const std::shared_ptr<User> &user, quint64 generation);
    // The user answered by a request, or serverError for any other body.
    Observable<std::shared_ptr<User>> requestUser(
        HTTPMethod method, const QString &path, const QJsonObject &parameters, const Scheduler &queue);
    void sendDevice(HTTPMethod method, const QString &path, const std::shared_ptr<Device> &device);
    // Sends the oldest waiting device record of the session of generation,
    // or notes that none is in flight.
    void sendNextDevice(quint64 generation);
    // Forgets the device records of the ending session.
    void dropDeviceRequests();
    void removeUserDefaults();

    const std::shared_ptr<APIProtocol> m_api;
    Cache m_cache;
    std::unique_ptr<KeyValueStore> m_ownKeyValueStore; // with a cache of its own
    KeyValueStore *m_keyValueStore;
    CancelableDisposable m_sessionWork;
    std::atomic<quint64> m_sessionGeneration { 0 };
    std::atomic<bool> m_onboardingRefreshed { false };
    std::atomic<bool> m_signingOut { false };
    // Device records go to the service one at a time, each after the refresh
    // that follows the one before: each is the whole record, so two in flight
    // could arrive out of order and the older one win.
    struct DeviceRequest {
        HTTPMethod method;
        QString path;
        QJsonObject body;
    };
    std::mutex m_deviceMutex;
    std::deque<DeviceRequest> m_deviceRequests;
    bool m_deviceRequestInFlight = false;

    // ---- Mailboxes, provider tokens, Gmail labels and signature images
    // (UserStoreAccounts.cpp, UserStoreTokens.cpp, UserStoreSignatureImages.cpp).
    // Replies of the service are handled on the main thread unless a method
    // says otherwise; events are emitted there too.
public:
    // Tells the service that the OAuth sign-in of a new mailbox starts.
    void addOAuthAccount(MailProviderType type);
    // The page at which a new Google mailbox is signed in to.
    Observable<QString> googleOauthLoginUrl();
    // Registers a password-based or preset mailbox. A plain IMAP mailbox
    // needs both server settings (clientError without a request otherwise);
    // every other kind ignores them.
    Observable<std::shared_ptr<Account>> addAccount(const QString &email, const QString &password,
        MailProviderType type, const std::optional<IMAP> &imap = std::nullopt,
        const std::optional<SMTP> &smtp = std::nullopt);
    // Registers a mailbox from OAuth credentials the caller holds.
    Observable<std::shared_ptr<Account>> createAccountWithOAuthCredentials(MailProviderType type,
        const QString &providerId, const QString &token, const QString &tokenExpires, const QString &refreshToken);
    // Re-authorisation of the signed-in user's account with this id: an OAuth
    // mailbox asks the service for its page, any other is announced at once
    // with promptAuthentication without a URL. Unknown ids do nothing.
    void reauthenticateAccount(const QString &id);
    // Announces promptAuthentication with the service's re-authorisation
    // page, or error.
    void reauthenticateOauthAccount(std::shared_ptr<Account> account);
    Observable<std::shared_ptr<Account>> create(std::shared_ptr<Account> account);
    Observable<std::shared_ptr<Account>> update(std::shared_ptr<Account> account);
    // Removes the mailbox at the service, then the local mail history.
    Observable<Empty> delete_(std::shared_ptr<Account> account);
    Observable<std::shared_ptr<Account>> addAlias(const QString &email, const std::optional<QString> &name,
        const std::optional<QString> &signature, std::shared_ptr<Account> account);
    Observable<std::shared_ptr<Account>> editAlias(std::shared_ptr<Account> alias);
    // Sets the automatic reply on the caller's account at once and sends it;
    // a refused change puts the caller's previous reply back.
    Observable<std::shared_ptr<Account>> setAutoReply(
        std::shared_ptr<Account> account, bool enabled, const QString &message);

    // The provider access token of an account, kept in the keychain under
    // "accountToken-" + id for the time the service gives it.
    Observable<QString> fetchToken(const QString &accountId);
    void clearToken(const Account &account);
    // Gmail labels and the user's lists, each answer kept for about a day
    // in the key-value store. The kept value is looked up at the call.
    Observable<QString> readLaterLabel(const Account &account);
    Observable<std::shared_ptr<List>> fetchListFromGmailLabel(const Account &account, const QString &label);
    // Answered on the Sync queue.
    Observable<QString> fetchGmailLabelId(const Account &account, const List &list);

    // Uploads the picture file and registers image with the service; the
    // caller's image receives its cloud file and file name. A failure is
    // announced with signatureImageError.
    void uploadSignatureImage(std::shared_ptr<Account> account, const QUrl &url, std::shared_ptr<SignatureImage> image);
    Observable<std::optional<QJsonValue>> addSignatureImage(const Account &account, const SignatureImage &image);
    Observable<std::optional<QJsonValue>> deleteSignatureImage(const Account &account, const QString &signatureId);
    // Downloads the picture into its place in the signatures folder, on the
    // Sync queue; failures are dropped.
    void getSignatureImage(const SignatureImage &image);
    // Downloads every picture of the signed-in user's mailboxes whose file is
    // missing.
    void downloadSignatureImages();
    // ---- end of mailboxes, tokens, labels and signature images
};

} // namespace orvanta
