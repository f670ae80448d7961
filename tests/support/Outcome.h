#pragma once

// What one subscription of a stream saw, for the tests of the service client
// and of everything that talks to it.

#include "Base/Network/APIError.h"
#include "Observables/Observable.h"

#include "support/Wait.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta::test {

// The events of one subscription and the thread they arrived on; filled from
// any thread, read once ended() holds.
template<class T> class Outcome {
public:
    void subscribe(const Observable<T> &stream)
    {
        m_subscription = stream.subscribe(
            [this](const T &value) {
                std::lock_guard lock(m_mutex);
                m_values.push_back(value);
                m_thread = QThread::currentThread();
            },
            [this](const Error &error) {
                {
                    std::lock_guard lock(m_mutex);
                    m_error = error;
                    m_thread = QThread::currentThread();
                }
                m_ended.store(true);
            },
            [this] {
                {
                    std::lock_guard lock(m_mutex);
                    m_completed = true;
                }
                m_ended.store(true);
            });
    }

    void dispose() { m_subscription.dispose(); }
    bool waitForEnd()
    {
        return waitFor([this] { return m_ended.load(); });
    }
    bool ended() const { return m_ended.load(); }

    std::vector<T> values() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }
    std::optional<Error> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    bool completed() const
    {
        std::lock_guard lock(m_mutex);
        return m_completed;
    }
    QThread *thread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }
    // The APIError the stream failed with, if it failed with one.
    std::optional<APIError> apiError() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_error || !m_error->is<APIError>())
            return std::nullopt;
        return *m_error->as<APIError>();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_values;
    std::optional<Error> m_error;
    bool m_completed = false;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_ended = false;
    Disposable m_subscription;
};

} // namespace orvanta::test
