/*
 * Turns two lists of ids into the body of one multipart POST and sends it, with one embedded GET
 * for each id. The boundary written into the body has to be the one named in the Content-Type
 * header, so both take it from the same constant.
 */
#include "Mail/Providers/GmailBatchRequest.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/BearerAuthorization.h"
#include "Base/Network/MultipartBatchPost.h"
#include "Base/Network/ServiceBases.h"
#include "Observables/Scheduler.h"

#include <chrono>

namespace orvanta {

namespace {

void appendPart(QByteArray &body, const char *path, const QString &id)
{
    // The part's header block and its GET line are each closed by a blank line; the GET carries no
    // headers of its own.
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
    // With a base path of "/gmail/", "../batch" leaves that folder and gives "/batch" on the same
    // host.
    return QUrl(serviceBaseUrl(ServiceBase::Gmail)).resolved(QUrl(QStringLiteral("../batch")));
}

Observable<MultipartBatchResponse> GmailBatchRequest::send(
    const QStringList &threadIds, const QStringList &messageIds, const QString &token)
{
    HttpTaskRequest request;
    request.method = HTTPMethod::post;
    request.url = url();
    request.headers = {
        bearerAuthorization(token),
        { "Content-Type", QByteArray("multipart/mixed; boundary=") + boundary },
    };
    request.body = body(threadIds, messageIds);
    request.timeout = std::chrono::seconds(60);
    return postMultipartBatch(std::move(request), Scheduler::serial(Queue::MailSync), QStringLiteral("gmailbatch: "));
}

} // namespace orvanta
