#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace orvanta::loopback {

// One HTTP request as a loopback double received it.
struct HttpRequest {
    QByteArray method; // as sent, e.g. "GET"
    QByteArray target; // the request target as sent, path and query
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    // The path in its percent-encoded form, normalised so that characters
    // that need no escaping appear plainly: "/service/v1/drafts/a%2Fb".
    QString path;
    // Query items, percent-decoded, in the order sent ("+" stays "+").
    QList<QPair<QString, QString>> query;
    // Header fields in the order sent; names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // the body with any chunked framing removed
    // The body parsed as JSON; undefined when the body is not JSON.
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
    int connection = 0; // which TCP connection carried it, numbered from 1 per double
    int sequence = 0; // arrival order, from 1 per double

    // The first field of that name (compared case-insensitively); null when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The first query item of that name; null when absent.
    QString queryItem(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
    // Whether the connection is to close after the reply (HTTP/1.0 without
    // keep-alive, or "Connection: close").
    bool wantsClose() const;
    // "GET /service/v1/me?x=1", for failure messages.
    QString summary() const;
};

// The path part of a request target, normalised as HttpRequest::path is.
QString normalisedPath(QByteArrayView rawPath);
// Percent-decoded items of a raw query string ("a=1&b=%20").
QList<QPair<QString, QString>> decodeQuery(QByteArrayView rawQuery);

} // namespace orvanta::loopback
