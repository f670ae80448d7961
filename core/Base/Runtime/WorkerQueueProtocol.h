#pragma once

#include "Base/Dispatch/Queue.h"

#include <atomic>
#include <memory>

namespace orvanta {

// The contract of a queue-driven background worker. The worker names its
// queue (syncQueue()), does one pass of its job in single(), and is started or
// nudged with run(), which never lets two passes overlap.
//
// run() returns at once; on the worker's queue it calls single() unless a
// pass is in flight (isRunning()). Calls that find a pass in flight are
// dropped, not queued: work that arrives during a pass is picked up by a later
// run(). single() must set isRunning before it leaves the queue, and the
// worker clears it when the pass ends, however it ends.
//
// After a failed pass an adopter calls retryAfterFailure() with its own
// timeToRetry: isRunning is cleared, the ceiling grows (times 2 for most
// workers) up to 300 seconds, and run() comes again on the queue after a
// random whole number of seconds below the new ceiling, on the time source.
//
// isRunning belongs to the worker's queue. A worker owned by a shared_ptr is
// kept alive until its pending run() or retry has been decided; any other
// worker must live for the process (the library's workers are never released).
class WorkerQueueProtocol : public std::enable_shared_from_this<WorkerQueueProtocol> {
public:
    static constexpr double maxTimeToRetry = 300;

    virtual ~WorkerQueueProtocol() = default;

    virtual Queue syncQueue() const = 0;
    virtual void single() = 0;
    virtual void run();

    bool isRunning() const { return m_isRunning.load(std::memory_order_acquire); }
    void setRunning(bool running) { m_isRunning.store(running, std::memory_order_release); }

    struct RetryStep {
        double timeToRetry; // the new ceiling, in seconds
        quint32 wait; // whole seconds before the next run()
    };
    // The shared retry rule: the ceiling times growth, at most 300 seconds;
    // the wait a random whole number of seconds from 0 to the ceiling (taken
    // as a whole number) minus 1, and 0 when the ceiling is below 1.
    static RetryStep nextRetry(double timeToRetry, double growth = 2);

protected:
    // The shared retry step after a failed pass (see above); updates
    // timeToRetry in place. Called on the worker's queue. Cancelling the
    // handle drops the retry.
    CancelHandle retryAfterFailure(double &timeToRetry, double growth = 2);

private:
    // Runs block on the worker's queue, holding the worker alive when a
    // shared_ptr owns it.
    std::function<void()> bind(std::function<void(WorkerQueueProtocol &)> block);

    // Set from the pass, which may end on another thread than the queue.
    std::atomic<bool> m_isRunning = false;
};

} // namespace orvanta
