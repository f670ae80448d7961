#pragma once

#include <functional>

namespace orvanta {

// Runs closure on the main thread (the thread of the application object),
// always later: it returns at once, even when called on the main thread.
void main(std::function<void()> closure);

// The three pools below live for the process. When the application object
// goes they settle with the named queues (Queue::stopAll): every closure
// handed to them before runs, and so does what those closures and the queues
// hand on meanwhile; then they refuse (and log) what comes later, so that no
// pool thread runs while static objects are destroyed.
//
// Runs closure on a low-priority thread pool, never on the main thread;
// returns at once.
void background(std::function<void()> closure);
// Runs closure on a second thread pool at normal priority, for work the user
// waits for (a list's rows); never on the main thread; returns at once.
void userInitiated(std::function<void()> closure);
// Runs closure on a third pool at high priority (the application's
// background()); never on the main thread; returns at once.
void highPriority(std::function<void()> closure);
// Whether the calling thread is running work of that pool.
bool isOnBackgroundPool();
bool isOnUserInitiatedPool();

// Runs closure on the main thread once seconds have passed on the time source
// (cut to whole nanoseconds); zero or less: as soon as the main thread is
// free. Returns at once.
void delay(double seconds, std::function<void()> closure);

} // namespace orvanta
