#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta::detail {

// The stop flag of one subscription and the deliveries running into it, so
// that disposing from another thread can wait for a handler that is running.
//
// Each delivery passes through enter() (or enterEnding() for an error or the
// completion) and leave(). Once stop() has been called no delivery enters;
// awaitDeliveries() then waits for those that entered before, except the
// calling thread's own (a handler disposing its own subscription), except
// while a DisposingFromDelivery lives on the calling thread, and except when a
// delivering thread is blocked on a queue that the caller runs or holds
// locked. It waits without holding the gate's lock.
class DeliveryGate {
public:
    // True for the one caller that stops the gate.
    bool stop() { return !m_stopped.exchange(true, std::memory_order_acq_rel); }
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }

    // Whether a value may be delivered; if so, leave() follows the delivery.
    bool enter();
    // Whether the ending may be delivered, stopping the gate; if so, leave()
    // follows the delivery.
    bool enterEnding();
    void leave();

    // Whether the calling thread is delivering through this gate.
    bool isDeliveringHere();

    // Waits until the deliveries of other threads have left; see above.
    void awaitDeliveries();

private:
    bool enter(bool ending);
    std::vector<std::thread::id> othersDelivering(std::thread::id self);

    std::atomic<bool> m_stopped = false;
    std::mutex m_mutex;
    std::vector<std::thread::id> m_delivering; // one entry per delivery in progress
    int m_waiters = 0;
};

// Marks what the calling thread disposes while it lives as disposed from
// inside a delivery: an ending that tears down its upstream, or a handler
// disposing its own subscription. Such a disposal waits for nothing, as the
// thread may hold what another delivery upstream needs (an operator's lock).
class DisposingFromDelivery {
public:
    explicit DisposingFromDelivery(bool active = true);
    ~DisposingFromDelivery();
    DisposingFromDelivery(const DisposingFromDelivery &) = delete;
    DisposingFromDelivery &operator=(const DisposingFromDelivery &) = delete;

    static bool isActive();

private:
    const bool m_active;
};

// Enters a gate for one delivery and leaves it when it goes.
class Delivery {
public:
    Delivery(DeliveryGate &gate, bool ending)
        : m_gate(ending ? (gate.enterEnding() ? &gate : nullptr) : (gate.enter() ? &gate : nullptr))
    {
    }
    ~Delivery()
    {
        if (m_gate)
            m_gate->leave();
    }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;

    explicit operator bool() const { return m_gate != nullptr; }

private:
    DeliveryGate *m_gate;
};

} // namespace orvanta::detail
