#pragma once

#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

// The first value of every member, in the members' order, once each has
// yielded one; then completes. The first failure of any member fails it and
// ends the others; a member that completes without a value completes it
// without a value. An empty list yields an empty list at once. All members
// are subscribed at once and may deliver on any threads.
template<class T> Observable<std::vector<T>> zip(std::vector<Observable<T>> members)
{
    return Observable<std::vector<T>>::create([members](const Observer<std::vector<T>> &down) -> Disposable {
        if (members.empty()) {
            down.onNext({});
            down.onCompleted();
            return Disposable();
        }
        struct State {
            std::mutex mutex;
            std::vector<std::optional<T>> values;
            std::size_t missing = 0;
            bool ended = false;
        };
        auto state = std::make_shared<State>();
        state->values.resize(members.size());
        state->missing = members.size();
        // Whoever ends the stream is the one caller of down from then on.
        const auto end = [state] {
            std::lock_guard lock(state->mutex);
            if (state->ended)
                return false;
            state->ended = true;
            return true;
        };
        const CompositeDisposable subscriptions;
        for (std::size_t index = 0; index < members.size(); ++index) {
            {
                std::lock_guard lock(state->mutex);
                if (state->ended)
                    break;
            }
            subscriptions.add(members[index].subscribe(
                [state, down, index](const T &value) {
                    std::vector<T> all;
                    {
                        std::lock_guard lock(state->mutex);
                        if (state->ended || state->values[index])
                            return;
                        state->values[index] = value;
                        if (--state->missing != 0)
                            return;
                        state->ended = true;
                        all.reserve(state->values.size());
                        for (std::optional<T> &each : state->values)
                            all.push_back(std::move(*each));
                    }
                    down.onNext(all);
                    down.onCompleted();
                },
                [down, end](const Error &error) {
                    if (end())
                        down.onError(error);
                },
                [state, down, index] {
                    {
                        std::lock_guard lock(state->mutex);
                        if (state->ended || state->values[index])
                            return;
                        state->ended = true;
                    }
                    down.onCompleted();
                }));
        }
        return subscriptions.asDisposable();
    });
}

} // namespace orvanta
