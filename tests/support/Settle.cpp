/*
 * Alternates between polling idle(), moving virtual time and running the main loop until the work
 * settles, a queue fails to drain or real time runs out.
 */
#include "support/Settle.h"

#include "support/QueueWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <vector>

namespace orvanta::test {

bool settle(VirtualClock &clock, const std::function<bool()> &idle, Duration step, std::initializer_list<Queue> queues,
    std::chrono::milliseconds deadline)
{
    const std::vector<Queue> handedTo(queues);
    const QDeadlineTimer timer(deadline);
    while (!timer.hasExpired()) {
        if (idle()) {
            bool drained = true;
            // drain() stands left of && so that a queue is still drained after an earlier one
            // failed.
            for (const Queue queue : handedTo)
                drained
                    = drain(queue, std::chrono::milliseconds(std::max<qint64>(1, timer.remainingTime()))) && drained;
            QCoreApplication::processEvents();
            if (!drained)
                return false;
            if (idle())
                return true;
            continue;
        }
        // With a step of 1.5 s, work due in 0.1 s moves the clock by 0.1 s; work due in 30 s
        // leaves it still.
        const std::optional<Duration> next = clock.nextDueIn();
        if (next && *next <= step)
            clock.advance(*next);
        QCoreApplication::processEvents();
        QTest::qSleep(5);
    }
    ADD_FAILURE() << "The workers were still busy after " << deadline.count() << " ms";
    return false;
}

} // namespace orvanta::test
