#pragma once

#include "Base/Network/APIDownload.h"
#include "Base/Network/APIError.h"
#include "Base/Network/APIInitable.h"
#include "Base/Network/APIUpload.h"
#include "Base/Network/AccountType.h"
#include "Base/Network/FormEncoding.h"
#include "Base/Network/HTTPMethod.h"
#include "Base/Network/ReceivedResponse.h"
#include "Base/Network/SentRequest.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// The request client every store holds (as a rule a fresh API). Every request
// is a cold stream: nothing is sent until it is subscribed, every further
// subscription sends it again, and disposing the subscription cancels it. It
// yields one value and completes, or fails with an Error whose cause is an
// APIError. Service paths are relative to the service base ("v1/me").
//
// queue is where the answer is handled and everything is delivered, failures
// and the side effects of handleError() included: the main thread unless the
// caller names a serial queue. Provider requests are always delivered on the
// MailSync queue.
class APIProtocol {
public:
    virtual ~APIProtocol() = default;

    // One Empty value, whatever the body.
    virtual Observable<Empty> requestEmpty(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters = std::nullopt,
        const Scheduler &queue = Scheduler::main()) const = 0;

    // The body's JSON value, or none when there is no body or it is not JSON.
    virtual Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue = Scheduler::main()) const = 0;

    // The body's bytes, or none when there is no body.
    virtual Observable<std::optional<QByteArray>> requestData(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue = Scheduler::main()) const = 0;

    // A GET whose answer is written into the file at destination as it
    // arrives, never kept whole in memory; completes once the file is in
    // place. A failed download leaves nothing there. The folder must exist.
    virtual Observable<Empty> requestFile(
        const QString &url, const QString &destination, const Scheduler &queue = Scheduler::main()) const = 0;

    // POST of a form without any session header (the password reset).
    virtual Observable<std::optional<QJsonValue>> requestPostForm(const QString &url,
        const std::optional<StringDictionary> &parameters, const Scheduler &queue = Scheduler::main()) const = 0;

    // Turns the failure of a request into an APIError, starts its side
    // effects on the session, logs it and calls callback (when given) once
    // before returning.
    virtual void handleError(const Error &failure, const std::optional<SentRequest> &request,
        const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
        const std::function<void(const APIError &)> &callback) const = 0;

    // Requests to the providers' web interfaces with the mailbox's access
    // token; url is a path under the interface's base.
    virtual Observable<std::optional<QJsonValue>> googleCalendarRequest(HTTPMethod method, const QString &url,
        const QString &token, const std::optional<QJsonObject> &parameters) const = 0;
    virtual Observable<std::optional<QJsonValue>> office365Request(HTTPMethod method, const QString &url,
        const QString &token, const std::optional<QString> &email,
        const std::optional<StringDictionary> &parameters) const = 0;
    virtual Observable<std::optional<QJsonValue>> gmailRequest(HTTPMethod method, const QString &url,
        const QString &token, const std::optional<StringDictionary> &parameters) const = 0;

    // Cloud storage of a file's or of bytes' contents, reporting progress,
    // then the cloud file.
    virtual Observable<APIUpload> upload(const QUrl &fileURL, const Scheduler &queue = Scheduler::main()) const = 0;
    virtual Observable<APIUpload> upload(
        const QByteArray &contents, const Scheduler &queue = Scheduler::main()) const = 0;

    // An attachment's contents from a mail provider's web interface,
    // reporting progress, then the decoded bytes.
    virtual Observable<APIDownload> download(HTTPMethod method, AccountType provider, const QString &url,
        const QString &token, const std::optional<QString> &email,
        const std::optional<StringDictionary> &parameters) const = 0;

    // A model built from the body's JSON object; any other body (none, an
    // array, text) fails with serverError, without error handling.
    template<APIInitable T>
    Observable<T> requestObject(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters = std::nullopt, const Scheduler &queue = Scheduler::main()) const
    {
        return request(method, url, parameters, queue).flatMap([](const std::optional<QJsonValue> &value) {
            if (!value || !value->isObject())
                return ImmediateErrorObservable<T>(APIError::serverError());
            return SingleEmitObservable(T(value->toObject()));
        });
    }

    // One model per element of the body's array, in order; a body that is not
    // an array of objects fails with serverError as a whole.
    template<APIInitable T>
    Observable<std::vector<T>> requestArray(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters = std::nullopt, const Scheduler &queue = Scheduler::main()) const
    {
        return request(method, url, parameters, queue).flatMap([](const std::optional<QJsonValue> &value) {
            if (!value || !value->isArray())
                return ImmediateErrorObservable<std::vector<T>>(APIError::serverError());
            const QJsonArray elements = value->toArray();
            std::vector<T> models;
            models.reserve(size_t(elements.size()));
            for (const QJsonValue &element : elements) {
                if (!element.isObject())
                    return ImmediateErrorObservable<std::vector<T>>(APIError::serverError());
                models.emplace_back(element.toObject());
            }
            return SingleEmitObservable(std::move(models));
        });
    }
};

} // namespace orvanta
