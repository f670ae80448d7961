#pragma once

#include "Observables/Observable.h"

namespace orvanta {

// A stream that, at every subscription, delivers value synchronously on the
// subscribing thread and nothing else: it never completes or fails; only
// disposing the subscription ends it.
template<class T> Observable<std::decay_t<T>> NextEmitObservable(T value)
{
    using V = std::decay_t<T>;
    return Observable<V>::create([value = V(std::move(value))](const Observer<V> &observer) {
        observer.onNext(value);
        return Disposable();
    });
}

} // namespace orvanta
