#pragma once

#include "Observables/Disposable.h"
#include "Observables/Observable.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace orvanta {

// Holds subscriptions only until they end: a finished one leaves nothing
// behind, so a long-lived owner that starts one per request or pass does not
// grow. dispose() ends those still running and is final (a later hold() is
// disposed at once). Any thread. Make it with std::make_shared.
class TransientSubscriptions : public std::enable_shared_from_this<TransientSubscriptions> {
public:
    // Subscribes with the handlers and keeps the subscription until it ends.
    template<class T>
    void hold(const Observable<T> &stream, std::function<void(const T &)> onNext = {},
        std::function<void(const Error &)> onError = {})
    {
        const quint64 id = reserve();
        const auto finished = [weak = weak_from_this(), id] {
            if (const std::shared_ptr<TransientSubscriptions> holder = weak.lock())
                holder->finish(id);
        };
        attach(id,
            stream.subscribe(
                [onNext = std::move(onNext)](const T &value) {
                    if (onNext)
                        onNext(value);
                },
                [onError = std::move(onError), finished](const Error &error) {
                    if (onError)
                        onError(error);
                    finished();
                },
                finished));
    }

    void dispose();
    // How many are still running.
    int count() const;
    // A handle that disposes the holder, for filing in another holder.
    Disposable asDisposable();

private:
    quint64 reserve();
    void attach(quint64 id, const Disposable &subscription);
    void finish(quint64 id);

    mutable std::mutex m_mutex;
    quint64 m_next = 0;
    std::map<quint64, Disposable> m_running;
    std::set<quint64> m_finishedEarly;
    bool m_disposed = false;
};

} // namespace orvanta
