#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace orvanta::test {

// The real deadline of every wait for something that must happen. It only
// stops a hung test with a readable failure; a test never relies on it running
// out, so it is far longer than anything takes on a loaded machine under the
// sanitizers (ctest stops a test after 300 s).
inline constexpr std::chrono::seconds eventDeadline { 60 };

// Runs the main event loop until the condition holds or the real deadline
// passes; returns whether it held. For I/O and cross-thread hand-offs, never
// as a stand-in for virtual time.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline = eventDeadline);

} // namespace orvanta::test
