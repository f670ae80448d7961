#pragma once

#include "Base/Store.h"
#include "IMAP/IMAP.h"
#include "IMAP/MailProviderType.h"
#include "IMAP/SMTP.h"
#include "Observables/Observable.h"
#include "User/SignatureImage.h"
#include "User/UserStoreAction.h"

#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class APIProtocol;
class Account;
class Device;
class List;
class User;

// The signed-in user's session. Its events are UserStoreAction values,
// emitted on the thread of the operation that announces them.
class UserStore : public Store<UserStoreAction> {
public:
    // The keychain key of the service session token.
    static constexpr QLatin1StringView authKey { "saluiem-slvq-sxarc" };

    // The process-wide store, made on first use and never destroyed.
    static UserStore &sharedInstance();

    // The signed-in user as last loaded; none when signed out. Replaced as a
    // whole object, from any thread: a reader keeps the user it got.
    std::shared_ptr<User> currentUser() const;
    void setCurrentUser(std::shared_ptr<User> user);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_currentUser;

    // ---- Mailboxes, provider tokens, Gmail labels and signature images
    // (UserStoreAccounts.cpp, UserStoreTokens.cpp, UserStoreSignatureImages.cpp).
    // Replies of the service are handled on the main thread unless a method
    // says otherwise; events are emitted there too.
public:
    std::shared_ptr<APIProtocol> api() const;
    // Loads the user from the service and makes it current.
    Observable<std::shared_ptr<User>> refresh();
    // Makes the user current and keeps its copy (without the service
    // password) in the keychain.
    void cache(std::shared_ptr<User> user);
    // Sends a changed device record; the answer is not waited for.
    void updateDevice(std::shared_ptr<Device> device);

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

private:
    UserStore();
    std::shared_ptr<APIProtocol> m_api;
    // ---- end of mailboxes, tokens, labels and signature images
};

} // namespace orvanta
