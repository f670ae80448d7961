/*
 * Tracks which threads are inside a subscription's handlers so that a disposer can wait for them.
 * A delivery records its thread id on entering and removes it on leaving; awaitDeliveries() sleeps
 * in QueueWaits until no other thread's id is left. A per-thread depth, raised by
 * DisposingFromDelivery, turns that wait off.
 */
#include "Observables/DeliveryGate.h"

#include "Base/Dispatch/QueueWaits.h"

#include <algorithm>

namespace orvanta::detail {

namespace {

// A depth, not a flag: when the inner of two nested scopes ends, 2 becomes 1 and the thread still
// counts as disposing.
thread_local int t_disposingFromDelivery = 0;

} // namespace

DisposingFromDelivery::DisposingFromDelivery(bool active)
    : m_active(active)
{
    if (m_active)
        ++t_disposingFromDelivery;
}

DisposingFromDelivery::~DisposingFromDelivery()
{
    if (m_active)
        --t_disposingFromDelivery;
}

bool DisposingFromDelivery::isActive()
{
    return t_disposingFromDelivery > 0;
}

bool DeliveryGate::enter()
{
    return enter(false);
}

bool DeliveryGate::enterEnding()
{
    return enter(true);
}

bool DeliveryGate::enter(bool ending)
{
    // The flag is read under the lock so that a dispose that has looked for
    // deliveries and found none is never followed by one.
    std::lock_guard lock(m_mutex);
    // For an ending, stop() tests and sets the flag in one step, so of two racing endings one
    // enters.
    if (ending ? !stop() : isStopped())
        return false;
    m_delivering.push_back(std::this_thread::get_id());
    return true;
}

void DeliveryGate::leave()
{
    bool waited = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find(m_delivering.begin(), m_delivering.end(), std::this_thread::get_id());
        // Erases a single entry: a thread that re-entered while delivering has two, and its outer
        // delivery must stay listed.
        if (found != m_delivering.end())
            m_delivering.erase(found);
        waited = m_waiters > 0;
    }
    if (waited)
        QueueWaits::wake();
}

// The caller holds m_mutex.
std::vector<std::thread::id> DeliveryGate::othersDelivering(std::thread::id self)
{
    std::vector<std::thread::id> others;
    std::copy_if(m_delivering.begin(), m_delivering.end(), std::back_inserter(others),
        [self](std::thread::id thread) { return thread != self; });
    return others;
}

bool DeliveryGate::isDeliveringHere()
{
    std::lock_guard lock(m_mutex);
    return std::find(m_delivering.begin(), m_delivering.end(), std::this_thread::get_id()) != m_delivering.end();
}

void DeliveryGate::awaitDeliveries()
{
    if (DisposingFromDelivery::isActive())
        return;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(m_mutex);
        if (othersDelivering(self).empty())
            return;
        // Counted in the same locked section as the check, so a delivery leaving later sees a
        // waiter and wakes it.
        ++m_waiters;
    }
    QueueWaits::waitUnlessWaitedOn([this, self] {
        std::lock_guard lock(m_mutex);
        return othersDelivering(self);
    });
    std::lock_guard lock(m_mutex);
    --m_waiters;
}

} // namespace orvanta::detail
