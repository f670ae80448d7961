#pragma once

#include "Base/Network/APIDownload.h"
#include "IMAP/IMAPConnectionType.h"
#include "IMAP/IMAPMessage.h"
#include "Mail/Providers/IMAPLocationRequest.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Records/ThreadMessageAttachment.h"
#include "Observables/Observable.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// The IMAP connection of one account, implemented by the application over its
// IMAP kit and handed out by its IMAPSessionManager; the library never speaks
// IMAP itself. Held by std::shared_ptr: the pool, the account's provider and
// running operations share it.
//
// Every folder is already in IMAP's modified UTF-7 and every uid is the
// message's UID in that folder. Each call returns a stream that starts its
// own operation when subscribed; disposing of the subscription cancels it.
// Events may arrive on any thread, and the streams may be subscribed from any.
class IMAPSession {
public:
    virtual ~IMAPSession() = default;

    // The server settings as stored values; the library neither reads nor
    // writes them (the application sets its sessions up from the account).
    virtual QString username() const = 0;
    virtual void setUsername(const QString &username) = 0;
    virtual QString password() const = 0;
    virtual void setPassword(const QString &password) = 0;
    virtual std::optional<QString> hostname() const = 0;
    virtual void setHostname(const std::optional<QString> &hostname) = 0;
    virtual quint32 port() const = 0;
    virtual void setPort(quint32 port) = 0;
    virtual IMAPConnectionType connectionType() const = 0;
    virtual void setConnectionType(IMAPConnectionType connectionType) = 0;
    virtual quint32 maximumConnections() const = 0;
    virtual void setMaximumConnections(quint32 maximumConnections) = 0;

    // One value, then completion: the same place with a copy of message whose
    // read and starred are the server's \Seen and \Flagged (unchanged when
    // the server holds no message at that uid); absent when the server has
    // no such folder. A fetch that failed (no answer, or a refusal) fails the
    // stream: it says nothing of whether the message is there.
    virtual Observable<std::optional<IMAPLocationRequest>> fetchFlags(
        const QString &folder, quint32 uid, const ThreadMessage &message)
        = 0;
    // One value, then completion: the whole message with its rendered body;
    // null when the server has none to read there. A fetch that failed (no
    // answer, or a refusal) fails the stream, as for the flags.
    virtual Observable<std::shared_ptr<IMAPMessage>> fetchMessage(
        const QString &folder, quint32 uid, const ThreadMessage &message)
        = 0;
    // The bytes of one attachment the summary lists (its id is the part id,
    // its encoding the part's): progress events, then one result, then
    // completion; a failed download fails the stream.
    virtual Observable<APIDownload> fetchAttachment(
        const QString &folder, quint32 uid, const ThreadMessage &message, const ThreadMessageAttachment &attachment)
        = 0;
    // The same for a stored attachment record, whose id is the part id;
    // encoding is one of "7bit", "8bit", "binary", "quoted-printable" and
    // "base64".
    virtual Observable<APIDownload> fetchPart(
        const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment)
        = 0;
    // Nothing; the library never calls it.
    virtual void noOperation() = 0;
};

} // namespace orvanta
