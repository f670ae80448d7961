/*
 * Asks the Outlook service for the messages of several conversations in one multipart POST, with
 * one GET part per conversation id. send() puts together url(), body() and the headers, and hands
 * the request to postMultipartBatch() with the serial MailSync scheduler. Ids pass through the
 * same quote doubling in body() and conversationFilter().
 */
#include "Mail/Providers/Office365BatchRequest.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/BearerAuthorization.h"
#include "Base/Network/MultipartBatchPost.h"
#include "Base/Network/ServiceBases.h"
#include "Observables/Scheduler.h"

#include <chrono>

namespace orvanta {

namespace {

constexpr const char *expand = "$expand=attachments($select=Microsoft.OutlookServices.FileAttachment/ContentId,id,"
                               "name,size,lastmodifieddatetime,isinline,contenttype)";

// The contents of an OData string literal: each quote written twice.
QString literalContents(QString id)
{
    return id.replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

// Gives the filter unencoded, with plain spaces; body() writes the same expression already
// percent-encoded.
QString Office365BatchRequest::conversationFilter(const QString &conversationId)
{
    return QStringLiteral("ConversationId eq '") + literalContents(conversationId) + QLatin1Char('\'');
}

QByteArray Office365BatchRequest::body(const QStringList &conversationIds, int top)
{
    // The limit stands in each part, so it counts per conversation: 3 ids with top 50 can bring
    // 150 messages.
    const QByteArray topText = "&$top=" + QByteArray::number(top);
    QByteArray body;
    for (const QString &id : conversationIds) {
        body += "--";
        body += boundary;
        // The blank line ends the part's own headers. An id a+b'c is first doubled to a+b''c, then
        // encoded as a%2Bb%27%27c.
        body += "\nContent-Type: application/http\nContent-Transfer-Encoding: binary\n\n"
                "GET /api/beta/me/messages/?$filter=ConversationId%20eq%20'";
        // "&" would end the parameter and "+" read as a space: the literal's
        // contents go in as one query value.
        body += QUrl::toPercentEncoding(literalContents(id));
        body += "'&";
        body += expand;
        body += topText;
        body += " HTTP/1.1\n\n";
    }
    // The trailing dashes mark the end of the multipart body; without ids this closing line is all
    // there is.
    body += "--";
    body += boundary;
    body += "--";
    return body;
}

QUrl Office365BatchRequest::url()
{
    return QUrl(serviceBaseUrl(ServiceBase::Outlook) + QStringLiteral("beta/$batch"));
}

Observable<MultipartBatchResponse> Office365BatchRequest::send(
    const QStringList &conversationIds, int top, const QString &token, const std::optional<QString> &anchorMailbox)
{
    HttpTaskRequest request;
    request.method = HTTPMethod::post;
    request.url = url();
    request.headers = {
        bearerAuthorization(token),
        { "Content-Type", QByteArray("multipart/mixed; boundary=") + boundary },
    };
    // A line break would end the header early, so a mailbox holding one is left out and the
    // request goes without the header.
    if (anchorMailbox && !anchorMailbox->contains(QLatin1Char('\r')) && !anchorMailbox->contains(QLatin1Char('\n')))
        request.headers.append({ "X-AnchorMailbox", anchorMailbox->toUtf8() });
    request.body = body(conversationIds, top);
    request.timeout = std::chrono::seconds(60);
    return postMultipartBatch(
        std::move(request), Scheduler::serial(Queue::MailSync), QStringLiteral("microsoftbatch: "));
}

} // namespace orvanta
