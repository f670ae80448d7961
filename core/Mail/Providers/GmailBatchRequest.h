#pragma once

#include "Base/Network/MultipartBatchResponse.h"
#include "Observables/Observable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvanta {

// The one request that asks Gmail for many messages and threads at once: a
// multipart/mixed POST to "batch" beside the Gmail base (the Google APIs
// host's "/batch"), each part an embedded GET of one message, then of one
// thread, in full.
//
// send() builds and sends the request at each subscription, on
// Queue::MailSync, and yields the parsed answer there once, then completes;
// disposing cancels the request. It fails with HTTPStatusError for a status
// outside 200-299 (the body is not read), with the NetworkError of a failed
// transfer, or with the parser's APIError::edgeCase ("gmailbatch: ...") for
// an answer that cannot be taken apart. The token goes only into the
// "Authorization" header, never into an error or a log line.
class GmailBatchRequest {
public:
    static constexpr const char *boundary = "orvanta70234xdf798098324";

    // Message parts, then thread parts, then the closing delimiter without a
    // line feed; every line ends in a bare LF; ids go in as one percent-encoded
    // path segment each.
    static QByteArray body(const QStringList &threadIds, const QStringList &messageIds);
    // "batch" beside the Gmail base: the base's parent folder.
    static QUrl url();

    static Observable<MultipartBatchResponse> send(
        const QStringList &threadIds, const QStringList &messageIds, const QString &token);
};

} // namespace orvanta
