/*
 * Builds the client's errors and turns them into log text, user text, a retry category and a
 * number. Each factory fixes the case and fills at most the one payload that belongs to it; the
 * other members keep their defaults, and the readers switch on the case before they use a payload.
 * At the end, errorCode() reduces an error of the reactive layer to an integer by trying the known
 * cause types in turn.
 */
#include "Base/Network/APIError.h"

#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkError.h"

#include <QJsonDocument>

namespace orvanta {

APIError APIError::badRequest(std::optional<QJsonObject> reply)
{
    APIError error(Case::badRequest);
    error.m_reply = std::move(reply);
    return error;
}

APIError APIError::edgeCase(QString message)
{
    APIError error(Case::edgeCase);
    error.m_message = std::move(message);
    return error;
}

APIError APIError::serverError()
{
    return APIError(Case::serverError);
}

APIError APIError::unauthorized()
{
    return APIError(Case::unauthorized);
}

APIError APIError::clientError()
{
    return APIError(Case::clientError);
}

APIError APIError::reauthenticate()
{
    return APIError(Case::reauthenticate);
}

APIError APIError::notFound()
{
    return APIError(Case::notFound);
}

// The reason is set only here and read by category(); errors of other cases also report
// noConnection from offlineReason(), so check the case first.
APIError APIError::offline(OfflineReason reason)
{
    APIError error(Case::offline);
    error.m_offlineReason = reason;
    return error;
}

QString APIError::domain()
{
    return QStringLiteral("orvanta_core.APIError");
}

QString APIError::description() const
{
    // Without a default label, compilers that check enum switches can report a case added later
    // but not handled here.
    switch (m_case) {
    case Case::badRequest:
        // A missing reply prints "nil", while an empty object prints "{}".
        return QStringLiteral("Bad Request: ")
            + (m_reply ? QString::fromUtf8(QJsonDocument(*m_reply).toJson(QJsonDocument::Compact))
                       : QStringLiteral("nil"));
    case Case::edgeCase:
        return QStringLiteral("edgecase: ") + m_message;
    case Case::serverError:
        return QStringLiteral("Server Error");
    case Case::unauthorized:
        return QStringLiteral("Unauthorized");
    case Case::clientError:
        return QStringLiteral("Client Error");
    case Case::reauthenticate:
        return QStringLiteral("Reauthenticate");
    case Case::notFound:
        return QStringLiteral("Not Found");
    case Case::offline:
        return QStringLiteral("Offline");
    }
    return QString();
}

QString APIError::displayMessage() const
{
    switch (m_case) {
    case Case::offline:
        return QStringLiteral("No internet! Please check your connection and try again!");
    case Case::badRequest: {
        const QString fallback = QStringLiteral("Invalid request, please try again.");
        if (!m_reply)
            return fallback;
        const QJsonValue errors = m_reply->value(QLatin1String("errors"));
        if (errors.isObject()) {
            const QJsonObject byField = errors.toObject();
            // QJsonObject iterates in key order, not in the order sent: for {"name": "Too long",
            // "email": "Taken"} the user sees "Taken". Values that are not strings are passed
            // over, and if none is a string the description is tried next.
            for (auto it = byField.begin(); it != byField.end(); ++it) {
                if (it.value().isString())
                    return it.value().toString();
            }
        }
        const QJsonValue description = m_reply->value(QLatin1String("description"));
        if (description.isString())
            return description.toString();
        return fallback;
    }
    // The message of an edgeCase stays out of the user's text; only description() shows it.
    case Case::edgeCase:
    case Case::serverError:
    case Case::unauthorized:
    case Case::clientError:
    case Case::reauthenticate:
    case Case::notFound:
        break;
    }
    return QStringLiteral("Server error, please try again.");
}

ErrorCategory APIError::category() const
{
    switch (m_case) {
    case Case::badRequest:
    case Case::edgeCase:
    case Case::clientError:
    case Case::notFound:
        return ErrorCategory::Permanent;
    case Case::serverError:
        return ErrorCategory::Retryable;
    case Case::unauthorized:
    case Case::reauthenticate:
        return ErrorCategory::Authentication;
    case Case::offline:
        // A time-out while the network is up is worth trying again soon;
        // waiting for the network to come back would wait for ever.
        return m_offlineReason == OfflineReason::timedOut ? ErrorCategory::Retryable : ErrorCategory::Offline;
    }
    return ErrorCategory::Retryable;
}

// A badRequest without a reply differs from one with an empty object, as the optionals are
// compared.
bool operator==(const APIError &a, const APIError &b)
{
    return a.m_case == b.m_case && a.m_reply == b.m_reply && a.m_message == b.m_message;
}

// The ranges overlap, so the number alone does not identify the error: APIError::notFound() gives
// 6 but an HTTPStatusError of 404 gives 404, and 0 means either badRequest or a cause without a
// code.
int errorCode(const Error &error)
{
    if (const auto *apiError = error.as<APIError>())
        return apiError->code();
    if (const auto *networkError = error.as<NetworkError>())
        return networkError->value();
    if (const auto *statusError = error.as<HTTPStatusError>())
        return statusError->status;
    return error.causeCode().value_or(0);
}

} // namespace orvanta
