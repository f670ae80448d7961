#pragma once

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Publisher.h"

namespace orvanta {

// The base of the library's stores and of the application's buses: a
// Publisher of Action values (emitted on the thread that calls emit, to the
// subscribers of that moment) with two subscription holders.
//
// forever() holds the store's long-lived subscriptions: dispose() ends them
// and is final (a handle added afterwards is disposed at once). cancelable()
// holds per-item subscriptions in generations; dispose() leaves it alone.
// Replacing cancelable lets the old holder go, which ends its subscriptions
// unless something else still holds it; replacing forever lets the old holder
// go without ending anything. Destroying a store disposes forever directly
// (never an override of dispose()) and lets cancelable go.
//
// A store takes no lock of its own: replacing a holder while another thread
// adds to it is not supported.
//
// A store that is not process-wide may go while its streams still deliver:
// their handlers hold it weakly (weak_from_this()), never as a raw this.
template<class Action> class Store : public Publisher<Action> {
public:
    Store() = default;
    ~Store() override { m_forever.dispose(); }

    CompositeDisposable forever() const { return m_forever; }
    void setForever(const CompositeDisposable &forever) { m_forever = forever; }
    CancelableDisposable cancelable() const { return m_cancelable; }
    void setCancelable(const CancelableDisposable &cancelable) { m_cancelable = cancelable; }

    virtual void dispose() { m_forever.dispose(); }

private:
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;
};

} // namespace orvanta
