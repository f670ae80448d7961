#pragma once

#include <QString>

#include <functional>

namespace orvanta::loopback {

// Where the loopback server reports a fault of its user (a reply that is
// not what it claims to be). Without a handler the fault is a warning on
// stderr; a test harness installs one that fails the running test.
using FaultHandler = std::function<void(const QString &fault)>;

// Replaces the handler; call before the first server starts.
void setFaultHandler(FaultHandler handler);
void reportFault(const QString &fault);

} // namespace orvanta::loopback
