#pragma once

#include "Mail/Stores/ThreadStore.h"

#include <map>
#include <mutex>
#include <set>

namespace orvanta {

// The store's subscriptions that end on their own (passes, reads started by
// realtime notices): each leaves as soon as it has finished, so a store that
// runs for months holds only those still running. Disposed with forever.
class ThreadStore::Subscriptions {
public:
    quint64 reserve()
    {
        std::lock_guard lock(m_mutex);
        return ++m_next;
    }
    // Keeps the subscription unless it finished while it was being made.
    void attach(quint64 id, const Disposable &subscription)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_disposed) {
                if (m_finishedEarly.erase(id) == 0)
                    m_running.emplace(id, subscription);
                return;
            }
        }
        subscription.dispose();
    }
    void finish(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        if (m_running.erase(id) == 0)
            m_finishedEarly.insert(id);
    }
    void dispose()
    {
        std::map<quint64, Disposable> taken;
        {
            std::lock_guard lock(m_mutex);
            m_disposed = true;
            taken.swap(m_running);
        }
        for (const auto &[id, subscription] : taken)
            subscription.dispose();
    }
    // Ends those running; later ones are held as before.
    void end()
    {
        std::map<quint64, Disposable> taken;
        {
            std::lock_guard lock(m_mutex);
            taken.swap(m_running);
        }
        for (const auto &[id, subscription] : taken)
            subscription.dispose();
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_running.size());
    }

    template<class T>
    void hold(const Observable<T> &stream, std::function<void(const T &)> onNext,
        std::function<void(const Error &)> onError, const std::shared_ptr<Subscriptions> &self)
    {
        const quint64 id = reserve();
        std::weak_ptr<Subscriptions> weak = self;
        const auto finished = [weak, id] {
            if (const std::shared_ptr<Subscriptions> subscriptions = weak.lock())
                subscriptions->finish(id);
        };
        attach(id,
            stream.subscribe(
                std::move(onNext),
                [onError = std::move(onError), finished](const Error &error) {
                    if (onError)
                        onError(error);
                    finished();
                },
                finished));
    }

private:
    mutable std::mutex m_mutex;
    std::map<quint64, Disposable> m_running;
    std::set<quint64> m_finishedEarly;
    quint64 m_next = 0;
    bool m_disposed = false;
};

} // namespace orvanta
