#pragma once

#include "Observables/Disposable.h"

#include <memory>

namespace orvanta {

// A composite holder: keeps subscription handles until told to dispose them.
// dispose() ends every handle it holds and is final: a handle added afterwards
// is disposed at once. Letting the holder go disposes nothing. Copies share
// one holder. Safe to use from several threads at once.
class CompositeDisposable {
public:
    CompositeDisposable();

    void add(const Disposable &disposable) const;
    void dispose() const;
    bool isDisposed() const;
    // How many handles it holds now.
    int count() const;

    // The holder as a handle that disposes it, for filing in another holder.
    Disposable asDisposable() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace orvanta
