#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Error.h"

namespace orvanta {

// The cause of the error with which timeout() ends a stream that produced
// nothing in time. A time-out counts as being offline.
struct TimeoutError {
    Duration after;

    ErrorCategory category() const { return ErrorCategory::Offline; }
    QString description() const;
};

} // namespace orvanta
