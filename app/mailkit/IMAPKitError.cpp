/*
 * Sorts the kit's failures into the app's categories: a lost connection counts as offline, a
 * server failure as worth a retry, and TLS, parse and cancelled failures as permanent.
 */
#include "mailkit/IMAPKitError.h"

namespace orvanta {

ErrorCategory IMAPKitError::category() const
{
    switch (error.category()) {
    case imapkit::ErrorCategory::Connection:
        return ErrorCategory::Offline;
    case imapkit::ErrorCategory::Authentication:
        return ErrorCategory::Authentication;
    case imapkit::ErrorCategory::Server:
        return ErrorCategory::Retryable;
    case imapkit::ErrorCategory::TLS:
    case imapkit::ErrorCategory::Parse:
    case imapkit::ErrorCategory::Cancelled:
        break;
    }
    return ErrorCategory::Permanent;
}

} // namespace orvanta
