#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace orvanta {

// The object through which work is handed to one thread's event loop: the
// main thread's, or a work queue's. Objects parented to it live on that
// thread.
//
// post() runs a block on the thread later, in the order posted, interleaved
// in order with the thread's other events (timers, signals). The blocks wait
// in a queue of our own, guarded by a mutex; only an empty event crosses the
// event loop. That keeps the hand-off of each block visible to thread
// checkers, which cannot see inside the toolkit.
class ThreadContext final : public QObject {
public:
    // The context of the main thread (that of the application object);
    // null before the application object exists.
    static ThreadContext *main();

    // Made on the calling thread and moved to thread.
    explicit ThreadContext(QThread *thread);

    // Returns how many blocks were posted to this context so far, this one
    // included: its number.
    quint64 post(std::function<void()> block);
    // How many blocks were posted so far; with post()'s number, tells whether
    // anything was posted after a given block.
    quint64 postedCount() const;
    // Blocks posted that have not started.
    int waitingCount() const;
    // Runs the oldest block waiting, here and now, on the context's thread;
    // false when none waits.
    bool runNext();

protected:
    bool event(QEvent *event) override;

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_blocks;
    quint64 m_posted = 0;
};

} // namespace orvanta
