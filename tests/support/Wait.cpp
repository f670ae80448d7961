/*
 * Waits by running Qt's event loop, so queued events and I/O proceed meanwhile.
 */
#include "support/Wait.h"

#include <QTest>

namespace orvanta::test {

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    return QTest::qWaitFor(condition, int(deadline.count()));
}

} // namespace orvanta::test
