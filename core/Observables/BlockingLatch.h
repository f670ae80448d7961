#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvanta::detail {

// One-time signal that a thread can wait for with a real deadline. On the main
// thread the wait runs the event loop, so that work handed to the main thread
// still happens; on any other thread it blocks.
class BlockingLatch {
public:
    void signal();
    // Whether the latch was signalled before the deadline passed.
    bool wait(std::chrono::milliseconds deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace orvanta::detail
