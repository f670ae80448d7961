#pragma once

#include <atomic>
#include <memory>

namespace orvanta {

// The handle of work scheduled on the time source or a queue: cancel() before
// the work has started keeps it from running; work already running goes on.
// Copies share the work; letting the handle go cancels nothing, and a
// default-made handle cancels nothing. Any thread.
//
// The reactive layer wraps it where it needs a Disposable
// (Disposable::cancelling).
class CancelHandle {
public:
    CancelHandle() = default;

    // A handle for newly scheduled work, not cancelled.
    static CancelHandle make() { return CancelHandle(std::make_shared<std::atomic<bool>>(false)); }

    void cancel() const
    {
        if (m_cancelled)
            m_cancelled->store(true, std::memory_order_release);
    }
    // Asked by the scheduler right before it runs the work.
    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_acquire); }

private:
    explicit CancelHandle(std::shared_ptr<std::atomic<bool>> cancelled)
        : m_cancelled(std::move(cancelled))
    {
    }

    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace orvanta
