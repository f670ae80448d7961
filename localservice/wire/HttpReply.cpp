/*
 * Describes one scripted HTTP answer as a value and renders its status line and header block. The
 * static factories set kind, status, body and headers, and withHeader() adds to them and returns
 * the same object, so calls chain. head() then reads that state, taking the length from the body
 * for a plain answer and from the declared length for the other kinds. The body itself is not part
 * of what head() returns.
 */
#include "localservice/wire/HttpReply.h"

#include "localservice/wire/WireFaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace orvanta::loopback {

namespace {

// HTTP ends these answers at the header block, so head() announces no Content-Length for them.
bool bodyForbidden(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

QByteArray jsonBytes(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Undefined has no JSON text and becomes zero bytes. Without this test the array below would
    // turn it into null and the result would be "null".
    if (value.isUndefined())
        return {};
    // QJsonDocument only holds containers: wrap the scalar and unwrap the text.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: the string a is written as ["a"] and comes out as "a", quotes
    // kept.
    return wrapped.mid(1, wrapped.size() - 2);
}

HttpReply HttpReply::json(int status, const QJsonValue &body)
{
    return raw(status, jsonBytes(body), "application/json");
}

HttpReply HttpReply::jsonText(int status, QByteArrayView text)
{
    QJsonParseError error;
    const QByteArray bytes = text.toByteArray();
    // Wrapped, so that scalar documents parse too.
    QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError)
        reportFault(
            QStringLiteral("Scripted reply is not JSON (%1): %2").arg(error.errorString(), QString::fromUtf8(bytes)));
    // The parsed document was needed only for its error; the bytes go out as given, with spacing
    // and key order unchanged.
    return raw(status, bytes, "application/json");
}

HttpReply HttpReply::raw(int status, QByteArray body, QByteArray contentType)
{
    HttpReply reply;
    reply.m_status = status;
    reply.m_body = std::move(body);
    // An empty content type means no header field, not a field with a blank value.
    if (!contentType.isEmpty())
        reply.m_headers.append({ "Content-Type", std::move(contentType) });
    return reply;
}

HttpReply HttpReply::empty(int status)
{
    HttpReply reply;
    reply.m_status = status;
    return reply;
}

HttpReply HttpReply::drop()
{
    HttpReply reply;
    reply.m_kind = Kind::Drop;
    return reply;
}

HttpReply HttpReply::headersThenDrop(int status, qsizetype declaredLength, QByteArray partialBody)
{
    HttpReply reply;
    reply.m_kind = Kind::HeadersThenDrop;
    reply.m_status = status;
    // Promises at least one byte more than is sent, so the body counts as cut short: 10 declared
    // with 12 partial bytes becomes 13. The size has to be read before the next line moves the
    // array away.
    reply.m_declaredLength = std::max(declaredLength, partialBody.size() + 1);
    reply.m_body = std::move(partialBody);
    return reply;
}

HttpReply HttpReply::streamed(int status, std::optional<qsizetype> declaredLength)
{
    HttpReply reply;
    reply.m_kind = Kind::Streamed;
    reply.m_status = status;
    // -1 stands for an undeclared length and makes head() leave the field out; a declared 0 is
    // still announced.
    reply.m_declaredLength = declaredLength.value_or(-1);
    return reply;
}

HttpReply &HttpReply::withHeader(QByteArray name, QByteArray value)
{
    // Only Content-Type is replaced. Other names are appended, so two Set-Cookie calls give two
    // fields in call order.
    if (QByteArrayView(name).compare("Content-Type", Qt::CaseInsensitive) == 0) {
        m_headers.removeIf([](const auto &field) {
            return QByteArrayView(field.first).compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    m_headers.append({ std::move(name), std::move(value) });
    return *this;
}

QByteArray HttpReply::head(bool keepAlive) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status) + "\r\n";
    for (const auto &[name, value] : m_headers)
        head += name + ": " + value + "\r\n";
    if (!bodyForbidden(m_status)) {
        const qsizetype length = m_kind == Kind::Answer ? m_body.size() : m_declaredLength;
        if (length >= 0)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

QByteArray HttpReply::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    }
    // The status line still gets a phrase for a status outside the list, such as 418.
    return "Status";
}

} // namespace orvanta::loopback
