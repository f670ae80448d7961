#pragma once

#include "Observables/Observable.h"

namespace orvanta {

// A stream that, at every subscription, delivers value and then the
// completion, synchronously, on the subscribing thread, before subscribe
// returns. For an operation whose answer is already known.
template<class T> Observable<std::decay_t<T>> SingleEmitObservable(T value)
{
    using V = std::decay_t<T>;
    return Observable<V>::create([value = V(std::move(value))](const Observer<V> &observer) {
        observer.onNext(value);
        observer.onCompleted();
        return Disposable();
    });
}

} // namespace orvanta
