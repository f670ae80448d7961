#pragma once

#include "Observables/Disposable.h"
#include "Observables/DisposeBag.h"

#include <memory>

namespace orvanta {

// A reusable holder of subscriptions, kept in generations. The current
// generation is one dispose bag; adding a handle never ends an earlier one.
// dispose() swaps in a new, empty bag and lets the old one go, which ends
// every subscription of that generation (unless something else still holds
// the old bag); the holder is usable again at once. Letting the last copy of
// the holder go lets its bag go too, so an owner that goes away ends its
// per-item subscriptions without a call. Copies share one holder; safe to use
// from several threads at once.
class CancelableDisposable {
public:
    CancelableDisposable();

    // The current generation.
    DisposeBag disposable() const;
    // Replaces the current generation; the old bag is let go as by dispose().
    void setDisposable(const DisposeBag &bag) const;

    void add(const Disposable &disposable) const;
    void dispose() const;

    // The holder as a subscription handle: disposing it is dispose(). Filing it
    // in another holder keeps this holder alive there.
    Disposable asDisposable() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace orvanta
