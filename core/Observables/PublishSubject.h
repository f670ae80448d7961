#pragma once

#include "Observables/Observable.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

// Broadcasts each value to the subscribers of that moment, synchronously, on
// the calling thread; nothing is buffered or replayed. Once it has ended (an
// error or the completion), later values are dropped and a late subscriber
// receives the ending at once.
//
// The subscriber list is copied on write: an emit delivers to a snapshot, so
// subscribing or disposing during an emit, from a handler or from another
// thread, never crashes and blocks only as Disposable::dispose says. A
// subscriber disposed during an emit receives nothing after its dispose() has
// returned; a subscriber added during an emit receives the next value, not
// this one.
// Copies share one subject.
template<class T> class PublishSubject {
public:
    PublishSubject()
        : m_state(std::make_shared<State>())
    {
    }

    void onNext(const T &value) const
    {
        std::shared_ptr<const List> observers;
        {
            std::lock_guard lock(m_state->mutex);
            observers = m_state->observers;
        }
        for (const Entry &entry : *observers)
            entry.observer.onNext(value);
    }

    void onError(const Error &error) const
    {
        const std::shared_ptr<const List> observers = end(error);
        for (const Entry &entry : *observers)
            entry.observer.onError(error);
    }

    void onCompleted() const
    {
        const std::shared_ptr<const List> observers = end(std::nullopt);
        for (const Entry &entry : *observers)
            entry.observer.onCompleted();
    }

    bool hasObservers() const
    {
        std::lock_guard lock(m_state->mutex);
        return !m_state->observers->empty();
    }

    Observable<T> asObservable() const
    {
        const std::shared_ptr<State> state = m_state;
        return Observable<T>::create([state](const Observer<T> &observer) -> Disposable {
            std::unique_lock lock(state->mutex);
            if (state->ended) {
                const std::optional<Error> error = state->error;
                lock.unlock();
                if (error)
                    observer.onError(*error);
                else
                    observer.onCompleted();
                return {};
            }
            const quint64 id = state->nextId++;
            auto next = std::make_shared<List>(*state->observers);
            next->push_back(Entry { id, observer });
            state->observers = std::move(next);
            lock.unlock();
            const std::weak_ptr<State> weak = state;
            return Disposable::create([weak, id] {
                if (const std::shared_ptr<State> live = weak.lock())
                    live->remove(id);
            });
        });
    }

private:
    struct Entry {
        quint64 id;
        Observer<T> observer;
    };
    using List = std::vector<Entry>;

    struct State {
        std::mutex mutex;
        std::shared_ptr<const List> observers = std::make_shared<const List>();
        quint64 nextId = 0;
        bool ended = false;
        std::optional<Error> error;

        void remove(quint64 id)
        {
            std::shared_ptr<const List> previous; // let go outside the lock
            std::lock_guard lock(mutex);
            auto next = std::make_shared<List>();
            next->reserve(observers->size());
            for (const Entry &entry : *observers) {
                if (entry.id != id)
                    next->push_back(entry);
            }
            previous = std::exchange(observers, std::move(next));
        }
    };

    // Marks the subject ended and takes its subscribers; an already ended
    // subject gives none.
    std::shared_ptr<const List> end(std::optional<Error> error) const
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->ended)
            return std::make_shared<const List>();
        m_state->ended = true;
        m_state->error = std::move(error);
        return std::exchange(m_state->observers, std::make_shared<const List>());
    }

    std::shared_ptr<State> m_state;
};

} // namespace orvanta
