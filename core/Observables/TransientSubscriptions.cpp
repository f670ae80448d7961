/*
 * Tracks running subscriptions by id: hold() reserves an id, subscribes, then attaches the handle,
 * while the stream's end calls finish(). A stream may end inside subscribe, so finish() can come
 * before attach(); the two settle that order under one mutex.
 */
#include "Observables/TransientSubscriptions.h"

namespace orvanta {

quint64 TransientSubscriptions::reserve()
{
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and are not reused, so a late finish() cannot hit another subscription.
    return ++m_next;
}

void TransientSubscriptions::attach(quint64 id, const Disposable &subscription)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_disposed) {
            // It may have ended while it was being made.
            if (m_finishedEarly.erase(id) == 0)
                m_running.emplace(id, subscription);
            return;
        }
    }
    subscription.dispose();
}

void TransientSubscriptions::finish(quint64 id)
{
    std::lock_guard lock(m_mutex);
    // No running entry means attach() is still to come, so the id is left for it. After dispose()
    // nothing is noted, as attach() then disposes without looking.
    if (m_running.erase(id) == 0 && !m_disposed)
        m_finishedEarly.insert(id);
}

void TransientSubscriptions::dispose()
{
    std::map<quint64, Disposable> taken;
    {
        std::lock_guard lock(m_mutex);
        m_disposed = true;
        taken.swap(m_running);
        m_finishedEarly.clear();
    }
    // Outside the lock: an ending subscription reports back here.
    for (const auto &[id, subscription] : taken)
        subscription.dispose();
}

int TransientSubscriptions::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_running.size());
}

Disposable TransientSubscriptions::asDisposable()
{
    return Disposable::create([holder = shared_from_this()] { holder->dispose(); });
}

} // namespace orvanta
