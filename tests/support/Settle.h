#pragma once

#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Dispatch/Queue.h"

#include <chrono>
#include <functional>
#include <initializer_list>

namespace orvanta::test {

// Runs the main loop until idle() holds, moving the virtual clock only to
// work that falls due within step: the paced steps of the workers run (the
// thread store's pages 0.1 s apart, the commit queue's 1.5 s gathering),
// while a request in flight never sees its deadline come nearer than those
// steps bring it, however slow the machine. idle() must also hold again once
// every queue given has run what it held, so that work one worker hands to
// another on its way out is waited for too. False, with a failure, past the
// real deadline.
bool settle(VirtualClock &clock, const std::function<bool()> &idle, Duration step, std::initializer_list<Queue> queues,
    std::chrono::milliseconds deadline = eventDeadline);

} // namespace orvanta::test
