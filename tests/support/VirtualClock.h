#pragma once

#include "Base/Dispatch/TimeSource.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta::test {

// A time source that moves only when the test says so. Install it at the start
// of a test, before anything in the test has used the time source; it is the
// time source until the test ends (support/TestSources.h).
//
// advance() moves time forward and runs every piece of scheduled work that
// falls due, in order of due time (then of scheduling), each on the thread it
// was scheduled for: inline when that is the calling thread, otherwise handed
// to that thread and waited for with a real deadline. Work scheduled while
// advancing runs too when it falls due within the step. What that work hands
// on to other threads is not waited for: wait for it with waitFor()/drain().
class VirtualClock final : public TimeSource {
public:
    // Installs a clock whose wall time starts at start (UTC).
    static VirtualClock &install(const QDateTime &start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));

    Instant now() const override;
    QDateTime currentDateTime() const override;
    CancelHandle schedule(ThreadContext *target, Duration delay, std::function<void()> action) override;

    void advance(Duration by);
    void advance(double seconds) { advance(durationFromSeconds(seconds)); }

    // Scheduled work not yet run nor cancelled.
    int pendingCount() const;
    // How long until the earliest of that work falls due.
    std::optional<Duration> nextDueIn() const;

private:
    explicit VirtualClock(const QDateTime &start);

    struct Item;
    std::optional<Item> takeDue(Instant limit);
    void runOnItsThread(const Item &item);

    mutable std::mutex m_mutex;
    Instant m_now;
    const QDateTime m_wallStart;
    const Instant m_start;
    quint64 m_sequence = 0;
    std::vector<std::shared_ptr<Item>> m_items;
};

} // namespace orvanta::test
