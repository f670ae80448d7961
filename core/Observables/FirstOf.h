#pragma once

#include "Observables/Observable.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

// A race of streams that offer the same thing from different places. All are
// subscribed together; the first to deliver a value wins and is followed alone
// from then on (its later values and its ending), the others are disposed at
// once. A stream that ends before it has delivered a value drops out, so a
// place that fails fast never cancels one that would deliver. When every
// stream has dropped out the race fails with the error of the last one to
// fail, or completes if any completed; an empty list completes at once.
template<class T> Observable<T> firstOf(std::vector<Observable<T>> sources)
{
    struct State final : DisposableBase {
        std::mutex mutex;
        std::map<std::size_t, Disposable> subscriptions;
        std::vector<bool> ended;
        std::optional<std::size_t> winner;
        std::size_t remaining = 0;
        bool anyCompleted = false;
        std::optional<Error> lastError;
        bool disposed = false;

        void dispose() override
        {
            std::map<std::size_t, Disposable> taken;
            {
                std::lock_guard lock(mutex);
                disposed = true;
                std::swap(taken, subscriptions);
            }
            for (const auto &entry : taken)
                entry.second.dispose();
        }

        // Under the lock: a stream that ended without a value. True when it
        // was the last one in the race.
        bool dropOut(std::size_t index)
        {
            ended[index] = true;
            subscriptions.erase(index);
            return --remaining == 0;
        }
    };

    return Observable<T>::create([sources](const Observer<T> &down) -> Disposable {
        if (sources.empty()) {
            down.onCompleted();
            return {};
        }
        auto state = std::make_shared<State>();
        state->remaining = sources.size();
        state->ended.assign(sources.size(), false);
        const auto finish = [state, down] {
            std::optional<Error> error;
            {
                std::lock_guard lock(state->mutex);
                if (!state->anyCompleted)
                    error = state->lastError;
            }
            if (error)
                down.onError(*error);
            else
                down.onCompleted();
        };
        for (std::size_t i = 0; i < sources.size(); ++i) {
            {
                std::lock_guard lock(state->mutex);
                if (state->disposed || state->winner)
                    break;
            }
            const Disposable subscription = sources[i].subscribe(
                [state, down, i](const T &value) {
                    std::map<std::size_t, Disposable> losers;
                    {
                        std::lock_guard lock(state->mutex);
                        if (!state->winner) {
                            state->winner = i;
                            for (auto it = state->subscriptions.begin(); it != state->subscriptions.end();) {
                                if (it->first == i) {
                                    ++it;
                                    continue;
                                }
                                losers.insert(*it);
                                it = state->subscriptions.erase(it);
                            }
                        } else if (*state->winner != i) {
                            return;
                        }
                    }
                    for (const auto &loser : losers)
                        loser.second.dispose();
                    down.onNext(value);
                },
                [state, down, finish, i](const Error &error) {
                    bool last = false;
                    {
                        std::lock_guard lock(state->mutex);
                        if (state->winner && *state->winner != i)
                            return;
                        if (!state->winner) {
                            state->lastError = error;
                            last = state->dropOut(i);
                            if (!last)
                                return;
                        }
                    }
                    if (last)
                        finish();
                    else
                        down.onError(error);
                },
                [state, down, finish, i] {
                    bool last = false;
                    {
                        std::lock_guard lock(state->mutex);
                        if (state->winner && *state->winner != i)
                            return;
                        if (!state->winner) {
                            state->anyCompleted = true;
                            last = state->dropOut(i);
                            if (!last)
                                return;
                        }
                    }
                    if (last)
                        finish();
                    else
                        down.onCompleted();
                });
            bool keep = false;
            {
                std::lock_guard lock(state->mutex);
                keep = !state->disposed && !state->ended[i] && (!state->winner || *state->winner == i);
                if (keep)
                    state->subscriptions.emplace(i, subscription);
            }
            if (!keep)
                subscription.dispose();
        }
        return Disposable(state);
    });
}

} // namespace orvanta
