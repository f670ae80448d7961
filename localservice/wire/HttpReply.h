#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>

#include <optional>

namespace orvanta::loopback {

// What a loopback double does with one request: answer it, or fail the
// connection in one of the ways a real server or network does.
class HttpReply {
public:
    enum class Kind {
        Answer, // status line, headers and the whole body
        Drop, // close the connection without a byte of answer
        HeadersThenDrop, // status line and headers promising a body, part of it, then close
        Streamed, // status line and headers now, the body in pieces as the test sends them
    };

    // 200 with no body.
    HttpReply() = default;

    // The value serialised compactly, as "application/json".
    static HttpReply json(int status, const QJsonValue &body);
    // JSON text sent as written (it must parse, or the test fails).
    static HttpReply jsonText(int status, QByteArrayView text);
    // Any bytes with their content type, e.g. a multipart batch answer.
    static HttpReply raw(int status, QByteArray body, QByteArray contentType);
    static HttpReply empty(int status);
    // A client may send the request again on a new connection when one
    // closes unanswered (Qt's network access does, for the service client a
    // GET or HEAD only), so a route that drops such requests usually wants
    // allow() or times().
    static HttpReply drop();
    // Announces a body of declaredLength bytes, sends partialBody (shorter), closes.
    static HttpReply headersThenDrop(int status, qsizetype declaredLength = 1024, QByteArray partialBody = {});

    // The head at once, then the body as the test hands it over in pieces
    // (ServiceExpectation::send() and finish(), which closes the connection):
    // a slow or endless answer without real time. Without a declared length
    // the body ends where the connection closes.
    static HttpReply streamed(int status, std::optional<qsizetype> declaredLength = std::nullopt);

    // Adds a header field; "Content-Type" replaces the one set above.
    HttpReply &withHeader(QByteArray name, QByteArray value);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    qsizetype declaredLength() const { return m_declaredLength; }

    // The status line and header block for this reply; keepAlive says what
    // the Connection field announces.
    QByteArray head(bool keepAlive) const;

    static QByteArray reasonPhrase(int status);

private:
    Kind m_kind = Kind::Answer;
    int m_status = 200;
    QByteArray m_body;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qsizetype m_declaredLength = 0; // negative: no Content-Length at all
};

// Compact JSON text of any JSON value, scalars included.
QByteArray jsonBytes(const QJsonValue &value);

} // namespace orvanta::loopback
