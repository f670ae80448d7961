/*
 * Sorts error codes into the categories callers act on, and gives each category a short name;
 * Error::category simply passes its code to categoryOf.
 */
#include "imapkit/Error.h"

namespace imapkit {

ErrorCategory categoryOf(ErrorCode code)
{
    // Without a default label, compilers can warn when a new ErrorCode has no case here.
    switch (code) {
    case ErrorCode::ConnectionFailed:
    case ErrorCode::ConnectionLost:
    case ErrorCode::TimedOut:
        return ErrorCategory::Connection;
    case ErrorCode::TLSHandshakeFailed:
    case ErrorCode::CertificateNotTrusted:
    case ErrorCode::StartTLSRefused:
        return ErrorCategory::TLS;
    case ErrorCode::AuthenticationFailed:
        return ErrorCategory::Authentication;
    case ErrorCode::ParseFailed:
    case ErrorCode::ResponseTooLarge:
        return ErrorCategory::Parse;
    case ErrorCode::CommandFailed:
    case ErrorCode::FolderNotFound:
        return ErrorCategory::Server;
    case ErrorCode::Cancelled:
        return ErrorCategory::Cancelled;
    }
    // Reached only by a number outside the enumeration, for instance one cast from an integer.
    return ErrorCategory::Connection;
}

ErrorCategory Error::category() const
{
    return categoryOf(code);
}

// Returns string literals, never null, so the caller must not free them.
const char *toString(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Connection:
        return "connection";
    case ErrorCategory::TLS:
        return "TLS";
    case ErrorCategory::Authentication:
        return "authentication";
    case ErrorCategory::Parse:
        return "parse";
    case ErrorCategory::Server:
        return "server";
    case ErrorCategory::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

} // namespace imapkit
