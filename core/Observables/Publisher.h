#pragma once

#include "Observables/Observable.h"
#include "Observables/PublishSubject.h"

namespace orvanta {

// The event source under every store, sync engine and event bus.
//
// emit(event) delivers event to every subscriber subscribed at that moment,
// synchronously, on the calling thread, before emit returns; with no
// subscribers it does nothing; an event is never kept for later subscribers.
// A publisher never fails or completes of its own (only Worker ends its
// stream). Any thread may emit, subscribe and dispose, also from inside a
// handler during an emit.
//
// A Publisher is itself an Observable of its events: filter, map, debounce,
// observeOn and subscribe apply to it directly, and it can be passed wherever
// a stream is expected (the copy shares the publisher's subject).
template<class Event> class Publisher : public Observable<Event> {
public:
    Publisher()
        : Publisher(PublishSubject<Event>())
    {
    }
    virtual ~Publisher() = default;
    Publisher(const Publisher &) = delete;
    Publisher &operator=(const Publisher &) = delete;

    virtual void emit(const Event &event) { m_subject.onNext(event); }

protected:
    const PublishSubject<Event> &subject() const { return m_subject; }

private:
    explicit Publisher(PublishSubject<Event> subject)
        : Observable<Event>(subject.asObservable())
        , m_subject(std::move(subject))
    {
    }

    PublishSubject<Event> m_subject;
};

} // namespace orvanta
