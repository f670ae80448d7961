// The Office 365 provider's single fetches: a message, a conversation and an
// attachment, each one request with the account's token.
#include "Mail/Providers/Office365Provider.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Mail/Providers/Office365BatchRequest.h"
#include "Mail/Records/Office365Header.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/Logger.h"
#include "User/Account.h"
#include "User/User.h"

namespace orvanta {

namespace {

// The attachments' metadata, never their bytes.
const QString attachmentsExpand
    = QStringLiteral("attachments($select=Microsoft.OutlookServices.FileAttachment/ContentId,id,name,"
                     "size,lastmodifieddatetime,isinline,contenttype)");

const QString messagesPath = QStringLiteral("v2.0/me/messages");

struct FailureLog {
    QString providerName;
    QString accountId;

    void operator()(const QString &message, const Error &error, const std::optional<QString> &thread = {}) const
    {
        QJsonObject properties { { QStringLiteral("type"), providerName }, { QStringLiteral("account"), accountId },
            { QStringLiteral("code"), errorCode(error) }, { QStringLiteral("error"), error.description() } };
        if (thread)
            properties.insert(QStringLiteral("thread"), *thread);
        Logger::instance().log(LogLevel::Error, message, properties);
    }
};

} // namespace

Observable<std::optional<Message>> Office365Provider::fetch(const ThreadMessage &message)
{
    const std::shared_ptr<APIProtocol> api = m_api;
    const QString account = accountId();
    const FailureLog log { providerName(), account };
    const QString path = messagesPath + QLatin1Char('/') + API::pathSegment(message.id);
    return token()
        .flatMap([api, account, path, message](const QString &token) {
            return api
                ->office365Request(HTTPMethod::get, path, token, anchorMailbox(account),
                    StringDictionary { { QStringLiteral("$expand"), attachmentsExpand } })
                .map([message](const std::optional<QJsonValue> &body) -> std::optional<Message> {
                    if (!body || !body->isObject())
                        return std::nullopt;
                    return Message::fromOffice365Response(body->toObject(), message);
                });
        })
        .catch_([log](const Error &error) {
            log(QStringLiteral("Failed to retrieve message"), error);
            return SingleEmitObservable(std::optional<Message>());
        });
}

Observable<QList<Message>> Office365Provider::fetchMessages(const Thread &thread)
{
    if (!thread.apiId)
        return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
    const std::shared_ptr<APIProtocol> api = m_api;
    const QString account = accountId();
    const FailureLog log { providerName(), account };
    const StringDictionary parameters {
        { QStringLiteral("$filter"), Office365BatchRequest::conversationFilter(*thread.apiId) },
        { QStringLiteral("$expand"), attachmentsExpand },
        { QStringLiteral("$top"), QString::number(messageFetchLimit()) },
    };
    const QString apiId = *thread.apiId;
    return token()
        .flatMap([api, account, parameters, thread](const QString &token) {
            return api->office365Request(HTTPMethod::get, messagesPath, token, anchorMailbox(account), parameters)
                .flatMap([thread](const std::optional<QJsonValue> &body) -> Observable<QList<Message>> {
                    const std::optional<QList<QJsonObject>> resources
                        = body && body->isObject() ? jsonObjectArray(body->toObject(), u"value") : std::nullopt;
                    if (!resources)
                        return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
                    const QString idKey = rawValue(Office365Header::Id);
                    QList<Message> messages;
                    for (const QJsonObject &resource : *resources) {
                        const std::optional<QString> id = jsonString(resource, idKey);
                        if (!id)
                            continue;
                        const auto meta = std::find_if(thread.messages.begin(), thread.messages.end(),
                            [&](const ThreadMessage &summary) { return summary.id == *id; });
                        if (meta != thread.messages.end())
                            messages.append(Message::fromOffice365Response(resource, *meta));
                    }
                    return SingleEmitObservable(std::move(messages));
                });
        })
        .catch_([log, apiId](const Error &error) {
            log(QStringLiteral("Failed to retrieve messages for thread"), error, apiId);
            return ImmediateErrorObservable<QList<Message>>(error);
        });
}

Observable<APIDownload> Office365Provider::fetch(const Attachment &attachment)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!attachment.messageId || !user || !user->accountForId(accountId()))
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    const std::shared_ptr<APIProtocol> api = m_api;
    const QString account = accountId();
    const FailureLog log { providerName(), account };
    const QString path = messagesPath + QLatin1Char('/') + API::pathSegment(*attachment.messageId)
        + QStringLiteral("/attachments/") + API::pathSegment(attachment.id);
    return token()
        .flatMap([api, account, path](const QString &token) {
            return api->download(HTTPMethod::get, AccountType::office365, path, token, anchorMailbox(account), {});
        })
        .catch_([log](const Error &error) {
            log(QStringLiteral("Failed to retrieve attachment"), error);
            return ImmediateErrorObservable<APIDownload>(error);
        });
}

} // namespace orvanta
