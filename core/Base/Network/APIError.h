#pragma once

#include "Observables/Error.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The one error of every request to the service and to the providers' web
// interfaces, and what the stores hand on to the application, which shows
// displayMessage(). Made by API::handleError() from the failure of a request,
// by the client itself for a body of the wrong shape, and by other code for
// failures of its own. Converts into an Error of the reactive layer with the
// category below.
//
// | case           | code | payload             | category                              |
// |----------------|------|---------------------|---------------------------------------|
// | badRequest     | 0    | reply object or nil | permanent                             |
// | edgeCase       | 1    | message             | permanent                             |
// | serverError    | 2    |                     | retryable                             |
// | unauthorized   | 3    |                     | authentication                        |
// | clientError    | 4    |                     | permanent                             |
// | reauthenticate | 5    |                     | authentication                        |
// | notFound       | 6    |                     | permanent                             |
// | offline        | 7    |                     | offline; retryable when it timed out  |
class APIError {
public:
    enum class Case { badRequest, edgeCase, serverError, unauthorized, clientError, reauthenticate, notFound, offline };

    // Why a request counts as offline. Not part of the case: two offline
    // errors are equal whatever the reason; only the category differs.
    enum class OfflineReason { noConnection, timedOut };

    static APIError badRequest(std::optional<QJsonObject> reply);
    static APIError edgeCase(QString message);
    static APIError serverError();
    static APIError unauthorized();
    static APIError clientError();
    static APIError reauthenticate();
    static APIError notFound();
    static APIError offline(OfflineReason reason = OfflineReason::noConnection);

    Case kind() const { return m_case; }
    // The reply of badRequest.
    const std::optional<QJsonObject> &reply() const { return m_reply; }
    // The message of edgeCase.
    const QString &message() const { return m_message; }
    OfflineReason offlineReason() const { return m_offlineReason; }

    // The error's number when it is seen as an error code: the case's
    // position above.
    int code() const { return int(m_case); }
    static QString domain();

    // For logs: "Not Found", "edgecase: af: invalidurl", "Bad Request: {...}".
    QString description() const;
    // For the user.
    QString displayMessage() const;
    ErrorCategory category() const;

    friend bool operator==(const APIError &a, const APIError &b);

private:
    explicit APIError(Case kind)
        : m_case(kind)
    {
    }

    Case m_case;
    std::optional<QJsonObject> m_reply;
    QString m_message;
    OfflineReason m_offlineReason = OfflineReason::noConnection;
};

// The integer code of any error of the reactive layer seen as an error
// object: an APIError's code(), a NetworkError's value(), an HTTPStatusError's
// status, the code() of any other cause that has one (the IMAP kit's code of
// an IMAPKitError), 0 for others.
int errorCode(const Error &error);

} // namespace orvanta
