#pragma once

#include "Observables/Disposable.h"

#include <memory>

namespace orvanta {

// A dispose bag: keeps subscription handles and disposes all of them when the
// last copy of the bag is let go. Copies share one bag. Safe to use from
// several threads at once.
class DisposeBag {
public:
    DisposeBag();

    void insert(const Disposable &disposable) const;
    // How many handles it holds.
    int count() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace orvanta
