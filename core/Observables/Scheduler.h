#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Observables/Disposable.h"

#include <QString>

#include <functional>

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
// Timers (scheduleAfter) go through the process-wide time source and run on
// the scheduler's thread.
class Scheduler {
public:
    static Scheduler main();
    static Scheduler serial(Queue queue);

    QString name() const;
    // Whether the calling thread is the scheduler's.
    bool isCurrent() const;

    void schedule(std::function<void()> action) const;
    Disposable scheduleAfter(Duration delay, std::function<void()> action) const;

private:
    explicit Scheduler(const WorkQueue *queue, QString name);

    const WorkQueue *m_queue; // null for the main thread
    QString m_name;
};

// Whether the calling thread is the main thread (that of the application
// object).
bool isMainThread();

} // namespace orvanta
