/*
 * Sends HTTP requests to the service and to the mail and calendar providers, and turns each
 * outcome into an observable. The plain request methods hand perform() a builder that runs on
 * subscription, so a repeated subscription builds a fresh request. Uploads take two steps, asking
 * the service for a storage address and then putting the bytes there, while downloads unpack
 * base64 from a JSON reply. Failed transfers meet in handleError(), which may ask for a mailbox to
 * be authenticated again or sign the user out before it logs and passes the error on. The client
 * must be owned by a shared_ptr, because running requests hold a reference to it.
 */
#include "Base/Network/API.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIErrorReport.h"
#include "Base/Network/BearerAuthorization.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Observables/ImmediateErrorObservable.h"
#include "SupportingFiles/DataHelpers.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "SupportingFiles/SystemLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

namespace orvanta {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Whether a segment of the path is "." or "..", plainly or percent-encoded
// (an identifier "..": the transport would resolve it and send the request
// to another resource).
bool hasDotSegment(QStringView path)
{
    // Without a '?' indexOf gives -1, and left(-1) is the whole view, so such a path is checked in
    // full. Dots in the query do not count.
    const QStringView beforeQuery = path.left(path.indexOf(QLatin1Char('?')));
    for (const QStringView segment : beforeQuery.split(QLatin1Char('/'))) {
        // Decoding comes before the comparison so that "%2E%2E" is caught like "..". Only a whole
        // segment matches: "a..b" passes.
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return true;
    }
    return false;
}

const QByteArray contentType = QByteArrayLiteral("Content-Type");
const QByteArray jsonType = QByteArrayLiteral("application/json");

bool hasHeader(const Headers &headers, const QByteArray &name)
{
    // Header names are case-insensitive in HTTP, so a "content-type" already present also prevents
    // a second one.
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// GET parameters into the query, those of any other method into a JSON body.
void encodeAsJson(HTTPMethod method, QString &urlText, Headers &headers, std::optional<QByteArray> &body,
    const std::optional<QJsonObject> &parameters)
{
    // Absent and empty parameters differ: none leaves the request without a body, while an empty
    // object sent with POST becomes the body "{}".
    if (!parameters)
        return;
    // Only GET is treated this way here; a DELETE with parameters gets a JSON body, whereas
    // encodeAsForm puts them into the query.
    if (method == HTTPMethod::get) {
        urlText = appendingQuery(urlText, formEncoded(*parameters));
        return;
    }
    body = QJsonDocument(*parameters).toJson(QJsonDocument::Compact);
    // Provider requests arrive with this header already set by providerHeaders(), so it is added
    // only where the builder left it out.
    if (!hasHeader(headers, contentType))
        headers.append({ contentType, jsonType });
}

// The URL form encoding: into the query for GET, HEAD and DELETE, into a form
// body otherwise.
void encodeAsForm(HTTPMethod method, QString &urlText, Headers &headers, std::optional<QByteArray> &body,
    const std::optional<StringDictionary> &parameters)
{
    if (!parameters)
        return;
    const QByteArray encoded = formEncoded(*parameters);
    if (method == HTTPMethod::get || method == HTTPMethod::head || method == HTTPMethod::delete_) {
        urlText = appendingQuery(urlText, encoded);
        return;
    }
    body = encoded;
    if (!hasHeader(headers, contentType))
        headers.append({ contentType, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8") });
}

QJsonObject jsonObject(const StringDictionary &dictionary)
{
    QJsonObject object;
    // Values stay JSON strings: "10" is stored as "10", not as the number 10.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

Headers providerHeaders(const QString &token)
{
    return { { contentType, jsonType }, bearerAuthorization(token) };
}

std::optional<QJsonValue> parsedBody(const HttpTaskResult &result)
{
    return convertDataToJSON(result.body);
}

std::optional<QJsonObject> replyObject(const HttpTaskResult &result)
{
    const std::optional<QJsonValue> body = parsedBody(result);
    // An array or a bare value counts as no reply, since the callers look fields up by name.
    if (body && body->isObject())
        return body->toObject();
    return std::nullopt;
}

Error transferFailure(const HttpTaskResult &result)
{
    // For results that did not succeed. When the transfer itself recorded no failure, the error
    // becomes BadServerResponse, so the caller has an Error in either case.
    return result.failure ? Error(*result.failure) : Error(NetworkError { NetworkError::Code::BadServerResponse });
}

std::optional<ReceivedResponse> receivedResponse(const HttpTaskResult &result)
{
    // No status means there is no response to describe; the report then gets nullopt instead of an
    // invented code.
    if (!result.status)
        return std::nullopt;
    return ReceivedResponse { *result.status, result.url };
}

double fractionOf(qint64 done, qint64 total)
{
    // 50 of 200 gives 0.25. A total of 0, or the -1 Qt uses for an unknown length, gives 0.0 and
    // avoids the division; a count past the total is held at 1.0.
    return total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 0.0;
}

void logUploadFailure(const QString &message, const QString &mimeType, qsizetype length, const QString &error)
{
    Logger::instance().log(LogLevel::Error, message,
        QJsonObject { { QStringLiteral("mimeType"), mimeType }, { QStringLiteral("length"), QString::number(length) },
            { QStringLiteral("error"), error } });
}

} // namespace

API::API(Duration requestTimeout)
    : m_requestTimeout(requestTimeout)
{
}

std::shared_ptr<API> API::create(Duration requestTimeout)
{
    // The shared_ptr must own the object before the first request: perform(), uploadContents() and
    // download() lock weak_from_this() and fail with a client error when there is no owner.
    return std::shared_ptr<API>(new API(requestTimeout));
}

QString API::url(const QString &path)
{
    // The mode is read at each call. Builders call this on subscription, so switching modes
    // affects requests subscribed afterwards, not those already running.
    return serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingService : ServiceBase::Service) + path;
}

QString API::appsUrl(const QString &path)
{
    return serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingAppsWeb : ServiceBase::AppsWeb) + path;
}

QString API::gmailUrl(const QString &path)
{
    return serviceBaseUrl(ServiceBase::Gmail) + path;
}

QString API::office365Url(const QString &path)
{
    return serviceBaseUrl(ServiceBase::Outlook) + path;
}

QString API::googleCalendarUrl(const QString &path)
{
    return serviceBaseUrl(ServiceBase::GoogleCalendar) + path;
}

QString API::pathSegment(const QString &identifier)
{
    // A '/' inside an identifier becomes "%2F" and stays within its segment. Dots are not encoded,
    // so an identifier ".." comes out unchanged and is left to hasDotSegment(). The encoded result
    // is pure ASCII, which makes fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

API::Outgoing API::serviceRequest(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, Duration timeout)
{
    // The closing true is reportsReply: if the request fails, a JSON object in the reply is handed
    // to handleError().
    Outgoing outgoing { method, url(path), {}, std::nullopt, timeout, true };
    // A builder can only return a request, so a bad path is marked here and perform() turns the
    // mark into an error. Returning at once also keeps the session token out of a request that
    // will not be sent.
    if (path.isEmpty() || hasDotSegment(path)) {
        outgoing.refused = true;
        return outgoing;
    }
    // Read while building, so a new subscription picks up the token current at that moment. With
    // no token the request still goes out, without the Authorization header.
    if (const std::optional<QString> token = SessionToken::read())
        outgoing.headers.append({ QByteArrayLiteral("Authorization"), "ZQ " + token->toUtf8() });
    encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
    return outgoing;
}

Observable<HttpTaskResult> API::perform(
    std::function<Outgoing()> build, const Scheduler &queue, const QString &answerFile) const
{
    // Locking the weak pointer yields null for an object without a shared owner, where
    // shared_from_this() would throw. The lambdas below capture self, which keeps the client alive
    // until the request is done.
    std::shared_ptr<const API> self = weak_from_this().lock();
    if (!self) {
        qCCritical(systemLog) << "A service client must be made with API::create(); the request was not sent";
        return ImmediateErrorObservable<HttpTaskResult>(APIError::clientError());
    }
    return Observable<HttpTaskResult>::create([self, build, queue, answerFile](const Observer<HttpTaskResult> &down) {
        // Runs once per subscription, so address, headers and body are made anew each time.
        const Outgoing outgoing = build();
        auto fail = [down](const APIError &error) { down.onError(Error(error)); };
        if (outgoing.refused) {
            // The mark covers two causes, a dot segment or an empty path; looking at the address
            // again tells which one to log and report.
            const bool dotted = hasDotSegment(outgoing.urlText);
            qCWarning(systemLog).noquote() << (dotted ? "A service request with a dot segment was not sent:"
                                                      : "A service request with no path was not sent:")
                                           << QString::fromLatin1(rawValue(outgoing.method)) << outgoing.urlText;
            const QString reason = dotted ? QStringLiteral("a service request path cannot hold \".\" or \"..\"")
                                          : QStringLiteral("a service request needs a path");
            // The error goes through the queue rather than being raised inside the subscribe call,
            // so the subscriber has its Disposable before it hears of the failure.
            queue.schedule([fail, reason] { fail(APIError::edgeCase(reason)); });
            return Disposable();
        }
        // Strict parsing rejects a malformed address instead of repairing it into one the caller
        // did not ask for.
        const QUrl url(outgoing.urlText, QUrl::StrictMode);
        if (!url.isValid()) {
            // Nothing was sent, so the report gets no request, response or reply, only the
            // failure.
            queue.schedule([self, fail] {
                self->handleError(
                    Error(NetworkError { NetworkError::Code::BadURL }), std::nullopt, std::nullopt, std::nullopt, fail);
            });
            return Disposable();
        }
        // A separate record for the error report, because request is moved into the task below.
        const SentRequest sent { outgoing.method, url };
        HttpTaskRequest request;
        request.method = outgoing.method;
        request.url = url;
        request.headers = outgoing.headers;
        request.body = outgoing.body;
        request.timeout = outgoing.timeout;
        // A named file makes this a transfer whose answer is directed there; an empty name, as the
        // JSON requests pass, leaves the answer in the result's body.
        if (!answerFile.isEmpty()) {
            request.answerFile = answerFile;
            request.asTransfer();
        }
        const bool reportsReply = outgoing.reportsReply;
        return HttpTask::run(std::move(request), queue)
            .subscribe(
                [self, down, fail, sent, reportsReply](const HttpTaskResult &result) {
                    // A request delivers exactly one value and then completes; failures take the
                    // path below and deliver none.
                    if (result.succeeded()) {
                        down.onNext(result);
                        down.onCompleted();
                        return;
                    }
                    const Error failure = result.failure
                        ? Error(*result.failure)
                        : Error(NetworkError { NetworkError::Code::BadServerResponse });
                    std::optional<ReceivedResponse> response;
                    if (result.status)
                        response = ReceivedResponse { *result.status, result.url };
                    std::optional<QJsonObject> reply;
                    // With reportsReply false the reply stays empty, so handleError() finds no
                    // account in it and does not ask for one to be authenticated again.
                    if (reportsReply) {
                        const std::optional<QJsonValue> body = parsedBody(result);
                        if (body && body->isObject())
                            reply = body->toObject();
                    }
                    self->handleError(failure, sent, response, reply, fail);
                },
                [down](const Error &error) { down.onError(error); });
    });
}

Observable<std::optional<QJsonValue>> API::performJson(std::function<Outgoing()> build, const Scheduler &queue) const
{
    // A successful answer without usable JSON still arrives as a value, namely nullopt; it is not
    // turned into an error.
    return perform(std::move(build), queue).map(parsedBody);
}

Observable<std::optional<QJsonValue>> API::request(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    // Copied to a local so that the builder, which may run much later, does not capture this.
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, parameters, timeout] { return serviceRequest(method, path, parameters, timeout); }, queue);
}

Observable<std::optional<QByteArray>> API::requestData(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    return perform(
        [method, path, parameters, timeout] { return serviceRequest(method, path, parameters, timeout); }, queue)
        .map([](const HttpTaskResult &result) {
            // An answer without content, such as a 204, is delivered as nullopt rather than as an
            // empty array.
            return result.body.isEmpty() ? std::nullopt : std::optional<QByteArray>(result.body);
        });
}

Observable<Empty> API::requestFile(const QString &path, const QString &destination, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    // The destination travels as perform()'s answerFile. Subscribers get a single Empty, which
    // says that the transfer succeeded.
    return perform(
        [path, timeout] { return serviceRequest(HTTPMethod::get, path, std::nullopt, timeout); }, queue, destination)
        .map([](const HttpTaskResult &) { return Empty {}; });
}

Observable<Empty> API::requestEmpty(
    HTTPMethod method, const QString &path, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    return request(method, path, parameters, queue).map([](const std::optional<QJsonValue> &) { return Empty {}; });
}

Observable<std::optional<QJsonValue>> API::requestPostForm(
    const QString &path, const std::optional<StringDictionary> &parameters, const Scheduler &queue) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [path, parameters, timeout] {
            // Built here rather than by serviceRequest(), so a form post carries no session token.
            Outgoing outgoing { HTTPMethod::post, url(path), {}, std::nullopt, timeout, true };
            // The same path rule as in serviceRequest(). The encoding below still runs on a
            // refused request, but perform() looks at the mark before it uses the result.
            outgoing.refused = path.isEmpty() || hasDotSegment(path);
            encodeAsForm(HTTPMethod::post, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        queue);
}

Observable<std::optional<QJsonValue>> API::gmailRequest(HTTPMethod method, const QString &path, const QString &token,
    const std::optional<StringDictionary> &parameters) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, token, parameters, timeout] {
            // The provider token is the one passed to this call; a repeated subscription reuses
            // it, unlike the session token, which is read again for each build.
            Outgoing outgoing { method, gmailUrl(path), providerHeaders(token), std::nullopt, timeout, true };
            encodeAsForm(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

Observable<std::optional<QJsonValue>> API::googleCalendarRequest(
    HTTPMethod method, const QString &path, const QString &token, const std::optional<QJsonObject> &parameters) const
{
    const Duration timeout = m_requestTimeout;
    return performJson(
        [method, path, token, parameters, timeout] {
            // The closing false is reportsReply: the body of a failed calendar request is not
            // passed on to the error report.
            Outgoing outgoing { method, googleCalendarUrl(path), providerHeaders(token), std::nullopt, timeout, false };
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, parameters);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

Observable<std::optional<QJsonValue>> API::office365Request(HTTPMethod method, const QString &path,
    const QString &token, const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const
{
    return performJson(
        [method, path, token, email, parameters] {
            // Uses sharedSessionTimeout, not the timeout the client was created with.
            Outgoing outgoing { method, office365Url(path), providerHeaders(token), std::nullopt, sharedSessionTimeout,
                true };
            // Exchange uses this header to route a request to the right mailbox; without an
            // address it is left out.
            if (email)
                outgoing.headers.append({ QByteArrayLiteral("X-AnchorMailbox"), email->toUtf8() });
            // Stays empty when there are no parameters, so that encodeAsJson() adds neither a
            // query nor a body.
            std::optional<QJsonObject> json;
            if (parameters)
                json = jsonObject(*parameters);
            encodeAsJson(method, outgoing.urlText, outgoing.headers, outgoing.body, json);
            return outgoing;
        },
        Scheduler::serial(Queue::MailSync));
}

Observable<APIUpload> API::upload(const QUrl &fileURL, const Scheduler &queue) const
{
    // The file is read when upload() is called, not on subscription: later changes to it do not
    // reach the upload, and its whole contents stay in memory until the observable is released.
    QFile file(fileURL.toLocalFile());
    if (!fileURL.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        // errorString() is used only when opening was tried; for an address that is not a local
        // file, open() is never called.
        const QString reason = fileURL.isLocalFile() ? file.errorString() : QStringLiteral("not a local file");
        return ImmediateErrorObservable<APIUpload>(Error(ErrorCategory::Permanent,
            QStringLiteral("Could not read %1: %2").arg(fileURL.toDisplayString(QUrl::PreferLocalFile), reason)));
    }
    const QByteArray contents = file.readAll();
    // The content decides; the file's name only where the content cannot.
    return uploadContents(contents, mimeType(contents, QFileInfo(file.fileName()).fileName()), queue);
}

Observable<APIUpload> API::upload(const QByteArray &contents, const Scheduler &queue) const
{
    return uploadContents(contents, mimeType(contents), queue);
}

Observable<APIUpload> API::uploadContents(const QByteArray &contents, const QString &type, const Scheduler &queue) const
{
    std::shared_ptr<const API> self = weak_from_this().lock();
    if (!self)
        return ImmediateErrorObservable<APIUpload>(APIError::clientError());
    const qsizetype length = contents.size();
    // First step: the service is told the content type and answers with a storage address and the
    // cloudFile name. The contents themselves are not part of this request.
    return request(
        HTTPMethod::post, QStringLiteral("v1/uploads/url"), QJsonObject { { QStringLiteral("type"), type } }, queue)
        .catch_([type, length](const Error &error) {
            // Placed ahead of flatMap, this sees only failures of the address request.
            // putContents() logs its own, so no failure is logged twice.
            logUploadFailure(QStringLiteral("Failed to retrive cloudFile url"), type, length, error.description());
            return ImmediateErrorObservable<std::optional<QJsonValue>>(error);
        })
        .flatMap([self, contents, type, length](const std::optional<QJsonValue> &answer) {
            // An answer that is missing or not an object becomes an empty object; both look-ups
            // then give undefined values, and the one check below covers every case.
            const QJsonObject object = answer && answer->isObject() ? answer->toObject() : QJsonObject();
            const QJsonValue storage = object.value(QLatin1String("url"));
            const QJsonValue cloudFile = object.value(QLatin1String("cloudFile"));
            if (!storage.isString() || !cloudFile.isString()) {
                logUploadFailure(QStringLiteral("Failed to upload attchment to s3. Missing s3Url or cloudfile"), type,
                    length, QStringLiteral("Missing response, s3url or filename"));
                return ImmediateErrorObservable<APIUpload>(APIError::serverError());
            }
            return self->putContents(storage.toString(), cloudFile.toString(), contents, type);
        });
}

Observable<APIUpload> API::putContents(
    const QString &storage, const QString &cloudFile, const QByteArray &contents, const QString &type) const
{
    // Throws unless a shared_ptr owns the client; uploadContents() calls this through self, which
    // guarantees one.
    std::shared_ptr<const API> self = shared_from_this();
    return Observable<APIUpload>::create([self, storage, cloudFile, contents, type](const Observer<APIUpload> &down) {
        // The queue given to upload() serves the address request; this step runs its task with the
        // main scheduler instead.
        const Scheduler queue = Scheduler::main();
        const qsizetype length = contents.size();
        auto fail = [down](const APIError &error) { down.onError(Error(error)); };
        const QUrl url(storage, QUrl::StrictMode);
        // Text such as "files/a" parses as a valid URL but has no scheme or host to send to, so
        // relative addresses are refused as well.
        if (!url.isValid() || url.isRelative()) {
            logUploadFailure(QStringLiteral("Failed to upload attchment to s3"), type, length,
                QStringLiteral("The storage address is not a URL"));
            queue.schedule([self, fail] {
                self->handleError(
                    Error(NetworkError { NetworkError::Code::BadURL }), std::nullopt, std::nullopt, std::nullopt, fail);
            });
            return Disposable();
        }
        // The storage is not the service: none of our headers goes there.
        HttpTaskRequest request;
        request.method = HTTPMethod::put;
        request.url = url;
        request.headers
            = { { contentType, type.toUtf8() }, { QByteArrayLiteral("Content-Length"), QByteArray::number(length) } };
        request.body = contents;
        request.timeout = sharedSessionTimeout;
        request.asTransfer();
        // Subscribers may therefore see several progress values before the single result and the
        // completion.
        request.uploadProgress = [down](qint64 done, qint64 total) {
            if (total > 0) // Qt also reports (0, 0) once the body is gone
                down.onNext(APIUpload::progress(fractionOf(done, total)));
        };
        const SentRequest sent { HTTPMethod::put, url };
        return HttpTask::run(std::move(request), queue)
            .subscribe(
                [self, down, fail, sent, cloudFile, type, length](const HttpTaskResult &result) {
                    if (result.succeeded()) {
                        down.onNext(APIUpload::result(cloudFile));
                        down.onCompleted();
                        return;
                    }
                    const Error failure = transferFailure(result);
                    // A transfer failure is logged with its own description, a refused upload with
                    // its status, for example "HTTP status 503".
                    logUploadFailure(QStringLiteral("Failed to upload attchment to s3"), type, length,
                        result.failure ? failure.description()
                                       : QStringLiteral("HTTP status %1").arg(result.status.value_or(0)));
                    self->handleError(failure, sent, receivedResponse(result), replyObject(result), fail);
                },
                [down](const Error &error) { down.onError(error); });
    });
}

Observable<APIDownload> API::download(HTTPMethod method, AccountType provider, const QString &path,
    const QString &token, const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const
{
    std::shared_ptr<const API> self = weak_from_this().lock();
    if (!self)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    if (provider != AccountType::google && provider != AccountType::office365) {
        // Only these web interfaces hand out attachments; nothing is sent.
        return ImmediateErrorObservable<APIDownload>(APIError::edgeCase(
            QStringLiteral("Attachments cannot be downloaded from a %1 account").arg(rawValue(provider))));
    }
    const bool outlook = provider == AccountType::office365;
    // Address, headers and body are put together during the call, not on subscription, so a
    // repeated subscription sends the same request again.
    QString urlText = outlook ? office365Url(path) : gmailUrl(path);
    Headers headers = providerHeaders(token);
    if (outlook && email)
        headers.append({ QByteArrayLiteral("X-AnchorMailbox"), email->toUtf8() });
    std::optional<QByteArray> body;
    encodeAsForm(method, urlText, headers, body, parameters);
    // The field of the JSON reply that holds the attachment as base64 text differs between the two
    // providers.
    const QString key = outlook ? QStringLiteral("ContentBytes") : QStringLiteral("data");

    return Observable<APIDownload>::create(
        [self, method, urlText, headers, body, key](const Observer<APIDownload> &down) {
            const Scheduler queue = Scheduler::serial(Queue::MailSync);
            auto fail = [down](const APIError &error) { down.onError(Error(error)); };
            const QUrl url(urlText, QUrl::StrictMode);
            if (!url.isValid()) {
                queue.schedule([self, fail] {
                    self->handleError(Error(NetworkError { NetworkError::Code::BadURL }), std::nullopt, std::nullopt,
                        std::nullopt, fail);
                });
                return Disposable();
            }
            HttpTaskRequest request;
            request.method = method;
            request.url = url;
            request.headers = headers;
            request.body = body;
            request.timeout = sharedSessionTimeout;
            request.asTransfer();
            // The raw byte count goes along with the fraction: when the total is unknown the
            // fraction stays 0.0, but the count still grows.
            request.downloadProgress = [down](qint64 done, qint64 total) {
                down.onNext(APIDownload::progress(fractionOf(done, total), double(done)));
            };
            const SentRequest sent { method, url };
            return HttpTask::run(std::move(request), queue)
                .subscribe(
                    [self, down, fail, sent, key](const HttpTaskResult &result) {
                        if (!result.succeeded()) {
                            self->handleError(
                                transferFailure(result), sent, receivedResponse(result), replyObject(result), fail);
                            return;
                        }
                        const std::optional<QJsonObject> reply = replyObject(result);
                        const QJsonValue encoded = reply ? reply->value(key) : QJsonValue();
                        // A missing field, a value that is not a string and text that does not
                        // decode all end as nullopt.
                        const std::optional<QByteArray> contents
                            = encoded.isString() ? convertBase64ToData(encoded.toString()) : std::nullopt;
                        if (!contents) {
                            // The transfer itself succeeded, so this goes straight to the
                            // subscriber without handleError(): nothing is logged and no session
                            // hook runs.
                            down.onError(Error(APIError::serverError()));
                            return;
                        }
                        down.onNext(APIDownload::result(*contents));
                        down.onCompleted();
                    },
                    [down](const Error &error) { down.onError(error); });
        });
}

// Decides by the code in the report, then logs, then calls back, so the hooks have been called
// before the subscriber learns of the error.
void API::handleError(const Error &failure, const std::optional<SentRequest> &request,
    const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
    const std::function<void(const APIError &)> &callback) const
{
    const APIErrorReport report = APIErrorReport::make(failure, request, response, result);

    if (report.code == 403 || report.code == 5) {
        // Which mailbox kinds are asked about again is the user session's
        // business: it knows the signed-in user's mailboxes.
        const QJsonValue account = result ? result->value(QLatin1String("account")) : QJsonValue();
        // Without an account named as a string in the reply there is nothing to ask about; the
        // error is then only logged and passed on.
        if (account.isString())
            SessionHooks::reauthenticateAccount(account.toString());
    } else if (report.code == 401) {
        // Only the service's own refusal of the session signs out: not a
        // provider's, not one while signed out, not the sign-out's own.
        const auto normalised = [](const QString &text) { return QUrl(text).toString(QUrl::FullyEncoded); };
        // The compared addresses go through the same QUrl encoding so that differences in escaping
        // do not matter. The base is that of the mode in force now, and any path below it matches.
        // Leaving out the logout address keeps a refused sign-out from starting another one.
        if (SessionToken::read() && report.urlText.startsWith(normalised(url(QString())))
            && report.urlText != normalised(url(QStringLiteral("v1/auth/logout"))))
            SessionHooks::logout();
    }

    qCWarning(systemLog).noquote() << report.logBlock();

    // An empty std::function would throw when called, so a caller may pass none.
    if (callback)
        callback(report.error);
}

} // namespace orvanta
