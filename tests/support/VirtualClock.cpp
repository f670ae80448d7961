/*
 * Keeps a simulated time and a list of scheduled work, and runs that work when a test moves the
 * time. schedule() appends an item; advance() repeatedly has takeDue() remove the earliest due
 * item and set the clock to its due time, then has runOnItsThread() run it. One mutex guards the
 * time and the list, and it is not held while work runs, so work can read the clock or schedule
 * more.
 */
#include "support/VirtualClock.h"

#include "support/TestSources.h"
#include "support/Wait.h"

#include "Base/Dispatch/ThreadContext.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>

namespace orvanta::test {

namespace {

} // namespace

struct VirtualClock::Item {
    Instant due;
    quint64 sequence;
    ThreadContext *context;
    CancelHandle cancel; // holds the work until it is taken to run
};

VirtualClock::VirtualClock(const QDateTime &start)
    : m_now(std::chrono::steady_clock::time_point(std::chrono::hours(24)))
    , m_wallStart(start)
    , m_start(m_now)
{
}

VirtualClock &VirtualClock::install(const QDateTime &start)
{
    auto *clock = new VirtualClock(start); // kept by the test sources
    // A refusal does not stop the test: the clock returned then exists but is not the time source.
    if (!useTimeSource(clock))
        ADD_FAILURE() << "The virtual clock must be installed before anything in the test uses the time source";
    return *clock;
}

Instant VirtualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime VirtualClock::currentDateTime() const
{
    std::lock_guard lock(m_mutex);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    return m_wallStart.addMSecs(elapsed.count());
}

CancelHandle VirtualClock::schedule(ThreadContext *context, Duration delay, std::function<void()> action)
{
    const CancelHandle cancel = CancelHandle::make(std::move(action));
    std::lock_guard lock(m_mutex);
    // A delay past the end of time is due never, not (overflowing) at once.
    const Duration wait = std::max(delay, Duration::zero());
    const Instant due = wait > Instant::max() - m_now ? Instant::max() : m_now + wait;
    m_items.push_back(std::make_shared<Item>(Item { due, m_sequence++, context, cancel }));
    return cancel;
}

// Returns the next item due at or before limit, or nothing once time has reached limit. With items
// due in 2 s and 5 s, an advance of 3 s first gets the 2 s item with the clock at 2 s; the second
// call finds 5 s too late, sets the clock to 3 s and ends the loop.
std::optional<VirtualClock::Item> VirtualClock::takeDue(Instant limit)
{
    // Declared before the lock, so destroyed after it: destroying captured objects may call back
    // into the clock, and m_mutex is not recursive.
    std::vector<std::shared_ptr<Item>> cancelled; // let go outside the lock
    std::lock_guard lock(m_mutex);
    const auto firstCancelled = std::stable_partition(
        m_items.begin(), m_items.end(), [](const auto &item) { return !item->cancel.isCancelled(); });
    cancelled.assign(std::make_move_iterator(firstCancelled), std::make_move_iterator(m_items.end()));
    m_items.erase(firstCancelled, m_items.end());
    const auto earliest = std::min_element(m_items.begin(), m_items.end(),
        [](const auto &a, const auto &b) { return std::tie(a->due, a->sequence) < std::tie(b->due, b->sequence); });
    if (earliest == m_items.end() || (*earliest)->due > limit) {
        m_now = std::max(m_now, limit);
        return std::nullopt;
    }
    Item item = **earliest;
    m_items.erase(earliest);
    m_now = std::max(m_now, item.due);
    return item;
}

void VirtualClock::runOnItsThread(const Item &item)
{
    auto run = [cancel = item.cancel] {
        if (const std::function<void()> work = cancel.take())
            work();
    };
    if (item.context->thread() == QThread::currentThread()) {
        run();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    // Shared with the posted closure, which may still run after this function has given up
    // waiting.
    auto done = std::make_shared<Done>();
    item.context->post([run, done] {
        run();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->condition.notify_all();
    });
    std::unique_lock lock(done->mutex);
    if (!done->condition.wait_for(lock, eventDeadline, [&] { return done->done; }))
        ADD_FAILURE() << "Timed work did not run on its thread within " << eventDeadline.count() << " s";
}

void VirtualClock::advance(Duration by)
{
    // Fixed once, so work that schedules more work cannot move the end of the step.
    const Instant limit = now() + by;
    while (const std::optional<Item> item = takeDue(limit))
        runOnItsThread(*item);
}

int VirtualClock::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(
        std::count_if(m_items.begin(), m_items.end(), [](const auto &item) { return !item->cancel.isCancelled(); }));
}

std::optional<Duration> VirtualClock::nextDueIn() const
{
    std::lock_guard lock(m_mutex);
    std::optional<Duration> next;
    for (const auto &item : m_items) {
        if (item->cancel.isCancelled())
            continue;
        const Duration in = item->due - m_now;
        if (!next || in < *next)
            next = in;
    }
    return next;
}

} // namespace orvanta::test
