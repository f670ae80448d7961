/*
 * Swaps handles under the lock but disposes them after releasing it, so a disposal that waits for
 * a handler does not block that handler's own call to set().
 */
#include "Observables/DisposableSlot.h"

namespace orvanta::detail {

void DisposableSlot::set(const Disposable &next)
{
    // Starts as next: in a disposed slot no swap happens, so next itself is disposed.
    Disposable previous = next;
    {
        std::lock_guard lock(m_mutex);
        if (!m_disposed) {
            std::swap(previous, m_current);
            m_replaced = true;
        }
    }
    previous.dispose();
}

void DisposableSlot::setFirst(const Disposable &first)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_disposed && !m_replaced) {
            m_current = first;
            return;
        }
    }
    first.dispose();
}

void DisposableSlot::dispose()
{
    Disposable taken;
    {
        std::lock_guard lock(m_mutex);
        m_disposed = true;
        std::swap(taken, m_current);
    }
    taken.dispose();
}

} // namespace orvanta::detail
