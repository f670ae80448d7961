/*
 * Sorts a provider's failure status into an error category and words it for messages.
 */
#include "Base/Network/HTTPStatusError.h"

namespace orvanta {

ErrorCategory HTTPStatusError::category() const
{
    if (status == 401 || status == 403)
        return ErrorCategory::Authentication;
    // So 503 is retryable, while 404 falls through to permanent.
    if (status == 408 || status == 429 || (status >= 500 && status <= 599))
        return ErrorCategory::Retryable;
    return ErrorCategory::Permanent;
}

QString HTTPStatusError::description() const
{
    return QStringLiteral("HTTP status %1").arg(status);
}

} // namespace orvanta
