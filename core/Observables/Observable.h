#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Observables/BlockingLatch.h"
#include "Observables/Disposable.h"
#include "Observables/Error.h"
#include "Observables/Observer.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvanta {

class Scheduler;

// The element of a stream that carries no data, only that something happened.
struct Empty {
    friend constexpr bool operator==(Empty, Empty) { return true; }
};

// What a blocking wait saw: the values in order, then how the stream ended, if
// it ended before the deadline.
template<class T> struct BlockingResult {
    std::vector<T> values;
    std::optional<Error> error;
    bool completed = false;

    bool ended() const { return completed || error.has_value(); }
};

template<class T> class Observable;

namespace detail {
template<class O> struct ObservableElement;
template<class U> struct ObservableElement<Observable<U>> {
    using type = U;
};
} // namespace detail

// A deferred stream of values of type T. Nothing runs until it is subscribed,
// and every subscription runs its work anew. A stream yields values, then
// completes or fails with an Error; most operations of the library yield one
// value or one error. Events reach the subscriber on the thread the source
// delivers them on, unless observeOn() moves them. Disposing a subscription
// ends it: no event reaches the subscriber after dispose() has returned, a
// handler running on another thread has returned by then (with the exceptions
// Disposable::dispose names), and the work the subscription started is told
// to stop.
//
// Copies are cheap and share the subscribe function.
template<class T> class Observable {
public:
    using Element = T;
    using SubscribeFunction = std::function<Disposable(const Observer<T> &)>;

    // A stream whose every subscription calls subscribe with the subscriber;
    // the handle it returns ends what it started.
    static Observable create(SubscribeFunction subscribe)
    {
        return Observable(std::make_shared<const SubscribeFunction>(std::move(subscribe)));
    }

    Disposable subscribe(std::function<void(const T &)> onNext, std::function<void(const Error &)> onError = {},
        std::function<void()> onCompleted = {}) const
    {
        auto state = std::make_shared<detail::ObserverState<T>>();
        state->onNext = std::move(onNext);
        state->onError = std::move(onError);
        state->onCompleted = std::move(onCompleted);
        state->setUpstream((*m_subscribe)(Observer<T>(state)));
        return Disposable::create([state] { state->dispose(); });
    }

    // Subscribes with a value handler alone; an error or the completion ends
    // the subscription without calling anything of the caller's.
    Disposable subscribeNext(std::function<void(const T &)> onNext) const { return subscribe(std::move(onNext)); }

    // Passes every event on to observer (another stream's subscriber).
    Disposable subscribe(const Observer<T> &observer) const
    {
        return subscribe([observer](const T &value) { observer.onNext(value); },
            [observer](const Error &error) { observer.onError(error); }, [observer] { observer.onCompleted(); });
    }

    // Each value transformed by transform.
    template<class F>
    auto map(F transform) const -> Observable<std::decay_t<std::invoke_result_t<const F &, const T &>>>;

    // Only the values for which predicate holds.
    template<class F> Observable filter(F predicate) const;

    // For each value, the stream that next(value) returns, subscribed at once;
    // their values merged in arrival order. Completes when this stream and
    // every inner stream have completed; the first error from any of them ends
    // it. Delivery to the subscriber is serialised.
    template<class F> auto flatMap(F next) const -> std::invoke_result_t<const F &, const T &>;

    // On an error, continues with the stream that handler(error) returns.
    template<class F> Observable catch_(F handler) const;

    // Every event delivered through scheduler, in order (see Scheduler for
    // when the main scheduler delivers inline).
    Observable observeOn(const Scheduler &scheduler) const;

    // Values and the completion shifted later by delay, in order, on
    // scheduler; an error is passed on at once (on scheduler), dropping what
    // is still waiting.
    Observable delay(Duration delay, const Scheduler &scheduler) const;

    // A value is passed on, on scheduler, only once delay has passed without a
    // newer one; only the newest of a burst gets through. The completion
    // passes a waiting value on at once; an error drops it.
    Observable debounce(Duration delay, const Scheduler &scheduler) const;

    // At most one value per interval, on scheduler: a value that comes when
    // no interval runs passes at once and starts one; of the values that come
    // during it, the latest passes when it ends (starting the next). The
    // completion passes a waiting value on at once; an error drops it.
    Observable throttle(Duration interval, const Scheduler &scheduler) const;

    // Fails with a TimeoutError, on scheduler, when no value or ending arrives
    // within delay of the subscription or of the previous value; the source
    // is then disposed.
    Observable timeout(Duration delay, const Scheduler &scheduler) const;

    // Subscribes and blocks until the stream ends or the real deadline passes
    // (real time, not the time source: a guard for tests and start-up code).
    // On the main thread it runs the event loop while it waits, so work handed
    // to the main thread still happens; on a queue it blocks the queue.
    BlockingResult<T> blockingWait(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        struct Shared {
            std::mutex mutex;
            BlockingResult<T> result;
            detail::BlockingLatch latch;
        };
        auto shared = std::make_shared<Shared>();
        const Disposable subscription = subscribe(
            [shared](const T &value) {
                std::lock_guard lock(shared->mutex);
                shared->result.values.push_back(value);
            },
            [shared](const Error &error) {
                {
                    std::lock_guard lock(shared->mutex);
                    shared->result.error = error;
                }
                shared->latch.signal();
            },
            [shared] {
                {
                    std::lock_guard lock(shared->mutex);
                    shared->result.completed = true;
                }
                shared->latch.signal();
            });
        shared->latch.wait(deadline);
        subscription.dispose();
        std::lock_guard lock(shared->mutex);
        return shared->result;
    }

protected:
    explicit Observable(std::shared_ptr<const SubscribeFunction> subscribe)
        : m_subscribe(std::move(subscribe))
    {
    }

private:
    std::shared_ptr<const SubscribeFunction> m_subscribe;
};

} // namespace orvanta

#include "Observables/ObservableOperators.h"
