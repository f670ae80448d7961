/*
 * Translates Qt's reply errors into the program's own codes, and those codes into an error
 * category and a fixed text. Both forms of fromReplyError() end in the two-argument one, which
 * depends on its arguments alone; the other only adds the reachability reading. Since category()
 * and description() look at nothing but code, the offline verdict is settled when the error is
 * made and stays the same if the network comes back.
 */
#include "Base/Network/NetworkError.h"

#include "Base/Network/MachineReachability.h"

namespace orvanta {

ErrorCategory NetworkError::category() const
{
    switch (code) {
    case Code::NotConnectedToInternet:
        return ErrorCategory::Offline;
    case Code::BadURL:
    case Code::UnsupportedURL:
    case Code::Cancelled:
    case Code::ResponseTooLarge:
    case Code::CannotWriteToFile:
        return ErrorCategory::Permanent;
    case Code::UserAuthenticationRequired:
        return ErrorCategory::Authentication;
    // Takes in Unknown, TimedOut, CannotFindHost, CannotConnectToHost, NetworkConnectionLost,
    // TooManyRedirects, BadServerResponse and SecureConnectionFailed. A code added to the
    // enumeration without a case above becomes Retryable too.
    default:
        return ErrorCategory::Retryable;
    }
}

QString NetworkError::description() const
{
    switch (code) {
    case Code::Unknown:
        return QStringLiteral("An unknown network error occurred.");
    case Code::Cancelled:
        return QStringLiteral("The request was cancelled.");
    case Code::BadURL:
        return QStringLiteral("The address of the request is not a valid URL.");
    case Code::TimedOut:
        return QStringLiteral("The request timed out.");
    case Code::UnsupportedURL:
        return QStringLiteral("The address uses a scheme that is not supported.");
    case Code::CannotFindHost:
        return QStringLiteral("A server with the specified host name could not be found.");
    case Code::CannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Code::NetworkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Code::TooManyRedirects:
        return QStringLiteral("Too many redirects, or a redirect that is not allowed.");
    case Code::NotConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Code::BadServerResponse:
        return QStringLiteral("The server's answer was not acceptable.");
    case Code::UserAuthenticationRequired:
        return QStringLiteral("The proxy requires authentication.");
    case Code::SecureConnectionFailed:
        return QStringLiteral("A secure connection to the server could not be made.");
    case Code::ResponseTooLarge:
        return QStringLiteral("The server's answer is larger than allowed.");
    case Code::CannotWriteToFile:
        return QStringLiteral("The answer could not be written to its file.");
    }
    // The switch has no default, so a compiler can warn about a code without a text. This line
    // serves values outside the enumeration, which a cast to Code could produce.
    return QStringLiteral("An unknown network error occurred.");
}

namespace {

// Failures to find the host or to reach it at all: what a machine without a
// network sees, where otherwise they name a wrong address or a server down.
bool isLookupOrConnectionFailure(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    // Time-outs and closed connections are not in this set, so they keep their own codes even on a
    // machine that is not reachable.
    return error == E::HostNotFoundError || error == E::ConnectionRefusedError || error == E::ProxyNotFoundError
        || error == E::ProxyConnectionRefusedError;
}

} // namespace

NetworkError NetworkError::fromReplyError(QNetworkReply::NetworkError error)
{
    // The installed source is run only where its answer can change the outcome; for other errors
    // the status passed on makes no difference.
    if (isLookupOrConnectionFailure(error))
        return fromReplyError(error, machineReachability());
    return fromReplyError(error, ReachabilityStatus::unknown);
}

NetworkError NetworkError::fromReplyError(QNetworkReply::NetworkError error, ReachabilityStatus reachability)
{
    // Must come before the switch, which has its own cases for these errors. HostNotFoundError
    // with notReachable gives NotConnectedToInternet (Offline); with unknown it goes on to
    // CannotFindHost (Retryable).
    if (reachability == ReachabilityStatus::notReachable && isLookupOrConnectionFailure(error))
        return { Code::NotConnectedToInternet };
    using E = QNetworkReply::NetworkError;
    switch (error) {
    // A reply without an error still yields a NetworkError, with code Unknown, so callers have to
    // check for success first.
    case E::NoError:
        break;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return { Code::CannotConnectToHost };
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return { Code::NetworkConnectionLost };
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return { Code::CannotFindHost };
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return { Code::TimedOut };
    case E::OperationCanceledError:
        return { Code::Cancelled };
    case E::SslHandshakeFailedError:
        return { Code::SecureConnectionFailed };
    // Qt reports a socket failure it has no name for (an unreachable network,
    // an interface gone down) as an unknown network error: for us, no
    // connection.
    case E::UnknownNetworkError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        // Given whatever the reachability argument says, unlike the lookup and connection failures
        // above.
        return { Code::NotConnectedToInternet };
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return { Code::TooManyRedirects };
    // Only the proxy's demand for credentials becomes this code, and with it the Authentication
    // category. A 401 from the server itself is AuthenticationRequiredError, which joins
    // BadServerResponse below and is Retryable.
    case E::ProxyAuthenticationRequiredError:
        return { Code::UserAuthenticationRequired };
    case E::ProtocolUnknownError:
        return { Code::UnsupportedURL };
    case E::ProtocolInvalidOperationError:
    // The one member of this group that isStatusError() does not list: it reports a breakdown of
    // the protocol, not a status the server chose to send.
    case E::ProtocolFailure:
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return { Code::BadServerResponse };
    case E::UnknownProxyError:
        return { Code::Unknown };
    }
    // Reached for NoError and for an error value that has no case above.
    return { Code::Unknown };
}

// Separates a status such as 404 (ContentNotFoundError) or 503 (ServiceUnavailableError) from a
// transfer that broke. fromReplyError() gives BadServerResponse for each error listed here, so a
// change to one list needs a look at the other.
bool NetworkError::isStatusError(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ProtocolInvalidOperationError:
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return true;
    // An error without a case counts as a failed transfer.
    default:
        return false;
    }
}

} // namespace orvanta
