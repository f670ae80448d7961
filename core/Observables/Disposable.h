#pragma once

#include "Base/Dispatch/CancelHandle.h"

#include <functional>
#include <memory>

namespace orvanta {

class CancelableDisposable;
class CompositeDisposable;

// What a disposable handle disposes: a subscription, a timer, a holder.
class DisposableBase {
public:
    virtual ~DisposableBase() = default;
    // Ends what the handle stands for. Called any number of times, from any
    // thread, also while the subscription is delivering an event (see
    // Disposable::dispose for when it waits).
    virtual void dispose() = 0;
};

// A subscription handle: the value a subscription returns. Disposing it ends
// that subscription; letting it go does not. Copies share the same
// subscription. A default-made handle disposes nothing.
class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::shared_ptr<DisposableBase> impl)
        : m_impl(std::move(impl))
    {
    }

    // A handle that runs action once, at its first dispose().
    static Disposable create(std::function<void()> action);
    // A handle whose dispose() cancels work scheduled on the time source or
    // a queue.
    static Disposable cancelling(CancelHandle handle);

    // Ends the subscription. Once it returns nothing more is delivered, and a
    // handler that was running on another thread has returned, so what the
    // handler uses may be destroyed next. Called from inside that handler (on
    // its thread) it returns at once.
    //
    // The wait is given up, returning at once while the handler goes on, when
    // the handler is blocked on a named queue that the caller runs or holds
    // locked (WorkQueue::sync, the Lock queue). Any other way the handler can
    // wait for the caller is a deadlock: never dispose while holding a mutex
    // of your own that a handler of the subscription takes, nor from a thread
    // that a handler waits for otherwise (a latch, a blocking wait).
    void dispose() const;

    // Files the handle into a composite holder (disposed at once if the holder
    // already is) or into the current generation of a cancelable holder.
    void addTo(const CompositeDisposable &holder) const;
    void addTo(const CancelableDisposable &holder) const;

private:
    std::shared_ptr<DisposableBase> m_impl;
};

} // namespace orvanta
