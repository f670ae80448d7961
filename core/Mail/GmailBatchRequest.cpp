#include "Mail/GmailBatchRequest.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/HttpTask.h"
#include "Base/Network/ServiceBases.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"

#include <chrono>
#include <variant>

namespace orvanta {

namespace {

void appendPart(QByteArray &body, const char *path, const QString &id)
{
    body += "--";
    body += GmailBatchRequest::boundary;
    body += "\nContent-Type: application/http\n\nGET ";
    body += path;
    body += API::pathSegment(id).toUtf8();
    body += "\n\n";
}

} // namespace

QByteArray GmailBatchRequest::body(const QStringList &threadIds, const QStringList &messageIds)
{
    QByteArray body;
    for (const QString &id : messageIds)
        appendPart(body, "/gmail/v1/users/me/messages/", id);
    for (const QString &id : threadIds)
        appendPart(body, "/gmail/v1/users/me/threads/", id);
    body += "--";
    body += boundary;
    body += "--";
    return body;
}

QUrl GmailBatchRequest::url()
{
    return QUrl(serviceBaseUrl(ServiceBase::Gmail)).resolved(QUrl(QStringLiteral("../batch")));
}

Observable<MultipartBatchResponse> GmailBatchRequest::send(
    const QStringList &threadIds, const QStringList &messageIds, const QString &token)
{
    HttpTaskRequest request;
    request.method = HTTPMethod::post;
    request.url = url();
    request.headers = {
        { "Authorization", "Bearer " + token.toUtf8() },
        { "Content-Type", QByteArray("multipart/mixed; boundary=") + boundary },
    };
    request.body = body(threadIds, messageIds);
    request.timeout = std::chrono::seconds(60);
    return HttpTask::run(std::move(request), Scheduler::serial(Queue::MailSync))
        .flatMap([](const HttpTaskResult &result) -> Observable<MultipartBatchResponse> {
            if (result.failure)
                return ImmediateErrorObservable<MultipartBatchResponse>(*result.failure);
            if (!result.succeeded())
                return ImmediateErrorObservable<MultipartBatchResponse>(HTTPStatusError { result.status.value_or(0) });
            auto parsed = MultipartBatchResponse::parse(
                QStringLiteral("gmailbatch: "), result.header("Content-Type"), result.body);
            if (const APIError *error = std::get_if<APIError>(&parsed))
                return ImmediateErrorObservable<MultipartBatchResponse>(*error);
            return SingleEmitObservable(std::get<MultipartBatchResponse>(std::move(parsed)));
        });
}

} // namespace orvanta
