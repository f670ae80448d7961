/*
 * Supplies the process-wide clock and timer service, and turns delays in seconds into chrono
 * durations. One atomic pointer holds the source in use; install() and the first instance() call
 * compete to fill it from null, and whichever succeeds settles it for good. Scheduled work sits in
 * a cancel handle, is posted to the target's thread, and there runs at once or waits on a QTimer.
 */
#include "Base/Dispatch/TimeSource.h"

#include "Base/Dispatch/ThreadContext.h"

#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

class SystemTimeSource final : public TimeSource {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }

    CancelHandle schedule(ThreadContext *target, Duration delay, std::function<void()> action) override
    {
        const CancelHandle token = CancelHandle::make(std::move(action));
        // Round up: a timer must never fire before its delay has passed.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())).count();
        const int interval = int(std::min<long long>(ms, INT_MAX));
        // The timer holds only the handle, so cancelling frees the work at once.
        auto run = [token] {
            if (const std::function<void()> work = token.take())
                work();
        };
        // The timer is made on the target's thread, which has an event loop;
        // the calling thread may have none.
        target->post([target, interval, run = std::move(run)]() mutable {
            if (interval == 0)
                run();
            else
                QTimer::singleShot(interval, Qt::PreciseTimer, target, std::move(run));
        });
        return token;
    }
};

std::atomic<TimeSource *> g_timeSource = nullptr;

} // namespace

std::chrono::milliseconds millisecondsFromSeconds(double seconds)
{
    // With 0.0 as the first argument, std::max also turns not-a-number into 0, because the
    // comparison is false; 1.2346 s becomes 1235 ms.
    return std::chrono::milliseconds(qint64(std::llround(std::max(0.0, seconds) * 1000)));
}

Duration durationFromSeconds(double seconds)
{
    // Both range checks below are false for not-a-number, which would then reach the integer cast,
    // where the result is undefined.
    if (std::isnan(seconds))
        return Duration::zero();
    const double nanoseconds = std::trunc(seconds * 1e9);
    // The largest 64-bit count rounds up to 2^63 as a double, so equality must clamp too: 2^63
    // itself does not fit.
    if (nanoseconds >= double(std::numeric_limits<Duration::rep>::max()))
        return Duration::max();
    if (nanoseconds <= double(std::numeric_limits<Duration::rep>::min()))
        return Duration::min();
    return Duration(Duration::rep(nanoseconds));
}

TimeSource &TimeSource::system()
{
    static SystemTimeSource *const source = new SystemTimeSource; // kept for the life of the process
    return *source;
}

TimeSource &TimeSource::instance()
{
    TimeSource *source = g_timeSource.load(std::memory_order_acquire);
    if (source)
        return *source;
    TimeSource *created = &system();
    // A failed exchange writes the winner's pointer into source, so the last return hands out that
    // one.
    if (g_timeSource.compare_exchange_strong(source, created, std::memory_order_acq_rel))
        return *created;
    return *source;
}

bool TimeSource::install(TimeSource *source)
{
    TimeSource *expected = nullptr;
    if (g_timeSource.compare_exchange_strong(expected, source, std::memory_order_acq_rel))
        return true;
    qCWarning(systemLog) << "Time source already in use; a new one can only be installed before first use";
    return false;
}

} // namespace orvanta
