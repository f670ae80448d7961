#include "Observables/CancelableDisposable.h"

#include <mutex>

namespace orvanta {

class CancelableDisposable::State final : public DisposableBase {
public:
    void replace(DisposeBag next)
    {
        {
            std::lock_guard lock(mutex);
            std::swap(bag, next);
        }
        // next now holds the old generation; it is let go here, outside the
        // lock, because disposing a subscription may add to this holder.
    }

    void dispose() override { replace(DisposeBag()); }

    mutable std::mutex mutex;
    DisposeBag bag;
};

CancelableDisposable::CancelableDisposable()
    : m_state(std::make_shared<State>())
{
}

DisposeBag CancelableDisposable::disposable() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->bag;
}

void CancelableDisposable::setDisposable(const DisposeBag &bag) const
{
    m_state->replace(bag);
}

void CancelableDisposable::add(const Disposable &disposable) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->bag.insert(disposable);
}

void CancelableDisposable::dispose() const
{
    m_state->dispose();
}

Disposable CancelableDisposable::asDisposable() const
{
    return Disposable(m_state);
}

} // namespace orvanta
