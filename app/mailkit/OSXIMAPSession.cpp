#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"
#include "mailkit/IMAPKitError.h"
#include "mailkit/KitValues.h"

#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/Session.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

constexpr std::uint32_t connectionLimit = 2;
constexpr qint64 implicitTLSPort = 993;

imapkit::CallbackExecutor mailSyncExecutor()
{
    return [](std::function<void()> callback) { Scheduler::serial(Queue::MailSync).schedule(std::move(callback)); };
}

// Certificate checks off is the account's choice; said once per server.
void noteInsecureServer(const QString &host)
{
    static std::mutex mutex;
    static QSet<QString> noted;
    std::lock_guard lock(mutex);
    if (noted.contains(host))
        return;
    noted.insert(host);
    qCWarning(systemLog).noquote() << "IMAP: certificates of" << host << "are not checked (the account allows it)";
}

// A failed fetch of flags or a message, for the remote log; no folder, uid
// or anything of the message.
void logFailure(const QString &message, const std::string &host, const imapkit::Error &error)
{
    Logger::instance().log(LogLevel::Error, message,
        QJsonObject { { "type", "imap" }, { "host", QString::fromStdString(host) }, { "code", error.numericCode() },
            { "error", QString::fromStdString(error.description) } },
        false);
}

std::optional<imapkit::Encoding> encodingNamed(const QString &name)
{
    const QString lowered = name.toLower();
    if (lowered.isEmpty() || lowered == u"7bit")
        return imapkit::Encoding::SevenBit;
    if (lowered == u"8bit")
        return imapkit::Encoding::EightBit;
    if (lowered == u"binary")
        return imapkit::Encoding::Binary;
    if (lowered == u"base64")
        return imapkit::Encoding::Base64;
    if (lowered == u"quoted-printable")
        return imapkit::Encoding::QuotedPrintable;
    return std::nullopt;
}

Observable<APIDownload> download(const std::shared_ptr<imapkit::Session> &session, const QString &folder, quint32 uid,
    const QString &partID, const QString &encodingName)
{
    const std::optional<imapkit::Encoding> encoding = encodingNamed(encodingName);
    if (!session || !encoding)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    return Observable<APIDownload>::create([session, folder = folder.toStdString(), uid, partID = partID.toStdString(),
                                               encoding = *encoding](const Observer<APIDownload> &observer) {
        const auto operation = session->fetchMessageAttachmentOperation(folder, uid, partID, encoding);
        operation->setProgress([observer](std::uint32_t current, std::uint32_t maximum) {
            observer.onNext(OSXIMAPSession::progressEvent(current, maximum));
        });
        operation->start([observer](const imapkit::Result<std::optional<std::string>> &result) {
            if (!result.ok()) {
                observer.onError(IMAPKitError { result.error() });
                return;
            }
            if (const std::optional<std::string> &data = result.value())
                observer.onNext(APIDownload::result(QByteArray::fromStdString(*data)));
            observer.onCompleted();
        });
        return Disposable::create([operation] { operation->cancel(); });
    });
}

// The operation of one rendering of a fetched message's body, not started.
std::shared_ptr<imapkit::BodyRenderingOperation> renderingOperation(
    const std::shared_ptr<imapkit::Session> &kit, const imapkit::Message &message, const std::string &folder, bool html)
{
    return html ? kit->htmlBodyRenderingOperation(message, folder)
                : kit->plainTextBodyRenderingOperation(message, folder);
}

// Starts a rendering; its result reaches onResult.
void startRendering(const std::shared_ptr<imapkit::BodyRenderingOperation> &operation,
    std::function<void(const imapkit::Result<std::string> &)> onResult)
{
    operation->start(std::move(onResult));
}

std::optional<QString> renderedText(const imapkit::Result<std::string> &result)
{
    return result.ok() ? std::optional<QString>(QString::fromStdString(result.value())) : std::optional<QString>();
}

// Whether a failed message fetch leaves the message absent rather than fail
// its stream. Only a folder the server does not have, or a message the kit
// cannot read (a retry reads the same bytes), say the message is not to be
// had there; a cancel has nobody to tell. Anything else (a lost connection, a
// time-out, a refusal) says nothing of the message, and an absent answer
// would have its thread deleted.
bool fetchFailureIsAbsent(const imapkit::Error &error)
{
    return error.code == imapkit::ErrorCode::Cancelled || error.code == imapkit::ErrorCode::FolderNotFound
        || error.category() == imapkit::ErrorCategory::Parse;
}

// Whether a failed rendering fails the message's stream: only when the
// conversation itself failed. The server's refusal of a body, or a part it
// did not send, stays an absent message, as the kit cannot tell them from a
// message gone since its structure came.
bool renderingFailureFails(const imapkit::Error &error)
{
    switch (error.category()) {
    case imapkit::ErrorCategory::Connection:
    case imapkit::ErrorCategory::TLS:
    case imapkit::ErrorCategory::Authentication:
        return true;
    case imapkit::ErrorCategory::Parse:
    case imapkit::ErrorCategory::Server:
    case imapkit::ErrorCategory::Cancelled:
        break;
    }
    return false;
}

// One rendering of a fetched message's body on the given kit session;
// absent when it fails.
Observable<std::optional<QString>> rendering(
    const std::shared_ptr<imapkit::Session> &kit, const imapkit::Message &message, const QString &folder, bool html)
{
    if (!kit)
        return SingleEmitObservable(std::optional<QString>());
    return Observable<std::optional<QString>>::create(
        [kit, message, folder = folder.toStdString(), html](const Observer<std::optional<QString>> &observer) {
            const auto operation = renderingOperation(kit, message, folder, html);
            startRendering(operation, [observer](const imapkit::Result<std::string> &result) {
                observer.onNext(renderedText(result));
                observer.onCompleted();
            });
            return Disposable::create([operation] { operation->cancel(); });
        });
}

} // namespace

APIDownload OSXIMAPSession::progressEvent(std::uint32_t current, std::uint32_t maximum)
{
    const double fraction = maximum == 0 ? 0.0 : std::min(1.0, double(current) / double(maximum));
    return APIDownload::progress(fraction, double(current));
}

std::shared_ptr<OSXIMAPSession> OSXIMAPSession::create(Options options)
{
    return std::shared_ptr<OSXIMAPSession>(new OSXIMAPSession(std::move(options)));
}

OSXIMAPSession::OSXIMAPSession(Options options)
    : m_options(std::move(options))
{
}

bool OSXIMAPSession::configure(const IMAP &imap)
{
    if (imap.port < 1 || imap.port > 65535) {
        setSession(nullptr);
        return false;
    }
    imapkit::SessionConfiguration configuration;
    configuration.hostname = imap.host.toStdString();
    configuration.port = std::uint32_t(imap.port);
    configuration.username = imap.username.toStdString();
    configuration.password = imap.password.toStdString();
    // Without ssl the connection is upgraded with STARTTLS, never left in
    // clear text; port 993 speaks TLS from the first byte whatever the flag.
    configuration.connectionType
        = imap.ssl || imap.port == implicitTLSPort ? imapkit::ConnectionType::TLS : imapkit::ConnectionType::StartTLS;
    configuration.maximumConnections = connectionLimit;
    configuration.callbackExecutor = mailSyncExecutor();
    configuration.allowsInvalidCertificate = imap.insecureSsl;
    configuration.additionalTrustedCertificates = m_options.additionalTrustedCertificates;
    if (imap.insecureSsl)
        noteInsecureServer(imap.host);
    setSession(std::make_shared<imapkit::Session>(std::move(configuration)));
    return true;
}

QString OSXIMAPSession::username() const
{
    std::lock_guard lock(m_mutex);
    return m_username;
}

void OSXIMAPSession::setUsername(const QString &username)
{
    std::lock_guard lock(m_mutex);
    m_username = username;
}

QString OSXIMAPSession::password() const
{
    std::lock_guard lock(m_mutex);
    return m_password;
}

void OSXIMAPSession::setPassword(const QString &password)
{
    std::lock_guard lock(m_mutex);
    m_password = password;
}

std::optional<QString> OSXIMAPSession::hostname() const
{
    std::lock_guard lock(m_mutex);
    return m_hostname;
}

void OSXIMAPSession::setHostname(const std::optional<QString> &hostname)
{
    std::lock_guard lock(m_mutex);
    m_hostname = hostname;
}

quint32 OSXIMAPSession::port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

void OSXIMAPSession::setPort(quint32 port)
{
    std::lock_guard lock(m_mutex);
    m_port = port;
}

IMAPConnectionType OSXIMAPSession::connectionType() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionType;
}

void OSXIMAPSession::setConnectionType(IMAPConnectionType connectionType)
{
    std::lock_guard lock(m_mutex);
    m_connectionType = connectionType;
}

quint32 OSXIMAPSession::maximumConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_maximumConnections;
}

void OSXIMAPSession::setMaximumConnections(quint32 maximumConnections)
{
    std::lock_guard lock(m_mutex);
    m_maximumConnections = maximumConnections;
}

std::shared_ptr<imapkit::Session> OSXIMAPSession::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

void OSXIMAPSession::setSession(std::shared_ptr<imapkit::Session> session)
{
    std::shared_ptr<imapkit::Session> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_session, std::move(session));
    }
    // Operations still running hold the kit session they started on; it goes
    // when the last of them ends, outside the lock.
}

Observable<OSXIMAPSession::FlagsResult> OSXIMAPSession::fetchFlags(
    const QString &folder, quint32 uid, const ThreadMessage &message)
{
    const std::shared_ptr<imapkit::Session> kit = session();
    if (!kit)
        return ImmediateErrorObservable<FlagsResult>(APIError::clientError());
    return Observable<FlagsResult>::create([kit, folder, uid, message](const Observer<FlagsResult> &observer) {
        const auto operation = kit->fetchMessagesOperation(
            folder.toStdString(), imapkit::MessagesRequestKind::Flags, imapkit::IndexSet(uid));
        operation->start([observer, kit, folder, uid, message](
                             const imapkit::Result<std::vector<imapkit::Message>> &result) {
            if (!result.ok()) {
                const imapkit::Error &error = result.error();
                // A cancel comes from the subscriber going away: nothing failed.
                if (error.code != imapkit::ErrorCode::Cancelled)
                    logFailure(QStringLiteral("Sesssion message failed when fetching flags for folder, uid, message"),
                        kit->configuration().hostname, error);
                // Only a folder the server says it lacks holds nothing there;
                // any other failure tells nothing of the message, and an
                // absent answer would have its thread deleted.
                if (error.code == imapkit::ErrorCode::Cancelled || error.code == imapkit::ErrorCode::FolderNotFound) {
                    observer.onNext(FlagsResult());
                    observer.onCompleted();
                } else {
                    observer.onError(IMAPKitError { error });
                }
                return;
            }
            ThreadMessage copy = message;
            if (!result.value().empty()) {
                const imapkit::MessageFlag flags = result.value().front().flags;
                copy.read = imapkit::hasFlag(flags, imapkit::MessageFlag::Seen);
                copy.starred = imapkit::hasFlag(flags, imapkit::MessageFlag::Flagged);
            }
            observer.onNext(IMAPLocationRequest { folder, uid, copy });
            observer.onCompleted();
        });
        return Disposable::create([operation] { operation->cancel(); });
    });
}

Observable<OSXIMAPSession::MessageResult> OSXIMAPSession::fetchMessage(
    const QString &folder, quint32 uid, const ThreadMessage &message)
{
    const std::shared_ptr<imapkit::Session> kit = session();
    if (!kit)
        return ImmediateErrorObservable<MessageResult>(APIError::clientError());
    return Observable<MessageResult>::create([kit, folder, uid, message](const Observer<MessageResult> &observer) {
        const CompositeDisposable renderings;
        const auto operation = kit->fetchMessagesOperation(folder.toStdString(),
            imapkit::MessagesRequestKind::Structure | imapkit::MessagesRequestKind::FullHeaders,
            imapkit::IndexSet(uid));
        operation->start(
            [observer, kit, folder, message, renderings](const imapkit::Result<std::vector<imapkit::Message>> &result) {
                const auto absent = [&] {
                    observer.onNext(MessageResult());
                    observer.onCompleted();
                };
                const auto logged = [kit](const imapkit::Error &error) {
                    logFailure(QStringLiteral("Session message fetch for folder, uid, message, failed"),
                        kit->configuration().hostname, error);
                };
                if (!result.ok()) {
                    const imapkit::Error &error = result.error();
                    if (error.code != imapkit::ErrorCode::Cancelled)
                        logged(error);
                    if (fetchFailureIsAbsent(error))
                        absent();
                    else
                        observer.onError(IMAPKitError { error });
                    return;
                }
                // The fetch went through and the server sent nothing for the uid.
                if (result.value().empty())
                    return absent();
                const imapkit::Message fetched = result.value().front();
                std::vector<imapkit::Part> parts = fetched.attachments();
                for (imapkit::Part &part : fetched.htmlInlineAttachments())
                    parts.push_back(std::move(part));

                // Both renderings at once, paired when both have answered, or
                // ended by the first whose conversation failed. They run on the
                // kit session of this fetch, even if the account's changed
                // meanwhile.
                struct Pair {
                    std::mutex mutex;
                    std::optional<std::optional<QString>> plain;
                    std::optional<std::optional<QString>> html;
                    bool delivered = false;
                };
                const auto pair = std::make_shared<Pair>();
                const auto deliver = [observer, pair, header = fetched.header, message, parts] {
                    std::optional<QString> plain, html;
                    {
                        std::lock_guard lock(pair->mutex);
                        if (pair->delivered || !pair->plain || !pair->html)
                            return;
                        pair->delivered = true;
                        plain = *pair->plain;
                        html = *pair->html;
                    }
                    if (plain && html)
                        observer.onNext(std::make_shared<IMAPMessage>(
                            mailkit::messageValue(*html, *plain, header, message, parts)));
                    else
                        observer.onNext(MessageResult());
                    observer.onCompleted();
                };
                const auto answered = [observer, pair, deliver, logged](const imapkit::Result<std::string> &result,
                                          std::optional<std::optional<QString>> Pair::*slot) {
                    if (!result.ok() && renderingFailureFails(result.error())) {
                        {
                            std::lock_guard lock(pair->mutex);
                            if (std::exchange(pair->delivered, true))
                                return;
                        }
                        logged(result.error());
                        observer.onError(IMAPKitError { result.error() });
                        return;
                    }
                    {
                        std::lock_guard lock(pair->mutex);
                        (*pair).*slot = renderedText(result);
                    }
                    deliver();
                };
                // Both are filed for cancelling before either starts, the queued one
                // cancelled first: the plain text takes the one connection first
                // and the HTML waits behind it. Cancelling the running one first
                // would let the worker take the waiting one, on a new connection,
                // before its cancel; one not started yet is cancelled before it
                // can reach the server.
                const auto plainRendering = renderingOperation(kit, fetched, folder.toStdString(), false);
                const auto htmlRendering = renderingOperation(kit, fetched, folder.toStdString(), true);
                renderings.add(Disposable::create([plainRendering, htmlRendering] {
                    htmlRendering->cancel();
                    plainRendering->cancel();
                }));
                startRendering(plainRendering,
                    [answered](const imapkit::Result<std::string> &result) { answered(result, &Pair::plain); });
                startRendering(htmlRendering,
                    [answered](const imapkit::Result<std::string> &result) { answered(result, &Pair::html); });
            });
        return Disposable::create([renderings, operation] {
            renderings.dispose();
            operation->cancel();
        });
    });
}

Observable<std::optional<QString>> OSXIMAPSession::plainTextBody(const imapkit::Message &message, const QString &folder)
{
    return rendering(session(), message, folder, false);
}

Observable<std::optional<QString>> OSXIMAPSession::htmlBody(const imapkit::Message &message, const QString &folder)
{
    return rendering(session(), message, folder, true);
}

Observable<APIDownload> OSXIMAPSession::fetchAttachment(
    const QString &folder, quint32 uid, const ThreadMessage &, const ThreadMessageAttachment &attachment)
{
    return download(session(), folder, uid, attachment.id, attachment.encoding);
}

Observable<APIDownload> OSXIMAPSession::fetchPart(
    const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment)
{
    return download(session(), folder, uid, attachment.id, encoding);
}

} // namespace orvanta
