/*
 * Collects subscriptions and ends them together, once and for good: after dispose(), a newly added
 * one is ended at once instead of kept.
 */
#include "Observables/CompositeDisposable.h"

#include <mutex>
#include <vector>

namespace orvanta {

class CompositeDisposable::State final : public DisposableBase {
public:
    void dispose() override
    {
        std::vector<Disposable> taken;
        {
            std::lock_guard lock(mutex);
            if (disposed)
                return;
            // Setting the flag and taking the items under one lock means a concurrent add() either
            // lands in the taken items or sees the flag. No subscription slips between the two.
            disposed = true;
            taken.swap(items);
        }
        // Outside the lock: a disposed subscription may add to this holder.
        for (const Disposable &item : taken)
            item.dispose();
    }

    mutable std::mutex mutex;
    std::vector<Disposable> items;
    bool disposed = false;
};

CompositeDisposable::CompositeDisposable()
    : m_state(std::make_shared<State>())
{
}

void CompositeDisposable::add(const Disposable &disposable) const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->disposed) {
            m_state->items.push_back(disposable);
            return;
        }
    }
    // Reached only after disposal, with the lock already released, so the subscription may call
    // back into this holder.
    disposable.dispose();
}

void CompositeDisposable::dispose() const
{
    m_state->dispose();
}

bool CompositeDisposable::isDisposed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->disposed;
}

// Counts what was added, finished or not; it drops to 0 on disposal.
int CompositeDisposable::count() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->items.size());
}

Disposable CompositeDisposable::asDisposable() const
{
    return Disposable(m_state);
}

} // namespace orvanta
