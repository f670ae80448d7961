#pragma once

#include "Base/Dispatch/CancelHandle.h"

#include <QDateTime>

#include <chrono>
#include <functional>

class QObject;

namespace orvanta {
class ThreadContext;
}

namespace orvanta {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// A delay given in seconds, cut to whole nanoseconds (truncated toward zero).
// Not-a-number gives zero; values beyond the range of a signed 64-bit count of
// nanoseconds are clamped to it.
Duration durationFromSeconds(double seconds);

// A wait of the providers' retries and pauses given in seconds, rounded to the
// nearest millisecond; a negative wait is none.
std::chrono::milliseconds millisecondsFromSeconds(double seconds);

// The process-wide source of time. Every delay, timer, debounce, time-out and
// retry wait of the library is scheduled through it, so that tests can install
// a virtual clock and decide when time passes.
//
// The real source reads the steady clock and the system's wall clock and runs
// scheduled work from a precise QTimer on the target's thread. Install another
// source with install() before anything has used instance().
class TimeSource {
public:
    virtual ~TimeSource() = default;

    // Monotonic time, for measuring delays.
    virtual Instant now() const = 0;
    // Wall-clock time, in UTC.
    virtual QDateTime currentDateTime() const = 0;
    // Runs action on the thread of target once delay has passed (a delay of
    // zero or less: as soon as that thread is free). Cancelling the returned
    // handle before then keeps it from running.
    virtual CancelHandle schedule(ThreadContext *target, Duration delay, std::function<void()> action) = 0;

    // The installed source; the real one unless another was installed first.
    static TimeSource &instance();
    // The real source, whichever is installed: for a source that hands on to
    // it part of the time.
    static TimeSource &system();
    // Makes source the process-wide one and keeps it for the life of the
    // process. Refused (false, logged) once instance() has been used.
    static bool install(TimeSource *source);
};

} // namespace orvanta
