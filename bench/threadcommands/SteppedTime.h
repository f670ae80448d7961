#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"

#include <QThread>

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace orvanta::bench {

// A time source that moves only when the benchmark steps it, so the frames of
// the animation driver, the screen's delays and the library's timers run when
// the measured work asks for them rather than on the wall clock. Work due in
// a step runs inline when it belongs to the stepping thread and is posted to
// its own thread otherwise (not waited for). Work given no delay is posted at
// once, as the real source runs it as soon as its thread is free.
class SteppedTime final : public TimeSource {
public:
    Instant now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    QDateTime currentDateTime() const override
    {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now() - m_origin);
        return m_wallOrigin.addMSecs(since.count());
    }
    CancelHandle schedule(ThreadContext *target, Duration delay, std::function<void()> action) override
    {
        CancelHandle handle = CancelHandle::make(std::move(action));
        if (delay <= Duration::zero()) {
            target->post([handle] {
                if (const std::function<void()> work = handle.take())
                    work();
            });
            return handle;
        }
        std::lock_guard lock(m_mutex);
        m_due.emplace(std::make_pair(m_now + delay, m_next++), Entry { target, handle });
        return handle;
    }

    void step(Duration by)
    {
        const Instant until = now() + by;
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(m_mutex);
                const auto first = m_due.begin();
                if (first == m_due.end() || first->first.first > until) {
                    m_now = until;
                    return;
                }
                m_now = std::max(m_now, first->first.first);
                entry = first->second;
                m_due.erase(first);
            }
            if (entry.target->thread() == QThread::currentThread()) {
                if (const std::function<void()> work = entry.handle.take())
                    work();
            } else {
                entry.target->post([handle = entry.handle] {
                    if (const std::function<void()> work = handle.take())
                        work();
                });
            }
        }
    }

private:
    struct Entry {
        ThreadContext *target = nullptr;
        CancelHandle handle;
    };

    mutable std::mutex m_mutex;
    const Instant m_origin = std::chrono::steady_clock::now();
    const QDateTime m_wallOrigin = QDateTime::currentDateTimeUtc();
    Instant m_now = m_origin;
    quint64 m_next = 0;
    // By due time, then by the order scheduled.
    std::map<std::pair<Instant, quint64>, Entry> m_due;
};

} // namespace orvanta::bench
