#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

namespace orvanta::detail {

// What the stop at exit (Queue::stopAll) asks of the thread pools of
// Dispatch.h, so that the pools and the queues settle together: work a pool
// hands to a queue runs, and so does work a queue hands to a pool.

// How many closures the pools have been handed so far.
quint64 poolClosuresHanded();
// Waits until no pool runs or holds a closure; false at the deadline.
bool waitForPools(QDeadlineTimer deadline);
// Refuses (and logs) every closure handed to a pool from now on, runs what
// they hold until the deadline and logs each pool still busy then.
void stopPools(QDeadlineTimer deadline);

// Registers the stop at exit with the application object; the queues and
// the pools call it at their first use.
void registerExitStop();

} // namespace orvanta::detail
