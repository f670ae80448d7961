#pragma once

#include "Base/Network/APIDownload.h"
#include "IMAP/IMAP.h"
#include "IMAP/IMAPConnectionType.h"
#include "IMAP/IMAPMessage.h"
#include "Mail/Providers/IMAPSession.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Records/ThreadMessageAttachment.h"
#include "Observables/Observable.h"

#include "imapkit/Message.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace imapkit {
class Session;
}

namespace orvanta {

// The IMAP session of one account: reads flags, whole messages and attachment
// bytes of its mailbox through a kit session, as single-value streams that
// start their own kit operation at each subscription and cancel it on
// disposal. Every completion and progress event arrives on the MailSync queue.
//
// The kit session is replaced when the account's settings change and dropped
// when the account goes (the pool does both); a stream keeps the kit session
// it was made on. Without one, flags, messages and downloads fail with
// APIError::clientError.
//
// Thread safety: every member may be called from any thread.
class OSXIMAPSession final : public IMAPSession, public std::enable_shared_from_this<OSXIMAPSession> {
public:
    using FlagsResult = std::optional<IMAPLocationRequest>;
    // Absent (null) when there is no message to read or render; else the
    // value made from the kit's header, parts and renderings.
    using MessageResult = std::shared_ptr<IMAPMessage>;

    // What the kit session is set up with besides the account's settings.
    struct Options {
        // PEM certificates trusted besides the system's (tests pass their CA).
        std::string additionalTrustedCertificates;
    };

    static std::shared_ptr<OSXIMAPSession> create(Options options = {});

    // Sets up a new kit session from the account's settings: two connections,
    // callbacks on the MailSync queue, certificates checked unless insecureSsl
    // (which is logged once per host).
    // TLS from the first byte when ssl is set or the port is 993, else a
    // STARTTLS upgrade that must succeed. False, leaving the session without
    // a kit session, for a port outside 1-65535.
    bool configure(const IMAP &imap);

    // The kit session in use; null before configure() or once dropped.
    std::shared_ptr<imapkit::Session> session() const;
    void setSession(std::shared_ptr<imapkit::Session> session);

    // Stored values only: configure() leaves them as they are and the kit
    // session never reads them.
    QString username() const override;
    void setUsername(const QString &username) override;
    QString password() const override;
    void setPassword(const QString &password) override;
    std::optional<QString> hostname() const override;
    void setHostname(const std::optional<QString> &hostname) override;
    quint32 port() const override;
    void setPort(quint32 port) override;
    IMAPConnectionType connectionType() const override;
    void setConnectionType(IMAPConnectionType connectionType) override;
    quint32 maximumConnections() const override;
    void setMaximumConnections(quint32 maximumConnections) override;

    // The message's read and starred state on the server: the same folder and
    // uid with a copy of message whose read and starred follow \Seen and
    // \Flagged (unchanged when the server has no such uid); absent when the
    // server has no such folder. Any other failure of the fetch (a lost
    // connection, a time-out, a refusal) fails the stream with the kit's
    // error (an imapkit::Error cause); each failure but a cancel has a remote
    // log record.
    Observable<FlagsResult> fetchFlags(const QString &folder, quint32 uid, const ThreadMessage &message) override;
    // The whole message: its structure and headers, then both renderings of
    // its body at once, on the kit session of this fetch; disposing cancels
    // the renderings before the fetch. Absent when the server has no such
    // uid or folder, when the kit cannot read the message, or when the server
    // refuses a rendering or leaves out a part of it. Any other failure of
    // the fetch (a lost connection, a time-out, a refusal), or a rendering
    // whose connection fails, fails the stream with the kit's error (an
    // imapkit::Error cause); each failure but a cancel of the fetch, and each
    // rendering that fails the stream, has a remote log record.
    Observable<MessageResult> fetchMessage(const QString &folder, quint32 uid, const ThreadMessage &message) override;
    // One part's bytes, decoded: progress events, then the result. Fails with
    // the kit's error (an imapkit::Error cause), or at once with
    // APIError::clientError for an encoding name that is none of "7bit",
    // "8bit", "binary", "base64", "quoted-printable" (any case) nor empty.
    Observable<APIDownload> fetchAttachment(const QString &folder, quint32 uid, const ThreadMessage &message,
        const ThreadMessageAttachment &attachment) override;
    // The part whose id is the attachment's id.
    Observable<APIDownload> fetchPart(
        const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment) override;
    // The kit's renderings of a fetched message's body; absent when it fails.
    Observable<std::optional<QString>> plainTextBody(const imapkit::Message &message, const QString &folder);
    Observable<std::optional<QString>> htmlBody(const imapkit::Message &message, const QString &folder);
    void noOperation() override { }

    // A download's progress from the kit's count of bytes received and
    // expected: the fraction stays within 0-1, and is 0 while nothing is
    // expected.
    static APIDownload progressEvent(std::uint32_t current, std::uint32_t maximum);

private:
    explicit OSXIMAPSession(Options options);

    const Options m_options;
    mutable std::mutex m_mutex;
    std::shared_ptr<imapkit::Session> m_session;
    QString m_username;
    QString m_password;
    std::optional<QString> m_hostname = QString();
    quint32 m_port = 0;
    IMAPConnectionType m_connectionType = IMAPConnectionType::tls;
    quint32 m_maximumConnections = 0;
};

} // namespace orvanta
