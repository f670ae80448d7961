#pragma once

#include "Observables/DeliveryGate.h"
#include "Observables/Disposable.h"
#include "Observables/Error.h"

#include <functional>
#include <memory>
#include <mutex>

namespace orvanta {

template<class T> class Observable;

namespace detail {

template<class T> struct ObserverState {
    std::function<void(const T &)> onNext;
    std::function<void(const Error &)> onError;
    std::function<void()> onCompleted;

    DeliveryGate gate;
    std::mutex mutex;
    Disposable upstream;

    // Ends the subscription: nothing is delivered once this returns, and a
    // handler running on another thread has returned (see Disposable).
    void dispose()
    {
        gate.stop();
        const bool inside = gate.isDeliveringHere();
        if (!inside)
            gate.awaitDeliveries();
        const DisposingFromDelivery fromDelivery(inside);
        disposeUpstream();
    }

    void setUpstream(const Disposable &disposable)
    {
        {
            std::lock_guard lock(mutex);
            if (!gate.isStopped()) {
                upstream = disposable;
                return;
            }
        }
        disposable.dispose();
    }

    void disposeUpstream()
    {
        Disposable taken;
        {
            std::lock_guard lock(mutex);
            std::swap(taken, upstream);
        }
        taken.dispose();
    }
};

} // namespace detail

// The receiving end of one subscription: what a stream's subscribe function
// delivers its events to. It keeps the stream's grammar: values, then at most
// one error or completion, after which (or after the subscription is disposed)
// it ignores everything. On the ending event it also disposes what the
// subscription started. Copies share one subscription. Calls from several
// threads must not overlap: a source delivers one event at a time.
template<class T> class Observer {
public:
    void onNext(const T &value) const
    {
        const detail::Delivery delivery(m_state->gate, false);
        if (delivery && m_state->onNext)
            m_state->onNext(value);
    }

    void onError(const Error &error) const
    {
        {
            const detail::Delivery delivery(m_state->gate, true);
            if (!delivery)
                return;
            if (m_state->onError)
                m_state->onError(error);
        }
        const detail::DisposingFromDelivery fromDelivery;
        m_state->disposeUpstream();
    }

    void onCompleted() const
    {
        {
            const detail::Delivery delivery(m_state->gate, true);
            if (!delivery)
                return;
            if (m_state->onCompleted)
                m_state->onCompleted();
        }
        const detail::DisposingFromDelivery fromDelivery;
        m_state->disposeUpstream();
    }

    // Whether the subscription has ended (an ending event, or disposed).
    bool isStopped() const { return m_state->gate.isStopped(); }

private:
    friend class Observable<T>;
    explicit Observer(std::shared_ptr<detail::ObserverState<T>> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<detail::ObserverState<T>> m_state;
};

} // namespace orvanta
