#include "Base/API.h"

#include "Base/APIErrorReport.h"
#include "Base/Queue.h"
#include "Base/ServiceBases.h"
#include "Base/StagingMode.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/DataHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "User/CurrentUserAccounts.h"
#include "User/SessionHooks.h"
#include "User/UserStore.h"

#include <QJsonDocument>
#include <QUrl>

namespace orvanta {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

const QByteArray contentType = QByteArrayLiteral("Content-Type");
const QByteArray jsonType = QByteArrayLiteral("application/json");

bool hasHeader(const Headers &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// GET parameters into the query, those of any other method into a JSON body.
void encodeAsJson(HTTPMethod method, QString &urlText, Headers &headers, std::optional<QByteArray> &body,
    const std::optional<QJsonObject> &parameters)
{
    if (!parameters)
        return;
    if (method == HTTPMethod::get) {
        urlText = appendingQuery(urlText, formEncoded(*parameters));
        return;
    }
    body = QJsonDocument(*parameters).toJson(QJsonDocument::Compact);
    if (!hasHeader(headers, contentType))
        headers.append({ contentType, jsonType });
}

// The URL form encoding: into the query for GET, HEAD and DELETE, into a form
// body otherwise.
void encodeAsForm(HTTPMethod method, QString &urlText, Headers &headers, std::optional<QByteArray> &body,
    const std::optional<StringDictionary> &parameters)
{
    if (!parameters)
        return;
    const QByteArray encoded = formEncoded(*parameters);
    if (method == HTTPMethod::get || method == HTTPMethod::head || method == HTTPMethod::delete_) {
        urlText = appendingQuery(urlText, encoded);
        return;
    }
    body = encoded;
    if (!hasHeader(headers, contentType))
        headers.append({ contentType, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8") });
}

QJsonObject jsonObject(const StringDictionary &dictionary)
{
    QJsonObject object;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

Headers providerHeaders(const QString &token)
{
    return { { contentType, jsonType }, { QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8() } };
}

std::optional<QJsonValue> parsedBody(const HttpTaskResult &result)
{
    return convertDataToJSON(result.body);
}

} // namespace

API::API(Duration requestTimeout)
    : m_requestTimeout(requestTimeout)
{
}

std::shared_ptr<API> API::create(Duration requestTimeout)
{
    return std::shared_ptr<API>(new API(requestTimeout));
}

QString API::url(const QString &path)
{
    return serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingService : ServiceBase::Service) + path;
}

QString API::appsUrl(const QString &path)
{
    return serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingAppsWeb : ServiceBase::AppsWeb) + path;
}

QString API::gmailUrl(const QString &path)
{
    return serviceBaseUrl(ServiceBase::Gmail) + path;
}

QString API::office365Url(const QString &path)
{
    return serviceBaseUrl(ServiceBase::Outlook) + path;
}

QString API::googleCalendarUrl(const QString &path)
{
    return serviceBaseUrl(ServiceBase::GoogleCalendar) + path;
}

QString API::pathSegment(const QString &identifier)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

std::optional<QString> API::sessionToken()
{
    return KeyValueStore::sharedInstance().getKeychain(QString(UserStore::authKey), true);
}

Observable<HttpTaskResult> API::perform(std::function<Outgoing()> build, const Scheduler &queue) const
{
    std::shared_ptr<const API> self = weak_from_this().lock();
    if (!self) {
        qCCritical(systemLog) << "A service client must be made with API::create(); the request was not sent";
        return ImmediateErrorObservable<HttpTaskResult>(APIError::clientError());
    }
    return Observable<HttpTaskResult>::create([self, build, queue](const Observer<HttpTaskResult> &down) {
        const Outgoing outgoing = build();
        auto fail = [down](const APIError &error) { down.onError(Error(error)); };
        const QUrl url(outgoing.urlText, QUrl::StrictMode);
        if (!url.isValid()) {
            queue.schedule([self, fail] {
                self->handleError(
                    Error(NetworkError { NetworkError::Code::BadURL }), std::nullopt, std::nullopt, std::nullopt, fail);
            });
            return Disposable();
        }
        const SentRequest sent { outgoing.method, url };
        HttpTaskRequest request { outgoing.method, url, outgoing.headers, outgoing.body, outgoing.timeout };
        const bool reportsReply = outgoing.reportsReply;
        return HttpTask::run(std::move(request), queue)
            .subscribe(
                [self, down, fail, sent, reportsReply](const HttpTaskResult &result) {
                    if (result.succeeded()) {
                        down.onNext(result);
                        down.onCompleted();
                        return;
                    }
                    const Error failure = result.failure
                        ? Error(*result.failure)
                        : Error(NetworkError { NetworkError::Code::BadServerResponse });
                    std::optional<ReceivedResponse> response;
                    if (result.status)
                        response = ReceivedResponse { *result.status, result.url };
                    std::optional<QJsonObject> reply;
                    if (reportsReply) {
                        const std::optional<QJsonValue> body = parsedBody(result);
                        if (body && body->isObject())
                            reply = body->toObject();
                    }
                    self->handleError(failure, sent, response, reply, fail);
                },
                [down](const Error &error) { down.onError(error); });
    });
}

Observable<std::optional<QJsonValue>> API::performJson(std::function<Outgoing()> build, const Scheduler &queue) const
{
    return perform(std::move(build), queue).map(parsedBody);
}

Observable<std::optional<QJsonValue>> API::request(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, parameters, timeout] {
            Outgoing outgoing { method, url(path), {}, std::nullopt, timeout, true };
            if (const std::optional<QString> token = sessionToken())
                outgoing.headers.append({ QByteArrayLiteral("Authorization"), "ZQ " + token->toUtf8() });
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        queue);
}

Observable<std::optional<QByteArray>> API::requestData(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    return perform(
        [method, path, parameters, timeout] {
            Outgoing outgoing { method, url(path), {}, std::nullopt, timeout, true };
            if (const std::optional<QString> token = sessionToken())
                outgoing.headers.append({ QByteArrayLiteral("Authorization"), "ZQ " + token->toUtf8() });
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        queue)
        .map([](const HttpTaskResult &result) {
            return result.body.isEmpty() ? std::nullopt : std::optional<QByteArray>(result.body);
        });
}

Observable<Empty> API::requestEmpty(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    return request(method, path, parameters, queue).map([](const std::optional<QJsonValue> &) { return Empty {}; });
}

Observable<std::optional<QJsonValue>> API::requestPostForm(
    const QString &path, const std::optional<StringDictionary> &parameters, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [path, parameters, timeout] {
            Outgoing outgoing { HTTPMethod::post, url(path), {}, std::nullopt, timeout, true };
            encodeAsForm(HTTPMethod::post, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        queue);
}

Observable<std::optional<QJsonValue>> API::gmailRequest(HTTPMethod method, const QString &path, const QString &token,
    const std::optional<StringDictionary> &parameters) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, token, parameters, timeout] {
            Outgoing outgoing { method, gmailUrl(path), providerHeaders(token), std::nullopt, timeout, true };
            encodeAsForm(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

Observable<std::optional<QJsonValue>> API::googleCalendarRequest(
    HTTPMethod method, const QString &path, const QString &token, const std::optional<QJsonObject> &parameters) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, token, parameters, timeout] {
            Outgoing outgoing { method, googleCalendarUrl(path), providerHeaders(token), std::nullopt, timeout, false };
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

Observable<std::optional<QJsonValue>> API::office365Request(HTTPMethod method, const QString &path,
    const QString &token, const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const
{
    return performJson(
        [method, path, token, email, parameters] {
            Outgoing outgoing { method, office365Url(path), providerHeaders(token), std::nullopt, sharedSessionTimeout,
                true };
            if (email)
                outgoing.headers.append({ QByteArrayLiteral("X-AnchorMailbox"), email->toUtf8() });
            std::optional<QJsonObject> json;
            if (parameters)
                json = jsonObject(*parameters);
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, json);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

void API::handleError(const Error &failure, const std::optional<SentRequest> &request,
    const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
    const std::function<void(const APIError &)> &callback) const
{
    const APIErrorReport report = APIErrorReport::make(failure, request, response, result);

    if (report.code == 403 || report.code == 5) {
        const QJsonValue account = result ? result->value(QLatin1String("account")) : QJsonValue();
        if (account.isString()) {
            const QString accountId = account.toString();
            bool askAgain = true;
            if (const auto accounts = CurrentUserAccounts::get()) {
                const auto found = std::find_if(accounts->begin(), accounts->end(),
                    [&](const CurrentUserAccounts::Entry &entry) { return entry.id == accountId; });
                if (found != accounts->end())
                    askAgain = found->type == AccountType::google || found->type == AccountType::office365;
            }
            if (askAgain)
                SessionHooks::reauthenticateAccount(accountId);
        }
    } else if (report.code == 401) {
        // Only the service's own refusal of the session signs out: not a
        // provider's, not one while signed out, not the sign-out's own.
        const auto normalised = [](const QString &text) { return QUrl(text).toString(QUrl::FullyEncoded); };
        if (sessionToken() && report.urlText.startsWith(normalised(url(QString())))
            && report.urlText != normalised(url(QStringLiteral("v1/auth/logout"))))
            SessionHooks::logout();
    }

    qCWarning(systemLog).noquote() << report.logBlock();

    if (callback)
        callback(report.error);
}

} // namespace orvanta
