#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Network/HttpTask.h"

#include <chrono>
#include <memory>

namespace orvanta {

// The library's client of the service's REST interface and of the Gmail,
// Google Calendar and Outlook web interfaces (see APIProtocol for the
// contract of every request).
//
// Service requests carry "Authorization: ZQ <token>" while a session token is
// stored (read anew at every subscription, on the subscribing thread), and no
// such header otherwise; the form post never does. GET parameters go into the
// query, those of other methods into a JSON body. Provider requests carry
// "Content-Type: application/json" and "Authorization: Bearer <token>"
// (Outlook also "X-AnchorMailbox" when an address is given) and never the
// session token.
//
// Each request fails with TimedOut (then offline) once it has been idle for
// the client's time-out, 35 seconds unless made with another; Outlook
// requests use the HTTP client's shared settings instead (60 seconds). A
// request also fails with TimedOut once it has taken 120 seconds in all,
// however steadily its answer trickles in; uploads and downloads have no such
// deadline and fail instead once slower than 1 KB a minute. An answer over
// 64 MB fails with ResponseTooLarge, announced or as it arrives. Redirects
// are followed within the request's origin only (see HttpTask).
// Status 200-299 succeeds; every other outcome goes through handleError().
//
// The client is shared: make it with create(). A stream keeps its client
// alive until it ends. It holds no state but its time-out, so one client
// serves any number of concurrent requests from any thread.
class API : public APIProtocol, public std::enable_shared_from_this<API> {
public:
    static constexpr Duration defaultRequestTimeout = std::chrono::seconds(35);
    static constexpr Duration sharedSessionTimeout = std::chrono::seconds(60);

    static std::shared_ptr<API> create(Duration requestTimeout = defaultRequestTimeout);

    Duration requestTimeout() const { return m_requestTimeout; }

    // A service request (every form here but the providers' and the
    // uploads') needs a path: one with an empty path is logged and fails with
    // edgeCase on its queue, and nothing is sent.
    //
    // Base (as configured now, the service and apps ones chosen by
    // IsStagingMode) followed by path, unchanged: nothing is escaped or
    // checked, and a query in the path is kept.
    static QString url(const QString &path);
    static QString appsUrl(const QString &path);
    static QString gmailUrl(const QString &path);
    static QString office365Url(const QString &path);
    static QString googleCalendarUrl(const QString &path);
    static QString loginUrl() { return url(QStringLiteral("v1/auth/login")); }
    static QString addAccountUrl() { return url(QStringLiteral("v1/me/accounts/login")); }
    static QString loginOAuthCallbackUrl() { return url(QStringLiteral("v1/me/accounts/oauth2callback")); }
    static QString salesforceOauthCallbackUrl() { return url(QStringLiteral("v1/salesforce/oauth2callback")); }

    // An identifier made safe to put into a path as one segment: every
    // character but the unreserved ones percent-encoded ("a/b" -> "a%2Fb").
    static QString pathSegment(const QString &identifier);

    Observable<Empty> requestEmpty(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters = std::nullopt,
        const Scheduler &queue = Scheduler::main()) const override;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue = Scheduler::main()) const override;
    Observable<std::optional<QByteArray>> requestData(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue = Scheduler::main()) const override;
    // Paced as a download: no deadline, a minimum rate instead.
    Observable<Empty> requestFile(
        const QString &url, const QString &destination, const Scheduler &queue = Scheduler::main()) const override;
    Observable<std::optional<QJsonValue>> requestPostForm(const QString &url,
        const std::optional<StringDictionary> &parameters, const Scheduler &queue = Scheduler::main()) const override;

    // 401 from the service while a token is stored (but not the answer to
    // the sign-out itself) starts a sign-out; 403 naming a mailbox (an
    // "account" text) hands its id to the re-authorisation, which decides
    // from the signed-in user's mailboxes whether to ask again. Both through
    // SessionHooks, neither waited for. Logs the error block (warning,
    // system log).
    void handleError(const Error &failure, const std::optional<SentRequest> &request,
        const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
        const std::function<void(const APIError &)> &callback) const override;

    Observable<std::optional<QJsonValue>> googleCalendarRequest(HTTPMethod method, const QString &url,
        const QString &token, const std::optional<QJsonObject> &parameters) const override;
    Observable<std::optional<QJsonValue>> office365Request(HTTPMethod method, const QString &url, const QString &token,
        const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const override;
    Observable<std::optional<QJsonValue>> gmailRequest(HTTPMethod method, const QString &url, const QString &token,
        const std::optional<StringDictionary> &parameters) const override;

    // Stores the contents in the service's cloud storage: asks "v1/uploads/url"
    // for a storage address, PUTs the bytes there (with only their
    // Content-Type and Content-Length: no session header leaves for the
    // storage), then yields the service's name of the stored file. The
    // Content-Type is told by the content; for a file, its name decides only
    // where the content cannot. A file that cannot be read fails the stream
    // at subscription and sends nothing. Progress and the result arrive on
    // the main thread; the storage address is handled on queue.
    Observable<APIUpload> upload(const QUrl &fileURL, const Scheduler &queue = Scheduler::main()) const override;
    Observable<APIUpload> upload(const QByteArray &contents, const Scheduler &queue = Scheduler::main()) const override;

    // Fetches an attachment's contents from the Gmail (key "data") or Outlook
    // (key "ContentBytes") web interface and decodes them from base64
    // (URL-safe letters read too). Any other account type fails at once with
    // edgeCase and sends nothing. Progress counts the answer as it arrives;
    // everything is delivered on the MailSync queue. Contents missing or not
    // decodable fail with serverError.
    Observable<APIDownload> download(HTTPMethod method, AccountType provider, const QString &url, const QString &token,
        const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const override;

protected:
    // The upload of contents as type, behind both public uploads.
    virtual Observable<APIUpload> uploadContents(
        const QByteArray &contents, const QString &type, const Scheduler &queue) const;

    explicit API(Duration requestTimeout = defaultRequestTimeout);

private:
    // A request as built at subscription, before its address is checked.
    struct Outgoing {
        HTTPMethod method = HTTPMethod::get;
        QString urlText;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
        Duration timeout;
        bool reportsReply = true; // hand the reply's JSON object to handleError
        // The bare service base is no endpoint: such a request is logged and
        // fails with edgeCase, unsent.
        bool refused = false;
    };

    // The answers of 200-299 as they came; any other outcome through
    // handleError() into a failure with its APIError. build runs at every
    // subscription, on the subscribing thread.
    // With an answer file, the request is a download into it (see
    // HttpTaskRequest::answerFile).
    Observable<HttpTaskResult> perform(
        std::function<Outgoing()> build, const Scheduler &queue, const QString &answerFile = {}) const;
    Observable<std::optional<QJsonValue>> performJson(std::function<Outgoing()> build, const Scheduler &queue) const;

    Observable<APIUpload> putContents(
        const QString &storage, const QString &cloudFile, const QByteArray &contents, const QString &type) const;

    // A service request with its session header and JSON-encoded
    // parameters: the one place the session token goes into a request.
    static Outgoing serviceRequest(
        HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, Duration timeout);

    const Duration m_requestTimeout;
};

} // namespace orvanta
