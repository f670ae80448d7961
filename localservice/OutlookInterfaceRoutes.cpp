/*
 * Answers Outlook-style mail requests from the stored messages: a conversation's messages, a
 * single message, one attachment, or a batch of conversation queries.
 * OutlookInterfaceRoutes::handle checks prefix and method, resolves the bearer token to a mail
 * account and its owner, and builds a Mailbox from them. The read and batch functions see mail
 * only through that Mailbox, which limits them to conversations of the account. The state's mutex
 * is held from the token lookup until the reply is built, since the Mailbox points into the state.
 */
#include "localservice/OutlookInterfaceRoutes.h"

#include "localservice/wire/LoopbackBases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace orvanta::localservice {

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;

struct Answer {
    int status;
    QJsonObject body;
};

// Nests the code and message under "error", the shape shared by every refusal here, whether sent
// as a reply of its own or as one part of a batch.
Answer outlookError(int status, const QString &code, const QString &message)
{
    return { status,
        QJsonObject { { QStringLiteral("error"),
            QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } } } } };
}

Answer notFound()
{
    return outlookError(
        404, QStringLiteral("ErrorItemNotFound"), QStringLiteral("The specified object was not found in the store."));
}

// A message as listed: the attachments' metadata, never their bytes.
QJsonObject listed(QJsonObject message)
{
    // The message came in by value, so the stored one keeps its bytes. A message without
    // attachments is listed with an empty array.
    QJsonArray attachments;
    for (const QJsonValue &attachment : message.value(QLatin1String("Attachments")).toArray()) {
        QJsonObject metadata = attachment.toObject();
        metadata.remove(QStringLiteral("ContentBytes"));
        attachments.append(metadata);
    }
    message.insert(QStringLiteral("Attachments"), attachments);
    return message;
}

// The account's view of one user's Outlook-style mail.
struct Mailbox {
    // Must be set before any method below is called, as they use it unchecked; handle answers 401
    // while it is null.
    const UserRecords *owner = nullptr;
    QString accountId;

    bool ownsConversation(const QString &conversationId) const
    {
        return owner->accountHasThread(accountId, conversationId);
    }
    // The user's messages of all accounts share one map, so finding the id is not enough: the
    // conversation must also belong to this account. The pointer leads into the state and holds
    // only while the mutex does.
    const QJsonObject *message(const QString &id) const
    {
        const auto found = owner->outlookMessages.find(id);
        if (found == owner->outlookMessages.end()
            || !ownsConversation(found->second.value(QLatin1String("ConversationId")).toString()))
            return nullptr;
        return &found->second;
    }
    Answer conversation(const QList<QPair<QString, QString>> &query) const
    {
        QString filter;
        // The page size when the query names none. Text that is not a number converts to 0 and is
        // refused below with the other values under 1.
        qint64 top = 10;
        for (const auto &[name, value] : query) {
            if (name == QLatin1String("$filter"))
                filter = value;
            else if (name == QLatin1String("$top"))
                top = value.toLongLong();
        }
        // Only the one filter the client sends: an OData string literal.
        const QString prefix = QStringLiteral("ConversationId eq '");
        // The prefix itself ends in a quote, so it would pass both text checks alone. The size
        // check demands a separate closing quote: the prefix has 19 characters, the shortest
        // accepted filter 20.
        if (!filter.startsWith(prefix) || !filter.endsWith(QLatin1Char('\'')) || filter.size() < prefix.size() + 1
            || top < 1)
            return outlookError(400, QStringLiteral("BadRequest"), QStringLiteral("Invalid filter or top."));
        const QString quoted = filter.mid(prefix.size(), filter.size() - prefix.size() - 1);
        // Inside the literal a quote is written twice. With the pairs removed no quote may remain:
        // a''b passes, while a'b is refused because its literal would end early.
        if (QString(quoted).replace(QStringLiteral("''"), QString()).contains(QLatin1Char('\'')))
            return outlookError(400, QStringLiteral("BadRequest"), QStringLiteral("Invalid string literal."));
        // Undoes the doubling, so a''b looks up the conversation a'b.
        const QString conversationId = QString(quoted).replace(QStringLiteral("''"), QStringLiteral("'"));
        QJsonArray value;
        // A conversation the account does not have gives 200 with an empty list, not 404. Messages
        // come in the map's order, by id, and top cuts that order off.
        if (ownsConversation(conversationId)) {
            for (const auto &[id, message] : owner->outlookMessages) {
                if (value.size() < top && message.value(QLatin1String("ConversationId")).toString() == conversationId)
                    value.append(listed(message));
            }
        }
        return { 200, QJsonObject { { QStringLiteral("value"), value } } };
    }
};

QStringList decodedSegments(const QString &path)
{
    QStringList segments;
    // Decoding after the split keeps an encoded slash in an id from starting a new segment.
    for (const QString &segment : path.split(u'/'))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return segments;
}

// "v2.0/me/messages...", segments decoded once.
Answer read(const Mailbox &mailbox, const QStringList &segments, const QList<QPair<QString, QString>> &query)
{
    // The length is tested first, which keeps the three index reads in range.
    if (segments.size() < 3 || segments[0] != QLatin1String("v2.0") || segments[1] != QLatin1String("me")
        || segments[2] != QLatin1String("messages"))
        return notFound();
    if (segments.size() == 3)
        return mailbox.conversation(query);
    // Looked up before the attachment path is considered, so the account check covers attachments
    // too.
    const QJsonObject *message = mailbox.message(segments[3]);
    if (!message)
        return notFound();
    if (segments.size() == 4)
        return { 200, listed(*message) };
    // The one answer here that includes ContentBytes; the listings strip it. An unknown attachment
    // id falls through to 404.
    if (segments.size() == 6 && segments[4] == QLatin1String("attachments")) {
        for (const QJsonValue &attachment : message->value(QLatin1String("Attachments")).toArray()) {
            if (attachment.toObject().value(QLatin1String("Id")).toString() == segments[5])
                return { 200, attachment.toObject() };
        }
    }
    return notFound();
}

// Leaves out the line end, which the caller adds.
QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpReply::reasonPhrase(status);
}

// Answers each embedded "GET /api/beta/me/messages/?..." of the batch with
// an embedded response, in a multipart answer of our own boundary.
HttpReply batch(const Mailbox &mailbox, const HttpRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.lastIndexOf("boundary=");
    if (at < 0) {
        const Answer refused
            = outlookError(400, QStringLiteral("BadRequest"), QStringLiteral("A batch needs a multipart boundary."));
        return HttpReply::json(refused.status, refused.body);
    }
    // Skips the 9 characters of "boundary=" and adds the two dashes that precede a boundary in the
    // body.
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    const QByteArray answerBoundary = "batchresponse_orvanta_local";
    QByteArray answer;
    for (const QByteArray &piece : request.body.split('\n')) {
        // Request lines only; the rest of each part is its framing.
        if (!piece.startsWith("GET ") || piece.startsWith(boundary))
            continue;
        // Trimming drops the carriage return left by splitting at the line feed; the target is the
        // text up to the next space, so "GET /a?b HTTP/1.1" gives "/a?b".
        const QByteArray target = piece.mid(4).trimmed().split(' ').value(0);
        const qsizetype query = target.indexOf('?');
        const QByteArray path = query < 0 ? target : target.left(query);
        // Each request line gets exactly one part, in the order asked. An unserved path or a bad
        // filter puts its error status into that part only, and the batch as a whole still answers
        // 200.
        Answer result = notFound();
        if (path == "/api/beta/me/messages/" || path == "/api/beta/me/messages") {
            result = mailbox.conversation(loopback::decodeQuery(query < 0 ? QByteArray() : target.mid(query + 1)));
        }
        answer += "--" + answerBoundary
            + "\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n"
            + statusLine(result.status) + "\r\nContent-Type: application/json\r\n\r\n"
            + QJsonDocument(result.body).toJson(QJsonDocument::Compact) + "\r\n";
    }
    // Closes the multipart body; a batch without any GET line consists of this delimiter alone.
    answer += "--" + answerBoundary + "--\r\n";
    return HttpReply::raw(200, answer, "multipart/mixed; boundary=" + answerBoundary);
}

} // namespace

OutlookInterfaceRoutes::OutlookInterfaceRoutes(std::shared_ptr<LocalServiceState> state)
    : m_state(std::move(state))
{
}

std::optional<HttpReply> OutlookInterfaceRoutes::handle(const HttpRequest &request) const
{
    const QString outlook = loopback::basePrefix(loopback::LoopbackBase::Outlook);
    if (!request.path.startsWith(outlook))
        return std::nullopt;
    const QString rest = request.path.mid(outlook.size());
    const bool isBatch = rest == QLatin1String("beta/$batch");
    // The batch path takes only POST and everything else only GET; other methods give nullopt, as
    // a foreign prefix does, before the token is looked at.
    if (request.method != (isBatch ? "POST" : "GET"))
        return std::nullopt;

    const QByteArray authorization = request.header("Authorization");
    // Held to the end of the method, because the mailbox and the messages it finds are pointers
    // into the state.
    std::lock_guard lock(m_state->mutex);
    Mailbox mailbox;
    if (authorization.startsWith("Bearer ")) {
        const auto token = m_state->providerTokens.find(QString::fromLatin1(authorization.mid(7)));
        if (token != m_state->providerTokens.end()) {
            mailbox.accountId = token->second;
            // Null when no user has the account any more, so a token that outlives its account is
            // answered 401 like an unknown one.
            mailbox.owner = m_state->ownerOfAccount(token->second);
        }
    }
    if (!mailbox.owner) {
        const Answer refused = outlookError(
            401, QStringLiteral("InvalidAuthenticationToken"), QStringLiteral("Access token is empty or invalid."));
        return HttpReply::json(refused.status, refused.body);
    }
    if (isBatch)
        return batch(mailbox, request);
    const Answer result = read(mailbox, decodedSegments(rest), request.query);
    return HttpReply::json(result.status, result.body);
}

} // namespace orvanta::localservice
