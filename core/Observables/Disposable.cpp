/*
 * Supplies the two handle kinds made here, one running a stored action and one cancelling
 * scheduled work. Each factory wraps its kind in a shared DisposableBase, and dispose() forwards
 * to it, so copies of a handle reach the same object.
 */
#include "Observables/Disposable.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"

#include <atomic>

namespace orvanta {

namespace {

class ActionDisposable final : public DisposableBase {
public:
    explicit ActionDisposable(std::function<void()> action)
        : m_action(std::move(action))
    {
    }

    void dispose() override
    {
        // The flag is set before the action runs, so a racing call, or one made from within the
        // action, finds it true and skips the action.
        if (!m_disposed.exchange(true, std::memory_order_acq_rel) && m_action)
            m_action();
    }

private:
    std::atomic<bool> m_disposed = false;
    const std::function<void()> m_action;
};

class CancellingDisposable final : public DisposableBase {
public:
    explicit CancellingDisposable(CancelHandle handle)
        : m_handle(std::move(handle))
    {
    }

    void dispose() override { m_handle.cancel(); }

private:
    const CancelHandle m_handle;
};

} // namespace

Disposable Disposable::cancelling(CancelHandle handle)
{
    return Disposable(std::make_shared<CancellingDisposable>(std::move(handle)));
}

Disposable Disposable::create(std::function<void()> action)
{
    return Disposable(std::make_shared<ActionDisposable>(std::move(action)));
}

void Disposable::dispose() const
{
    // Null in a default-made handle.
    if (m_impl)
        m_impl->dispose();
}

void Disposable::addTo(const CompositeDisposable &holder) const
{
    holder.add(*this);
}

void Disposable::addTo(const CancelableDisposable &holder) const
{
    holder.add(*this);
}

} // namespace orvanta
