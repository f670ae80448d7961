#pragma once

#include "Observables/Error.h"

#include <QString>

namespace orvanta {

// A request to a provider's web interface whose answer came with a status
// outside 200-299: the failure carries that status, which the provider's
// batch error handling reads as the error's code (errorCode()).
struct HTTPStatusError {
    int status = 0;

    // 401 and 403: the token is no longer accepted; 408, 429 and 5xx: try
    // again later; anything else: the request itself is refused.
    ErrorCategory category() const;
    // "HTTP status 401"; never the address, which may carry parameters.
    QString description() const;

    friend bool operator==(const HTTPStatusError &, const HTTPStatusError &) = default;
};

} // namespace orvanta
