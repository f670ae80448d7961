#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace orvanta::test {

// Runs the main event loop until the condition holds or the real deadline
// passes; returns whether it held. For I/O and cross-thread hand-offs, never
// as a stand-in for virtual time.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace orvanta::test
