// The signed-in user's mailboxes at the service: adding, re-authorising,
// changing and removing accounts and aliases, and automatic replies.
#include "User/Session/UserStore.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Session/SharedRecordRequest.h"
#include "User/User.h"

#include <algorithm>

namespace orvanta {

namespace {

const QString accountsPath = QStringLiteral("v1/me/accounts");

QString accountPath(const QString &id)
{
    return accountsPath + QLatin1Char('/') + API::pathSegment(id);
}

// The string under "url" of a reply object, if there is one.
std::optional<QString> replyUrl(const std::optional<QJsonValue> &reply)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    const QJsonValue url = reply->toObject().value(QStringLiteral("url"));
    if (!url.isString())
        return std::nullopt;
    return url.toString();
}

// The stream with a line written to the system log when it fails; the
// failure is passed on unchanged.
template<class T> Observable<T> loggingFailure(const Observable<T> &stream, QString line)
{
    return stream.catch_([line = std::move(line)](const Error &error) {
        qCWarning(systemLog).noquote() << line;
        return ImmediateErrorObservable<T>(error);
    });
}

} // namespace

void UserStore::addOAuthAccount(MailProviderType type)
{
    const QJsonObject parameters {
        { QStringLiteral("deviceType"), QStringLiteral("mac") },
        { QStringLiteral("accountType"), rawValue(type) },
    };
    api()
        ->requestEmpty(HTTPMethod::get, QStringLiteral("v1/me/accounts/login"), parameters)
        .subscribe([](const Empty &) {}, [](const Error &) {})
        .addTo(sessionWork());
}

Observable<QString> UserStore::googleOauthLoginUrl()
{
    return api()
        ->request(HTTPMethod::post, QStringLiteral("v3/me/accounts/login"), std::nullopt)
        .flatMap([](const std::optional<QJsonValue> &reply) {
            if (const std::optional<QString> url = replyUrl(reply))
                return SingleEmitObservable(*url);
            return ImmediateErrorObservable<QString>(APIError::serverError());
        });
}

Observable<std::shared_ptr<Account>> UserStore::addAccount(const QString &email, const QString &password,
    MailProviderType type, const std::optional<IMAP> &imap, const std::optional<SMTP> &smtp)
{
    QJsonObject parameters {
        { QStringLiteral("email"), email },
        { QStringLiteral("password"), password },
        { QStringLiteral("type"), apiName(type) },
    };
    switch (type) {
    case MailProviderType::yahoo:
        parameters.insert(QStringLiteral("preset"), QStringLiteral("yahoo"));
        break;
    case MailProviderType::fastMail:
        parameters.insert(QStringLiteral("preset"), QStringLiteral("fastmail"));
        break;
    case MailProviderType::imap:
        if (!imap || !smtp)
            return ImmediateErrorObservable<std::shared_ptr<Account>>(APIError::clientError());
        parameters.insert(QStringLiteral("imap"), imap->json());
        parameters.insert(QStringLiteral("smtp"), smtp->json());
        break;
    case MailProviderType::icloud:
    case MailProviderType::gmail:
    case MailProviderType::outlook:
    case MailProviderType::office365:
        break;
    }
    return requestShared<Account>(*api(), HTTPMethod::post, accountsPath, parameters);
}

Observable<std::shared_ptr<Account>> UserStore::createAccountWithOAuthCredentials(MailProviderType type,
    const QString &providerId, const QString &token, const QString &tokenExpires, const QString &refreshToken)
{
    QJsonObject parameters {
        { QStringLiteral("token"), token },
        { QStringLiteral("tokenExpires"), tokenExpires },
        { QStringLiteral("refreshToken"), refreshToken },
    };
    switch (type) {
    case MailProviderType::gmail:
        parameters.insert(QStringLiteral("type"), QStringLiteral("google"));
        parameters.insert(QStringLiteral("googleId"), providerId);
        break;
    case MailProviderType::outlook:
    case MailProviderType::office365:
        parameters.insert(QStringLiteral("type"), QStringLiteral("microsoft"));
        parameters.insert(QStringLiteral("microsoftId"), providerId);
        break;
    case MailProviderType::icloud:
    case MailProviderType::yahoo:
    case MailProviderType::fastMail:
    case MailProviderType::imap:
        break;
    }
    return loggingFailure(requestShared<Account>(*api(), HTTPMethod::post, accountsPath, parameters),
        QStringLiteral("Error Creating an additional account"));
}

void UserStore::reauthenticateAccount(const QString &id)
{
    const std::shared_ptr<User> user = currentUser();
    if (!user)
        return;
    std::shared_ptr<Account> account = user->accountForId(id);
    if (!account)
        return;
    switch (account->type()) {
    case AccountType::google:
    case AccountType::office365:
        reauthenticateOauthAccount(std::move(account));
        return;
    case AccountType::icloud:
    case AccountType::alias:
    case AccountType::imap:
    case AccountType::unknown:
        emit(UserStoreAction::promptAuthentication(std::move(account), std::nullopt));
        return;
    }
}

void UserStore::reauthenticateOauthAccount(std::shared_ptr<Account> account)
{
    std::optional<QJsonObject> parameters;
    if (account->type() == AccountType::office365)
        parameters = QJsonObject { { QStringLiteral("deviceType"), QStringLiteral("mac") } };
    api()
        ->request(HTTPMethod::post, accountPath(account->id()) + QStringLiteral("/reauthorize"), parameters)
        .subscribe(
            [this, account](const std::optional<QJsonValue> &reply) {
                if (const std::optional<QString> url = replyUrl(reply))
                    emit(UserStoreAction::promptAuthentication(account, *url));
                else
                    emit(UserStoreAction::error(APIError::serverError()));
            },
            [this](const Error &error) { emit(UserStoreAction::error(error)); })
        .addTo(sessionWork());
}

Observable<std::shared_ptr<Account>> UserStore::create(std::shared_ptr<Account> account)
{
    const Observable<std::shared_ptr<Account>> created
        = requestShared<Account>(*api(), HTTPMethod::post, accountsPath, account->json())
              .map([](const std::shared_ptr<Account> &reply) {
                  qCInfo(systemLog) << "Account was created";
                  return reply;
              });
    return loggingFailure(created, QStringLiteral("Error creating account"));
}

Observable<std::shared_ptr<Account>> UserStore::update(std::shared_ptr<Account> account)
{
    const Observable<std::shared_ptr<Account>> updated
        = requestShared<Account>(*api(), HTTPMethod::patch, accountPath(account->id()), account->json())
              .map([](const std::shared_ptr<Account> &reply) {
                  qCInfo(systemLog) << "Account was updated";
                  return reply;
              });
    return loggingFailure(updated, QStringLiteral("Error updating account"));
}

Observable<Empty> UserStore::delete_(std::shared_ptr<Account> account)
{
    const Observable<Empty> deleted
        = api()->requestEmpty(HTTPMethod::delete_, accountPath(account->id())).map([](const Empty &) {
              Cache::sharedInstance().clear(CacheClearType::history());
              return Empty {};
          });
    return loggingFailure(deleted, QStringLiteral("Error deleting account"));
}

Observable<std::shared_ptr<Account>> UserStore::addAlias(const QString &email, const std::optional<QString> &name,
    const std::optional<QString> &signature, std::shared_ptr<Account> account)
{
    const Account alias(email, name, *account, signature);
    const QString owner = account->email();
    const Observable<std::shared_ptr<Account>> added
        = requestShared<Account>(*api(), HTTPMethod::post, accountsPath, alias.json())
              .map([email, owner](const std::shared_ptr<Account> &reply) {
                  Analytics::sharedInstance().track(AnalyticsEvent::AliasAdded);
                  qCInfo(systemLog).noquote() << "Alias " + email + " successfully added to account " + owner;
                  return reply;
              });
    return loggingFailure(
        added, QStringLiteral("Error adding alias ") + email + QStringLiteral(" to account ") + owner);
}

Observable<std::shared_ptr<Account>> UserStore::editAlias(std::shared_ptr<Account> alias)
{
    const Observable<std::shared_ptr<Account>> edited
        = requestShared<Account>(*api(), HTTPMethod::patch, accountPath(alias->id()), alias->json())
              .map([](const std::shared_ptr<Account> &reply) {
                  Analytics::sharedInstance().track(AnalyticsEvent::AliasAdded);
                  qCInfo(systemLog) << "Alias successfully edited";
                  return reply;
              });
    return loggingFailure(edited, QStringLiteral("Error editing alias ") + alias->email());
}

Observable<std::shared_ptr<Account>> UserStore::setAutoReply(
    std::shared_ptr<Account> account, bool enabled, const QString &message)
{
    const std::optional<AutoReply> previous = account->autoReply();
    AutoReply reply;
    reply.enabled = enabled;
    reply.body = message;
    account->setAutoReply(reply);
    // What the caller's account shows must match the service: a refused
    // change is taken back, unless the caller has changed the reply again.
    return update(account).catch_([account, previous, reply](const Error &error) {
        if (account->autoReply() == std::optional<AutoReply>(reply))
            account->setAutoReply(previous);
        return ImmediateErrorObservable<std::shared_ptr<Account>>(error);
    });
}

} // namespace orvanta
