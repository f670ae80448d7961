#pragma once

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Publisher.h"

#include <memory>

namespace orvanta {

// The base of the sync engines and workers: a Publisher of Action values
// (emitted on the thread that calls emit) with the work in flight in
// cancelable() and long-lived subscriptions in forever().
//
// cancel() ends every subscription in cancelable and leaves it ready for new
// ones; subclasses override it to stop more of their own work. dispose() runs
// cancel() (the override) and then disposes forever, which is final.
// Replacing a holder has the effects described for Store.
//
// Destroying an engine runs dispose(); C++ cannot reach an override from a
// destructor, so an engine that overrides cancel() and is ever let go is made
// with makeSync(), whose deleter calls dispose() while the object is whole.
template<class Action> class Sync : public Publisher<Action> {
public:
    Sync() = default;
    ~Sync() override
    {
        m_cancelable.dispose();
        m_forever.dispose();
    }

    CancelableDisposable cancelable() const { return m_cancelable; }
    void setCancelable(const CancelableDisposable &cancelable) { m_cancelable = cancelable; }
    CompositeDisposable forever() const { return m_forever; }
    void setForever(const CompositeDisposable &forever) { m_forever = forever; }

    virtual void cancel() { m_cancelable.dispose(); }
    virtual void dispose()
    {
        cancel();
        m_forever.dispose();
    }

private:
    CancelableDisposable m_cancelable;
    CompositeDisposable m_forever;
};

// Makes a sync engine whose release runs its dispose() override first.
template<class Engine, class... Args> std::shared_ptr<Engine> makeSync(Args &&...args)
{
    return std::shared_ptr<Engine>(new Engine(std::forward<Args>(args)...), [](Engine *engine) {
        engine->dispose();
        delete engine;
    });
}

} // namespace orvanta
