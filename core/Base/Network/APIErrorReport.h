#pragma once

#include "Base/Network/APIError.h"
#include "Base/Network/ReceivedResponse.h"
#include "Base/Network/SentRequest.h"
#include "Observables/Error.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// What the service client's error handling makes of one failed request,
// decided in one place:
//
// - code: the HTTP status when an answer arrived, else the failure's
//   errorCode(); description: the standard phrase of that status, else the
//   failure's description; either replaced by the reply's "description" text
//   when it has one (for the log only). When the answer's head said 100-399
//   but the transfer then failed, the failure's description and its error
//   instead (the code stays the status).
// - urlText: the answer's address, else the request's, else "Unknown".
// - error, by code: 400 badRequest(reply), 401 unauthorized, 403 and 5
//   reauthenticate, 404 notFound, -1009 offline (no connection), -1001
//   offline (timed out), anything else serverError; a request whose address
//   could not be built is edgeCase("af: invalidurl") whatever the code.
struct APIErrorReport {
    QString method; // empty when no request was built
    QString urlText;
    int code = 0;
    QString description;
    APIError error = APIError::serverError();

    static APIErrorReport make(const Error &failure, const std::optional<SentRequest> &request,
        const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &reply);

    // The block written to the system log. The address is shown without its
    // query, fragment and user information, which may carry secrets.
    QString logBlock() const;
};

// The address text without query, fragment and user information; a text
// that is not an address loses everything from its first "?" or "#".
QString redactedUrlText(const QString &urlText);

} // namespace orvanta
