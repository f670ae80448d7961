#pragma once

#include "Observables/Error.h"
#include "User/SignatureImage.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class Account;
class User;

// What the user store announces to its subscribers (the application's windows
// and the realtime client), on the thread that emits it:
//
// | case                  | payload                 | meaning                                             |
// |-----------------------|-------------------------|-----------------------------------------------------|
// | user                  | user                    | a user record was loaded and made current           |
// | promptAuthentication  | account, url (optional) | the user must authorise this mailbox again          |
// | needReauthentication  | account                 | this mailbox's status is invalid at the service      |
// | error                 | error                   | an operation of the store failed                    |
// | signatureImageError   | account, signatureImage | uploading an image of the account's signature failed |
// | accountAdded          | account                 | a mailbox was added (emitted by the application)     |
// | addAccount            |                         | (never emitted)                                     |
// | logout                |                         | the user signed out, after the local reset          |
// | accountReauthorized   |                         | a mailbox was authorised again (the application)     |
// | onboardingFetched     |                         | (never emitted)                                     |
// | userSynced            |                         | every mailbox finished its first synchronisation    |
class UserStoreAction {
public:
    enum class Case {
        user,
        promptAuthentication,
        needReauthentication,
        error,
        signatureImageError,
        accountAdded,
        addAccount,
        logout,
        accountReauthorized,
        onboardingFetched,
        userSynced,
    };

    // A case without payload.
    explicit UserStoreAction(Case kind)
        : m_case(kind)
    {
    }

    static UserStoreAction user(std::shared_ptr<User> user)
    {
        UserStoreAction action(Case::user);
        action.m_user = std::move(user);
        return action;
    }
    static UserStoreAction promptAuthentication(std::shared_ptr<Account> account, std::optional<QString> url)
    {
        UserStoreAction action(Case::promptAuthentication);
        action.m_account = std::move(account);
        action.m_url = std::move(url);
        return action;
    }
    static UserStoreAction needReauthentication(std::shared_ptr<Account> account)
    {
        return withAccount(Case::needReauthentication, std::move(account));
    }
    static UserStoreAction error(Error error)
    {
        UserStoreAction action(Case::error);
        action.m_error = std::move(error);
        return action;
    }
    static UserStoreAction signatureImageError(std::shared_ptr<Account> account, SignatureImage signatureImage)
    {
        UserStoreAction action = withAccount(Case::signatureImageError, std::move(account));
        action.m_signatureImage = std::move(signatureImage);
        return action;
    }
    static UserStoreAction accountAdded(std::shared_ptr<Account> account)
    {
        return withAccount(Case::accountAdded, std::move(account));
    }

    Case kind() const { return m_case; }
    // The payloads; each is empty for the cases that do not carry it.
    const std::shared_ptr<User> &userValue() const { return m_user; }
    const std::shared_ptr<Account> &account() const { return m_account; }
    const std::optional<QString> &url() const { return m_url; }
    const std::optional<Error> &errorValue() const { return m_error; }
    const std::optional<SignatureImage> &signatureImage() const { return m_signatureImage; }

private:
    static UserStoreAction withAccount(Case kind, std::shared_ptr<Account> account)
    {
        UserStoreAction action(kind);
        action.m_account = std::move(account);
        return action;
    }

    Case m_case;
    std::shared_ptr<User> m_user;
    std::shared_ptr<Account> m_account;
    std::optional<QString> m_url;
    std::optional<Error> m_error;
    std::optional<SignatureImage> m_signatureImage;
};

} // namespace orvanta
