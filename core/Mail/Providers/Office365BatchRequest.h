#pragma once

#include "Base/Network/MultipartBatchResponse.h"
#include "Observables/Observable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvanta {

// The one request that asks Outlook for the messages of many conversations
// at once: an OData "$batch" POST to "beta/$batch" under the Outlook base,
// each part an embedded GET of one conversation's messages (at most top of
// them, with their attachments' metadata but not their bytes).
//
// send() builds and sends the request at each subscription, on
// Queue::MailSync, and yields the parsed answer there once, then completes;
// disposing cancels the request. It fails with HTTPStatusError for a status
// outside 200-299 (the body is not read), with the NetworkError of a failed
// transfer, or with the parser's APIError::edgeCase ("microsoftbatch: ...")
// for an answer that cannot be taken apart. The token goes only into the
// "Authorization" header, never into an error or a log line.
class Office365BatchRequest {
public:
    static constexpr const char *boundary = "batch_orvanta70234xdf798098324";

    // One six-line part per conversation, in order, then the closing
    // delimiter without a line feed; every line ends in a bare LF. Each id
    // stands in the filter's quoted literal with its quotes doubled, encoded
    // so that only letters, digits and "-._~" stay as they are: whatever it
    // holds, the server reads it back as the one value.
    static QByteArray body(const QStringList &conversationIds, int top);
    // The filter value of one conversation before encoding:
    // "ConversationId eq '<id, quotes doubled>'".
    static QString conversationFilter(const QString &conversationId);
    // "beta/$batch" under the Outlook base.
    static QUrl url();

    // anchorMailbox, the account's address, goes out as "X-AnchorMailbox";
    // none, or one holding a line break, is left out.
    static Observable<MultipartBatchResponse> send(
        const QStringList &conversationIds, int top, const QString &token, const std::optional<QString> &anchorMailbox);
};

} // namespace orvanta
