#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace orvanta {

class WorkQueue;

// Which threads are blocked in a synchronous submission to a named queue:
// WorkQueue::sync waiting for its block to run on the queue's thread, or for
// the lock queue's mutex. A thread that waits for other threads asks it
// whether one of them waits for a queue that the caller itself runs or holds
// locked; such a wait would never end.
class QueueWaits {
public:
    // Marks the calling thread as blocked on queue while it lives.
    class Blocked {
    public:
        explicit Blocked(const WorkQueue &queue);
        ~Blocked();
        Blocked(const Blocked &) = delete;
        Blocked &operator=(const Blocked &) = delete;
    };

    // Blocks the calling thread until busy() names no thread, or until a
    // thread it names is blocked on a queue that the calling thread runs or
    // holds locked. busy is called under the registry's lock, so it may take
    // only locks of its own; whoever changes its answer calls wake(). Returns
    // whether busy() ended empty.
    static bool waitUnlessWaitedOn(const std::function<std::vector<std::thread::id>()> &busy);

    // Has waitUnlessWaitedOn ask busy() again.
    static void wake();

    // Whether thread is blocked in waitUnlessWaitedOn (for diagnostics and
    // tests that must see a wait begin).
    static bool isWaiting(std::thread::id thread);
};

} // namespace orvanta
