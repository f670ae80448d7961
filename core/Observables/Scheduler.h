#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Observables/Disposable.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace orvanta {

// Where a stream's events are delivered and its timers run.
//
// main(): the main thread. schedule() runs the action inline when called on
// the main thread with nothing this scheduler posted still waiting, and posts
// it otherwise; so an event observed on main() from the main thread arrives
// before emit() returns, while one from another thread arrives later, in
// order, on the main thread.
//
// serial(queue): a serial scheduler over one of the named queues, named by the
// queue's name(). schedule() always posts to the queue, behind what is already
// there.
//
// concurrent(priority): a pool of threads; schedule() hands each action to
// the pool (background(): low priority; userInitiated(): normal priority), so
// actions may run at the same time and in any order. For work that reads and
// computes, never for state kept between actions; a stream moved onto a pool
// with observeOn() loses the order of its events, so a stream's work goes to
// the pool as one action.
//
// Timers (scheduleAfter) go through the process-wide time source and run on
// the scheduler's thread (for a pool, the timer fires on the main thread and
// hands the action to the pool).
class Scheduler {
public:
    enum class Priority { background, userInitiated };

    static Scheduler main();
    static Scheduler serial(Queue queue);
    static Scheduler concurrent(Priority priority);

    QString name() const;
    // Whether the calling thread is the scheduler's.
    bool isCurrent() const;

    void schedule(std::function<void()> action) const;
    Disposable scheduleAfter(Duration delay, std::function<void()> action) const;

private:
    explicit Scheduler(const WorkQueue *queue, QString name, std::optional<Priority> pool = std::nullopt);

    const WorkQueue *m_queue; // null for the main thread and the pools
    QString m_name;
    std::optional<Priority> m_pool; // set for a pool
};

// Whether the calling thread is the main thread (that of the application
// object).
bool isMainThread();

} // namespace orvanta
