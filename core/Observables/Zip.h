#pragma once

#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta {

// The n-th values of every source, as one vector in the sources' order, for
// each n that all of them reach. Subscribes to every source at once; completes
// when a source completes with none of its values left waiting (at once for
// no sources), and fails with the first error of any. Delivery is serialised.
template<class T> Observable<std::vector<T>> zip(std::vector<Observable<T>> sources)
{
    using Values = std::vector<T>;
    struct State {
        std::recursive_mutex mutex;
        std::vector<std::deque<T>> waiting;
        std::vector<bool> completed;
        bool ended = false;
    };
    return Observable<Values>::create([sources](const Observer<Values> &down) -> Disposable {
        if (sources.empty()) {
            down.onCompleted();
            return Disposable();
        }
        auto state = std::make_shared<State>();
        state->waiting.resize(sources.size());
        state->completed.assign(sources.size(), false);
        const CompositeDisposable subscriptions;
        for (std::size_t index = 0; index < sources.size(); ++index) {
            subscriptions.add(sources[index].subscribe(
                [state, down, index](const T &value) {
                    std::lock_guard lock(state->mutex);
                    if (state->ended)
                        return;
                    state->waiting[index].push_back(value);
                    for (const std::deque<T> &queue : state->waiting) {
                        if (queue.empty())
                            return;
                    }
                    Values row;
                    row.reserve(state->waiting.size());
                    for (std::size_t source = 0; source < state->waiting.size(); ++source) {
                        row.push_back(std::move(state->waiting[source].front()));
                        state->waiting[source].pop_front();
                    }
                    down.onNext(row);
                    for (std::size_t source = 0; source < state->waiting.size(); ++source) {
                        if (state->completed[source] && state->waiting[source].empty()) {
                            state->ended = true;
                            down.onCompleted();
                            return;
                        }
                    }
                },
                [state, down](const Error &error) {
                    std::lock_guard lock(state->mutex);
                    if (state->ended)
                        return;
                    state->ended = true;
                    down.onError(error);
                },
                [state, down, index] {
                    std::lock_guard lock(state->mutex);
                    state->completed[index] = true;
                    if (state->ended || !state->waiting[index].empty())
                        return;
                    state->ended = true;
                    down.onCompleted();
                }));
        }
        return subscriptions.asDisposable();
    });
}

} // namespace orvanta
