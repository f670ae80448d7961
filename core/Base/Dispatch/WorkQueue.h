#pragma once

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"

#include <QString>

#include <functional>
#include <mutex>

class QThread;

namespace orvanta {

// One named serial queue of the library, handed out by Queue::queue().
//
// A work queue is one QThread running an event loop, started when the queue
// is first used and kept for the life of the process. Blocks run one at a
// time, in the order they were submitted, from any thread. context() lives on
// that thread, so QTimer, network and websocket objects made on the queue (or
// parented to the context) live there too and deliver their signals there.
//
// The lock queue has no thread: its only submission is sync(), which runs the
// block on the calling thread under the queue's mutex, so that blocks on it
// exclude one another.
//
// Once Queue::stopAll() has ended a work queue's loop, the queue refuses
// every block handed to it: the submission logs what it refused and from
// which thread, and reports the refusal to the caller.
class WorkQueue {
public:
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    QString label() const { return m_label; }
    bool isLock() const { return m_thread == nullptr; }

    // Runs block on the queue after every block submitted before it; returns
    // at once, false when the queue has stopped and let block go unrun.
    bool async(std::function<void()> block) const;
    // Runs block on the queue once delay has passed on the time source.
    CancelHandle asyncAfter(Duration delay, std::function<void()> block) const;
    // Runs block on the queue and waits until it has run; true once it has.
    // Run inline when the caller is already on the queue (a work queue would
    // otherwise wait on itself; the lock queue logs that misuse). On a queue
    // that has stopped, returns false at once without running block.
    bool sync(const std::function<void()> &block) const;
    // Whether stopAll() has ended the queue's loop; never for the lock queue.
    bool isStopped() const;

    // Whether the calling thread is running a block of this queue (for the
    // lock queue: is inside sync()).
    bool isCurrent() const;

    // The object that lives on the queue's thread; null for the lock queue.
    ThreadContext *context() const { return m_context; }
    QThread *thread() const { return m_thread; }

private:
    friend class Queue;
    WorkQueue(QString label, bool lock);
    // Hands block to the context unless the queue has stopped; logs a refusal
    // of what (the kind of submission).
    bool post(std::function<void()> block, const char *what) const;
    // Run on the queue's thread as its last block: refuses what comes after,
    // ends the loop, and runs what was handed over before the refusals began.
    void stop() const;

    const QString m_label;
    QThread *m_thread = nullptr;
    ThreadContext *m_context = nullptr;
    mutable std::mutex m_lock;
    // Guards m_stopped against the posts, so that nothing is accepted once
    // the last block has run.
    mutable std::mutex m_postLock;
    mutable bool m_stopped = false;
};

} // namespace orvanta
