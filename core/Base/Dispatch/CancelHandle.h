#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace orvanta {

// The handle of work scheduled on the time source or a queue: cancel() before
// the work has started keeps it from running and lets go of it at once, with
// everything it captured; work already running goes on. Copies share the
// work; letting the handle go cancels nothing, and a default-made handle
// cancels nothing. Any thread.
//
// The reactive layer wraps it where it needs a Disposable
// (Disposable::cancelling).
class CancelHandle {
public:
    CancelHandle() = default;

    // A handle holding newly scheduled work, not cancelled. The scheduler keeps
    // only the handle and takes the work out when it falls due.
    static CancelHandle make(std::function<void()> work)
    {
        auto state = std::make_shared<State>();
        state->work = std::move(work);
        return CancelHandle(std::move(state));
    }

    void cancel() const
    {
        if (!m_state)
            return;
        std::function<void()> released;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->cancelled = true;
            released.swap(m_state->work);
        }
        // Destroyed here, outside the lock: what the work captured may cancel
        // other work in its destructor.
    }

    bool isCancelled() const
    {
        if (!m_state)
            return false;
        std::lock_guard lock(m_state->mutex);
        return m_state->cancelled;
    }

    // Called by the scheduler when the work falls due: the work to run, or an
    // empty function once it was cancelled or already taken.
    std::function<void()> take() const
    {
        if (!m_state)
            return {};
        std::lock_guard lock(m_state->mutex);
        return std::exchange(m_state->work, nullptr);
    }

private:
    struct State {
        std::mutex mutex;
        bool cancelled = false;
        std::function<void()> work;
    };

    explicit CancelHandle(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

} // namespace orvanta
