#pragma once

#include "Observables/Observable.h"

namespace orvanta {

// A stream of T that, at every subscription, fails with error synchronously on
// the subscribing thread and delivers nothing else. How an operation fails
// before any work starts.
template<class T> Observable<T> ImmediateErrorObservable(Error error)
{
    return Observable<T>::create([error = std::move(error)](const Observer<T> &observer) {
        observer.onError(error);
        return Disposable();
    });
}

} // namespace orvanta
