/*
 * Sends requests through one network access manager and gives each reply to its caller to own. A
 * test either fetches, which waits for the end, or sends and finishes later, to look at a reply
 * still under way.
 */
#pragma once

#include "support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace orvanta::test {

// A plain HTTP client on the main thread for exercising the service double.
class HttpTestClient {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    std::unique_ptr<QNetworkReply> send(
        const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const Headers &headers = {})
    {
        QNetworkRequest request(url);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return std::unique_ptr<QNetworkReply>(m_manager.sendCustomRequest(request, method, body));
    }

    // Sends and waits for the whole answer (or the failure).
    std::unique_ptr<QNetworkReply> fetch(
        const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const Headers &headers = {})
    {
        std::unique_ptr<QNetworkReply> reply = send(method, url, body, headers);
        finish(reply.get());
        return reply;
    }

    static bool finish(QNetworkReply *reply)
    {
        return waitFor([reply] { return reply->isFinished(); });
    }

    // Gives 0 when the connection ended before a status line came, as the attribute is then an
    // invalid variant.
    static int status(QNetworkReply *reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private:
    // The manager is the parent of its replies, so the client must outlive them; otherwise a reply
    // would be deleted twice.
    QNetworkAccessManager m_manager;
};

} // namespace orvanta::test
