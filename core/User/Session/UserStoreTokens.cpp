// Provider access tokens of the mailboxes and the translation between Gmail
// labels and the user's lists, each answer kept for a while so that repeated
// questions are answered locally.
#include "User/Session/UserStore.h"

#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/JsonValues.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/Session/SharedRecordRequest.h"
#include "User/User.h"

namespace orvanta {

namespace {

// A kept list as the key-value store reads it back; List itself is shared by
// reference and cannot be copied.
struct KeptList {
    explicit KeptList(const QJsonObject &json)
        : object(json)
    {
    }
    QJsonObject json() const { return object; }
    QJsonObject object;
};

QDateTime now()
{
    return TimeSource::instance().currentDateTime();
}

// Label answers are kept 20 to 26 whole hours, drawn anew at every save, so
// that the answers of one session do not all expire together.
QDateTime labelExpiry()
{
    return dateByAddingHours(now(), 20 + int(RandomSource::instance().uniform(7)));
}

QString tokensAccountPath(const QString &id)
{
    return QStringLiteral("v1/me/accounts/") + API::pathSegment(id);
}

// The string under "labelId" of a reply object, if there is one.
std::optional<QString> replyLabelId(const std::optional<QJsonValue> &reply)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    return jsonString(reply->toObject(), u"labelId");
}

} // namespace

Observable<QString> UserStore::fetchToken(const QString &accountId)
{
    const QString key = QStringLiteral("accountToken-") + accountId;
    if (const std::optional<QString> kept = m_keyValueStore->getKeychain(key))
        return SingleEmitObservable(*kept);
    return api()
        ->request(HTTPMethod::post, tokensAccountPath(accountId) + QStringLiteral("/token"), std::nullopt)
        .flatMap([key, keyValues = m_keyValueStore](const std::optional<QJsonValue> &reply) {
            if (!reply || !reply->isObject())
                return ImmediateErrorObservable<QString>(
                    APIError::edgeCase(QStringLiteral("token: no json response when fetching token")));
            const QJsonObject object = reply->toObject();
            const std::optional<QString> token = jsonString(object, u"token");
            if (!token)
                return ImmediateErrorObservable<QString>(APIError::edgeCase(
                    QStringLiteral("token: no token provided in json response when fetching token")));
            // Without a usable lifetime the token serves this answer only.
            QDateTime expiry = now();
            if (const std::optional<qint64> ttl = jsonInteger(object, u"ttl"))
                expiry = expiry.addSecs(*ttl);
            keyValues->saveKeychain(key, *token, expiry);
            return SingleEmitObservable(*token);
        });
}

void UserStore::clearToken(const Account &account)
{
    m_keyValueStore->removeKeychain(QStringLiteral("accountToken-") + account.id());
}

Observable<QString> UserStore::readLaterLabel(const Account &account)
{
    const QString key = QStringLiteral("accountGoogleReadLaterLabelId") + account.id();
    if (const std::optional<QString> kept = m_keyValueStore->get(key))
        return SingleEmitObservable(*kept);
    return api()
        ->request(HTTPMethod::post, tokensAccountPath(account.id()) + QStringLiteral("/readLaterGoogle"), std::nullopt)
        .flatMap([key, keyValues = m_keyValueStore](const std::optional<QJsonValue> &reply) {
            const std::optional<QString> labelId = replyLabelId(reply);
            if (!labelId)
                return ImmediateErrorObservable<QString>(APIError::serverError());
            keyValues->save(key, *labelId, dateByAddingHours(now(), 24));
            return SingleEmitObservable(*labelId);
        });
}

Observable<std::shared_ptr<List>> UserStore::fetchListFromGmailLabel(const Account &account, const QString &label)
{
    using ListStream = Observable<std::shared_ptr<List>>;
    const QString key = QStringLiteral("gmailIdForAccount") + account.id() + QStringLiteral("GmailLabel") + label;
    if (const std::optional<KeptList> kept = m_keyValueStore->get<KeptList>(key))
        return SingleEmitObservable(std::make_shared<List>(kept->object));

    const QJsonObject parameters { { QStringLiteral("googleLabelId"), label } };
    return requestShared<List>(
        *api(), HTTPMethod::post, tokensAccountPath(account.id()) + QStringLiteral("/list"), parameters)
        .catch_([](const Error &error) {
            // The service answers 400 for a label that stands for no list.
            const APIError *cause = error.as<APIError>();
            if (cause && cause->kind() == APIError::Case::badRequest)
                return SingleEmitObservable(std::make_shared<List>());
            return ImmediateErrorObservable<std::shared_ptr<List>>(error);
        })
        .flatMap([this, key](const std::shared_ptr<List> &list) -> ListStream {
            if (list->name().isEmpty() && list->id().isEmpty())
                return SingleEmitObservable(list);
            const ListStream keep = ListStream::create(
                [key, list, keyValues = m_keyValueStore](const Observer<std::shared_ptr<List>> &observer) {
                    keyValues->save(key, *list, labelExpiry());
                    observer.onNext(list);
                    observer.onCompleted();
                    return Disposable();
                });
            const std::shared_ptr<User> user = currentUser();
            if (!user)
                return keep;
            for (const std::shared_ptr<List> &held : user->lists()) {
                if (held->id() == list->id())
                    return keep;
            }
            // A list the signed-in user does not hold yet: the user is loaded
            // again first, so the list can be found among the user's lists.
            return refresh().flatMap([keep](const std::shared_ptr<User> &) { return keep; });
        });
}

Observable<QString> UserStore::fetchGmailLabelId(const Account &account, const List &list)
{
    const QString key = QStringLiteral("gmailIdForAccount") + account.id() + QStringLiteral("List") + list.id();
    if (const std::optional<QString> kept = m_keyValueStore->get(key))
        return SingleEmitObservable(*kept);
    const QJsonObject parameters { { QStringLiteral("account"), account.id() } };
    return api()
        ->request(HTTPMethod::post,
            QStringLiteral("v1/me/lists/") + API::pathSegment(list.id()) + QStringLiteral("/google"), parameters,
            Scheduler::serial(Queue::Sync))
        .flatMap([key, keyValues = m_keyValueStore](const std::optional<QJsonValue> &reply) {
            const std::optional<QString> labelId = replyLabelId(reply);
            if (!labelId)
                return ImmediateErrorObservable<QString>(APIError::serverError());
            if (!labelId->isEmpty())
                keyValues->save(key, *labelId, labelExpiry());
            return SingleEmitObservable(*labelId);
        });
}

} // namespace orvanta
