/*
 * Builds a stream's operators, which transform, merge, recover, reschedule and time a source's
 * events. Each one captures a copy of its source and returns a new stream whose subscribe function
 * connects handlers to that source, so the work starts with a subscription. Operators with memory
 * keep it in a State made per subscription. There a mutex guards the bookkeeping, and where events
 * may race a separate recursive lock serialises calls to the downstream observer. Timers to be
 * cancelled are taken out under the mutex and disposed after it is released, because their
 * callbacks lock the same mutex.
 */
#pragma once

// Definitions of the operators declared in Observable.h; included from there.

#include "Observables/DisposableSlot.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"
#include "Observables/TimeoutError.h"

#include <QtGlobal>

#include <deque>

namespace orvanta {

// The element type is the decayed result of transform, so a function returning a const reference
// still gives a stream of plain values. The transform runs once per value for each subscription:
// two subscribers to the result mean two calls per value.
template<class T>
template<class F>
auto Observable<T>::map(F transform) const -> Observable<std::decay_t<std::invoke_result_t<const F &, const T &>>>
{
    using U = std::decay_t<std::invoke_result_t<const F &, const T &>>;
    // The subscribe function can run long after this call, when the stream the operator was called
    // on may be a destroyed temporary of a chain, so it captures a copy instead of this.
    const Observable source = *this;
    return Observable<U>::create([source, transform](const Observer<U> &down) {
        return source.subscribe([down, transform](const T &value) { down.onNext(transform(value)); },
            [down](const Error &error) { down.onError(error); }, [down] { down.onCompleted(); });
    });
}

// Forwards a value only if predicate accepts it. Errors and the completion skip the test, so a
// stream whose values are all rejected still ends.
template<class T> template<class F> Observable<T> Observable<T>::filter(F predicate) const
{
    const Observable source = *this;
    return create([source, predicate](const Observer<T> &down) {
        return source.subscribe(
            [down, predicate](const T &value) {
                if (predicate(value))
                    down.onNext(value);
            },
            [down](const Error &error) { down.onError(error); }, [down] { down.onCompleted(); });
    });
}

// Calls next for each outer value, subscribes to the stream it returns and merges the events of
// all these inner streams. Values interleave in order of arrival, not by inner stream. The first
// error from the outer or an inner stream ends the result; completion waits until the outer and
// every started inner stream have completed.
template<class T>
template<class F>
auto Observable<T>::flatMap(F next) const -> std::invoke_result_t<const F &, const T &>
{
    using Inner = std::invoke_result_t<const F &, const T &>;
    using U = typename detail::ObservableElement<Inner>::type;

    // State is itself the disposable handed to the subscriber, so disposing the result reaches the
    // outer subscription and every stored inner one.
    struct State final : DisposableBase {
        std::mutex mutex;
        // Recursive, because a downstream handler may cause another inner stream to deliver on the
        // same thread while the lock is held. It is kept apart from mutex so that no handler runs
        // with the bookkeeping locked.
        std::recursive_mutex deliver; // inner streams may deliver from several threads
        std::map<quint64, Disposable> inners;
        Disposable outer;
        quint64 nextId = 0;
        int active = 1; // the outer stream and every live inner stream
        bool disposed = false;

        void dispose() override
        {
            // Both are swapped out under the mutex and disposed outside it: disposing can wait for
            // a handler on another thread, and an inner completion handler needs this mutex. The
            // outer goes first, so that it stops starting inner streams before the existing ones
            // are ended.
            std::map<quint64, Disposable> takenInners;
            Disposable takenOuter;
            {
                std::lock_guard lock(mutex);
                disposed = true;
                std::swap(takenInners, inners);
                std::swap(takenOuter, outer);
            }
            takenOuter.dispose();
            for (const auto &entry : takenInners)
                entry.second.dispose();
        }

        void finishOne(const Observer<U> &down)
        {
            bool last = false;
            {
                std::lock_guard lock(mutex);
                // The count starts at 1 for the outer stream. With two inner streams running it is
                // 3; the outer's completion makes it 2, the inner ones make it 1 and then 0, and
                // only the caller that reaches 0 completes downstream.
                last = --active == 0;
            }
            if (last) {
                std::lock_guard lock(deliver);
                down.onCompleted();
            }
        }
    };

    const Observable source = *this;
    return Inner::create([source, next](const Observer<U> &down) -> Disposable {
        auto state = std::make_shared<State>();
        const Disposable outer = source.subscribe(
            [state, down, next](const T &value) {
                const Inner inner = next(value);
                quint64 id = 0;
                {
                    std::lock_guard lock(state->mutex);
                    // Dispose has already emptied the map, so an inner stream started now would
                    // have no owner. It is dropped before being subscribed to.
                    if (state->disposed)
                        return;
                    id = state->nextId++;
                    // Counted before subscribing, because the inner stream may complete inside
                    // subscribe. Counting afterwards would let its finishOne take 1 down to 0 and
                    // complete the result while the outer is still live.
                    ++state->active;
                }
                // Records a completion that comes before the subscription is stored. Its erase
                // then finds nothing, and without this flag the dead subscription would be added
                // afterwards and stay in the map.
                auto finished = std::make_shared<std::atomic<bool>>(false);
                const Disposable subscription = inner.subscribe(
                    [state, down](const U &innerValue) {
                        std::lock_guard lock(state->deliver);
                        down.onNext(innerValue);
                    },
                    [state, down](const Error &error) {
                        std::lock_guard lock(state->deliver);
                        down.onError(error);
                    },
                    [state, down, finished, id] {
                        {
                            std::lock_guard lock(state->mutex);
                            finished->store(true);
                            state->inners.erase(id);
                        }
                        state->finishOne(down);
                    });
                bool disposeNow = false;
                {
                    // Dispose may have run while the inner stream was being subscribed to.
                    // Checking under the mutex means the subscription is either stored where
                    // dispose will find it, or disposed here.
                    std::lock_guard lock(state->mutex);
                    if (state->disposed)
                        disposeNow = true;
                    else if (!finished->load())
                        state->inners.emplace(id, subscription);
                }
                if (disposeNow)
                    subscription.dispose();
            },
            [state, down](const Error &error) {
                std::lock_guard lock(state->deliver);
                down.onError(error);
            },
            [state, down] { state->finishOne(down); });
        // The same handover for the outer subscription: a source that delivers during subscribe
        // can lead to a dispose before there is anything to store in state->outer.
        bool disposeNow = false;
        {
            std::lock_guard lock(state->mutex);
            if (state->disposed)
                disposeNow = true;
            else
                state->outer = outer;
        }
        if (disposeNow)
            outer.dispose();
        return Disposable(state);
    });
}

// Passes values and the completion through. On an error it asks handler for a fallback stream and
// subscribes the same observer to it, so the error itself is not forwarded. An error from the
// fallback goes straight to the observer and does not reach handler again.
template<class T> template<class F> Observable<T> Observable<T>::catch_(F handler) const
{
    const Observable source = *this;
    return create([source, handler](const Observer<T> &down) {
        auto slot = std::make_shared<detail::DisposableSlot>();
        // The source may fail inside subscribe, in which case the handler stores the fallback's
        // subscription before this call stores the source's. The first subscription therefore goes
        // in through setFirst and the later one through set.
        slot->setFirst(source.subscribe([down](const T &value) { down.onNext(value); },
            [down, slot, handler](const Error &error) {
                const Observable<T> fallback = handler(error);
                slot->set(fallback.subscribe(down));
            },
            [down] { down.onCompleted(); }));
        return Disposable(slot);
    });
}

// Sends the ending events through the scheduler like the values, so on a serial scheduler neither
// an error nor the completion can overtake a value posted earlier.
template<class T> Observable<T> Observable<T>::observeOn(const Scheduler &scheduler) const
{
    const Observable source = *this;
    return create([source, scheduler](const Observer<T> &down) {
        // The value is copied into the action because the reference is only good for the duration
        // of the source's call, while the action may run later.
        return source.subscribe(
            [down, scheduler](const T &value) { scheduler.schedule([down, value] { down.onNext(value); }); },
            [down, scheduler](const Error &error) { scheduler.schedule([down, error] { down.onError(error); }); },
            [down, scheduler] { scheduler.schedule([down] { down.onCompleted(); }); });
    });
}

// Shifts values and the completion by delay, using one timer for the oldest waiting event instead
// of one per event. An error is not delayed: it discards whatever is waiting.
template<class T> Observable<T> Observable<T>::delay(Duration delay, const Scheduler &scheduler) const
{
    struct State {
        std::mutex mutex;
        std::deque<std::pair<Instant, std::optional<T>>> waiting; // no value: the completion
        Disposable timer;
        bool timerArmed = false;
        bool done = false;
    };

    const Observable source = *this;
    return create([source, delay, scheduler](const Observer<T> &down) {
        auto state = std::make_shared<State>();
        // Arms the timer for the oldest waiting event; called with the lock held.
        auto arm = std::make_shared<std::function<void()>>();
        // The function needs itself to rearm. A strong capture would make it own itself and never
        // be freed, so it holds a weak pointer, while enqueue and the teardown function hold the
        // strong ones.
        std::weak_ptr<std::function<void()>> weakArm = arm;
        *arm = [state, down, scheduler, weakArm] {
            const Duration wait = state->waiting.front().first - TimeSource::instance().now();
            state->timerArmed = true;
            state->timer = scheduler.scheduleAfter(wait, [state, down, weakArm] {
                std::vector<std::optional<T>> due;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->done)
                        return;
                    const Instant now = TimeSource::instance().now();
                    // Takes every event already due, so a late timer catches up in one run. With a
                    // delay of 100 ms and events at 0 and 30, a timer firing at 100 takes the
                    // first and rearms for 30 ms; one firing at 135 takes both.
                    while (!state->waiting.empty() && state->waiting.front().first <= now) {
                        due.push_back(std::move(state->waiting.front().second));
                        state->waiting.pop_front();
                    }
                    state->timerArmed = false;
                    if (!state->waiting.empty()) {
                        if (auto rearm = weakArm.lock())
                            (*rearm)();
                    }
                }
                // Delivered after the mutex is released, since a handler may cause the source to
                // emit again, and enqueue locks that same non-recursive mutex.
                for (const std::optional<T> &event : due) {
                    if (event)
                        down.onNext(*event);
                    else
                        down.onCompleted();
                }
            });
        };
        auto enqueue = [state, delay, arm](std::optional<T> event) {
            std::lock_guard lock(state->mutex);
            if (state->done)
                return;
            state->waiting.emplace_back(TimeSource::instance().now() + delay, std::move(event));
            // An armed timer already waits for an older event, which is due no later than this
            // one, so only an idle timer needs arming.
            if (!state->timerArmed)
                (*arm)();
        };
        const Disposable upstream = source.subscribe([enqueue](const T &value) { enqueue(value); },
            [state, down, scheduler](const Error &error) {
                Disposable timer;
                {
                    std::lock_guard lock(state->mutex);
                    // Set before the timer is disposed, so that a callback already waiting for the
                    // mutex returns without delivering or rearming.
                    state->done = true;
                    state->waiting.clear();
                    std::swap(timer, state->timer);
                }
                timer.dispose();
                scheduler.schedule([down, error] { down.onError(error); });
            },
            [enqueue] { enqueue(std::nullopt); });
        // Holding arm here keeps rearming possible after the source has completed and its handlers
        // may be gone, while events are still waiting.
        return Disposable::create([state, upstream, arm] {
            Disposable timer;
            {
                std::lock_guard lock(state->mutex);
                state->done = true;
                state->waiting.clear();
                std::swap(timer, state->timer);
            }
            timer.dispose();
            upstream.dispose();
        });
    });
}

// Delivers a value once delay has passed without a newer one. With a delay of 100 ms, values at 0
// and 40 give only the second, at 140.
template<class T> Observable<T> Observable<T>::debounce(Duration delay, const Scheduler &scheduler) const
{
    struct State {
        std::mutex mutex;
        std::recursive_mutex deliver; // the timer and the source's ending may race
        std::optional<T> pending;
        quint64 generation = 0;
        Disposable timer;
    };

    const Observable source = *this;
    return create([source, delay, scheduler](const Observer<T> &down) {
        auto state = std::make_shared<State>();
        // Drops what is waiting; returns the value that was waiting.
        auto takePending = [state] {
            std::optional<T> value;
            Disposable timer;
            {
                std::lock_guard lock(state->mutex);
                // Cancelling alone may come too late for a callback that has already started. The
                // new generation makes it find a mismatch and return.
                ++state->generation;
                std::swap(value, state->pending);
                std::swap(timer, state->timer);
            }
            timer.dispose();
            return value;
        };
        const Disposable upstream = source.subscribe(
            [state, down, delay, scheduler](const T &value) {
                Disposable previous;
                {
                    std::lock_guard lock(state->mutex);
                    state->pending = value;
                    const quint64 id = ++state->generation;
                    // The timer is created with the mutex held, so a callback that fires at once
                    // waits until pending, generation and timer all belong to the same value.
                    previous = std::exchange(state->timer, scheduler.scheduleAfter(delay, [state, down, id] {
                        std::optional<T> due;
                        {
                            std::lock_guard lock(state->mutex);
                            if (state->generation != id || !state->pending)
                                return;
                            std::swap(due, state->pending);
                        }
                        std::lock_guard lock(state->deliver);
                        down.onNext(*due);
                    }));
                }
                previous.dispose();
            },
            [state, down, takePending](const Error &error) {
                // An error discards the waiting value instead of delivering it first.
                takePending();
                std::lock_guard lock(state->deliver);
                down.onError(error);
            },
            [state, down, takePending] {
                // The completion does not wait out the delay: a value from 0 with a completion at
                // 40 is sent at 40, followed by the completion.
                const std::optional<T> last = takePending();
                std::lock_guard lock(state->deliver);
                if (last)
                    down.onNext(*last);
                down.onCompleted();
            });
        return Disposable::create([upstream, takePending] {
            takePending();
            upstream.dispose();
        });
    });
}

// Spaces values out by interval and keeps only the newest of those that arrive too early. With 100
// ms and values at 0, 30 and 60, the first goes to the scheduler at once and the third replaces
// the second, to be sent at 100.
template<class T> Observable<T> Observable<T>::throttle(Duration interval, const Scheduler &scheduler) const
{
    struct State {
        std::mutex mutex;
        std::recursive_mutex deliver; // the timer and the source's ending may race
        std::optional<Instant> lastSent;
        std::optional<T> pending;
        bool timerArmed = false;
        bool done = false;
        Disposable timer;
    };

    const Observable source = *this;
    return create([source, interval, scheduler](const Observer<T> &down) {
        auto state = std::make_shared<State>();
        auto deliver = [state, down](const T &value) {
            std::lock_guard lock(state->deliver);
            {
                std::lock_guard held(state->mutex);
                if (state->done)
                    return;
            }
            down.onNext(value);
        };
        // Drops what is waiting and ends the interval's timer; returns the
        // value that was waiting.
        auto finish = [state] {
            std::optional<T> value;
            Disposable timer;
            {
                std::lock_guard lock(state->mutex);
                state->done = true;
                std::swap(value, state->pending);
                std::swap(timer, state->timer);
            }
            timer.dispose();
            return value;
        };
        const Disposable upstream = source.subscribe(
            [state, interval, scheduler, deliver](const T &value) {
                const Instant now = TimeSource::instance().now();
                bool passNow = false;
                Disposable previous;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->done)
                        return;
                    // An armed timer holds a value back even when the interval has passed, so a
                    // newer value cannot overtake the one a late timer is about to send.
                    if (!state->timerArmed && (!state->lastSent || now - *state->lastSent >= interval)) {
                        passNow = true;
                        state->lastSent = now;
                    } else {
                        state->pending = value;
                        if (!state->timerArmed) {
                            state->timerArmed = true;
                            // With no timer armed, this branch is reached only if lastSent is set
                            // and less than interval ago, so the dereference is valid and the wait
                            // is positive: last sent at 100, interval 100, now 150 gives 50.
                            const Duration wait = *state->lastSent + interval - now;
                            previous = std::exchange(state->timer, scheduler.scheduleAfter(wait, [state, deliver] {
                                std::optional<T> due;
                                {
                                    std::lock_guard lock(state->mutex);
                                    state->timerArmed = false;
                                    if (state->done || !state->pending)
                                        return;
                                    std::swap(due, state->pending);
                                    // Uses the time the timer really fired, so a late send also
                                    // moves the next slot back and the spacing holds.
                                    state->lastSent = TimeSource::instance().now();
                                }
                                deliver(*due);
                            }));
                        }
                    }
                }
                previous.dispose();
                if (passNow)
                    scheduler.schedule([deliver, value] { deliver(value); });
            },
            [state, down, finish](const Error &error) {
                finish();
                std::lock_guard lock(state->deliver);
                down.onError(error);
            },
            [state, down, finish] {
                // Sent directly to the observer, because finish has set done and the deliver
                // function would now drop the value.
                const std::optional<T> last = finish();
                std::lock_guard lock(state->deliver);
                if (last)
                    down.onNext(*last);
                down.onCompleted();
            });
        return Disposable::create([upstream, finish] {
            finish();
            upstream.dispose();
        });
    });
}

// Fails the stream with a TimeoutError when delay passes without an event, counted from the
// subscription and again from each value. The timer, an error, the completion and a dispose
// compete to set done, and only the first of them takes effect.
template<class T> Observable<T> Observable<T>::timeout(Duration delay, const Scheduler &scheduler) const
{
    struct State {
        std::mutex mutex;
        std::recursive_mutex deliver; // the timer and the source may race
        // A slot, because the timer is armed before the source is subscribed to and may fire while
        // there is no subscription to store yet.
        detail::DisposableSlot upstream;
        Disposable timer;
        quint64 generation = 0;
        bool done = false;
    };

    const Observable source = *this;
    return create([source, delay, scheduler](const Observer<T> &down) {
        auto state = std::make_shared<State>();
        // Starts the wait for the event after generation id; called with the
        // lock held. Returns the timer it replaces.
        auto arm = [state, down, delay, scheduler](quint64 id) {
            return std::exchange(state->timer, scheduler.scheduleAfter(delay, [state, down, delay, id] {
                {
                    std::lock_guard lock(state->mutex);
                    // A value that arrived as this timer fired has raised the generation, so the
                    // old timer no longer counts: after the first value only the timer with id 1
                    // may end the stream.
                    if (state->done || state->generation != id)
                        return;
                    state->done = true;
                }
                // Disposed before the deliver lock is taken. Disposing can wait for a running
                // source handler, and that handler may itself be waiting for the deliver lock.
                state->upstream.dispose();
                std::lock_guard lock(state->deliver);
                down.onError(Error(TimeoutError { delay }));
            }));
        };
        // Ends the wait for good; true for the one caller that ends it.
        auto finish = [state] {
            Disposable timer;
            {
                std::lock_guard lock(state->mutex);
                if (state->done)
                    return false;
                state->done = true;
                std::swap(timer, state->timer);
            }
            timer.dispose();
            return true;
        };
        {
            std::lock_guard lock(state->mutex);
            // Armed before subscribing, so that a source that stays silent from the start also
            // times out. Nothing is replaced here, so the returned timer is ignored.
            arm(0);
        }
        state->upstream.setFirst(source.subscribe(
            [state, down, arm](const T &value) {
                Disposable previous;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->done)
                        return;
                    // Rearmed before the value is delivered, so the time a slow handler takes
                    // counts towards the next wait.
                    previous = arm(++state->generation);
                }
                previous.dispose();
                std::lock_guard lock(state->deliver);
                down.onNext(value);
            },
            [state, down, finish](const Error &error) {
                if (!finish())
                    return;
                std::lock_guard lock(state->deliver);
                down.onError(error);
            },
            [state, down, finish] {
                if (!finish())
                    return;
                std::lock_guard lock(state->deliver);
                down.onCompleted();
            }));
        return Disposable::create([state, finish] {
            finish();
            state->upstream.dispose();
        });
    });
}

} // namespace orvanta
