/*
 * Answers reads in the form of the Gmail web interface from the records in the shared service
 * state. handle turns the bearer token into an account and its owner, puts them into a Mailbox,
 * and passes that to read for a single GET or to batch for a POST of many. batch sends each
 * embedded GET through the same read, so both ways give the same status and JSON. The state's
 * mutex is held until the reply is built, because Mailbox and the message pointers refer straight
 * into the records.
 */
#include "localservice/GmailInterfaceRoutes.h"

#include "localservice/wire/LoopbackBases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace orvanta::localservice {

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;

// A reply before it is given a transport: handle sends it as a whole HTTP response, batch writes
// it as one part among others.
struct Answer {
    int status;
    QJsonObject body;
};

Answer gmailError(int status, const QString &message)
{
    return { status,
        QJsonObject { { QStringLiteral("error"),
            QJsonObject { { QStringLiteral("code"), status }, { QStringLiteral("message"), message } } } } };
}

// The account's view of one user's Gmail-style mail.
struct Mailbox {
    // Borrowed from the locked state. It is null until handle has matched a token, and the methods
    // below use it unchecked, so handle must refuse the request first.
    const UserRecords *owner = nullptr;
    QString accountId;
    // "http://" and the Host the request came to, for the demo messages
    // that name the service's own pictures.
    QString origin;

    bool ownsThread(const QString &apiId) const { return owner->accountHasThread(accountId, apiId); }
    const QJsonObject *message(const QString &id) const
    {
        // The owner's messages are not split by account, so a found one counts only if its thread
        // belongs to this account. Null stands for both an unknown id and another account's
        // message; the pointer is good only while the state stays locked.
        const auto found = owner->gmailMessages.find(id);
        if (found == owner->gmailMessages.end()
            || !ownsThread(found->second.value(QLatin1String("threadId")).toString()))
            return nullptr;
        return &found->second;
    }
};

// A message as served: the HTML parts of one marked "withOrigin" name the
// origin the request came to where they say {{origin}}, and the same port
// as "localhost" (the demo's tracker) where they say {{tracker}}.
QJsonObject served(const Mailbox &mailbox, const QJsonObject &message)
{
    if (!message.value(QLatin1String("withOrigin")).toBool())
        return message;
    QJsonObject shown = message;
    // The mark is for this service only, so it is taken out of the copy. The stored message keeps
    // it and its placeholders for the next request, which may name another Host.
    shown.remove(QStringLiteral("withOrigin"));
    QJsonObject payload = shown.value(QLatin1String("payload")).toObject();
    QJsonArray parts = payload.value(QLatin1String("parts")).toArray();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QJsonObject part = parts[i].toObject();
        if (part.value(QLatin1String("mimeType")).toString() != QLatin1String("text/html"))
            continue;
        QJsonObject body = part.value(QLatin1String("body")).toObject();
        QByteArray html = QByteArray::fromBase64(
            body.value(QLatin1String("data")).toString().toLatin1(), QByteArray::Base64UrlEncoding);
        html.replace("{{origin}}", mailbox.origin.toUtf8());
        QString tracker = mailbox.origin;
        tracker.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        html.replace("{{tracker}}", tracker.toUtf8());
        body.insert(QStringLiteral("data"), QString::fromLatin1(html.toBase64(QByteArray::Base64UrlEncoding)));
        body.insert(QStringLiteral("size"), int(html.size()));
        part.insert(QStringLiteral("body"), body);
        parts[i] = part;
    }
    payload.insert(QStringLiteral("parts"), parts);
    shown.insert(QStringLiteral("payload"), payload);
    return shown;
}

// Reads "v1/users/me/..." (segments decoded once) for the account:
// "v1/users/me/messages/<id>", "v1/users/me/messages/<id>/attachments/<id>"
// and "v1/users/me/threads/<id>", alone or embedded in a batch.
Answer read(const Mailbox &mailbox, const QStringList &segments)
{
    // The length test comes first because it makes the indexing up to segments[4] valid.
    if (segments.size() < 5 || segments[0] != QLatin1String("v1") || segments[1] != QLatin1String("users")
        || segments[2] != QLatin1String("me"))
        return gmailError(404, QStringLiteral("Not Found"));
    if (segments.size() == 5 && segments[3] == QLatin1String("messages")) {
        const QJsonObject *message = mailbox.message(segments[4]);
        return message ? Answer { 200, served(mailbox, *message) }
                       : gmailError(404, QStringLiteral("Requested entity was not found."));
    }
    if (segments.size() == 7 && segments[3] == QLatin1String("messages")
        && segments[5] == QLatin1String("attachments")) {
        const QJsonObject *message = mailbox.message(segments[4]);
        if (message) {
            for (const QJsonValue &part :
                message->value(QLatin1String("payload")).toObject().value(QLatin1String("parts")).toArray()) {
                const QJsonObject body = part.toObject().value(QLatin1String("body")).toObject();
                if (body.value(QLatin1String("attachmentId")).toString() == segments[6])
                    return { 200,
                        QJsonObject { { QStringLiteral("size"), body.value(QLatin1String("size")) },
                            { QStringLiteral("data"), body.value(QLatin1String("data")) } } };
            }
        }
        return gmailError(404, QStringLiteral("Requested entity was not found."));
    }
    // A thread the account does not hold falls through to the 404 below, while one it holds
    // without messages gives 200 and an empty list.
    if (segments.size() == 5 && segments[3] == QLatin1String("threads") && mailbox.ownsThread(segments[4])) {
        QJsonArray messages;
        for (const auto &[id, message] : mailbox.owner->gmailMessages) {
            if (message.value(QLatin1String("threadId")).toString() == segments[4])
                messages.append(served(mailbox, message));
        }
        return { 200, QJsonObject { { QStringLiteral("id"), segments[4] }, { QStringLiteral("messages"), messages } } };
    }
    return gmailError(404, QStringLiteral("Requested entity was not found."));
}

// Splitting before decoding keeps an escaped slash inside its segment: "messages/a%2Fb" gives
// "messages" and "a/b", not three segments.
QStringList decodedSegments(const QString &path)
{
    QStringList segments;
    for (const QString &segment : path.split(u'/'))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return segments;
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpReply::reasonPhrase(status);
}

// Answers each embedded "GET /gmail/v1/users/me/..." of a multipart batch
// with an embedded response, in a multipart answer of our own boundary.
HttpReply batch(const Mailbox &mailbox, const HttpRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.lastIndexOf("boundary=");
    if (at < 0)
        return HttpReply::json(400, gmailError(400, QStringLiteral("a batch needs a multipart boundary")).body);
    // In the body each delimiter is the header's boundary with two dashes in front: for
    // "multipart/mixed; boundary=abc" the search is for "--abc".
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    const QByteArray answerBoundary = "batch_orvanta_local";
    QByteArray answer;
    const QList<QByteArray> pieces = [&] {
        QList<QByteArray> list;
        qsizetype from = 0;
        while (true) {
            const qsizetype next = request.body.indexOf(boundary, from);
            list.append(request.body.mid(from, next < 0 ? -1 : next - from));
            if (next < 0)
                break;
            // Going on behind the delimiter just found keeps the loop moving; from its start
            // indexOf would return the same place forever.
            from = next + boundary.size();
        }
        return list;
    }();
    for (const QByteArray &piece : pieces) {
        // The text before the first delimiter and the "--" after the last hold no GET and are
        // passed over. Answers follow the order of the embedded requests.
        const qsizetype get = piece.indexOf("GET /gmail/");
        if (get < 0)
            continue;
        qsizetype end = piece.indexOf('\n', get);
        const QByteArray line = piece.mid(get + 4, end < 0 ? -1 : end - get - 4).trimmed();
        // "GET /gmail/v1/users/me/threads/t1?format=full HTTP/1.1" is cut to its target, then
        // loses the query, and read gets the segments of "v1/users/me/threads/t1".
        QByteArray target = line.split(' ').value(0);
        const qsizetype query = target.indexOf('?');
        if (query >= 0)
            target.truncate(query);
        const Answer result
            = read(mailbox, decodedSegments(QString::fromLatin1(target.mid(QByteArrayView("/gmail/").size()))));
        // Each part is an HTTP response with its own status, so a 404 for one id leaves the others
        // as they are. Compact JSON has no raw line break, so no line of a body can be mistaken
        // for the boundary.
        answer += "--" + answerBoundary + "\r\nContent-Type: application/http\r\n\r\n" + statusLine(result.status)
            + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
            + QJsonDocument(result.body).toJson(QJsonDocument::Compact) + "\r\n";
    }
    answer += "--" + answerBoundary + "--\r\n";
    return HttpReply::raw(200, answer, "multipart/mixed; boundary=" + answerBoundary);
}

} // namespace

GmailInterfaceRoutes::GmailInterfaceRoutes(std::shared_ptr<LocalServiceState> state)
    : m_state(std::move(state))
{
}

std::optional<HttpReply> GmailInterfaceRoutes::handle(const HttpRequest &request) const
{
    const QString gmail = loopback::basePrefix(loopback::LoopbackBase::Gmail);
    const bool isBatch = request.path == loopback::gmailBatchPath();
    if (!isBatch && !request.path.startsWith(gmail))
        return std::nullopt;
    // A wrong method also gives nullopt, as if the path were not known here: the batch path takes
    // only POST, the others only GET.
    if (request.method != (isBatch ? "POST" : "GET"))
        return std::nullopt;

    const QByteArray authorization = request.header("Authorization");
    std::lock_guard lock(m_state->mutex);
    Mailbox mailbox;
    mailbox.origin = QStringLiteral("http://") + QString::fromLatin1(request.header("Host"));
    if (authorization.startsWith("Bearer ")) {
        const auto token = m_state->providerTokens.find(QString::fromLatin1(authorization.mid(7)));
        if (token != m_state->providerTokens.end()) {
            mailbox.accountId = token->second;
            mailbox.owner = m_state->ownerOfAccount(token->second);
        }
    }
    // One 401 covers a missing or differently formed header, an unknown token and an account for
    // which no owner was found.
    if (!mailbox.owner) {
        const Answer refused = gmailError(401, QStringLiteral("Request had invalid authentication credentials."));
        return HttpReply::json(refused.status, refused.body);
    }
    if (isBatch)
        return batch(mailbox, request);
    const Answer result = read(mailbox, decodedSegments(request.path.mid(gmail.size())));
    return HttpReply::json(result.status, result.body);
}

} // namespace orvanta::localservice
